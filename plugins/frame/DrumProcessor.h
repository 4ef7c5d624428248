#pragma once

#include "engine/dsp/DelayLine.h"
#include "engine/helpers/ProcessorHelpers.h"
#include "engine/link/SyncEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>

// Raises a published peak to mag; the editor takes it with an exchange against 0.
inline void raisePeak (std::atomic<float>& peak, float mag) noexcept
{
    float current = peak.load (std::memory_order_relaxed);
    while (mag > current && ! peak.compare_exchange_weak (current, mag, std::memory_order_relaxed))
    {
    }
}

// The frame every processor of the suite shares: stereo "Input"/"Output" buses, the "PARAMS" tree,
// the program, MIDI, bus-layout and bypass-parameter defaults, the latency-kept bypass and the
// block callback that cuts host blocks into sub-blocks no longer than the prepared size. A
// processor supplies its chain, its preparation, its state keys and its editor.
class DrumProcessor : public juce::AudioProcessor
{
public:
    explicit DrumProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout);
    ~DrumProcessor() override;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override { return 2.5; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;
    bool hasEditor() const override { return true; }
    // A generic editor until the plug-in brings its own.
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The saved state: the parameter tree at "versio" 4 with the sync lock while one holds (a
    // restored lock counts; never one without a sync engine, nor one left in the tree by a state
    // loaded earlier), as binary-wrapped XML.
    // Reading one, anything but a "PARAMS" tree changes nothing, an older tree is migrated, values
    // that are not finite numbers go back to their defaults, and a saved lock is applied at once
    // when prepared, else by the next prepareToPlay.
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Main input and output each mono or stereo, but never stereo in to mono out.
    static bool isMonoOrStereoLayout (const BusesLayout& layouts);

    // The stricter rule of the snare bottom, hi-hat and drum bus: the first output bus mono or
    // stereo and the first input bus the same set (mono to mono, stereo to stereo only).
    static bool isMatchedMonoOrStereoLayout (const BusesLayout& layouts);

    juce::AudioProcessorValueTreeState parameters;

    // Published for the editor: raised by the audio thread once per sub-block, taken with an
    // exchange against 0, so each peak is seen once and neither side waits.
    std::atomic<float> inputPeaks[2] { { 0.0f }, { 0.0f } };
    std::atomic<float> inputPeakAll { 0.0f }; // the larger of both channels: the input status
    std::atomic<float> outputPeaks[2] { { 0.0f }, { 0.0f } };

    int getPreparedBlockSize() const noexcept { return blockSize; }
    // The latency of the processor's own path, and what it adds to reach the reported latency.
    int getPathLatency() const noexcept { return getLatencySamples() - padSamples; }
    int getLatencyPad() const noexcept { return padSamples; }
    const BypassRing& getBypassRing() const noexcept { return bypassRing; }
    bool hasRestoredSyncLock() const noexcept { return hasSavedLock; }

protected:
    // One sub-block of 1 to blockSize samples, in place; offset is its place in the host block.
    virtual void processChain (juce::AudioBuffer<float>& block, int offset) = 0;

    // The state's plug-in parts: the sync engine whose lock it keeps (none by default), the
    // plug-in's migration of trees older than version 4, and keys of its own beside the parameters:
    // added to a state being saved after the sync lock, and read from a loaded one after the
    // migration and the defaults, before it replaces the parameters. The tree being saved is a copy
    // of the parameters' tree, so a key loaded earlier is still in it until saveOwnState removes it.
    virtual SyncEngine* lockedSync() noexcept { return nullptr; }
    virtual void migrateOldState (juce::ValueTree&) {}
    virtual void saveOwnState (juce::ValueTree&) {}
    virtual void loadOwnState (const juce::ValueTree&) {}

    // The head of every chain, after its parameter update: the channels laid out (a mono input
    // feeds both sides, channels beyond the processed ones are silenced), the input trim, the
    // input meters, the sub-block's place on the timeline (into pos) and the sync engine's step
    // (publish, follow the hub). Returns how many channels the chain processes (1 or 2); 0 when
    // the block lacks them, and then nothing has run.
    // linkHearsInverted: the sync engine is given the channels inverted (a microphone whose chain
    // inverts it after the alignment: the link then hears it as the chain plays it).
    int beginSubBlock (juce::AudioBuffer<float>& block, int offset, juce::LinearSmoothedValue<float>& inputTrim,
                       SyncEngine& sync, bool syncOn, int64_t& pos, bool linkHearsInverted = false) noexcept;

    // The same for a processor without a sync engine.
    int beginSubBlock (juce::AudioBuffer<float>& block, int offset, juce::LinearSmoothedValue<float>& inputTrim,
                       int64_t& pos) noexcept;

    // The input trim and the output level as linear gains on 20 ms ramps; the level stays at unity
    // while the limiter switch, which carries the whole output stage, is off. prepareLevels puts
    // both ramps at their targets at once.
    static void prepareLevels (juce::LinearSmoothedValue<float>& inputTrim, juce::LinearSmoothedValue<float>& outputLevel,
                               double sampleRate, float inputDb, float outputDb, bool limOn) noexcept;
    static void setLevelTargets (juce::LinearSmoothedValue<float>& inputTrim, juce::LinearSmoothedValue<float>& outputLevel,
                                 float inputDb, float outputDb, bool limOn) noexcept;

    // The meters of one sub-block of channels 0..numChannels-1; a mono layout mirrors channel 0.
    void meterInput (const juce::AudioBuffer<float>& block, int numChannels, int n) noexcept;
    void meterOutput (const juce::AudioBuffer<float>& block, int numChannels, int n) noexcept;

    // From prepareToPlay: the sync engine on the processor's own channel (its settings as the
    // engine takes them), with a saved lock applied at once; the processor counts as prepared.
    void prepareSync (SyncEngine& sync, double sampleRate, int readDelay, int channel, bool polarityAllowed,
                      SyncBand band, float maxLagMs);

    // From prepareToPlay: sizes the bypass ring and its copy for the longest latency the processor
    // may report until its next prepare. The bypass always follows the latency reported right now.
    void prepareBypass (int longestLatency, int preparedBlockSize);

    // The end of prepareToPlay, with the latency of the processor's own path: the latency goes to
    // the host and sizes the bypass ring and its copy. A processor that meets the others on the link
    // (one with a sync engine) reports the suite's common latency and pads its path to it.
    void reportLatency (int pathLatency, double sampleRate);

    // The output's padding to the reported latency, once per sub-block after the chain and before
    // anything reads the finished output (the output meters, the kick's channel 5).
    void padOutput (juce::AudioBuffer<float>& block, int numChannels) noexcept
    {
        if (padSamples <= 0)
            return;
        for (int c = 0; c < std::min (numChannels, 2); ++c)
            latencyPad[c].process (block.getWritePointer (c), block.getNumSamples());
    }

    // The channels a sub-block is processed on (1 or 2): a mono input feeds both sides of a stereo
    // output, and buffer channels beyond the processed ones are silenced. 0 when the block lacks
    // the channels to process.
    int routeChannels (juce::AudioBuffer<float>& block) const noexcept;

    // Every channel of the block times the ramp's next block-length values: a straight line from
    // its current value to where it stands that many steps on.
    static void applyGainRamp (juce::AudioBuffer<float>& block, juce::LinearSmoothedValue<float>& ramp) noexcept;

    // A parameter's value as the audio thread reads it; the id must be in the layout.
    std::atomic<float>* rawValue (const char* id) const;
    static float read (const std::atomic<float>* v) noexcept { return v->load (std::memory_order_relaxed); }
    static bool isOn (const std::atomic<float>* v) noexcept { return read (v) > 0.5f; }

    // The saved-state frame. writeStateTree stores a tree as binary-wrapped XML; readStateTree
    // gives an invalid tree unless the data is binary XML whose tag is the tree's type.
    static void writeStateTree (const juce::ValueTree& tree, juce::MemoryBlock& destData);
    juce::ValueTree readStateTree (const void* data, int sizeInBytes) const;

    // A saved state comes from outside: ids of parameters whose stored value is not a finite
    // number, and putting those back to their defaults (after any migration has run).
    static juce::StringArray nonFiniteParameters (const juce::ValueTree& tree);
    void restoreDefaults (juce::ValueTree& tree, const juce::StringArray& ids) const;

    int blockSize = 512;
    BypassRing bypassRing;
    juce::AudioBuffer<float> bypassCopy;
    int bypassCopyLength = 1; // what the copy holds without reallocating
    bool inBypass = false;

    BlockDelay latencyPad[2];
    int padSamples = 0;

private:
    // A sync lock read from a saved state: applied by prepareSync, or at once when it has run.
    int32_t savedLockLag48 = 0;
    float savedLockPolarity = 1.0f;
    bool hasSavedLock = false;
    bool syncPrepared = false;
    juce::AudioBuffer<float> invertedLinkFeed; // sized by prepareSync

    // Where the block handed to processBlock starts inside the host's block: the bypassed path
    // runs the chain on parts of it, whose sub-blocks still need their place on the timeline.
    int hostOffset = 0;
    int bypassLongestLatency = 0;

    std::atomic<float>* bypassValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumProcessor)
};

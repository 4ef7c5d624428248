#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// A built .vst3 bundle loaded the way a DAW loads it, through JUCE's VST3 host: for bundle tests
// of one plug-in and for tests in which several bundles meet in one process.
//
// Everything here runs on the test's thread, which must own the MessageManager (see
// BundleTestMain.cpp): the plug-ins answer the host through messages, so calls that wait for an
// answer pump the message loop themselves.

// What the host shows of one parameter.
struct HostedParameterInfo
{
    int index = 0;
    juce::String id;            // the VST3 numeric id as text
    juce::String name;
    juce::String label;         // unit
    juce::String minText;       // getText (0)
    juce::String maxText;       // getText (1)
    float defaultValue = 0.0f;  // normalised
    int numSteps = 0;
    bool discrete = false;
    bool isBypass = false;      // the one the host uses as the plug-in's bypass
};

// Which instant of a block a host gives the plug-in as the block's position.
enum class HostTime
{
    input, // the time of the block's input: every instance of a host cycle sees the same position
    output // the time at which the block's output is heard (Ardour and hosts built on it): the
           // input then lies the plug-in's reported latency later on the timeline
};

class BundleHost
{
public:
    // Scans the bundle (which creates and drops an instance of its own) and creates an instance of
    // its first class. Returns null and fills error when the bundle cannot be loaded.
    static std::unique_ptr<BundleHost> load (const juce::File& bundle, juce::String& error);

    ~BundleHost();

    const juce::PluginDescription& getDescription() const noexcept { return description; }
    juce::AudioPluginInstance& getInstance() noexcept             { return *instance; }

    // Stereo in and out, prepared as a host prepares before playback; then pumps the message loop
    // until the latency the host holds matches what the plug-in reports (it arrives as a
    // restart request through the message loop). Returns false if it never arrived.
    bool prepare (double sampleRate, int blockSize, int timeoutMs = 5000);
    void release();
    bool isPrepared() const noexcept { return prepared; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept    { return blockSize; }

    int getLatency() const;            // as the host reads it
    double getTailSeconds() const;

    // One host block; buffer.getNumSamples() must not exceed the prepared block size.
    void processBlock (juce::AudioBuffer<float>& buffer);
    // The whole buffer, cut into host blocks whose lengths cycle through blockSizes (each at
    // most the prepared size; empty means the prepared size).
    void process (juce::AudioBuffer<float>& buffer, const std::vector<int>& blockSizes = {});
    // Parameter changes reach the plug-in's processor with the next block (of a prepared
    // instance): an empty block delivers them without moving the plug-in's time.
    void flushParameters();

    // The host's own state blob (an XML "VST3PluginState" holding the component's chunk).
    juce::MemoryBlock saveState();
    void loadState (const juce::MemoryBlock& hostState);
    // The plug-in's own chunk, as the host keeps it inside its state, and back.
    static juce::MemoryBlock pluginChunkOf (const juce::MemoryBlock& hostState);
    static juce::MemoryBlock hostStateWith (const juce::MemoryBlock& pluginChunk);
    // Hands the plug-in a chunk of the host's choosing, as a project load does.
    void loadPluginChunk (const juce::MemoryBlock& pluginChunk) { loadState (hostStateWith (pluginChunk)); }

    // The VST3 id under which JUCE's wrapper publishes a parameter id of the plug-in.
    static juce::String vst3IdOf (const juce::String& pluginParameterId);

    int getNumParameters() const;
    std::vector<HostedParameterInfo> describeParameters() const;
    // By the plug-in's own parameter id; null when the host has no such parameter.
    juce::AudioProcessorParameter* findParameter (const juce::String& pluginParameterId) const;
    // Normalised values, as a host's automation writes them; fails the call when the id is unknown.
    bool setParameter (const juce::String& pluginParameterId, float normalisedValue);
    float getParameter (const juce::String& pluginParameterId) const;
    std::vector<float> getParameterValues() const;

    // Track name and colour, as a host sends them when the track changes; pumps the loop so the
    // plug-in's asynchronous handling has run when this returns.
    void setTrackProperties (const juce::String& name, juce::Colour colour, int pumpMs = 50);

    // The plug-in's editor, opened as a DAW opens it (createEditorIfNeeded on the message thread);
    // null when the plug-in gives none. closeEditor deletes it as the DAW does when its window closes.
    juce::AudioProcessorEditor* openEditor();
    void closeEditor();
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    // Plays the prepared instance from a thread of its own, as an audio device does: blocks of the
    // prepared size at about real-time pace, a quiet tom-like burst every quarter second. Nothing
    // else may process the instance meanwhile.
    void startAudioThread();
    void stopAudioThread();
    int getAudioBlocksProcessed() const noexcept { return audioBlocks.load(); }

    // Runs the message loop of the calling (message) thread for about ms milliseconds.
    static void pumpMessages (int ms);

    // The host's transport. Off (the default) the host has no play head: JUCE's VST3 host then
    // passes a zeroed process context, which JUCE's VST3 client shows the plug-in as time 0 in
    // every block (a standing timeline). On, every block carries a sample position that moves on
    // by the block's length, as while a DAW plays: the first block's input lies at inputStart on
    // the timeline, and the position given is that of its input or, with HostTime::output, that
    // minus the latency the host holds now.
    void startTimeline (juce::int64 inputStart, HostTime hostTime = HostTime::input);
    void stopTimeline();
    // The position the next block will carry.
    juce::int64 getTimelinePosition() const noexcept { return playHead.timeInSamples; }

private:
    struct HostPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override;

        juce::int64 timeInSamples = 0;
        double sampleRate = 48000.0;
    };

    BundleHost() = default;
    int latencyReportedByPlugin() const;

    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    double sampleRate = 0.0;
    int blockSize = 0;
    bool prepared = false;
    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer midi;
    HostPlayHead playHead;
    bool timelineRunning = false;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::thread audioThread;
    std::atomic<bool> audioRunning { false };
    std::atomic<int> audioBlocks { 0 };
};

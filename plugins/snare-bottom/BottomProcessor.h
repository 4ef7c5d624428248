#pragma once

#include "plugins/frame/DrumProcessor.h"
#include "plugins/frame/SatelliteReceiver.h"
#include "plugins/overhead-room/BandDynamics.h"
#include "plugins/overhead-room/GlueCompressor.h"

#include "engine/dsp/Dynamics.h"
#include "engine/dsp/Equalisers.h"
#include "engine/dsp/Exciter.h"
#include "engine/dsp/Filters.h"
#include "engine/dsp/Saturation.h"
#include "engine/dsp/TransientStage.h"
#include "engine/link/SyncEngine.h"

#include <atomic>
#include <cstdint>

// The microphone under the snare. It follows the snare hub on sync channel 2 and delays itself to
// line up with it, but leaves polarity to its own "polarity" switch (on by default, as a bottom
// microphone faces the top one): the link sees the signal after that switch, so a bottom wired
// the usual way locks with the right sign. It also receives one satellite slot.
class BottomProcessor : public DrumProcessor
{
public:
    BottomProcessor();
    ~BottomProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override { return "Halvoro Snare Bottom"; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override { return isMatchedMonoOrStereoLayout (layouts); }

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    // Runs on the audio thread at the top of every sub-block, and once from prepareToPlay.
    void updateParameters() noexcept;

    // What the editor reads besides the frame's meters.
    ExpanderGate gate;
    LookaheadLimiter limiter;
    SatelliteReceiver receiver;
    SyncEngine sync;

    int getReadDelay() const noexcept { return readDelay; }

protected:
    void processChain (juce::AudioBuffer<float>& block, int offset) override;
    SyncEngine* lockedSync() noexcept override { return &sync; }
    void migrateOldState (juce::ValueTree& tree) override;

private:
    struct Values
    {
        std::atomic<float>* input; std::atomic<float>* cut; std::atomic<float>* eq500; std::atomic<float>* eq1k;
        std::atomic<float>* eq2k; std::atomic<float>* eq4k; std::atomic<float>* air; std::atomic<float>* sizzle;
        std::atomic<float>* overhead; std::atomic<float>* tube; std::atomic<float>* gateThr;
        std::atomic<float>* gateTail; std::atomic<float>* gateRange; std::atomic<float>* gateRatio;
        std::atomic<float>* gateHold; std::atomic<float>* honkFreq; std::atomic<float>* honkCut;
        std::atomic<float>* honkWidth; std::atomic<float>* glue; std::atomic<float>* glueAtk;
        std::atomic<float>* glueRel; std::atomic<float>* snap; std::atomic<float>* rattle;
        std::atomic<float>* output; std::atomic<float>* ceiling; std::atomic<float>* mix;
        std::atomic<float>* satSlot; std::atomic<float>* satAmount; std::atomic<float>* satListen;
        std::atomic<float>* polarity; std::atomic<float>* eqOn; std::atomic<float>* tubeOn;
        std::atomic<float>* gateOn; std::atomic<float>* dynOn; std::atomic<float>* transOn;
        std::atomic<float>* satOn; std::atomic<float>* syncOn; std::atomic<float>* limOn;
        std::atomic<float>* ohOn; std::atomic<float>* airOn; std::atomic<float>* honkOn;
    };

    Values values {};

    GlueCompressor glueCompressor;
    StereoBiquad cutStage1, cutStage2;
    StereoBiquad honkFilter;
    StereoBiquad step500, step1k, step2k, step4k;
    StereoBiquad airShelf;
    StereoBiquad overheadPeak1, overheadPeak2, overheadPeak3, overheadShelf;
    DynamicBand overheadBand;
    AmericaEq americaBlock;
    SaturationStage tubeStage;
    Exciter sizzleExciter;
    TransientStage transient;
    int32_t readDelay = 1024;
    juce::LinearSmoothedValue<float> inputGain, outputGain;

    // What the designs were last built from; the defaults are values no parameter holds, so the
    // first update after a prepare builds everything.
    struct LastDesigns
    {
        float cut = -1.0f, overhead = -1.0f, gateTail = -1.0f, glueAtk = -1.0f, glueRel = -1.0f;
        float steps[5] { -99.0f, -99.0f, -99.0f, -99.0f, -99.0f }; // eq500, eq1k, eq2k, eq4k, air
        float honk[3] { -1.0f, -1.0f, -1.0f };                     // honkFreq, honkCut, honkWidth
    };
    LastDesigns last;

    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BottomProcessor)
};

#pragma once

#include "plugins/frame/DrumProcessor.h"

#include "engine/dsp/DelayLine.h"
#include "engine/dsp/Dynamics.h"
#include "engine/dsp/Equalisers.h"
#include "engine/dsp/Filters.h"
#include "engine/dsp/Keepers.h"
#include "engine/dsp/Saturation.h"
#include "plugins/drum-bus/BdThruSeparator.h"
#include "plugins/drum-bus/BusCrossovers.h"
#include "plugins/drum-bus/BusDynamics.h"
#include "plugins/overhead-room/BandDynamics.h"
#include "plugins/overhead-room/GritStage.h"

#include <cstdint>

// The drum bus: Squash, Dist, Tame and America on the summed drums, brought back to the input's
// level, then Loud, Mix, Floor, Mono Low and the limiter. It has no sync engine and no role on the
// link but BD Thru, which reads the kick plug-in's output and passes the kick around the
// processing; the link is mapped only once that (or a host without a timeline) needs it.
class BusProcessor : public DrumProcessor
{
public:
    BusProcessor();
    ~BusProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override { return "Halvoro Drum Bus"; }
    juce::AudioProcessorEditor* createEditor() override;
    double getTailLengthSeconds() const override { return 1.0; }
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        return isMatchedMonoOrStereoLayout (layouts);
    }

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    // Audio thread, at the top of every sub-block, and once from prepareToPlay.
    void updateParameters() noexcept;

    // 2 lookaheads, and the separator's delay once BD Thru has been used.
    void updateLatency() noexcept;

    SquashCompressor squash;
    LoudLimiter loudStage;
    BdThruSeparator separator;

    // BD Thru first used on the audio thread: the message thread maps the link for the separator.
    struct LinkRequest : juce::AsyncUpdater
    {
        explicit LinkRequest (BdThruSeparator& s) : separator (s) {}
        ~LinkRequest() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { separator.mapLink(); }
        BdThruSeparator& separator;
    };
    LinkRequest linkRequest { separator };

protected:
    void processChain (juce::AudioBuffer<float>& block, int offset) override;

private:
    struct Values
    {
        std::atomic<float>* input; std::atomic<float>* floor; std::atomic<float>* sub;
        std::atomic<float>* swell; std::atomic<float>* violence; std::atomic<float>* attack;
        std::atomic<float>* release; std::atomic<float>* mode; std::atomic<float>* dist;
        std::atomic<float>* tame; std::atomic<float>* america; std::atomic<float>* loud;
        std::atomic<float>* bdThru; std::atomic<float>* output; std::atomic<float>* ceiling;
        std::atomic<float>* mix; std::atomic<float>* floorOn; std::atomic<float>* monoLowOn;
        std::atomic<float>* compOn; std::atomic<float>* distOn; std::atomic<float>* tameOn;
        std::atomic<float>* limOn; std::atomic<float>* loudOn; std::atomic<float>* ameOn;
    };

    void resetChangeRecords() noexcept;

    // From then on the separator runs and the latency includes its delay, for the life of the
    // instance.
    void latchBdThru() noexcept;

    Values values {};

    StereoBiquad floorStage1, floorStage2;
    StereoBiquad tameBell;
    AmericaEq americaBlock;
    SaturationStage distStage;
    GritStage dryDist;
    DynamicBand tameBand;
    LevelKeeper levelMatch;
    RoomHighPass levelInFilter, levelOutFilter;
    MonoLowFolder monoLowFolder;
    LookaheadLimiter limiter;
    DryPathMatcher dryMatcher;
    DelayLine dryDelay[2];
    juce::LinearSmoothedValue<float> inputGain, outputGain, squashRamp, loudRamp;
    float lastSwell = 0.0f;
    float lastLoud = 0.0f;
    juce::AudioBuffer<float> dryBuffer;

    // Change records of the parameter update: the values each design was last made for.
    float lastFloor = -1.0f;
    float lastAmerica = -1.0f;
    float lastAttack = -1.0f;
    float lastRelease = -1.0f;
    float lastTame = -1.0f;
    int32_t lastMode = -1;
    int32_t lastBdThru = -1;

    // Set the first time BD Thru is Half or Full and kept for the life of the instance, so the
    // latency the host compensates never jumps back.
    bool bdThruLatched = false;
    int32_t lookahead = 96;
    double sampleRate = 48000.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BusProcessor)
};

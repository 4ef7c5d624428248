#pragma once

#include "plugins/frame/DrumProcessor.h"

#include "engine/dsp/DelayLine.h"
#include "engine/dsp/Dynamics.h"
#include "engine/dsp/Equalisers.h"
#include "engine/dsp/Exciter.h"
#include "engine/dsp/Filters.h"
#include "engine/dsp/Keepers.h"
#include "engine/dsp/PartitionedConvolution.h"
#include "engine/dsp/RoomReverb.h"
#include "engine/dsp/TransientStage.h"
#include "engine/link/LinkSegment.h"
#include "engine/link/SatelliteCanceller.h"
#include "engine/link/SyncEngine.h"

#include <atomic>
#include <cstdint>

// One row of the tom-type table: where the tone follows the tune, and the room's chamber share.
struct TomType
{
    const char* name;
    float columns[9];

    float highPassFactor() const noexcept { return columns[3]; }
    float nevadaFactor() const noexcept { return columns[4]; }
    float nevadaQ() const noexcept { return columns[5]; }
    float stickFreq() const noexcept { return columns[6]; }
    float chamberShare() const noexcept { return columns[8]; }
};

extern const TomType tomTypeTable[3];

class TomProcessor : public DrumProcessor
{
public:
    TomProcessor();
    ~TomProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override { return "Halvoro Tom"; }

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Runs on the audio thread at the top of every sub-block, and once from prepareToPlay.
    void updateParameters() noexcept;

    ExpanderGate gate;
    LookaheadLimiter limiter;
    AttackClick attackClick;
    SyncEngine sync;
    std::atomic<int32_t> satSlotIndex { 0 };

    // The parts a test or the editor reads.
    int getReadDelay() const noexcept { return readDelay; }
    int getGateLookahead() const noexcept { return gateLookaheadSamples; }
    float getChamberShare() const noexcept { return chamberShare; }
    bool hasRestoredSyncLock() const noexcept { return hasRestoredSync; }

protected:
    void processChain (juce::AudioBuffer<float>& block, int offset) override;

private:
    struct Values
    {
        std::atomic<float>* tomType; std::atomic<float>* input; std::atomic<float>* bleed;
        std::atomic<float>* gateThr; std::atomic<float>* gateTail; std::atomic<float>* gateRange;
        std::atomic<float>* gateHold; std::atomic<float>* tune; std::atomic<float>* body;
        std::atomic<float>* florDepth; std::atomic<float>* florWidth; std::atomic<float>* stick;
        std::atomic<float>* attack; std::atomic<float>* clickDrive; std::atomic<float>* excite;
        std::atomic<float>* air; std::atomic<float>* squeeze; std::atomic<float>* ratio;
        std::atomic<float>* dynamite; std::atomic<float>* violence; std::atomic<float>* slam;
        std::atomic<float>* revVolume; std::atomic<float>* revGate; std::atomic<float>* nasa;
        std::atomic<float>* orgasm; std::atomic<float>* revPre; std::atomic<float>* revSustain;
        std::atomic<float>* america; std::atomic<float>* kanava; std::atomic<float>* output;
        std::atomic<float>* ceiling; std::atomic<float>* mix; std::atomic<float>* pan;
        std::atomic<float>* satSlot; std::atomic<float>* satAmount; std::atomic<float>* satListen;
        std::atomic<float>* eqOn; std::atomic<float>* gateOn; std::atomic<float>* dynOn;
        std::atomic<float>* transOn; std::atomic<float>* revOn; std::atomic<float>* satOn;
        std::atomic<float>* syncOn; std::atomic<float>* limOn; std::atomic<float>* nevadaOn;
        std::atomic<float>* stickOn; std::atomic<float>* ameOn;
    };

    static float read (const std::atomic<float>* v) noexcept { return v->load (std::memory_order_relaxed); }
    static bool isOn (const std::atomic<float>* v) noexcept { return read (v) > 0.5f; }

    void applyRestoredSync() noexcept;
    void resetChangeRecords() noexcept;
    void holdLimiterAtRest() noexcept;

    Values values {};

    int32_t restoredSyncLag = 0;
    float restoredSyncPolarity = 1.0f;
    bool hasRestoredSync = false;
    bool prepared = false;

    StereoBiquad highPass1, highPass2;
    StereoBiquad bodyBell;
    StereoBiquad nevadaTrough1, nevadaTrough2, nevadaShelf;
    StereoBiquad stickBell;
    StereoBiquad airShelf;
    StereoBiquad transientSplit;
    AmericaEq america;
    ChannelLowControl channelLow;
    ChannelEq channelEq; // bank A before, bank B after the channel shapers
    TransientStage channelStage;
    float lastChannelAmount = -1.0f;
    int32_t lastChannelTomType = -1;

    struct DcBlocker
    {
        float previousInput[2] { 0.0f, 0.0f };
        float state[2] { 0.0f, 0.0f };
        float coefficient = 0.0f;

        float process (int c, float x) noexcept
        {
            const float y = coefficient * state[c] + x - previousInput[c];
            previousInput[c] = x;
            state[c] = y;
            return y;
        }
    };
    DcBlocker channelDc;

    StereoBiquad chamberLowPass1, chamberLowPass2;
    Exciter exciter;
    BleedDucker bleedDucker;
    PeakCompressor comp;
    PeakCompressor slamComp;
    LevelKeeper nevadaKeeper;
    LevelKeeper channelEqKeeper;
    LevelKeeper channelTailKeeper;
    TransientStage hitStage;
    RoomReverb room;
    SighGenerator sigh;
    RoomGate roomGate;
    // Zero latency, the response's tail in long partitions whose work is spread over the blocks.
    PartitionedConvolution chamber;
    RoomHighPass roomHighPass;
    juce::AudioBuffer<float> roomSend;
    juce::AudioBuffer<float> chamberBuffer;
    juce::AudioBuffer<float> dryBuffer;
    float chamberShare = 0.36f;
    SatelliteCanceller canceller[2];
    DelayLine satInputDelay[2];
    DelayLine bleedMonitorDelay[2];
    StereoBiquad gateKeyFilter;
    DelayLine gateLookahead[2];
    int32_t gateLookaheadSamples = 1;
    juce::AudioBuffer<float> satBlock;
    juce::AudioBuffer<float> listenBuffer;
    ListenMonitor listen;
    int32_t readDelay = 0;
    DelayLine dryDelay[2];
    juce::LinearSmoothedValue<float> inputGain, outputGain, panLeft, panRight;

    // Change records of the parameter update: the values each filter group was last built from.
    float lastTune = -1.0f;
    float lastBody = 0.0f;
    float lastFlorDepth = -1.0f;
    float lastFlorWidth = -1.0f;
    float lastStick = -1.0f;
    float lastAir = -99.0f;
    float lastAmerica = -1.0f;
    int32_t lastTomType = -1;
    float lastGateKeyFrequency = -1.0f;
    float lastClickHighPass = -1.0f;

    double sampleRate = 44100.0;
    ChannelReadState satRead;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TomProcessor)
};

/*
 * Declares the tom processor, a DrumProcessor that owns the tom's filters, dynamics, transient and
 * room stages, chamber, satellite receiver, sync engine and limiter, plus the tom-type table its
 * tone follows. updateParameters turns parameter values into stage settings, reading the atomic
 * pointers in Values and skipping any filter group whose inputs match its ChangeRecords entry.
 * prepareToPlay has to run before that update, since it sets the sample rate, sizes the delay
 * lines and buffers and clears the records so the next update rebuilds everything.
 */
#pragma once

#include "plugins/frame/Chamber.h"
#include "plugins/frame/DrumProcessor.h"
#include "plugins/frame/SatelliteReceiver.h"

#include "engine/dsp/DcBlocker.h"
#include "engine/dsp/DelayLine.h"
#include "engine/dsp/Dynamics.h"
#include "engine/dsp/Equalisers.h"
#include "engine/dsp/Exciter.h"
#include "engine/dsp/Filters.h"
#include "engine/dsp/Keepers.h"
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
    // The accessors below read indexes 3 to 6 and 8.
    float columns[9];

    float highPassFactor() const noexcept { return columns[3]; }
    float nevadaFactor() const noexcept { return columns[4]; }
    float nevadaQ() const noexcept { return columns[5]; }
    float stickFreq() const noexcept { return columns[6]; }
    float chamberShare() const noexcept { return columns[8]; }
};

// Defined in TomProcessor.cpp with rows Rack 1, Rack 2 and Floor, in the order of the tomType
// choice.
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

    // Runs on the audio thread at the top of every sub-block, and once from prepareToPlay.
    void updateParameters() noexcept;

    ExpanderGate gate;
    LookaheadLimiter limiter;
    AttackClick attackClick;
    SyncEngine sync;
    SatelliteReceiver receiver;
    // A reference into receiver, valid because receiver is declared, and so constructed, before
    // it.
    std::atomic<int32_t>& satSlotIndex = receiver.satSlotIndex;  // 0-based, for the editor

    // The parts a test or the editor reads.
    int getReadDelay() const noexcept { return readDelay; }
    int getGateLookahead() const noexcept { return gateLookaheadSamples; }
    float getChamberShare() const noexcept { return chamberShare; }

protected:
    void processChain (juce::AudioBuffer<float>& block, int offset) override;
    // Hands the base class this processor's own sync engine.
    SyncEngine* lockedSync() noexcept override { return &sync; }
    void migrateOldState (juce::ValueTree& tree) override;

private:
    // Pointers into the parameter tree, filled by the constructor in field order; they stay null
    // until then.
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

    Values values {};

    StereoBiquad highPass1, highPass2;
    StereoBiquad bodyBell;
    StereoBiquad nevadaTrough1, nevadaTrough2, nevadaShelf;
    StereoBiquad stickBell;
    StereoBiquad airShelf;
    // Low-pass that tracks the first Nevada trough; its coefficients are rebuilt with the other
    // tune-following filters.
    StereoBiquad transientSplit;
    AmericaEq america;
    ChannelLowControl channelLow;
    ChannelEq channelEq; // bank A before, bank B after the channel shapers
    TransientStage channelStage;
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
    Chamber chamber;
    RoomHighPass roomHighPass;
    // Two-channel work buffers, resized to the block size and cleared in every prepareToPlay.
    juce::AudioBuffer<float> roomSend;
    juce::AudioBuffer<float> chamberBuffer;
    juce::AudioBuffer<float> dryBuffer;
    // Matches the Rack 2 row until the first update reads the selected type.
    float chamberShare = 0.36f;
    StereoBiquad gateKeyFilter;
    DelayLine gateLookahead[2];
    int32_t gateLookaheadSamples = 1;
    // Set in prepareToPlay to at least 1024 samples and counted in the reported latency.
    int32_t readDelay = 0;
    // Dry-path lines with room for the gate lookahead plus 2 ms.
    DelayLine dryDelay[2];
    // Pan gains run 0 to sqrt(2), so both sides sit at 1.0 in the centre.
    juce::LinearSmoothedValue<float> inputGain, outputGain, panLeft, panRight;

    // The values each filter group of the parameter update was last built from; out of every
    // range, so that the first update after a prepare builds everything.
    struct ChangeRecords
    {
        float tune = -1.0f;
        // Starts at 0, inside the body range, but the body group also rebuilds on any tune change
        // and tune starts at -1, so the first update still builds it.
        float body = 0.0f;
        float florDepth = -1.0f;
        float florWidth = -1.0f;
        float stick = -1.0f;
        float air = -99.0f;
        float america = -1.0f;
        // -1 matches no row index, so the first update counts as a type change.
        int32_t tomType = -1;
        float channelAmount = -1.0f;
        int32_t channelTomType = -1;
        float gateKeyFrequency = -1.0f;
        // The click high-pass frequency is fixed, so this record only tells a fresh prepare apart
        // from later updates.
        float clickHighPass = -1.0f;
    };
    ChangeRecords last;

    // Used until prepareToPlay stores the host rate.
    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TomProcessor)
};

#pragma once

#include "plugins/frame/Chamber.h"
#include "plugins/frame/DrumProcessor.h"
#include "plugins/frame/SatelliteReceiver.h"
#include "plugins/kick/BodyBlastDuck.h"
#include "plugins/kick/ClickPaths.h"

#include "engine/dsp/DelayLine.h"
#include "engine/dsp/Dynamics.h"
#include "engine/dsp/Equalisers.h"
#include "engine/dsp/Filters.h"
#include "engine/dsp/Keepers.h"
#include "engine/dsp/RoomReverb.h"
#include "engine/dsp/TransientStage.h"
#include "engine/link/LinkSegment.h"
#include "engine/link/SyncEngine.h"

#include <atomic>
#include <cstdint>
#include <vector>

// The kick plug-in's processor. Besides following the hub on sync channel 1, it publishes its
// finished output on sync channel 5 under a second id of its own, for the drum bus.
class KickProcessor : public DrumProcessor
{
public:
    static constexpr int outputChannel = 5;

    KickProcessor();
    ~KickProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Brings a state written before version 4 up to the current click law and gate rule, in place.
    static void migrateKickState (juce::ValueTree& tree);

    const juce::String getName() const override { return "Halvoro Kick"; }
    juce::AudioProcessorEditor* createEditor() override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    // The parameter update: on the audio thread at the top of every sub-block, and once from
    // prepareToPlay.
    void updateParameters() noexcept;

    ExpanderGate gate;
    LookaheadLimiter limiter;
    kick::ClickGenerator click;
    kick::DetectorBank knockPath;
    kick::BlastDetector blastDetector;
    SyncEngine sync;
    const int32_t kickChannelId;             // owner id of channel 5, taken right after the sync engine's
    std::atomic<int32_t> kickChannelHeld { 0 };  // the last claim of channel 5 succeeded
    kick::BodyLayer body;
    kick::SnapBurst snap;
    kick::SnareDuck snareDuck;
    SatelliteReceiver receiver;
    std::atomic<int32_t>& satSlotIndex = receiver.satSlotIndex;  // 0-based, for the editor

    // The parts a test or the editor reads.
    int getReadDelay() const noexcept { return readDelay; }
    int getGateLookahead() const noexcept { return gateLookaheadSamples; }
    // The kick's whole delay ahead of the limiter: read-behind, sync lag, lookahead, canceller block.
    int getChainDelay() const noexcept { return readDelay + sync.maxLag + gateLookaheadSamples + SatelliteCanceller::blockSize; }
    bool isSnareReadFresh() const noexcept { return snareReadOk; }
    // The Texas cuts 0 to 4, then the shelf (5).
    const StereoBiquad& texasFilter (int k) const noexcept { return k < 5 ? texasCut[k] : texasShelf; }

protected:
    // Its own migration, then the room's old scale.
    void migrateOldState (juce::ValueTree& tree) override;
    SyncEngine* lockedSync() noexcept override { return &sync; }
    void processChain (juce::AudioBuffer<float>& block, int offset) override;

private:
    struct Values
    {
        std::atomic<float>* input; std::atomic<float>* bleed; std::atomic<float>* gateThr;
        std::atomic<float>* gateTail; std::atomic<float>* gateRange; std::atomic<float>* gateHold;
        std::atomic<float>* sub; std::atomic<float>* tune; std::atomic<float>* thump;
        std::atomic<float>* scoop; std::atomic<float>* scoopWide; std::atomic<float>* scoopPlace;
        std::atomic<float>* click; std::atomic<float>* clickFreq; std::atomic<float>* clickTight;
        std::atomic<float>* clickDrive; std::atomic<float>* clickFrom; std::atomic<float>* knock;
        std::atomic<float>* snap; std::atomic<float>* squeeze; std::atomic<float>* slam;
        std::atomic<float>* dynamite; std::atomic<float>* violence; std::atomic<float>* revVolume;
        std::atomic<float>* revGate; std::atomic<float>* nasa; std::atomic<float>* revSustain;
        std::atomic<float>* america; std::atomic<float>* kanava; std::atomic<float>* output;
        std::atomic<float>* ceiling; std::atomic<float>* mix; std::atomic<float>* satSlot;
        std::atomic<float>* satAmount; std::atomic<float>* satListen; std::atomic<float>* eqOn;
        std::atomic<float>* gateOn; std::atomic<float>* dynOn; std::atomic<float>* transOn;
        std::atomic<float>* revOn; std::atomic<float>* satOn; std::atomic<float>* syncOn;
        std::atomic<float>* limOn; std::atomic<float>* texOn; std::atomic<float>* clickOn;
        std::atomic<float>* ameOn; std::atomic<float>* blast; std::atomic<float>* snareDuck;
    };

    // The switches and levels of one sub-block.
    struct SubBlock
    {
        bool eqOn, gateOn, dynOn, transOn, revOn, limOn, texOn, clickOn, ameOn, blast, satOn;
        float wet, roomLevel, width, slam;
    };

    void runMainChain (float* const* ch, int N, int n, int64_t pos, const SubBlock& s) noexcept;
    void runRoomAndOutput (float* const* ch, int N, int n, const SubBlock& s) noexcept;
    void publishOutput (const float* const* ch, int N, int n, int64_t pos) noexcept;
    void rebuildTexas (float tune) noexcept;

    Values values {};

    StereoBiquad subShelf, thumpBell;
    StereoBiquad texasCut[5];
    StereoBiquad texasShelf;
    AmericaEq america;
    StereoBiquad channelShelf, channelPeak;
    std::vector<float> bodyScratch;          // the channel 5 mono signal
    BleedDucker bleedDucker;
    PeakCompressor comp, slamComp;
    LevelKeeper texasKeeper, lowKeeper;
    TransientStage transient;
    RoomReverb room;
    RoomGate roomGate;
    Chamber chamber;
    RoomHighPass roomHighPass;
    juce::AudioBuffer<float> roomSend, chamberBuffer, dryTap;
    int32_t readDelay = 1024;
    DelayLine gateLookahead[2];
    int32_t gateLookaheadSamples = 1;
    juce::LinearSmoothedValue<float> inputGain, outputGain;

    // The values each filter group of the update was last built from; out of every range, so
    // that the first update after a prepare builds everything.
    struct ChangeRecords
    {
        float sub = -99.0f;
        float tune = -1.0f;
        float thump = -1.0f;
        float scoop = -1.0f;
        float scoopWide = -1.0f;
        float scoopPlace = -99.0f;
        float america = -1.0f;
        float clickFreq = -1.0f;
        float clickFrom = -1.0f;
        float channelAmount = -1.0f;
    };
    ChangeRecords last;
    bool lowEqActive = false;

    double sampleRate = 44100.0;
    std::vector<float> snareBlock;
    ChannelReadState snareRead;
    bool snareReadOk = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KickProcessor)
};

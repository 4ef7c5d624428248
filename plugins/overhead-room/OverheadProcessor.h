#pragma once

#include "plugins/frame/DrumProcessor.h"
#include "plugins/overhead-room/BandDynamics.h"
#include "plugins/overhead-room/DuckEnvelope.h"
#include "plugins/overhead-room/GlueCompressor.h"
#include "plugins/overhead-room/GritStage.h"
#include "plugins/overhead-room/OverheadModules.h"

#include "engine/dsp/DelayLine.h"
#include "engine/dsp/Dynamics.h"
#include "engine/dsp/Equalisers.h"
#include "engine/dsp/Filters.h"
#include "engine/dsp/Keepers.h"
#include "engine/dsp/Saturation.h"
#include "engine/dsp/TransientStage.h"
#include "engine/link/LinkSegment.h"
#include "engine/link/SatelliteTransmitter.h"
#include "engine/link/SyncAnalyser.h"
#include "engine/link/SyncEngine.h"

#include <atomic>
#include <cstdint>
#include <vector>

// A pair of overhead or room microphones. "Mode" picks the role, and a ramped role mix weighs the
// Room work (hidden room, smash, tube, tilt) against the Overhead work (grit, Slam, America) in
// one shared chain. It ducks on the snare's and the kick's hits read from the link, aligns itself
// to the snare hub and its left channel to its right one, and transmits its microphone on a
// satellite slot so that the drum plug-ins can remove it as bleed.
class OverheadProcessor : public DrumProcessor
{
public:
    OverheadProcessor();
    ~OverheadProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override { return "Halvoro Overhead/Room"; }

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    // The room rings longer than the overheads.
    double getTailLengthSeconds() const override;

    juce::AudioProcessorEditor* createEditor() override;

    void updateTrackProperties (const TrackProperties& properties) override;

    // Runs on the audio thread at the top of every sub-block, and once from prepareToPlay.
    void updateParameters() noexcept;

    // What the editor and the tests read.
    SyncEngine sync;
    virveli::SyncAnalyser centerAnalyser; // left against right; state 2 while the centring is locked
    CrossfadeDelay centerDelay[2];
    int32_t centerBase = 240;             // both sides' neutral delay
    BandCompressor rockiesBand, kansasBand;
    DynamicBand harshBand, washBand;
    GlueCompressor glueCompressor;
    DuckEnvelope snareDuck, kickDuck;
    PeakCompressor slamCompressor;
    overhead::SmashCompressor smashCompressor;
    LookaheadLimiter limiter;
    std::atomic<bool> snareLinked { false }, kickLinked { false };

    int getReadDelay() const noexcept { return readDelay; }
    int getDuckOffset() const noexcept { return duckOffset; }
    float getRoleMix() const noexcept { return roleRamp.getCurrentValue(); }
    const StereoBiquad& getValleyPeak() const noexcept { return valleyPeak; }
    const StereoBiquad& getMississippiPeak() const noexcept { return mississippiPeak; }
    const StereoBiquad& getWestStage() const noexcept { return westStage1; }
    const StereoBiquad& getEastStage() const noexcept { return eastStage1; }
    const overhead::MonoLow& getMonoLow() const noexcept { return monoLow; }
    SatelliteTransmitter& getTransmitter() noexcept { return transmitter; }

protected:
    void processChain (juce::AudioBuffer<float>& block, int offset) override;
    SyncEngine* lockedSync() noexcept override { return &sync; }
    // "keskiLag": the centre lag at 48 kHz, saved while the centring is on and locked.
    void saveOwnState (juce::ValueTree& state) override;
    void loadOwnState (const juce::ValueTree& tree) override;

private:
    struct Values
    {
        std::atomic<float>* input; std::atomic<float>* west; std::atomic<float>* east; std::atomic<float>* steep;
        std::atomic<float>* rockies; std::atomic<float>* rockiesComp; std::atomic<float>* kansas;
        std::atomic<float>* kansasLift; std::atomic<float>* kansasFreq; std::atomic<float>* compAtk;
        std::atomic<float>* compRel; std::atomic<float>* compRatio; std::atomic<float>* mississippi;
        std::atomic<float>* valley; std::atomic<float>* bend; std::atomic<float>* blueRidge; std::atomic<float>* air;
        std::atomic<float>* harsh; std::atomic<float>* wash; std::atomic<float>* drive; std::atomic<float>* glue;
        std::atomic<float>* glueAtk; std::atomic<float>* glueRel; std::atomic<float>* duckSnare;
        std::atomic<float>* duckKick; std::atomic<float>* duckRel; std::atomic<float>* dynamite;
        std::atomic<float>* violence; std::atomic<float>* slam; std::atomic<float>* america; std::atomic<float>* nasa;
        std::atomic<float>* satSlot; std::atomic<float>* output; std::atomic<float>* ceiling; std::atomic<float>* mix;
        std::atomic<float>* eqOn; std::atomic<float>* dynOn; std::atomic<float>* gritOn; std::atomic<float>* glueOn;
        std::atomic<float>* duckOn; std::atomic<float>* transOn; std::atomic<float>* monoLowOn;
        std::atomic<float>* centerOn; std::atomic<float>* satOn; std::atomic<float>* syncOn; std::atomic<float>* limOn;
        std::atomic<float>* rockiesOn; std::atomic<float>* misOn; std::atomic<float>* ridgeOn;
        std::atomic<float>* harshOn; std::atomic<float>* ameOn; std::atomic<float>* role;
    };

    void resetDesignCaches() noexcept;
    void prepareCenter (double fs);
    void setCenterTargets (bool active) noexcept;
    void restoreCenterLock() noexcept;

    Values values {};

    // A centre lag from a saved state, applied at once when prepared and again by every later
    // prepare.
    int32_t centerRestoreLag48 = 0;
    bool centerRestorePending = false;
    bool prepared = false;

    StereoBiquad westStage1, westStage2;
    StereoBiquad eastStage1, eastStage2;
    StereoBiquad valleyPeak, mississippiPeak;
    StereoBiquad blueRidgePeak, airShelf;
    StereoBiquad ownKickBand, kickBand;
    StereoBiquad duckLowPass;
    LevelKeeper eqLevelKeeper;
    SaturationStage overheadGrit;
    TransientStage transient;
    AmericaEq americaBlock;
    overhead::MonoLow monoLow;
    overhead::RoomSend roomSend;
    SaturationStage roomTube;
    GritStage dryGrit;
    overhead::TiltEq tilt;
    juce::LinearSmoothedValue<float> roleRamp;

    DelayLine inputDelay[2];
    int32_t readDelay = 0;
    int32_t duckOffset = 0;
    std::vector<float> snareKey, kickKey;
    std::vector<float> centerFeed[2]; // the sub-block's pairs for the centring's analyser
    std::vector<uint8_t> centerMarks; // the hub's marks of its drum at those pairs' time
    ChannelReadState snareReadState, kickReadState;
    juce::AudioBuffer<float> dryBuffer;
    juce::LinearSmoothedValue<float> inputGain, outputGain;

    // The values each design was last made for; impossible values force a design.
    float lastWest = -1.0f, lastEast = -1.0f, lastKansasFreq = -1.0f, lastMississippi = -1.0f;
    float lastValley = -1.0f, lastBend = -99.0f, lastBlueRidge = -1.0f, lastAir = -1.0f;
    float lastCompAtk = -1.0f, lastCompRel = -1.0f, lastGlueAtk = -1.0f, lastGlueRel = -1.0f;
    float lastDuckRel = -1.0f;

    double sampleRate = 48000.0;

    // Last, so that its timer is stopped before anything else goes.
    SatelliteTransmitter transmitter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverheadProcessor)
};

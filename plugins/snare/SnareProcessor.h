#pragma once

#include "plugins/frame/Chamber.h"
#include "plugins/frame/DrumProcessor.h"
#include "plugins/frame/SatelliteReceiver.h"
#include "plugins/overhead-room/BandDynamics.h"
#include "plugins/snare/SnareModules.h"

#include "engine/dsp/DelayLine.h"
#include "engine/dsp/Dynamics.h"
#include "engine/dsp/Exciter.h"
#include "engine/dsp/Filters.h"
#include "engine/dsp/Keepers.h"
#include "engine/dsp/RoomReverb.h"
#include "engine/dsp/TransientStage.h"
#include "engine/link/SyncEngine.h"

#include <array>
#include <atomic>
#include <cstdint>

// The twelve EQ parameters a design is built from, in the order of the layout's EQ knobs.
struct EqSettings
{
    float america = 0.0f, lowFreq = 0.0f, lowGain = 0.0f, florFreq = 0.0f, florDepth = 0.0f, florSteep = 0.0f,
          florTail = 0.0f, hiFreq = 0.0f, hiWidth = 0.0f, hiGain = 0.0f, shelfFreq = 0.0f, shelfGain = 0.0f;

    // Bit for bit: any change of a knob redesigns.
    bool operator== (const EqSettings& other) const noexcept;
    bool operator!= (const EqSettings& other) const noexcept { return ! (*this == other); }
};

// The ten sections of the snare EQ, built by value so the audio thread can redesign them.
struct EqCoefficients
{
    BiquadCoefficients highPass, america, body, florida1, florida2, florida3, florida4, floridaMakeUp, crack, air;
};

// The snare EQ at rate fs: a fixed 60 Hz high-pass, the America bell, the Body bell at the drum's
// body frequency, the four Florida cuts with the low shelf that makes up what the upper two take
// from the body, the Crack bell and the Air shelf.
EqCoefficients designEq (const EqSettings& s, double fs) noexcept;

// The snare top: the hub of the link. While "syncOn" is on and no other snare holds sync channel 0
// it publishes its trimmed input there, and every other plug-in of the suite aligns to it; a
// second snare finds the channel taken and follows like any other plug-in. It also receives one
// satellite slot and removes that microphone's bleed.
class HalvoSnareProcessor : public DrumProcessor
{
public:
    HalvoSnareProcessor();
    ~HalvoSnareProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override { return "Halvoro Snare"; }

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    // Runs on the audio thread at the top of every sub-block, and once from prepareToPlay.
    void updateParameters() noexcept;

    EqSettings readEqSettings() const noexcept;

    // What the editor reads besides the frame's meters.
    SwellCompressor bodyComp, crackComp;
    LookaheadLimiter limiter;
    SatelliteReceiver receiver;
    SyncEngine sync;

    int getReadDelay() const noexcept { return readDelay; }
    float getChamberShare() const noexcept { return chamberShare; }
    float getFloridaMaxGain() const noexcept { return floridaMatch.maxGain; }

protected:
    void processChain (juce::AudioBuffer<float>& block, int offset) override;
    SyncEngine* lockedSync() noexcept override { return &sync; }
    void migrateOldState (juce::ValueTree& tree) override;

private:
    struct Values
    {
        std::atomic<float>* input; std::atomic<float>* bleed; std::atomic<float>* america;
        std::atomic<float>* lowFreq; std::atomic<float>* lowGain; std::atomic<float>* florFreq;
        std::atomic<float>* florDepth; std::atomic<float>* florSteep; std::atomic<float>* florTail;
        std::atomic<float>* hiFreq; std::atomic<float>* hiWidth; std::atomic<float>* hiGain;
        std::atomic<float>* excite; std::atomic<float>* shelfFreq; std::atomic<float>* shelfGain;
        std::atomic<float>* loDepth; std::atomic<float>* loRatio; std::atomic<float>* loAtk;
        std::atomic<float>* loRel; std::atomic<float>* hiDepth; std::atomic<float>* hiRatio;
        std::atomic<float>* hiAtk; std::atomic<float>* hiRel; std::atomic<float>* dynamite;
        std::atomic<float>* violence; std::atomic<float>* slam; std::atomic<float>* revVolume;
        std::atomic<float>* revPre; std::atomic<float>* revSustain; std::atomic<float>* nasa;
        std::atomic<float>* orgasm; std::atomic<float>* revGate; std::atomic<float>* output;
        std::atomic<float>* ceiling; std::atomic<float>* mix; std::atomic<float>* satSlot;
        std::atomic<float>* satAmount; std::atomic<float>* satListen; std::atomic<float>* eqOn;
        std::atomic<float>* dynOn; std::atomic<float>* transOn; std::atomic<float>* revOn;
        std::atomic<float>* satOn; std::atomic<float>* syncOn; std::atomic<float>* limOn;
        std::atomic<float>* florOn; std::atomic<float>* crackOn; std::atomic<float>* ameOn;
        std::atomic<float>* hiDynOn;
    };

    Values values {};

    // The eleven EQ sections, in the order of the design.
    StereoBiquad highPassA, highPassB, americaBell, bodyBell;
    StereoBiquad floridaBell[4];
    StereoBiquad floridaMakeUp, crackBell, airShelf;
    LevelKeeper floridaMatch;
    BleedDucker ducker;
    RoomGate roomGate;
    PeakCompressor slamComp;
    Exciter exciter;
    HitSupportTone hitTone;
    TransientStage transient;
    RoomReverb room;
    SnareSigh sigh;
    Chamber chamber;
    RoomHighPass roomHighPass;
    juce::AudioBuffer<float> roomSendBuffer, chamberBuffer, dryBuffer;
    float chamberShare = 0.3f; // the chamber's part of the room return
    int32_t readDelay = 1024;
    juce::LinearSmoothedValue<float> inputGain, outputGain;

    // What the designs were last built from; the defaults are values no parameter holds, so the
    // first update after a prepare builds everything.
    struct LastSwell
    {
        float freq = -1.0f, q = -1.0f, attack = -1.0f, release = -1.0f;
    };
    struct LastDesigns
    {
        EqSettings eq { -1.0f };
        LastSwell body, crack;
    };
    LastDesigns last;

    void updateSwell (SwellCompressor& comp, LastSwell& was, float freq, float q, const std::atomic<float>* attack,
                      const std::atomic<float>* release, const std::atomic<float>* depth,
                      const std::atomic<float>* ratio) noexcept;

    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvoSnareProcessor)
};

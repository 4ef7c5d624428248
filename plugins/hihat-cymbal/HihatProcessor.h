#pragma once

#include "plugins/frame/DrumProcessor.h"
#include "plugins/hihat-cymbal/NevadaTamer.h"
#include "plugins/overhead-room/BandDynamics.h"
#include "plugins/overhead-room/DuckEnvelope.h"
#include "plugins/overhead-room/GlueCompressor.h"

#include "engine/dsp/DelayLine.h"
#include "engine/dsp/Dynamics.h"
#include "engine/dsp/Equalisers.h"
#include "engine/dsp/Filters.h"
#include "engine/dsp/Saturation.h"
#include "engine/dsp/TransientStage.h"
#include "engine/link/LinkSegment.h"
#include "engine/link/SatelliteTransmitter.h"
#include "engine/link/SyncEngine.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace hihat
{
// The duck on the snare's hits follows the same law and times as the overhead's snare duck; the
// kick has a SnareDuck of its own, a different record.
using SnareDuck = DuckEnvelope;
} // namespace hihat

// Hi-hat and cymbal microphones. The tonal side cuts the kick and snare body, the clank and the
// harshness, the dynamics duck the hat under the snare's hits read from the link, and a resonance
// tamer takes the ring out of the cymbals. The microphone goes out on a satellite slot with the
// host's track name, so the drum plug-ins can remove it as bleed, and follows the snare hub in
// time and polarity on sync channel 4.
class HihatProcessor : public DrumProcessor
{
public:
    HihatProcessor();
    ~HihatProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override { return "Halvoro Hihat + Cymbal"; }
    juce::AudioProcessorEditor* createEditor() override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    double getTailLengthSeconds() const override { return 0.5; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        return isMatchedMonoOrStereoLayout (layouts);
    }

    void updateTrackProperties (const TrackProperties& properties) override;

    // Runs on the audio thread at the top of every sub-block, and once from prepareToPlay.
    void updateParameters() noexcept;

    // What the editor and the tests read.
    SyncEngine sync;
    DynamicBand harshBand, sizzleBand, washBand;
    GlueCompressor glueCompressor;
    hihat::SnareDuck duck;
    NevadaTamer resonanceTamer;
    LookaheadLimiter limiter;
    std::atomic<bool> snareLinked { false };

    int getReadDelay() const noexcept { return readDelay; }
    int getDuckOffset() const noexcept { return duckOffset; }
    const StereoBiquad& getCutStage (int k) const noexcept { return k == 0 ? cutStage1 : cutStage2; }
    const StereoBiquad& getArizonaPeak (int k) const noexcept { return k == 0 ? arizonaPeak1 : arizonaPeak2; }
    const TransientStage& getTransient() const noexcept { return transient; }
    SatelliteTransmitter& getTransmitter() noexcept { return transmitter; }

protected:
    void processChain (juce::AudioBuffer<float>& block, int offset) override;
    // Saved states carry its lock; there are no older versions to migrate.
    SyncEngine* lockedSync() noexcept override { return &sync; }

private:
    struct Values
    {
        std::atomic<float>* input; std::atomic<float>* cut; std::atomic<float>* scoop; std::atomic<float>* scoopWide;
        std::atomic<float>* rise; std::atomic<float>* air; std::atomic<float>* drive; std::atomic<float>* harsh;
        std::atomic<float>* sizzle; std::atomic<float>* wash; std::atomic<float>* duckSnare;
        std::atomic<float>* duckRel; std::atomic<float>* stick; std::atomic<float>* open; std::atomic<float>* glue;
        std::atomic<float>* america; std::atomic<float>* nevada; std::atomic<float>* satSlot;
        std::atomic<float>* output; std::atomic<float>* ceiling; std::atomic<float>* mix;
        std::atomic<float>* eqOn; std::atomic<float>* gritOn; std::atomic<float>* duckOn; std::atomic<float>* transOn;
        std::atomic<float>* glueOn; std::atomic<float>* satOn; std::atomic<float>* syncOn; std::atomic<float>* limOn;
        std::atomic<float>* shineOn; std::atomic<float>* tameOn; std::atomic<float>* ameOn;
        std::atomic<float>* nevadaOn;
    };

    Values values {};

    StereoBiquad cutStage1, cutStage2;
    StereoBiquad arizonaPeak1, arizonaPeak2;
    StereoBiquad risePeak, airShelf;
    TransientStage transient;
    AmericaEq americaBlock;
    SaturationStage gritSaturation;

    DelayLine inputDelay[2];
    DelayLine dryDelay[2];
    int32_t readDelay = 0;
    int32_t duckOffset = 0;
    std::vector<float> duckBuffer;
    ChannelReadState snareReadState;
    juce::AudioBuffer<float> dryBuffer;
    juce::LinearSmoothedValue<float> inputGain, outputGain;

    // The values each design of the parameter update was last made for; out of every range, so
    // that the first update after a prepare designs everything for the new rate.
    struct ChangeRecords
    {
        float cut = -1.0f;
        float scoop = -1.0f;
        float scoopWide = -1.0f;
        float rise = -1.0f;
        float air = -1.0f;
        float duckRel = -1.0f;
    };
    ChangeRecords last;

    double sampleRate = 48000.0;

    // Last, so that its timer is stopped before anything else goes.
    SatelliteTransmitter transmitter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HihatProcessor)
};

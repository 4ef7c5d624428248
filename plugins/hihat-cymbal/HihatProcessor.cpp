/*
 * Builds the hi-hat and cymbal processor's state on top of the drum processor base. The
 * constructor caches the raw parameter values by id. prepareToPlay sizes every filter, dynamics
 * stage, delay line and the sync engine for the rate and block size, then reports a fixed latency.
 * updateParameters redesigns each filter only when its knob has moved from the value recorded in
 * last, but writes amounts, depths and gains on every call. prepareToPlay clears those records
 * before its own update, so each prepare redesigns every filter for the new rate.
 */
#include "plugins/hihat-cymbal/HihatProcessor.h"

#include "plugins/hihat-cymbal/HihatEditor.h"

#include <algorithm>
#include <cmath>

namespace
{
// The rest lengths of the Stick and Open shapers, in samples at 44.1 kHz.
constexpr double stickBase = 7.491540090115892;
constexpr double openBase = 127.99997863769742;
} // namespace

// The braced list fills Values in its declaration order, so a parameter added to the struct must
// go at the same position here, or every later pointer lands in the wrong field.
HihatProcessor::HihatProcessor() : DrumProcessor (createParameterLayout())
{
    const auto get = [this] (const char* id) { return rawValue (id); };

    values = { get ("input"), get ("cut"), get ("scoop"), get ("scoopWide"), get ("rise"), get ("air"), get ("drive"),
               get ("harsh"), get ("sizzle"), get ("wash"), get ("duckSnare"), get ("duckRel"), get ("stick"),
               get ("open"), get ("glue"), get ("america"), get ("nevada"), get ("satSlot"), get ("output"),
               get ("ceiling"), get ("mix"), get ("eqOn"), get ("gritOn"), get ("duckOn"), get ("transOn"),
               get ("glueOn"), get ("satOn"), get ("syncOn"), get ("limOn"), get ("shineOn"), get ("tameOn"),
               get ("ameOn"), get ("nevadaOn") };
}

HihatProcessor::~HihatProcessor() = default;

juce::AudioProcessorEditor* HihatProcessor::createEditor()
{
    return new HihatEditor (*this);
}

void HihatProcessor::updateTrackProperties (const TrackProperties& properties)
{
    transmitter.setTrackName (properties.name);
}

//==============================================================================
void HihatProcessor::prepareToPlay (double fs, int samplesPerBlock)
{
    sampleRate = fs;
    // At least 1, so the duck buffer and the dry buffer below are never sized to zero.
    blockSize = std::max (1, samplesPerBlock);

    // Filter histories are cleared here, and the update at the end redesigns the filters for fs.
    for (auto* f : { &cutStage1, &cutStage2, &arizonaPeak1, &arizonaPeak2, &risePeak, &airShelf })
        f->reset();

    harshBand.prepare (fs, 3200.0f, 0.9f);
    harshBand.setFastTimes (0.002, 0.12);
    sizzleBand.prepare (fs, 11000.0f, 1.0f);
    washBand.prepare (fs, 8000.0f, 0.7f);
    washBand.setFastTimes (0.02, 0.3);

    gritSaturation.prepare (fs);
    americaBlock.prepare (fs, 3);
    limiter.prepare (fs, 0.002, 0.0005, 0.060);
    resonanceTamer.prepare (fs);

    // No knob moves the Glue's timing here: it always attacks in 1 ms and lets go over 300 ms.
    glueCompressor.prepare (fs, 6.0f, 3.0f);
    glueCompressor.setTiming (1.0f, 300.0f);

    duck.prepare (fs);
    transient.prepare (fs, stickBase, openBase);

    // The input is held back by at least 1024 samples, or by a whole block when blocks are larger:
    // a 512-sample block gives 1024, a 2048-sample block gives 2048.
    readDelay = std::max (1024, blockSize);
    // 6 ms in samples, 288 at 48 kHz; it is clamped to the sync engine's largest lag once that is
    // known below.
    duckOffset = (int) std::lround (0.006 * fs);
    duckBuffer.assign ((size_t) blockSize, 0.0f);

    for (auto& line : inputDelay)
        line.prepare (readDelay + 2, readDelay);

    dryBuffer.setSize (2, blockSize);
    dryBuffer.clear();

    const int tamerDelay = resonanceTamer.getLatencySamples();
    for (auto& line : dryDelay)
        line.prepare (std::max (tamerDelay, limiter.getLatencySamples()) + 2, tamerDelay);

    prepareLevels (inputGain, outputGain, fs, read (values.input), read (values.output), isOn (values.limOn));

    prepareSync (sync, fs, readDelay, 4, true, SyncBand { 200.0f, 1500.0f }, 7.0f);
    // Clamped only after prepareSync, because maxLag is set there.
    duckOffset = std::clamp (duckOffset, 0, (int) sync.maxLag);

    // Back to the out-of-range records, so every change test in the update succeeds and all
    // filters are designed for fs.
    last = {};
    updateParameters();

    // The limiter's lookahead stays in the path when it is off, and the tamer's frame when Nevada
    // is off: no switch changes the latency.
    reportLatency (limiter.getLatencySamples() + readDelay + sync.maxLag + tamerDelay, fs);
}

void HihatProcessor::releaseResources()
{
    // The dry delays are cleared below but keep their size, so no allocation is needed before the
    // next block.
    sync.release();

    harshBand.reset();
    sizzleBand.reset();
    washBand.reset();
    gritSaturation.reset();
    glueCompressor.reset();
    duck.reset();
    transient.reset();
    americaBlock.reset();
    resonanceTamer.reset();
    limiter.reset();
    for (auto& line : dryDelay)
        line.clear();
}

//==============================================================================
void HihatProcessor::updateParameters() noexcept
{
    const double fs = sampleRate;
    // Centre frequencies are capped at 45 % of the rate; at 44.1 kHz the cap is 19845 Hz, so only
    // the fixed frequencies below it are used.
    const float f45 = 0.45f * (float) fs;
    const auto lin = [] (float d) { return dynamics::fromDb (d); };

    if (const float cut = read (values.cut); changedFrom (cut, last.cut))
    {
        // Two sections of a 4th-order Butterworth: 24 dB per octave.
        const float c = fitFrequency (cut, fs);
        cutStage1.setHighPass (fs, c, butterworthQ1);
        cutStage2.setHighPass (fs, c, butterworthQ2);
        last.cut = cut;
    }

    {
        const float scoop = read (values.scoop);
        const float scoopWide = read (values.scoopWide);
        if (changedFrom (scoop, last.scoop) || changedFrom (scoopWide, last.scoopWide))
        {
            // The first bell widens from Q 1.3 (0 %) to 0.6 (100 %).
            const float w = 0.01f * scoopWide;
            // scoopWide is in percent: 50 gives w 0.5 and Q 0.95, 100 or more gives 0.6, and a
            // negative value keeps 1.3.
            const float q = std::max (w < 0.0f ? 1.3f : 1.3f - 0.7f * std::min (w, 1.0f), 0.45f);
            // Both bells cut by the scoop, the second by a sixth of it: a scoop of 6 dB cuts 6 dB
            // at 1100 Hz and 1 dB at 1850 Hz.
            arizonaPeak1.setPeak (fs, std::min (1100.0f, f45), q, lin (-scoop));
            arizonaPeak2.setPeak (fs, std::min (1850.0f, f45), 1.8f, lin (-scoop / 6.0f));
            last.scoop = scoop;
            last.scoopWide = scoopWide;
        }
    }

    if (const float rise = read (values.rise); changedFrom (rise, last.rise))
    {
        risePeak.setPeak (fs, std::min (4700.0f, f45), 0.8f, lin (rise));
        last.rise = rise;
    }

    if (const float air = read (values.air); changedFrom (air, last.air))
    {
        airShelf.setHighShelf (fs, std::min (9000.0f, f45), 0.7f, lin (air));
        last.air = air;
    }

    if (const float duckRel = read (values.duckRel); changedFrom (duckRel, last.duckRel))
    {
        duck.setRelease (duckRel);
        last.duckRel = duckRel;
    }

    // From here on nothing is gated by a change record: these values are written on every call.
    americaBlock.setGain (read (values.america));

    // Nevada in percent becomes 0..1; when switched off the amount is 0, so the tamer still delays
    // the signal but cuts nothing.
    resonanceTamer.amount = isOn (values.nevadaOn) ? std::clamp (0.01f * read (values.nevada), 0.0f, 1.0f) : 0.0f;
    // When switched off, glue and duck are set to 0 dB rather than taken out of the path.
    glueCompressor.amountDb = isOn (values.glueOn) ? read (values.glue) : 0.0f;
    duck.depthDb = isOn (values.duckOn) ? read (values.duckSnare) : 0.0f;
    gritSaturation.setAmount (std::clamp (0.01f * read (values.drive), 0.0f, 1.0f));

    // Negative band depths are treated as 0 dB.
    harshBand.depthDb = std::max (read (values.harsh), 0.0f);
    sizzleBand.depthDb = std::max (read (values.sizzle), 0.0f);
    washBand.depthDb = std::max (read (values.wash), 0.0f);

    transient.setAmounts (read (values.stick), read (values.open));

    // The ceiling in dB becomes a linear gain; for example, -6 dB gives about 0.5.
    limiter.ceiling = lin (read (values.ceiling));

    setLevelTargets (inputGain, outputGain, read (values.input), read (values.output), isOn (values.limOn));
}

/*
 * Runs the overhead/room channel on top of DrumProcessor. The constructor gathers the parameter
 * values. prepareToPlay sizes the buffers, delay lines and modules for the host rate and reports
 * one fixed latency. updateParameters turns the values into module settings and rebuilds a filter
 * only when its value differs from the cached last one. The caches are reset to values outside
 * every parameter's range, so the first update after a prepare rebuilds everything. The centre
 * analyser's locked lag is saved in 48 kHz samples under "keskiLag"; a loaded lag is applied at
 * once if prepare has run, or by the next prepare otherwise.
 */
#include "plugins/overhead-room/OverheadProcessor.h"

#include "plugins/overhead-room/OverheadEditor.h"

#include <algorithm>
#include <cmath>

namespace
{
// A lag from a saved state as a whole number of samples; what is no finite number reads as 0, and
// the rest is kept within int range before the restore clamps it to the lags searched.
int32_t savedLag (const juce::var& value)
{
    // Truncation goes toward zero, so -3.7 reads as -3. NaN and infinities fail isfinite and
    // become 0.
    const auto x = std::trunc ((double) value);
    // The clamp happens in double before the cast, because converting an out-of-range double to
    // int is undefined: 1.9e10 becomes 2147483647.
    return std::isfinite (x) ? (int32_t) std::clamp (x, -2147483647.0, 2147483647.0) : 0;
}
} // namespace

OverheadProcessor::OverheadProcessor() : DrumProcessor (createParameterLayout())
{
    // Each id must match one declared in createParameterLayout.
    const auto get = [this] (const char* id) { return rawValue (id); };

    values = { get ("input"), get ("west"), get ("east"), get ("steep"), get ("rockies"), get ("rockiesComp"),
               get ("kansas"), get ("kansasLift"), get ("kansasFreq"), get ("compAtk"), get ("compRel"),
               get ("compRatio"), get ("mississippi"), get ("valley"), get ("bend"), get ("blueRidge"), get ("air"),
               get ("harsh"), get ("wash"), get ("drive"), get ("glue"), get ("glueAtk"), get ("glueRel"),
               get ("duckSnare"), get ("duckKick"), get ("duckRel"), get ("dynamite"), get ("violence"), get ("slam"),
               get ("america"), get ("nasa"), get ("satSlot"), get ("output"), get ("ceiling"), get ("mix"),
               get ("eqOn"), get ("dynOn"), get ("gritOn"), get ("glueOn"), get ("duckOn"), get ("transOn"),
               get ("monoLowOn"), get ("centerOn"), get ("satOn"), get ("syncOn"), get ("limOn"), get ("rockiesOn"),
               get ("misOn"), get ("ridgeOn"), get ("harshOn"), get ("ameOn"), get ("role") };

    // The EQ keeper only makes up for the cuts: it never lowers the level, and lifts by 12 dB at most.
    eqLevelKeeper.minGain = 1.0f;
    // 4.0 is 20·log10(4) ≈ 12.04 dB.
    eqLevelKeeper.maxGain = 4.0f;

}

OverheadProcessor::~OverheadProcessor() = default;

juce::AudioProcessorEditor* OverheadProcessor::createEditor()
{
    return new OverheadEditor (*this);
}

double OverheadProcessor::getTailLengthSeconds() const
{
    // Room gets a 1.5 s tail for its added room; Overhead gets 0.5 s.
    return read (values.role) > 0.5f ? 1.5 : 0.5;
}

void OverheadProcessor::updateTrackProperties (const TrackProperties& properties)
{
    transmitter.setTrackName (properties.name);
}

void OverheadProcessor::resetDesignCaches() noexcept
{
    lastWest = lastEast = lastKansasFreq = lastMississippi = lastValley = -1.0f;
    // Bend's range is -12..12, so -1 could be a real value; -99 cannot be.
    lastBend = -99.0f;
    lastBlueRidge = lastAir = lastCompAtk = lastCompRel = lastGlueAtk = lastGlueRel = lastDuckRel = -1.0f;
}

//==============================================================================
void OverheadProcessor::prepareToPlay (double fs, int samplesPerBlock)
{
    sampleRate = fs;
    // Kept at least 1, so the key, feed and mark buffers below are never empty when the host
    // passes 0.
    blockSize = std::max (1, samplesPerBlock);

    // Filter memory is cleared first, so no state from the old rate is carried into the new
    // coefficients.
    for (auto* f : { &westStage1, &westStage2, &eastStage1, &eastStage2, &valleyPeak, &mississippiPeak,
                     &blueRidgePeak, &airShelf, &ownKickBand, &kickBand, &duckLowPass })
        f->reset();

    ownKickBand.setBandPass (fs, 80.0f, 0.5f);
    kickBand.setBandPass (fs, 80.0f, 0.5f);
    // JUCE's first-order low-pass design at 200 Hz, converted into this code's biquad
    // coefficients.
    duckLowPass.setCoefficients (BiquadCoefficients::fromRaw (
        juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderLowPass (fs, 200.0f)));

    for (auto* band : { &rockiesBand, &kansasBand })
        band->prepare (fs);
    // The Rockies band stays at 200 Hz; only the Kansas band follows a parameter, in
    // updateParameters.
    setBandPass (rockiesBand.band, 200.0f, 0.4f, fs);

    harshBand.prepare (fs, 3500.0f, 0.9f);
    washBand.prepare (fs, 8000.0f, 0.7f);
    washBand.setFastTimes (0.02, 0.3);

    eqLevelKeeper.prepare (fs);
    overheadGrit.prepare (fs);
    glueCompressor.prepare (fs, 4.0f, 3.0f);

    snareDuck.prepare (fs);
    kickDuck.prepare (fs);

    slamCompressor.prepare (fs, 0.001, 0.080, 0.005, 2.0);
    // This amount is fixed; the "slam" parameter drives smashCompressor instead.
    slamCompressor.amount = 10.0f;

    transient.prepare (fs);
    americaBlock.prepare (fs, 3);
    monoLow.prepare (fs, 100.0f);
    limiter.prepare (fs, 0.002, 0.0005, 0.060);

    roomSend.prepare (fs);
    smashCompressor.prepare (fs);
    roomTube.prepare (fs);
    dryGrit.prepare (fs);
    tilt.prepare (fs);

    // A 30 ms ramp: floor(1440) = 1440 samples at 48 kHz. It starts at the current role, so a
    // prepare does not fade.
    roleRamp.reset ((int) std::floor (0.03 * fs));
    roleRamp.setCurrentAndTargetValue (read (values.role) > 0.5f ? 1.0f : 0.0f);

    // At least 1024 samples, or the block size if larger: a 512-sample block at 48 kHz gives 1024.
    readDelay = std::max (1024, blockSize);
    // 6 ms, e.g. 288 samples at 48 kHz. It is clamped below, once prepareSync has set sync.maxLag.
    duckOffset = roundHalfEven (0.006 * fs);
    snareKey.assign ((size_t) blockSize, 0.0f);
    kickKey.assign ((size_t) blockSize, 0.0f);
    for (auto& feed : centerFeed)
        feed.assign ((size_t) blockSize, 0.0f);
    centerMarks.assign ((size_t) blockSize, 0);

    for (auto& line : inputDelay)
        line.prepare (std::max (2, readDelay + 2), readDelay);

    dryBuffer.setSize (2, blockSize);
    dryBuffer.clear();

    prepareLevels (inputGain, outputGain, fs, read (values.input), read (values.output), isOn (values.limOn));

    // Must run before the clamp and the latency report below, which both read sync.maxLag.
    prepareSync (sync, fs, readDelay, 4, true, SyncBand { 200.0f, 3000.0f }, 10.0f);

    // Sets centerBase, which the latency below adds in.
    prepareCenter (fs);
    duckOffset = std::clamp (duckOffset, 0, (int) sync.maxLag);

    // Caches are reset before updateParameters because changed() compares values only. Without the
    // reset, a rate change would keep filters designed for the old rate.
    prepared = true;
    resetDesignCaches();
    updateParameters();

    // The limiter's lookahead stays in the path when it is off, and the alignment, input and centre
    // delays always run: no switch changes the latency.
    reportLatency (limiter.getLatencySamples() + readDelay + sync.maxLag + centerBase, fs);
}

void OverheadProcessor::prepareCenter (double fs)
{
    // 5 ms, at least 1 sample: 240 at 48 kHz.
    centerBase = std::max (1, roundHalfEven (0.005 * fs));
    centerAnalyser.prepare (2 * centerBase, false, fs, SyncBand { 200.0f, 3000.0f });

    // A 10 ms fade, at least 8 samples: 480 at 48 kHz, 441 at 44.1 kHz.
    const int fade = std::max (8, roundHalfEven (0.01 * fs));
    for (auto& line : centerDelay)
        line.prepare (centerBase, fade);

    // Runs after the lines are prepared, so a lag loaded before the first prepare is applied here.
    restoreCenterLock();
}

void OverheadProcessor::restoreCenterLock() noexcept
{
    // The pending lag is in 48 kHz samples, so the current rate goes along with it.
    if (centerRestorePending)
        centerAnalyser.restoreLock (centerRestoreLag48, 1.0f, sampleRate);
}

void OverheadProcessor::releaseResources()
{
    sync.release();

    for (auto* band : { &rockiesBand, &kansasBand })
        band->reset();
    harshBand.reset();
    washBand.reset();
    overheadGrit.reset();
    roomTube.reset();
    glueCompressor.reset();
    snareDuck.reset();
    kickDuck.reset();
    slamCompressor.reset();
    transient.reset();
    americaBlock.reset();
    // MonoLow has no reset of its own: its filter is cleared, its amount is snapped to the target,
    // and its width stays as it is.
    monoLow.lowPass.reset();
    monoLow.amount = monoLow.target;
    limiter.reset();
    roomSend.reset();
    smashCompressor.reset();
    dryGrit.reset();
    tilt.reset();
}

//==============================================================================
void OverheadProcessor::saveOwnState (juce::ValueTree& state)
{
    // The tree may still hold the "keskiLag" of a state loaded earlier: it is written again only
    // while the centring is on and locked, or has a loaded lag waiting for the first prepare.
    state.removeProperty ("keskiLag", nullptr);

    // With centring off, the key stays removed, so a later load keeps whatever lag was pending
    // before.
    if (! isOn (values.centerOn))
        return;

    // Converted to 48 kHz samples so the value does not depend on the rate: a lag of 96 at 96 kHz
    // is saved as 48.
    if (centerAnalyser.state.load (std::memory_order_relaxed) == virveli::SyncAnalyser::locked)
        state.setProperty ("keskiLag",
                           roundHalfEven ((double) centerAnalyser.lag.load (std::memory_order_relaxed) * 48000.0 / sampleRate),
                           nullptr);
    else if (! prepared && centerRestorePending)
        state.setProperty ("keskiLag", centerRestoreLag48, nullptr);
}

void OverheadProcessor::loadOwnState (const juce::ValueTree& tree)
{
    // A state without the key keeps an earlier one pending.
    if (tree.hasProperty ("keskiLag"))
    {
        // savedLag turns a non-number into 0 and limits huge values.
        centerRestoreLag48 = savedLag (tree.getProperty ("keskiLag"));
        centerRestorePending = true;
        // If prepare has already run, the lag is applied now; otherwise prepareCenter applies it.
        if (prepared)
            restoreCenterLock();
    }
}

//==============================================================================
void OverheadProcessor::updateParameters() noexcept
{
    const double fs = sampleRate;
    // Caps Blue Ridge and Air at 0.45 fs. The Air corner of 10 kHz is only lowered at rates below
    // about 22.2 kHz.
    const float nyq = 0.45f * (float) fs;
    const auto fit = [fs] (float f) { return fitFrequency (f, fs); };
    const auto lin = [] (float d) { return dynamics::fromDb (d); };
    // An exact float compare that also stores the new value, so each call both tests the cache and
    // updates it.
    const auto changed = [] (float value, float& last)
    {
        if (value == last)
            return false;
        last = value;
        return true;
    };

    const bool eqOn = isOn (values.eqOn);
    const bool dynOn = isOn (values.dynOn);
    const bool rockiesOn = isOn (values.rockiesOn);
    const bool harshOn = isOn (values.harshOn);

    if (const float west = read (values.west); changed (west, lastWest))
    {
        // Two identical Q 0.7071 stages in series give a 24 dB per octave slope.
        westStage1.setHighPass (fs, fit (west), 0.7071f);
        westStage2.setHighPass (fs, fit (west), 0.7071f);
    }

    if (const float east = read (values.east); changed (east, lastEast))
    {
        eastStage1.setLowPass (fs, fit (east), butterworthQ1);
        eastStage2.setLowPass (fs, fit (east), butterworthQ2);
    }

    if (const float kansasFreq = read (values.kansasFreq); changed (kansasFreq, lastKansasFreq))
        setBandPass (kansasBand.band, fit (kansasFreq), 1.0f, fs);

    {
        const float mississippi = read (values.mississippi);
        const float valley = read (values.valley);
        const float bend = read (values.bend);
        // A bitwise | rather than ||, so all three changed() calls run. With ||, a later cache
        // would keep a stale value after an earlier one changed.
        const bool any = changed (mississippi, lastMississippi) | changed (valley, lastValley) | changed (bend, lastBend);

        if (any)
        {
            const auto b = (float) std::pow (2.0, (double) bend / 12.0);
            valleyPeak.setPeak (fs, fit (1300.0f * b), 1.5f, lin (-valley));
            // The cuts are applied as negated gains; at Q 4, Mississippi is the narrower notch.
            mississippiPeak.setPeak (fs, fit (2400.0f * b), 4.0f, lin (-mississippi));
        }
    }

    if (const float blueRidge = read (values.blueRidge); changed (blueRidge, lastBlueRidge))
        blueRidgePeak.setPeak (fs, std::min (nyq, 5300.0f), 1.0f, lin (blueRidge));

    if (const float air = read (values.air); changed (air, lastAir))
        airShelf.setHighShelf (fs, std::min (nyq, 10000.0f), 0.7f, lin (air));

    {
        const float compAtk = read (values.compAtk);
        const float compRel = read (values.compRel);
        // The same | is used so both timing caches update together.
        if (changed (compAtk, lastCompAtk) | changed (compRel, lastCompRel))
            for (auto* band : { &rockiesBand, &kansasBand })
                band->setFastTimes (compAtk, compRel);
    }

    const float ratio = read (values.compRatio);
    // A band switched off gets 0 dB here instead of being bypassed, so its filter state keeps
    // running.
    rockiesBand.liftDb = eqOn && rockiesOn ? read (values.rockies) : 0.0f;
    rockiesBand.depthDb = dynOn && rockiesOn ? read (values.rockiesComp) : 0.0f;
    rockiesBand.compressionRatio = ratio;
    kansasBand.liftDb = eqOn ? read (values.kansasLift) : 0.0f;
    kansasBand.depthDb = dynOn ? read (values.kansas) : 0.0f;
    kansasBand.compressionRatio = ratio;

    // The max with 0 keeps a negative value from turning a depth into a boost.
    harshBand.depthDb = dynOn && harshOn ? std::max (read (values.harsh), 0.0f) : 0.0f;
    washBand.depthDb = dynOn && harshOn ? std::max (read (values.wash), 0.0f) : 0.0f;

    {
        const float glueAtk = read (values.glueAtk);
        const float glueRel = read (values.glueRel);
        if (changed (glueAtk, lastGlueAtk) | changed (glueRel, lastGlueRel))
            glueCompressor.setTiming (glueAtk, glueRel);
    }
    // With Glue off the amount is 0 dB, but the timing cache above is still kept up to date.
    glueCompressor.amountDb = isOn (values.glueOn) ? read (values.glue) : 0.0f;

    if (const float duckRel = read (values.duckRel); changed (duckRel, lastDuckRel))
    {
        snareDuck.setRelease (duckRel);
        kickDuck.setRelease (duckRel);
    }

    const bool duckOn = isOn (values.duckOn);
    snareDuck.depthDb = duckOn ? read (values.duckSnare) : 0.0f;
    kickDuck.depthDb = duckOn ? read (values.duckKick) : 0.0f;

    // The Overhead grit and the Room tube share "drive".
    const float drive = std::clamp (read (values.drive) * 0.01f, 0.0f, 1.0f);
    overheadGrit.setAmount (drive);
    roomTube.setAmount (drive);

    transient.setAmounts (read (values.dynamite), read (values.violence));

    const float americaDb = read (values.america);
    americaBlock.setGain (americaDb);
    tilt.setGain (americaDb);

    // The clamp keeps the amount within 0..24 dB: 25% gives 6 dB.
    smashCompressor.amountDb = std::clamp (0.24f * read (values.slam), 0.0f, 24.0f);

    // A role switch fades over the 30 ms ramp set in prepare, rather than jumping.
    roleRamp.setTargetValue (read (values.role) > 0.5f ? 1.0f : 0.0f);

    // MonoLow ramps its amount toward this target per sample, so toggling Mono Low does not click.
    monoLow.target = isOn (values.monoLowOn) ? 1.0f : 0.0f;
    // At 100% the width is exactly 1. Together with an amount near 0, this lets MonoLow leave the
    // samples untouched.
    monoLow.width = std::clamp (read (values.nasa) * 0.01f, 0.0f, 2.0f);

    limiter.ceiling = lin (read (values.ceiling));

    // Runs on every update with the current Input, Level and Limiter values, in contrast with
    // prepareLevels, which only runs in prepare.
    setLevelTargets (inputGain, outputGain, read (values.input), read (values.output), isOn (values.limOn));
}

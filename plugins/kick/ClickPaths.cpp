/*
 * Implements the kick's click, knock and snap layers. Each layer runs its own hit band-pass and a
 * 1.5 kHz key high-pass into an OnsetDetector, and each hit restarts the layer's HitBurst
 * envelope. The click and the knock share BentBurst, which tracks the input peak to boost soft
 * hits, then bends their band through a biased tanh with its antiderivative, inside a 2x
 * oversampler, and DC-blocks the result. The per-sample paths (detect, render) and the block paths
 * (levelsOf, sourcesOf, runPairs) step the same filter state. The block paths load both channels'
 * state into run objects and write it back with store or storeAll at the end; prepare ends in
 * reset.
 */
#include "plugins/kick/ClickPaths.h"

#include "engine/dsp/Keepers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kick
{
namespace
{
// The smaller of f and limit, e.g. 1500 Hz at fs 3000 gives 1200. A NaN f fails the comparison
// inside std::min, so it yields the limit.
double limitedTo (double f, double limit) noexcept
{
    return std::min (limit, f);
}
} // namespace

//==============================================================================
void BandOnset::prepareOnset (double fs) noexcept
{
    // The cap at 0.4 fs keeps the key below Nyquist at low rates. clearState comes after the new
    // times, so no detector state from the previous rate carries over.
    keyHighPass.setHighPass (fs, (float) limitedTo (1500.0, 0.4 * fs), 0.7071f);
    onset.setTimes (fs, 0.006, 0.060);
    onset.historyMode = true;
    onset.clearState();
}

void BandOnset::levelsOf (const float* const* channels, int numChannels, int n, float* levels, float* keys) noexcept
{
    // With two or more channels, only channels 0 and 1 are read. The run objects keep both
    // channels' biquad state locally, and storeAll writes it back, so the per-sample path
    // afterwards continues from the same state.
    if (numChannels >= 2)
    {
        StereoBiquadRun band (detector), key (keyHighPass);
        for (int i = 0; i < n; ++i)
        {
            const StereoPair x = StereoPair::of (channels[0][i], channels[1][i]);
            levels[i] = band.processPair (x).peak();
            keys[i] = key.processPair (x).peak();
        }
        storeAll (band, key);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        levels[i] = detector.peakOf (channels, numChannels, i);
        keys[i] = keyHighPass.peakOf (channels, numChannels, i);
    }
}

//==============================================================================
void BentBurst::setHitBand (double f, float q) noexcept
{
    // The negated comparison also catches NaN. For example, 20 Hz gives 30 Hz, and 25 kHz at fs
    // 48000 gives 19200 Hz.
    const double band = ! (f >= 30.0) ? 30.0 : limitedTo (f, 0.4 * fs);
    detector.setBandPass (fs, (float) band, q);
}

void BentBurst::prepareBurst (double sampleRate, float burstAttackS, float burstDecayS, float curveBias) noexcept
{
    fs = sampleRate;
    oversampler[0].prepare (fs);
    oversampler[1].prepare (fs);
    prepareOnset (fs);
    // advanceBurst moves the envelope by the fraction burstAttack of the gap to its target, so the
    // attack is stored as one minus the coefficient. The decay coefficient multiplies the target
    // directly.
    burstAttack = 1.0f - onePoleCoefficient (burstAttackS, fs);
    burstDecay = onePoleCoefficient (burstDecayS, fs);
    dc.prepare (fs, 20.0);
    bias = curveBias;
    tanhOffset = std::tanh (curveBias);
    inAttack = 0.0f;
    // With inAttack 0, detectFrom lets inEnv jump to any higher peak at once; it falls back with a
    // 2.5 s time.
    inRelease = onePoleCoefficient (2.5, fs);
}

void BentBurst::clearBurstState() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        // Each channel's curve state starts at the resting input (the bias) and its log-cosh
        // antiderivative, so the first step after a reset begins from rest.
        adaa[c] = { bias, logCosh (bias) };
        oversampler[c].reset();
    }
    onset.clearState();
    clearBurst();
    dc.reset();
    levelBoost = 1.0f;
    // Starting at -9 dBFS, above softBelow, means a hit straight after a reset gets no boost.
    inEnv = restingLevel;
}

void BentBurst::detect (const float* const* channels, int numChannels, int i) noexcept
{
    const float level = detector.peakOf (channels, numChannels, i);
    const float key = keyHighPass.peakOf (channels, numChannels, i);

    float p = 0.0f;
    for (int c = 0; c < std::min (numChannels, 2); ++c)
        p = std::max (p, std::abs (channels[c][i]));
    detectFrom (level, key, p);
}

void BentBurst::detectFrom (float level, float key, float p) noexcept
{
    const float s = detectOnsetFrom (level, key);

    // The recent input level, this sample included, sets a hit's soft-hit compensation.
    inEnv = (inEnv - p) * (p > inEnv ? inAttack : inRelease) + p;

    if (! (s > 0.0f))
        return;

    // inEnv 0.05 gives a boost of 0.17783 / 0.05 = 3.56. Any inEnv at or below softestLevel gives
    // exactly 16, the same as the cap. The hit's size is the strength times the boosted peak,
    // clamped to 1.5.
    levelBoost = inEnv >= softBelow ? 1.0f : std::min (16.0f, softBelow / std::max (softestLevel, inEnv));
    startBurst (s * std::clamp (levelBoost * onset.peak, 0.0f, 1.5f));
}

float BentBurst::bend (int channel, float source) noexcept
{
    auto& state = adaa[channel];
    // The oversampler calls the lambda once per oversampled point, and state is held by reference,
    // so the antiderivative state advances through both points.
    const float u = oversampler[channel].process (source, [this, &state] (float s) noexcept
    {
        return adaaTanhStep (state, s + bias) - tanhOffset;
    });
    return dc.process (channel, u);
}

BentBurst::CurveRun::CurveRun (BentBurst& b) noexcept
    : upA (b.oversampler[0].upA.coeffs, b.oversampler[0].upA.state, b.oversampler[1].upA.coeffs, b.oversampler[1].upA.state),
      upB (b.oversampler[0].upB.coeffs, b.oversampler[0].upB.state, b.oversampler[1].upB.coeffs, b.oversampler[1].upB.state),
      downA (b.oversampler[0].downA.coeffs, b.oversampler[0].downA.state, b.oversampler[1].downA.coeffs, b.oversampler[1].downA.state),
      downB (b.oversampler[0].downB.coeffs, b.oversampler[0].downB.state, b.oversampler[1].downB.coeffs, b.oversampler[1].downB.state)
{
}

// A one-sample run: it loads the oversampler state, steps once and stores it back.
StereoPair BentBurst::bendPair (StereoPair source) noexcept
{
    CurveRun run (*this);
    const StereoPair y = bendPair (run, source);
    run.store();
    return y;
}

StereoPair BentBurst::bendPair (CurveRun& run, StereoPair source) noexcept
{
    // Oversampler2x::process on both channels, the curve on each lane.
    const auto curve = [this] (StereoPair s) noexcept
    {
#if defined(__SSE2__)
        // Both channels' curves run in one SSE register. The scalar branch computes the same steps
        // lane by lane.
        return StereoPair { _mm_sub_ps (adaaTanhStepLanes (adaa, _mm_add_ps (s.v, _mm_set1_ps (bias))), _mm_set1_ps (tanhOffset)) };
#else
        const float l = adaaTanhStep (adaa[0], s.left() + bias) - tanhOffset;
        return StereoPair::of (l, adaaTanhStep (adaa[1], s.right() + bias) - tanhOffset);
#endif
    };
    // The input doubled, followed by a zero, upsamples by 2 while keeping the gain. Both shaped
    // points pass through the down filters, but only the second output is kept.
    const StereoPair shapedA = curve (run.upB.processPair (run.upA.processPair (source * 2.0f)));
    const StereoPair shapedB = curve (run.upB.processPair (run.upA.processPair (StereoPair::of (0.0f, 0.0f))));
    run.downB.processPair (run.downA.processPair (shapedA));
    const StereoPair u = run.downB.processPair (run.downA.processPair (shapedB));
    return StereoPair::of (dc.process (0, u.left()), dc.process (1, u.right()));
}

template <typename Add>
void BentBurst::runBursts (int start, int end, const float* levels, const float* keys, const float* inputPeaks,
                           const float (*source)[64], float level, bool render, Add&& add) noexcept
{
    // Detection runs on every sample even without rendering, so the onset and input-envelope state
    // keep up while the layer is off. source is read only when render is set.
    CurveRun curve (*this);
    for (int i = start; i < end; ++i)
    {
        const int k = i - start;
        detectFrom (levels[k], keys[k], inputPeaks[k]);
        if (! render)
            continue;

        // The layers' renderFrom steps.
        advanceBurst();
        float g = burstEnvelope * hitStrength * level;
        // Below -120 dB the curve is skipped, so its oversampler and DC state do not advance on
        // that sample.
        if (g < 1.0e-6f)
            continue;

        // The source is driven levelBoost times harder into the curve and the output is divided by
        // the same boost. For example, a boost of 4 pushes 4x into the tanh and comes back at a
        // quarter of the gain.
        g /= levelBoost;
        add (i, bendPair (curve, StereoPair::of (source[0][k], source[1][k]) * (drive * levelBoost)), g);
    }
    curve.store();
}

//==============================================================================
void ClickGenerator::prepare (double sampleRate, double hitFreq) noexcept
{
    fs = sampleRate;
    // Filter state is cleared before new coefficients are set, so no state from the old rate is
    // run through the new filters.
    for (auto* f : { &fromHighPass, &shelf, &toneHighPass, &tonePeak, &airLowPass, &detector, &keyHighPass })
        f->reset();

    BentBurst::setHitBand (hitFreq, 0.7f);
    // The gain 2.818383 is linear, about +9 dB, for the shelf at 700 Hz.
    shelf.setHighShelf (fs, (float) limitedTo (700.0, 0.4 * fs), 0.7f, 2.818383f);
    airLowPass.setLowPass (fs, (float) limitedTo (12000.0, 0.45 * fs), 0.7071f);
    // These recompute the From and Tone filters for the new fs from the stored frequencies.
    setFrom (fromFreq);
    setTone (toneFreq);
    // Burst attack 0.3 ms, decay 13.5 ms, curve bias 0.3. The reset afterwards clears every state
    // that prepareBurst leaves.
    prepareBurst (fs, 0.0003f, 0.0135f, 0.3f);
    reset();
}

void ClickGenerator::setTone (double f) noexcept
{
    // For example, 8000 Hz clamps to 6000 Hz. The high-pass sits at a quarter of the tone, so 2500
    // Hz gives 625 Hz, under a peak of about +8 dB.
    toneFreq = std::clamp (f, 600.0, 6000.0);
    tonePeak.setPeak (fs, (float) limitedTo (toneFreq, 0.4 * fs), 0.6f, 2.5118864f);
    toneHighPass.setHighPass (fs, (float) limitedTo (0.25 * toneFreq, 0.4 * fs), 0.7071f);
}

void ClickGenerator::setFrom (double f) noexcept
{
    fromFreq = std::clamp (f, 60.0, 600.0);
    fromHighPass.setHighPass (fs, (float) limitedTo (fromFreq, 0.4 * fs), 0.7071f);
}

void ClickGenerator::render (float* const* channels, int numChannels, int i) noexcept
{
    // The source filters follow the signal on every rendered sample, burst or not.
    float source[2] {};
    // Only the first two channels get a source; a third channel or beyond gets nothing from this
    // layer.
    for (int c = 0; c < std::min (numChannels, 2); ++c)
        source[c] = shelf.processSample (c, fromHighPass.processSample (c, channels[c][i]));
    renderFrom (channels, numChannels, i, source);
}

void ClickGenerator::sourcesOf (const float* const* channels, int start, int end, float (*source)[64]) noexcept
{
    StereoBiquadRun from (fromHighPass), lift (shelf);
    for (int i = start; i < end; ++i)
    {
        // Same order as in render: From high-pass, then the shelf.
        const StereoPair y = lift.processPair (from.processPair (StereoPair::of (channels[0][i], channels[1][i])));
        source[0][i - start] = y.left();
        source[1][i - start] = y.right();
    }
    storeAll (from, lift);
}

void ClickGenerator::renderFrom (float* const* channels, int numChannels, int i, const float (&source)[2]) noexcept
{
    advanceBurst();
    numChannels = std::min (numChannels, 2);

    float g = burstEnvelope * hitStrength * clickLevel;
    // On a silent step, the tone filters and the curve are not stepped either.
    if (g < 1.0e-6f)
        return;

    g /= levelBoost;
    if (numChannels == 2)
    {
        // With exactly two channels, the paired curve and filters are used; with one channel, each
        // is processed alone.
        const StereoPair d = bendPair (StereoPair::of (source[0], source[1]) * (drive * levelBoost));
        const StereoPair y = airLowPass.processPair (tonePeak.processPair (toneHighPass.processPair (d))) * g;
        channels[0][i] += y.left();
        channels[1][i] += y.right();
        return;
    }

    for (int c = 0; c < numChannels; ++c)
    {
        const float d = bend (c, drive * levelBoost * source[c]);
        channels[c][i] += airLowPass.processSample (c, tonePeak.processSample (c, toneHighPass.processSample (c, d))) * g;
    }
}

void ClickGenerator::runPairs (float* const* channels, int start, int end, const float* levels, const float* keys,
                               const float* inputPeaks, bool render) noexcept
{
    // Holds up to 64 samples, so end - start must not exceed 64.
    float source[2][64];
    if (render)
        sourcesOf (channels, start, end, source);

    StereoBiquadRun high (toneHighPass), peak (tonePeak), low (airLowPass);
    runBursts (start, end, levels, keys, inputPeaks, source, clickLevel, render, [&] (int i, StereoPair d, float g) noexcept
    {
        const StereoPair y = low.processPair (peak.processPair (high.processPair (d))) * g;
        channels[0][i] += y.left();
        channels[1][i] += y.right();
    });
    storeAll (high, peak, low);
}

void ClickGenerator::reset() noexcept
{
    for (auto* f : { &fromHighPass, &shelf, &toneHighPass, &tonePeak, &airLowPass, &detector, &keyHighPass })
        f->reset();
    clearBurstState();
}

void ClickGenerator::flushDenormals() noexcept
{
    flushAll (fromHighPass, shelf, toneHighPass, tonePeak, airLowPass, detector, keyHighPass);
}

//==============================================================================
void DetectorBank::prepare (double sampleRate, double hitFreq) noexcept
{
    fs = sampleRate;
    for (auto* f : { &highPass, &peak, &lowPass, &detector, &keyHighPass })
        f->reset();

    setHitBand (hitFreq);
    highPass.setHighPass (fs, (float) limitedTo (120.0, 0.4 * fs), 0.7071f);
    // A 500 Hz lift of about +12 dB. The low-pass is capped at 0.45 fs, a little higher than the
    // other caps.
    peak.setPeak (fs, (float) limitedTo (500.0, 0.4 * fs), 0.7f, 3.981072f);
    lowPass.setLowPass (fs, (float) limitedTo (2500.0, 0.45 * fs), 0.7071f);
    prepareBurst (fs, 0.0005f, 0.018f, 0.25f);
    reset();
}

void DetectorBank::render (float* const* channels, int numChannels, int i) noexcept
{
    float source[2] {};
    for (int c = 0; c < std::min (numChannels, 2); ++c)
        source[c] = lowPass.processSample (c, peak.processSample (c, highPass.processSample (c, channels[c][i])));
    renderFrom (channels, numChannels, i, source);
}

void DetectorBank::sourcesOf (const float* const* channels, int start, int end, float (*source)[64]) noexcept
{
    StereoBiquadRun low (highPass), lift (peak), high (lowPass);
    for (int i = start; i < end; ++i)
    {
        const StereoPair y = high.processPair (lift.processPair (low.processPair (StereoPair::of (channels[0][i], channels[1][i]))));
        source[0][i - start] = y.left();
        source[1][i - start] = y.right();
    }
    storeAll (low, lift, high);
}

void DetectorBank::renderFrom (float* const* channels, int numChannels, int i, const float (&source)[2]) noexcept
{
    advanceBurst();
    numChannels = std::min (numChannels, 2);

    float g = burstEnvelope * hitStrength * knockGain;
    // The burst has already advanced here, so with no channels the envelope still moves on.
    if (g < 1.0e-6f || numChannels <= 0)
        return;

    g /= levelBoost;
    if (numChannels == 2)
    {
        const StereoPair y = bendPair (StereoPair::of (source[0], source[1]) * (drive * levelBoost)) * g;
        channels[0][i] += y.left();
        channels[1][i] += y.right();
        return;
    }

    for (int c = 0; c < numChannels; ++c)
        channels[c][i] += bend (c, drive * levelBoost * source[c]) * g;
}

void DetectorBank::runPairs (float* const* channels, int start, int end, const float* levels, const float* keys,
                             const float* inputPeaks, bool render) noexcept
{
    float source[2][64];
    if (render)
        sourcesOf (channels, start, end, source);

    // The knock has no filters after the curve, so its share is just the bent sample times the
    // gain.
    runBursts (start, end, levels, keys, inputPeaks, source, knockGain, render, [channels] (int i, StereoPair d, float g) noexcept
    {
        const StereoPair y = d * g;
        channels[0][i] += y.left();
        channels[1][i] += y.right();
    });
}

void DetectorBank::reset() noexcept
{
    for (auto* f : { &highPass, &peak, &lowPass, &detector, &keyHighPass })
        f->reset();
    clearBurstState();
}

void DetectorBank::flushDenormals() noexcept
{
    flushAll (highPass, peak, lowPass, detector, keyHighPass);
}

//==============================================================================
void SnapBurst::prepare (double sampleRate) noexcept
{
    fs = sampleRate;
    // The snap's hit band is fixed at 150 Hz, Q 0.45; no setter changes it. Decay is 9.9 ms and
    // attack is 0.3 ms.
    detector.setBandPass (fs, 150.0f, 0.45f);
    setNoiseBand (3500.0f, 1.0f);
    prepareOnset (fs);
    burstDecay = onePoleCoefficient (0.0099, fs);
    burstAttack = 1.0f - onePoleCoefficient (0.0003, fs);
    reset();
}

void SnapBurst::setNoiseBand (float f, float q) noexcept
{
    // For example, 300 Hz rises to 500 Hz, and 30 kHz at fs 48000 drops to 19200 Hz. A NaN fails
    // the first test and then gets 0.4 fs from limitedTo.
    noiseBand.setBandPass (fs, f < 500.0f ? 500.0f : (float) limitedTo (f, 0.4 * fs), q);
}

void SnapBurst::detect (const float* const* channels, int numChannels, int i) noexcept
{
    detectFrom (detector.peakOf (channels, numChannels, i), keyHighPass.peakOf (channels, numChannels, i));
}

void SnapBurst::detectFrom (float level, float key) noexcept
{
    const float s = detectOnsetFrom (level, key);
    // The snap takes no soft-hit boost; its size is only the strength times the clamped peak.
    if (s > 0.0f)
        startBurst (hitSize (onset, s));
}

void SnapBurst::render (float* const* channels, int numChannels, int i) noexcept
{
    advanceBurst();
    if (snapLevel <= 0.0f || burstEnvelope < 1.0e-5f)
        return;

    // One uniform noise value in -1..1 is filtered with channel 0's state, and the same result is
    // added to every channel.
    const float n = noiseBand.processSample (0, 2.0f * noise.nextFloat() - 1.0f);
    const float v = n * burstEnvelope * hitStrength * snapLevel;
    for (int c = 0; c < numChannels; ++c)
        channels[c][i] += v;
}

void SnapBurst::reset() noexcept
{
    // The noise generator is left out here, so its sequence continues after a reset.
    onset.clearState();
    detector.reset();
    noiseBand.reset();
    keyHighPass.reset();
    clearBurst();
}

//==============================================================================
std::optional<double> clickDetectorFrequency()
{
    const char* value = std::getenv ("HALVO_CLICK_DET");
    if (value == nullptr)
        return std::nullopt;

    // JUCE's getDoubleValue gives 0 for text that is not a number, and the line below turns
    // infinities and NaN into 0 too.
    const double f = juce::String::fromUTF8 (value).getDoubleValue();
    return std::isfinite (f) ? f : 0.0;
}

} // namespace kick

/*
 * Four level-driven effects built from stereo biquads. Exciter band-passes the input and follows
 * its peak. It shapes the band through a 2x-oversampled tanh with antiderivative smoothing,
 * driving by the inverse envelope and restoring level after. The result is then band-limited and
 * added to the dry signal, either per sample or in 64-sample runs that reproduce the per-sample
 * arithmetic. OnsetDetector compares fast, mid and slow envelopes, holds briefly after a rise, and
 * reports a 0..1 strength when the hold ends. AttackClick and SighGenerator each run their own
 * OnsetDetector to retrigger a decaying envelope, which gates a tube-shaped band in one and
 * filtered noise plus a 500 Hz tone in the other.
 */
#include "engine/dsp/Exciter.h"
#include "engine/dsp/Dynamics.h"
#include "engine/dsp/Keepers.h"
#include "engine/dsp/Saturation.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Used for the 20 Hz DC blocker in AttackClick and the SighGenerator tone phase.
    constexpr double twoPi = 6.283185307179586;

    // ln cosh 0.5: the shaper memory of a silent band.
    constexpr float biasLogCosh = 0.1201145f;

    // Rounds to the nearest sample. For example, 0.004 s at 48 kHz gives 192.
    inline int32_t samplesFor (double seconds, double fs) noexcept
    {
        return (int32_t) std::lrint (seconds * fs);
    }

    // One-pole follower; the attack coefficient only while the input is strictly above.
    inline void follow (float& env, float x, float attack, float release) noexcept
    {
        // A coefficient of 0 makes env jump straight to x. For example, env 0.2 and x 0.5 with
        // attack 0 give 0.5.
        env = (env - x) * (x > env ? attack : release) + x;
    }

    // Both high-passes, then both low-passes, in the same order as the pair paths, so mono and
    // stereo filter the same way.
    inline float band4 (StereoBiquad& hpA, StereoBiquad& hpB, StereoBiquad& lpA, StereoBiquad& lpB,
                        int c, float x) noexcept
    {
        return lpB.processSample (c, lpA.processSample (c, hpB.processSample (c, hpA.processSample (c, x))));
    }
}

//==============================================================================
void Exciter::prepare (double fs, double low, double high) noexcept
{
    oversampler[0].prepare (fs);
    oversampler[1].prepare (fs);

    // Caps the band edges at 0.35 fs and 0.4 fs. The post high-pass sits at 0.85 of the upper
    // edge, so an 8 kHz edge gives 6.8 kHz.
    const float bandLow = (float) std::min (0.35 * fs, low);
    const float bandHigh = (float) std::min (0.4 * fs, high);
    const float postLow = (float) std::min (0.4 * fs, 0.85 * high);
    bandHighPassA.setHighPass (fs, bandLow, butterworthQ1);
    bandHighPassB.setHighPass (fs, bandLow, butterworthQ2);
    bandLowPassA.setLowPass (fs, bandHigh, butterworthQ1);
    bandLowPassB.setLowPass (fs, bandHigh, butterworthQ2);
    postHighPassA.setHighPass (fs, postLow, butterworthQ1);
    postHighPassB.setHighPass (fs, postLow, butterworthQ2);
    postLowPass.setLowPass (fs, (float) std::min (0.45 * fs, 14000.0), 0.7071f);

    // An attack of 0 lets the envelope reach any rising peak immediately. It falls back with the
    // 0.3 s release.
    envAttack = 0.0f;
    envRelease = onePoleCoefficient (0.3, fs);
    // The same float expression the shaper's midpoint fallback evaluates, so a silent band
    // leaves exactly nothing.
    tanhBias = std::tanh (0.5f);
    // The derivative of tanh at 0.5. The shaper subtracts this slope times the input offset to
    // leave only the curved part.
    tanhSlope = 1.0f - tanhBias * tanhBias;
    clearState();
}

void Exciter::clearState() noexcept
{
    bandHighPassA.reset(); bandHighPassB.reset();
    bandLowPassA.reset(); bandLowPassB.reset();
    postHighPassA.reset(); postHighPassB.reset();
    postLowPass.reset();
    env = 0.0f;
    for (int c = 0; c < 2; ++c)
    {
        // The curve input is drive·x + 0.5, so 0.5 and ln cosh 0.5 are the state of a silent band.
        adaa[c] = { 0.5f, biasLogCosh };
        midPrev[c] = 0.5f;
        oversampler[c].reset();
    }
}

void Exciter::process (float* const* channels, int numChannels, int i) noexcept
{
    if (amount <= 0.0f)
    {
        // State is cleared once on entering bypass, so re-enabling starts from silence. The active
        // flag stops it clearing on every bypassed sample.
        if (active)
        {
            clearState();
            active = false;
        }
        return;
    }

    active = true;

    if (numChannels >= 2)
    {
        // Both channels in one stream: the same bits as the loop below.
        const StereoPair x = StereoPair::of (channels[0][i], channels[1][i]);
        const StereoPair band = bandLowPassB.processPair (bandLowPassA.processPair (
            bandHighPassB.processPair (bandHighPassA.processPair (x))));
        // One envelope follows the louder channel, so both channels get the same drive.
        follow (env, band.peak(), envAttack, envRelease);
        // The floor caps drive at 1200. drive·outGain is always 1: envelope 0.3 gives drive 4 and
        // output gain 0.25.
        const float e = std::max (env, 0.001f);
        const StereoPair s = oversampledTanhPair (oversampler, band, 1.2f / e, tanhBias, tanhSlope, adaa,
                                                  midPrev, e / 1.2f);
        const StereoPair y = postLowPass.processPair (postHighPassB.processPair (postHighPassA.processPair (s))) * amount;
        channels[0][i] += y.left();
        channels[1][i] += y.right();
        return;
    }

    numChannels = std::min (numChannels, 2);  // its filters hold two channels

    float band[2] { 0.0f, 0.0f };
    float p = 0.0f;
    for (int c = 0; c < numChannels; ++c)
    {
        band[c] = band4 (bandHighPassA, bandHighPassB, bandLowPassA, bandLowPassB, c, channels[c][i]);
        // The mono path also tracks the larger absolute band value into the one shared envelope.
        p = std::max (p, std::abs (band[c]));
    }

    follow (env, p, envAttack, envRelease);
    const float e = std::max (env, 0.001f);
    const float drive = 1.2f / e;
    const float outGain = e / 1.2f;

    for (int c = 0; c < numChannels; ++c)
    {
        const float s = oversampledTanh (oversampler[c], band[c], drive, tanhBias, tanhSlope, adaa[c], midPrev[c], outGain);
        const float y = postLowPass.processSample (c, postHighPassB.processSample (c, postHighPassA.processSample (c, s)));
        // The shaped band is added to the dry sample, scaled by amount.
        channels[c][i] += y * amount;
    }
}

void Exciter::processPairs (float* const* channels, int start, int end) noexcept
{
    if (amount <= 0.0f)
    {
        // In bypass, process leaves the audio untouched, so one call is enough to run its
        // clear-on-bypass step for the whole range.
        if (start < end)
            process (channels, 2, start);
        return;
    }

    active = true;

    constexpr int run = 64;
    // levels first holds each sample's band peak, then the floored envelope that sets that
    // sample's drive and output gain.
    float bands[2][run], levels[run];

    for (int from = start; from < end; from += run)
    {
        const int n = std::min (run, end - from);
        float* const x[2] = { channels[0] + from, channels[1] + from };

        {
            StereoBiquadRun hpA (bandHighPassA), hpB (bandHighPassB), lpA (bandLowPassA), lpB (bandLowPassB);
            for (int k = 0; k < n; ++k)
            {
                const StereoPair band = lpB.processPair (lpA.processPair (hpB.processPair (hpA.processPair (
                    StereoPair::of (x[0][k], x[1][k])))));
                bands[0][k] = band.left();
                bands[1][k] = band.right();
                levels[k] = band.peak();
            }
            storeAll (hpA, hpB, lpA, lpB);
        }

        for (int k = 0; k < n; ++k)
        {
            // The envelope runs in sample order across the run, exactly as in process.
            follow (env, levels[k], envAttack, envRelease);
            levels[k] = std::max (env, 0.001f);
        }

#if defined(__SSE2__)
        shapeRun (bands, levels, n);
#else
        // The fallback shapes each sample with oversampledTanhPair, the same call process makes.
        for (int k = 0; k < n; ++k)
        {
            const float e = levels[k];
            const StereoPair s = oversampledTanhPair (oversampler, StereoPair::of (bands[0][k], bands[1][k]), 1.2f / e,
                                                      tanhBias, tanhSlope, adaa, midPrev, e / 1.2f);
            bands[0][k] = s.left();
            bands[1][k] = s.right();
        }
#endif

        StereoBiquadRun postA (postHighPassA), postB (postHighPassB), postLow (postLowPass);
        for (int k = 0; k < n; ++k)
        {
            const StereoPair y = postLow.processPair (postB.processPair (postA.processPair (
                StereoPair::of (bands[0][k], bands[1][k])))) * amount;
            x[0][k] += y.left();
            x[1][k] += y.right();
        }
        storeAll (postA, postB, postLow);
    }
}

#if defined(__SSE2__)
void Exciter::shapeRun (float (*bands)[64], const float* levels, int n) noexcept
{
    // oversampledTanhPair on every sample of the run, a step at a time: the upsampler over the
    // run, then the curve over all doubled samples (each needs only its predecessor's input and
    // ln cosh, both known by then, so four go through at once), then the decimator.
    constexpr int doubled = 2 * 64 + 4;
    alignas (16) float v[2][doubled + 4];   // curve inputs, one slot ahead for the previous one
    alignas (16) float f[2][doubled + 4];   // their ln cosh, the same way
    alignas (16) float shaped[2][doubled];
    // m is always even: two doubled samples per base sample.
    const int m = 2 * n;

    {
        auto& l = oversampler[0];
        auto& r = oversampler[1];
        BiquadPairRun upA (l.upA.coeffs, l.upA.state, r.upA.coeffs, r.upA.state);
        BiquadPairRun upB (l.upB.coeffs, l.upB.state, r.upB.coeffs, r.upB.state);
        for (int k = 0; k < n; ++k)
        {
            // Upsampling inserts a zero after each sample. The factor 2 makes up the level halved
            // by the inserted zeros.
            const StereoPair a = upB.processPair (upA.processPair (StereoPair::of (bands[0][k], bands[1][k]) * 2.0f));
            const StereoPair b = upB.processPair (upA.processPair (StereoPair::of (0.0f, 0.0f)));
            // The curve's drive per base-rate sample, over both of its doubled samples.
            const float drive = 1.2f / levels[k];
            const __m128 x = _mm_unpacklo_ps (a.v, b.v); // left a, left b, right a, right b
            // Each doubled sample becomes drive·x + 0.5, with drive taken from its base sample.
            const __m128 in = _mm_add_ps (_mm_mul_ps (x, _mm_set1_ps (drive)), _mm_set1_ps (0.5f));
            // Left's two doubled samples go to v[0] and right's to v[1], starting at slot 4.
            _mm_storel_pi (reinterpret_cast<__m64*> (v[0] + 4 + 2 * k), in);
            _mm_storeh_pi (reinterpret_cast<__m64*> (v[1] + 4 + 2 * k), in);
        }
        storeAll (upA, upB);
    }

    for (int c = 0; c < 2; ++c)
    {
        // Slot 3 carries the last input and ln cosh from the previous run, so the unaligned loads
        // at offset 3 give lane 0 its predecessor.
        v[c][3] = adaa[c].prevInput;
        f[c][3] = adaa[c].prevAntiderivative;
        // Pads to a whole group of four with the silent value 0.5. With m = 6, slots 10 and 11
        // (doubled indices 6 and 7) are filled.
        for (int j = m; j < (m + 3) / 4 * 4; ++j)
            v[c][4 + j] = 0.5f;

        for (int j = 0; j < m; j += 4)
            _mm_store_ps (f[c] + 4 + j, fastmath::logCoshLanes (_mm_load_ps (v[c] + 4 + j), 4));

        const float midStart = midPrev[c];
        for (int j = 0; j < m; j += 4)
        {
            const __m128 in = _mm_load_ps (v[c] + 4 + j);
            const __m128 fv = _mm_load_ps (f[c] + 4 + j);
            const __m128 p = _mm_loadu_ps (v[c] + 3 + j);
            const __m128 prevF = _mm_loadu_ps (f[c] + 3 + j);
            // The last argument is 15 for a full group of four and 3 when only two doubled samples
            // remain.
            const __m128 y = adaaQuotientLanes (in, p, fv, prevF, m - j >= 4 ? 15 : 3);

            // The curve's previous input is the state's at the start, then the input before.
            __m128 mPrev = p;
            if (j == 0)
                mPrev = _mm_move_ss (p, _mm_set_ss (midStart));
            // The midpoint of the previous and current inputs, measured from the 0.5 operating
            // point.
            const __m128 mid = _mm_sub_ps (_mm_mul_ps (_mm_add_ps (mPrev, in), _mm_set1_ps (0.5f)), _mm_set1_ps (0.5f));
            // For a silent band, in and the previous input are both 0.5, mid is 0 and y equals
            // tanhBias, so bent is exactly 0.
            const __m128 bent = _mm_sub_ps (_mm_sub_ps (y, _mm_set1_ps (tanhBias)), _mm_mul_ps (_mm_set1_ps (tanhSlope), mid));
            // Lanes 0 and 1 belong to base sample j/2 and lanes 2 and 3 to the next one. The min
            // keeps the index inside the run for a partial last group; with j = 4 they are samples
            // 2 and 3.
            const __m128 gain = _mm_setr_ps (levels[j / 2] / 1.2f, levels[j / 2] / 1.2f,
                                             levels[std::min (j / 2 + 1, n - 1)] / 1.2f,
                                             levels[std::min (j / 2 + 1, n - 1)] / 1.2f);
            _mm_store_ps (shaped[c] + j, _mm_mul_ps (bent, gain));
        }

        // The next run starts from this run's last doubled sample.
        adaa[c].prevInput = v[c][4 + m - 1];
        adaa[c].prevAntiderivative = f[c][4 + m - 1];
        midPrev[c] = v[c][4 + m - 1];
    }

    auto& l = oversampler[0];
    auto& r = oversampler[1];
    BiquadPairRun downA (l.downA.coeffs, l.downA.state, r.downA.coeffs, r.downA.state);
    BiquadPairRun downB (l.downB.coeffs, l.downB.state, r.downB.coeffs, r.downB.state);
    for (int k = 0; k < n; ++k)
    {
        // Both doubled samples pass through the down filters, but only the second output is kept.
        downB.processPair (downA.processPair (StereoPair::of (shaped[0][2 * k], shaped[1][2 * k])));
        const StereoPair y = downB.processPair (downA.processPair (StereoPair::of (shaped[0][2 * k + 1], shaped[1][2 * k + 1])));
        bands[0][k] = y.left();
        bands[1][k] = y.right();
    }
    storeAll (downA, downB);
}
#endif

void Exciter::flushDenormals() noexcept
{
    flushAll (bandHighPassA, bandHighPassB, bandLowPassA, bandLowPassB, postHighPassA, postHighPassB, postLowPass);
}

//==============================================================================
void OnsetDetector::setTimes (double fs, double holdSeconds, double refractorySeconds) noexcept
{
    fastAttack = onePoleCoefficient (0.0003, fs);
    fastRelease = onePoleCoefficient (0.030, fs);
    midAttack = onePoleCoefficient (0.025, fs);
    midRelease = onePoleCoefficient (0.140, fs);
    slowAttack = onePoleCoefficient (0.003, fs);
    slowRelease = onePoleCoefficient (2.5, fs);
    keyFastAttack = onePoleCoefficient (0.0003, fs);
    keyFastRelease = onePoleCoefficient (0.030, fs);
    keySlowAttack = onePoleCoefficient (0.003, fs);
    keySlowRelease = onePoleCoefficient (2.5, fs);
    // At least one sample, so a triggered hold always ends and reports.
    holdLength = std::max (1, samplesFor (holdSeconds, fs));
    refractoryLength = samplesFor (refractorySeconds, fs);
    // Clamped so the read slot never equals the write slot. The & wrap in process relies on
    // historySize being a power of two.
    historyDelay = std::clamp (samplesFor (0.004, fs), 1, historySize - 1);
    // minKeyGap is 20 ms and maxQuiet is 12 ms, both used by the keyed refractory test.
    minKeyGap = samplesFor (0.020, fs);
    maxQuiet = samplesFor (0.012, fs);
}

void OnsetDetector::clearState() noexcept
{
    fastEnv = midEnv = slowEnv = 0.0f;
    keyFastEnv = keySlowEnv = keySlowCopy = 0.0f;
    peak = slowCopy = 0.0f;
    refractoryCount = 0;
    holdCount = 0;
    // Starting at the cap means no recent key rise.
    quietCount = quietCap;
    std::fill (std::begin (history), std::end (history), 0.0f);
    std::fill (std::begin (keyHistory), std::end (keyHistory), 0.0f);
    writeIndex = 0;
}

// Returns the onset strength on the sample where a hold ends, and -1 on every other sample.
float OnsetDetector::process (float level, float key) noexcept
{
    follow (fastEnv, level, fastAttack, fastRelease);
    follow (midEnv, level, midAttack, midRelease);
    follow (slowEnv, level, slowAttack, slowRelease);
    // slowCopy exposes the slow envelope to callers; SighGenerator reads it.
    slowCopy = slowEnv;

    // The past value is read before the current one is written, about 4 ms back.
    const int32_t pastIndex = (writeIndex - historyDelay) & (historySize - 1);
    const float past = history[pastIndex];
    history[writeIndex] = fastEnv;

    // Callers here pass -1, so the key followers stay idle.
    if (key >= 0.0f && keyed)
    {
        follow (keyFastEnv, key, keyFastAttack, keyFastRelease);
        follow (keySlowEnv, key, keySlowAttack, keySlowRelease);
        keySlowCopy = keySlowEnv;
        const float keyPast = keyHistory[pastIndex];
        keyHistory[writeIndex] = keyFastEnv;

        // A rising key above both floors restarts the quiet count, which otherwise climbs to
        // quietCap.
        if (keyFastEnv > keyPast * historyRatio && keyFastEnv > 0.25f * floor && keyFastEnv > 0.25f * keySlowEnv)
            quietCount = 0;
        else if (quietCount < quietCap)
            ++quietCount;
    }

    writeIndex = (writeIndex + 1) & (historySize - 1);

    // History mode compares against the fast envelope about 4 ms ago; otherwise it compares
    // against the mid envelope. For example, with ratio 2.2, fast 0.05 against mid 0.02 passes
    // because 0.05 > 0.044.
    const bool candidate = historyMode
        ? (fastEnv > past * historyRatio && fastEnv > floor && fastEnv > 0.12f * slowEnv)
        : (fastEnv > midEnv * ratio && fastEnv > floor);

    bool allowed = true;
    if (refractoryCount >= 1)
    {
        // During refractory time, only a keyed detector can retrigger: at least minKeyGap samples
        // into the refractory period and within maxQuiet samples of a key rise.
        allowed = keyed && refractoryLength - refractoryCount >= minKeyGap && quietCount < maxQuiet;
        --refractoryCount;
    }

    // No retrigger while a hold is running.
    if (holdCount == 0 && candidate && allowed)
    {
        refractoryCount = 0;
        holdCount = holdLength;
        peak = fastEnv;
    }

    if (holdCount > 0)
    {
        peak = std::max (peak, fastEnv);
        if (--holdCount == 0)
        {
            refractoryCount = refractoryLength;
            // The peak is taken relative to the slow envelope. With SighGenerator's offset 0.4 and
            // range 0.38, a ratio of 0.59 gives t 0.5 and strength 0.5.
            const float rel = slowEnv > 1.0e-6f ? std::clamp (peak / slowEnv, 0.0f, 1.0f) : 0.0f;
            const float t = std::clamp ((rel - strengthOffset) / strengthRange, 0.0f, 1.0f);
            // A smoothstep, 3t² - 2t³.
            return t * t * (3.0f - 2.0f * t);
        }
    }

    return -1.0f;
}

//==============================================================================
void AttackClick::prepare (double sampleRate, double bandLow, double bandHigh, double detectorFreq, double highPassFreq) noexcept
{
    fs = sampleRate;
    bandHighPassA.reset(); bandHighPassB.reset();
    bandLowPassA.reset(); bandLowPassB.reset();
    clickHighPass.reset(); clickLowPass.reset();
    detector.reset();

    // Band edges are capped at 0.35 fs and 0.4 fs, as in Exciter.
    const float low = (float) std::min (0.35 * fs, bandLow);
    const float high = (float) std::min (0.4 * fs, bandHigh);
    bandHighPassA.setHighPass (fs, low, butterworthQ1);
    bandHighPassB.setHighPass (fs, low, butterworthQ2);
    bandLowPassA.setLowPass (fs, high, butterworthQ1);
    bandLowPassB.setLowPass (fs, high, butterworthQ2);
    clickLowPass.setLowPass (fs, (float) std::min (0.45 * fs, 7000.0), 0.7071f);
    setHighPass (highPassFreq);
    setBandFrequency (detectorFreq);
    oversampler[0].prepare (fs);
    oversampler[1].prepare (fs);

    // A 3 ms hold, so a click's strength arrives 3 ms after the rise, then 30 ms of refractory
    // time.
    onset.setTimes (fs, 0.003, 0.030);
    onset.clearState();

    // Used as a step toward decay rather than a decay factor, so env rises after each trigger and
    // then follows decay down.
    envCoeff = 1.0f - onePoleCoefficient (0.0003, fs);
    decayCoeff = onePoleCoefficient (0.0099, fs);
    // DC-blocker coefficient for the shaped click. At 48 kHz it is about 0.99738.
    dcCoeff = (float) (1.0 - twoPi * 20.0 / fs);
    tubePower = 4;
    tubeScale = 4.0f;
    tubeAmount = 0.2f;
    tubeGain = 1.25f;
    tubeOffset = 0.2719833f;
    reset();
}

void AttackClick::setBandFrequency (double f) noexcept
{
    // Limited to 30 Hz .. 0.4 fs.
    detector.setBandPass (fs, (float) std::clamp (f, 30.0, 0.4 * fs), 0.7f);
}

void AttackClick::setHighPass (double f) noexcept
{
    // Never below 300 Hz.
    clickHighPass.setHighPass (fs, (float) std::clamp (f, 300.0, 0.4 * fs), 0.7071f);
}

void AttackClick::process (float* const* channels, int numChannels, int i) noexcept
{
    numChannels = std::min (numChannels, 2);  // its filters hold two channels
    const bool stereo = numChannels == 2;
    const StereoPair x = stereo ? StereoPair::of (channels[0][i], channels[1][i]) : StereoPair::of (0.0f, 0.0f);
    float d = 0.0f;
    // The detector level is the larger absolute value of the two channels.
    if (stereo)
        d = detector.processPair (x).peak();
    else
        for (int c = 0; c < numChannels; ++c)
            d = std::max (d, std::abs (detector.processSample (c, channels[c][i])));

    const float s = onset.process (d, -1.0f);
    if (s > 0.0f)
    {
        // Strength is scaled by the detected peak, capped at 1.5.
        level = s * std::clamp (onset.peak, 0.0f, 1.5f);
        decay = 1.0f;
        env = 0.0f;
    }
    env += (decay - env) * envCoeff;
    decay *= decayCoeff;

    float band[2] { 0.0f, 0.0f };
    if (stereo)
    {
        const StereoPair b = bandLowPassB.processPair (bandLowPassA.processPair (
            bandHighPassB.processPair (bandHighPassA.processPair (x))));
        band[0] = b.left();
        band[1] = b.right();
    }
    else
    {
        for (int c = 0; c < numChannels; ++c)
            band[c] = band4 (bandHighPassA, bandHighPassB, bandLowPassA, bandLowPassB, c, channels[c][i]);
    }

    // The band filters have already run this sample, so they stay current. The tube, DC blocker
    // and click filters advance only while the click is audible.
    const float a = env * level * gain;
    if (a < 1.0e-6f)
    {
        meter.store (0.0f, std::memory_order_relaxed);
        return;
    }

    meter.store (a, std::memory_order_relaxed);
    for (int c = 0; c < numChannels; ++c)
    {
        const float t = oversampledTube (oversampler[c], band[c] * drive, tubeScale, tubePower, tubeAmount, tubeGain, tubeOffset);
        const float o = dcCoeff * dcState[c] + (t - dcPrev[c]);
        dcPrev[c] = t;
        dcState[c] = o;
        // The filtered click is added to the dry sample, scaled by the envelope.
        channels[c][i] += clickLowPass.processSample (c, clickHighPass.processSample (c, o)) * a;
    }
}

void AttackClick::flushDenormals() noexcept
{
    flushAll (bandHighPassA, bandHighPassB, bandLowPassA, bandLowPassB, clickHighPass, clickLowPass, detector);
}

void AttackClick::reset() noexcept
{
    bandHighPassA.reset(); bandHighPassB.reset();
    bandLowPassA.reset(); bandLowPassB.reset();
    clickHighPass.reset(); clickLowPass.reset();
    detector.reset();
    oversampler[0].reset();
    oversampler[1].reset();
    onset.clearState();
    level = env = 0.0f;
    for (int c = 0; c < 2; ++c)
        dcPrev[c] = dcState[c] = 0.0f;
    meter.store (0.0f);
}

//==============================================================================
void SighGenerator::prepare (double sampleRate, double noiseFreqA, double noiseFreqB) noexcept
{
    fs = sampleRate;
    keyBand.setBandPass (fs, 160.0f, 0.6f);
    noiseBandA.setBandPass (fs, (float) std::min (0.4 * fs, noiseFreqA), 1.4f);
    noiseBandB.setBandPass (fs, (float) std::min (0.4 * fs, noiseFreqB), 1.4f);
    toneLowPass.setLowPass (fs, (float) std::min (0.45 * fs, 5500.0), 0.7071f);

    onset.setTimes (fs, 0.006, 0.060);
    onset.ratio = 2.2f;
    onset.floor = 0.002f;
    onset.strengthOffset = 0.4f;
    onset.strengthRange = 0.38f;

    bandAttack = onePoleCoefficient (0.001, fs);
    bandRelease = onePoleCoefficient (0.070, fs);
    inAttack = onePoleCoefficient (0.003, fs);
    inRelease = onePoleCoefficient (2.5, fs);
    envCoeff = 1.0f - onePoleCoefficient (0.045, fs);
    decayCoeff = onePoleCoefficient (0.32, fs);
    elapsedStep = (float) (1.0 / fs);
    // A 500 Hz tone, capped at 0.2 fs. At 48 kHz the step is 2π·500/48000 ≈ 0.0654 rad.
    phaseStep = twoPi * std::min (0.2 * fs, 500.0) / fs;
    reset();
}

float SighGenerator::process (float x) noexcept
{
    // Mono on channel 0. The 160 Hz band level drives both the onset detector and bandEnv.
    const float k = std::abs (keyBand.processSample (0, x));
    follow (bandEnv, k, bandAttack, bandRelease);
    follow (inEnv, std::abs (x), inAttack, inRelease);

    const float s = onset.process (k, -1.0f);
    // Each trigger restarts the tone phase, the envelope and the noise crossfade.
    if (s > 0.0f)
    {
        strength = s;
        phase = 0.0;
        decay = 1.0f;
        env = 0.0f;
        elapsed = 0.0f;
    }

    env += (decay - env) * envCoeff;
    decay *= decayCoeff;
    elapsed += elapsedStep;

    // Envelopes and onset tracking still advance here; the noise source and its filters only
    // advance while sound is produced.
    if (amount <= 0.0f || env < 1.0e-5f)
        return 0.0f;

    const float c = dynamics::envelopeRise (bandEnv, onset.slowCopy, 0.08f, 0.42f);
    // Crossfades from noise band A to band B over 0.4 s. For example, 0.2 s gives g 0.5.
    const float g = std::clamp (elapsed / 0.4f, 0.0f, 1.0f);

    const float n = 2.0f * noise.nextFloat() - 1.0f;
    const float a = noiseBandA.processSample (0, n);
    const float b = noiseBandB.processSample (0, n);

    const float tone = (float) std::sin (phase);
    phase += phaseStep;
    // Wrapping keeps the phase within one cycle.
    if (phase > twoPi)
        phase -= twoPi;

    const float y = toneLowPass.processSample (0, 0.9f * (b * g + (1.0f - g) * a) + 0.08f * tone);
    // The factor 1 - c²(3 - 2c) keeps full level at c = 0 and mutes at c = 1. The output also
    // follows the input's slow envelope.
    return inEnv * (1.0f - c * c * (3.0f - 2.0f * c)) * y * env * strength * amount * 2.8f;
}

void SighGenerator::flushDenormals() noexcept
{
    flushAll (keyBand, noiseBandA, noiseBandB, toneLowPass);
}

void SighGenerator::reset() noexcept
{
    keyBand.reset();
    noiseBandA.reset();
    noiseBandB.reset();
    toneLowPass.reset();
    onset.clearState();
    bandEnv = inEnv = 0.0f;
    strength = env = decay = 0.0f;
    elapsed = 0.0f;
    phase = 0.0;
}

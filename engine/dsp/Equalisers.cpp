/*
 * Builds three tone stages from stereo biquads. AmericaEq turns one dB knob into three filter
 * gains through a per-voicing table, and rebuilds coefficients only when the knob value changes.
 * ChannelLowControl splits off the lows with a low-pass and compresses and levels them. It also
 * derives a punch layer from the lows (band-pass, tanh with its linear term removed, high- and
 * low-pass, DC blocker) and sums everything back with the untouched highs. ChannelEq fills two
 * fixed four-band banks from static tables, scaling every band's dB by one amount.
 */
#include "engine/dsp/Equalisers.h"

#include "engine/dsp/FastMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// Used only for the 10 Hz DC-blocker coefficient in ChannelLowControl::prepare.
constexpr double twoPi = 6.283185307179586476925;

// 10^(dB / 20); -100 dB or less is silence.
float gainFromDb (float db) noexcept
{
    // For example, -6 dB gives 10^-0.3 ≈ 0.501. The cutoff makes -100 dB an exact zero rather than
    // 1e-5.
    return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
}

// Chooses which StereoBiquad setter setGain calls for a band.
enum class BandType { peak, lowShelf, highShelf };

// One band of a voicing: filter kind, frequency in Hz, Q, and the factor applied to the knob's dB.
struct AmericaBand
{
    BandType type;
    float freq;
    float q;
    float multiple;   // of the knob's dB; 0 means a flat band
};

// Rows 0 to 3 serve voicings 1 to 4, and row 4 serves every other voicing. With the kick row at
// +10 dB on the knob, the bands get +6 dB at 80 Hz, -3.5 dB at 400 Hz and +7 dB at 4 kHz.
const AmericaBand americaVoicings[5][3] = {
    // 1: kick
    { { BandType::lowShelf, 80.0f, 0.7f, 0.6f },
      { BandType::peak, 400.0f, 1.2f, -0.35f },
      { BandType::peak, 4000.0f, 0.9f, 0.7f } },
    // 2: tom
    { { BandType::peak, 120.0f, 1.0f, 0.6f },
      { BandType::peak, 500.0f, 1.0f, -0.35f },
      { BandType::peak, 3500.0f, 1.0f, 0.6f } },
    // 3: overhead/room, snare bottom, hi-hat/cymbal
    { { BandType::peak, 450.0f, 1.0f, -0.4f },
      { BandType::peak, 3000.0f, 1.2f, 0.25f },
      { BandType::highShelf, 9000.0f, 0.7f, 0.7f } },
    // 4: drum bus
    { { BandType::lowShelf, 90.0f, 0.7f, 0.5f },
      { BandType::peak, 400.0f, 1.0f, -0.3f },
      { BandType::highShelf, 9000.0f, 0.7f, 0.5f } },
    // any other voicing: one broad bell
    { { BandType::peak, 500.0f, 0.25f, 1.0f },
      { BandType::peak, 1000.0f, 1.0f, 0.0f },
      { BandType::peak, 1000.0f, 1.0f, 0.0f } },
};
} // namespace

//==============================================================================
void AmericaEq::prepare (double sampleRate, int32_t newVoicing) noexcept
{
    fs = sampleRate;
    voicing = newVoicing;
    // Resets the cache marker that setGain compares against.
    lastDb = -1.0f;
    reset();
}

bool AmericaEq::setGain (float dB) noexcept
{
    // This is an exact float comparison, so any change rebuilds; NaN never compares equal.
    if (dB == lastDb)
        return false;

    // Voicing 0, negative values and values above 4 all fall to the broad-bell row.
    const auto& bands = americaVoicings[(voicing >= 1 && voicing <= 4) ? voicing - 1 : 4];
    // Caps every band at 0.4 fs. At a 22050 Hz rate, the 9 kHz shelves are built at 8820 Hz.
    const double limit = 0.4 * fs;

    for (int i = 0; i < 3; ++i)
    {
        const auto& b = bands[i];
        const auto f = (float) std::min ((double) b.freq, limit);
        // A multiple of 0 forces unity gain for every knob value. Otherwise a scaled dB of -100 or
        // less mutes that band.
        const float gain = b.multiple == 0.0f ? 1.0f : gainFromDb (b.multiple * dB);

        switch (b.type)
        {
            case BandType::lowShelf:  band[i].setLowShelf (fs, f, b.q, gain); break;
            case BandType::highShelf: band[i].setHighShelf (fs, f, b.q, gain); break;
            case BandType::peak:      band[i].setPeak (fs, f, b.q, gain); break;
        }
    }

    // Stored only after all three bands are rebuilt, so a repeat call with the same dB returns
    // false.
    lastDb = dB;
    return true;
}

//==============================================================================
void ChannelLowControl::prepare (double fs, float lowFreq, float compDb, float punchFreq,
                                 float punchMixLevel, float lowGainDb) noexcept
{
    lowSplit.reset();
    punchBand.reset();
    punchHighPass.reset();
    punchLowPass.reset();

    lowSplit.setLowPass (fs, lowFreq, 0.7071f);
    punchBand.setBandPass (fs, punchFreq, 1.0f);
    // With the tom's 80 Hz punch frequency, the bent signal is high-passed at 128 Hz and
    // low-passed at 480 Hz, keeping harmonics above the band.
    punchHighPass.setHighPass (fs, 1.6f * punchFreq, 0.7071f);
    punchLowPass.setLowPass (fs, (float) std::min (0.4 * fs, 6.0 * (double) punchFreq), 0.7071f);

    // The ratio and amount are set after prepare, from this stage's own values.
    compressor.prepare (fs, 0.010, 0.120, 0.005, 2.0);
    compressor.ratio = 3.0f;
    compressor.amount = compDb;

    // Coefficient of the one-pole DC blocker used in process. At 48 kHz it is 1 - 2π·10/48000 ≈
    // 0.99869.
    dcCoeff = (float) (1.0 - twoPi * 10.0 / fs);
    compAmountBase = compDb;
    // punchMix starts at its full-amount value, matching amount = 1.
    punchMixBase = punchMix = punchMixLevel;
    lowGain = gainFromDb (lowGainDb);
    amount = 1.0f;

    // Filter state is cleared after the coefficients are set, so processing starts from silence.
    lowSplit.reset();
    punchBand.reset();
    punchHighPass.reset();
    punchLowPass.reset();
    dcPrev[0] = dcPrev[1] = 0.0f;
    dcState[0] = dcState[1] = 0.0f;
}

void ChannelLowControl::setAmount (float a) noexcept
{
    // The compressor amount and punch mix scale linearly with the amount, while the low gain is
    // interpolated per sample in process.
    amount = std::clamp (a, 0.0f, 1.0f);
    compressor.amount = compAmountBase * amount;
    punchMix = punchMixBase * amount;
}

void ChannelLowControl::process (float* const* channels, int numChannels, int i) noexcept
{
    // Written as a negation so that a NaN amount also leaves the audio untouched.
    if (! (amount > 0.0f))
        return;

    // The filters hold two channels, so extra channels are left as they are.
    numChannels = std::min (numChannels, 2);

    if (numChannels == 2)
    {
        // Both channels in one stream: the same bits as the loops below.
        processPairs (channels, i, i + 1);
        return;
    }

    // The highs are the exact remainder x - lo, so lo + hi rebuilds x before the lows are
    // compressed and levelled.
    float lo[2] { 0.0f, 0.0f };
    float hi[2] { 0.0f, 0.0f };

    for (int c = 0; c < numChannels; ++c)
    {
        const float x = channels[c][i];
        lo[c] = lowSplit.processSample (c, x);
        hi[c] = x - lo[c];
    }

    float* lows[2] { &lo[0], &lo[1] };
    // The compressor works in place on the two-entry lo array at index 0.
    compressor.process (lows, numChannels, 0);

    // Interpolates from unity to lowGain. For example, lowGain 2 at amount 0.5 gives 1.5.
    const float lg = (lowGain - 1.0f) * amount + 1.0f;

    for (int c = 0; c < numChannels; ++c)
    {
        const float b = punchBand.processSample (c, lo[c]);
        // Only the bent part of tanh: its small-signal term is third order.
        const float s = fastmath::tanh (4.0f * b) - 4.0f * b;
        const float t = punchLowPass.processSample (c, punchHighPass.processSample (c, s));
        // DC blocker: y[n] = dcCoeff·y[n-1] + t[n] - t[n-1].
        const float d = dcCoeff * dcState[c] + (t - dcPrev[c]);
        dcPrev[c] = t;
        dcState[c] = d;
        channels[c][i] = d * punchMix + lo[c] * lg + hi[c];
    }
}

void ChannelLowControl::processPairs (float* const* channels, int start, int end) noexcept
{
    if (! (amount > 0.0f))
        return;

    // Runs of 64 samples bound the stack buffers. A range of 150 samples is processed as runs of
    // 64, 64 and 22.
    constexpr int run = 64;
    float lows[2][run], highs[2][run];
    const float lg = (lowGain - 1.0f) * amount + 1.0f;

    for (int from = start; from < end; from += run)
    {
        const int n = std::min (run, end - from);
        float* const x[2] = { channels[0] + from, channels[1] + from };

        {
            // Each stage runs over the whole run before the next stage starts, and its filter
            // state is finished with store or storeAll within the run.
            StereoBiquadRun split (lowSplit);
            for (int k = 0; k < n; ++k)
            {
                const StereoPair in = StereoPair::of (x[0][k], x[1][k]);
                const StereoPair lo = split.processPair (in);
                const StereoPair hi = in - lo;
                lows[0][k] = lo.left();
                lows[1][k] = lo.right();
                highs[0][k] = hi.left();
                highs[1][k] = hi.right();
            }
            split.store();
        }

        float* lowPointers[2] { lows[0], lows[1] };
        // The compressor sees the buffered lows one sample at a time, in the same call pattern as
        // process.
        for (int k = 0; k < n; ++k)
            compressor.process (lowPointers, 2, k);

        StereoBiquadRun band (punchBand), highPass (punchHighPass), lowPass (punchLowPass);
        StereoPair prev = StereoPair::of (dcPrev[0], dcPrev[1]);
        StereoPair state = StereoPair::of (dcState[0], dcState[1]);
        for (int k = 0; k < n; ++k)
        {
            const StereoPair lo = StereoPair::of (lows[0][k], lows[1][k]);
            // The band output is scaled by 4 before tanh, as in process.
            const StereoPair b = band.processPair (lo) * 4.0f;
            const StereoPair s = StereoPair::of (fastmath::tanh (b.left()) - b.left(), fastmath::tanh (b.right()) - b.right());
            const StereoPair t = lowPass.processPair (highPass.processPair (s));
            // The same DC-blocker recurrence in pair form. Its state stays in locals and is
            // written back to dcPrev and dcState after each run.
            state = state * dcCoeff + (t - prev);
            prev = t;
            const StereoPair y = state * punchMix + lo * lg + StereoPair::of (highs[0][k], highs[1][k]);
            x[0][k] = y.left();
            x[1][k] = y.right();
        }
        storeAll (band, highPass, lowPass);
        dcPrev[0] = prev.left();
        dcPrev[1] = prev.right();
        dcState[0] = state.left();
        dcState[1] = state.right();
    }
}

//==============================================================================
const ChannelEq::Row ChannelEq::tableA[4] = {
    { 151.2f, 1.0f, 4.57f, 1 },
    { 195.7f, 1.0f, -19.87f, 0 },
    { 97.2f, 1.0f, 3.74f, 0 },
    { 1281.3f, 1.0f, 1.6f, 2 },
};

// Each row is frequency, Q, dB gain and type.
const ChannelEq::Row ChannelEq::tableB[4] = {
    { 3432.0f, 1.0f, -1.38f, 1 },
    { 5543.8f, 1.0f, 2.56f, 0 },
    { 88.8f, 1.0f, 9.25f, 0 },
    { 214.3f, 1.0f, -0.79f, 2 },
};

void ChannelEq::setBand (StereoBiquad& band, const Row& row, float amount, float limit, double fs) noexcept
{
    // An amount of 0 gives 0 dB, so every band becomes flat. Scaled gains of -100 dB or less mute
    // that band.
    const float gain = gainFromDb (row.gainDb * amount);
    // At an 11025 Hz rate the limit is 4961 Hz, so the 5543.8 Hz band is built at 4961 Hz.
    const float f = row.freq < 20.0f ? 20.0f : std::min (row.freq, limit);

    switch (row.type)
    {
        // Shelves ignore row.q and use 0.7071.
        case 2:  band.setHighShelf (fs, f, 0.7071f, gain); break;
        case 1:  band.setLowShelf (fs, f, 0.7071f, gain); break;
        default: band.setPeak (fs, f, row.q, gain); break;
    }
}

void ChannelEq::rebuild (float amount, double fs) noexcept
{
    // Both banks are rebuilt against the same 0.45 fs limit.
    const float limit = 0.45f * (float) fs;
    for (int i = 0; i < 4; ++i)
    {
        setBand (bankA[i], tableA[i], amount, limit, fs);
        setBand (bankB[i], tableB[i], amount, limit, fs);
    }
}

void ChannelEq::reset() noexcept
{
    for (int i = 0; i < 4; ++i)
    {
        bankA[i].reset();
        bankB[i].reset();
    }
}

void ChannelEq::flushDenormals() noexcept
{
    for (int i = 0; i < 4; ++i)
    {
        bankA[i].flushDenormals();
        bankB[i].flushDenormals();
    }
}

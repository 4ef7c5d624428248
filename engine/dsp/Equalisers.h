#pragma once

#include "engine/dsp/Dynamics.h"
#include "engine/dsp/Filters.h"

#include <cmath>
#include <cstdint>

// One-knob tone control: three fixed filters whose gains are multiples of one dB value. The
// voicing picks the curve per plug-in (1 kick, 2 tom, 3 overhead/room, snare bottom and
// hi-hat/cymbal, 4 drum bus; anything else a broad 500 Hz bell).
struct AmericaEq
{
    StereoBiquad band[3];
    int32_t voicing = 0;
    float lastDb = -1.0f;
    double fs = 48000.0;

    // Takes the voicing and rate, clears the filters and forgets the last value, so the next
    // setGain rebuilds.
    void prepare (double sampleRate, int32_t newVoicing) noexcept;

    // Rebuilds the three filters unless dB equals the last value (NaN always rebuilds).
    // Returns whether it rebuilt.
    bool setGain (float dB) noexcept;

    float processSample (int channel, float x) noexcept
    {
        return band[2].processSample (channel, band[1].processSample (channel, band[0].processSample (channel, x)));
    }

    StereoPair processPair (StereoPair x) noexcept { return band[2].processPair (band[1].processPair (band[0].processPair (x))); }

    void reset() noexcept
    {
        for (auto& b : band)
            b.reset();
    }

    void flushDenormals() noexcept { flushAll (band[0], band[1], band[2]); }
};

// The low band of the tom's channel chain: splits off the lows, compresses them, sets their level
// and adds a band-limited harmonic "punch" layer bent out of them, all scaled by one amount.
struct ChannelLowControl
{
    StereoBiquad lowSplit;        // low-pass, Q 0.7071
    StereoBiquad punchBand;       // band-pass, Q 1
    StereoBiquad punchHighPass;   // high-pass, Q 0.7071, at 1.6 x punch frequency
    StereoBiquad punchLowPass;    // low-pass, Q 0.7071, at 6 x punch frequency (at most 0.4 fs)
    PeakCompressor compressor;
    float lowGain = 1.0f;         // linear, at full amount
    float punchMix = 0.0f;
    float punchMixBase = 0.0f;    // at full amount
    float compAmountBase = 0.0f;  // dB, at full amount
    float amount = 1.0f;          // 0..1; nothing happens while <= 0
    float dcPrev[2] { 0.0f, 0.0f };
    float dcState[2] { 0.0f, 0.0f };
    float dcCoeff = 0.0f;

    // The tom passes 90 Hz, 5 dB, 80 Hz, 0.55 and 0 dB. Leaves the amount at 1.
    void prepare (double fs, float lowFreq, float compDb, float punchFreq, float punchMixLevel,
                  float lowGainDb) noexcept;

    void setAmount (float a) noexcept;

    // Sample i of one or two channels, in place.
    void process (float* const* channels, int numChannels, int i) noexcept;

    // Samples start..end - 1 of two channels, a stage at a time over runs of samples: the same
    // bits as process on each sample in turn.
    void processPairs (float* const* channels, int start, int end) noexcept;

    void flushDenormals() noexcept { flushAll (lowSplit, punchBand, punchHighPass, punchLowPass); }
};

// The tom's two fixed reference curves (bank A before, bank B after the saturation), four bands
// each, with every band's dB gain scaled by the channel amount.
struct ChannelEq
{
    struct Row
    {
        float freq;      // Hz
        float q;         // peaks only; shelves use 0.7071
        float gainDb;
        int32_t type;    // 0 peak, 1 low shelf, 2 high shelf
    };

    static const Row tableA[4];
    static const Row tableB[4];

    StereoBiquad bankA[4];
    StereoBiquad bankB[4];

    // Frequencies below 20 Hz become 20 Hz, higher ones are limited to limit.
    static void setBand (StereoBiquad& band, const Row& row, float amount, float limit, double fs) noexcept;

    // amount 0..1; every band is limited to 0.45 fs.
    void rebuild (float amount, double fs) noexcept;

    float processA (int channel, float x) noexcept { return processBank (bankA, channel, x); }
    float processB (int channel, float x) noexcept { return processBank (bankB, channel, x); }

    void reset() noexcept;
    void flushDenormals() noexcept;

private:
    static float processBank (StereoBiquad (&bank)[4], int channel, float x) noexcept
    {
        for (auto& b : bank)
            x = b.processSample (channel, x);
        return x;
    }
};

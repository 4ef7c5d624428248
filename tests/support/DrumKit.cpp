/*
 * Builds a synthetic multi-microphone drum recording and summarises sync-lock polls against it.
 * makeKit turns the path table into per-microphone delays and gains and schedules a jittered
 * groove as hits. It sorts the hits, renders each drum's strokes into a buffer of its own, and
 * then mixes every drum into every microphone at that path's delay and gain, over a small noise
 * floor. One Random value feeds the jitter, the velocities, the stroke noise and the microphone
 * noise in that order, so equal Options always give an identical kit. recordOf and describe reduce
 * a follower's LockPoll series to a LockRecord and a one-line report.
 */
#include "tests/support/DrumKit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace drumkit
{
namespace
{
// Converts path length to delay: the snare top's 0.05 m is 0.05 / 343 * 48000 ≈ 7.0 samples and
// the snare bottom's 0.18 m ≈ 25.2, so at 48 kHz snareLag (snareBottom) is 25 - 7 = 18.
constexpr double speedOfSound = 343.0; // m/s
constexpr double twoPi = 6.283185307179586;

// Each microphone's distance to each drum (m) and the level it hears that drum at (dB against
// what the drum's own microphone hears): its own drum at 0 dB, the rest of the kit 15 to 30 dB
// down, and the overheads everything 5 to 11 dB down. The snare comes 3 dB louder into the left
// overhead, which is nearer to it; the snare-bottom microphone faces the top one and hears the
// snare inverted.
struct Path
{
    double metres;
    // Turned into a linear gain as 10^(db / 20), so -20 dB gives 0.1 and -6 dB about 0.5.
    double db;
};

//                                       kick           snare          hat            rack tom       floor tom      crash
constexpr Path paths[numMics][numDrums] = {
    /* kick        */ { { 0.10, 0.0 },  { 0.75, -20.0 }, { 1.00, -28.0 }, { 0.70, -22.0 }, { 0.85, -24.0 }, { 1.20, -30.0 } },
    /* snare top   */ { { 0.60, -18.0 }, { 0.05, 0.0 },  { 0.35, -15.0 }, { 0.40, -16.0 }, { 0.65, -20.0 }, { 0.90, -24.0 } },
    /* snare bottom*/ { { 0.55, -18.0 }, { 0.18, 0.0 },  { 0.50, -24.0 }, { 0.55, -22.0 }, { 0.70, -22.0 }, { 1.05, -30.0 } },
    /* rack tom    */ { { 0.65, -20.0 }, { 0.38, -16.0 }, { 0.60, -22.0 }, { 0.06, 0.0 },  { 0.55, -17.0 }, { 0.60, -20.0 } },
    /* floor tom   */ { { 0.70, -20.0 }, { 0.70, -20.0 }, { 1.05, -28.0 }, { 0.60, -18.0 }, { 0.06, 0.0 },  { 1.10, -26.0 } },
    /* hi-hat      */ { { 0.95, -26.0 }, { 0.35, -15.0 }, { 0.08, 0.0 },  { 0.60, -22.0 }, { 1.10, -28.0 }, { 0.60, -18.0 } },
    /* overhead L  */ { { 1.30, -11.0 }, { 1.05, -6.0 },  { 0.85, -5.0 },  { 1.15, -8.0 },  { 1.55, -10.0 }, { 0.80, -5.0 } },
    /* overhead R  */ { { 1.25, -11.0 }, { 1.15, -9.0 },  { 1.45, -9.0 },  { 1.00, -7.0 },  { 0.95, -6.0 },  { 1.35, -9.0 } },
};

// A 32-bit linear congruential generator whose unsigned state wraps modulo 2^32.
struct Random
{
    uint32_t state;
    // The top 24 bits fit a float's mantissa exactly, so dividing by 2^24 never rounds up to 1.
    float uniform() { state = state * 1664525u + 1013904223u; return (float) (state >> 8) / 16777216.0f; } // [0, 1)
    float bipolar() { return 2.0f * uniform() - 1.0f; }
};

// One stroke of a drum, starting at x[0], peaking near 1 before the velocity.
void renderStroke (Drum drum, float velocity, double fs, Random& random, float* x, int length)
{
    // Phase is accumulated rather than computed as sin (2π f t), so a gliding pitch stays
    // continuous; phase2 carries the toms' overtone at 1.6 times the pitch.
    double phase = 0.0, phase2 = 0.0;
    float previousNoise = 0.0f;

    for (int i = 0; i < length; ++i)
    {
        const double t = (double) i / fs;
        const float noise = random.bipolar();
        const float bright = noise - previousNoise; // a first difference: mostly highs
        previousNoise = noise;
        double y = 0.0;

        switch (drum)
        {
            case kick:
            {
                // The pitch falls from 120 Hz at t = 0 toward 50 Hz, and is about 75.8 Hz after 25
                // ms.
                phase += twoPi * (50.0 + 70.0 * std::exp (-t / 0.025)) / fs;
                y = std::exp (-t / 0.15) * std::sin (phase) + 0.4 * std::exp (-t / 0.002) * noise;
                break;
            }
            case snare:
                // Two tones decaying over about 60 ms, plus a longer noise body and a 3 ms noise
                // click for the attack.
                y = std::exp (-t / 0.06) * (0.55 * std::sin (twoPi * 185.0 * t) + 0.35 * std::sin (twoPi * 330.0 * t + 0.7))
                    + 0.45 * std::exp (-t / 0.10) * noise + 0.4 * std::exp (-t / 0.003) * noise;
                break;
            case hat:
                y = 0.6 * std::exp (-t / 0.03) * bright + 0.12 * std::exp (-t / 0.004) * noise;
                break;
            case rackTom:
            case floorTom:
            {
                const bool rack = drum == rackTom;
                // The rack tom falls from 165 Hz to 135 Hz and the floor tom from 105 Hz to 85 Hz.
                const double f = rack ? 135.0 + 30.0 * std::exp (-t / 0.05) : 85.0 + 20.0 * std::exp (-t / 0.06);
                phase += twoPi * f / fs;
                phase2 += twoPi * 1.6 * f / fs;
                y = std::exp (-t / (rack ? 0.3 : 0.4)) * std::sin (phase) + 0.3 * std::exp (-t / 0.15) * std::sin (phase2)
                    + 0.4 * std::exp (-t / 0.003) * noise;
                break;
            }
            case crash:
                // The factor (1 - exp (-t / 0.002)) fades the bright wash in over a few
                // milliseconds, and it then decays over about a second.
                y = 0.5 * std::exp (-t / 1.0) * bright * (1.0 - std::exp (-t / 0.002)) + 0.1 * std::exp (-t / 0.01) * noise;
                break;
            case numDrums:
                break;
        }

        // The stroke is added rather than written, so overlapping strokes of one drum sum.
        x[i] += velocity * (float) y;
    }
}

// The number of seconds each stroke is rendered for before it is cut off.
double strokeSeconds (Drum drum)
{
    switch (drum)
    {
        case kick: return 0.8;
        case snare: return 0.6;
        case hat: return 0.25;
        case rackTom: return 1.2;
        case floorTom: return 1.5;
        case crash: return 3.0;
        case numDrums: break;
    }
    return 0.0;
}
} // namespace

const char* nameOf (Mic mic)
{
    static const char* names[numMics] = { "kick", "snare top", "snare bottom", "rack tom", "floor tom",
                                          "hi-hat", "overhead left", "overhead right" };
    // mic must be below numMics, because the table is indexed without a check.
    return names[(size_t) mic];
}

Kit makeKit (const Options& options)
{
    Kit kit;
    const double fs = options.sampleRate;
    kit.sampleRate = fs;
    // For example, the default 30 s at 48 kHz gives 1,440,000 samples.
    const int length = (int) std::lround (options.seconds * fs);
    Random random { options.seed };

    for (int m = 0; m < numMics; ++m)
        for (int d = 0; d < numDrums; ++d)
        {
            kit.delays[(size_t) m][(size_t) d] = (int) std::lround (paths[m][d].metres / speedOfSound * fs);
            float g = (float) std::pow (10.0, paths[m][d].db / 20.0);
            // The snare-bottom microphone faces the top one, so it hears the snare with the
            // opposite sign.
            if (m == snareBottom && d == snare)
                g = -g;
            // This flips everything those two microphones hear, every drum's bleed included.
            if (options.invertKickAndHat && (m == kickMic || m == hatMic))
                g = -g;
            kit.gains[(size_t) m][(size_t) d] = g;
        }

    // The groove, in seconds from a short lead-in.
    const double beat = 0.5, bar = 4 * beat, leadIn = 0.5;
    // Each call draws its jitter (±4 ms) even when the hit falls outside [0, length) and is
    // dropped. The ±12 % velocity draw is taken only for kept hits.
    const auto add = [&] (Drum drum, double seconds, float velocity)
    {
        const double jitter = 0.004 * random.bipolar();
        const auto at = (int64_t) std::lround ((seconds + jitter) * fs);
        if (at >= 0 && at < length)
            kit.hits.push_back ({ drum, at, velocity * (1.0f + 0.12f * random.bipolar()) });
    };

    // Bars start at 0.5 s, 2.5 s and so on. The last bar only has to start before the end, so add
    // drops its later hits.
    for (int b = 0; leadIn + b * bar < options.seconds; ++b)
    {
        const double start = leadIn + b * bar;
        // With b counted from 0, bars 3, 7, 11 are fills, bars 4, 8 follow a fill and bars 2, 6,
        // 10 are accented.
        const bool fill = b % 4 == 3;
        const bool afterFill = b > 0 && b % 4 == 0;
        const bool accent = b % 4 == 2;

        add (kick, start, 0.85f);
        if (afterFill || accent)
            add (crash, start, 0.5f);
        if (accent)
            add (snare, start, 0.8f);
        add (snare, start + beat, 0.8f);
        add (kick, start + 2 * beat, 0.85f);

        if (! fill)
        {
            if (b % 2 == 1)
                add (kick, start + 2.5 * beat, 0.7f);
            add (snare, start + 3 * beat, 0.8f);
        }

        for (int e = 0; e < (fill ? 4 : 8); ++e)
            add (hat, start + e * 0.5 * beat, e % 2 == 0 ? 0.45f : 0.3f);

        if (fill)
        {
            // Each fill leans on another drum: the rack tom, then snare into both toms, then the
            // floor tom, then both toms evenly.
            static const Drum strokes[4][8] = {
                { rackTom, rackTom, rackTom, rackTom, rackTom, rackTom, floorTom, floorTom },
                { snare, snare, rackTom, rackTom, floorTom, floorTom, floorTom, floorTom },
                { floorTom, floorTom, floorTom, floorTom, floorTom, floorTom, rackTom, rackTom },
                { rackTom, rackTom, rackTom, rackTom, floorTom, floorTom, floorTom, floorTom },
            };
            // The fill starts on beat 3 and has eight strokes 0.125 s apart. In bar 3 that is 7.5
            // s to 8.375 s, and the recorded span runs to 8.5 s, which is samples 360000 to 408000
            // at 48 kHz.
            const double from = start + 2 * beat;
            for (int s = 0; s < 8; ++s)
                add (strokes[(b / 4) % 4][s], from + s * 0.25 * beat, 0.85f);
            kit.fills.push_back ({ (int64_t) std::lround (from * fs), (int64_t) std::lround ((start + bar) * fs) });
        }
    }

    // Jitter can reorder hits. The stable sort keeps hits at equal times in the order they were
    // added, which fixes the rendering order and so the random draws.
    std::stable_sort (kit.hits.begin(), kit.hits.end(), [] (const Hit& a, const Hit& b) { return a.at < b.at; });

    // Each drum on its own, then every microphone's mix of them.
    std::array<std::vector<float>, numDrums> drums;
    for (auto& d : drums)
        d.assign ((size_t) length, 0.0f);

    for (const auto& h : kit.hits)
    {
        // A stroke near the end is cut at the buffer's end. Because at < length, n is at least 1.
        const int n = std::min ((int) (strokeSeconds (h.drum) * fs), length - (int) h.at);
        renderStroke (h.drum, h.velocity, fs, random, drums[(size_t) h.drum].data() + h.at, n);
    }

    for (int m = 0; m < numMics; ++m)
    {
        auto& x = kit.mics[(size_t) m];
        x.assign ((size_t) length, 0.0f);

        // 3e-4 is about -70 dB below full scale.
        for (auto& v : x)
            v = 3.0e-4f * random.bipolar(); // the microphone's own noise

        for (int d = 0; d < numDrums; ++d)
        {
            const int delay = kit.delay ((Mic) m, (Drum) d);
            const float g = kit.gain ((Mic) m, (Drum) d);
            const float* src = drums[(size_t) d].data();
            // Each drum is shifted later by its delay, and whatever would land past the end is
            // lost.
            for (int i = delay; i < length; ++i)
                x[(size_t) i] += g * src[i - delay];
        }
    }

    return kit;
}

// Only polls from the first locked one onward count. Unlocked polls after it count too, so losing
// the lock lowers the share.
LockRecord recordOf (const std::vector<LockPoll>& polls, int lag, float polarity)
{
    LockRecord r;
    int counted = 0, on = 0;

    for (const auto& p : polls)
    {
        if (r.firstLock < 0 && p.locked)
        {
            r.firstLock = p.at;
            r.first = p;
        }
        if (r.firstLock < 0)
            continue;

        ++counted;
        // A poll counts as on the snare if it is locked, its lag is within one sample of lag and
        // its polarity is exactly the one expected.
        on += p.locked && std::abs (p.lag - lag) <= 1 && p.polarity == polarity ? 1 : 0;
        // Each counted poll, locked or not, is tallied under its lag field, with " inverted" added
        // when polarity is negative.
        ++r.held[std::to_string (p.lag) + (p.polarity < 0.0f ? " inverted" : "")];
    }

    // The share is zero when no poll ever locked.
    r.shareOnSnare = counted > 0 ? (double) on / counted : 0.0;
    return r;
}

std::string describe (const std::string& name, int lag, const LockRecord& r, double sampleRate)
{
    std::ostringstream text;
    text << name << ": snare's " << lag << "; ";

    if (r.firstLock < 0)
        return text.str() + "never locked";

    text << "first lock " << (double) r.firstLock / sampleRate << " s on " << r.first.lag
         << (r.first.polarity < 0.0f ? " inverted" : "") << ", " << (int) std::lround (100.0 * r.shareOnSnare)
         << " % on the snare's; held";
    // held is a std::map, so the entries come out in string order: "-3" before "18" and "18"
    // before "18 inverted".
    for (const auto& [what, polls] : r.held)
        text << " " << what << " (" << polls << ")";
    return text.str();
}
} // namespace drumkit

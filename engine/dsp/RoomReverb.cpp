/*
 * Runs each side's room one sample at a time (process) or in chunks (processBlock). Both paths
 * start with input: the pre-delay, the high-pass, the damping peak and a one-pole smoother, whose
 * result is added to every first-stage line. The sample then passes through three rounds of delay
 * and mixing. The sum of the last stage scaled by 1/8 is the output, and the last mix's per-line
 * values go through the tanh curve to become the next sample's feedback. prepare sizes every
 * buffer and must run before processing; reset clears state without freeing.
 */
#include "engine/dsp/RoomReverb.h"
#include "engine/dsp/Saturation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    // Reads the oldest sample before overwriting it, so the line delays by exactly its length.
    inline float pushLine (RoomReverb::Line& line, float x) noexcept
    {
        auto* data = line.samples.data();
        const int32_t w = line.writeIndex;
        const float y = data[w];
        data[w] = x;
        // Wrapping to 0 at the end means a line of length L returns the sample pushed L calls
        // earlier.
        line.writeIndex = w + 1 < (int32_t) line.samples.size() ? w + 1 : 0;
        return y;
    }
}

int RoomReverb::lineLength (double sampleRate, int side, int stage, int line) noexcept
{
    // Example at 44.1 kHz: the entry 331 gives 331 · 0.38 = 125.78, so 126 samples on side 0 and
    // 130 on side 1 (125.78 · 1.037 ≈ 130.4); at 48 kHz side 0 gets 137.
    const float n = (float) lengthTable[stage][line] * roomScale * (float) (sampleRate / 44100.0) * sideFactor[side];
    return std::max (1, (int) std::lrint (n));
}

int RoomReverb::preDelayLength (double sampleRate) noexcept
{
    // At 44.1 kHz 0.15 s rounds to 6615, so the buffer holds 6617 samples and setPreDelay accepts
    // up to 6616; a rate so low that n rounds below 1 still gets two samples.
    const int n = (int) std::lrint (0.15f * (float) sampleRate);
    return n < 1 ? 2 : n + 2;
}

void RoomReverb::prepare (double sampleRate)
{
    fs = sampleRate;

    for (int side = 0; side < numSides; ++side)
    {
        for (int stage = 0; stage < numStages; ++stage)
            for (int j = 0; j < numLines; ++j)
            {
                auto& line = lines[side][stage][j];
                line.samples.assign ((size_t) lineLength (fs, side, stage, j), 0.0f);
                line.writeIndex = 0;
            }

        // The minimum over all twelve lines of the side bounds processBlock's chunks, e.g. 126 on
        // side 0 at 44.1 kHz.
        shortestLine[side] = lineLength (fs, side, 0, 0);
        for (int stage = 0; stage < numStages; ++stage)
            for (int j = 0; j < numLines; ++j)
                shortestLine[side] = std::min (shortestLine[side], lineLength (fs, side, stage, j));

        auto& pd = preDelay[side];
        pd.samples.assign ((size_t) preDelayLength (fs), 0.0f);
        pd.writeIndex = 0;
        // A setting made at a higher rate must not reach past the new buffer.
        pd.delaySamples = std::min (pd.delaySamples, (int32_t) pd.samples.size() - 1);
    }

    highPass.reset();
    highPass.setHighPass (fs, std::min (0.45f * (float) fs, highPassFreq), 0.7071f);
    damping.reset();
    // Damping goes back to 200 Hz here, so a setDamping made before prepare does not survive it.
    setDamping (200.0f);
    // Above 1 the input smoother would ring at half the rate, and from 2 on (below about 9.7 kHz)
    // it would grow without bound: at low rates it passes the input straight.
    inputCoeff = std::min (1.0f, 0.9375f / std::sqrt ((float) (fs / 44100.0)));
    feedbackSmoothing = 0.038627125f;
    reset();
}

void RoomReverb::setDamping (float f) noexcept
{
    const float maxF = 0.4f * (float) fs;
    const float clamped = f < 40.0f ? 40.0f : (f > maxF ? maxF : f);
    damping.setPeak (fs, clamped, 3.0f, 0.5011872f);
}

void RoomReverb::setSustain (float s) noexcept
{
    feedbackGain = 0.0625f + 0.03125f * s;
    lowCut = (0.3f - 0.22f * s) * 0.25f * 0.1f;
}

void RoomReverb::setPreDelay (int n) noexcept
{
    for (auto& pd : preDelay)
    {
        // The max with 0 keeps the bound at 0 while the buffer is still empty, before prepare.
        const int32_t maxDelay = std::max (0, (int32_t) pd.samples.size() - 1);
        pd.delaySamples = n < 0 ? 0 : std::min ((int32_t) n, maxDelay);
    }
}

float RoomReverb::input (int side, float x) noexcept
{
    auto& pd = preDelay[side];
    const int32_t size = (int32_t) pd.samples.size();
    // Writing before reading means a delay of 0 returns x itself and a delay of size - 1 the
    // oldest sample held.
    pd.samples[(size_t) pd.writeIndex] = x;
    int32_t r = pd.writeIndex - pd.delaySamples;
    if (r < 0)
        r += size;
    const float d = pd.samples[(size_t) r];
    if (++pd.writeIndex >= size)
        pd.writeIndex = 0;

    const float y = damping.processSample (side, highPass.processSample (side, d));

    // in moves inputCoeff of the way toward y each sample: 0.9375 at 44.1 kHz, about 0.663 at 88.2
    // kHz.
    float& in = inputState[side];
    in = (1.0f - inputCoeff) * in + inputCoeff * y;
    return in;
}

float RoomReverb::process (int side, float x) noexcept
{
    const float u = input (side, x);

    float* fb = feedback[side];
    float* sm = smoothed[side];
    float s[numLines];
    for (int j = 0; j < numLines; ++j)
    {
        // s blends the previous sample's curve output (in fb) with the previous smoothed value
        // (sm); the weights sum to 1, so steady feedback passes at unit gain.
        s[j] = (1.0f - feedbackSmoothing) * fb[j] + feedbackSmoothing * sm[j];
        fb[j] = sm[j] = s[j];
    }

    float& low = lowState[side];
    low = 0.99f * low - lowCut * s[0];

    auto& stage0 = lines[side][0];
    auto& stage1 = lines[side][1];
    auto& stage2 = lines[side][2];

    float a[numLines];
    a[0] = pushLine (stage0[0], (s[0] + low) * feedbackGain + u);
    for (int j = 1; j < numLines; ++j)
        a[j] = pushLine (stage0[j], s[j] * feedbackGain + u);

    // Each mix sends 2 x_j minus the sum of all four, twice an orthogonal Householder reflection,
    // so it doubles the level; three mixes make the small-signal loop gain about 8 · feedbackGain,
    // 0.5 to 0.75.
    const float sa = a[0] + a[1] + a[2] + a[3];
    float b[numLines];
    for (int j = 0; j < numLines; ++j)
        b[j] = pushLine (stage1[j], 2.0f * a[j] - sa);

    const float sb = b[0] + b[1] + b[2] + b[3];
    float c[numLines];
    for (int j = 0; j < numLines; ++j)
        c[j] = pushLine (stage2[j], 2.0f * b[j] - sb);

    const float sc = c[0] + c[1] + c[2] + c[3];
    for (int j = 0; j < numLines; ++j)
    {
        // The curve sees 2.2 times the mix and its result is divided by 2.2, so small signals pass
        // with slope near 1 while large ones are softened.
        const float v = (2.0f * c[j] - sc) * 2.2f;
        fb[j] = adaaTanhStep (adaa[side][j], v) / 2.2f;
    }

    return sc * 0.125f;
}

void RoomReverb::processBlock (int side, const float* in, float* out, int n) noexcept
{
#if defined(__SSE2__)
    // Within a chunk no shorter than the shortest line, every line's output is already in the line,
    // so the three stages and the curves run sample after sample over time vectors; only the
    // smoothing of the feedback and the low path stay sample by sample (across the four lines).
    constexpr int maxChunk = 64;
    alignas (16) float u[maxChunk];
    alignas (16) float a[numLines][maxChunk + 4];
    alignas (16) float b[numLines][maxChunk];
    alignas (16) float sum[maxChunk];
    // v and its ln cosh, one slot ahead for the state carried in from the previous sample.
    alignas (16) float v[numLines][maxChunk + 4];
    alignas (16) float fv[numLines][maxChunk + 4];
    // One row per sample with the four lines' curve results, so the feedback loop loads a sample's
    // four values as one vector.
    alignas (16) float curve[maxChunk][numLines];

    auto& stage0 = lines[side][0];
    auto& stage1 = lines[side][1];
    auto& stage2 = lines[side][2];

    // Old samples of a line from its write position on, and (with x) new ones written over them.
    const auto exchange = [] (Line& line, const float* x, float* y, int m) noexcept
    {
        float* data = line.samples.data();
        const int size = (int) line.samples.size();
        int w = line.writeIndex;
        for (int done = 0; done < m;)
        {
            // Runs stop at the buffer end, e.g. size 126, w 100, m 64 gives runs of 26 and 38.
            const int run = std::min (m - done, size - w);
            // Old samples are copied out before new ones overwrite the same positions, as pushLine
            // reads before writing.
            if (y != nullptr)
                std::memcpy (y + done, data + w, sizeof (float) * (size_t) run);
            if (x != nullptr)
                std::memcpy (data + w, x + done, sizeof (float) * (size_t) run);
            done += run;
            w += run;
            if (w == size)
                w = 0;
        }
        // Only a write moves the line on: stage 0 is read with x null first and written at the
        // chunk's end.
        if (x != nullptr)
            line.writeIndex = w;
    };

    // ((x0 + x1) + x2) + x3 over time, and 2 x_j - that sum, as the per-sample code mixes.
    const auto mix = [&] (float (*x)[maxChunk + 4], float (*y)[maxChunk], int m, bool toLines) noexcept
    {
        for (int i = 0; i < m; i += 4)
        {
            const __m128 x0 = _mm_load_ps (x[0] + i), x1 = _mm_load_ps (x[1] + i);
            const __m128 x2 = _mm_load_ps (x[2] + i), x3 = _mm_load_ps (x[3] + i);
            const __m128 s = _mm_add_ps (_mm_add_ps (_mm_add_ps (x0, x1), x2), x3);
            _mm_store_ps (sum + i, s);
            if (toLines)
            {
                const __m128 two = _mm_set1_ps (2.0f);
                _mm_store_ps (y[0] + i, _mm_sub_ps (_mm_mul_ps (two, x0), s));
                _mm_store_ps (y[1] + i, _mm_sub_ps (_mm_mul_ps (two, x1), s));
                _mm_store_ps (y[2] + i, _mm_sub_ps (_mm_mul_ps (two, x2), s));
                _mm_store_ps (y[3] + i, _mm_sub_ps (_mm_mul_ps (two, x3), s));
            }
        }
    };

    while (n > 0)
    {
        // m never exceeds the shortest line, so every sample read during the chunk was written
        // before it began: 64 at 44.1 kHz, but 23 at 8 kHz.
        const int m = std::min ({ n, maxChunk, shortestLine[side] });
        // Rounds m up to a multiple of 4: 23 gives 24, 64 stays 64.
        const int padded = (m + 3) & ~3;

        // The input path takes no feedback, so it runs for the whole chunk first.
        for (int i = 0; i < m; ++i)
            u[i] = input (side, in[i]);

        // Lanes past m stay finite and are never used.
        for (int j = 0; j < numLines; ++j)
        {
            exchange (stage0[j], nullptr, a[j], m);
            std::fill (a[j] + m, a[j] + padded, 0.0f);
        }
        // Each mix's per-line outputs in b are written into the next stage, whose older samples
        // come back into a.
        mix (a, b, padded, true);
        for (int j = 0; j < numLines; ++j)
            exchange (stage1[j], b[j], a[j], m);
        mix (a, b, padded, true);
        for (int j = 0; j < numLines; ++j)
            exchange (stage2[j], b[j], a[j], m);
        // The last mix only forms sum, which is sc of process.
        mix (a, b, padded, false);

        for (int i = 0; i < m; ++i)
            out[i] = sum[i] * 0.125f;

        // The curves: v = (2 c - sc) 2.2 per line, then the anti-derivative step over time.
        for (int j = 0; j < numLines; ++j)
        {
            AdaaState& st = adaa[side][j];
            // Slot 3 takes the state left by the previous chunk or process call, so the first
            // quotient pairs with it.
            v[j][3] = st.prevInput;
            fv[j][3] = st.prevAntiderivative;
            for (int i = 0; i < padded; i += 4)
            {
                const __m128 x = _mm_mul_ps (_mm_sub_ps (_mm_mul_ps (_mm_set1_ps (2.0f), _mm_load_ps (a[j] + i)),
                                                         _mm_load_ps (sum + i)),
                                             _mm_set1_ps (2.2f));
                _mm_store_ps (v[j] + 4 + i, x);
                _mm_store_ps (fv[j] + 4 + i, fastmath::logCoshLanes (x, 4));
            }

            for (int i = 0; i < padded; i += 4)
            {
                const __m128 x = _mm_load_ps (v[j] + 4 + i);
                const __m128 p = _mm_loadu_ps (v[j] + 3 + i);
                // Only real lanes may take the tanh fallback: with m = 23 the last group starts at
                // 20 and gets mask (1 << 3) - 1 = 7.
                const __m128 y = adaaQuotientLanes (x, p, _mm_load_ps (fv[j] + 4 + i), _mm_loadu_ps (fv[j] + 3 + i),
                                                    m - i >= 4 ? 15 : (1 << (m - i)) - 1);
                _mm_store_ps (b[j] + i, _mm_div_ps (y, _mm_set1_ps (2.2f)));
            }

            // The last real sample, m - 1, sits in slot 3 + m and becomes the next state.
            st.prevInput = v[j][3 + m];
            st.prevAntiderivative = fv[j][3 + m];
        }

        for (int i = 0; i < padded; i += 4)
        {
            __m128 r0 = _mm_load_ps (b[0] + i), r1 = _mm_load_ps (b[1] + i);
            __m128 r2 = _mm_load_ps (b[2] + i), r3 = _mm_load_ps (b[3] + i);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            _mm_store_ps (curve[i], r0);
            _mm_store_ps (curve[i + 1], r1);
            _mm_store_ps (curve[i + 2], r2);
            _mm_store_ps (curve[i + 3], r3);
        }

        // The feedback path, sample after sample: each sample smooths the curves of the one before.
        {
            const __m128 keep = _mm_set1_ps (1.0f - feedbackSmoothing);
            const __m128 take = _mm_set1_ps (feedbackSmoothing);
            const __m128 gain = _mm_set1_ps (feedbackGain);
            __m128 fb = _mm_loadu_ps (feedback[side]);
            __m128 sm = _mm_loadu_ps (smoothed[side]);
            float low = lowState[side];
            for (int i = 0; i < m; ++i)
            {
                const __m128 s = _mm_add_ps (_mm_mul_ps (keep, fb), _mm_mul_ps (take, sm));
                const float s0 = _mm_cvtss_f32 (s);
                low = 0.99f * low - lowCut * s0;
                const __m128 x = _mm_add_ps (_mm_mul_ps (_mm_move_ss (s, _mm_set_ss (s0 + low)), gain), _mm_set1_ps (u[i]));
                alignas (16) float lanes[4];
                _mm_store_ps (lanes, x);
                for (int j = 0; j < numLines; ++j)
                    b[j][i] = lanes[j];
                sm = s;
                // Sample i's curve is the feedback for sample i + 1; after the loop fb holds the
                // chunk's last curve for the next chunk.
                fb = _mm_load_ps (curve[i]);
            }
            _mm_storeu_ps (feedback[side], fb);
            _mm_storeu_ps (smoothed[side], sm);
            lowState[side] = low;
        }
        // Stage 0 is written only now, advancing its write position by m.
        for (int j = 0; j < numLines; ++j)
            exchange (stage0[j], b[j], nullptr, m);

        in += m;
        out += m;
        n -= m;
    }
#else
    for (int i = 0; i < n; ++i)
        out[i] = process (side, in[i]);
#endif
}

void RoomReverb::reset() noexcept
{
    // The pre-delay setting, the gains and the sizes from prepare stay; a zeroed curve state is
    // consistent since ln cosh 0 is 0.
    for (auto& side : lines)
        for (auto& stage : side)
            for (auto& line : stage)
            {
                std::fill (line.samples.begin(), line.samples.end(), 0.0f);
                line.writeIndex = 0;
            }

    for (auto& pd : preDelay)
    {
        std::fill (pd.samples.begin(), pd.samples.end(), 0.0f);
        pd.writeIndex = 0;
    }

    for (int side = 0; side < numSides; ++side)
    {
        for (int j = 0; j < numLines; ++j)
        {
            adaa[side][j] = {};
            feedback[side][j] = 0.0f;
            smoothed[side][j] = 0.0f;
        }
        lowState[side] = 0.0f;
        inputState[side] = 0.0f;
    }

    highPass.reset();
    damping.reset();
}

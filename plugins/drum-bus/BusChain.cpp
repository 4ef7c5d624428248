#include "plugins/drum-bus/BusProcessor.h"

#include <algorithm>
#include <cmath>

void BusProcessor::processChain (juce::AudioBuffer<float>& block, int offset)
{
    updateParameters();

    // Without a host position the timeline is what first maps the link.
    int64_t pos = 0;
    const int N = beginSubBlock (block, offset, inputGain, pos);
    if (N <= 0)
        return;

    const int n = block.getNumSamples();

    const bool floorOn = isOn (values.floorOn);
    const bool distActive = isOn (values.distOn) && distStage.isActive();
    const bool limOn = isOn (values.limOn);
    const bool ameOn = isOn (values.ameOn);
    const float mix = limOn ? read (values.mix) / 100.0f : 1.0f;
    const int bdThru = (int) read (values.bdThru);
    const float bdGain = bdThru == 2 ? 1.0f : bdThru == 1 ? 0.5f : 0.0f;

    if (bdThru > 0 && ! bdThruLatched)
        latchBdThru();

    if (bdThruLatched)
        separator.readKick (pos, n, bdGain);

    float* ch[2] = { block.getWritePointer (0), N > 1 ? block.getWritePointer (1) : nullptr };
    float* dry[2] = { dryBuffer.getWritePointer (0), dryBuffer.getWritePointer (1) };

    // Stage by stage over chunks of the sub-block: every stage hears only the signal, its own state
    // and the per-sample values kept below, so the arithmetic is the one of a sample-by-sample chain.
    constexpr int chunk = 64;
    for (int start = 0; start < n; start += chunk)
    {
        const int end = std::min (n, start + chunk);
        float loudMix[chunk], levelIn[chunk], kickBack[2][chunk];

        for (int i = start; i < end; ++i)
        {
            const int k = i - start;
            const float s = squashRamp.getNextValue();
            loudMix[k] = loudRamp.getNextValue();

            // The kick out (the bus then runs the separator's delay), and the phase-matched dry tap.
            for (int c = 0; c < N; ++c)
            {
                float& x = ch[c][i];
                if (bdThruLatched)
                {
                    x = separator.separateKick (c, i, x);
                    kickBack[c][k] = separator.addBack (c);
                }
                else
                {
                    separator.delayBus (c, x);
                }

                float d = dryMatcher.process (c, x, s, loudMix[k]);
                if (distActive)
                    d = dryDist.process (c, d);
                dry[c][i] = dryDelay[c].push (d);
            }

            float u = 0.0f;
            for (int c = 0; c < N; ++c)
                u = std::max (u, std::abs (levelInFilter.processSample (c, ch[c][i])));
            levelIn[k] = u;

            // Squash always passes its split; its ramp fades between the input and that output.
            const float pre[2] = { ch[0][i], N > 1 ? ch[1][i] : 0.0f };
            squash.process (ch, N, i);
            if (s < 1.0f)
                for (int c = 0; c < N; ++c)
                    ch[c][i] = s <= 0.0f ? pre[c] : pre[c] + (ch[c][i] - pre[c]) * s;
        }

        if (distActive)
            processInSeries (ch, N, start, end, distStage);

        for (int i = start; i < end; ++i)
            tameBand.process (ch, N, i);

        // The bell runs even when flat, so switching Tame on starts from a settled state.
        if (lastTame > 0.0f)
            processInSeries (ch, N, start, end, tameBell);
        else
            for (int c = 0; c < N; ++c)
                for (int i = start; i < end; ++i)
                    tameBell.processSample (c, ch[c][i]);

        if (ameOn)
            processInSeries (ch, N, start, end, americaBlock);

        for (int i = start; i < end; ++i)
        {
            const int k = i - start;
            float v = 0.0f;
            for (int c = 0; c < N; ++c)
                v = std::max (v, std::abs (levelOutFilter.processSample (c, ch[c][i])));

            // Level drives Loud and the limiter, so it stays out of the match.
            const float gain = levelMatch.step (levelIn[k], v) * outputGain.getNextValue();
            for (int c = 0; c < N; ++c)
                ch[c][i] *= gain;

            loudStage.process (ch, N, i, loudMix[k]);

            // The kick comes back after the Mix, at its own level whatever Mix says: the dry tap was
            // taken without it.
            for (int c = 0; c < N; ++c)
            {
                float& x = ch[c][i];
                x = x * mix + dry[c][i] * (1.0f - mix);
                if (bdThruLatched)
                    x += kickBack[c][k];
            }
        }

        if (floorOn)
            processInSeries (ch, N, start, end, floorStage1, floorStage2);

        for (int i = start; i < end; ++i)
            monoLowFolder.process (ch, N, i);
    }

    limiter.processBlock (ch, N, 0, n, limOn);

    flushAll (floorStage1, floorStage2, tameBell, americaBlock, tameBand, levelInFilter, levelOutFilter,
              distStage.lowPass, dryDist, separator);

    meterOutput (block, N, n);
}

/*
 * Runs the snare bottom's chain on each sub-block. After beginSubBlock, every sample is cleaned of
 * satellite bleed, aligned, kept as dry and then polarity-switched. The switched stages then run
 * chunk by chunk, and the result is blended with the dry copy under the output ramp. Finally the
 * limiter, the satellite monitor, the padding and the meters work on the whole sub-block.
 */
#include "plugins/snare-bottom/BottomProcessor.h"

#include <algorithm>
#include <cmath>

void BottomProcessor::processChain (juce::AudioBuffer<float>& block, int offset)
{
    const int n = block.getNumSamples();
    updateParameters();

    // The link hears this microphone as the chain will play it, after the polarity switch: a
    // bottom wired against the top then locks with a positive polarity, which this follower, not
    // correcting polarity itself, can align. The alignment delay still sits before the switch.
    const bool polarity = isOn (values.polarity);
    int64_t pos = 0;
    // beginSubBlock also fills pos, which the receiver takes below. A P of zero or less returns
    // before any stage runs.
    const int P = beginSubBlock (block, offset, inputGain, sync, isOn (values.syncOn), pos, polarity);
    if (P <= 0)
        return;

    const bool eqOn = isOn (values.eqOn);
    const bool gateOn = isOn (values.gateOn);
    const bool dynOn = isOn (values.dynOn);
    // Tube counts as on only while its switch is up and the stage reports itself active; ohOn
    // below also needs the EQ switch.
    const bool tubeOn = isOn (values.tubeOn) && tubeStage.isActive();
    const bool transOn = isOn (values.transOn);
    const bool limOn = isOn (values.limOn);
    const bool ohOn = isOn (values.ohOn) && eqOn;
    const bool airOn = isOn (values.airOn);
    const bool honkOn = isOn (values.honkOn);
    const bool satOn = isOn (values.satOn);
    // Mix is read as a percent. A value of 25 gives 0.25, so each output sample is a quarter wet
    // and three quarters dry. With the Out stage off it is forced to 1.
    const float mix = limOn ? read (values.mix) * 0.01f : 1.0f;

    // With one channel the second pointer stays null; every loop below stops at P, so it is never
    // read.
    float* ch[2] = { block.getWritePointer (0), P > 1 ? block.getWritePointer (1) : nullptr };
    receiver.receive (satOn, read (values.satSlot), read (values.satAmount), pos, n);

    // Stage by stage over chunks of the sub-block: every stage hears only the signal and its own
    // state, so the arithmetic is the one of a sample-by-sample chain.
    constexpr int chunk = 64;
    for (int start = 0; start < n; start += chunk)
    {
        const int end = std::min (n, start + chunk);
        // end - start never exceeds chunk, so the dry copy fits. A sub-block of 150 runs as chunks
        // of 64, 64 and 22.
        float dry[2][chunk];

        for (int c = 0; c < P; ++c)
            for (int i = start; i < end; ++i)
            {
                const float x = sync.alignDelay[c].processSample (receiver.clean (c, i, ch[c][i]));
                dry[c][i - start] = x;
                ch[c][i] = polarity ? -x : x;
            }
        processInSeries (ch, P, start, end, cutStage1, cutStage2);

        if (ohOn)
        {
            processInSeries (ch, P, start, end, overheadPeak1, overheadPeak2, overheadPeak3, overheadShelf);
            for (int i = start; i < end; ++i)
                overheadBand.process (ch, P, i);
        }

        if (eqOn)
        {
            if (honkOn)
                processInSeries (ch, P, start, end, honkFilter);
            processInSeries (ch, P, start, end, step500, step1k, step2k, step4k);
            if (airOn)
            {
                processInSeries (ch, P, start, end, airShelf);
                for (int i = start; i < end; ++i)
                    sizzleExciter.process (ch, P, i);
            }
        }

        if (dynOn)
            for (int i = start; i < end; ++i)
                glueCompressor.process (ch, P, i);

        if (gateOn)
            for (int i = start; i < end; ++i)
            {
                float key = 0.0f;
                // Both channels share one key, the larger magnitude: left 0.3 and right -0.5 give
                // 0.5, so the gate moves both together.
                for (int c = 0; c < P; ++c)
                    key = std::max (key, std::abs (ch[c][i]));
                gate.process (ch, P, i, key);
            }

        if (tubeOn)
            processInSeries (ch, P, start, end, tubeStage);

        if (transOn)
            for (int i = start; i < end; ++i)
                transient.process (ch, P, i);

        if (eqOn)
            processInSeries (ch, P, start, end, americaBlock);

        for (int i = start; i < end; ++i)
        {
            // One gain step per sample, shared by both channels, keeps the ramp identical on each.
            const float level = outputGain.getNextValue();
            for (int c = 0; c < P; ++c)
                ch[c][i] = ch[c][i] * level * mix + dry[c][i - start] * (1.0f - mix);
        }
    }

    // The limiter runs once over the whole sub-block after the blend, so its ceiling covers the
    // dry part too.
    limiter.processBlock (ch, P, 0, n, limOn);

    receiver.monitor (block, (int) read (values.satListen), satOn, P, n);

    flushAll (cutStage1, cutStage2, honkFilter, step500, step1k, step2k, step4k, airShelf, overheadPeak1,
              overheadPeak2, overheadPeak3, overheadShelf, overheadBand, americaBlock, glueCompressor, sizzleExciter,
              tubeStage.lowPass);

    padOutput (block, P);
    meterOutput (block, P, n);
}

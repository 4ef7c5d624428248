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
    const int P = beginSubBlock (block, offset, inputGain, sync, isOn (values.syncOn), pos, polarity);
    if (P <= 0)
        return;

    const bool eqOn = isOn (values.eqOn);
    const bool gateOn = isOn (values.gateOn);
    const bool dynOn = isOn (values.dynOn);
    const bool tubeOn = isOn (values.tubeOn) && tubeStage.isActive();
    const bool transOn = isOn (values.transOn);
    const bool limOn = isOn (values.limOn);
    const bool ohOn = isOn (values.ohOn) && eqOn;
    const bool airOn = isOn (values.airOn);
    const bool honkOn = isOn (values.honkOn);
    const bool satOn = isOn (values.satOn);
    const float mix = limOn ? read (values.mix) * 0.01f : 1.0f;

    float* ch[2] = { block.getWritePointer (0), P > 1 ? block.getWritePointer (1) : nullptr };
    receiver.receive (satOn, read (values.satSlot), read (values.satAmount), pos, n);

    for (int i = 0; i < n; ++i)
    {
        float dry[2] {};
        for (int c = 0; c < P; ++c)
        {
            const float x = sync.alignDelay[c].processSample (receiver.clean (c, i, ch[c][i]));
            dry[c] = x;
            ch[c][i] = cutStage2.processSample (c, cutStage1.processSample (c, polarity ? -x : x));
        }

        if (ohOn)
        {
            for (int c = 0; c < P; ++c)
                ch[c][i] = overheadShelf.processSample (c, overheadPeak3.processSample (c,
                               overheadPeak2.processSample (c, overheadPeak1.processSample (c, ch[c][i]))));
            overheadBand.process (ch, P, i);
        }

        if (eqOn)
        {
            for (int c = 0; c < P; ++c)
            {
                float v = ch[c][i];
                if (honkOn)
                    v = honkFilter.processSample (c, v);
                v = step4k.processSample (c, step2k.processSample (c, step1k.processSample (c, step500.processSample (c, v))));
                if (airOn)
                    v = airShelf.processSample (c, v);
                ch[c][i] = v;
            }

            if (airOn)
                sizzleExciter.process (ch, P, i);
        }

        if (dynOn)
            glueCompressor.process (ch, P, i);

        if (gateOn)
        {
            float key = 0.0f;
            for (int c = 0; c < P; ++c)
                key = std::max (key, std::abs (ch[c][i]));
            gate.process (ch, P, i, key);
        }

        if (tubeOn)
            for (int c = 0; c < P; ++c)
                ch[c][i] = tubeStage.processSample (c, ch[c][i]);

        if (transOn)
            transient.process (ch, P, i);

        if (eqOn)
            for (int c = 0; c < P; ++c)
                ch[c][i] = americaBlock.processSample (c, ch[c][i]);

        const float level = outputGain.getNextValue();
        for (int c = 0; c < P; ++c)
            ch[c][i] = ch[c][i] * level * mix + dry[c] * (1.0f - mix);

        if (limOn)
            limiter.process (ch, P, i);
        else
            limiter.processAtRest (ch, P, i);
    }

    receiver.monitor (block, (int) read (values.satListen), satOn, P, n);

    flushAll (cutStage1, cutStage2, honkFilter, step500, step1k, step2k, step4k, airShelf, overheadPeak1,
              overheadPeak2, overheadPeak3, overheadShelf, overheadBand, americaBlock, glueCompressor, sizzleExciter,
              tubeStage.lowPass);

    meterOutput (block, P, n);
}

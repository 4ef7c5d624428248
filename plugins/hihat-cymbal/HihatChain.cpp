#include "plugins/hihat-cymbal/HihatProcessor.h"

#include <algorithm>
#include <cmath>

void HihatProcessor::processChain (juce::AudioBuffer<float>& block, int offset)
{
    const int n = block.getNumSamples();
    updateParameters();

    const bool eqOn = isOn (values.eqOn);
    const bool gritOn = isOn (values.gritOn);
    const bool duckOn = isOn (values.duckOn);
    const bool transOn = isOn (values.transOn);
    const bool satOn = isOn (values.satOn);
    const bool limOn = isOn (values.limOn);
    const bool shineOn = isOn (values.shineOn);
    const bool tameOn = isOn (values.tameOn);
    const bool ameOn = isOn (values.ameOn);
    // At the bottom of its range Cut is out, though its filters keep running.
    const bool cutIn = read (values.cut) >= 20.5f;
    const float mix = limOn ? 0.01f * read (values.mix) : 1.0f;

    // Channels laid out, trim, input meters, and this microphone published on channel 4.
    int64_t pos = 0;
    const int N = beginSubBlock (block, offset, inputGain, sync, isOn (values.syncOn), pos);
    if (N <= 0)
        return;
    float* ch[2] = { block.getWritePointer (0), N > 1 ? block.getWritePointer (1) : nullptr };

    // Off, the transmitter keeps its last slot, where the track name stays published.
    if (satOn)
    {
        transmitter.setSlotParameter (read (values.satSlot));
        transmitter.transmit (ch, N, n, pos, block.hasBeenCleared());
    }

    // The snare is read 6 ms ahead of the own signal as it leaves the alignment.
    bool snareRead = false;
    if (duckOn)
        snareRead = readChannel (0, pos + duckOffset - sync.maxLag - readDelay, duckBuffer.data(), n, snareReadState,
                                 sampleRate);
    if (! snareRead)
        std::fill_n (duckBuffer.begin(), n, 0.0f);
    snareLinked.store (snareRead, std::memory_order_relaxed);

    float* dry[2] = { dryBuffer.getWritePointer (0), dryBuffer.getWritePointer (1) };
    const bool gritActive = gritOn && gritSaturation.isActive();
    const bool tameActive = eqOn && tameOn;
    const bool americaOn = eqOn && ameOn;

    for (int i = 0; i < n; ++i)
    {
        // Input delay and hub alignment; the dry path waits for the tamer's frame.
        for (int c = 0; c < N; ++c)
        {
            ch[c][i] = sync.alignDelay[c].processSample (inputDelay[c].push (ch[c][i]));
            dry[c][i] = dryDelay[c].push (ch[c][i]);
        }

        // The envelopes follow the snare whatever the switches, so the duck starts from rest.
        const float duckGain = duck.process (duckBuffer[(size_t) i]);

        if (eqOn)
        {
            for (int c = 0; c < N; ++c)
            {
                float x = ch[c][i];
                const float cut = cutStage2.processSample (c, cutStage1.processSample (c, x));
                if (cutIn)
                    x = cut;
                x = arizonaPeak2.processSample (c, arizonaPeak1.processSample (c, x));
                if (shineOn)
                    x = airShelf.processSample (c, risePeak.processSample (c, x));
                ch[c][i] = x;
            }

            if (tameActive)
            {
                harshBand.process (ch, N, i);
                sizzleBand.process (ch, N, i);
                washBand.process (ch, N, i);
            }
        }

        if (gritActive)
            for (int c = 0; c < N; ++c)
                ch[c][i] = gritSaturation.processSample (c, ch[c][i]);

        if (duckOn)
            for (int c = 0; c < N; ++c)
                ch[c][i] *= duckGain;

        // Its amount is 0 while Glue is off, which passes the signal untouched.
        glueCompressor.process (ch, N, i);

        if (transOn)
            transient.process (ch, N, i);

        if (americaOn)
            for (int c = 0; c < N; ++c)
                ch[c][i] = americaBlock.processSample (c, ch[c][i]);

        // Always in the path, so that switching Nevada never moves the latency.
        resonanceTamer.processSample (ch, N, i);

        const float level = outputGain.getNextValue();
        for (int c = 0; c < N; ++c)
            ch[c][i] = ch[c][i] * level * mix + dry[c][i] * (1.0f - mix);

        if (limOn)
            limiter.process (ch, N, i);
        else
            limiter.processAtRest (ch, N, i);
    }

    flushAll (cutStage1, cutStage2, arizonaPeak1, arizonaPeak2, risePeak, airShelf, harshBand, sizzleBand, washBand,
              glueCompressor, americaBlock, gritSaturation.lowPass);

    meterOutput (block, N, n);
}

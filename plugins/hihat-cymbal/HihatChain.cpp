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

    // Stage by stage over the sub-block: every stage hears only the signal and its own state, so
    // the arithmetic is the one of a sample-by-sample chain.
    for (int c = 0; c < N; ++c)
        for (int i = 0; i < n; ++i)
        {
            // Input delay and hub alignment; the dry path waits for the tamer's frame.
            ch[c][i] = sync.alignDelay[c].processSample (inputDelay[c].push (ch[c][i]));
            dry[c][i] = dryDelay[c].push (ch[c][i]);
        }

    // The envelopes follow the snare whatever the switches, so the duck starts from rest.
    float* const duckGain = duckBuffer.data();
    for (int i = 0; i < n; ++i)
        duckGain[i] = duck.process (duckGain[i]);

    if (eqOn)
    {
        if (cutIn)
            processInSeries (ch, N, 0, n, cutStage1, cutStage2);
        else
            // Out, the cut's filters still follow the signal.
            for (int c = 0; c < N; ++c)
                for (int i = 0; i < n; ++i)
                    cutStage2.processSample (c, cutStage1.processSample (c, ch[c][i]));
        processInSeries (ch, N, 0, n, arizonaPeak1, arizonaPeak2);
        if (shineOn)
            processInSeries (ch, N, 0, n, risePeak, airShelf);

        if (tameActive)
            for (int i = 0; i < n; ++i)
            {
                harshBand.process (ch, N, i);
                sizzleBand.process (ch, N, i);
                washBand.process (ch, N, i);
            }
    }

    if (gritActive)
        processInSeries (ch, N, 0, n, gritSaturation);

    if (duckOn)
        for (int c = 0; c < N; ++c)
            for (int i = 0; i < n; ++i)
                ch[c][i] *= duckGain[i];

    // Its amount is 0 while Glue is off, which passes the signal untouched.
    for (int i = 0; i < n; ++i)
        glueCompressor.process (ch, N, i);

    if (transOn)
        for (int i = 0; i < n; ++i)
            transient.process (ch, N, i);

    if (americaOn)
        processInSeries (ch, N, 0, n, americaBlock);

    // Always in the path, so that switching Nevada never moves the latency.
    for (int i = 0; i < n; ++i)
        resonanceTamer.processSample (ch, N, i);

    for (int i = 0; i < n; ++i)
    {
        const float level = outputGain.getNextValue();
        for (int c = 0; c < N; ++c)
            ch[c][i] = ch[c][i] * level * mix + dry[c][i] * (1.0f - mix);
    }

    limiter.processBlock (ch, N, 0, n, limOn);

    flushAll (cutStage1, cutStage2, arizonaPeak1, arizonaPeak2, risePeak, airShelf, harshBand, sizzleBand, washBand,
              glueCompressor, americaBlock, gritSaturation.lowPass);

    padOutput (block, N);
    meterOutput (block, N, n);
}

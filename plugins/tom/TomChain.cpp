#include "plugins/tom/TomProcessor.h"

#include <algorithm>
#include <cmath>

// While "limOn" is off the limiter's own delay lines keep the latency, and the limiter waits at
// rest so that switching it on starts from unity gain.
void TomProcessor::holdLimiterAtRest() noexcept
{
    limiter.gain = 1.0f;
    limiter.queueHead = 0;
    limiter.queueSize = limiter.queue.empty() ? 0 : 1;
    if (! limiter.queue.empty())
        limiter.queue[0] = { 1.0f, 0 };
    limiter.windowIndex = limiter.minIndex = 0;
    limiter.minimum = 1.0f;
    limiter.meter.store (0.0f, std::memory_order_relaxed);
}

void TomProcessor::processChain (juce::AudioBuffer<float>& block, int offset)
{
    const int n = block.getNumSamples();

    // Channels: a mono input becomes a stereo signal; channels beyond the processed ones are silenced.
    const int ins = std::min (getTotalNumInputChannels(), 2);
    const int outs = std::min (getTotalNumOutputChannels(), 2);
    const int m = std::max (ins, outs);
    const int N = m < 1 ? 1 : std::min (block.getNumChannels(), m);
    if (N <= 0 || block.getNumChannels() < N)
        return;

    if (n > 0 && ! block.hasBeenCleared())
    {
        for (int c = ins; c < N; ++c)
            block.copyFrom (c, 0, block, 0, 0, n);
        for (int c = N; c < block.getNumChannels(); ++c)
            block.clear (c, 0, n);
    }

    updateParameters();

    const bool eqOn = isOn (values.eqOn);
    const bool nevadaOn = isOn (values.nevadaOn);
    const bool stickOn = isOn (values.stickOn);
    const bool ameOn = isOn (values.ameOn);
    const bool gateOn = isOn (values.gateOn);
    const bool dynOn = isOn (values.dynOn);
    const bool transOn = isOn (values.transOn);
    const bool revOn = isOn (values.revOn);
    const bool limOn = isOn (values.limOn);
    const float wet = limOn ? 0.01f * read (values.mix) : 1.0f;
    const float dry = 1.0f - wet;
    const float roomAmount = 0.01f * read (values.revVolume);
    const float width = 0.01f * read (values.nasa);
    const float slamAmount = 0.01f * read (values.slam);

    // Input trim on every channel of the block.
    {
        const float start = inputGain.getCurrentValue();
        const float end = inputGain.skip (n);
        if (n > 0 && ! block.hasBeenCleared())
        {
            const float delta = (end - start) / (float) n;
            for (int c = 0; c < block.getNumChannels(); ++c)
            {
                float* x = block.getWritePointer (c);
                for (int i = 0; i < n; ++i)
                    x[i] *= start + (float) i * delta;
            }
        }
    }

    meterInput (block, N, n);

    float* ch[2] = { block.getWritePointer (0), N > 1 ? block.getWritePointer (1) : nullptr };

    // Timeline and sync: the tom's signal is published on its channel in every sub-block.
    const int64_t pos = timelinePosition (getPlayHead(), n, offset);
    sync.process (isOn (values.syncOn), pos, n, ch, N);

    // Satellite receive.
    const bool satOn = isOn (values.satOn);
    {
        const int slot = (int) read (values.satSlot);
        satSlotIndex.store (slot <= 0 ? 0 : std::min (slot, 8) - 1, std::memory_order_relaxed);
        if (! satBlock.hasBeenCleared())
            satBlock.clear();
        if (satOn)
        {
            float* dst = satBlock.getWritePointer (0);
            readSatellite (segmentBase(), satSlotIndex.load (std::memory_order_relaxed), pos - readDelay, dst, n,
                           satRead, sampleRate);
        }
    }

    const float roomGain = 1.6f * juce::square (std::clamp (roomAmount, 0.0f, 1.0f));
    const float cancelAmount = satOn ? std::clamp (0.01f * read (values.satAmount), 0.0f, 1.0f) : 0.0f;
    canceller[0].amount = canceller[1].amount = cancelAmount;

    const float* sat = satBlock.getReadPointer (0);
    float* bleedOut[2] = { listenBuffer.getWritePointer (0), listenBuffer.getWritePointer (1) };
    float* dryOut[2] = { dryBuffer.getWritePointer (0), dryBuffer.getWritePointer (1) };

    //==========================================================================
    // First pass: from the microphone to the end of the Hit section.
    for (int i = 0; i < n; ++i)
    {
        for (int c = 0; c < N; ++c)
        {
            const float d = satInputDelay[c].push (ch[c][i]);
            const float e = canceller[c].processSample (d, sat[i]);
            bleedOut[c][i] = bleedMonitorDelay[c].push (d) - e;
            const float x = sync.alignDelay[c].processSample (e);
            dryOut[c][i] = dryDelay[c].push (x);
            ch[c][i] = highPass2.processSample (c, highPass1.processSample (c, x));
        }

        float keyPeak = 0.0f;
        for (int c = 0; c < N; ++c)
        {
            keyPeak = std::max (keyPeak, std::abs (gateKeyFilter.processSample (c, ch[c][i])));
            ch[c][i] = gateLookahead[c].push (ch[c][i]);
        }

        if (gateOn)
            gate.process (ch, N, i, keyPeak);

        bleedDucker.process (ch, N, i);

        if (eqOn)
        {
            float y[2] {};
            float pre = 0.0f;
            for (int c = 0; c < N; ++c)
            {
                y[c] = bodyBell.processSample (c, ch[c][i]);
                pre = std::max (pre, std::abs (y[c]));
            }

            float g = 1.0f;
            if (nevadaOn)
            {
                float post = 0.0f;
                for (int c = 0; c < N; ++c)
                {
                    y[c] = nevadaShelf.processSample (c, nevadaTrough2.processSample (c, nevadaTrough1.processSample (c, y[c])));
                    post = std::max (post, std::abs (y[c]));
                }
                g = nevadaKeeper.step (pre, post);
            }

            for (int c = 0; c < N; ++c)
            {
                float v = y[c] * g;
                if (stickOn)
                    v = airShelf.processSample (c, stickBell.processSample (c, v));
                ch[c][i] = v;
            }

            if (stickOn)
                exciter.process (ch, N, i);
        }

        if (stickOn)
            attackClick.process (ch, N, i);

        if (dynOn)
            comp.process (ch, N, i);

        if (slamAmount > 0.0f)
        {
            float s[2] { ch[0][i], N > 1 ? ch[1][i] : 0.0f };
            float* sp[2] = { &s[0], &s[1] };
            slamComp.process (sp, N, 0);
            for (int c = 0; c < N; ++c)
                ch[c][i] += s[c] * slamAmount * 0.7f;
        }

        if (transOn)
        {
            float pre = 0.0f;
            for (int c = 0; c < N; ++c)
                pre = std::max (pre, std::abs (ch[c][i]));

            hitStage.attackShaper.process (ch, N, i);

            float lo[2] {}, hi[2] {};
            for (int c = 0; c < N; ++c)
            {
                lo[c] = transientSplit.processSample (c, ch[c][i]);
                hi[c] = ch[c][i] - lo[c];
            }
            float* lp[2] = { &lo[0], &lo[1] };
            hitStage.sustainShaper.process (lp, N, 0);

            float post = 0.0f;
            for (int c = 0; c < N; ++c)
            {
                ch[c][i] = hi[c] + lo[c];
                post = std::max (post, std::abs (ch[c][i]));
            }

            const float g = hitStage.keep (pre, post);
            for (int c = 0; c < N; ++c)
                ch[c][i] *= g;
        }
        else
        {
            // Keeps the split's state following the signal for when the section comes back.
            for (int c = 0; c < N; ++c)
                transientSplit.processSample (c, ch[c][i]);
        }
    }

    //==========================================================================
    // Room send and chamber, once per sub-block.
    bool roomActive = false;
    if (revOn && roomGain > 0.0f)
    {
        for (int c = 0; c < N; ++c)
        {
            float* send = roomSend.getWritePointer (c);
            float* chamberIn = chamberBuffer.getWritePointer (c);
            for (int i = 0; i < n; ++i)
            {
                const float s = roomHighPass.processSample (c, ch[c][i]);
                send[i] = s;
                chamberIn[i] = chamberLowPass2.processSample (c, chamberLowPass1.processSample (c, s));
            }
        }

        if (N == 1)
            chamberBuffer.copyFrom (1, 0, chamberBuffer, 0, 0, n);

        chamber.process (chamberBuffer.getArrayOfWritePointers(), 2, n);
        roomActive = true;
    }

    //==========================================================================
    // Second pass: room, sigh, America, Channel, output stage and limiter.
    const bool channelOn = eqOn && lastChannelAmount > 0.0f;
    const bool americaOn = ameOn && eqOn;
    const float* sendIn[2] = { roomSend.getReadPointer (0), roomSend.getReadPointer (1) };
    const float* chamberOut[2] = { chamberBuffer.getReadPointer (0), chamberBuffer.getReadPointer (1) };

    for (int i = 0; i < n; ++i)
    {
        const float sighSample = sigh.process (dryOut[0][i]);

        float dryPeak = 0.0f;
        for (int c = 0; c < N; ++c)
            dryPeak = std::max (dryPeak, std::abs (dryOut[c][i]));

        const float gateGain = roomGate.enabled ? roomGate.step (dryPeak) : 1.0f;

        const float panL = panLeft.getNextValue();
        const float panR = panRight.getNextValue();
        const float pan[2] = { N == 2 ? panL : 1.0f, N == 2 ? panR : 1.0f };
        if (N == 2)
        {
            ch[0][i] *= panL;
            ch[1][i] *= panR;
        }

        if (roomActive)
        {
            float r[2] {};
            for (int c = 0; c < N; ++c)
                r[c] = room.process (c, 0.8f * sighSample + sendIn[c][i]) * (1.0f - chamberShare)
                       + chamberShare * chamberOut[c][i] * 1.6f;

            if (N == 2)
            {
                const float mid = (r[0] + r[1]) * 0.5f;
                const float side = (r[0] - r[1]) * 0.5f * width;
                r[0] = mid + side;
                r[1] = mid - side;
            }

            for (int c = 0; c < N; ++c)
                ch[c][i] += r[c] * roomGain * gateGain;
        }

        if (sighSample != 0.0f)
            for (int c = 0; c < N; ++c)
                ch[c][i] += 0.6f * sighSample * pan[c];

        if (americaOn)
            for (int c = 0; c < N; ++c)
                ch[c][i] = america.processSample (c, ch[c][i]);

        if (channelOn)
        {
            float pre = 0.0f;
            for (int c = 0; c < N; ++c)
                pre = std::max (pre, std::abs (ch[c][i]));

            channelLow.process (ch, N, i);

            float post = 0.0f;
            for (int c = 0; c < N; ++c)
            {
                ch[c][i] = channelEq.processA (c, ch[c][i]);
                post = std::max (post, std::abs (ch[c][i]));
            }

            float g = channelEqKeeper.step (pre, post);
            for (int c = 0; c < N; ++c)
                ch[c][i] *= g;

            channelStage.attackShaper.process (ch, N, i);
            channelStage.sustainShaper.process (ch, N, i);

            pre = 0.0f;
            for (int c = 0; c < N; ++c)
                pre = std::max (pre, std::abs (ch[c][i]));

            post = 0.0f;
            for (int c = 0; c < N; ++c)
            {
                ch[c][i] = channelDc.process (c, channelEq.processB (c, ch[c][i]));
                post = std::max (post, std::abs (ch[c][i]));
            }

            g = channelTailKeeper.step (pre, post);
            for (int c = 0; c < N; ++c)
                ch[c][i] *= g;
        }

        const float level = outputGain.getNextValue();
        for (int c = 0; c < N; ++c)
            ch[c][i] = ch[c][i] * level * wet + pan[c] * dryOut[c][i] * dry;

        if (limOn)
        {
            limiter.process (ch, N, i);
        }
        else
        {
            for (int c = 0; c < N; ++c)
            {
                auto& d = limiter.delay[c];
                const int32_t size = (int32_t) d.samples.size();
                if (size == 0)
                    continue;
                d.samples[(size_t) d.writeIndex] = ch[c][i];
                int32_t r = d.writeIndex - d.delaySamples;
                if (r < 0)
                    r += size;
                ch[c][i] = d.samples[(size_t) r];
                if (++d.writeIndex >= size)
                    d.writeIndex = 0;
            }
            holdLimiterAtRest();
        }
    }

    //==========================================================================
    listen.setMode ((int) read (values.satListen), satOn);
    listen.process (block, sat, bleedOut, N, n);

    flushAll (gateKeyFilter, highPass1, highPass2, bodyBell, nevadaTrough1, nevadaTrough2, nevadaShelf, stickBell,
              airShelf, chamberLowPass1, chamberLowPass2, transientSplit, channelEq, room, roomHighPass, channelLow,
              america, exciter, attackClick, sigh);

    meterOutput (block, N, n);
}

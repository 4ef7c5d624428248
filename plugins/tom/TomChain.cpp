#include "plugins/tom/TomProcessor.h"

#include <algorithm>
#include <cmath>

void TomProcessor::processChain (juce::AudioBuffer<float>& block, int offset)
{
    const int n = block.getNumSamples();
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

    // The tom's signal is published on its channel in every sub-block.
    int64_t pos = 0;
    const int N = beginSubBlock (block, offset, inputGain, sync, isOn (values.syncOn), pos);
    if (N <= 0)
        return;
    float* ch[2] = { block.getWritePointer (0), N > 1 ? block.getWritePointer (1) : nullptr };

    const bool satOn = isOn (values.satOn);
    receiver.receive (satOn, read (values.satSlot), read (values.satAmount), pos, n);

    const float roomGain = 1.6f * juce::square (std::clamp (roomAmount, 0.0f, 1.0f));
    float* dryOut[2] = { dryBuffer.getWritePointer (0), dryBuffer.getWritePointer (1) };

    //==========================================================================
    // First pass: from the microphone to the end of the Hit section.
    for (int i = 0; i < n; ++i)
    {
        for (int c = 0; c < N; ++c)
        {
            const float x = sync.alignDelay[c].processSample (receiver.clean (c, i, ch[c][i]));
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
            addSlam (slamComp, ch, N, i, slamAmount);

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
        // The chamber hears the send through its own 1 kHz low-pass.
        chamber.feed (roomHighPass, ch, N, n, roomSend, chamberBuffer, [this] (int c, float s) noexcept
                      { return chamberLowPass2.processSample (c, chamberLowPass1.processSample (c, s)); });
        roomActive = true;
    }

    //==========================================================================
    // Second pass: room, sigh, America, Channel, output stage and limiter.
    const bool channelOn = eqOn && last.channelAmount > 0.0f;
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
                setStereoWidth (r[0], r[1], width);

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
            limiter.process (ch, N, i);
        else
            limiter.processAtRest (ch, N, i);
    }

    //==========================================================================
    receiver.monitor (block, (int) read (values.satListen), satOn, N, n);

    flushAll (gateKeyFilter, highPass1, highPass2, bodyBell, nevadaTrough1, nevadaTrough2, nevadaShelf, stickBell,
              airShelf, chamberLowPass1, chamberLowPass2, transientSplit, channelEq, room, roomHighPass, channelLow,
              america, exciter, attackClick, sigh);

    meterOutput (block, N, n);
}

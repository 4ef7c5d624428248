/*
 * Runs the tom chain for one sub-block. It starts with the input trim and sync publishing, then
 * makes two passes over 64-sample chunks. The first pass goes from the satellite-cleaned
 * microphone through the high-passes, the gate, the bleed ducker, the EQ, Stick, the comp, Slam
 * and the Hit section. Between the passes the room send and the chamber are built once over the
 * whole sub-block. The second pass adds the room return and the sigh, then runs America, Channel,
 * the output and dry blend, and the limiter. Stereo runs on StereoPair values whose filter runners
 * write their state back, and other channel counts run sample by sample.
 */
#include "plugins/tom/TomProcessor.h"

#include <algorithm>
#include <cmath>

void TomProcessor::processChain (juce::AudioBuffer<float>& block, int offset)
{
    // The sample count of the block handed in; N below, from beginSubBlock, is used as the channel
    // count, and every loop runs over these n samples.
    const int n = block.getNumSamples();
    // Must come before any parameter or design is read below, so every switch and amount here sees
    // this sub-block's values.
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
    // With the Out stage off, wet is 1 and dry 0, so Mix does nothing; e.g. Mix 70 gives wet 0.7
    // and dry 0.3.
    const float wet = limOn ? 0.01f * read (values.mix) : 1.0f;
    const float dry = 1.0f - wet;
    const float roomAmount = 0.01f * read (values.revVolume);
    const float width = 0.01f * read (values.nasa);
    const float slamAmount = 0.01f * read (values.slam);

    // The tom's signal is published on its channel in every sub-block.
    int64_t pos = 0;
    // A non-positive result means nothing is processed for this sub-block: no stage runs and no
    // metering happens.
    const int N = beginSubBlock (block, offset, inputGain, sync, isOn (values.syncOn), pos);
    if (N <= 0)
        return;
    // In mono the second pointer is null; it is only touched in loops bounded by N or on the
    // stereo path.
    float* ch[2] = { block.getWritePointer (0), N > 1 ? block.getWritePointer (1) : nullptr };

    const bool satOn = isOn (values.satOn);
    // Prepares the satellite signal for the receiver.clean calls in the first pass, which subtract
    // it sample by sample.
    receiver.receive (satOn, read (values.satSlot), read (values.satAmount), pos, n);

    // Square law on the percentage, e.g. Room 50 gives 1.6 × 0.25 = 0.4 and Room 100 gives 1.6; at
    // 0 the whole room section is skipped.
    const float roomGain = 1.6f * juce::square (std::clamp (roomAmount, 0.0f, 1.0f));
    // Both channels are taken even in mono, so dryBuffer must hold two channels; only channels
    // below N are written.
    float* dryOut[2] = { dryBuffer.getWritePointer (0), dryBuffer.getWritePointer (1) };

    // In stereo both channels of every filter run as one pair (the same bits as per channel).
    const bool stereo = N == 2;
    // Both helpers read or write both channels, so they are only called on the stereo path.
    const auto load = [&ch] (int i) noexcept { return StereoPair::of (ch[0][i], ch[1][i]); };
    const auto store = [&ch] (int i, StereoPair p) noexcept
    {
        ch[0][i] = p.left();
        ch[1][i] = p.right();
    };

    // The chain runs stage by stage over chunks of the sub-block rather than sample by sample:
    // every stage still sees its samples in order and the arithmetic is the same, but the
    // processor gets independent work across samples instead of one long dependency chain.
    constexpr int chunk = 64;
    // Each array is indexed by i - start, from 0 to chunk - 1, and is reused by successive stages
    // of one chunk once the previous reader has finished.
    float peaks[chunk];   // per-sample levels a later stage of the same chunk reads
    float levels[chunk];
    float gains[chunk];
    float makeUp[chunk];  // the level keepers' gains

    //==========================================================================
    // First pass: from the microphone to the end of the Hit section.
    for (int start = 0; start < n; start += chunk)
    {
        // The last chunk can be short, e.g. n = 200 gives chunks of 64, 64, 64 and 8 samples.
        const int end = std::min (n, start + chunk);

        if (stereo)
        {
            // Bleed is removed before the alignment delay, so the subtraction works on the
            // unshifted microphone.
            for (int i = start; i < end; ++i)
                for (int c = 0; c < 2; ++c)
                    ch[c][i] = sync.alignDelay[c].processSample (receiver.clean (c, i, ch[c][i]));
            // The dry copy is taken after alignment but before any filtering, and it feeds the dry
            // blend, the sigh and the room gate in the second pass.
            for (int c = 0; c < 2; ++c)
                dryDelay[c].pushRun (ch[c] + start, dryOut[c] + start, end - start);

            // The runners hold each filter's running state for the chunk, and storeAll writes it
            // back so the next chunk continues where this one stopped.
            StereoBiquadRun hp1 (highPass1), hp2 (highPass2), key (gateKeyFilter);
            for (int i = start; i < end; ++i)
            {
                const StereoPair y = hp2.processPair (hp1.processPair (load (i)));
                store (i, y);
                // The key level is the larger of the two key-filtered channels, the same value the
                // mono path builds with std::max.
                peaks[i - start] = key.processPair (y).peak();
            }
            storeAll (hp1, hp2, key);

            // The gate's peaks were taken before this delay, so the gate hears each hit ahead of
            // the audio it acts on.
            for (int c = 0; c < 2; ++c)
                gateLookahead[c].pushRun (ch[c] + start, ch[c] + start, end - start);
        }
        else
        {
            for (int i = start; i < end; ++i)
            {
                float keyPeak = 0.0f;
                for (int c = 0; c < N; ++c)
                {
                    const float x = sync.alignDelay[c].processSample (receiver.clean (c, i, ch[c][i]));
                    dryOut[c][i] = dryDelay[c].push (x);
                    ch[c][i] = highPass2.processSample (c, highPass1.processSample (c, x));
                }

                for (int c = 0; c < N; ++c)
                {
                    keyPeak = std::max (keyPeak, std::abs (gateKeyFilter.processSample (c, ch[c][i])));
                    ch[c][i] = gateLookahead[c].push (ch[c][i]);
                }
                peaks[i - start] = keyPeak;
            }
        }

        // The gate uses the peaks of this chunk; after it and the ducker nothing reads them, so
        // the EQ below can overwrite the array.
        if (gateOn)
            gate.processRun (ch, N, start, end, peaks);

        // The ducker has no switch here and runs on every chunk.
        bleedDucker.processRun (ch, N, start, end);

        if (eqOn && stereo)
        {
            if (nevadaOn)
            {
                // The peaks hold the level after the body bell and the levels hold it after the
                // Nevada cuts; the keeper turns each pair into a make-up gain, so the trough
                // removes mud without lowering loudness.
                StereoBiquadRun bell (bodyBell), trough1 (nevadaTrough1), trough2 (nevadaTrough2), shelf (nevadaShelf);
                for (int i = start; i < end; ++i)
                {
                    const StereoPair y = bell.processPair (load (i));
                    peaks[i - start] = y.peak();
                    const StereoPair z = shelf.processPair (trough2.processPair (trough1.processPair (y)));
                    store (i, z);
                    levels[i - start] = z.peak();
                }
                storeAll (bell, trough1, trough2, shelf);

                nevadaKeeper.stepRun (peaks, levels, makeUp, end - start);
                for (int i = start; i < end; ++i)
                    store (i, load (i) * makeUp[i - start]);
            }
            else
            {
                StereoBiquadRun bell (bodyBell);
                for (int i = start; i < end; ++i)
                    store (i, bell.processPair (load (i)));
                bell.store();
            }

            if (stickOn)
            {
                StereoBiquadRun bell (stickBell), shelf (airShelf);
                for (int i = start; i < end; ++i)
                    store (i, shelf.processPair (bell.processPair (load (i))));
                storeAll (bell, shelf);

                // The exciter works on the signal after the stick bell and the air shelf.
                exciter.processPairs (ch, start, end);
            }
        }
        else if (eqOn)
        {
            for (int i = start; i < end; ++i)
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
                    // A per-sample make-up gain from the level before and after Nevada, matching
                    // the stereo stepRun.
                    g = nevadaKeeper.step (pre, post);
                }

                for (int c = 0; c < N; ++c)
                {
                    float v = y[c] * g;
                    if (stickOn)
                        v = airShelf.processSample (c, stickBell.processSample (c, v));
                    ch[c][i] = v;
                }
            }

            if (stickOn)
                for (int i = start; i < end; ++i)
                    exciter.process (ch, N, i);
        }

        // The attack click depends only on stickOn, so it still runs when the EQ switch is off.
        if (stickOn)
            for (int i = start; i < end; ++i)
                attackClick.process (ch, N, i);

        if (dynOn)
            comp.processRun (ch, N, start, end);

        // Slam has no switch of its own; any amount above zero adds the crushed copy.
        if (slamAmount > 0.0f)
            addSlamRun (slamComp, ch, N, start, end, slamAmount);

        if (transOn)
        {
            // Takes the level before both shapers as the keeper's reference, so the Hit section
            // shapes without changing loudness.
            for (int i = start; i < end; ++i)
            {
                float pre = 0.0f;
                for (int c = 0; c < N; ++c)
                    pre = std::max (pre, std::abs (ch[c][i]));
                peaks[i - start] = pre;
            }
            hitStage.attackShaper.processRun (ch, N, start, end);

            // The low part from the splitter goes through the sustain shaper, while the difference
            // x - split (the highs) stays in the channels and is added back afterwards.
            if (stereo)
            {
                // The split's high part waits in the channels while its low part is shaped.
                float low[2][chunk];
                float* lowRun[2] = { low[0], low[1] };
                StereoBiquadRun splitter (transientSplit);
                for (int i = start; i < end; ++i)
                {
                    const StereoPair x = load (i);
                    const StereoPair split = splitter.processPair (x);
                    store (i, x - split);
                    low[0][i - start] = split.left();
                    low[1][i - start] = split.right();
                }
                splitter.store();
                // The sustain shaper runs on the local low buffers, so its indices go from 0 to
                // end - start instead of start to end.
                hitStage.sustainShaper.processRun (lowRun, N, 0, end - start);

                for (int i = start; i < end; ++i)
                {
                    const StereoPair y = load (i) + StereoPair::of (low[0][i - start], low[1][i - start]);
                    store (i, y);
                    levels[i - start] = y.peak();
                }
                // Compares the level before the attack shaper with the level after the
                // recombination, giving a gain per sample.
                hitStage.keepRun (peaks, levels, makeUp, end - start);
                for (int i = start; i < end; ++i)
                    store (i, load (i) * makeUp[i - start]);
            }
            else
            {
                for (int i = start; i < end; ++i)
                {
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

                    const float g = hitStage.keep (peaks[i - start], post);
                    for (int c = 0; c < N; ++c)
                        ch[c][i] *= g;
                }
            }
        }
        else if (stereo)
        {
            // Keeps the split's state following the signal for when the section comes back.
            StereoBiquadRun splitter (transientSplit);
            for (int i = start; i < end; ++i)
                splitter.processPair (load (i));
            splitter.store();
        }
        else
        {
            for (int i = start; i < end; ++i)
                for (int c = 0; c < N; ++c)
                    transientSplit.processSample (c, ch[c][i]);
        }
    }

    //==========================================================================
    // Room send and chamber, once per sub-block.
    bool roomActive = false;
    // The send is built over the whole sub-block after the first pass has finished, so the chamber
    // processes it in one call.
    if (revOn && roomGain > 0.0f && stereo)
    {
        float* send[2] = { roomSend.getWritePointer (0), roomSend.getWritePointer (1) };
        float* chamberIn[2] = { chamberBuffer.getWritePointer (0), chamberBuffer.getWritePointer (1) };
        StereoBiquadRun hp1 (roomHighPass.first), hp2 (roomHighPass.second);
        StereoBiquadRun lp1 (chamberLowPass1), lp2 (chamberLowPass2);
        for (int i = 0; i < n; ++i)
        {
            // The send is the high-passed signal, and the chamber input is that send through the
            // two chamber low-passes.
            const StereoPair s = hp2.processPair (hp1.processPair (load (i)));
            send[0][i] = s.left();
            send[1][i] = s.right();
            const StereoPair f = lp2.processPair (lp1.processPair (s));
            chamberIn[0][i] = f.left();
            chamberIn[1][i] = f.right();
        }
        storeAll (hp1, hp2, lp1, lp2);

        chamber.process (chamberBuffer, n);
        roomActive = true;
    }
    else if (revOn && roomGain > 0.0f)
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
    float sighs[chunk];
    float pans[2][chunk];
    float roomOut[2][chunk];

    for (int start = 0; start < n; start += chunk)
    {
        const int end = std::min (n, start + chunk);

        for (int i = start; i < end; ++i)
        {
            const int k = i - start;
            // The sigh is driven only by the first channel of the delayed dry signal.
            sighs[k] = sigh.process (dryOut[0][i]);

            float dryPeak = 0.0f;
            for (int c = 0; c < N; ++c)
                dryPeak = std::max (dryPeak, std::abs (dryOut[c][i]));

            // The room gate opens on the dry level; while it is disabled the room passes at full
            // gain.
            gains[k] = roomGate.enabled ? roomGate.step (dryPeak) : 1.0f;

            // Both pan ramps advance on every sample even in mono, where the pans are held at 1
            // and the channels are not scaled.
            const float panL = panLeft.getNextValue();
            const float panR = panRight.getNextValue();
            pans[0][k] = N == 2 ? panL : 1.0f;
            pans[1][k] = N == 2 ? panR : 1.0f;
            if (N == 2)
            {
                ch[0][i] *= panL;
                ch[1][i] *= panR;
            }
        }

        if (roomActive)
        {
            for (int c = 0; c < N; ++c)
            {
                for (int i = start; i < end; ++i)
                    roomOut[c][i - start] = 0.8f * sighs[i - start] + sendIn[c][i];
                room.processBlock (c, roomOut[c], roomOut[c], end - start);
            }

            for (int i = start; i < end; ++i)
            {
                const int k = i - start;
                float r[2] {};
                for (int c = 0; c < N; ++c)
                    r[c] = roomOut[c][k] * (1.0f - chamberShare) + chamberShare * chamberOut[c][i] * 1.6f;

                // The width acts only on the room return; the dry tom keeps its own pan.
                if (N == 2)
                    setStereoWidth (r[0], r[1], width);

                for (int c = 0; c < N; ++c)
                    ch[c][i] += r[c] * roomGain * gains[k];
            }
        }

        for (int i = start; i < end; ++i)
        {
            const int k = i - start;
            // The sigh also goes straight into the output at 0.6, weighted by the pan; it is
            // skipped where it is exactly zero.
            if (sighs[k] != 0.0f)
                for (int c = 0; c < N; ++c)
                    ch[c][i] += 0.6f * sighs[k] * pans[c][k];
        }

        // America comes after the room and the sigh, so it colours them as well.
        if (americaOn && stereo)
        {
            StereoBiquadRun band0 (america.band[0]), band1 (america.band[1]), band2 (america.band[2]);
            for (int i = start; i < end; ++i)
                store (i, band2.processPair (band1.processPair (band0.processPair (load (i)))));
            storeAll (band0, band1, band2);
        }
        else if (americaOn)
        {
            for (int i = start; i < end; ++i)
                for (int c = 0; c < N; ++c)
                    ch[c][i] = america.processSample (c, ch[c][i]);
        }

        if (channelOn && stereo)
        {
            // The reference level is taken before channelLow, so the first keeper restores
            // loudness across both channelLow and bank A.
            for (int i = start; i < end; ++i)
                peaks[i - start] = load (i).peak();
            channelLow.processPairs (ch, start, end);

            {
                auto& a = channelEq.bankA;
                StereoBiquadRun a0 (a[0]), a1 (a[1]), a2 (a[2]), a3 (a[3]);
                for (int i = start; i < end; ++i)
                {
                    const StereoPair y = a3.processPair (a2.processPair (a1.processPair (a0.processPair (load (i)))));
                    store (i, y);
                    levels[i - start] = y.peak();
                }
                storeAll (a0, a1, a2, a3);
            }
            channelEqKeeper.stepRun (peaks, levels, makeUp, end - start);
            for (int i = start; i < end; ++i)
                store (i, load (i) * makeUp[i - start]);

            channelStage.attackShaper.processRun (ch, N, start, end);
            channelStage.sustainShaper.processRun (ch, N, start, end);

            {
                auto& b = channelEq.bankB;
                StereoBiquadRun b0 (b[0]), b1 (b[1]), b2 (b[2]), b3 (b[3]);
                for (int i = start; i < end; ++i)
                {
                    const StereoPair x = load (i);
                    // The reference for the second keeper is taken after the shapers and before
                    // bank B and the DC blocker.
                    peaks[i - start] = x.peak();
                    store (i, b3.processPair (b2.processPair (b1.processPair (b0.processPair (x)))));
                }
                storeAll (b0, b1, b2, b3);
            }
            {
                // The blocker is copied for the chunk and written back afterwards, so its state
                // carries over between chunks.
                DcBlocker dc = channelDc;
                for (int i = start; i < end; ++i)
                {
                    const StereoPair y = StereoPair::of (dc.process (0, ch[0][i]), dc.process (1, ch[1][i]));
                    store (i, y);
                    levels[i - start] = y.peak();
                }
                channelDc = dc;
            }
            channelTailKeeper.stepRun (peaks, levels, makeUp, end - start);
            for (int i = start; i < end; ++i)
                store (i, load (i) * makeUp[i - start]);
        }
        else if (channelOn)
        {
            for (int i = start; i < end; ++i)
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
        }

        for (int i = start; i < end; ++i)
        {
            // One output gain per sample. The processed part gets Level × wet, and the dry part is
            // the panned, aligned microphone before the filters, scaled by dry and unaffected by
            // Level.
            const float level = outputGain.getNextValue();
            for (int c = 0; c < N; ++c)
                ch[c][i] = ch[c][i] * level * wet + pans[c][i - start] * dryOut[c][i] * dry;
        }

        // The limiter runs after the dry blend, so the dry part is limited too; limOn decides
        // whether it acts.
        limiter.processBlock (ch, N, start, end, limOn);
    }

    //==========================================================================
    receiver.monitor (block, (int) read (values.satListen), satOn, N, n);

    // flushAll gets each filter and stage used above, the room and the sigh among them.
    flushAll (gateKeyFilter, highPass1, highPass2, bodyBell, nevadaTrough1, nevadaTrough2, nevadaShelf, stickBell,
              airShelf, chamberLowPass1, chamberLowPass2, transientSplit, channelEq, room, roomHighPass, channelLow,
              america, exciter, attackClick, sigh);

    // Padding and metering run on the finished block, after the monitor choice has been applied.
    padOutput (block, N);
    meterOutput (block, N, n);
}

/*
 * The top snare's signal chain for one sub-block. processChain reads the parameters and lets
 * beginSubBlock apply the input gain and the sync hub step; then it runs two passes. The first
 * pass aligns the input, cleans out satellite bleed and keeps that result in dryBuffer as the dry
 * copy. It then high-passes, ducks, equalises, compresses, shapes transients and adds Slam, after
 * which the chamber is fed once from the result. The second pass, in 64-sample chunks, adds the
 * Sigh and the room, then America, output gain with the dry/wet mix, and the limiter. Stereo
 * blocks run each stage over whole ranges as pairs; other channel counts take per-sample loops
 * through the same filters in the same order.
 */
#include "plugins/snare/SnareProcessor.h"

#include <algorithm>
#include <cmath>

void HalvoSnareProcessor::processChain (juce::AudioBuffer<float>& block, int offset)
{
    const int n = block.getNumSamples();
    updateParameters();

    // The hub step: while this snare holds channel 0 it publishes its trimmed input there, else
    // it follows the snare that does.
    int64_t pos = 0;
    // P is the number of channels processed this sub-block and pos is the position passed on to
    // the receiver; when P is zero or less the block is left untouched.
    const int P = beginSubBlock (block, offset, inputGain, sync, isOn (values.syncOn), pos);
    if (P <= 0)
        return;

    const bool eqOn = isOn (values.eqOn);
    const bool dynOn = isOn (values.dynOn);
    const bool transOn = isOn (values.transOn);
    const bool revOn = isOn (values.revOn);
    const bool limOn = isOn (values.limOn);
    const bool florOn = isOn (values.florOn);
    const bool crackOn = isOn (values.crackOn);
    const bool ameOn = isOn (values.ameOn);
    const bool hiDynOn = isOn (values.hiDynOn);
    const bool satOn = isOn (values.satOn);
    // The Mix knob only counts while the Out stage is on: with limOn off, wet is 1 and dry is 0.
    // At Mix 70, wet is 0.7 and dry 0.3.
    const float wet = limOn ? read (values.mix) * 0.01f : 1.0f;
    const float dry = 1.0f - wet;
    // A squared curve that is gentle low down: revVolume 50 gives 0.25 × 1.6 = 0.4, and 100 gives
    // 1.6.
    const float roomLevel = 1.6f * juce::square (std::clamp (read (values.revVolume) * 0.01f, 0.0f, 1.0f));
    const float width = read (values.nasa) * 0.01f;
    const float slamAmount = read (values.slam) * 0.01f;

    // ch[1] is null for a single channel, which is why the load and store lambdas below, which
    // always touch ch[1], are used only when P is 2.
    float* ch[2] = { block.getWritePointer (0), P > 1 ? block.getWritePointer (1) : nullptr };
    receiver.receive (satOn, read (values.satSlot), read (values.satAmount), pos, n);

    float* dryOut[2] = { dryBuffer.getWritePointer (0), dryBuffer.getWritePointer (1) };

    //==========================================================================
    // First pass: from the microphone to the Slam copy. Every stage hears only the signal and its
    // own state, so each runs over the whole sub-block in turn: the same arithmetic, but
    // independent work across samples instead of one long chain per sample.
    const bool stereo = P == 2;
    const auto load = [&ch] (int i) noexcept { return StereoPair::of (ch[0][i], ch[1][i]); };
    const auto store = [&ch] (int i, StereoPair p) noexcept
    {
        ch[0][i] = p.left();
        ch[1][i] = p.right();
    };

    if (stereo)
    {
        // dryOut keeps the aligned, cleaned input before any filtering; the room gate, the Sigh
        // gain and the dry side of the mix all read it later.
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c)
                dryOut[c][i] = sync.alignDelay[c].processSample (receiver.clean (c, i, ch[c][i]));

        // Each run works on its filter's state, and storeAll hands that state back so the next
        // sub-block continues where this one stopped.
        StereoBiquadRun hpA (highPassA), hpB (highPassB);
        for (int i = 0; i < n; ++i)
            store (i, hpB.processPair (hpA.processPair (StereoPair::of (dryOut[0][i], dryOut[1][i]))));
        storeAll (hpA, hpB);
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            for (int c = 0; c < P; ++c)
            {
                const float x = sync.alignDelay[c].processSample (receiver.clean (c, i, ch[c][i]));
                dryOut[c][i] = x;
                ch[c][i] = highPassB.processSample (c, highPassA.processSample (c, x));
            }
        }
    }

    // The ducker runs between the high passes and the equaliser, over every channel and the whole
    // sub-block.
    ducker.processRun (ch, P, 0, n);

    constexpr int chunk = 64;
    if (eqOn && stereo)
    {
        // A stage at a time over each chunk, every filter held in registers.
        for (int start = 0; start < n; start += chunk)
        {
            const int end = std::min (n, start + chunk);
            // pre and post hold the peaks before and after the Florida filters for each sample of
            // the chunk; the 64-sample chunk bounds their size on the stack.
            float pre[chunk], post[chunk];

            StereoBiquadRun body (bodyBell);
            if (florOn)
            {
                StereoBiquadRun f0 (floridaBell[0]), f1 (floridaBell[1]), f2 (floridaBell[2]), f3 (floridaBell[3]);
                StereoBiquadRun makeUp (floridaMakeUp);
                for (int i = start; i < end; ++i)
                {
                    const StereoPair b = body.processPair (load (i));
                    const StereoPair t = makeUp.processPair (f3.processPair (f2.processPair (f1.processPair (f0.processPair (b)))));
                    store (i, t);
                    pre[i - start] = b.peak();
                    post[i - start] = t.peak();
                }
                storeAll (f0, f1, f2, f3, makeUp);

                // The loudness match runs as a second loop over the chunk, scaling each sample by
                // a gain stepped from its own pre and post peak, so the Florida cut is matched
                // back in level.
                for (int i = start; i < end; ++i)
                    store (i, load (i) * floridaMatch.step (pre[i - start], post[i - start]));
            }
            else
            {
                for (int i = start; i < end; ++i)
                    store (i, body.processPair (load (i)));
            }
            // A new body run is built for each chunk, so its state must be stored at the end of
            // every chunk.
            body.store();

            if (crackOn)
            {
                StereoBiquadRun bell (crackBell), shelf (airShelf);
                for (int i = start; i < end; ++i)
                    store (i, shelf.processPair (bell.processPair (load (i))));
                storeAll (bell, shelf);
            }
        }
    }
    else if (eqOn)
    {
        for (int i = 0; i < n; ++i)
        {
            float t[2] {};
            float pre = 0.0f, post = 0.0f;
            for (int c = 0; c < P; ++c)
            {
                const float b = bodyBell.processSample (c, ch[c][i]);
                t[c] = b;
                if (florOn)
                {
                    float y = b;
                    for (auto& bell : floridaBell)
                        y = bell.processSample (c, y);
                    t[c] = floridaMakeUp.processSample (c, y);
                    pre = std::max (pre, std::abs (b));
                    post = std::max (post, std::abs (t[c]));
                }
            }

            // One match gain per sample, from the larger of the channels' peaks, which matches
            // what peak() gives the stereo path.
            const float g = florOn ? floridaMatch.step (pre, post) : 1.0f;

            for (int c = 0; c < P; ++c)
            {
                float v = t[c] * g;
                if (crackOn)
                    v = airShelf.processSample (c, crackBell.processSample (c, v));
                ch[c][i] = v;
            }
        }
    }

    // The exciter follows the Crack filters and only runs while both eqOn and crackOn are set.
    if (eqOn && crackOn && stereo)
        exciter.processPairs (ch, 0, n);
    else if (eqOn && crackOn)
        for (int i = 0; i < n; ++i)
            exciter.process (ch, P, i);

    if (dynOn && stereo)
    {
        bodyComp.processPairs (ch, 0, n);
        if (hiDynOn)
            crackComp.processPairs (ch, 0, n);
    }
    else if (dynOn)
    {
        for (int i = 0; i < n; ++i)
            bodyComp.process (ch, P, i);
        if (hiDynOn)
            for (int i = 0; i < n; ++i)
                crackComp.process (ch, P, i);
    }

    if (eqOn)
        for (int i = 0; i < n; ++i)
            hitTone.process (ch, P, i);

    if (transOn)
        for (int i = 0; i < n; ++i)
            transient.process (ch, P, i);

    // The parallel Slam copy works whatever the switches say.
    if (slamAmount > 0.0f)
        for (int i = 0; i < n; ++i)
            addSlam (slamComp, ch, P, i, slamAmount);

    //==========================================================================
    // Room send and chamber, once per sub-block; switched off, the room's tails are cut at once.
    const bool roomActive = revOn && roomLevel > 0.0f;
    // feed fills roomSendBuffer and chamberBuffer for the whole sub-block; when the room is
    // inactive, neither buffer is read below.
    if (roomActive)
        chamber.feed (roomHighPass, ch, P, n, roomSendBuffer, chamberBuffer);

    //==========================================================================
    // Second pass: Sigh, room, America, output level and mix, limiter.
    const float* send[2] = { roomSendBuffer.getReadPointer (0), roomSendBuffer.getReadPointer (1) };
    const float* chamberOut[2] = { chamberBuffer.getReadPointer (0), chamberBuffer.getReadPointer (1) };
    const bool americaOn = ameOn && eqOn;

    // In chunks, so that the room runs over each chunk at once.
    for (int start = 0; start < n; start += chunk)
    {
        const int end = std::min (n, start + chunk);
        // Per-chunk scratch, indexed by k = i - start, which keeps it within 64 entries.
        float sighGain[chunk], sighSample[2][chunk], gate[chunk], wet[2][chunk];

        if (stereo)
        {
            for (int i = start; i < end; ++i)
            {
                const int k = i - start;
                // The Sigh gain follows the first dry channel only, in both paths.
                sighGain[k] = sigh.gain (dryOut[0][i]);
                const float dryPeak = StereoPair::of (dryOut[0][i], dryOut[1][i]).peak();
                // The room gate is driven by the dry peak, so the hit opens it whatever the
                // processing has done to the signal.
                gate[k] = roomGate.enabled ? roomGate.step (dryPeak) : 1.0f;
            }

            StereoBiquadRun hp (sigh.highPass), lp (sigh.lowPass);
            for (int i = start; i < end; ++i)
            {
                const int k = i - start;
                const StereoPair y = lp.processPair (hp.processPair (load (i))) * sighGain[k];
                sighSample[0][k] = y.left();
                sighSample[1][k] = y.right();
            }
            storeAll (hp, lp);
        }
        else
        {
            for (int i = start; i < end; ++i)
            {
                const int k = i - start;
                const float s = sigh.gain (dryOut[0][i]);
                float dryPeak = 0.0f;
                for (int c = 0; c < P; ++c)
                {
                    sighSample[c][k] = s * sigh.filter (c, ch[c][i]);
                    dryPeak = std::max (dryPeak, std::abs (dryOut[c][i]));
                }
                sighGain[k] = s;
                gate[k] = roomGate.enabled ? roomGate.step (dryPeak) : 1.0f;
            }
        }

        if (roomActive)
            for (int c = 0; c < P; ++c)
            {
                for (int i = start; i < end; ++i)
                    wet[c][i - start] = 0.8f * sighSample[c][i - start] + send[c][i];
                room.processBlock (c, wet[c], wet[c], end - start);
            }

        for (int i = start; i < end; ++i)
        {
            const int k = i - start;
            if (roomActive)
            {
                float r[2] {};
                for (int c = 0; c < P; ++c)
                    r[c] = wet[c][k] * (1.0f - chamberShare) + chamberShare * chamberOut[c][i];

                if (P == 2)
                    setStereoWidth (r[0], r[1], width);

                for (int c = 0; c < P; ++c)
                    ch[c][i] += r[c] * roomLevel * gate[k];
            }

            // The Sigh plays whether or not the room is on; it reaches the room only while that is.
            if (sighGain[k] > 0.0f)
                for (int c = 0; c < P; ++c)
                    ch[c][i] += sighSample[c][k];
        }
    }

    if (americaOn && stereo)
    {
        StereoBiquadRun bell (americaBell);
        for (int i = 0; i < n; ++i)
            store (i, bell.processPair (load (i)));
        bell.store();
    }
    else if (americaOn)
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < P; ++c)
                ch[c][i] = americaBell.processSample (c, ch[c][i]);

    for (int i = 0; i < n; ++i)
    {
        // One smoothed output gain per sample, shared by every channel. With o = 1 and wet = 0.7,
        // each sample becomes 0.7 × processed + 0.3 × dry.
        const float o = outputGain.getNextValue();
        for (int c = 0; c < P; ++c)
            ch[c][i] = ch[c][i] * o * wet + dryOut[c][i] * dry;
    }

    // The limiter comes after the mix, so the dry share is limited too; limOn is passed so that it
    // can bypass.
    limiter.processBlock (ch, P, 0, n, limOn);

    //==========================================================================
    receiver.monitor (block, (int) read (values.satListen), satOn, P, n);

    flushAll (highPassA, highPassB, americaBell, bodyBell, floridaBell[0], floridaBell[1], floridaBell[2],
              floridaBell[3], floridaMakeUp, crackBell, airShelf, exciter, bodyComp, crackComp, room, sigh,
              roomHighPass);

    // Metering follows the padding, so the meters show the block as it leaves.
    padOutput (block, P);
    meterOutput (block, P, n);
}

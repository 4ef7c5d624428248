/*
 * Runs one sub-block of the overhead/room channel. processChain lays out the channels, sends the
 * pair on the satellite link and reads the snare and kick keys from the link. It then walks
 * 64-sample chunks through alignment, centring, EQ, dynamics, grit, ducking, glue, the
 * role-dependent slam or smash, transient, America, mono low and the dry/wet mix, ahead of the
 * limiter. setCenterTargets turns the centre analyser's lag into the two side delays once per
 * block, and the aligned pairs go back to that analyser at the end.
 */
#include "plugins/overhead-room/OverheadProcessor.h"

#include <algorithm>
#include <cmath>

void OverheadProcessor::setCenterTargets (bool active) noexcept
{
    const int d = centerBase;
    int lag = 0;

    // Off, the analyser is put back to noReference, which the editor's centre lamp reads. On but
    // not yet locked, the lag stays 0 and both sides wait centerBase.
    if (! active)
        centerAnalyser.state.store (virveli::SyncAnalyser::noReference, std::memory_order_relaxed);
    else if (centerAnalyser.state.load (std::memory_order_relaxed) == virveli::SyncAnalyser::locked)
        lag = std::clamp ((int) centerAnalyser.lag.load (std::memory_order_relaxed), -2 * d, 2 * d);

    // The earlier side waits for the later one; the correction is split between the two sides.
    const int half = lag / 2;
    // Integer halving truncates toward zero. With d = 10 and lag = 5, half = 2 and the delays are
    // 8 and 13, which are 5 apart; with lag = -5 they are 12 and 7. The ±2d clamp keeps both
    // delays between 0 and 2d.
    centerDelay[0].set (d - half, 1.0f);
    centerDelay[1].set (d + (lag - half), 1.0f);
}

void OverheadProcessor::processChain (juce::AudioBuffer<float>& block, int offset)
{
    const int n = block.getNumSamples();
    updateParameters();

    const bool eqOn = isOn (values.eqOn);
    const bool dynOn = isOn (values.dynOn);
    const bool misOn = isOn (values.misOn);
    const bool ridgeOn = isOn (values.ridgeOn);
    const bool ameOn = isOn (values.ameOn);
    const bool gritOn = isOn (values.gritOn);
    const bool duckOn = isOn (values.duckOn);
    const bool transOn = isOn (values.transOn);
    const bool satOn = isOn (values.satOn);
    const bool limOn = isOn (values.limOn);
    // With the Out stage off the mix is 1, so the dry term in the final mix drops out.
    const float mix = limOn ? 0.01f * read (values.mix) : 1.0f;
    const float slam = 0.01f * read (values.slam);
    const float steep = std::clamp (0.01f * read (values.steep), 0.0f, 1.0f);
    // The smash reaches its full blend at a Slam of 25 %; a Slam of 10 gives 0.4.
    const float smashBlend = std::clamp (4.0f * slam, 0.0f, 1.0f);

    // Channels laid out, trim, input meters, and this pair published on channel 4.
    int64_t pos = 0;
    // N is the channel count, and ch[1] stays null on mono. pos places the link reads and the hub
    // marks below.
    const int N = beginSubBlock (block, offset, inputGain, sync, isOn (values.syncOn), pos);
    if (N <= 0)
        return;
    float* ch[2] = { block.getWritePointer (0), N > 1 ? block.getWritePointer (1) : nullptr };

    transmitter.setSlotParameter (read (values.satSlot));
    // The pair is sent before any stage here, so the link carries the trimmed, unprocessed signal.
    if (satOn)
        transmitter.transmit (ch, N, n, pos, block.hasBeenCleared());

    // The centring needs both sides; off, or on one channel, both wait the neutral delay.
    const bool centerActive = isOn (values.centerOn) && N == 2;

    // The keys are read 6 ms ahead of the own signal as it leaves the alignment.
    bool snareRead = false, kickRead = false;
    if (duckOn)
    {
        const int64_t keyPos = pos + duckOffset - sync.maxLag - readDelay;
        snareRead = readChannel (0, keyPos, snareKey.data(), n, snareReadState, sampleRate);
        kickRead = readChannel (1, keyPos, kickKey.data(), n, kickReadState, sampleRate);
    }
    // Only the snare key is zeroed, because without a linked kick the kick buffer is never read;
    // the own kick band replaces it.
    if (! snareRead)
        std::fill_n (snareKey.begin(), n, 0.0f);
    snareLinked.store (snareRead, std::memory_order_relaxed);
    kickLinked.store (kickRead, std::memory_order_relaxed);

    setCenterTargets (centerActive);

    float* dry[2] = { dryBuffer.getWritePointer (0), dryBuffer.getWritePointer (1) };
    // own becomes the mean of the delayed inputs, for example half their sum on a pair.
    const float ownScale = 1.0f / (float) N;
    const bool overheadGritOn = gritOn && overheadGrit.isActive();
    const bool roomTubeOn = gritOn && roomTube.isActive();
    const bool eqMis = eqOn && misOn;
    const bool americaOn = eqOn && ameOn;

    // The Overhead Slam in parallel, against the Room smash.
    const auto slamOnCopies = [&] (float (&o)[2])
    {
        // The slam compressor works on copies, so o keeps its signal and gets 0.7 × slam of the
        // crushed copy added. At a slam of 0.5 that is 0.35 of it.
        float t[2] = { o[0], o[1] };
        float* tp[2] = { &t[0], &t[1] };
        slamCompressor.process (tp, N, 0);
        for (int c = 0; c < N; ++c)
            o[c] += 0.7f * slam * t[c];
    };

    // Stage by stage over chunks of the sub-block: every stage hears only the signal, its own state
    // and the per-sample values kept below, so the arithmetic is the one of a sample-by-sample chain.
    constexpr int chunk = 64;
    for (int start = 0; start < n; start += chunk)
    {
        const int end = std::min (n, start + chunk);
        // Per-sample values from the first pass, read at i - start by the later passes of the same
        // chunk.
        float role[chunk], snareGains[chunk], kickGains[chunk];

        for (int i = start; i < end; ++i)
        {
            const int k = i - start;

            // Input delay and hub alignment.
            float own = 0.0f;
            for (int c = 0; c < N; ++c)
            {
                // own is taken after the input delay but before the hub alignment.
                const float d = inputDelay[c].push (ch[c][i]);
                own += d;
                ch[c][i] = sync.alignDelay[c].processSample (d);
            }

            // The snare duck is stepped even with the duck off; with no key read it sees zeros and
            // its envelopes decay.
            snareGains[k] = snareDuck.process (snareKey[(size_t) i]);

            // Without a kick on the link the kick duck keys on this microphone's own kick band.
            float kickKeySample = ownKickBand.processSample (0, own * ownScale);
            // ownKickBand is stepped every sample, even while the linked kick replaces its output.
            if (kickRead)
                kickKeySample = kickBand.processSample (0, kickKey[(size_t) i]);
            kickGains[k] = kickDuck.process (kickKeySample);

            if (centerActive)
            {
                // The analyser gets the pair after the hub alignment but before the centring
                // delays it corrects.
                centerFeed[0][(size_t) i] = ch[0][i];
                centerFeed[1][(size_t) i] = ch[1][i];
            }

            for (int c = 0; c < N; ++c)
            {
                ch[c][i] = centerDelay[c].processSample (ch[c][i]);
                // The dry copy is taken after the centring, so the final mix blends it in time
                // with the processed pair.
                dry[c][i] = ch[c][i];
            }

            const float r = roleRamp.getNextValue();
            role[k] = r;

            if (r > 0.0f)
                roomSend.process (ch, N, i, r);
        }

        if (eqOn)
            for (int c = 0; c < N; ++c)
                for (int i = start; i < end; ++i)
                {
                    // Steep crossfades between one high-pass stage and two in series. At 0 the
                    // first stage is used alone, at 0.5 the output lies halfway, and at 1 it is
                    // the full cascade.
                    const float h1 = westStage1.processSample (c, ch[c][i]);
                    const float h2 = westStage2.processSample (c, h1);
                    ch[c][i] = h1 + steep * (h2 - h1);
                }

        for (int i = start; i < end; ++i)
            rockiesBand.process (ch, N, i);
        for (int i = start; i < end; ++i)
            kansasBand.process (ch, N, i);

        if (eqMis)
            for (int i = start; i < end; ++i)
            {
                float v[2] {};
                float pre = 0.0f, post = 0.0f;
                for (int c = 0; c < N; ++c)
                {
                    v[c] = mississippiPeak.processSample (c, valleyPeak.processSample (c, ch[c][i]));
                    pre = std::max (pre, std::abs (ch[c][i]));
                    post = std::max (post, std::abs (v[c]));
                }
                // One gain from the peak of both channels before and after the two cuts keeps the
                // level and the stereo balance.
                const float g = eqLevelKeeper.step (pre, post);
                for (int c = 0; c < N; ++c)
                    ch[c][i] = g * v[c];
            }

        if (dynOn)
        {
            for (int i = start; i < end; ++i)
                harshBand.process (ch, N, i);
            for (int i = start; i < end; ++i)
                washBand.process (ch, N, i);
        }

        if (eqOn)
        {
            if (ridgeOn)
                processInSeries (ch, N, start, end, blueRidgePeak, airShelf);
            // The East stages run whenever the EQ is on; Blue Ridge and Air run only with their
            // own switch.
            processInSeries (ch, N, start, end, eastStage1, eastStage2);
        }

        if (overheadGritOn)
            for (int i = start; i < end; ++i)
            {
                const float r = role[i - start];
                // Overhead (r = 0) saturates fully. Between roles the grit is blended by 1 - r, so
                // r = 0.25 keeps 75 % of it. A full Room skips this grit.
                if (r <= 0.0f)
                {
                    for (int c = 0; c < N; ++c)
                        ch[c][i] = overheadGrit.processSample (c, ch[c][i]);
                }
                else if (r < 1.0f)
                {
                    const float q[2] = { ch[0][i], ch[N - 1][i] };
                    for (int c = 0; c < N; ++c)
                        ch[c][i] += (1.0f - r) * (overheadGrit.processSample (c, q[c]) - ch[c][i]);
                }
            }

        if (duckOn)
            for (int c = 0; c < N; ++c)
                for (int i = start; i < end; ++i)
                {
                    // The snare gain scales the whole sample, while the kick gain removes only its
                    // low-passed part. A kick gain of 0.5 takes away half of the low band.
                    const float s = snareGains[i - start] * ch[c][i];
                    ch[c][i] = s - (1.0f - kickGains[i - start]) * duckLowPass.processSample (c, s);
                }

        // Stepped every sample; it returns at once while its amount is 0 or less.
        for (int i = start; i < end; ++i)
            glueCompressor.process (ch, N, i);

        for (int i = start; i < end; ++i)
        {
            const float r = role[i - start];
            if (r <= 0.0f)
            {
                if (slam > 0.0f)
                {
                    // On mono ch[N - 1] is channel 0 again, so both copies are always filled.
                    float o[2] = { ch[0][i], ch[N - 1][i] };
                    slamOnCopies (o);
                    for (int c = 0; c < N; ++c)
                        ch[c][i] = o[c];
                }
            }
            else
            {
                float o[2] = { ch[0][i], ch[N - 1][i] };
                if (r < 1.0f && slam > 0.0f)
                    slamOnCopies (o);

                // The smash runs on every room sample, even at Slam 0, where smashBlend is 0 and
                // its gain becomes 1.
                const float gain = 1.0f + (smashCompressor.process (ch, N, i) - 1.0f) * smashBlend;
                for (int c = 0; c < N; ++c)
                {
                    float m = gain * ch[c][i];
                    if (roomTubeOn)
                        m = roomTube.processSample (c, m);
                    // A full Room takes the smashed m alone; between roles r fades from the
                    // overhead result o toward m.
                    ch[c][i] = r >= 1.0f ? m : o[c] + r * (m - o[c]);
                }
            }
        }

        if (transOn)
            for (int i = start; i < end; ++i)
                transient.process (ch, N, i);

        if (americaOn)
            for (int c = 0; c < N; ++c)
                for (int i = start; i < end; ++i)
                {
                    const float r = role[i - start];
                    const float x = ch[c][i];
                    // Overhead uses the America block, a full Room uses the tilt, and in between
                    // both run and r blends them. Each filter's state advances only while it is
                    // used.
                    if (r <= 0.0f)
                    {
                        ch[c][i] = americaBlock.processSample (c, x);
                    }
                    else
                    {
                        const float b = tilt.processSample (c, x);
                        if (r >= 1.0f)
                        {
                            ch[c][i] = b;
                        }
                        else
                        {
                            const float a = americaBlock.processSample (c, x);
                            ch[c][i] = a + r * (b - a);
                        }
                    }
                }

        for (int i = start; i < end; ++i)
            monoLow.process (ch, N, i);

        for (int i = start; i < end; ++i)
        {
            const float r = role[i - start];
            const float level = outputGain.getNextValue();
            for (int c = 0; c < N; ++c)
            {
                float d = dry[c][i];
                // dryGrit is stepped only while the role is above 0 and the room tube is on, the
                // same condition the tube runs under. It is blended in by r like the wet path.
                if (r > 0.0f && roomTubeOn)
                {
                    const float gritted = dryGrit.process (c, d);
                    d = r >= 1.0f ? gritted : d + r * (gritted - d);
                }
                // A mix of 0.3 gives 70 % dry plus 30 % of the processed sample scaled by the
                // output level.
                ch[c][i] = d * (1.0f - mix) + mix * (level * ch[c][i]);
            }
        }
    }

    // The limiter sees the mixed sub-block, so the ceiling holds for the dry part too.
    limiter.processBlock (ch, N, 0, n, limOn);

    // The pairs go to the analyser's queue in one piece: what does not fit is dropped. They left the
    // hub alignment, so the hub's marks of its snare hits stand maxLag further back (a lag still to
    // be found lies within the centring's reach of them).
    if (centerActive)
    {
        const bool marked = readHubMarks (pos - readDelay - sync.maxLag, centerMarks.data(), n);
        centerAnalyser.pushPairs (centerFeed[0].data(), centerFeed[1].data(), marked ? centerMarks.data() : nullptr, n);
    }

    // The filter states of the stages are flushed once per block, after the last sample.
    flushAll (westStage1, westStage2, eastStage1, eastStage2, mississippiPeak, valleyPeak, blueRidgePeak, airShelf,
              ownKickBand, kickBand, duckLowPass, rockiesBand, kansasBand, harshBand, washBand, glueCompressor,
              americaBlock, monoLow, roomSend, smashCompressor, roomTube.lowPass, dryGrit, tilt);

    padOutput (block, N);
    meterOutput (block, N, n);
}

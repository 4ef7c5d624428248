/*
 * Runs the kick channel's audio for one sub-block. processChain reads the switches and knob values
 * into a SubBlock, lets beginSubBlock set the channel count and stream position, and fetches the
 * hub's snare signal and the satellite input. It then hands the buffer to runMainChain and
 * runRoomAndOutput in that order, followed by monitoring, padding, publishing and metering.
 * runMainChain writes the dryTap buffer, and runRoomAndOutput reads it back for the dry/wet blend.
 * snareBlock is filled before runMainChain and feeds the snare duck inside it. publishOutput
 * averages the finished channels onto a shared channel that other instances can read.
 */
#include "plugins/kick/KickProcessor.h"

#include <algorithm>
#include <cmath>

void KickProcessor::processChain (juce::AudioBuffer<float>& block, int offset)
{
    const int n = block.getNumSamples();
    updateParameters();

    SubBlock s {};
    s.eqOn = isOn (values.eqOn);
    s.gateOn = isOn (values.gateOn);
    s.dynOn = isOn (values.dynOn);
    s.transOn = isOn (values.transOn);
    s.revOn = isOn (values.revOn);
    s.limOn = isOn (values.limOn);
    s.texOn = isOn (values.texOn);
    s.clickOn = isOn (values.clickOn);
    s.ameOn = isOn (values.ameOn);
    s.blast = isOn (values.blast);
    s.satOn = isOn (values.satOn);
    // The Out switch also governs the blend. With it off, wet is 1, so the dry tap drops out of
    // the mix. With it on, a mix of 75 gives wet 0.75.
    s.wet = s.limOn ? 0.01f * read (values.mix) : 1.0f;
    // Knob percentages become 0..1 fractions. A revVolume of 50 gives 0.5, which runRoomAndOutput
    // then squares into the room gain.
    s.roomLevel = 0.01f * read (values.revVolume);
    s.width = 0.01f * read (values.nasa);
    s.slam = 0.01f * read (values.slam);

    // In blast a fresh beater attack may start a new hit within the detectors' refractory time.
    click.onset.keyed = knockPath.onset.keyed = snap.onset.keyed = s.blast;

    // The kick's own signal goes out on channel 1 in every sub-block.
    int64_t pos = 0;
    // beginSubBlock returns the channel count used for the rest of the block and sets pos, the
    // stream position used for every shared-channel read and write. A count of zero or less ends
    // the call with no chain run.
    const int N = beginSubBlock (block, offset, inputGain, sync, isOn (values.syncOn), pos);
    if (N <= 0)
        return;
    // A mono block leaves the second pointer null, and the stereo-only paths below test for two
    // channels before pairing them.
    float* ch[2] = { block.getWritePointer (0), N > 1 ? block.getWritePointer (1) : nullptr };

    // The hub's signal, read the duck's lookahead ahead of where the main signal is in the duck.
    snareReadOk = readChannel (0, pos + snareDuck.lookahead - getChainDelay(), snareBlock.data(), n, snareRead, sampleRate);

    // Satellite data is taken in before runMainChain, whose per-sample receiver.clean call removes
    // the linked mic's bleed from the input.
    receiver.receive (s.satOn, read (values.satSlot), read (values.satAmount), pos, n);

    runMainChain (ch, N, n, pos, s);
    runRoomAndOutput (ch, N, n, s);

    // Listen monitoring is applied only after the chain, room and limiter have written the output.
    receiver.monitor (block, (int) read (values.satListen), s.satOn, N, n);
    padOutput (block, N);
    // publishOutput reads the same channel pointers after padOutput has run, so the shared channel
    // carries what the block now holds.
    publishOutput (ch, N, n, pos);

    flushAll (subShelf, thumpBell, texasCut[0], texasCut[1], texasCut[2], texasCut[3], texasCut[4], texasShelf,
              channelShelf, channelPeak, snap, room, roomHighPass, america, click, knockPath, snareDuck);

    meterOutput (block, N, n);
}

// Runs input cleanup, gate, EQ, snare duck and the click layers chunk by chunk, then the
// compressor, slam and transient shaper over the whole sub-block. Here n counts samples and N
// counts channels.
void KickProcessor::runMainChain (float* const* ch, int N, int n, int64_t pos, const SubBlock& s) noexcept
{
    const int64_t chainDelay = getChainDelay();
    // dryTap receives the signal after the gate lookahead and before the gate. runRoomAndOutput
    // blends it back as the dry part of the mix.
    float* dry[2] = { dryTap.getWritePointer (0), dryTap.getWritePointer (1) };
    const bool stereo = N == 2;
    // load and store pack and unpack both channels at once, so they are used only on the stereo
    // paths.
    const auto load = [ch] (int k) noexcept { return StereoPair::of (ch[0][k], ch[1][k]); };
    const auto store = [ch] (int k, StereoPair p) noexcept
    {
        ch[0][k] = p.left();
        ch[1][k] = p.right();
    };

    // In chunks, a stage at a time where a stage hears only the signal and its own state. The
    // input and the detectors' early view of it are kept per chunk, so the stages that share state
    // (the hit log and the snare duck, each detector and its layer) still meet sample by sample.
    constexpr int chunk = 64;
    // input keeps the raw samples before bleed removal, and the snare duck logs kick hits from it.
    // early keeps them after removal and alignment but before the gate lookahead, and the layer
    // detectors read it.
    float input[2][chunk], early[2][chunk];
    float pre[chunk], post[chunk];
    const float* inputs[2] = { input[0], input[1] };
    const float* earlies[2] = { early[0], early[1] };

    // With n = 150 the chunks are 0-64, 64-128 and 128-150. Indices into input, early, pre, post
    // and duck are k - start.
    for (int start = 0; start < n; start += chunk)
    {
        const int end = std::min (n, start + chunk);

        for (int k = start; k < end; ++k)
        {
            // Bleed removal, then the lag correction towards the hub.
            for (int c = 0; c < N; ++c)
            {
                input[c][k - start] = ch[c][k];
                ch[c][k] = sync.alignDelay[c].processSample (receiver.clean (c, k, ch[c][k]));
                early[c][k - start] = ch[c][k];
            }

            // Its hit marks are by the sample's place in the sub-block.
            if (s.blast)
                blastDetector.detect (ch, N, k);

            float key = 0.0f;
            for (int c = 0; c < N; ++c)
            {
                // From here on the main path lags the early view by the gate lookahead, which is
                // what lets the detectors act ahead of it.
                ch[c][k] = gateLookahead[c].push (ch[c][k]);
                dry[c][k] = ch[c][k];
                // The gate key is the louder channel's magnitude: samples 0.3 and -0.5 give a key
                // of 0.5.
                key = std::max (key, std::abs (ch[c][k]));
            }

            if (s.gateOn)
            {
                gate.process (ch, N, k, key);
            }
            else
            {
                // Only the detectors move, so the gate starts from the right state when switched on.
                gate.fastEnv = dynamics::follow (gate.fastEnv, key, gate.fastAttack, gate.fastRelease);
                gate.slowEnv = dynamics::follow (gate.slowEnv, key, gate.slowAttack, gate.slowRelease);
            }
        }

        bleedDucker.processRun (ch, N, start, end);

        // Each StereoBiquadRun copies a filter's state, runs the chunk, and has its state written
        // back by storeAll. The inner braces end the runs before the keeper loop uses pre and
        // post.
        if (s.eqOn && stereo)
        {
            {
                StereoBiquadRun shelf (subShelf), bell (thumpBell);
                for (int k = start; k < end; ++k)
                {
                    const StereoPair x = load (k);
                    const StereoPair y = bell.processPair (shelf.processPair (x));
                    store (k, y);
                    // pre and post hold each sample's peak before and after the EQ, and the keeper
                    // turns the pair into a loudness-keeping gain.
                    pre[k - start] = x.peak();
                    post[k - start] = y.peak();
                }
                storeAll (shelf, bell);
            }
            for (int k = start; k < end; ++k)
            {
                const float low = lowKeeper.step (pre[k - start], post[k - start]);
                // lowKeeper steps on every sample even while lowEqActive is false, so its state
                // keeps tracking and only the gain is skipped.
                if (lowEqActive)
                    store (k, load (k) * low);
            }

            // Texas runs only inside the EQ branches, so it needs eqOn as well as texOn. Its
            // keeper gain is always applied, with no lowEqActive-style check.
            if (s.texOn)
            {
                {
                    StereoBiquadRun c0 (texasCut[0]), c1 (texasCut[1]), c2 (texasCut[2]), c3 (texasCut[3]),
                                    c4 (texasCut[4]), shelf (texasShelf);
                    for (int k = start; k < end; ++k)
                    {
                        const StereoPair x = load (k);
                        const StereoPair y = shelf.processPair (c4.processPair (c3.processPair (c2.processPair (
                            c1.processPair (c0.processPair (x))))));
                        store (k, y);
                        pre[k - start] = x.peak();
                        post[k - start] = y.peak();
                    }
                    storeAll (c0, c1, c2, c3, c4, shelf);
                }
                for (int k = start; k < end; ++k)
                    store (k, load (k) * texasKeeper.step (pre[k - start], post[k - start]));
            }
        }
        else if (s.eqOn)
        {
            for (int k = start; k < end; ++k)
            {
                float y[2] {};
                // The mono path goes one sample at a time. keep runs the lambda per channel into y
                // and returns the keeper gain for that sample.
                const float low = lowKeeper.keep (ch, N, k, y, [this] (int c, float x)
                                                  { return thumpBell.processSample (c, subShelf.processSample (c, x)); });
                for (int c = 0; c < N; ++c)
                    ch[c][k] = lowEqActive ? y[c] * low : y[c];

                if (s.texOn)
                {
                    const float g = texasKeeper.keep (ch, N, k, y, [this] (int c, float x)
                    {
                        for (auto& cut : texasCut)
                            x = cut.processSample (c, x);
                        return texasShelf.processSample (c, x);
                    });
                    for (int c = 0; c < N; ++c)
                        ch[c][k] = y[c] * g;
                }
            }
        }

        if (stereo)
        {
            float duck[chunk];
            for (int k = start; k < end; ++k)
            {
                // Element k of snareBlock is the hub at pos + k + lookahead - chainDelay. That is
                // one lookahead ahead of the position duckStep receives, while kick hits are
                // logged at pos + k from the raw input.
                snareDuck.logKickHit (inputs, N, k - start, pos + k);
                duck[k - start] = snareDuck.duckStep (pos + k - chainDelay, snareBlock[(size_t) k]);
            }
            snareDuck.bandsRun (ch, start, end, duck);

            if (! body.disabled)
                body.processRun (ch, start, end);
        }
        else
        {
            for (int k = start; k < end; ++k)
            {
                snareDuck.logKickHit (inputs, N, k - start, pos + k);
                snareDuck.process (ch, N, k, pos + k - chainDelay, snareBlock[(size_t) k]);
            }

            if (! body.disabled)
                for (int k = start; k < end; ++k)
                    body.process (ch, N, k);
        }

        // Each layer's detector (hearing each hit a lookahead before the main path does) meets its
        // own burst sample by sample; a layer hears the layers before it.
        if (stereo)
        {
            // levels and keys are reused by click, knockPath and snap in turn. Each levelsOf call
            // overwrites them for the chunk from the early view, and inputPeaks carries the early
            // stereo peak.
            float levels[chunk], keys[chunk], inputPeaks[chunk];
            for (int k = start; k < end; ++k)
                inputPeaks[k - start] = StereoPair::of (early[0][k - start], early[1][k - start]).peak();

            click.levelsOf (earlies, N, end - start, levels, keys);
            // Click and knock take clickOn as an argument rather than being skipped, and snap
            // detects on every sample but renders only when switched on, so all three detectors
            // keep tracking while the switch is off.
            click.runPairs (ch, start, end, levels, keys, inputPeaks, s.clickOn);
            knockPath.levelsOf (earlies, N, end - start, levels, keys);
            knockPath.runPairs (ch, start, end, levels, keys, inputPeaks, s.clickOn);

            snap.levelsOf (earlies, N, end - start, levels, keys);
            for (int k = start; k < end; ++k)
            {
                snap.detectFrom (levels[k - start], keys[k - start]);
                if (s.clickOn)
                    snap.render (ch, N, k);
            }
        }
        else
        {
            // Each layer finishes the whole chunk before the next starts, so knock processes a
            // chunk that click has already written.
            for (int k = start; k < end; ++k)
            {
                const int e = k - start;
                click.detect (earlies, N, e);
                if (s.clickOn)
                    click.render (ch, N, k);
            }
            for (int k = start; k < end; ++k)
            {
                const int e = k - start;
                knockPath.detect (earlies, N, e);
                if (s.clickOn)
                    knockPath.render (ch, N, k);
            }
            for (int k = start; k < end; ++k)
            {
                snap.detect (earlies, N, k - start);
                if (s.clickOn)
                    snap.render (ch, N, k);
            }
        }
    }

    // The stages below hear only the signal and their own state: each runs over the whole
    // sub-block in turn (the same arithmetic, but independent work across samples).
    if (s.dynOn)
        for (int k = 0; k < n; ++k)
            comp.process (ch, N, k);

    // Slam has no switch; a slam of 0 skips the stage entirely.
    if (s.slam > 0.0f)
        for (int k = 0; k < n; ++k)
            addSlam (slamComp, ch, N, k, s.slam);

    if (s.transOn)
        for (int k = 0; k < n; ++k)
            transient.process (ch, N, k);
}

// Adds the room, then applies America and the channel EQ, the blast cut, the output level with the
// dry/wet blend, and finally the limiter, which therefore limits the dry part too.
void KickProcessor::runRoomAndOutput (float* const* ch, int N, int n, const SubBlock& s) noexcept
{
    // The room and the chamber are fed from one 300 Hz high-passed send.
    const float roomGain = 1.6f * juce::square (std::clamp (s.roomLevel, 0.0f, 1.0f));
    // The room level is squared and scaled: revVolume 50 gives 1.6 * 0.25 = 0.4, and 100 gives
    // 1.6. With revOn off or a level of 0, both the feed and the room loop are skipped.
    const bool roomActive = s.revOn && roomGain > 0.0f;
    if (roomActive)
        chamber.feed (roomHighPass, ch, N, n, roomSend, chamberBuffer);

    const float* send[2] = { roomSend.getReadPointer (0), roomSend.getReadPointer (1) };
    const float* chamberOut[2] = { chamberBuffer.getReadPointer (0), chamberBuffer.getReadPointer (1) };
    const float* dry[2] = { dryTap.getReadPointer (0), dryTap.getReadPointer (1) };
    // America needs eqOn as well as ameOn.
    const bool americaOn = s.ameOn && s.eqOn;

    constexpr int roomChunk = 64;
    // roomActive sits in the loop condition, so an inactive room runs no chunks.
    for (int start = 0; roomActive && start < n; start += roomChunk)
    {
        const int end = std::min (n, start + roomChunk);
        float wet[2][roomChunk];
        for (int c = 0; c < N; ++c)
            room.processBlock (c, send[c] + start, wet[c], end - start);

        for (int k = start; k < end; ++k)
        {
            float r[2] {};
            float key = 0.0f;
            for (int c = 0; c < N; ++c)
            {
                // Each room sample is 70 % room and 30 % chamber, and the gate key is taken from
                // the high-passed send.
                r[c] = wet[c][k - start] * 0.7f + chamberOut[c][k] * 0.3f;
                key = std::max (key, std::abs (send[c][k]));
            }
            if (N == 2)
                setStereoWidth (r[0], r[1], s.width);

            // The room opens on the high-passed dry hits.
            const float g = roomGain * (roomGate.enabled ? roomGate.step (key) : 1.0f);
            for (int c = 0; c < N; ++c)
                ch[c][k] += r[c] * g;
        }
    }

    // Stereo uses the paired biquad runs, and mono takes the per-sample branch below. Both apply
    // the same order: America bands, then shelf, then peak.
    if (N == 2 && (americaOn || s.eqOn))
    {
        const auto load = [ch] (int k) noexcept { return StereoPair::of (ch[0][k], ch[1][k]); };
        const auto store = [ch] (int k, StereoPair p) noexcept
        {
            ch[0][k] = p.left();
            ch[1][k] = p.right();
        };

        if (americaOn)
        {
            StereoBiquadRun band0 (america.band[0]), band1 (america.band[1]), band2 (america.band[2]);
            for (int k = 0; k < n; ++k)
                store (k, band2.processPair (band1.processPair (band0.processPair (load (k)))));
            storeAll (band0, band1, band2);
        }
        if (s.eqOn)
        {
            StereoBiquadRun shelf (channelShelf), peak (channelPeak);
            for (int k = 0; k < n; ++k)
                store (k, peak.processPair (shelf.processPair (load (k))));
            storeAll (shelf, peak);
        }
    }
    else
    {
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < N; ++c)
            {
                float x = ch[c][k];
                if (americaOn)
                    x = america.processSample (c, x);
                if (s.eqOn)
                    x = channelPeak.processSample (c, channelShelf.processSample (c, x));
                ch[c][k] = x;
            }
    }

    // The blast cut comes after all EQ and before the output level.
    if (s.blast)
        for (int k = 0; k < n; ++k)
            blastDetector.applyCut (ch, N, k);

    for (int k = 0; k < n; ++k)
    {
        // The dry tap is in time with the processed signal: nothing after the tap delays it.
        const float level = outputGain.getNextValue();
        for (int c = 0; c < N; ++c)
            ch[c][k] = ch[c][k] * level * s.wet + dry[c][k] * (1.0f - s.wet);
    }

    // The limiter comes after the blend, so with limOn its ceiling covers the dry signal as well.
    limiter.processBlock (ch, N, 0, n, s.limOn);
}

// What leaves the plug-in, as the drum bus reads it: the average of the channels on channel 5,
// while this instance holds the channel.
void KickProcessor::publishOutput (const float* const* ch, int N, int n, int64_t pos) noexcept
{
    // The held flag is stored on every call, so it drops to 0 as soon as claimChannel fails.
    const bool held = claimChannel (outputChannel, kickChannelId);
    kickChannelHeld.store (held ? 1 : 0, std::memory_order_relaxed);
    if (! held)
        return;

    float* mono = bodyScratch.data();
    float peak = 0.0f;
    for (int k = 0; k < n; ++k)
    {
        float sum = 0.0f;
        for (int c = 0; c < N; ++c)
            sum += ch[c][k];
        // Averages the channels: 0.4 and 0.2 give 0.3. max(1, N) keeps a zero count from dividing
        // by zero.
        mono[k] = sum / (float) std::max (1, N);
        peak = std::max (peak, std::abs (mono[k]));
    }
    // peak is measured on the averaged signal that is written, not on either channel.
    writeChannel (outputChannel, pos, mono, n, peak);
}

/*
 * Aligns this instance's signal to a hub instance. Each block, SyncEngine mixes the input to mono
 * and publishes it on its own channel. As the hub, it claims channel 0 and publishes its signal
 * with HitMarker's marks. Otherwise it reads the hub readDelay behind the timeline, pairs that
 * with its own signal held back by the same amount, and feeds the SyncAnalyser. A measured or
 * restored lock sets the alignment lines to delay maxLag - lag with the polarity as gain.
 * lockToSave and the ValueTree helpers keep that lock as a lag at 48 kHz.
 */
#include "engine/link/SyncEngine.h"

#include "engine/dsp/FiniteSamples.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

int roundHalfEven (double x) noexcept
{
    // Under the default rounding mode, ties go to even: 2.5 gives 2 and 3.5 gives 4.
    return (int) std::nearbyint (x);
}

int32_t lagAt48k (int32_t lag, double fs) noexcept
{
    // Example: 100 samples at 44.1 kHz gives 108.84, so 109.
    return roundHalfEven ((double) lag * 48000.0 / fs);
}
} // namespace

//==============================================================================
void CrossfadeDelay::prepare (int maxLag, int fadeSamples)
{
    // Delays 0..2 * maxLag fit. The initial delay maxLag is the centre, meaning no correction,
    // which leaves room for lags of either sign.
    buffer.assign ((size_t) (std::max (0, 2 * maxLag) + 4), 0.0f);
    writeIndex = 0;
    fadeRemaining = 0;
    fadeLength = fadeSamples;
    delay = previousDelay = std::clamp (maxLag, 0, (int) buffer.size() - 1);
    previousGain = gain = 1.0f;
}

void CrossfadeDelay::set (int d, float g) noexcept
{
    d = std::clamp (d, 0, std::max (0, (int) buffer.size() - 1));

    // An unchanged target does not restart a running fade.
    if (d == delay && g == gain)
        return;

    // The old tap is kept, and it fades into the new one over fadeLength samples.
    previousDelay = delay;
    previousGain = gain;
    delay = d;
    gain = g;
    fadeRemaining = fadeLength;
}

void CrossfadeDelay::jump (int d, float g) noexcept
{
    // Both taps are set equal, so nothing fades.
    delay = previousDelay = std::clamp (d, 0, std::max (0, (int) buffer.size() - 1));
    gain = previousGain = g;
    fadeRemaining = 0;
}

//==============================================================================
void HitMarker::prepare (double fs) noexcept
{
    // A per-sample release for a 20 ms time constant: at 48 kHz, exp(-1 / 960) ≈ 0.99896.
    release = (float) std::exp (-1.0 / (0.02 * fs));
    // Half-second slots, 24000 samples at 48 kHz.
    slotLength = std::max (1, roundHalfEven (0.5 * fs));
    reset();
}

void HitMarker::reset() noexcept
{
    slotPeaks.fill (0.0f);
    othersPeak = envelope = hitPeak = lowest = 0.0f;
    inHit = false;
    slot = slotFill = 0;
}

void HitMarker::process (const float* x, uint8_t* marks, int n) noexcept
{
    constexpr float nearLoudest = 0.31622777f; // -10 dB
    constexpr float decayed = 0.031622777f;    // -30 dB
    constexpr float rise = 2.0f;               // +6 dB

    for (int i = 0; i < n; ++i)
    {
        // A sample that is no finite number counts as silence: it would hold the loudest hit at infinity.
        envelope = std::max (std::abs (finiteOrSilence (x[i])), envelope * release);
        auto& current = slotPeaks[(size_t) slot];
        current = std::max (current, envelope);

        // The envelope must be within 10 dB of the loudest peak in the current or the other slots.
        // Example: with othersPeak 0.5, it needs at least 0.158.
        const bool own = envelope > 0.0f && envelope >= nearLoudest * std::max (othersPeak, current);
        lowest = std::min (lowest, envelope);
        // lowest follows the dip since the hit began. Example: after a decay to 0.1, an envelope
        // of 0.25 exceeds 0.2 and counts as a new hit.
        const bool rose = inHit && envelope > rise * lowest;

        if (own && (! inHit || rose || envelope > hitPeak))
        {
            inHit = true;
            hitPeak = rose ? envelope : std::max (hitPeak, envelope);
            lowest = envelope;
        }
        else if (inHit && ! own && (rose || envelope < decayed * hitPeak))
        {
            // A hit ends once the envelope is no longer near the loudest and has either risen
            // again or fallen 30 dB below its peak.
            inHit = false;
        }

        marks[i] = inHit ? 1 : 0;

        // At each slot boundary the oldest slot is cleared and othersPeak is rebuilt, so peaks
        // older than numSlots slots drop out.
        if (++slotFill == slotLength)
        {
            slotFill = 0;
            slot = (slot + 1) % numSlots;
            slotPeaks[(size_t) slot] = 0.0f;
            othersPeak = 0.0f;
            for (int k = 0; k < numSlots; ++k)
                if (k != slot)
                    othersPeak = std::max (othersPeak, slotPeaks[(size_t) k]);
        }
    }
}

//==============================================================================
SyncEngine::SyncEngine() : instanceId (newInstanceId())
{
}

SyncEngine::~SyncEngine()
{
    release();
}

void SyncEngine::prepare (int blockSize, int newReadDelay, int newChannel, bool newPolarityAllowed,
                          double fs, SyncBand band, float maxLagMs)
{
    sampleRate = fs;
    channel = newChannel;
    // Example: 10 ms at 48 kHz gives 480 samples; the minimum is 1.
    maxLag = std::max (1, roundHalfEven ((double) maxLagMs * 0.001 * fs));
    readDelay = newReadDelay;

    // The value is read as two comma-separated numbers, "low,high"; any other token count keeps
    // the given band.
    if (const char* value = std::getenv ("HALVO_SYNC_BAND"))
    {
        const auto tokens = juce::StringArray::fromTokens (juce::String::fromUTF8 (value), ",", "");

        if (tokens.size() == 2)
            band = { tokens[0].getFloatValue(), tokens[1].getFloatValue() };
    }

    if (const char* value = std::getenv ("HALVO_SYNC_KANAVA"))
        analysedInput = juce::String::fromUTF8 (value).getIntValue();

    // 10 ms, at least 8 samples: 480 at 48 kHz.
    const int fade = std::max (8, roundHalfEven (0.01 * fs));

    for (auto& line : alignDelay)
        line.prepare (maxLag, fade);

    // The own signal is delayed by readDelay so it meets the hub samples read readDelay behind.
    ownDelay.prepare (std::max (0, readDelay) + 2, readDelay);
    hubBlock.assign ((size_t) std::max (1, blockSize), 0.0f);
    monoBlock.assign ((size_t) std::max (1, blockSize), 0.0f);
    markBlock.assign ((size_t) std::max (1, blockSize), 0);
    marker.prepare (fs);
    bandLow = band.low;
    bandHigh = band.high;
    polarityAllowed = newPolarityAllowed;

    // This restarts the analyser's thread with the new lag range and band.
    analyser.prepare (maxLag, polarityAllowed, fs, band);
    holdsHubClaim.store (false, relaxed);

    // A lock restored before this prepare is restored again after it, by the caller.
    restoredHeld.store (false, relaxed);
    measuredHeld.store (false, relaxed); // the lines start afresh
    // Catching up makes process ignore restores made before this point.
    restoresTaken = restoreRequests.load (std::memory_order_acquire);
    restoredHoldSamples = std::max (1, roundHalfEven (restoredHoldSeconds * fs));
    hubMissingSamples = 0;
    linesStarted = false;
}

void SyncEngine::restoreLock (int32_t lag48, float polarity) noexcept
{
    const int32_t lag = analyser.restoreLock (lag48, polarity, sampleRate);

    // Saved again as it was loaded, unless the rate or a damaged project made it clamp.
    const bool asLoaded = std::nearbyint ((double) lag48 * sampleRate / 48000.0) == (double) lag;
    restoredLag.store (lag, relaxed);
    restoredLag48.store (asLoaded ? lag48 : lagAt48k (lag, sampleRate), relaxed);
    restoredPolarity.store (polarity < 0.0f ? -1.0f : 1.0f, relaxed);
    restoredHeld.store (true, relaxed);
    // The release pairs with the acquire in takeRestoredLock, so the values stored above are seen
    // with the new count.
    restoreRequests.fetch_add (1, std::memory_order_release);
}

void SyncEngine::takeRestoredLock() noexcept
{
    const auto requests = restoreRequests.load (std::memory_order_acquire);

    // Each restore is taken once.
    if (requests == restoresTaken)
        return;

    restoresTaken = requests;
    restoredHeld.store (true, relaxed);
    hubMissingSamples = 0;
    // A measured lock found after this point changes locksFound and ends the restored hold.
    locksBeforeRestore = analyser.locksFound.load (relaxed);
}

bool SyncEngine::lockToSave (int32_t& lag48, float& polarity) const noexcept
{
    // A restored lock comes first. A measured lock is saved while the analyser is locked, or while
    // measuredHeld still holds it.
    if (restoredHeld.load (relaxed))
    {
        lag48 = restoredLag48.load (relaxed);
        polarity = restoredPolarity.load (relaxed);
        return true;
    }

    if (analyser.state.load (relaxed) != virveli::SyncAnalyser::locked && ! measuredHeld.load (relaxed))
        return false;

    lag48 = lagAt48k (analyser.lag.load (relaxed), sampleRate);
    polarity = analyser.polarity.load (relaxed);
    return true;
}

void SyncEngine::setLines (int d, float g) noexcept
{
    for (auto& line : alignDelay)
    {
        if (linesJump)
            line.jump (d, g);
        else
            line.set (d, g);
    }
}

void SyncEngine::applyLock (int lag, float polarity) noexcept
{
    // Example: with maxLag 480 and lag 100 (own 100 samples later), the delay is 380; a lag of
    // -480 gives 960.
    const int delay = maxLag - std::clamp (lag, -maxLag, maxLag);

    if (polarityAllowed)
        setLines (delay, polarity);
    else // a negative correlation is neither flipped nor aligned
        setLines (polarity > 0.0f ? delay : maxLag, 1.0f);
}

void SyncEngine::process (bool on, int64_t pos, int n, const float* const* channels, int numChannels) noexcept
{
    syncOn.store (on, relaxed);
    takeRestoredLock();

    // The processor runs its output through the lines after this: in the first block since prepare
    // they move at once, later they crossfade.
    linesJump = ! linesStarted;
    linesStarted = true;

    jassert (n <= (int) monoBlock.size());
    // In release builds an oversized block is trimmed, not overrun.
    n = std::min (n, (int) monoBlock.size());

    float* mono = monoBlock.data();
    float peak = 0.0f;

    if (n > 0)
    {
        // A valid analysedInput selects one channel; otherwise all channels are averaged. With no
        // channels the result is silence, and the divisor is 1.
        if (analysedInput >= 0 && analysedInput < numChannels)
        {
            std::copy_n (channels[analysedInput], n, mono);
        }
        else
        {
            std::fill_n (mono, n, 0.0f);

            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < n; ++i)
                    mono[i] += channels[c][i];

            const float divisor = (float) std::max (1, numChannels);

            for (int i = 0; i < n; ++i)
                mono[i] /= divisor;
        }

        for (int i = 0; i < n; ++i)
            peak = std::max (peak, std::abs (mono[i]));
    }

    // Always visible on the own channel, whatever the Sync switch says.
    if (channel != 0)
    {
        // The claim is renewed each block, whether Sync is on or off.
        ownChannelClaimed = claimChannel (channel, instanceId);

        if (ownChannelClaimed)
            writeChannel (channel, pos, mono, n, peak);
    }

    if (! on)
    {
        // Switched off: the hub claim is given up, held locks are forgotten, the lines go back to
        // neutral (delay maxLag, gain 1) and the state reads noReference.
        if (holdsHubClaim.load (relaxed))
        {
            releaseChannel (0, instanceId);
            holdsHubClaim.store (false, relaxed);
        }

        restoredHeld.store (false, relaxed);
        measuredHeld.store (false, relaxed);
        setLines (maxLag, 1.0f);
        analyser.state.store (virveli::SyncAnalyser::noReference, relaxed);
        hubReadOk = false;
        return;
    }

    // Only a channel-0 instance claims the hub. Any other instance keeps holdsHubClaim, which
    // prepare and the off path set to false.
    const bool hub = channel == 0 ? claimChannel (0, instanceId) : holdsHubClaim.load (relaxed);
    holdsHubClaim.store (hub, relaxed);

    if (hub)
    {
        restoredHeld.store (false, relaxed);
        measuredHeld.store (false, relaxed);
        // As hub it publishes its signal and marks at pos and keeps its own lines neutral.
        writeChannel (0, pos, mono, n, peak);
        marker.process (mono, markBlock.data(), n);
        writeHubMarks (instanceId, pos, markBlock.data(), n);
        setLines (maxLag, 1.0f);
        analyser.state.store (virveli::SyncAnalyser::hub, relaxed);
        return;
    }

    // hubRead carries the read state from block to block.
    hubReadOk = readChannel (0, pos - readDelay, hubBlock.data(), n, hubRead, sampleRate);

    // The own signal at the hub block's time; mono has been published, so it is reused in place.
    for (int i = 0; i < n; ++i)
        mono[i] = ownDelay.push (mono[i]);

    if (hubReadOk)
    {
        // Marks are read for the same positions; if that fails, the pairs go in without marks.
        analyser.pushPairs (mono, hubBlock.data(), readHubMarks (pos - readDelay, markBlock.data(), n) ? markBlock.data() : nullptr, n);
        hubMissingSamples = 0;
    }
    else
    {
        // The count saturates at restoredHoldSamples, so it cannot overflow.
        hubMissingSamples = std::min (hubMissingSamples + std::max (0, n), restoredHoldSamples);
    }

    // A restored lock gives way to a lock the analyser finds itself, or to a hub gone for good.
    if (restoredHeld.load (relaxed)
        && (analyser.locksFound.load (relaxed) != locksBeforeRestore || hubMissingSamples >= restoredHoldSamples))
        restoredHeld.store (false, relaxed);

    const bool restored = restoredHeld.load (relaxed);

    // Without the hub, even a locked state drops to noReference; the analyser's lag is kept.
    if (! hubReadOk && ! restored)
        analyser.state.store (virveli::SyncAnalyser::noReference, relaxed);

    if (restored)
    {
        measuredHeld.store (false, relaxed);
        applyLock (restoredLag.load (relaxed), restoredPolarity.load (relaxed));
    }
    else if (analyser.state.load (relaxed) == virveli::SyncAnalyser::locked)
    {
        // measuredHeld keeps the measured lock saveable after the state leaves locked, until the
        // hub has been missing for restoredHoldSamples. The lines keep their last setting
        // meanwhile.
        measuredHeld.store (true, relaxed);
        applyLock (analyser.lag.load (relaxed), analyser.polarity.load (relaxed));
    }
    else if (hubMissingSamples >= restoredHoldSamples)
    {
        measuredHeld.store (false, relaxed); // the hub is gone, as for a restored lock
    }
}

void SyncEngine::release() noexcept
{
    // Also runs from the destructor, so claims never outlive the engine.
    if (holdsHubClaim.load (relaxed))
        releaseChannel (0, instanceId);

    if (ownChannelClaimed)
        releaseChannel (channel, instanceId);

    holdsHubClaim.store (false, relaxed);
    ownChannelClaimed = false;
}

//==============================================================================
void writeSyncLock (juce::ValueTree& tree, int32_t lag48, float polarity)
{
    tree.setProperty ("syncLag", (int) lag48, nullptr);
    tree.setProperty ("syncPol", (double) polarity, nullptr);
}

void saveSyncState (juce::ValueTree& tree, const SyncEngine& engine)
{
    int32_t lag48 = 0;
    float polarity = 1.0f;

    if (engine.lockToSave (lag48, polarity))
        writeSyncLock (tree, lag48, polarity);
}

bool loadSyncState (const juce::ValueTree& tree, int32_t& lag48, float& polarity)
{
    if (! tree.hasProperty ("syncLag"))
        return false;

    // A missing syncPol reads as +1.
    lag48 = (int) tree.getProperty ("syncLag", 0);
    polarity = (float) (double) tree.getProperty ("syncPol", 1.0);
    return true;
}

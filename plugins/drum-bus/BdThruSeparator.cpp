#include "plugins/drum-bus/BdThruSeparator.h"

#include "engine/dsp/Keepers.h"
#include "engine/link/LinkClock.h"

namespace
{
constexpr float bandFrequency = 150.0f;
constexpr float bandQ = 0.35f;
constexpr float silentPeak = 1.0e-5f;
constexpr int64_t staleAfterMs = 1500;

// The kick must explain enough of the bus's band to lower it by more than 2 dB before the removal
// engages, and it lets go only once that falls to 0.7 dB or less.
constexpr float engageBelowDb = -2.0f;
constexpr float releaseAboveDb = -0.7f;
} // namespace

void BdThruSeparator::prepare (int blockSize, int lookahead, double fs)
{
    sampleRate = fs;
    latency = readBehind + maxLag;

    busFilter.setBandPass (fs, bandFrequency, bandQ);
    kickFilter.setBandPass (fs, bandFrequency, bandQ);

    for (auto& line : busDelay)
        line.prepare (latency + 2, latency);
    for (auto& line : kickDelay)
        line.prepare (std::max (0, lookahead) + 2, lookahead);

    kickRing.assign ((size_t) kickRingSize, 0.0f);
    readBuffer.assign ((size_t) std::max (1, blockSize), 0.0f);

    // The bus is the whole kit: in a busy groove it never falls quiet, so its windows rarely stand
    // above their floor even where the kick hits; the kick's own channel does. Windows then vote
    // only with a distinct peak: one in which the kick's tail meets the rest of the kit still peaks
    // at some lag, whitened, at 4 to 8 times the mean over the 3073 lags searched; one with a kick
    // hit in both stands at 15 and more.
    analyser.prepare (maxLag, false, fs, SyncBand { 40.0f, 3000.0f }, SyncAcceptance { 10.0f, false });

    silenceHold = std::max (1, (int) std::lround (1.5 * fs));
    silentSamples = silenceHold;

    smoothing = onePoleCoefficient (0.5, fs);
    engageSmoothing = onePoleCoefficient (0.05, fs);

    reset();
}

void BdThruSeparator::mapLink()
{
    segmentBase();
    linkMapped.store (true, std::memory_order_release);
}

void BdThruSeparator::reset() noexcept
{
    busFilter.reset();
    kickFilter.reset();
    for (auto& line : busDelay)
        line.clear();
    for (auto& line : kickDelay)
        line.clear();
    std::fill (kickRing.begin(), kickRing.end(), 0.0f);

    for (int c = 0; c < 2; ++c)
        crossPower[c] = residualPower[c] = busPower[c] = kickGain[c] = 0.0f;
    kickPower = 0.0f;
    engage = 0.0f;
    std::fill (std::begin (fineCorrelation), std::end (fineCorrelation), 0.0f);
    fineCount = 0;
    workingLag = 0;
    locked = false;
    engaged = false;
    publishedState.exchange (noKick);
    publishedDepthDb.exchange (0.0f);
}

void BdThruSeparator::readKick (int64_t pos, int n, float newDepth) noexcept
{
    depth = std::clamp (newDepth, 0.0f, 1.0f);
    blockPosition = pos;
    const int m = std::min (n, (int) readBuffer.size());
    const int64_t from = pos - readBehind;

    bool ok = false;
    if (linkMapped.load (std::memory_order_acquire))
    {
        followKickTimeline (pos, m);
        ok = readKickChannel (from + kickLead, readBuffer.data(), m, readState, sampleRate);
    }
    else
    {
        std::fill (readBuffer.begin(), readBuffer.begin() + std::max (0, m), 0.0f);
    }

    // Kept by the bus's own positions. A failed read leaves zeros: the ring then holds silence for
    // those positions.
    float loudest = 0.0f;
    for (int k = 0; k < m; ++k)
    {
        const float x = readBuffer[(size_t) k];
        kickRing[(size_t) ((from + k) & kickRingMask)] = x;
        loudest = std::max (loudest, std::abs (x));
    }

    silentSamples = loudest > silentPeak ? 0 : std::min (silenceHold, silentSamples + m);
    kickAlive = ok && silentSamples < silenceHold && kickPresent();

    if (! kickAlive)
    {
        // The analysis thread sets its state again from its next window with a kick in it.
        analyser.state.store (virveli::SyncAnalyser::noReference, std::memory_order_relaxed);
        publishedState.exchange (noKick);
        locked = false;
        return;
    }

    if (analyser.state.load (std::memory_order_relaxed) != virveli::SyncAnalyser::locked)
        return;

    const int32_t lag = std::clamp (analyser.lag.load (std::memory_order_relaxed), -maxLag, maxLag);
    if (! locked || lag != lockedLag)
    {
        // A new lock, or the lock moved: take its lag at once and search around it afresh.
        lockedLag = workingLag = lag;
        fineCount = 0;
        std::fill (std::begin (fineCorrelation), std::end (fineCorrelation), 0.0f);
    }
    locked = true;
}

void BdThruSeparator::followKickTimeline (int64_t pos, int n) noexcept
{
    const auto& channel = linkLayout().channels[kickChannel];
    if (channel.owner.load (std::memory_order_relaxed) == 0)
        return;

    // The kick's newest sample against the bus's: none ahead when both run at one position, the
    // kick one block behind when it runs later in the cycle.
    const int64_t ahead = std::max<int64_t> (0, channel.lastWritten.load (std::memory_order_relaxed) - (pos + n - 1));

    // Held while the kick's samples to read are written and the read stays within readBehind of
    // its newest; otherwise the kick's timeline moved against the bus's, and the lock with it.
    if (ahead >= kickLead && ahead - kickLead <= readBehind)
        return;

    kickLead = ahead;
    locked = false;
}

void BdThruSeparator::searchFine (float e, int64_t f) noexcept
{
    const float c0 = smoothing;
    const float c1 = 1.0f - c0;

    for (int j = -fineReach; j <= fineReach; ++j)
    {
        float& r = fineCorrelation[j + fineReach];
        r = c0 * r + c1 * e * kickRing[(size_t) ((f - lockedLag - j) & kickRingMask)];
    }

    if (++fineCount < (int32_t) (0.1 * sampleRate))
        return;

    fineCount = 0;
    int best = 0;
    float bestValue = -1.0f;
    for (int j = -fineReach; j <= fineReach; ++j)
    {
        if (fineCorrelation[j + fineReach] > bestValue)
        {
            bestValue = fineCorrelation[j + fineReach];
            best = j;
        }
    }
    workingLag = std::clamp (lockedLag + best, -maxLag, maxLag);
}

void BdThruSeparator::updateEngagement (bool active) noexcept
{
    const float r = busPower[0] > 1.0e-9f ? residualPower[0] / busPower[0] : 1.0f;
    // The residual against the bus in dB; r is a ratio of powers.
    const float d = std::max (-100.0f, 10.0f * std::log10 (std::max (r, 1.0e-9f)));

    publishedDepthDb.store (active ? d : 0.0f, std::memory_order_relaxed);

    if (! active)
        engaged = false;
    else
        engaged = d < (engaged ? releaseAboveDb : engageBelowDb);

    const float target = engaged ? depth : 0.0f;
    engage = (engage - target) * engageSmoothing + target;

    publishedState.store (! kickAlive ? noKick : engaged ? removing : kickHeard, std::memory_order_relaxed);
}

//==============================================================================
bool readKickChannel (int64_t pos, float* dst, int n, ChannelReadState& state, double fs) noexcept
{
    return readChannel (BdThruSeparator::kickChannel, pos, dst, n, state, fs);
}

bool kickPresent() noexcept
{
    const auto& channel = linkLayout().channels[BdThruSeparator::kickChannel];
    constexpr auto relaxed = std::memory_order_relaxed;

    return channel.owner.load (relaxed) != 0
           && LinkClock::nowMsTruncated() - channel.writeTimeMs.load (relaxed) < staleAfterMs;
}

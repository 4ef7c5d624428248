/*
 * Estimates the lag and polarity between this instance's signal and the hub's. The audio thread
 * copies (own, hub, mark) triples into three parallel ring buffers indexed by one AbstractFifo.
 * The background thread takes windows of windowSize pairs and advances by hopSize. Each window is
 * Hann-weighted and transformed, and it updates the two noise floors. If the window passes the
 * floor and mark tests, its whitened cross spectrum is inverted into a correlation, whose peak lag
 * and sign become a vote. addVote keeps the latest votes and stores the median lag, the polarity
 * and the locked state once enough of them agree.
 */
#include "engine/link/SyncAnalyser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <sstream>

namespace virveli
{
namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
// With windowSize 8192 this is 4096; bandBins caps hi at numBins - 1.
constexpr int numBins = SyncAnalyser::windowSize / 2; // bins 0..numBins, the last one never used

// Bin index of a band edge: truncation, kept in range so that odd environment values stay defined.
int binOf (float hz, double fs) noexcept
{
    // Example: 400 Hz at 48 kHz gives 400 / 48000 * 8192 ≈ 68.3, so bin 68. The negated test below
    // also sends NaN to 0.
    const float x = hz / (float) fs * (float) SyncAnalyser::windowSize;

    if (! (x > 0.0f))
        return 0;

    return x >= (float) SyncAnalyser::windowSize ? SyncAnalyser::windowSize : (int) x;
}

double decibels (double energy)
{
    // The energy is a sum of squared magnitudes, so its square root is an amplitude before 20
    // log10.
    return energy > 0.0 ? std::max (-160.0, 20.0 * std::log10 (std::sqrt (energy))) : -160.0;
}

float followFloor (float floor, double energy) noexcept
{
    const auto e = (float) energy;

    // A floor of zero, as prepare leaves it, takes the first window's energy outright. Example of
    // the step below: with floor 1.0, energy 0.5 gives 0.75, and energy 10 gives 0.5 * 1.02 + 0.5
    // = 1.01.
    if (floor <= 0.0f)
        return e;

    // Follows a falling level halfway per window but rises by at most 2 % per window.
    return 0.5f * std::min (e, 1.02f * floor + 1e-9f) + 0.5f * floor;
}
} // namespace

SyncAnalyser::SyncAnalyser() : juce::Thread ("Halvoro Sync")
{
    // Any value of the variable, even an empty one, turns on the per-window lines written to
    // std::cerr.
    debug = std::getenv ("HALVO_SYNC_DEBUG") != nullptr;
    // addVote appends before it erases the oldest vote, so one extra slot keeps the vector from
    // reallocating on the analysis thread.
    history.reserve (historySize + 1);
    hann.resize ((size_t) windowSize);

    // The periodic form divides by windowSize, not windowSize - 1, so the overlapping halves of
    // successive windows sum to a constant.
    for (int i = 0; i < windowSize; ++i)
        hann[(size_t) i] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) windowSize);
}

SyncAnalyser::~SyncAnalyser()
{
    // The thread reads the members, so it must stop before they are destroyed.
    stopThread (2000);
}

void SyncAnalyser::prepare (int newMaxLag, bool newPolarityAllowed, double fs, SyncBand band, SyncAcceptance newAcceptance)
{
    // Stopping first keeps run from reading the vectors while they are resized below.
    stopThread (2000);

    acceptance = newAcceptance;
    maxLag = std::max (1, newMaxLag);
    polarityAllowed = newPolarityAllowed;
    sampleRate = fs;
    bandLow = band.low;
    bandHigh = band.high;

    // 32768 pairs hold four windows.
    fifo.setTotalSize (fifoSize);
    ownFifo.resize ((size_t) fifoSize);
    refFifo.resize ((size_t) fifoSize);
    markFifo.resize ((size_t) fifoSize);
    ownWindow.resize ((size_t) windowSize);
    refWindow.resize ((size_t) windowSize);
    markWindow.resize ((size_t) windowSize);
    ownGate.resize ((size_t) windowSize);
    refGate.resize ((size_t) windowSize);
    // One entry more than the window: entry i counts the marked samples before sample i.
    markCount.resize ((size_t) windowSize + 1);
    // Twice the window: the real-only transform uses it as working space and leaves interleaved
    // re/im pairs for bins 0..numBins.
    ownSpectrum.resize ((size_t) (2 * windowSize));
    refSpectrum.resize ((size_t) (2 * windowSize));
    // lag, polarity, state and locksFound are left as they are, so a lock survives prepare.
    // snareRatios is not cleared, but after ratioCount is reset only freshly written entries are
    // read.
    history.clear();
    ownFloor = refFloor = 0.0f;
    ratioCount = 0;

    startThread (juce::Thread::Priority::low);
}

bool SyncAnalyser::pushPair (float own, float ref) noexcept
{
    // True only when the pair fitted into the FIFO.
    return pushPairs (&own, &ref, 1) == 1;
}

int SyncAnalyser::pushPairs (const float* own, const float* ref, const uint8_t* marks, int n) noexcept
{
    // Before prepare the vectors are empty and nothing is written.
    if (n <= 0 || ownFifo.empty())
        return 0;

    int start1, size1, start2, size2;
    // When the FIFO is nearly full, size1 + size2 can be less than n, and the rest is dropped. The
    // second region covers the wrap. Example: with the write index at 32760 and n = 20, that gives
    // 8 pairs from 32760 and 12 from 0.
    fifo.prepareToWrite (n, start1, size1, start2, size2);

    std::copy (own, own + size1, ownFifo.begin() + start1);
    std::copy (ref, ref + size1, refFifo.begin() + start1);
    std::copy (own + size1, own + size1 + size2, ownFifo.begin() + start2);
    std::copy (ref + size1, ref + size1 + size2, refFifo.begin() + start2);

    if (marks != nullptr)
    {
        std::copy (marks, marks + size1, markFifo.begin() + start1);
        std::copy (marks + size1, marks + size1 + size2, markFifo.begin() + start2);
    }
    else
    {
        // Pairs without marks are stored as noMarks, which makes markGate report no marks for any
        // window holding one of them.
        std::fill_n (markFifo.begin() + start1, size1, (uint8_t) noMarks);
        std::fill_n (markFifo.begin() + start2, size2, (uint8_t) noMarks);
    }

    fifo.finishedWrite (size1 + size2);
    return size1 + size2;
}

void SyncAnalyser::run()
{
    RealFft fft (fftOrder);

    while (! threadShouldExit())
    {
        if (fifo.getNumReady() < windowSize)
        {
            // Polls every 40 ms, or sooner when wake notifies.
            wait (40);
            continue;
        }

        int start1, size1, start2, size2;
        fifo.prepareToRead (windowSize, start1, size1, start2, size2);

        std::copy_n (ownFifo.begin() + start1, size1, ownWindow.begin());
        std::copy_n (refFifo.begin() + start1, size1, refWindow.begin());
        std::copy_n (ownFifo.begin() + start2, size2, ownWindow.begin() + size1);
        std::copy_n (refFifo.begin() + start2, size2, refWindow.begin() + size1);
        std::copy_n (markFifo.begin() + start1, size1, markWindow.begin());
        std::copy_n (markFifo.begin() + start2, size2, markWindow.begin() + size1);

        // Only half is released: consecutive windows overlap by half.
        fifo.finishedRead (hopSize);

        analyseWindow (fft);
        // The release pairs with the acquire in analysedWindows, so a caller who sees the count
        // also sees that window's floors and votes.
        windowsDone.fetch_add (1, std::memory_order_release);
    }
}


std::pair<int, int> SyncAnalyser::bandBins (float low, float high, double fs) noexcept
{
    // DC and the top bin are always excluded. Example: 50–400 Hz at 48 kHz gives binOf values 8
    // and 68, so bins 8..68 are analysed.
    return { std::max (1, binOf (low, fs)), std::min (numBins - 1, binOf (high, fs)) };
}

int SyncAnalyser::tolerance (double fs, float high) noexcept
{
    // A quarter period of the band's top frequency: 48000 * 0.25 / 400 = 30 samples. NaN fails
    // both tests and gives 3.
    const double t = std::nearbyint (fs * 0.25 / (double) high);
    return t >= 3.0 && t < 1.0e6 ? (int) t : (t >= 1.0e6 ? 1000000 : 3);
}

int SyncAnalyser::markGate (bool& hasMarks)
{
    // Marks count only when no pair in the window lacks them.
    hasMarks = std::find (markWindow.begin(), markWindow.end(), (uint8_t) noMarks) == markWindow.end();
    if (! hasMarks)
        return 0;

    markCount[0] = 0;

    for (size_t i = 0; i < (size_t) windowSize; ++i)
    {
        const bool snare = markWindow[i] == marked;
        // This is a prefix sum, so any stretch's mark count is a difference of two entries.
        markCount[i + 1] = markCount[i] + (snare ? 1 : 0);
        refGate[i] = snare ? 1.0f : 0.0f;
    }

    const int reach = std::min (maxLag, windowSize);

    for (int i = 0; i < windowSize; ++i)
    {
        // Own sample i is heard if any mark lies in i - reach .. i + reach. Example: with reach
        // 480 and a single mark at 1000, own samples 520..1480 are heard.
        const int from = std::max (0, i - reach), to = std::min (windowSize, i + reach + 1);
        ownGate[(size_t) i] = markCount[(size_t) to] > markCount[(size_t) from] ? 1.0f : 0.0f;
    }

    return markCount[(size_t) windowSize];
}

bool SyncAnalyser::carriesOnlyTheSnare (double eOwnHeard, double eRefHeard) noexcept
{
    // A zero reference energy gives an infinite or NaN ratio, which is neither recorded nor
    // accepted.
    const double ratio = eOwnHeard / eRefHeard;
    if (! std::isfinite (ratio))
        return false;

    // A ring of ratioHistory entries; the new ratio takes part in its own median.
    snareRatios[(size_t) (ratioCount++ % ratioHistory)] = ratio;
    const int count = std::min (ratioCount, ratioHistory);
    std::array<double, ratioHistory> sorted {};
    std::copy_n (snareRatios.begin(), count, sorted.begin());
    // The median is at count / 2, the upper middle when count is even. The margin 4 is an energy
    // ratio.
    std::nth_element (sorted.begin(), sorted.begin() + count / 2, sorted.begin() + count);

    return ratio <= ownDrumMargin * sorted[(size_t) (count / 2)];
}

template <typename Transform>
void SyncAnalyser::analyseWindow (Transform& fft)
{
    const auto [lo, hi] = bandBins (bandLow, bandHigh, sampleRate);

    // The pair under the Hann window (and the gates, when given) into the spectra, and its energies
    // in the band; with whiten the own bins become the whitened cross spectrum in the band and every
    // own bin outside it is cleared.
    const auto transform = [&] (const float* ownWeights, const float* refWeights, bool whiten, double& eOwn, double& eRef)
    {
        // The whole buffer is cleared because the previous transform filled all of it.
        std::fill (ownSpectrum.begin(), ownSpectrum.end(), 0.0f);
        std::fill (refSpectrum.begin(), refSpectrum.end(), 0.0f);

        for (size_t i = 0; i < (size_t) windowSize; ++i)
        {
            ownSpectrum[i] = ownWindow[i] * (ownWeights != nullptr ? hann[i] * ownWeights[i] : hann[i]);
            refSpectrum[i] = refWindow[i] * (refWeights != nullptr ? hann[i] * refWeights[i] : hann[i]);
        }

        fft.performRealOnlyForwardTransform (ownSpectrum.data(), true);
        fft.performRealOnlyForwardTransform (refSpectrum.data(), true);
        eOwn = eRef = 0.0;

        for (int k = 0; k <= numBins; ++k)
        {
            float* o = ownSpectrum.data() + 2 * k;
            const float* r = refSpectrum.data() + 2 * k;

            // Only the own buffer is inverted later, so only its out-of-band bins must be zero.
            if (k < lo || k > hi)
            {
                o[0] = o[1] = 0.0f;
                continue;
            }

            const double oRe = o[0], oIm = o[1], rRe = r[0], rIm = r[1];
            eOwn += oRe * oRe + oIm * oIm;
            eRef += rRe * rRe + rIm * rIm;

            if (! whiten)
                continue;

            // The cross spectrum is own times the conjugate of ref. Its inverse peaks at a
            // positive lag when the own signal arrives later.
            const double xRe = oRe * rRe + oIm * rIm;
            const double xIm = oIm * rRe - oRe * rIm;
            // Dividing by the magnitude keeps only the phase, so every band bin weighs the same.
            // 1e-12 keeps empty bins from dividing by zero.
            const double norm = std::sqrt (xRe * xRe + xIm * xIm) + 1e-12;
            o[0] = (float) (xRe / norm);
            o[1] = (float) (xIm / norm);
        }
    };

    // With the hub's marks the correlation hears only the stretches of the hub's own drum: there the
    // snare is what the reference carries, so what the own signal has in common with it is the
    // snare's arrival. The floors and the state still follow the whole signals.
    bool hasMarks = false;
    const int markedSamples = markGate (hasMarks);

    double eOwn = 0.0, eRef = 0.0;
    // Without marks this pass already whitens for the correlation. With marks the whitened pass is
    // the gated one below, and this pass only gives the whole-window energies for the floors.
    transform (nullptr, nullptr, ! hasMarks, eOwn, eRef);

    // A window with a NaN or an infinity in it, or too loud for a float, tells nothing and would
    // spoil the floors for good, after which no window would ever pass again.
    constexpr double largest = std::numeric_limits<float>::max();
    // The comparisons also fail for NaN.
    if (! (eOwn <= largest && eRef <= largest))
        return;

    ownFloor = followFloor (ownFloor, eOwn);
    refFloor = followFloor (refFloor, eRef);

    if (eRef < 1e-7)
    {
        state.store (noReference, relaxed);
        return;
    }

    // Only noReference turns into listening; locked and hub are kept.
    if (state.load (relaxed) == noReference)
        state.store (listening, relaxed);

    // A window counts only when the hub's own drum carries at least a quarter of the reference's
    // energy in it, the marked stretches alone stand well above both floors, and the own signal
    // carries no more there than its usual share of the snare.
    double eOwnHeard = eOwn, eRefHeard = eRef;
    bool enough = true;

    if (hasMarks)
    {
        eOwnHeard = eRefHeard = 0.0;
        if (markedSamples > 0)
            transform (ownGate.data(), refGate.data(), true, eOwnHeard, eRefHeard);
        // Example: a reference energy of 1.0 needs at least 0.25 in the marked stretches.
        enough = markedSamples > 0 && eRefHeard >= minMarkedShare * eRef;
    }

    // Four times the floor is 6 dB above it; twenty times is 13 dB.
    bool accepted = enough && eRefHeard >= 4.0 * (double) refFloor
                    && (! acceptance.ownMustRise || eOwnHeard >= 20.0 * (double) ownFloor);

    if (accepted && hasMarks)
        accepted = carriesOnlyTheSnare (eOwnHeard, eRefHeard);

    if (debug)
    {
        std::ostringstream line;
        line << "sync ikkuna " << ++windowCount << " eOma " << decibels (eOwnHeard) << " lattia " << decibels (ownFloor)
             << " eRef " << decibels (eRefHeard) << " lattia " << decibels (refFloor);
        if (hasMarks)
            line << " virvelia " << std::lround (100.0 * eRefHeard / eRef) << " %";
        line << (accepted ? " KELPAA" : " ohi") << "\n";
        std::cerr << line.str() << std::flush;
    }

    if (! accepted)
        return;

    windowsAccepted.fetch_add (1, relaxed);
    // The result is a circular correlation: lag j sits at index j, and a negative lag sits at
    // windowSize + j.
    fft.performRealOnlyInverseTransform (ownSpectrum.data());
    const float* correlation = ownSpectrum.data();

    // Lags beyond half the window would wrap onto each other.
    const int span = std::min (maxLag, windowSize / 2 - 1);
    int peakLag = 0;
    float peakValue = 0.0f, peakMagnitude = -1.0f;
    double sum = 0.0;

    // With maxLag 480, the span is 480 and 961 lags are scanned. Because the test is a strict
    // greater-than, the earliest of equal peaks wins.
    for (int j = -span; j <= span; ++j)
    {
        const float value = correlation[j < 0 ? j + windowSize : j];
        const float magnitude = std::abs (value);
        sum += magnitude;

        if (magnitude > peakMagnitude)
        {
            peakMagnitude = magnitude;
            peakValue = value;
            peakLag = j;
        }
    }

    const double mean = sum / (double) (2 * span + 1);
    const double confidence = mean > 0.0 ? std::abs ((double) peakValue) / mean : 0.0;

    if (debug)
    {
        std::ostringstream line;
        line << "   huippu lag " << peakLag << " merkki " << (peakValue < 0.0f ? "-" : "+")
             << " luottamus " << confidence << " aania " << history.size() << "\n";
        std::cerr << line.str() << std::flush;
    }

    // A window below minConfidence (2.5 by default) counts as accepted but casts no vote.
    if (confidence < (double) acceptance.minConfidence)
        return;

    windowsVoting.fetch_add (1, relaxed);
    addVote (peakLag, peakValue < 0.0f ? -1.0f : 1.0f);
}

template <typename Transform>
void SyncAnalyser::analyseWindowPairWith (const float* own, const float* ref, const uint8_t* marks, Transform& fft)
{
    // Reads exactly windowSize values from each pointer into the same window buffers that run
    // fills.
    std::copy_n (own, windowSize, ownWindow.begin());
    std::copy_n (ref, windowSize, refWindow.begin());
    if (marks != nullptr)
        std::copy_n (marks, windowSize, markWindow.begin());
    else
        std::fill (markWindow.begin(), markWindow.end(), (uint8_t) noMarks);
    analyseWindow (fft);
    windowsDone.fetch_add (1, std::memory_order_release);
}

void SyncAnalyser::analyseWindowPair (const float* own, const float* ref, juce::dsp::FFT& fft)
{
    analyseWindowPairWith (own, ref, nullptr, fft);
}

void SyncAnalyser::analyseWindowPair (const float* own, const float* ref, RealFft& fft, const uint8_t* marks)
{
    analyseWindowPairWith (own, ref, marks, fft);
}

int32_t SyncAnalyser::restoreLock (int32_t lag48, float restoredPolarity, double fs) noexcept
{
    // Clamped before the conversion: a damaged project may hold any number.
    const double scaled = std::nearbyint ((double) lag48 * fs / 48000.0);
    const double limit = (double) maxLag;
    const auto restored = (int32_t) std::clamp (scaled, -limit, limit);
    lag.store (restored, relaxed);
    polarity.store (restoredPolarity < 0.0f ? -1.0f : 1.0f, relaxed);
    // Locks without a vote: history stays as it is and locksFound does not change, which lets the
    // engine tell a restored lock from a measured one.
    state.store (locked, relaxed);
    return restored;
}

void SyncAnalyser::addVote (int peakLag, float sign)
{
    history.push_back ({ peakLag, sign });

    // Only the latest historySize votes count.
    if ((int) history.size() > historySize)
        history.erase (history.begin());

    const int count = (int) history.size();

    if (count < votesNeeded)
        return;

    std::array<int32_t, historySize> lags {};

    for (int i = 0; i < count; ++i)
        lags[(size_t) i] = history[(size_t) i].lag;

    std::sort (lags.begin(), lags.begin() + count);
    // With 12 votes this is the seventh smallest.
    const int32_t median = lags[(size_t) (count / 2)];
    const int32_t within = tolerance (sampleRate, bandHigh);

    int agreeing = 0;
    float signs = 0.0f;

    for (const auto& vote : history)
    {
        // The difference is taken in 64 bits so that extreme int32 lags cannot overflow.
        if (std::abs ((int64_t) vote.lag - median) <= within)
        {
            ++agreeing;
            signs += vote.sign;
        }
    }

    // Example: with 12 votes and a tolerance of 30, at least 8 must lie within 30 samples of the
    // median.
    if (agreeing < votesNeeded)
        return;

    lag.store (median, relaxed);

    // Each sign is ±1, so this holds only when every agreeing vote has the same sign. A single
    // dissent leaves the earlier polarity in place while the lag still updates.
    if (std::abs (signs) >= (float) agreeing - 0.5f)
        polarity.store (signs < 0.0f ? -1.0f : 1.0f, relaxed);

    locksFound.fetch_add (1, relaxed);
    // Each later vote that still agrees stores and counts the lock again.
    state.store (locked, relaxed);
}

} // namespace virveli

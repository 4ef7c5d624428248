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
constexpr int numBins = SyncAnalyser::windowSize / 2; // bins 0..numBins, the last one never used

// Bin index of a band edge: truncation, kept in range so that odd environment values stay defined.
int binOf (float hz, double fs) noexcept
{
    const float x = hz / (float) fs * (float) SyncAnalyser::windowSize;

    if (! (x > 0.0f))
        return 0;

    return x >= (float) SyncAnalyser::windowSize ? SyncAnalyser::windowSize : (int) x;
}

double decibels (double energy)
{
    return energy > 0.0 ? std::max (-160.0, 20.0 * std::log10 (std::sqrt (energy))) : -160.0;
}

float followFloor (float floor, double energy) noexcept
{
    const auto e = (float) energy;

    if (floor <= 0.0f)
        return e;

    // Follows a falling level halfway per window but rises by at most 2 % per window.
    return 0.5f * std::min (e, 1.02f * floor + 1e-9f) + 0.5f * floor;
}
} // namespace

SyncAnalyser::SyncAnalyser() : juce::Thread ("Halvoro Sync")
{
    debug = std::getenv ("HALVO_SYNC_DEBUG") != nullptr;
    history.reserve (historySize + 1);
    hann.resize ((size_t) windowSize);

    for (int i = 0; i < windowSize; ++i)
        hann[(size_t) i] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) windowSize);
}

SyncAnalyser::~SyncAnalyser()
{
    stopThread (2000);
}

void SyncAnalyser::prepare (int newMaxLag, bool newPolarityAllowed, double fs, SyncBand band, SyncAcceptance newAcceptance)
{
    stopThread (2000);

    acceptance = newAcceptance;
    maxLag = std::max (1, newMaxLag);
    polarityAllowed = newPolarityAllowed;
    sampleRate = fs;
    bandLow = band.low;
    bandHigh = band.high;

    fifo.setTotalSize (fifoSize);
    ownFifo.resize ((size_t) fifoSize);
    refFifo.resize ((size_t) fifoSize);
    ownWindow.resize ((size_t) windowSize);
    refWindow.resize ((size_t) windowSize);
    ownSpectrum.resize ((size_t) (2 * windowSize));
    refSpectrum.resize ((size_t) (2 * windowSize));
    history.clear();
    ownFloor = refFloor = 0.0f;

    startThread (juce::Thread::Priority::low);
}

bool SyncAnalyser::pushPair (float own, float ref) noexcept
{
    return pushPairs (&own, &ref, 1) == 1;
}

int SyncAnalyser::pushPairs (const float* own, const float* ref, int n) noexcept
{
    if (n <= 0 || ownFifo.empty())
        return 0;

    int start1, size1, start2, size2;
    fifo.prepareToWrite (n, start1, size1, start2, size2);

    std::copy (own, own + size1, ownFifo.begin() + start1);
    std::copy (ref, ref + size1, refFifo.begin() + start1);
    std::copy (own + size1, own + size1 + size2, ownFifo.begin() + start2);
    std::copy (ref + size1, ref + size1 + size2, refFifo.begin() + start2);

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
            wait (40);
            continue;
        }

        int start1, size1, start2, size2;
        fifo.prepareToRead (windowSize, start1, size1, start2, size2);

        std::copy_n (ownFifo.begin() + start1, size1, ownWindow.begin());
        std::copy_n (refFifo.begin() + start1, size1, refWindow.begin());
        std::copy_n (ownFifo.begin() + start2, size2, ownWindow.begin() + size1);
        std::copy_n (refFifo.begin() + start2, size2, refWindow.begin() + size1);

        // Only half is released: consecutive windows overlap by half.
        fifo.finishedRead (hopSize);

        analyseWindow (fft);
        windowsDone.fetch_add (1, std::memory_order_release);
    }
}


std::pair<int, int> SyncAnalyser::bandBins (float low, float high, double fs) noexcept
{
    return { std::max (1, binOf (low, fs)), std::min (numBins - 1, binOf (high, fs)) };
}

int SyncAnalyser::tolerance (double fs, float high) noexcept
{
    const double t = std::nearbyint (fs * 0.25 / (double) high);
    return t >= 3.0 && t < 1.0e6 ? (int) t : (t >= 1.0e6 ? 1000000 : 3);
}

template <typename Transform>
void SyncAnalyser::analyseWindow (Transform& fft)
{
    std::fill (ownSpectrum.begin(), ownSpectrum.end(), 0.0f);
    std::fill (refSpectrum.begin(), refSpectrum.end(), 0.0f);

    for (size_t i = 0; i < (size_t) windowSize; ++i)
    {
        ownSpectrum[i] = ownWindow[i] * hann[i];
        refSpectrum[i] = refWindow[i] * hann[i];
    }

    fft.performRealOnlyForwardTransform (ownSpectrum.data(), true);
    fft.performRealOnlyForwardTransform (refSpectrum.data(), true);

    // Whitened cross spectrum in the band; everything else is cleared.
    const auto [lo, hi] = bandBins (bandLow, bandHigh, sampleRate);
    double eOwn = 0.0, eRef = 0.0;

    for (int k = 0; k <= numBins; ++k)
    {
        float* o = ownSpectrum.data() + 2 * k;
        const float* r = refSpectrum.data() + 2 * k;

        if (k < lo || k > hi)
        {
            o[0] = o[1] = 0.0f;
            continue;
        }

        const double oRe = o[0], oIm = o[1], rRe = r[0], rIm = r[1];
        eOwn += oRe * oRe + oIm * oIm;
        eRef += rRe * rRe + rIm * rIm;

        const double xRe = oRe * rRe + oIm * rIm;
        const double xIm = oIm * rRe - oRe * rIm;
        const double norm = std::sqrt (xRe * xRe + xIm * xIm) + 1e-12;
        o[0] = (float) (xRe / norm);
        o[1] = (float) (xIm / norm);
    }

    // A window with a NaN or an infinity in it, or too loud for a float, tells nothing and would
    // spoil the floors for good, after which no window would ever pass again.
    constexpr double largest = std::numeric_limits<float>::max();
    if (! (eOwn <= largest && eRef <= largest))
        return;

    ownFloor = followFloor (ownFloor, eOwn);
    refFloor = followFloor (refFloor, eRef);

    if (eRef < 1e-7)
    {
        state.store (noReference, relaxed);
        return;
    }

    if (state.load (relaxed) == noReference)
        state.store (listening, relaxed);

    const bool accepted = eRef >= 4.0 * (double) refFloor && (! acceptance.ownMustRise || eOwn >= 20.0 * (double) ownFloor);

    if (debug)
    {
        std::ostringstream line;
        line << "sync ikkuna " << ++windowCount << " eOma " << decibels (eOwn) << " lattia " << decibels (ownFloor)
             << " eRef " << decibels (eRef) << " lattia " << decibels (refFloor)
             << (accepted ? " KELPAA" : " ohi") << "\n";
        std::cerr << line.str() << std::flush;
    }

    if (! accepted)
        return;

    fft.performRealOnlyInverseTransform (ownSpectrum.data());
    const float* correlation = ownSpectrum.data();

    // Lags beyond half the window would wrap onto each other.
    const int span = std::min (maxLag, windowSize / 2 - 1);
    int peakLag = 0;
    float peakValue = 0.0f, peakMagnitude = -1.0f;
    double sum = 0.0;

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

    if (confidence < (double) acceptance.minConfidence)
        return;

    addVote (peakLag, peakValue < 0.0f ? -1.0f : 1.0f);
}

template <typename Transform>
void SyncAnalyser::analyseWindowPairWith (const float* own, const float* ref, Transform& fft)
{
    std::copy_n (own, windowSize, ownWindow.begin());
    std::copy_n (ref, windowSize, refWindow.begin());
    analyseWindow (fft);
    windowsDone.fetch_add (1, std::memory_order_release);
}

void SyncAnalyser::analyseWindowPair (const float* own, const float* ref, juce::dsp::FFT& fft)
{
    analyseWindowPairWith (own, ref, fft);
}

void SyncAnalyser::analyseWindowPair (const float* own, const float* ref, RealFft& fft)
{
    analyseWindowPairWith (own, ref, fft);
}

int32_t SyncAnalyser::restoreLock (int32_t lag48, float restoredPolarity, double fs) noexcept
{
    // Clamped before the conversion: a damaged project may hold any number.
    const double scaled = std::nearbyint ((double) lag48 * fs / 48000.0);
    const double limit = (double) maxLag;
    const auto restored = (int32_t) std::clamp (scaled, -limit, limit);
    lag.store (restored, relaxed);
    polarity.store (restoredPolarity < 0.0f ? -1.0f : 1.0f, relaxed);
    state.store (locked, relaxed);
    return restored;
}

void SyncAnalyser::addVote (int peakLag, float sign)
{
    history.push_back ({ peakLag, sign });

    if ((int) history.size() > historySize)
        history.erase (history.begin());

    const int count = (int) history.size();

    if (count < votesNeeded)
        return;

    std::array<int32_t, historySize> lags {};

    for (int i = 0; i < count; ++i)
        lags[(size_t) i] = history[(size_t) i].lag;

    std::sort (lags.begin(), lags.begin() + count);
    const int32_t median = lags[(size_t) (count / 2)];
    const int32_t within = tolerance (sampleRate, bandHigh);

    int agreeing = 0;
    float signs = 0.0f;

    for (const auto& vote : history)
    {
        if (std::abs ((int64_t) vote.lag - median) <= within)
        {
            ++agreeing;
            signs += vote.sign;
        }
    }

    if (agreeing < votesNeeded)
        return;

    lag.store (median, relaxed);

    if (std::abs (signs) >= (float) agreeing - 0.5f)
        polarity.store (signs < 0.0f ? -1.0f : 1.0f, relaxed);

    locksFound.fetch_add (1, relaxed);
    state.store (locked, relaxed);
}

} // namespace virveli

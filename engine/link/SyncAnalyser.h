#pragma once

#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>

#include "engine/dsp/RealFft.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

// Analysis band of a sync analyser, in Hz.
struct SyncBand
{
    float low = 50.0f;
    float high = 400.0f;
};

// What a window must show to vote. The defaults suit two microphones of a kit that each fall
// quiet between hits: both signals must stand well above their floors, and the correlation peak
// clearly above the mean of the lags searched.
struct SyncAcceptance
{
    float minConfidence = 2.5f;  // the peak against the mean |correlation| over the lags searched
    bool ownMustRise = true;     // besides the reference, the own signal must stand above its floor
};

namespace virveli
{

struct LagVote
{
    int32_t lag;
    float sign; // +1 or -1
};

// Measures on a background thread how far this instance's signal lags the hub's and whether its
// polarity is inverted: band-limited cross-correlation with phase transform over half-overlapping
// windows of 8192 pairs, taking only windows in which both signals stand well above their noise
// floors (hits) with a distinct correlation peak, and locking once 8 of the last 12 such windows
// agree.
//
// The audio thread pushes (own, hub) pairs through a lock-free FIFO; lag, polarity and state are
// single words read without locks by the engine and the editor.
class SyncAnalyser : private juce::Thread
{
public:
    static constexpr int fftOrder = 13;
    static constexpr int windowSize = 1 << fftOrder;
    static constexpr int hopSize = windowSize / 2;
    static constexpr int fifoSize = 32768;
    static constexpr int historySize = 12;
    static constexpr int votesNeeded = 8;
    static constexpr double minMarkedShare = 0.25;  // of the reference's energy in a window, on marks
    static constexpr int ratioHistory = 9;
    static constexpr double ownDrumMargin = 4.0; // 6 dB

    enum State : int32_t
    {
        noReference = 0,
        listening = 1,
        locked = 2,
        hub = 3 // written by the engine while its instance is the hub
    };

    SyncAnalyser();
    ~SyncAnalyser() override;

    // Stops the thread, sets up for a new stream and starts the thread again. Results are kept.
    void prepare (int maxLag, bool polarityAllowed, double fs, SyncBand band, SyncAcceptance acceptance = {});

    // What the hub's marks say of a pair: its own drum sounds, it does not, or there are none.
    enum Mark : uint8_t { unmarked = 0, marked = 1, noMarks = 2 };

    // Producer side (audio thread): pairs that do not fit are dropped. marks (one per pair, as the
    // hub published them for the reference's positions) may be null: those pairs have none.
    bool pushPair (float own, float ref) noexcept;
    int pushPairs (const float* own, const float* ref, int n) noexcept { return pushPairs (own, ref, nullptr, n); }
    int pushPairs (const float* own, const float* ref, const uint8_t* marks, int n) noexcept;

    // Pairs waiting in the FIFO, windows analysed so far, and a nudge to look for data now instead
    // of at the next 40 ms check (not for the audio thread).
    int pendingPairs() const noexcept { return fifo.getNumReady(); }
    int analysedWindows() const noexcept { return windowsDone.load (std::memory_order_acquire); }
    // Of those, the windows that passed the acceptance test, and those that then cast a vote.
    int acceptedWindows() const noexcept { return windowsAccepted.load (std::memory_order_relaxed); }
    int votingWindows() const noexcept { return windowsVoting.load (std::memory_order_relaxed); }
    void wake() { notify(); }

    // Analyses one window pair as the thread does (marks may be null: none). For tests and
    // measurements, only while no pairs are being fed.
    void analyseWindowPair (const float* own, const float* ref, juce::dsp::FFT& fft);
    void analyseWindowPair (const float* own, const float* ref, RealFft& fft, const uint8_t* marks = nullptr);

    // Adds one window's peak to the history and votes.
    void addVote (int peakLag, float sign);

    // FFT bins lo..hi analysed for a band, and the vote's tolerance in samples.
    static std::pair<int, int> bandBins (float bandLow, float bandHigh, double fs) noexcept;
    static int tolerance (double fs, float bandHigh) noexcept;

    // The lags searched are -maxLag..+maxLag, as prepared (at least 1); restored locks clamp to it.
    int getMaxLag() const noexcept { return maxLag; }

    // Locks at once on a lag saved at 48 kHz (from a project), rescaled to the rate fs and clamped
    // to the lags searched; a negative polarity is stored as -1, anything else as +1. Returns the
    // lag it stored.
    int32_t restoreLock (int32_t lag48, float restoredPolarity, double fs) noexcept;

    int historyLength() const noexcept { return (int) history.size(); }
    float getOwnFloor() const noexcept { return ownFloor; }
    float getRefFloor() const noexcept { return refFloor; }
    bool isPolarityAllowed() const noexcept { return polarityAllowed; }

    // Results: relaxed loads and stores suffice.
    std::atomic<int32_t> lag { 0 };      // samples; positive when the own signal arrives later
    std::atomic<float> polarity { 1.0f }; // +1 or -1
    std::atomic<int32_t> state { noReference };
    // Votes that locked: tells a lock this analyser measured from one restored into it.
    std::atomic<int32_t> locksFound { 0 };

private:
    void run() override;
    template <typename Transform>
    void analyseWindowPairWith (const float* own, const float* ref, const uint8_t* marks, Transform& fft);
    template <typename Transform>
    void analyseWindow (Transform& fft);

    // The window's samples that the correlation hears when the hub marked its own drum: of the
    // reference the marked ones, of the own signal those within maxLag of a mark (it hears the
    // same hit up to maxLag later or earlier), so that every lag searched meets all of the marked
    // reference. Returns how many are marked; false in hasMarks when any pair had no marks.
    int markGate (bool& hasMarks);

    // Whether the own signal's energy in the marked stretches against the reference's stays within
    // 6 dB of that of the recent windows that passed the floors (their median): its usual share of
    // the snare. Much more means that it carries another sound there, most likely its own drum.
    bool carriesOnlyTheSnare (double eOwnHeard, double eRefHeard) noexcept;

    juce::AbstractFifo fifo { 16 };
    std::vector<float> ownFifo, refFifo;
    std::vector<uint8_t> markFifo;
    std::vector<float> ownWindow, refWindow;
    std::vector<uint8_t> markWindow;
    std::vector<float> ownGate, refGate;
    std::vector<int32_t> markCount; // marks before each sample of the window
    std::array<double, ratioHistory> snareRatios {};
    int32_t ratioCount = 0;
    std::vector<float> ownSpectrum, refSpectrum;
    std::vector<LagVote> history;
    float bandLow = 50.0f, bandHigh = 400.0f;
    bool polarityAllowed = true; // kept for the engine; the analysis does not use it
    double sampleRate = 48000.0;
    int32_t maxLag = 480;
    float ownFloor = 0.0f, refFloor = 0.0f;
    SyncAcceptance acceptance;
    bool debug = false;
    int32_t windowCount = 0;
    std::vector<float> hann;
    std::atomic<int32_t> windowsDone { 0 };
    std::atomic<int32_t> windowsAccepted { 0 }, windowsVoting { 0 };
};

} // namespace virveli

#pragma once

#include <memory>

namespace juce::dsp { class FFT; }

// Real-signal transform of 2^order points for the audio thread: FFTW where the build has it
// (plans that never take memory while they run), the framework's own transform otherwise. JUCE's
// FFTW plans cannot serve here: they allocate on every real transform of 256 points or more.
//
// Construct and destroy off the audio thread (planning allocates; it is serialised process-wide,
// so bundles and other plug-ins sharing FFTW may plan at the same time). One thread at a time per
// object. Buffers hold at least 2 * size floats and may have any alignment (they are copied to and from aligned ones).
class RealFft
{
public:
    explicit RealFft (int order);
    ~RealFft();

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    int getSize() const noexcept { return size; }

    // size reals in, size / 2 + 1 complex values out (re, im interleaved), in place.
    void forward (float* data) noexcept;

    // size / 2 + 1 complex values in, size reals out, scaled by 1 / size (forward then inverse gives
    // the input back), in place.
    void inverse (float* data) noexcept;

    // The framework transform's names, so code written against it takes this one unchanged. Only
    // the non-negative half of the spectrum is ever written, whatever the flag says.
    void performRealOnlyForwardTransform (float* data, bool /*onlyNonNegativeFrequencies*/ = true) noexcept { forward (data); }
    void performRealOnlyInverseTransform (float* data) noexcept { inverse (data); }

private:
    struct Plans;
    std::unique_ptr<Plans> plans;
    std::unique_ptr<juce::dsp::FFT> fallback;
    int size = 1;
};

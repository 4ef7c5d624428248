#pragma once

#include <cmath>
#include <functional>
#include <vector>

// Measures the steady-state response of a per-sample processor to a sine: the amplitude of the
// output component at the input frequency, by projection onto sine and cosine over whole cycles.
namespace tone
{
constexpr double pi = 3.14159265358979323846;

// The sine at the frequency that best fits y over the whole periods from start: its cosine and sine
// amplitudes and the number of samples they cover.
struct SineFit
{
    double re = 0.0, im = 0.0;
    size_t n = 0;
};

inline SineFit fitSine (const std::vector<float>& y, size_t start, double frequency, double fs)
{
    const double cyclesWanted = std::floor ((double) (y.size() - start) * frequency / fs);
    SineFit fit;
    fit.n = (size_t) std::llround (cyclesWanted * fs / frequency);
    for (size_t k = 0; k < fit.n; ++k)
    {
        const double w = 2.0 * pi * frequency * (double) (start + k) / fs;
        fit.re += y[start + k] * std::cos (w);
        fit.im += y[start + k] * std::sin (w);
    }
    fit.re *= 2.0 / (double) fit.n;
    fit.im *= 2.0 / (double) fit.n;
    return fit;
}

inline double amplitudeAt (const std::vector<float>& y, size_t start, double frequency, double fs)
{
    const auto fit = fitSine (y, start, frequency, fs);
    return std::sqrt (fit.re * fit.re + fit.im * fit.im);
}

// What is left after removing the best-fitting sine at the frequency (noise and distortion),
// as an RMS ratio to that sine.
inline double residualRatio (const std::vector<float>& y, size_t start, double frequency, double fs)
{
    const auto [re, im, n] = fitSine (y, start, frequency, fs);
    double residual = 0.0;
    for (size_t k = 0; k < n; ++k)
    {
        const double w = 2.0 * pi * frequency * (double) (start + k) / fs;
        const double e = y[start + k] - (re * std::cos (w) + im * std::sin (w));
        residual += e * e;
    }
    const double sineRms = std::sqrt ((re * re + im * im) / 2.0);
    return std::sqrt (residual / (double) n) / sineRms;
}

inline double toDb (double gain) { return 20.0 * std::log10 (gain); }

// Gain in dB of process (a function of one input sample) for a sine of the given frequency and
// amplitude, after letting it settle for settleSeconds.
inline double gainDb (const std::function<float (float)>& process, double frequency, double fs,
                      double amplitude = 0.5, double settleSeconds = 0.2, double measureSeconds = 0.2)
{
    const auto settle = (size_t) (settleSeconds * fs);
    const auto total = settle + (size_t) (measureSeconds * fs);
    std::vector<float> y (total);
    for (size_t k = 0; k < total; ++k)
        y[k] = process ((float) (amplitude * std::sin (2.0 * pi * frequency * (double) k / fs)));
    return toDb (amplitudeAt (y, settle, frequency, fs) / amplitude);
}
} // namespace tone

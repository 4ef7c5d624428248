/*
 * Checks the partitioned convolution engine and its real FFT. The output must match a direct
 * double-precision convolution sum for any pattern of call sizes, and a mono response must serve
 * both channels. Reset must forget earlier input, and a response read from a WAV file must sound
 * as juce::dsp::Convolution makes it sound. All signals are seeded noise, and each response is
 * decaying noise from noiseResponse. The allocation checks wrap only the calls under test in
 * allocations::startCounting and stopCounting, so setup and reference work are not counted.
 */
#include "engine/dsp/PartitionedConvolution.h"
#include "engine/dsp/RealFft.h"
#include "engine/helpers/ProcessorHelpers.h"
#include "tests/support/AllocationCounter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// A decaying noise response of two channels, long enough for every stage at small blocks.
juce::AudioBuffer<float> noiseResponse (int length, int channels)
{
    // Each sample is normal noise times exp(-3 i / length) times 0.02. At the last sample the
    // envelope is e^-3, about 0.05 of its starting value. Seed 5 makes the response the same on
    // every run.
    juce::AudioBuffer<float> r (channels, length);
    std::mt19937 rng (5);
    std::normal_distribution<float> noise (0.0f, 1.0f);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            r.setSample (c, i, noise (rng) * std::exp (-3.0f * (float) i / (float) length) * 0.02f);
    return r;
}

std::vector<float> noiseSignal (int length, unsigned seed)
{
    std::vector<float> x ((size_t) length);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (auto& v : x)
        v = noise (rng);
    return x;
}

// The exact output at sample t, in double.
double direct (const std::vector<float>& x, const float* h, int length, int t)
{
    // The bound k <= t keeps the sum causal while t is still shorter than the response, and
    // accumulating in double gives the reference its accuracy. Each call costs up to length
    // multiply-adds, which is why the caller checks only every 13th sample.
    double y = 0.0;
    for (int k = 0; k < length && k <= t; ++k)
        y += (double) h[k] * (double) x[(size_t) (t - k)];
    return y;
}

// preparedBlock is the block size passed to prepare. calls is cycled through in order, and the
// caller clips the final call to the samples that remain.
struct Case
{
    int preparedBlock;
    std::vector<int> calls; // call sizes, repeated
};
} // namespace

// Zero latency and the same result as the direct sum, at the prepared block size and for calls
// of any size, on both channels (each with its own response channel).
TEST (PartitionedConvolution, MatchesTheDirectSumForAnyCallSizes)
{
    const int length = 20000;
    const auto response = noiseResponse (length, 2);
    const int total = 40000;

    // The cases cover calls equal to the prepared block, mixed sizes both below and above a
    // prepared 512 (1, 100, 700, 512, 37), and a prepared block of 1.
    for (const Case& test : { Case { 64, { 64 } }, Case { 512, { 512 } }, Case { 512, { 1, 100, 700, 512, 37 } },
                              Case { 1, { 1, 2, 3 } } })
    {
        PartitionedConvolution conv;
        conv.prepare (response, test.preparedBlock);
        EXPECT_EQ (conv.getResponseLength(), length);

        const std::vector<float> x[2] = { noiseSignal (total, 1), noiseSignal (total, 2) };
        // y starts as a copy of x because process filters in place.
        std::vector<float> y[2] = { x[0], x[1] };

        size_t call = 0;
        for (int start = 0; start < total;)
        {
            // For example, with calls {1, 100, 700, 512, 37} the sizes run 1, 100, 700, 512, 37,
            // 1, 100 and onward until all 40000 samples are used, with std::min trimming the last
            // call.
            const int n = std::min (total - start, test.calls[call++ % test.calls.size()]);
            float* io[2] = { y[0].data() + start, y[1].data() + start };
            conv.process (io, 2, n);
            start += n;
        }

        double worst = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int t = 0; t < total; t += 13)
                worst = std::max (worst, std::abs (y[c][(size_t) t] - direct (x[c], response.getReadPointer (c), length, t)));

        // The output's level is about 0.02 sqrt (length / 6): errors are 100 dB below it.
        EXPECT_LT (worst, 2.0e-5) << "block " << test.preparedBlock;
    }
}

TEST (PartitionedConvolution, MonoResponseServesBothChannelsAndResetForgetsTheInput)
{
    const auto response = noiseResponse (3000, 1);
    PartitionedConvolution conv;
    conv.prepare (response, 128);

    std::vector<float> a (6144, 0.0f), b (6144, 0.0f);
    // A unit impulse at sample 0 on both channels makes each output equal to the response itself.
    a[0] = b[0] = 1.0f;
    float* io[2] = { a.data(), b.data() };
    for (int start = 0; start < 6144; start += 128)
    {
        float* part[2] = { io[0] + start, io[1] + start };
        conv.process (part, 2, 128);
    }
    for (int i = 0; i < 3000; ++i)
    {
        // The response has one channel, so channel b must use that same channel. Its output must
        // equal a to the bit and lie within 1e-6 of the response.
        ASSERT_NEAR (a[(size_t) i], response.getSample (0, i), 1e-6f) << i;
        ASSERT_EQ (a[(size_t) i], b[(size_t) i]) << i;
    }

    // After reset, silent input must give exact zeros. Any history kept from the impulse would
    // leak into the next 3000 samples. Only one channel is passed here.
    conv.reset();
    std::vector<float> silence (6144, 0.0f);
    for (int start = 0; start < 6144; start += 128)
    {
        float* part[1] = { silence.data() + start };
        conv.process (part, 1, 128);
    }
    for (float v : silence)
        ASSERT_EQ (v, 0.0f);
}

// A response read for this engine sounds as the framework's convolution makes the same file sound:
// faded in, trimmed of silence at both ends, resampled to the processing rate and normalised.
TEST (PartitionedConvolution, ReadResponseSoundsLikeTheFrameworkConvolution)
{
    // The file is a 48 kHz, 24-bit stereo WAV of 10000 samples, with the 9000-sample tail placed
    // at 700. That leaves 700 silent samples before it and 300 after. The inner scope destroys the
    // writer before wav is read.
    juce::MemoryBlock wav;
    {
        juce::WavAudioFormat format;
        auto* stream = new juce::MemoryOutputStream (wav, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, 48000.0, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        auto tail = noiseResponse (9000, 2);
        juce::AudioBuffer<float> file (2, 10000);
        file.clear();
        for (int c = 0; c < 2; ++c)
            file.copyFrom (c, 700, tail, c, 0, 9000); // silence at both ends
        writer->writeFromAudioSampleBuffer (file, 0, file.getNumSamples());
    }

    // At 44100 Hz the 48 kHz file has to be resampled, and at 48000 Hz it does not.
    for (const double fs : { 48000.0, 44100.0 })
    {
        const int block = 256;
        juce::dsp::Convolution reference;
        const juce::dsp::ProcessSpec format { fs, (juce::uint32) block, 2 };
        reference.prepare (format);
        // Both paths read the same bytes with the same 20.0 argument. The reference is prepared
        // for the same rate, block size and channel count before it loads.
        loadImpulseResponse (reference, wav.getData(), wav.getSize(), 20.0);
        waitForImpulseResponse (reference, format);

        const auto response = readImpulseResponse (wav.getData(), wav.getSize(), 20.0, fs);
        // The lengths must agree, so the trimming and resampling here give exactly the framework's
        // sample count.
        EXPECT_EQ (response.getNumSamples(), reference.getCurrentIRSize()) << fs;
        PartitionedConvolution conv;
        conv.prepare (response, block);

        const int total = 24 * block;
        juce::AudioBuffer<float> a (2, total), b (2, total);
        for (int c = 0; c < 2; ++c)
        {
            const auto x = noiseSignal (total, 7 + (unsigned) c);
            a.copyFrom (c, 0, x.data(), total);
            b.copyFrom (c, 0, x.data(), total);
        }

        // The same noise goes through both in 256-sample blocks. Buffer a is processed in place by
        // the reference through a sub-block, and buffer b by conv.
        for (int start = 0; start < total; start += block)
        {
            auto part = juce::dsp::AudioBlock<float> (a).getSubBlock ((size_t) start, (size_t) block);
            reference.process (juce::dsp::ProcessContextReplacing<float> (part));
            float* io[2] = { b.getWritePointer (0, start), b.getWritePointer (1, start) };
            conv.process (io, 2, block);
        }

        for (int c = 0; c < 2; ++c)
        {
            // The ratio of error energy to signal energy, expressed in dB, must be below -110 dB,
            // meaning the error energy is under 1e-11 of the reference's.
            double error = 0.0, level = 0.0;
            for (int i = 0; i < total; ++i)
            {
                error += juce::square ((double) a.getSample (c, i) - b.getSample (c, i));
                level += juce::square ((double) a.getSample (c, i));
            }
            EXPECT_LT (10.0 * std::log10 (error / level), -110.0) << fs << " channel " << c;
        }
    }
}

//==============================================================================
TEST (RealFft, RoundTripsAndMatchesTheFrameworkTransformWithoutTakingMemory)
{
    // Orders 5, 9 and 14 give transform sizes of 32, 512 and 16384.
    for (const int order : { 5, 9, 14 })
    {
        const int n = 1 << order;
        RealFft fft (order);
        juce::dsp::FFT reference (order);
        EXPECT_EQ (fft.getSize(), n);

        const auto x = noiseSignal (n, (unsigned) order);
        // The buffers are 2n long for the framework transform. Its non-negative-frequency output
        // is n/2 + 1 complex bins, which is n + 2 floats, and those are compared below.
        std::vector<float> a ((size_t) (2 * n), 0.0f), b ((size_t) (2 * n), 0.0f);
        std::copy (x.begin(), x.end(), a.begin());
        std::copy (x.begin(), x.end(), b.begin());

        allocations::startCounting();
        fft.forward (a.data());
        // Only the fft calls are counted; the reference transform runs outside the bracket.
        int taken = allocations::stopCounting();
        reference.performRealOnlyForwardTransform (b.data(), true);
        for (int k = 0; k < n + 2; ++k)
            ASSERT_NEAR (a[(size_t) k], b[(size_t) k], 1e-4f * std::sqrt ((float) n)) << order << " bin value " << k;

        allocations::startCounting();
        fft.inverse (a.data());
        taken += allocations::stopCounting();
        // The inverse must return x within 1e-5, so the forward and inverse pair together restore
        // the original scale.
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (a[(size_t) i], x[(size_t) i], 1e-5f) << order << " sample " << i;

        EXPECT_EQ (taken, 0) << order;
    }
}

TEST (PartitionedConvolution, ProcessingTakesNoMemory)
{
    // The response is 60000 samples long and is processed in blocks of 64 and 512, so many
    // partitions take part. About 40000 samples are processed while allocations are counted.
    const auto response = noiseResponse (60000, 2);
    for (const int block : { 64, 512 })
    {
        PartitionedConvolution conv;
        conv.prepare (response, block);
        // The same two buffers are passed on every call, so the convolution keeps receiving its
        // own output as input while the counting runs.
        std::vector<float> a ((size_t) block, 0.1f), b ((size_t) block, -0.1f);

        allocations::startCounting();
        for (int k = 0; k < 40000 / block; ++k)
        {
            float* io[2] = { a.data(), b.data() };
            conv.process (io, 2, block);
        }
        EXPECT_EQ (allocations::stopCounting(), 0) << block;
    }
}

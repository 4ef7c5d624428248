/*
 * Shared processor plumbing: parameter registration with a fixed version hint of 1, migration of
 * saved parameter trees, a two-channel ring that plays the dry input back delayed by the reported
 * latency, and impulse-response loading. write records each block into the ring before processing,
 * and readDelayedDry reads the same block's span back, delay samples further in the past. Impulse
 * responses are decoded and faded once by readFadedResponse. From there they are either handed to
 * juce::dsp::Convolution with trimming and normalising switched on, or trimmed, resampled and
 * normalised here for a caller that convolves on its own.
 */
#include "engine/helpers/ProcessorHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                        const juce::String& id,
                        const juce::String& name,
                        juce::NormalisableRange<float> range,
                        const juce::String& unitLabel,
                        float defaultValue)
{
    // The unit label is attached through the attributes, so the host shows it next to the value.
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 1 }, name, range, defaultValue,
        juce::AudioParameterFloatAttributes().withLabel (unitLabel)));
}

void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* id, const char* name,
                        float min, float max, float step, float skew, float defaultValue, const char* unit)
{
    // The final false is NormalisableRange's symmetric-skew flag, so skew bends the range from min
    // upwards and not about its centre.
    addFloatParameter (layout, id, name, juce::NormalisableRange<float> (min, max, step, skew, false), unit, defaultValue);
}

void addSwitchParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* id, const char* name,
                         bool defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, defaultValue));
}

void addChoiceParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* id, const char* name,
                         const juce::StringArray& choices, int defaultIndex)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, defaultIndex));
}

void migrateState (juce::ValueTree& tree, const char* idA, const char* idB, float factor)
{
    // A tree without the property counts as version 1; a version above 3 is already current and is
    // left untouched.
    const int version = (int) tree.getProperty ("versio", 1);
    if (version > 3)
        return;

    // idA is rescaled only in trees older than version 2 and idB only in trees older than 3. A
    // version-2 tree therefore converts idB alone, and a version-3 tree converts nothing but is
    // still stamped 4.
    const bool convertA = idA != nullptr && version < 2;
    const bool convertB = idB != nullptr && version != 3;

    // Each child is a ValueTree sharing its data with tree, so setProperty below writes into tree
    // itself; only direct PARAM children are visited.
    for (auto child : tree)
    {
        if (! child.hasType ("PARAM"))
            continue;

        const auto id = child.getProperty ("id").toString();
        if (convertA && id == idA)
        {
            const auto x = (float) child.getProperty ("value", 0.0f);
            // e.g. an old 40 gives 100 * sqrt(1) = 100 and an old 10 gives 100 * sqrt(0.25) = 50;
            // negative values become 0 before the root.
            const auto y = 100.0f * std::sqrt (std::max (0.0f, x * 0.025f));
            child.setProperty ("value", (double) std::min (100.0f, y), nullptr);
        }
        if (convertB && id == idB)
        {
            const auto x = (float) child.getProperty ("value", 0.0f);
            // e.g. factor 2 turns 30 into 60 and 70 into 100 after the clamp.
            child.setProperty ("value", (double) std::clamp (x * factor, 0.0f, 100.0f), nullptr);
        }
    }

    // Stamped even when no id matched, so a second call returns at once.
    tree.setProperty ("versio", 4, nullptr);
}

void BypassRing::prepare (int reportedLatency)
{
    // With delay equal to the latency, a read needs n + delay <= size, so blocks of up to 16386
    // samples fit. A negative latency counts as 0.
    size = std::max (0, reportedLatency) + 16386;
    channel0.assign ((size_t) size, 0.0f);
    channel1.assign ((size_t) size, 0.0f);
    writeIndex = 0;
    setDelay (reportedLatency);
}

void BypassRing::setDelay (int reportedLatency) noexcept
{
    // A later latency above size - 1 is clamped instead of growing the ring, and a negative one
    // becomes 0.
    delay = std::clamp (reportedLatency, 0, std::max (0, size - 1));
}

void BypassRing::write (const juce::AudioBuffer<float>& buffer, int totalInputChannels) noexcept
{
    // Before prepare the vectors are empty and nothing may be stored.
    if (size <= 0)
        return;

    const int n = buffer.getNumSamples();
    // A processor without inputs still records channel 0, but never a channel the buffer lacks.
    const int wanted = totalInputChannels > 0 ? std::min (totalInputChannels, 2) : 1;
    // w is 0 only for a buffer without channels; writeIndex still advances by n, so reads stay in
    // step with time.
    const int w = std::min (wanted, buffer.getNumChannels());

    const float* in[2] = { w > 0 ? buffer.getReadPointer (0) : nullptr,
                           w > 1 ? buffer.getReadPointer (1) : nullptr };
    float* ring[2] = { channel0.data(), channel1.data() };

    int index = writeIndex;
    for (int s = 0; s < n; ++s)
    {
        // Only w channels are stored, so channel1 keeps its old contents when a single channel is
        // recorded.
        for (int c = 0; c < w; ++c)
            ring[c][index] = in[c][s];
        if (++index >= size)
            index = 0;
    }
    writeIndex = index;
}

void readDelayedDry (const BypassRing& ring, juce::AudioBuffer<float>& buffer, int ringChannels) noexcept
{
    const int n = buffer.getNumSamples();
    const int k = buffer.getNumChannels();
    const int m = std::min (k, ringChannels);

    if (n > 0 && k >= 1 && ring.size > 0)
    {
        // This is where the current block was written, assuming write ran on the same buffer
        // first. e.g. size 100, writeIndex 10 and n 32 give start 78, and a delay of 5 then gives
        // index 73.
        int start = ring.writeIndex - n;
        while (start < 0)
            start += ring.size;

        // With fewer than two ring channels in use, the second output repeats channel 0.
        const float* source1 = (m >= 2 && ringChannels > 0) ? ring.channel1.data() : ring.channel0.data();
        float* out0 = buffer.getWritePointer (0);
        float* out1 = k != 1 ? buffer.getWritePointer (1) : nullptr;

        int index = start - ring.delay;
        // start - delay can be negative by more than one ring length only in theory; the loops
        // bring any value back into 0..size-1.
        while (index < 0)
            index += ring.size;
        while (index >= ring.size)
            index -= ring.size;

        for (int i = 0; i < n; ++i)
        {
            out0[i] = ring.channel0[(size_t) index];
            if (out1 != nullptr)
                out1[i] = source1[index];
            if (++index >= ring.size)
                index = 0;
        }
    }

    // Channels beyond the second always get silence. When the ring is unprepared or the block is
    // empty, the first two keep their contents.
    for (int c = 2; c < k; ++c)
        buffer.clear (c, 0, n);
}

namespace
{
// The WAV's channels (at most two) with a raised-cosine fade-in of fadeMs; no channels when the
// data is not a readable audio file.
juce::AudioBuffer<float> readFadedResponse (const void* data, size_t size, double fadeMs, double& fileRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The stream does not copy data, so data must stay valid while the reader runs; the reader is
    // destroyed before this function returns.
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, size, false)));
    if (reader == nullptr)
        return {};

    // A file without samples or channels gives an empty buffer, which callers treat as unreadable
    // data.
    const auto length = (int) reader->lengthInSamples;
    const auto channels = (int) reader->numChannels;
    if (length <= 0 || channels <= 0)
        return {};

    juce::AudioBuffer<float> response (channels, length);
    // Reads the whole file from its first sample into the buffer.
    reader->read (&response, 0, length, 0, true, true);
    fileRate = reader->sampleRate;

    // e.g. 5 ms at 48000 Hz gives 240 samples. The fade is capped at the file length, and 0 or a
    // negative fadeMs skips it, so there is never a division by zero.
    const int fade = std::min (length, (int) std::nearbyint (fadeMs * 0.001 * reader->sampleRate));
    for (int c = 0; c < channels; ++c)
    {
        auto* x = response.getWritePointer (c);
        // Gain rises from 0 at i = 0 towards 1 but stops one step short of it, and samples from
        // index fade on are left as they are.
        for (int i = 0; i < fade; ++i)
            x[i] *= (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * i / fade));
    }
    return response;
}

// What the framework's convolution does to a response before use: at most two channels, silence
// below -80 dB cut from both ends, resampled to the processing rate, normalised.
juce::AudioBuffer<float> trimmed (const juce::AudioBuffer<float>& in)
{
    const int channels = std::min (2, in.getNumChannels());
    const int length = in.getNumSamples();
    const float threshold = juce::Decibels::decibelsToGain (-80.0f);
    // begin and endGap shrink to the shortest quiet run at each end over all channels, so any
    // sample at or above the threshold in either channel is kept.
    int begin = length, endGap = length;

    for (int c = 0; c < channels; ++c)
    {
        const float* x = in.getReadPointer (c);
        int first = 0;
        while (first < length && std::abs (x[first]) < threshold)
            ++first;
        int last = 0;
        // A channel that is quiet throughout counts length at both ends and so does not narrow a
        // louder channel's range.
        while (last < length && std::abs (x[length - 1 - last]) < threshold)
            ++last;
        begin = std::min (begin, first);
        endGap = std::min (endGap, last);
    }

    // When every channel is quiet, one silent sample is returned instead of an empty buffer.
    if (begin == length)
    {
        juce::AudioBuffer<float> silent (channels, 1);
        silent.clear();
        return silent;
    }

    // e.g. length 1000 with 40 quiet samples at the start and 60 at the end keeps 900 samples from
    // index 40.
    juce::AudioBuffer<float> out (channels, std::max (1, length - begin - endGap));
    for (int c = 0; c < channels; ++c)
        out.copyFrom (c, 0, in.getReadPointer (c, begin), out.getNumSamples());
    return out;
}

juce::AudioBuffer<float> resampled (const juce::AudioBuffer<float>& in, double from, double to)
{
    // Equal rates return a plain copy.
    if (from == to)
        return in;

    // ratio is source samples per output sample. e.g. 44100 Hz to 48000 Hz gives 0.91875 and about
    // 1.09 times as many output samples, never fewer than one.
    const double ratio = from / to;
    // MemoryAudioSource takes a non-const buffer without copying it, so it reads this local copy,
    // which outlives it.
    juce::AudioBuffer<float> original = in;
    juce::MemoryAudioSource memory (original, false);
    juce::ResamplingAudioSource resampler (&memory, false, in.getNumChannels());

    const int length = juce::roundToInt (std::max (1.0, in.getNumSamples() / ratio));
    resampler.setResamplingRatio (ratio);
    // The whole result is drawn in one block of length samples, so that is the block size given to
    // prepareToPlay.
    resampler.prepareToPlay (length, from);

    juce::AudioBuffer<float> out (in.getNumChannels(), length);
    resampler.getNextAudioBlock ({ &out, 0, out.getNumSamples() });
    return out;
}

void normalise (juce::AudioBuffer<float>& response)
{
    float largest = 0.0f;
    for (int c = 0; c < response.getNumChannels(); ++c)
    {
        const float* x = response.getReadPointer (c);
        float sum = 0.0f;
        for (int i = 0; i < response.getNumSamples(); ++i)
            sum += x[i] * x[i];
        largest = std::max (largest, sum);
    }

    // The channel with the most energy is scaled to an L2 norm of 0.125, e.g. a sum of squares of
    // 4 gives a factor of 0.0625. Near-silent responses are left unscaled.
    const float factor = largest < 1e-8f ? 1.0f : 0.125f / std::sqrt (largest);
    for (int c = 0; c < response.getNumChannels(); ++c)
        juce::FloatVectorOperations::multiply (response.getWritePointer (c), factor, response.getNumSamples());
}
} // namespace

void loadImpulseResponse (juce::dsp::Convolution& convolution, const void* data, size_t size, double fadeMs)
{
    double fileRate = 0.0;
    auto response = readFadedResponse (data, size, fadeMs, fileRate);
    // Unreadable data leaves the convolution with the response it already had.
    if (response.getNumChannels() == 0)
        return;

    // The file's own rate travels with the response, so the convolution does the resampling
    // itself.
    convolution.loadImpulseResponse (std::move (response), fileRate,
                                     juce::dsp::Convolution::Stereo::yes,
                                     juce::dsp::Convolution::Trim::yes,
                                     juce::dsp::Convolution::Normalise::yes);
}

juce::AudioBuffer<float> readImpulseResponse (const void* data, size_t size, double fadeMs, double sampleRate)
{
    double fileRate = 0.0;
    const auto response = readFadedResponse (data, size, fadeMs, fileRate);
    if (response.getNumChannels() == 0)
    {
        // A single sample of 1 convolves to the unchanged input.
        juce::AudioBuffer<float> unit (1, 1);
        unit.setSample (0, 0, 1.0f);
        return unit;
    }

    // Trimming comes first, so resampling only touches the kept part, and normalising comes last,
    // so it measures the final samples.
    auto result = resampled (trimmed (response), fileRate, sampleRate);
    normalise (result);
    return result;
}

void waitForImpulseResponse (juce::dsp::Convolution& convolution, const juce::dsp::ProcessSpec& processSpec)
{
    const int blockSize = std::max (1, (int) processSpec.maximumBlockSize);
    const int channels = std::max (1, (int) processSpec.numChannels);
    juce::AudioBuffer<float> scratch (channels, blockSize);

    // Processing blocks of silence is what lets the convolution pick up the response from its
    // loader; the output is thrown away.
    auto processSilence = [&]
    {
        scratch.clear();
        juce::dsp::AudioBlock<float> block (scratch);
        convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
    };

    const double deadline = juce::Time::getMillisecondCounterHiRes() + 3000.0;
    // Stops once the response in use has at least 1000 samples or after 3 s. A response that stays
    // shorter than that waits the full 3 s.
    while (convolution.getCurrentIRSize() < 1000 && juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        processSilence();
        juce::Thread::sleep (1);
    }

    // Then 0.2 s of silence rounded up to whole blocks: e.g. 48000 Hz with 512-sample blocks gives
    // 9600 samples, so 19 blocks.
    const int settle = (int) (0.2 * processSpec.sampleRate);
    for (int done = 0; done < settle; done += blockSize)
        processSilence();

    // Clears the history left by the silent blocks before real audio arrives.
    convolution.reset();
}

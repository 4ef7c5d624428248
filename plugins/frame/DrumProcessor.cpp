#include "plugins/frame/DrumProcessor.h"

#include <algorithm>
#include <cmath>

DrumProcessor::DrumProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMS", std::move (layout))
{
    bypassValue = parameters.getRawParameterValue ("bypass");
    // One sample until prepareToPlay knows the latency.
    bypassRing.channel0.assign (1, 0.0f);
    bypassRing.channel1.assign (1, 0.0f);
    bypassRing.size = 1;

    // A new instance opens its editor in the easy view; a restored state brings its own value.
    parameters.state.setProperty ("uiNakyma", 1, nullptr);
}

DrumProcessor::~DrumProcessor() = default;

juce::AudioProcessorParameter* DrumProcessor::getBypassParameter() const
{
    return parameters.getParameter ("bypass");
}

bool DrumProcessor::isMonoOrStereoLayout (const BusesLayout& layouts)
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto monoOrStereo = [] (const juce::AudioChannelSet& set)
    { return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo(); };

    if (! monoOrStereo (in) || ! monoOrStereo (out))
        return false;

    return ! (in == juce::AudioChannelSet::stereo() && out == juce::AudioChannelSet::mono());
}

bool DrumProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return isMonoOrStereoLayout (layouts);
}

// A NaN sample never raises a meter.
static float largestMagnitude (const juce::AudioBuffer<float>& block, int channel, int n) noexcept
{
    if (block.hasBeenCleared())
        return 0.0f;
    const float* x = block.getReadPointer (channel);
    float m = 0.0f;
    for (int i = 0; i < n; ++i)
        m = std::max (m, std::abs (x[i]));
    return m;
}

void DrumProcessor::meterInput (const juce::AudioBuffer<float>& block, int numChannels, int n) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        const float mag = largestMagnitude (block, c, n);
        raisePeak (inputPeaks[c], mag);
        raisePeak (inputPeakAll, mag);
    }
    if (numChannels == 1)
        inputPeaks[1].exchange (inputPeaks[0].load());
}

void DrumProcessor::meterOutput (const juce::AudioBuffer<float>& block, int numChannels, int n) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        raisePeak (outputPeaks[c], largestMagnitude (block, c, n));
    if (numChannels == 1)
        outputPeaks[1].exchange (outputPeaks[0].load());
}

void DrumProcessor::prepareBypass (int reportedLatency, int preparedBlockSize)
{
    bypassRing.prepare (reportedLatency);
    bypassCopyLength = std::max (1, preparedBlockSize);
    bypassCopy.setSize (2, bypassCopyLength);
    bypassCopy.clear();
}

void DrumProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    if (! inBypass && bypassValue != nullptr && bypassValue->load (std::memory_order_relaxed) > 0.5f)
    {
        inBypass = true;
        processBlockBypassed (buffer, midi);
        inBypass = false;
        return;
    }

    bypassRing.write (buffer, getTotalNumInputChannels());

    const int n = buffer.getNumSamples();
    const int step = std::max (1, blockSize);

    for (int start = 0; start < n; start += step)
    {
        const int len = std::min (n - start, step);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, len);
        processChain (view, hostOffset + start);
    }
}

void DrumProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    bypassRing.setDelay (getLatencySamples());

    const int n = buffer.getNumSamples();
    const int channels = std::min (buffer.getNumChannels(), 2);
    const int ringChannels = std::min (getTotalNumInputChannels(), 2);

    // Cut like any other block: the copy never grows on the audio thread, and each part is read
    // back before the ring could have overwritten it.
    const int roomInRing = std::max (1, bypassRing.size - bypassRing.delay);
    const int step = std::max (1, std::min ({ blockSize, bypassCopyLength, roomInRing }));

    for (int start = 0; start < n; start += step)
    {
        const int len = std::min (n - start, step);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, len);

        bypassCopy.setSize (channels, len, false, false, true);
        for (int c = 0; c < channels; ++c)
            bypassCopy.copyFrom (c, 0, view, c, 0, len);

        // Runs the chain on the copy, so meters and the link keep moving; its audio is dropped.
        const int base = hostOffset;
        hostOffset = base + start;
        processBlock (bypassCopy, midi);
        hostOffset = base;

        readDelayedDry (bypassRing, view, ringChannels);
    }
}

void DrumProcessor::writeStateTree (const juce::ValueTree& tree, juce::MemoryBlock& destData)
{
    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

juce::ValueTree DrumProcessor::readStateTree (const void* data, int sizeInBytes) const
{
    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return {};

    return juce::ValueTree::fromXml (*xml);
}

juce::StringArray DrumProcessor::nonFiniteParameters (const juce::ValueTree& tree)
{
    juce::StringArray ids;

    for (const auto& child : tree)
    {
        if (! child.hasType ("PARAM") || ! child.hasProperty ("value"))
            continue;

        const auto value = (double) child.getProperty ("value");
        if (! std::isfinite (value))
            ids.add (child.getProperty ("id").toString());
    }

    return ids;
}

void DrumProcessor::restoreDefaults (juce::ValueTree& tree, const juce::StringArray& ids) const
{
    if (ids.isEmpty())
        return;

    for (auto child : tree)
    {
        if (! child.hasType ("PARAM"))
            continue;

        const auto id = child.getProperty ("id").toString();
        if (! ids.contains (id))
            continue;

        if (auto* parameter = parameters.getParameter (id))
            child.setProperty ("value", (double) parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
        else
            child.removeProperty ("value", nullptr);
    }
}

/*
 * Shared processing and state handling for every processor of the suite. processBlock replaces
 * non-finite input samples with silence, writes the dry input into the bypass ring, then cuts the
 * host block into views of at most blockSize samples and hands each to the plug-in's processChain
 * with its offset, where beginSubBlock runs first. The bypassed path runs that same processBlock
 * on copied parts so meters and the link keep moving, then overwrites the output with dry signal
 * delayed by the reported latency. Preparation is expected to run prepareSync before
 * reportLatency, which also calls prepareBypass. A sync lock from a loaded state waits in
 * savedLockLag48/savedLockPolarity until prepareSync applies it.
 */
#include "plugins/frame/DrumProcessor.h"
#include "plugins/frame/SuiteLatency.h"

#include "engine/dsp/Dynamics.h"
#include "engine/dsp/FiniteSamples.h"

#include <algorithm>
#include <cmath>

DrumProcessor::DrumProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMS", std::move (layout))
{
    // Checked at the top of every processBlock; if the layout has no "bypass" id this stays null
    // and the bypassed branch is never entered from there.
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

    // Mono to stereo passes; stereo to mono is the one mono/stereo pair turned away.
    return ! (in == juce::AudioChannelSet::stereo() && out == juce::AudioChannelSet::mono());
}

bool DrumProcessor::isMatchedMonoOrStereoLayout (const BusesLayout& layouts)
{
    // A missing bus reads as disabled, which fails the mono-or-stereo test.
    const auto out = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet::disabled() : layouts.outputBuses.getReference (0);
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    const auto in = layouts.inputBuses.isEmpty() ? juce::AudioChannelSet::disabled() : layouts.inputBuses.getReference (0);
    // Stricter than isMonoOrStereoLayout: mono in with stereo out is refused here.
    return in == out;
}

bool DrumProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return isMonoOrStereoLayout (layouts);
}

int DrumProcessor::beginSubBlock (juce::AudioBuffer<float>& block, int offset, juce::LinearSmoothedValue<float>& inputTrim,
                                  SyncEngine& sync, bool syncOn, int64_t& pos, bool linkHearsInverted) noexcept
{
    // The sync engine hears the input after routing and trim, because the common head runs first.
    const int numChannels = beginSubBlock (block, offset, inputTrim, pos);
    if (numChannels <= 0)
        return 0;

    const int n = block.getNumSamples();
    const float* channels[2] = { block.getReadPointer (0), numChannels > 1 ? block.getReadPointer (1) : nullptr };

    // Only the pointers handed to the engine change; the block keeps its polarity. If prepareSync
    // has not sized the feed to n samples, the engine hears the channels uninverted.
    if (linkHearsInverted && invertedLinkFeed.getNumSamples() >= n)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            float* flipped = invertedLinkFeed.getWritePointer (c);
            for (int i = 0; i < n; ++i)
                flipped[i] = -channels[c][i];
            channels[c] = flipped;
        }
    }

    sync.process (syncOn, pos, n, channels, numChannels);
    return numChannels;
}

int DrumProcessor::beginSubBlock (juce::AudioBuffer<float>& block, int offset, juce::LinearSmoothedValue<float>& inputTrim,
                                  int64_t& pos) noexcept
{
    // Routing comes before the trim, so a mono input copied to channel 1 is trimmed like channel
    // 0, and the meters then see the trimmed signal.
    const int numChannels = routeChannels (block);
    if (numChannels <= 0)
        return 0;

    const int n = block.getNumSamples();
    applyGainRamp (block, inputTrim);
    meterInput (block, numChannels, n);
    pos = timelinePosition (getPlayHead(), n, offset);
    return numChannels;
}

void DrumProcessor::prepareLevels (juce::LinearSmoothedValue<float>& inputTrim, juce::LinearSmoothedValue<float>& outputLevel,
                                   double sampleRate, float inputDb, float outputDb, bool limOn) noexcept
{
    // 20 ms of samples, floored: 960 steps at 48 kHz.
    const int steps = (int) std::floor (0.02 * sampleRate);
    inputTrim.reset (steps);
    outputLevel.reset (steps);
    setLevelTargets (inputTrim, outputLevel, inputDb, outputDb, limOn);
    // Jumping to the targets means a freshly prepared chain starts at its levels instead of
    // ramping from old values.
    inputTrim.setCurrentAndTargetValue (inputTrim.getTargetValue());
    outputLevel.setCurrentAndTargetValue (outputLevel.getTargetValue());
}

void DrumProcessor::setLevelTargets (juce::LinearSmoothedValue<float>& inputTrim, juce::LinearSmoothedValue<float>& outputLevel,
                                     float inputDb, float outputDb, bool limOn) noexcept
{
    inputTrim.setTargetValue (dynamics::fromDb (inputDb));
    outputLevel.setTargetValue (limOn ? dynamics::fromDb (outputDb) : 1.0f);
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
    // A mono chain mirrors channel 0 so the right meter shows the same peak.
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

void DrumProcessor::prepareSync (SyncEngine& sync, double sampleRate, int readDelay, int channel, bool polarityAllowed,
                                 SyncBand band, float maxLagMs)
{
    sync.prepare (blockSize, readDelay, channel, polarityAllowed, sampleRate, band, maxLagMs);
    // Two channels even for mono, at least one sample, so beginSubBlock can flip any sub-block up
    // to blockSize.
    invertedLinkFeed.setSize (2, std::max (1, blockSize));
    // A lock loaded before this prepare is applied now.
    if (hasSavedLock)
        sync.restoreLock (savedLockLag48, savedLockPolarity);
    syncPrepared = true;
}

void DrumProcessor::prepareBypass (int longestLatency, int preparedBlockSize)
{
    bypassLongestLatency = std::max (0, longestLatency);
    // The ring holds the longest latency, but its delay follows the latency reported now.
    bypassRing.prepare (bypassLongestLatency);
    bypassRing.setDelay (getLatencySamples());
    bypassCopyLength = std::max (1, preparedBlockSize);
    bypassCopy.setSize (2, bypassCopyLength);
    bypassCopy.clear();
}

void DrumProcessor::reportLatency (int pathLatency, double sampleRate)
{
    pathLatency = std::max (0, pathLatency);
    // With a sync engine the latency is raised to the suite's common value: a 64-sample path
    // against a 256-sample suite latency reports 256 and pads 192. A path already longer gets no
    // pad.
    const int latency = lockedSync() != nullptr ? std::max (pathLatency, suiteLatency (sampleRate, blockSize)) : pathLatency;

    padSamples = latency - pathLatency;
    for (auto& line : latencyPad)
        line.prepare (padSamples, blockSize);

    setLatencySamples (latency);
    prepareBypass (latency, blockSize);
}

int DrumProcessor::routeChannels (juce::AudioBuffer<float>& block) const noexcept
{
    const int ins = std::min (getTotalNumInputChannels(), 2);
    const int outs = std::min (getTotalNumOutputChannels(), 2);
    const int wanted = std::max (ins, outs);
    // Mono in with stereo out gives 2; a layout with no channels still processes 1.
    const int numChannels = wanted < 1 ? 1 : std::min (block.getNumChannels(), wanted);

    if (numChannels <= 0 || block.getNumChannels() < numChannels)
        return 0;

    const int n = block.getNumSamples();

    if (n > 0 && ! block.hasBeenCleared())
    {
        // Copies channel 0 into every processed channel the input does not fill: a mono input
        // feeds channel 1.
        for (int c = ins; c < numChannels; ++c)
            block.copyFrom (c, 0, block, 0, 0, n);
        for (int c = numChannels; c < block.getNumChannels(); ++c)
            block.clear (c, 0, n);
    }

    return numChannels;
}

void DrumProcessor::applyGainRamp (juce::AudioBuffer<float>& block, juce::LinearSmoothedValue<float>& ramp) noexcept
{
    const int n = block.getNumSamples();
    const float start = ramp.getCurrentValue();
    // skip advances the ramp even when nothing is written, so an empty or cleared block still uses
    // up its share of the glide.
    const float end = ramp.skip (n);

    if (n <= 0 || block.hasBeenCleared())
        return;

    // From 1 to 2 over 4 samples the gains are 1, 1.25, 1.5, 1.75; the next block starts at 2.
    const float delta = (end - start) / (float) n;

    for (int c = 0; c < block.getNumChannels(); ++c)
    {
        float* x = block.getWritePointer (c);
        for (int i = 0; i < n; ++i)
            x[i] *= start + (float) i * delta;
    }
}

std::atomic<float>* DrumProcessor::rawValue (const char* id) const
{
    auto* v = parameters.getRawParameterValue (id);
    jassert (v != nullptr);
    return v;
}

void DrumProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    // processBlockBypassed calls back into processBlock on its copy; inBypass makes that inner
    // call run the chain rather than bypassing again.
    if (! inBypass && bypassValue != nullptr && bypassValue->load (std::memory_order_relaxed) > 0.5f)
    {
        inBypass = true;
        processBlockBypassed (buffer, midi);
        inBypass = false;
        return;
    }

    // A NaN or infinity from the host counts as silence before anything reads the block (the bypass
    // ring, the chain, the link, the analysers, the meters): one such sample would otherwise stay
    // in every recursive state it reaches. The chain and the ring read at most two channels.
    if (! buffer.hasBeenCleared())
        for (int c = 0; c < std::min (buffer.getNumChannels(), 2); ++c)
            silenceNonFinite (buffer.getWritePointer (c), buffer.getNumSamples());

    // The ring receives the sanitised input before any sub-block changes it, so the bypass plays
    // the unprocessed signal.
    bypassRing.write (buffer, getTotalNumInputChannels());

    const int n = buffer.getNumSamples();
    const int step = std::max (1, blockSize);

    for (int start = 0; start < n; start += step)
    {
        // 1000 samples at blockSize 512 give views of 512 and 488 samples, at offsets hostOffset
        // and hostOffset + 512.
        const int len = std::min (n - start, step);
        // The view shares the buffer's channel memory, so the chain works in place.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, len);
        processChain (view, hostOffset + start);
    }
}

void DrumProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int channels = std::min (buffer.getNumChannels(), 2);
    const int ringChannels = std::min (getTotalNumInputChannels(), 2);

    // Cut like any other block: the copy never grows on the audio thread, and each part is read
    // back before the ring could have overwritten it, whatever latency the chain reports meanwhile.
    const int roomInRing = std::max (1, bypassRing.size - std::max (bypassLongestLatency, getLatencySamples()));
    const int step = std::max (1, std::min ({ blockSize, bypassCopyLength, roomInRing }));

    for (int start = 0; start < n; start += step)
    {
        const int len = std::min (n - start, step);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, len);

        // len never exceeds bypassCopyLength, and the last argument lets the buffer shrink and
        // regrow inside the storage prepareBypass allocated.
        bypassCopy.setSize (channels, len, false, false, true);
        for (int c = 0; c < channels; ++c)
            bypassCopy.copyFrom (c, 0, view, c, 0, len);

        // Runs the chain on the copy, so meters and the link keep moving; its audio is dropped.
        const int base = hostOffset;
        hostOffset = base + start;
        processBlock (bypassCopy, midi);
        // Restored so the next part, and any later call, starts from the host's own offset.
        hostOffset = base;

        // The chain may have changed the latency it reports; the dry signal follows at once.
        bypassRing.setDelay (getLatencySamples());
        // Overwrites the view with the delayed dry signal; what the chain did to the copy never
        // reaches the output.
        readDelayedDry (bypassRing, view, ringChannels);
    }
}

void DrumProcessor::writeStateTree (const juce::ValueTree& tree, juce::MemoryBlock& destData)
{
    // If no XML can be made, destData is left as it was.
    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

juce::ValueTree DrumProcessor::readStateTree (const void* data, int sizeInBytes) const
{
    auto xml = getXmlFromBinary (data, sizeInBytes);
    // Data that is not binary XML, or whose tag is not this processor's tree type, gives an
    // invalid tree, and setStateInformation then returns without changes.
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return {};

    return juce::ValueTree::fromXml (*xml);
}

juce::AudioProcessorEditor* DrumProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void DrumProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    state.setProperty ("versio", 4, nullptr);

    // The tree still holds the lock of any state loaded into it: a lock is saved only while it holds.
    state.removeProperty ("syncLag", nullptr);
    state.removeProperty ("syncPol", nullptr);
    if (auto* sync = lockedSync())
    {
        // The polarity is written as exactly -1 or 1, whatever value the loaded state held.
        if (syncPrepared)
            saveSyncState (state, *sync);
        else if (hasSavedLock) // restored, waiting for the first prepare
            writeSyncLock (state, savedLockLag48, savedLockPolarity < 0.0f ? -1.0f : 1.0f);
    }
    saveOwnState (state);
    writeStateTree (state, destData);
}

void DrumProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto tree = readStateTree (data, sizeInBytes);
    if (! tree.isValid())
        return;

    // Found before the migration rescales anything, restored after it.
    const auto damaged = nonFiniteParameters (tree);
    migrateOldState (tree);
    restoreDefaults (tree, damaged);

    if (auto* sync = lockedSync())
    {
        // Replaces any earlier saved lock; a state without one clears it, so the next prepareSync
        // restores nothing.
        hasSavedLock = loadSyncState (tree, savedLockLag48, savedLockPolarity);
        if (hasSavedLock && syncPrepared)
            sync->restoreLock (savedLockLag48, savedLockPolarity);
    }

    loadOwnState (tree);
    // The tree goes to the parameters last, after the migration, the defaults and the plug-in's
    // own keys have been read from it.
    parameters.replaceState (tree);
}


juce::StringArray DrumProcessor::nonFiniteParameters (const juce::ValueTree& tree)
{
    juce::StringArray ids;

    for (const auto& child : tree)
    {
        if (! child.hasType ("PARAM") || ! child.hasProperty ("value"))
            continue;

        // Only an explicit "value" is checked; a child with neither a finite nor a non-finite
        // value is left to the tree's own defaults.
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

        // The tree stores plain values, so the normalised default is converted back before it is
        // written.
        if (auto* parameter = parameters.getParameter (id))
            child.setProperty ("value", (double) parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
        else
            child.removeProperty ("value", nullptr);
    }
}

/*
 * Loads a VST3 bundle through JUCE's VST3 plug-in format and drives the one instance it creates
 * the way a host does. It prepares the instance, processes blocks, saves and restores state, reads
 * and writes parameters, shows the editor and runs a transport. load scans the bundle and
 * instantiates its first class; prepare must run before any processing, and it waits on the
 * message loop until the latency the host holds matches the processor's own. State travels as
 * JUCE's binary XML around a base64 "IComponent" chunk, which pluginChunkOf and hostStateWith take
 * apart and rebuild. A background thread can feed generated audio at real-time pace until
 * stopAudioThread or the destructor ends it.
 */
#include "tests/host/BundleHost.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <chrono>
#include <cmath>

namespace
{
// Function-local static created on first use and shared by every load, so the format object
// outlives each instance it creates.
juce::VST3PluginFormat& vst3Format()
{
    static juce::VST3PluginFormat format;
    return format;
}

// Only parameters of JUCE's VST3 host carry a host-side id; any other parameter gets an empty
// string, which never equals a vst3IdOf result and so is never found by findParameter.
juce::String hostedIdOf (const juce::AudioProcessorParameter& parameter)
{
    if (auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();

    return {};
}
} // namespace

// Each failing branch fills error and returns null: the empty File that means the build has no
// such bundle, a path with nothing at it, a bundle with no class, or an instance that was not
// created. When a bundle holds several classes, only the first description is used.
std::unique_ptr<BundleHost> BundleHost::load (const juce::File& bundle, juce::String& error)
{
    if (! bundle.exists())
    {
        error = bundle == juce::File() ? "this build has no such bundle" : "no bundle at " + bundle.getFullPathName();
        return nullptr;
    }

    juce::OwnedArray<juce::PluginDescription> types;
    vst3Format().findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        error = "no plug-in class found in " + bundle.getFullPathName();
        return nullptr;
    }

    std::unique_ptr<BundleHost> host (new BundleHost());
    host->description = *types.getFirst();
    // 48 kHz and 512 samples are only the creation settings; prepare sets the rate and block size
    // that processing uses.
    host->instance = vst3Format().createInstanceFromDescription (host->description, 48000.0, 512, error);

    if (host->instance == nullptr)
    {
        // Creation can fail without filling error, so a default text makes sure the caller always
        // gets a reason.
        if (error.isEmpty())
            error = "the bundle created no instance";

        return nullptr;
    }

    return host;
}

// The audio thread is joined first so nothing processes the instance while the editor is deleted
// and resources are released; the editor goes before the instance it was created from.
BundleHost::~BundleHost()
{
    stopAudioThread();
    closeEditor();

    if (instance != nullptr)
    {
        release();
        instance.reset();
    }
}

bool BundleHost::prepare (double newSampleRate, int newBlockSize, int timeoutMs)
{
    // A host stops processing before it prepares again; without this JUCE skips a prepare with
    // unchanged settings.
    release();

    sampleRate = newSampleRate;
    playHead.sampleRate = sampleRate;
    // A block size of zero or less is raised to 1.
    blockSize = juce::jmax (1, newBlockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    prepared = true;
    // At least two channels, or more if the plug-in has more inputs or outputs; only the channel
    // count of scratch is used later, by flushParameters and the audio thread. A mono plug-in
    // still gets 2.
    scratch.setSize (juce::jmax (2, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()),
                     blockSize);

    // The host read the latency before the plug-in prepared; the new one comes back as a restart
    // request through the message loop.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // Compares the latency the JUCE instance holds with the one the VST3 processor reports,
    // pumping 2 ms at a time; returns false once the millisecond counter passes the deadline.
    while (instance->getLatencySamples() != latencyReportedByPlugin())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        pumpMessages (2);
    }

    return true;
}

void BundleHost::release()
{
    if (prepared)
    {
        instance->releaseResources();
        prepared = false;
    }
}

// Reads the latency straight from the plug-in's IAudioProcessor, reached through the extensions
// visitor and queryInterface. If the component or that interface is missing, it falls back to the
// host's own value, so the wait in prepare ends at once. The interface is released after reading
// because queryInterface adds a reference.
int BundleHost::latencyReportedByPlugin() const
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    };

    Visitor visitor;
    instance->getExtensions (visitor);

    if (visitor.component == nullptr)
        return instance->getLatencySamples();

    Steinberg::Vst::IAudioProcessor* processor = nullptr;

    if (visitor.component->queryInterface (Steinberg::Vst::IAudioProcessor_iid, (void**) &processor) != Steinberg::kResultOk
        || processor == nullptr)
        return instance->getLatencySamples();

    const auto latency = (int) processor->getLatencySamples();
    processor->release();
    return latency;
}

int BundleHost::getLatency() const       { return instance->getLatencySamples(); }
double BundleHost::getTailSeconds() const { return instance->getTailLengthSeconds(); }

// The size check is a jassert, so it only stops debug builds. MIDI is cleared each block so no
// events carry over. The timeline moves by the block's length only while running, which keeps
// getTimelinePosition at the next block's position.
void BundleHost::processBlock (juce::AudioBuffer<float>& buffer)
{
    jassert (prepared && buffer.getNumSamples() <= blockSize);
    midi.clear();
    instance->processBlock (buffer, midi);

    if (timelineRunning)
        playHead.timeInSamples += buffer.getNumSamples();
}

// Entries of blockSizes are clamped to 1..blockSize and the last block is cut to what is left.
// Example: 1000 samples, prepared 512, sizes {512, 300, 64} give blocks 512, 300, 64, then 124.
// Each view aliases the buffer's channels from start, so processing writes in place.
void BundleHost::process (juce::AudioBuffer<float>& buffer, const std::vector<int>& blockSizes)
{
    const auto total = buffer.getNumSamples();
    size_t next = 0;

    for (int start = 0; start < total;)
    {
        auto length = blockSize;

        if (! blockSizes.empty())
        {
            length = juce::jlimit (1, blockSize, blockSizes[next]);
            next = (next + 1) % blockSizes.size();
        }

        length = juce::jmin (length, total - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        processBlock (view);
        start += length;
    }
}

// A zero-length buffer with scratch's channel count goes through processBlock, so a running
// timeline moves on by 0 samples.
void BundleHost::flushParameters()
{
    juce::AudioBuffer<float> empty (scratch.getNumChannels(), 0);
    processBlock (empty);
}

juce::MemoryBlock BundleHost::saveState()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void BundleHost::loadState (const juce::MemoryBlock& hostState)
{
    instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
}

// Returns an empty block when the state is not JUCE binary XML or has no "IComponent" child.
juce::MemoryBlock BundleHost::pluginChunkOf (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock chunk;

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            chunk.fromBase64Encoding (component->getAllSubText());

    return chunk;
}

// Builds the minimal host state: only the "IComponent" element holding the chunk as base64, which
// is the part pluginChunkOf reads back.
juce::MemoryBlock BundleHost::hostStateWith (const juce::MemoryBlock& pluginChunk)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (pluginChunk.toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (state, hostState);
    return hostState;
}

// Masking clears the top bit of the 32-bit hash, so the id lies in 0..2147483647 and is written as
// decimal text.
juce::String BundleHost::vst3IdOf (const juce::String& pluginParameterId)
{
    // JUCE's wrapper hashes the id and keeps it positive for hosts that dislike the top bit.
    return juce::String ((juce::uint32) pluginParameterId.hashCode() & 0x7fffffffu);
}

int BundleHost::getNumParameters() const { return instance->getParameters().size(); }

// One entry per parameter, in the instance's order; the extreme texts come from getText at 0 and
// 1, and isBypass is pointer identity with the instance's bypass parameter.
std::vector<HostedParameterInfo> BundleHost::describeParameters() const
{
    std::vector<HostedParameterInfo> infos;
    const auto* bypass = instance->getBypassParameter();

    for (auto* parameter : instance->getParameters())
    {
        HostedParameterInfo info;
        info.index = parameter->getParameterIndex();
        info.id = hostedIdOf (*parameter);
        info.name = parameter->getName (1024);
        info.label = parameter->getLabel();
        info.minText = parameter->getText (0.0f, 1024);
        info.maxText = parameter->getText (1.0f, 1024);
        info.defaultValue = parameter->getDefaultValue();
        info.numSteps = parameter->getNumSteps();
        info.discrete = parameter->isDiscrete();
        info.isBypass = parameter == bypass;
        infos.push_back (info);
    }

    return infos;
}

// Linear search by the hashed id; returns the first parameter whose host-side id matches.
juce::AudioProcessorParameter* BundleHost::findParameter (const juce::String& pluginParameterId) const
{
    const auto wanted = vst3IdOf (pluginParameterId);

    for (auto* parameter : instance->getParameters())
        if (hostedIdOf (*parameter) == wanted)
            return parameter;

    return nullptr;
}

bool BundleHost::setParameter (const juce::String& pluginParameterId, float normalisedValue)
{
    auto* parameter = findParameter (pluginParameterId);

    if (parameter == nullptr)
        return false;

    parameter->setValue (normalisedValue);
    return true;
}

float BundleHost::getParameter (const juce::String& pluginParameterId) const
{
    auto* parameter = findParameter (pluginParameterId);
    // Unknown ids give NaN, so any comparison against an expected number fails.
    return parameter != nullptr ? parameter->getValue() : std::numeric_limits<float>::quiet_NaN();
}

std::vector<float> BundleHost::getParameterValues() const
{
    std::vector<float> values;

    for (auto* parameter : instance->getParameters())
        values.push_back (parameter->getValue());

    return values;
}

void BundleHost::setTrackProperties (const juce::String& name, juce::Colour colour, int pumpMs)
{
    juce::AudioProcessor::TrackProperties properties;
    properties.name = name;
    properties.colour = colour;
    instance->updateTrackProperties (properties);
    pumpMessages (pumpMs);
}

void BundleHost::startTimeline (juce::int64 inputStart, HostTime hostTime)
{
    // With HostTime::output the start moves back by the latency the host holds now; e.g.
    // inputStart 1000 and latency 256 give a first position of 744.
    playHead.timeInSamples = inputStart - (hostTime == HostTime::output ? getLatency() : 0);
    timelineRunning = true;
    instance->setPlayHead (&playHead);
}

void BundleHost::stopTimeline()
{
    timelineRunning = false;
    instance->setPlayHead (nullptr);
}

// Reports only the sample time, the seconds derived from it and playing; sampleRate is copied in
// by prepare and stays 48000 before the first prepare.
juce::Optional<juce::AudioPlayHead::PositionInfo> BundleHost::HostPlayHead::getPosition() const
{
    PositionInfo info;
    info.setTimeInSamples (timeInSamples);
    info.setTimeInSeconds ((double) timeInSamples / sampleRate);
    info.setIsPlaying (true);
    return info;
}

void BundleHost::pumpMessages (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// The editor is created once and returned again on later calls until closeEditor deletes it.
juce::AudioProcessorEditor* BundleHost::openEditor()
{
    if (editor == nullptr)
        editor.reset (instance->createEditorIfNeeded());

    return editor.get();
}

void BundleHost::closeEditor()
{
    editor.reset();
}

void BundleHost::startAudioThread()
{
    jassert (prepared);

    // exchange makes a second start a no-op while the thread runs.
    if (audioRunning.exchange (true))
        return;

    audioThread = std::thread ([this]
    {
        juce::AudioBuffer<float> block (scratch.getNumChannels(), blockSize);
        const auto blockMs = 1000.0 * blockSize / sampleRate;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        juce::int64 sample = 0;

        for (int n = 0; audioRunning.load(); ++n)
        {
            for (int c = 0; c < block.getNumChannels(); ++c)
            {
                auto* data = block.getWritePointer (c);

                for (int i = 0; i < blockSize; ++i)
                {
                    // Every channel gets the same burst: the position is taken modulo a quarter
                    // second (12000 samples at 48 kHz), and a 110 Hz sine of peak 0.5 decays as
                    // e^(-30t) within each quarter.
                    const auto t = (double) ((sample + i) % (juce::int64) (sampleRate / 4)) / sampleRate;
                    data[i] = (float) (0.5 * std::exp (-t * 30.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t));
                }
            }

            midi.clear();
            instance->processBlock (block, midi);
            sample += blockSize;
            audioBlocks.fetch_add (1);

            // Block n is due at start + (n + 1) block durations, e.g. 5.333 ms per block for 256
            // samples at 48 kHz. The thread sleeps only when it is ahead, so a late block is
            // caught up rather than shifting every later block.
            const auto due = start + (n + 1) * blockMs;
            const auto wait = due - juce::Time::getMillisecondCounterHiRes();

            if (wait > 0.0)
                std::this_thread::sleep_for (std::chrono::microseconds ((juce::int64) (wait * 1000.0)));
        }
    });
}

// The flag is cleared before joining; the join waits for the block in progress to finish.
void BundleHost::stopAudioThread()
{
    audioRunning.store (false);

    if (audioThread.joinable())
        audioThread.join();
}

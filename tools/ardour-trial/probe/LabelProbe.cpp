// A diagnostic plug-in for measuring how a host labels blocks with its timeline position.
// It reports the latency its "Latency" parameter chooses, passes its input through delayed by
// exactly that much, and logs every block: the host's position (timeInSamples), the block's
// length and the loudest input sample (where in the block, and its value). Fed an impulse at a
// known sample of the recording, the log tells which position the host gave the block that
// holds it. The log is written when the host releases the plug-in, to
// $HALVO_PROBE_LOG_DIR/probe-<Id>.log; the audio thread only fills memory taken in prepare.
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdio>
#include <vector>

namespace
{
struct BlockRecord
{
    int64_t position;
    int hasPosition;
    int playing;
    int numSamples;
    int peakIndex;
    float peakValue;
    int delay;
    int reported;
    int messageSeen;
};

constexpr int maxLatency = 8192;
constexpr size_t maxRecords = 1 << 20;

class LabelProbe final : public juce::AudioProcessor,
                         private juce::AudioProcessorParameter::Listener,
                         private juce::AsyncUpdater
{
public:
    LabelProbe()
        : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                 .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        addParameter (latencyParam = new juce::AudioParameterInt ({ "latency", 1 }, "Latency", 0, maxLatency, 0));
        addParameter (idParam = new juce::AudioParameterInt ({ "id", 1 }, "Id", 0, 99, 0));
        latencyParam->addListener (this);
    }

    ~LabelProbe() override
    {
        cancelPendingUpdate();
        writeLog();
    }

    const juce::String getName() const override { return "Halvoro Label Probe"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto in = layouts.getMainInputChannelSet();
        return in == layouts.getMainOutputChannelSet()
            && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
    }

    void prepareToPlay (double sampleRate, int maxBlock) override
    {
        writeLog();
        latency = latencyParam->get();
        latencyAtPrepare = latency;
        setLatencySamples (latency);
        // Whether the plug-in's message thread runs in this host: the answer shows in the log.
        messageSeen.store (0);
        triggerAsyncUpdate();
        for (auto& d : delay)
            d.assign ((size_t) maxLatency + 1, 0.0f);
        writePos = 0;
        records.resize (maxRecords);
        numRecords = 0;
        rate = sampleRate;
        blockSize = maxBlock;
        ++prepares;
    }

    void releaseResources() override { writeLog(); }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        const int n = buffer.getNumSamples();
        const float* x = buffer.getReadPointer (0);

        // A host may restore the parameter after prepare: the delay follows it at once, and the
        // reported latency follows it through the listener.
        latency = latencyParam->get();
        BlockRecord r { 0, 0, 0, n, -1, 0.0f, latency, getLatencySamples(), messageSeen.load() };
        if (auto* head = getPlayHead())
            if (auto pos = head->getPosition())
            {
                if (auto t = pos->getTimeInSamples())
                {
                    r.position = *t;
                    r.hasPosition = 1;
                }
                r.playing = pos->getIsPlaying() ? 1 : 0;
            }
        for (int i = 0; i < n; ++i)
            if (std::abs (x[i]) > std::abs (r.peakValue))
            {
                r.peakValue = x[i];
                r.peakIndex = i;
            }
        if (numRecords < records.size())
            records[numRecords++] = r;

        // Exactly `latency` samples of delay: a ring of maxLatency + 1 per channel.
        const int size = maxLatency + 1;
        const int start = writePos;
        for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
        {
            float* y = buffer.getWritePointer (c);
            auto& ring = delay[c];
            int w = start;
            for (int i = 0; i < n; ++i)
            {
                ring[(size_t) w] = y[i];
                int readPos = w - latency;
                if (readPos < 0)
                    readPos += size;
                y[i] = ring[(size_t) readPos];
                if (++w == size)
                    w = 0;
            }
        }
        writePos = (start + n) % size;
    }

    void getStateInformation (juce::MemoryBlock& dest) override
    {
        juce::MemoryOutputStream out (dest, false);
        out.writeInt (latencyParam->get());
        out.writeInt (idParam->get());
    }

    void setStateInformation (const void* data, int size) override
    {
        juce::MemoryInputStream in (data, (size_t) size, false);
        if (size >= 8)
        {
            *latencyParam = in.readInt();
            *idParam = in.readInt();
        }
        setLatencySamples (latencyParam->get());
    }

private:
    void parameterValueChanged (int index, float) override
    {
        if (index == latencyParam->getParameterIndex())
            setLatencySamples (latencyParam->get());
    }
    void parameterGestureChanged (int, bool) override {}
    void handleAsyncUpdate() override { messageSeen.store (1); }

    void writeLog()
    {
        if (numRecords == 0)
            return;
        const char* dir = std::getenv ("HALVO_PROBE_LOG_DIR");
        if (dir == nullptr)
        {
            numRecords = 0;
            return;
        }
        const auto path = juce::String (dir) + "/probe-" + juce::String (idParam->get()) + ".log";
        if (FILE* f = std::fopen (path.toRawUTF8(), "a"))
        {
            std::fprintf (f, "# prepare %d rate %.0f block %d latencyAtPrepare %d latency %d param %d id %d\n",
                          prepares, rate, blockSize, latencyAtPrepare, latency, latencyParam->get(), idParam->get());
            std::fprintf (f, "# position hasPosition playing numSamples peakIndex peakValue delay reported messageSeen\n");
            for (size_t i = 0; i < numRecords; ++i)
            {
                const auto& r = records[i];
                std::fprintf (f, "%lld %d %d %d %d %.9g %d %d %d\n", (long long) r.position, r.hasPosition, r.playing,
                              r.numSamples, r.peakIndex, (double) r.peakValue, r.delay, r.reported, r.messageSeen);
            }
            std::fclose (f);
        }
        numRecords = 0;
    }

    juce::AudioParameterInt* latencyParam = nullptr;
    juce::AudioParameterInt* idParam = nullptr;
    int latency = 0;
    int latencyAtPrepare = 0;
    std::atomic<int> messageSeen { 0 };
    std::vector<float> delay[2];
    int writePos = 0;
    std::vector<BlockRecord> records;
    size_t numRecords = 0;
    double rate = 0.0;
    int blockSize = 0;
    int prepares = 0;
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new LabelProbe(); }

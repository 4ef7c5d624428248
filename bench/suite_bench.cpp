// Every processor of the suite in-process, at 48 kHz stereo (or its entry's rate) on 20 s of its
// test signal (synthetic drum hits), with 64- and 512-sample host blocks, at its defaults and with
// everything on. "Suite/..." runs one instance of each plug-in together on one host timeline, so
// they meet on the link as in a session (the snare is the hub, the drum bus takes out the kick with
// BD Thru on Full). Counters: "x realtime" (seconds of audio per second of wall time) and "core %"
// (the share of one core taken in real time). Plug-ins register in bench/suite/<name>.cpp; filter
// with --benchmark_filter=Tom and so on.
// With HALVO_SUITE_DUMP set to a folder, every single-processor run also writes its last pass's
// output there (raw float, left then right), so a change meant to keep the sound can be checked bit
// for bit against a build without it.

#include "bench/ProcessorBench.h"
#include "bench/suite/SuiteRegistry.h"
#include "tests/support/TimelinePlayHead.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

std::vector<SuiteEntry>& suiteEntries()
{
    static std::vector<SuiteEntry> entries;
    return entries;
}

namespace
{
using processorbench::fs;
constexpr double seconds = 20.0;

// The entry's signal, or four toms of different pitch and strength, at the entry's rate.
std::vector<float> signal (const SuiteEntry& entry, int channel)
{
    auto x = entry.source ? entry.source (channel, seconds)
                          : processorbench::hitTrack (1 + channel, seconds, 0.45, 0.1, [] (double, int hit)
                                                      {
                                                          const double pitches[4] = { 140.0, 110.0, 82.0, 65.0 };
                                                          return pitches[hit % 4];
                                                      });
    if (entry.sampleRate == fs)
        return x;

    // Linear interpolation is plenty for a load test.
    const double step = fs / entry.sampleRate;
    std::vector<float> y ((size_t) ((double) x.size() / step));
    for (size_t i = 0; i < y.size(); ++i)
    {
        const double at = (double) i * step;
        const auto k = std::min ((size_t) at, x.size() - 2);
        const auto frac = (float) (at - (double) k);
        y[i] = x[k] + frac * (x[k + 1] - x[k]);
    }
    return y;
}

bool setAll (benchmark::State& state, juce::AudioProcessor& processor, const SuiteEntry::Settings& settings)
{
    for (const auto& [id, value] : settings)
    {
        juce::RangedAudioParameter* parameter = nullptr;
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->paramID == id)
                parameter = ranged;
        if (parameter == nullptr)
        {
            state.SkipWithError ((std::string ("no parameter ") + id).c_str());
            return false;
        }
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    return true;
}

// Every row carries the same counters: the CSV reporter aborts on a row that lacks one.
void report (benchmark::State& state, double processing, int instances = 1)
{
    const double audio = seconds * (double) state.iterations();
    state.counters["instances"] = (double) instances;
    state.counters["x realtime"] = audio / processing;
    state.counters["core %"] = 100.0 * processing / audio;
}

void run (benchmark::State& state, const SuiteEntry& entry, bool everythingOn, int blockSize, std::string name)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = entry.create();

    if (! setAll (state, *processor, entry.settings) || (everythingOn && ! setAll (state, *processor, entry.everythingOn)))
        return;

    processor->setPlayConfigDetails (2, 2, entry.sampleRate, blockSize);
    processor->prepareToPlay (entry.sampleRate, blockSize);

    const std::vector<float> source[2] = { signal (entry, 0), signal (entry, 1) };
    std::vector<float> work[2] = { source[0], source[1] };
    juce::MidiBuffer midi;
    const auto total = work[0].size();
    double processing = 0.0; // seconds of wall time inside processBlock

    for (auto _ : state)
    {
        state.PauseTiming();
        work[0] = source[0];
        work[1] = source[1];
        state.ResumeTiming();

        const auto began = std::chrono::steady_clock::now();
        for (size_t start = 0; start < total; start += (size_t) blockSize)
        {
            const int n = (int) std::min ((size_t) blockSize, total - start);
            float* channels[2] = { work[0].data() + start, work[1].data() + start };
            juce::AudioBuffer<float> buffer (channels, 2, n);
            processor->processBlock (buffer, midi);
        }
        processing += std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count();
        benchmark::DoNotOptimize (work[0].data());
    }

    processor->releaseResources();

    if (const char* folder = std::getenv ("HALVO_SUITE_DUMP"))
    {
        for (auto& c : name)
            if (c == '/')
                c = '_';
        std::ofstream file (std::string (folder) + "/" + name + ".raw", std::ios::binary);
        for (const auto& channel : work)
            file.write (reinterpret_cast<const char*> (channel.data()), (std::streamsize) (channel.size() * sizeof (float)));
    }

    report (state, processing);
}

// One instance of each plug-in, every one on its own signal, block by block on one timeline.
void runSuite (benchmark::State& state, bool everythingOn, int blockSize)
{
    juce::ScopedJuceInitialiser_GUI juce;

    struct Member
    {
        std::unique_ptr<juce::AudioProcessor> processor;
        std::vector<float> source[2], work[2];
    };
    std::vector<Member> members;
    TimelinePlayHead playHead;

    for (const auto& entry : suiteEntries())
    {
        // All members share one timeline and one block count: only entries at the suite's rate.
        if (! entry.inSuite || entry.sampleRate != fs)
            continue;

        Member m;
        m.processor = entry.create();
        if (! setAll (state, *m.processor, entry.settings) || (everythingOn && ! setAll (state, *m.processor, entry.everythingOn)))
            return;
        if (! setAll (state, *m.processor, entry.suiteSettings))
            return;

        m.processor->setPlayHead (&playHead);
        m.processor->setPlayConfigDetails (2, 2, fs, blockSize);
        m.processor->prepareToPlay (fs, blockSize);
        for (int c = 0; c < 2; ++c)
            m.source[c] = m.work[c] = signal (entry, c);
        members.push_back (std::move (m));
    }

    juce::MidiBuffer midi;
    double processing = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        for (auto& m : members)
            for (int c = 0; c < 2; ++c)
                m.work[c] = m.source[c];
        state.ResumeTiming();

        const auto total = members.front().work[0].size();
        const auto began = std::chrono::steady_clock::now();
        for (size_t start = 0; start < total; start += (size_t) blockSize)
        {
            const int n = (int) std::min ((size_t) blockSize, total - start);
            for (auto& m : members)
            {
                float* channels[2] = { m.work[0].data() + start, m.work[1].data() + start };
                juce::AudioBuffer<float> buffer (channels, 2, n);
                m.processor->processBlock (buffer, midi);
            }
            playHead.time += n;
        }
        processing += std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count();
    }

    for (auto& m : members)
        m.processor->releaseResources();

    report (state, processing, (int) members.size());
}
} // namespace

int main (int argc, char** argv)
{
    for (const auto& entry : suiteEntries())
        for (const bool everythingOn : { false, true })
            for (const int blockSize : { 64, 512 })
            {
                const auto name = std::string (entry.name) + (everythingOn ? "/everythingOn/" : "/defaults/")
                                  + std::to_string (blockSize);
                benchmark::RegisterBenchmark (name.c_str(), [&entry, everythingOn, blockSize, name] (benchmark::State& state)
                                              { run (state, entry, everythingOn, blockSize, name); })
                    ->Iterations (3)
                    ->UseRealTime()
                    ->Unit (benchmark::kMillisecond);
            }

    for (const bool everythingOn : { false, true })
        for (const int blockSize : { 64, 512 })
        {
            const auto name = std::string ("Suite") + (everythingOn ? "/everythingOn/" : "/defaults/") + std::to_string (blockSize);
            benchmark::RegisterBenchmark (name.c_str(), [everythingOn, blockSize] (benchmark::State& state)
                                          { runSuite (state, everythingOn, blockSize); })
                ->Iterations (2)
                ->UseRealTime()
                ->Unit (benchmark::kMillisecond);
        }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

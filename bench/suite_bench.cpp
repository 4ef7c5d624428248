// Every processor of the suite in-process, at 48 kHz stereo on 20 s of its test signal (synthetic
// drum hits), with 64- and 512-sample host blocks, at its defaults and with everything on.
// Counters: "x realtime" (seconds of audio per second of wall time) and "core %" (the share of one
// core the processor takes in real time). Plug-ins register in bench/suite/<name>.cpp; filter with
// --benchmark_filter=Tom and so on. With HALVO_SUITE_DUMP set to a folder, every run also writes
// its last pass's output there (raw float, left then right), so a change meant to keep the sound
// can be checked bit for bit against a build without it.

#include "bench/ProcessorBench.h"
#include "bench/suite/SuiteRegistry.h"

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

// The entry's signal, or four toms of different pitch and strength.
std::vector<float> signal (const SuiteEntry& entry, int channel)
{
    if (entry.source)
        return entry.source (channel, seconds);
    return processorbench::hitTrack (1 + channel, seconds, 0.45, 0.1, [] (double, int hit)
    {
        const double pitches[4] = { 140.0, 110.0, 82.0, 65.0 };
        return pitches[hit % 4];
    });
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

void run (benchmark::State& state, const SuiteEntry& entry, bool everythingOn, int blockSize, std::string name)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = entry.create();

    if (! setAll (state, *processor, entry.settings) || (everythingOn && ! setAll (state, *processor, entry.everythingOn)))
        return;

    processor->setPlayConfigDetails (2, 2, fs, blockSize);
    processor->prepareToPlay (fs, blockSize);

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

    const double audio = seconds * (double) state.iterations();
    state.counters["x realtime"] = audio / processing;
    state.counters["core %"] = 100.0 * processing / audio;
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

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The processors of the suite benchmark. Each plug-in adds itself with one file of its own,
// bench/suite/<name>.cpp, holding one static SuiteRegistration (see tom.cpp):
//
//   static const SuiteRegistration snareEntry { { "Snare", [] { return std::make_unique<HalvoSnareProcessor>(); },
//                                            {}, { { "gateOn", 1.0f }, { "revOn", 1.0f } }, snareHits } };
struct SuiteEntry
{
    using Settings = std::vector<std::pair<const char*, float>>;

    const char* name;
    std::function<std::unique_ptr<juce::AudioProcessor>()> create;
    // Parameter ids and plain (not normalised) values: always set, then over them "everything on".
    Settings settings;
    Settings everythingOn;
    // One channel (0 or 1) of the test signal at 48 kHz; none: synthetic tom hits.
    std::function<std::vector<float> (int channel, double seconds)> source;
    // The rate the processor runs at; the 48 kHz signal is resampled to it.
    double sampleRate = 48000.0;
    // Whether the whole-suite run ("Suite/...") takes this entry (one instance of each plug-in),
    // and what it sets there on top.
    bool inSuite = true;
    Settings suiteSettings {};
};

// Every registered entry, in registration order.
std::vector<SuiteEntry>& suiteEntries();

struct SuiteRegistration
{
    explicit SuiteRegistration (SuiteEntry entry) { suiteEntries().push_back (std::move (entry)); }
};

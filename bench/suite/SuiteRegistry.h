#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The processors of the suite benchmark. Each plug-in adds itself with one file of its own,
// bench/suite/<name>.cpp, holding one static SuiteRegistration:
//
//   static const SuiteRegistration kick { { "Kick", [] { return std::make_unique<KickProcessor>(); },
//                                           { { "gateOn", 1.0f }, { "revOn", 1.0f } } } };
struct SuiteEntry
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioProcessor>()> create;
    // "Everything on": parameter ids and plain (not normalised) values set over the defaults.
    std::vector<std::pair<const char*, float>> everythingOn;
};

// Every registered entry, in registration order.
std::vector<SuiteEntry>& suiteEntries();

struct SuiteRegistration
{
    explicit SuiteRegistration (SuiteEntry entry) { suiteEntries().push_back (std::move (entry)); }
};

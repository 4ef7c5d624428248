#pragma once

#include "tests/host/BundleHost.h"
#include "tests/host/BundlePaths.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// What the bundle tests of every plug-in share: the parameter table a bundle must show, saved
// states built from it, test signals, and the checks every bundle of the suite must pass.

enum class ParameterKind { choice, number, toggle };

struct ParameterRow
{
    const char* id;
    const char* name;
    ParameterKind kind;
    float min, max, step, skew;
    float defaultValue;   // plain; the index of a choice, 0 or 1 for a switch
    const char* unit;
    const char* choices[3] = {};
};

// A plug-in's parameters in the host's order.
class ParameterTable
{
public:
    template <size_t N>
    ParameterTable (const ParameterRow (&table)[N]) : rows (table), count ((int) N) {}

    const ParameterRow* begin() const noexcept { return rows; }
    const ParameterRow* end() const noexcept { return rows + count; }
    const ParameterRow& operator[] (int i) const noexcept { return rows[i]; }
    int size() const noexcept { return count; }

    // Throws std::invalid_argument for an id the table lacks.
    const ParameterRow& rowOf (const juce::String& id) const;

private:
    const ParameterRow* rows;
    int count;
};

float normalised (const ParameterRow& row, float plain);
float plainAt (const ParameterRow& row, float normalisedValue);

// A legal value away from the default, different for every parameter.
float otherPlainValue (const ParameterRow& row, int index);

// A "PARAMS" tree as the plug-in keeps it, every parameter at its default unless valueOf names a
// value (as text) for it.
juce::XmlElement paramsTree (const ParameterTable& table,
                             const std::function<juce::String (const ParameterRow&)>& valueOf = {},
                             const char* tag = "PARAMS");

juce::MemoryBlock chunkOf (const juce::XmlElement& tree);

void fillNoise (juce::AudioBuffer<float>& buffer, int seed, float amplitude = 0.5f, int from = 0);
std::vector<float> noise (int numSamples, int seed, float amplitude);

// A snare-like track at fs: a quiet noise bed, then hits (a burst of noise over a 190 Hz body,
// decaying in a few tens of milliseconds) every `spacings` samples in turn, from 0.5 s on.
std::vector<float> snareTrack (int numSamples, int seed, double fs, const std::vector<int>& spacings = { 17000, 23000, 19500 });

// The first sample that is NaN, infinite or subnormal, as text; empty when there is none.
juce::String firstBadSample (const juce::AudioBuffer<float>& buffer);

// The delay (within lo..hi) at which out best matches in, over out[from..to).
int bestDelay (const float* out, const float* in, int from, int to, int lo, int hi);

// A property the plug-in wrote at the top of its saved state; void when absent.
juce::var savedProperty (BundleHost& host, const char* name);

//==============================================================================
// Checks every bundle of the suite passes; each reports through gtest.

// The host lists exactly the table's parameters, in its order, with names, units, ranges, skews,
// defaults and step counts, and uses "bypass" as the plug-in's bypass.
void expectParameterTable (BundleHost& host, const ParameterTable& table);

// Every parameter away from its default, saved, comes back in a fresh instance of the bundle.
void expectStateRoundTrip (BundleHost& host, const ParameterTable& table, const juce::File& bundle);

// A state of another type, random bytes, a truncated state and XML without the binary wrapping
// change no parameter.
void expectForeignStatesIgnored (BundleHost& host, const ParameterTable& table);

// A "nan" stored for any one parameter (in a current state, and for the migrated ids in an
// unversioned one) never makes the output NaN, infinite or subnormal.
void expectNoNonFiniteOutputFromStates (BundleHost& host, const ParameterTable& table,
                                        const std::vector<const char*>& migratedIds);

// Bypassed, the output is the input delayed by exactly the latency the host holds, whatever the
// host's block lengths.
void expectBypassIsTheDelayedInput (BundleHost& host);

// Old states: idA and idB stored as storedA and storedB under each "versio" (0: none stored)
// read back as the case's plain values, and every other parameter at its default. idA may be null.
struct MigrationCase
{
    int versio;
    float a, b;
};
void expectMigration (BundleHost& host, const ParameterTable& table, const char* idA, float storedA, const char* idB,
                      float storedB, const std::vector<MigrationCase>& cases);

// The shared instance back at its defaults and freshly prepared: nothing of an earlier test
// sounds on.
void resetToDefaults (BundleHost& host, double sampleRate, int blockSize);

// Name, category and version as the host's scan shows them, with stereo buses.
void expectSuiteDescription (BundleHost& host, const char* name);

// Latency after each prepare as the host reads it, and the tail.
struct LatencyCase
{
    double sampleRate;
    int blockSize;
    int latency;
};
void expectLatencies (BundleHost& host, const std::vector<LatencyCase>& cases, double tailSeconds);

// Normalised parameter values, set in this order.
using Settings = std::vector<std::pair<const char*, float>>;

void applySettings (BundleHost& host, const Settings& settings);

// With settings that leave the chain neutral, applied before a fresh prepare (ramps at their
// targets, lines empty), a unit impulse on both channels comes out at the latency within
// peakTolerance, nothing before it and no more than ringLimit after it.
void expectImpulseAtLatency (BundleHost& host, const Settings& neutral, float peakTolerance, float ringLimit);

// Noise at the defaults, then with the loud settings, then silence for the tails: never a NaN,
// infinite or subnormal sample, at each rate and prepared block with host blocks cycling through
// the case's lengths.
struct NoiseCase
{
    double sampleRate;
    int preparedBlock;
    std::vector<int> blocks;
};
void expectNoiseStaysFinite (BundleHost& host, const std::vector<NoiseCase>& cases, const Settings& loud);

// A fixture whose tests share one instance of a bundle, loaded once per suite (a load takes a
// while). Bundle names the plug-in target: a struct with static constexpr const char* target.
template <typename Bundle>
class SharedBundleTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { host = BundleHost::load (bundleFile (Bundle::target), loadError); }
    static void TearDownTestSuite() { host.reset(); }

    void SetUp() override
    {
        if (host == nullptr)
            GTEST_FAIL() << "cannot load " << Bundle::target << ": " << loadError;
    }

    static void fresh (double sampleRate = 48000.0, int blockSize = 512) { resetToDefaults (*host, sampleRate, blockSize); }

    static void set (const char* id, float normalisedValue)
    {
        ASSERT_TRUE (host->setParameter (id, normalisedValue)) << id;
    }

    static inline std::unique_ptr<BundleHost> host;
    static inline juce::String loadError;
};

#pragma once

#include "tests/host/BundleHost.h"
#include "tests/host/BundlePaths.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// What every plug-in's bundle tests share: the plug-in's parameter table as the host must show it,
// states built from it, test signals, and the checks that read the same for every plug-in.
namespace bundletest
{
enum class Kind { choice, number, toggle };

struct ParameterRow
{
    const char* id;
    const char* name;
    Kind kind;
    float min, max, step, skew;
    float defaultValue;   // plain; the index of a choice, 0 or 1 for a switch
    const char* unit;
    const char* choices[3] = {};
};

// In the host's parameter order.
using ParameterTable = std::vector<ParameterRow>;

const ParameterRow& rowOf (const ParameterTable& table, const juce::String& id);

float normalised (const ParameterRow& row, float plain);
float plainAt (const ParameterRow& row, float normalisedValue);

// A legal value away from the default, different for every parameter.
float otherPlainValue (const ParameterRow& row, int index);

// A "PARAMS" tree as the plug-in keeps it, every parameter at its default unless valueOf gives
// another text for it.
juce::XmlElement paramsTree (const ParameterTable& table,
                             const std::function<juce::String (const ParameterRow&)>& valueOf = {},
                             const char* tag = "PARAMS");

juce::MemoryBlock chunkOf (const juce::XmlElement& tree);

// A property the plug-in wrote into its saved state; void when absent.
juce::var savedProperty (BundleHost& host, const char* name);

void fillNoise (juce::AudioBuffer<float>& buffer, int seed, float amplitude = 0.5f, int from = 0);

// The first sample that is NaN, infinite or subnormal, as text; empty when there is none.
juce::String firstBadSample (const juce::AudioBuffer<float>& buffer);

// Noise of the given peak amplitude.
std::vector<float> noise (int numSamples, int seed, float amplitude);

// A snare-like track at 48 kHz: a quiet noise bed (bedLevel), then hits from 0.5 s on (a burst of
// noise over a 190 Hz body, decaying in a few tens of milliseconds), spaced by the spacings in turn
// (by default uneven and sparse).
std::vector<float> snareTrack (int numSamples, int seed, float bedLevel = 0.002f,
                               const std::vector<int>& spacings = { 17000, 23000, 19500 });

// The delay (within lo..hi) at which out best matches in, over out[from..to).
int bestDelay (const float* out, const float* in, int from, int to, int lo, int hi);

// Runs buffer[from..to) through the host's instance in host blocks whose lengths cycle through
// blocks, at the host's timeline. The test's own parties act on every block: before it (as
// plug-ins the host runs earlier) and after it (as plug-ins it runs later), given the block's
// timeline position pos and its place start in the buffer. to < 0 means the buffer's end.
using Party = std::function<void (juce::int64 pos, int start, int length)>;
void play (BundleHost& host, juce::AudioBuffer<float>& buffer, const std::vector<int>& blocks, const Party& before,
           const Party& after, int from = 0, int to = -1);

// A stretch of timeline no other test of the process has used: the link's rings hold positions,
// so tests that share the segment keep apart in time.
juce::int64 freshTimelineStretch();

// Every parameter back at its default and the instance freshly prepared, so nothing of an earlier
// test sounds on; false when the latency never reached the host.
bool resetToDefaults (BundleHost& host, double sampleRate = 48000.0, int blockSize = 512);

// A suite of tests that share one instance of a bundle, loaded once for the suite. Suite names
// the bundle's plug-in target in a static member bundleTarget and its plug-in in bundleName.
template <typename Suite>
class SharedBundleTest : public ::testing::Test
{
public:
    static void SetUpTestSuite() { shared() = load (loadError()); }
    static void TearDownTestSuite() { shared().reset(); }

protected:
    void SetUp() override
    {
        if (shared() == nullptr)
            GTEST_FAIL() << "cannot load the " << Suite::bundleName << " bundle: " << loadError();
    }

    // Another instance of the same bundle.
    static std::unique_ptr<BundleHost> load (juce::String& error)
    {
        return BundleHost::load (bundleFile (Suite::bundleTarget), error);
    }

    static std::unique_ptr<BundleHost>& shared()
    {
        static std::unique_ptr<BundleHost> host;
        return host;
    }

    static void fresh (double sampleRate = 48000.0, int blockSize = 512)
    {
        ASSERT_TRUE (resetToDefaults (*shared(), sampleRate, blockSize)) << "the latency never reached the host";
    }

    static void set (const char* id, float normalisedValue)
    {
        ASSERT_TRUE (shared()->setParameter (id, normalisedValue)) << id;
    }

private:
    static juce::String& loadError()
    {
        static juce::String error;
        return error;
    }
};

// The checks every plug-in's bundle passes, written once. Each reports through gtest.
void expectParameterTable (BundleHost& host, const ParameterTable& table);
// Every parameter set away from its default, saved, and loaded into other.
void expectStateGivesAnotherInstanceTheSameValues (BundleHost& host, BundleHost& other, const ParameterTable& table);
// States of another type, random bytes, cut-off chunks and unwrapped XML leave every value as it was.
void expectForeignStatesChangeNothing (BundleHost& host, const ParameterTable& table);
// Bypassed, the output is the input delayed by exactly the reported latency, whatever the blocks.
void expectBypassIsTheInputAtTheLatency (BundleHost& host);

// Name, category and version as the host's scan shows them, with stereo buses.
void expectSuiteDescription (BundleHost& host, const char* name);

// The latency after each prepare as the host reads it (each one has to reach the host on its
// own), and the tail.
struct LatencyCase
{
    double sampleRate;
    int blockSize;
    int latency;
};
void expectLatencies (BundleHost& host, const std::vector<LatencyCase>& cases, double tailSeconds);

// A "nan" stored for any one parameter (in a current state, and for the migrated ids in an
// unversioned one) never makes the output NaN, infinite or subnormal.
void expectNoNonFiniteOutputFromStates (BundleHost& host, const ParameterTable& table,
                                        const std::vector<const char*>& migratedIds);

// Old states: idA and idB stored as storedA and storedB under each "versio" (0: none stored)
// read back as the case's plain values, and every other parameter at its default. idA may be null.
struct MigrationCase
{
    int versio;
    float a, b;
};
void expectMigration (BundleHost& host, const ParameterTable& table, const char* idA, float storedA, const char* idB,
                      float storedB, const std::vector<MigrationCase>& cases);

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
} // namespace bundletest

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

// A snare-like track at 48 kHz: a quiet noise bed (bedLevel), then sparse hits (a burst of noise
// over a 190 Hz body, decaying in a few tens of milliseconds) from 0.5 s on, spaced by the
// spacings in turn (by default uneven).
std::vector<float> snareTrack (int numSamples, int seed, float bedLevel = 0.002f,
                               const std::vector<int>& spacings = { 17000, 23000, 19500 });

// Where the hits of snareTrack start.
std::vector<int> snareHitStarts (int numSamples, const std::vector<int>& spacings = { 17000, 23000, 19500 });

// A sine of the given peak amplitude, starting at phase 0.
std::vector<float> sine (int numSamples, double frequency, float amplitude, double sampleRate = 48000.0);

// The delay (within lo..hi) at which out best matches in, over out[from..to).
int bestDelay (const float* out, const float* in, int from, int to, int lo, int hi);

// Runs buffer[from..to) through the host's instance in host blocks whose lengths cycle through
// blocks, at the host's timeline. The test's own parties act on every block: before it (as
// plug-ins the host runs earlier) and after it (as plug-ins it runs later), given the block's
// timeline position pos and its place start in the buffer. to < 0 means the buffer's end.
using Party = std::function<void (juce::int64 pos, int start, int length)>;
void play (BundleHost& host, juce::AudioBuffer<float>& buffer, const std::vector<int>& blocks, const Party& before,
           const Party& after, int from = 0, int to = -1);

// A party that runs another instance in step, on the same stretch of its own buffer: a plug-in on
// another track that the host runs earlier or later in each cycle.
Party alongside (BundleHost& other, juce::AudioBuffer<float>& otherBuffer);

// The energy of a buffer's channel 0 over [from, to).
double energyOf (const juce::AudioBuffer<float>& buffer, int from, int to);

// A stretch of timeline no other test of the process has used: the link's rings hold positions,
// so tests that share the segment keep apart in time.
juce::int64 freshTimelineStretch();

// An instance of a bundle of this build (by plug-in target), prepared as a host prepares it; null
// when it cannot be loaded. Failures are reported through gtest.
std::unique_ptr<BundleHost> loadPrepared (const char* pluginTarget, double sampleRate = 48000.0, int blockSize = 512);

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

// The name the host lists and the plug-in gives, the suite's category and version, stereo buses.
void expectDescription (BundleHost& host, const juce::String& name);

struct LatencyCase
{
    double sampleRate;
    int blockSize;
    int latency;
};

// Every prepare changes the latency, so each one has to reach the host on its own.
void expectLatenciesAndTail (BundleHost& host, const std::vector<LatencyCase>& cases, double tailSeconds);

// A NaN stored for each parameter of a current state, and for each (id, versio) that an old state
// still converts, is never heard.
void expectNaNStatesNeverHeard (BundleHost& host, const ParameterTable& table,
                                const std::vector<std::pair<juce::String, int>>& oldStateCases);

// With every module neutral (as the caller set it, freshly prepared) an impulse comes out as nearly
// the same impulse (within tolerance, nothing above afterLimit after it), exactly the latency later.
void expectImpulseAtTheLatency (BundleHost& host, float tolerance, float afterLimit);

struct NoiseCase
{
    double sampleRate;
    int preparedBlock;
    std::vector<int> blocks;
};

// For each case: noise at the defaults, noise with what turnUp sets, then silence for the tails;
// nothing that comes out is NaN, infinite or subnormal. fresh (rate, block) resets the instance.
void expectNoiseStaysFiniteAndNormal (BundleHost& host, const std::vector<NoiseCase>& cases,
                                      const std::function<void (double, int)>& fresh,
                                      const std::function<void()>& turnUp);

struct MigrationCase
{
    int versio;  // 0: a state from before the version was stored
    std::vector<std::pair<const char*, const char*>> stored;   // id, stored value; the rest defaults
    std::vector<std::pair<const char*, float>> expected;       // id, plain value after loading
};

// Each case's state loaded gives the expected values, within tolerance on the normalised scale.
void expectMigrations (BundleHost& host, const ParameterTable& table, const std::vector<MigrationCase>& cases,
                       float tolerance);

// Normalised parameter values, set in this order.
using Settings = std::vector<std::pair<const char*, float>>;
void applySettings (BundleHost& host, const Settings& settings);

// The instance's own saved state as a project holds it, with these properties on the tree and
// these parameters stored at these plain values: a project to load back into an instance.
juce::MemoryBlock projectStateOf (BundleHost& host, const std::vector<std::pair<const char*, juce::var>>& properties,
                                  const std::vector<std::pair<const char*, float>>& plainValues = {});

// Seven bundles share one host process: a bundle may export only its VST3 entry points, and no
// GNU_UNIQUE symbol, which the dynamic linker would merge across bundles and which keeps a bundle
// from ever unloading.
void expectOnlyTheEntryPointsExported (const juce::String& bundleTarget, const juce::String& productName);

// The plug-in's editor opened twice and closed while the host's audio thread plays, as a DAW does;
// it opens at the given window size (a new instance's view) and the audio goes on throughout.
// whileOpen, when given, acts as the host once each window is open (round 0, then 1).
void expectEditorOpensAndClosesWhileAudioRuns (const juce::String& bundleTarget, int width, int height,
                                               const std::function<void (BundleHost&, int round)>& whileOpen = {});
} // namespace bundletest

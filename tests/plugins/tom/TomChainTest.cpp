/*
 * Drives a TomProcessor end to end through its parameters, saved state, bus layouts and audio
 * path. The tests check latency, levels, tails, gating, state migration, bypass alignment,
 * sync-link publishing and allocation-free processing. Audio comes from Signal, a stereo pair of
 * float vectors at 48 kHz holding synthetic tom hits. run() hands these vectors to
 * processorstate::runInBlocks in place, so after a run they hold the output. Cases that loop build
 * a fresh processor first, so settings from the previous case never carry over. Levels are
 * measured over time windows in seconds, shifted by the reported latency where output is compared
 * with input.
 */
#include "plugins/tom/TomProcessor.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/TimelinePlayHead.h"
#include "tests/support/ProcessorState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
// This rate is used both to generate signals and to turn seconds into sample indices, and
// prepare() defaults to it. latencySeconds() also divides by it, so that helper is only right for
// processors prepared at 48 kHz.
constexpr double fs = 48000.0;

// A synthetic tom hit: a stick noise burst over a decaying 110 Hz fundamental with a little pitch
// drop, 0.6 s long.
std::vector<float> tomHit (float amplitude)
{
    // 0.6 × 48000 gives 28800 samples per hit.
    const int length = (int) (0.6 * fs);
    std::vector<float> x ((size_t) length);
    // A fixed seed gives every hit the same stick noise, so runs repeat exactly and two hits in
    // one signal are identical.
    juce::Random random (7);
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / fs;
        // The phase is accumulated rather than computed from t so the frequency can glide without
        // a jump. The frequency starts at 135 Hz and falls toward 110 Hz with a 30 ms time
        // constant, reaching about 119 Hz at t = 0.03 s.
        phase += 2.0 * juce::MathConstants<double>::pi * (110.0 + 25.0 * std::exp (-t / 0.03)) / fs;
        // With a 120 ms decay, the body is down to exp(-5), about 0.7 %, by the end of the hit at
        // 0.6 s.
        const double body = std::sin (phase) * std::exp (-t / 0.12);
        // The noise is uniform in [-1, 1) and dies with a 4 ms time constant, so it only shapes
        // the attack.
        const double stick = (random.nextFloat() * 2.0f - 1.0f) * std::exp (-t / 0.004);
        // With weights of 0.8 and 0.4, a sample can in principle reach 1.2 × amplitude.
        x[(size_t) i] = (float) (amplitude * (0.8 * body + 0.4 * stick));
    }
    return x;
}

// A stereo test signal whose two channels always have the same length; size() reports the left
// one.
struct Signal
{
    std::vector<float> left, right;

    // right is sized from left.size(). This works only because left is declared first and is
    // therefore constructed first.
    explicit Signal (double seconds) : left ((size_t) (seconds * fs)), right (left.size()) {}

    size_t size() const { return left.size(); }

    // Mixes a hit into both channels on top of what is already there, so overlapping hits add. A
    // hit running past the end is cut off.
    void addHit (double at, float amplitude)
    {
        const auto hit = tomHit (amplitude);
        // The start is truncated to a whole sample, so 0.1 s becomes sample 4800.
        const auto start = (size_t) (at * fs);
        for (size_t i = 0; i < hit.size() && start + i < size(); ++i)
        {
            left[start + i] += hit[i];
            right[start + i] += hit[i];
        }
    }

    // Returns the largest absolute sample in [from, to) seconds, with the end clamped to the
    // signal. An empty or out-of-range window returns 0.
    float peak (const std::vector<float>& x, double from, double to) const
    {
        float m = 0.0f;
        for (auto i = (size_t) (from * fs); i < std::min (size(), (size_t) (to * fs)); ++i)
            m = std::max (m, std::abs (x[i]));
        return m;
    }

    // RMS over [from, to) seconds, summed in double. The count guard returns 0 for an empty window
    // instead of dividing 0 by 0.
    double rms (const std::vector<float>& x, double from, double to) const
    {
        double e = 0.0;
        size_t count = 0;
        for (auto i = (size_t) (from * fs); i < std::min (size(), (size_t) (to * fs)); ++i, ++count)
            e += (double) x[i] * x[i];
        return count > 0 ? std::sqrt (e / (double) count) : 0.0;
    }
};

// The floor of 1e-12 turns silence into -240 dB instead of -inf, so the threshold comparisons in
// the tests still have a number to work with.
double toDb (double x) { return 20.0 * std::log10 (std::max (x, 1.0e-12)); }

// Fixture that owns one processor. Tests that loop replace it with std::make_unique, and the
// helpers always act on the current instance.
class TomChain : public ::testing::Test
{
protected:
    // Declared before tom, so JUCE is set up before the processor is built and torn down after it
    // is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<TomProcessor> tom = std::make_unique<TomProcessor>();

    // Takes plain, unnormalised values. A failed set stops only this helper, not the calling test,
    // because a gtest ASSERT in a void helper just returns; the parameter id is printed with the
    // failure.
    void set (const char* id, float value) { ASSERT_TRUE (processorstate::setPlain (tom->parameters, id, value)) << id; }

    // Reads the raw atomic value, which is the plain value on the parameter's own scale.
    float get (const char* id) const { return tom->parameters.getRawParameterValue (id)->load(); }

    void prepare (int blockSize = 512, double rate = fs) { tom->prepareToPlay (rate, blockSize); }

    // Runs the whole signal through in host blocks of blockSize samples, in place.
    void run (Signal& s, int blockSize = 512)
    {
        // The pointers go straight into the Signal vectors, so processing overwrites the input.
        // Tests that compare with the input copy the Signal before calling run.
        float* channels[2] = { s.left.data(), s.right.data() };
        processorstate::runInBlocks (*tom, channels, 2, (int) s.size(), blockSize);
    }

    double latencySeconds() const { return tom->getLatencySamples() / fs; }

    static bool allFinite (const Signal& s)
    {
        for (size_t i = 0; i < s.size(); ++i)
            if (! std::isfinite (s.left[i]) || ! std::isfinite (s.right[i]))
                return false;
        return true;
    }

    juce::ValueTree savedState() { return processorstate::saved (*tom); }
    void loadState (const juce::ValueTree& tree) { processorstate::load (*tom, tree); }

    // Writes "value" on every direct child of the state tree whose "id" matches; an unknown id
    // changes nothing. The var can be text such as "nan", which lets tests store values that are
    // not numbers.
    static void setStored (juce::ValueTree& tree, const char* id, const juce::var& value)
    {
        for (auto child : tree)
            if (child.getProperty ("id").toString() == id)
                child.setProperty ("value", value, nullptr);
    }
};

// The noise-bed signal of the gate test: hits every 1.5 s over steady noise at -50 dBFS.
Signal hitsOverNoise (double seconds)
{
    // Builds the signal for the gate test: independent noise on each channel (seed 3), plus
    // full-amplitude hits.
    Signal s (seconds);
    juce::Random random (3);
    // Uniform noise in [-a, a] has an RMS of a/√3. Scaling by √3 therefore puts the bed's RMS at
    // 10^(-50/20) ≈ 0.00316, which is -50 dBFS.
    const float bed = std::pow (10.0f, -50.0f / 20.0f) * std::sqrt (3.0f);
    for (size_t i = 0; i < s.size(); ++i)
    {
        s.left[i] = bed * (random.nextFloat() * 2.0f - 1.0f);
        s.right[i] = bed * (random.nextFloat() * 2.0f - 1.0f);
    }
    // Places a hit only if 1.5 s fit after it. For 4.7 s this gives hits at 0.1, 1.6 and 3.1 s;
    // the next one, at 4.6 s, would need the signal to run to 6.1 s.
    for (double t = 0.1; t + 1.5 < seconds; t += 1.5)
        s.addHit (t, 0.8f);
    return s;
}

TEST_F (TomChain, LayoutHoldsTheFortyEightParametersInHostOrder)
{
    const auto& params = tom->getParameters();
    ASSERT_EQ (params.size(), 48);

    const auto idOf = [] (juce::AudioProcessorParameter* p)
    { return dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID; };
    EXPECT_EQ (idOf (params.getFirst()), "tomType");
    EXPECT_EQ (idOf (params.getLast()), "ameOn");
    EXPECT_EQ (tom->getBypassParameter(), tom->parameters.getParameter ("bypass"));

    EXPECT_NEAR (get ("ceiling"), -0.3f, 1.0e-6f);
    EXPECT_FLOAT_EQ (get ("output"), -5.0f);
    EXPECT_FLOAT_EQ (get ("gateTail"), 600.0f);
    EXPECT_FLOAT_EQ (get ("nasa"), 140.0f);
    EXPECT_FLOAT_EQ (get ("tomType"), 1.0f);

    auto* slot = tom->parameters.getParameter ("satSlot");
    EXPECT_EQ (slot->getLabel(), "");
    // Going through the normalised range and back must land on a whole step, so 3.4 comes back as
    // 3.
    EXPECT_FLOAT_EQ (slot->convertFrom0to1 (slot->convertTo0to1 (3.4f)), 3.0f);

    juce::StringArray offSwitches;
    // Collects, in host order, every bool parameter that is currently false. Because the order
    // matters, satOn has to come before bypass.
    for (auto* p : params)
        if (auto* b = dynamic_cast<juce::AudioParameterBool*> (p); b != nullptr && ! b->get())
            offSwitches.add (b->paramID);
    EXPECT_EQ (offSwitches, juce::StringArray ({ "satOn", "bypass" }));
}

TEST_F (TomChain, LatencyFollowsRateAndBlockSize)
{
    // The tom's own path, padded to the suite's common latency (the hi-hat's path).
    struct Case { double rate; int block; int path; int latency; };
    // Each case sets rate, block size, the tom's own path latency and the reported latency. The
    // bypass ring is always the reported latency plus 16386 samples, for example 2480 + 16386 =
    // 18866.
    for (auto c : { Case { 48000.0, 512, 1856, 2480 }, Case { 44100.0, 512, 1808, 2445 }, Case { 48000.0, 2048, 2880, 3504 } })
    {
        tom->prepareToPlay (c.rate, c.block);
        EXPECT_EQ (tom->getPathLatency(), c.path) << c.rate << " / " << c.block;
        EXPECT_EQ (tom->getLatencySamples(), c.latency) << c.rate << " / " << c.block;
        EXPECT_EQ (tom->getBypassRing().size, c.latency + 16386);
    }
    // This tail length sets the silence window in the decay test further down.
    EXPECT_DOUBLE_EQ (tom->getTailLengthSeconds(), 2.5);
}

TEST_F (TomChain, BusLayoutsMonoOrStereoButNeverStereoToMono)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool ok; };
    for (auto c : { Case { Set::stereo(), Set::stereo(), true }, Case { Set::mono(), Set::stereo(), true },
                    Case { Set::mono(), Set::mono(), true }, Case { Set::stereo(), Set::mono(), false },
                    Case { Set::create5point1(), Set::stereo(), false }, Case { Set::disabled(), Set::stereo(), false } })
    {
        // Each case gives one input bus and one output bus. A disabled input and a 5.1 input must
        // both be rejected.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (tom->checkBusesLayoutSupported (layout), c.ok) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST_F (TomChain, PanHardLeftPutsTheDirectSoundOnlyLeft)
{
    set ("pan", -100.0f);
    // With revOn at 0, only the direct sound reaches the output, so the right channel must stay
    // below 1e-6 for the whole 1.5 s.
    set ("revOn", 0.0f);
    prepare();

    Signal s (1.5);
    s.addHit (0.1, 0.7f);
    s.addHit (0.8, 0.7f);
    run (s);

    EXPECT_GT (s.peak (s.left, 0.0, 1.5), 0.1f);
    EXPECT_LT (s.peak (s.right, 0.0, 1.5), 1.0e-6f);
}

TEST_F (TomChain, MixZeroGivesTheDryPathAtTheLatency)
{
    set ("mix", 0.0f);
    prepare();

    Signal s (1.0);
    s.addHit (0.1, 0.5f);
    // A copy taken before run(), because run() overwrites s.
    const Signal in = s;
    run (s);

    const auto latency = (size_t) tom->getLatencySamples();
    float worst = 0.0f;
    // Output sample i is compared with input sample i - latency. The first latency samples have no
    // input to match and are skipped.
    for (size_t i = latency; i < s.size(); ++i)
    {
        worst = std::max (worst, std::abs (s.left[i] - in.left[i - latency]));
        worst = std::max (worst, std::abs (s.right[i] - in.right[i - latency]));
    }
    EXPECT_LT (worst, 1.0e-6f);
    // The hit has amplitude 0.5, so a peak above 0.3 shows the output is not silent.
    EXPECT_GT (s.peak (s.left, 0.0, 1.0), 0.3f);
}

TEST_F (TomChain, HotInputNeverPassesTheCeiling)
{
    for (float ceiling : { -0.3f, -6.0f })
    {
        // Each ceiling gets a fresh processor, so the 12 dB input and output settings of one case
        // apply to that case alone.
        tom = std::make_unique<TomProcessor>();
        set ("input", 12.0f);
        set ("output", 12.0f);
        set ("ceiling", ceiling);
        set ("revVolume", 100.0f);
        prepare (256);

        Signal s (1.6);
        s.addHit (0.05, 1.0f);
        s.addHit (0.3, 1.0f);
        s.addHit (0.9, 1.0f);
        run (s, 256);

        // A ceiling of -0.3 dB gives about 0.966; -6 dB gives about 0.501.
        const float limit = std::pow (10.0f, ceiling / 20.0f);
        // Checks both channels, allowing a relative error of only 1e-6.
        EXPECT_LE (std::max (s.peak (s.left, 0.0, 1.6), s.peak (s.right, 0.0, 1.6)), limit * 1.000001f) << ceiling;
        // Requires at least half the ceiling, so a silent output cannot pass the test.
        EXPECT_GT (s.peak (s.left, 0.0, 1.6), 0.5f * limit);
    }
}

TEST_F (TomChain, RoomOffLeavesNoTail)
{
    float tail[2] {};
    for (int revOn : { 0, 1 })
    {
        tom = std::make_unique<TomProcessor>();
        set ("revOn", (float) revOn);
        prepare();

        Signal s (2.0);
        s.addHit (0.1, 1.0f);
        run (s);
        // The input hit ends at 0.1 + 0.6 = 0.7 s, and it leaves the processor one latency later.
        // The window starts 0.25 s after that and runs to the end at 2.0 s.
        const double quiet = 0.7 + latencySeconds();
        tail[revOn] = std::max (s.peak (s.left, quiet + 0.25, 2.0), s.peak (s.right, quiet + 0.25, 2.0));
    }

    // With the room off, the late window must be below -120 dB. With it on, the same window must
    // be above -80 dB.
    EXPECT_LT (toDb (tail[0]), -120.0);
    EXPECT_GT (toDb (tail[1]), -80.0); // the same window holds the room's tail when it is on
}

TEST_F (TomChain, AHitDecaysBelowMinus90DbWithinTheTailLength)
{
    struct Case { const char* name; float revVolume, revSustain, input; };
    for (auto c : { Case { "defaults", 60.0f, 45.0f, 0.0f }, Case { "largest room, hot", 100.0f, 100.0f, 12.0f } })
    {
        tom = std::make_unique<TomProcessor>();
        set ("revVolume", c.revVolume);
        set ("revSustain", c.revSustain);
        set ("input", c.input);
        prepare();

        Signal s (4.0);
        s.addHit (0.1, 1.0f);
        run (s);

        // At 48 kHz with 512-sample blocks the latency is 2480 samples, about 0.052 s. That puts
        // silentFrom near 0.752 s.
        const double silentFrom = 0.7 + latencySeconds();
        // The peak before silentFrom must be above 0.3, so the decay check starts from a real hit.
        EXPECT_GT (s.peak (s.left, 0.0, silentFrom), 0.3f) << c.name;
        // Adding the 2.5 s tail gives about 3.252 s. Everything from there to 4.0 s must be below
        // -90 dB on both channels.
        const double after = silentFrom + tom->getTailLengthSeconds();
        EXPECT_LT (toDb (std::max (s.peak (s.left, after, 4.0), s.peak (s.right, after, 4.0))), -90.0) << c.name;
    }
}

TEST_F (TomChain, GateLowersTheNoiseBedBetweenHits)
{
    double bed[2] {};
    for (int gateOn : { 0, 1 })
    {
        tom = std::make_unique<TomProcessor>();
        set ("gateOn", (float) gateOn);
        set ("gateTail", 100.0f);
        set ("gateHold", 20.0f);
        prepare();

        auto s = hitsOverNoise (4.7);
        run (s);

        // The gaps after the second and third hits, once the hit and its room have died away.
        double sum = 0.0;
        // Measures the noise bed after the hits at 1.6 and 3.1 s, from 0.8 s to 1.4 s after each,
        // shifted by the latency. After 1.6 s this is about 2.45 to 3.05 s, which ends before the
        // next hit comes out near 3.15 s.
        for (double hit : { 1.6, 3.1 })
            sum += s.rms (s.left, hit + latencySeconds() + 0.8, hit + latencySeconds() + 1.4);
        // Averages the two linear RMS values.
        bed[gateOn] = sum / 2.0;
    }

    // With the gate on, the bed must be more than 10 dB lower than with it off.
    EXPECT_LT (toDb (bed[1]), toDb (bed[0]) - 10.0);
}

TEST_F (TomChain, OldStatesMigrate)
{
    struct Case { int version; float revVolume, excite; };
    // The stored values are revVolume 10 and excite 12. Version 1 rescales both, to 50 and 52.
    // Version 2 rescales only excite. Versions 3 and 4 load them unchanged.
    for (auto c : { Case { 1, 50.0f, 52.0f }, Case { 2, 10.0f, 52.0f }, Case { 3, 10.0f, 12.0f }, Case { 4, 10.0f, 12.0f } })
    {
        auto tree = savedState();
        // The version property is named "versio" and must be used exactly as written.
        tree.setProperty ("versio", c.version, nullptr);
        setStored (tree, "revVolume", 10.0);
        setStored (tree, "excite", 12.0);

        tom = std::make_unique<TomProcessor>();
        loadState (tree);
        EXPECT_NEAR (get ("revVolume"), c.revVolume, 0.051f) << "version " << c.version;
        EXPECT_NEAR (get ("excite"), c.excite, 0.051f) << "version " << c.version;
        // Whatever version was loaded, saving again always writes version 4.
        EXPECT_EQ ((int) savedState().getProperty ("versio"), 4);
    }
}

TEST_F (TomChain, NonFiniteStateValuesKeepTheirDefaultsAndNeverReachTheAudio)
{
    prepare();

    auto tree = savedState();
    // Stored as text, so these values cannot be read as finite numbers.
    setStored (tree, "tune", "nan");
    setStored (tree, "output", "-inf");
    setStored (tree, "body", 7.0);
    loadState (tree);

    // tune and output keep their defaults of 110 and -5, while the valid body value of 7 is taken.
    EXPECT_FLOAT_EQ (get ("tune"), 110.0f);
    EXPECT_FLOAT_EQ (get ("output"), -5.0f);
    EXPECT_FLOAT_EQ (get ("body"), 7.0f);

    Signal s (1.0);
    s.addHit (0.1, 0.8f);
    run (s);
    EXPECT_TRUE (allFinite (s));
    // The output must be all finite and not silent, so the defaults really reached the audio.
    EXPECT_GT (s.peak (s.left, 0.0, 1.0), 0.1f);

    // In an old state the damaged value is not rescaled either; the others still are.
    tree.setProperty ("versio", 1, nullptr);
    // The tree still holds output "-inf" and body 7 from above. Here tune is given a valid 150,
    // which version 1 does not rescale.
    setStored (tree, "tune", 150.0);
    setStored (tree, "revVolume", "nan");
    setStored (tree, "excite", 12.0);
    loadState (tree);
    // revVolume stays at its default of 60, while excite is still rescaled from 12 to 52.
    EXPECT_FLOAT_EQ (get ("revVolume"), 60.0f);
    EXPECT_NEAR (get ("excite"), 52.0f, 0.051f);
    EXPECT_FLOAT_EQ (get ("tune"), 150.0f);
}

TEST_F (TomChain, ForeignStatesAreIgnored)
{
    set ("tune", 200.0f);
    auto tree = savedState();
    // A fresh instance opens in the SUPER EASY view, so uiNakyma is 1. No sync lag has been stored
    // yet.
    EXPECT_EQ ((int) tree.getProperty ("uiNakyma"), 1);
    EXPECT_FALSE (tree.hasProperty ("syncLag"));

    juce::MemoryBlock block;
    // A well-formed state whose root type is OTHER.
    juce::AudioProcessor::copyXmlToBinary (*juce::ValueTree ("OTHER").createXml(), block);
    tom->setStateInformation (block.getData(), (int) block.getSize());
    // Seven raw bytes that are not a state at all. Neither this nor the OTHER tree may change
    // tune, which must stay at 200.
    tom->setStateInformation ("garbage", 7);
    EXPECT_FLOAT_EQ (get ("tune"), 200.0f);
}

TEST_F (TomChain, BypassGivesTheInputAtTheLatencyWhateverTheHostBlock)
{
    struct Case { int prepared, hostBlock; };
    // The cases cover a host block larger than the prepared block (1000 against 64), an exact
    // match, a smaller block with an odd size, and a very large block.
    for (auto c : { Case { 64, 1000 }, Case { 512, 512 }, Case { 512, 300 }, Case { 32768, 32768 } })
    {
        tom = std::make_unique<TomProcessor>();
        set ("bypass", 1.0f);
        prepare (c.prepared);

        Signal s (2.2);
        juce::Random random (11);
        // Noise in [-0.5, 0.5) fills every sample, so any misplaced sample is caught.
        for (size_t i = 0; i < s.size(); ++i)
        {
            s.left[i] = random.nextFloat() - 0.5f;
            s.right[i] = random.nextFloat() - 0.5f;
        }
        const Signal in = s;
        run (s, c.hostBlock);

        const auto latency = (size_t) tom->getLatencySamples();
        size_t wrong = 0;
        for (size_t i = 0; i < s.size(); ++i)
        {
            // Before the latency the output must be exactly zero; after it, it must equal the
            // delayed input. The comparison uses != with no tolerance, so bypass has to be a pure
            // delay with no gain change.
            const float l = i >= latency ? in.left[i - latency] : 0.0f;
            const float r = i >= latency ? in.right[i - latency] : 0.0f;
            wrong += (s.left[i] != l) + (s.right[i] != r);
        }
        EXPECT_EQ (wrong, 0u) << c.prepared << " / " << c.hostBlock;
        // Noise peaks near 0.5, so a reading above 0.4 shows the input meter ran even while
        // bypassed. exchange also resets the meter.
        EXPECT_GT (tom->inputPeaks[0].exchange (0.0f), 0.4f); // the chain ran on the copy
    }
}

// The link keeps one timeline for every instance: each sub-block of a long host block is
// published at its own place in it, bypassed or not.
TEST_F (TomChain, LongHostBlocksPublishEachSubBlockAtItsOwnTimelinePosition)
{
    TimelinePlayHead playHead;

    for (bool bypassed : { false, true })
    {
        tom = std::make_unique<TomProcessor>();
        tom->setPlayHead (&playHead);
        set ("bypass", bypassed ? 1.0f : 0.0f);
        prepare (64);

        // Each pass starts at a different timeline position, so the bypassed pass cannot pass by
        // reading what the first pass left in the ring.
        playHead.time = bypassed ? 300000 : 100000;
        juce::AudioBuffer<float> buffer (2, 1000);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, 0.001f * (float) (1 + i % 700));
        // A copy taken before processing, because processBlock works in place.
        const juce::AudioBuffer<float> in (buffer);

        juce::MidiBuffer midi;
        tom->processBlock (buffer, midi);

        // The test reads channel 3 of the link layout as the tom's own channel.
        const auto& own = linkLayout().channels[3];
        // The last of the 1000 samples must be stamped at time + 999, whether the processor is
        // bypassed or not.
        EXPECT_EQ (own.lastWritten.load(), playHead.time + 999) << "bypassed " << bypassed;
        int wrong = 0;
        for (int i = 0; i < in.getNumSamples(); ++i)
            wrong += own.ring[(size_t) ((playHead.time + i) & SyncChannel::ringMask)].load() != in.getSample (0, i);
        EXPECT_EQ (wrong, 0) << "bypassed " << bypassed;

        // Detached because playHead is destroyed at the end of the test body while the fixture
        // still owns tom.
        tom->setPlayHead (nullptr);
    }
}

TEST_F (TomChain, MonoInAndOutRuns)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (tom->setBusesLayout (layout));
    prepare();

    Signal s (1.0);
    s.addHit (0.1, 0.8f);
    juce::MidiBuffer midi;
    for (size_t start = 0; start < s.size(); start += 512)
    {
        // Each block wraps a pointer into the left vector, so the output lands in s. 48000 samples
        // make 93 full blocks and a last block of 384.
        float* channels[1] = { s.left.data() + start };
        juce::AudioBuffer<float> buffer (channels, 1, (int) std::min ((size_t) 512, s.size() - start));
        tom->processBlock (buffer, midi);
    }

    EXPECT_TRUE (allFinite (s));
    EXPECT_GT (s.peak (s.left, 0.0, 1.0), 0.1f);
    // With one channel, both meter slots must show the same peak.
    EXPECT_EQ (tom->outputPeaks[0].load(), tom->outputPeaks[1].load());
    EXPECT_EQ (tom->inputPeaks[0].load(), tom->inputPeaks[1].load());
}

TEST_F (TomChain, ProcessingAllocatesNothingEvenForLongHostBlocks)
{
    set ("satOn", 1.0f);
    set ("revGate", 50.0f);
    set ("orgasm", 50.0f);
    prepare (256);

    juce::AudioBuffer<float> buffer (2, 3000);
    juce::MidiBuffer midi;
    // A 28800-sample hit. Six rounds read from offsets up to 15000 + 3000 = 18000, so every read
    // stays inside it.
    const auto hit = tomHit (0.8f);

    for (int round = 0; round < 6; ++round)
    {
        // The host moves knobs between blocks; every filter group rebuilds in the next block.
        set ("tune", 80.0f + 20.0f * (float) round);
        set ("florWidth", 10.0f * (float) round);
        set ("kanava", 20.0f * (float) round);
        set ("air", (float) round);
        set ("tomType", (float) (round % 3));
        // The last three rounds are bypassed, so the bypass path is checked too.
        set ("bypass", round >= 3 ? 1.0f : 0.0f);

        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, hit.data() + 3000 * round, 3000);

        allocations::startCounting();
        // Even rounds pass 3000 samples, more than the prepared 256; odd rounds pass 200. The
        // wrapping buffer is built inside the counting window, so building it must not allocate
        // either.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, round % 2 == 0 ? 3000 : 200);
        tom->processBlock (block, midi);
        EXPECT_EQ (allocations::stopCounting(), 0) << "round " << round;
    }
}

TEST_F (TomChain, RestoredSyncLockFollowsTheSampleRate)
{
    struct Case { bool loadBeforePrepare; double rate; int savedLag; int lag; };
    // Each case gives load order, rate, saved lag and expected lag. 100 saved at 48 kHz comes back
    // as 200 at 96 kHz. The expected values also fit a limit of 240 at 48 kHz scaled by rate: 240
    // × 44100 / 48000 = 220.5, giving -220 for a saved -1000.
    for (auto c : { Case { true, 96000.0, 100, 200 }, Case { false, 96000.0, 100, 200 },
                    Case { false, 48000.0, 1000, 240 }, Case { true, 44100.0, -1000, -220 } })
    {
        tom = std::make_unique<TomProcessor>();
        auto tree = savedState();
        tree.setProperty ("syncLag", c.savedLag, nullptr);
        tree.setProperty ("syncPol", -1.0, nullptr);

        // The state is loaded before prepare in some cases and after it in others. In both orders
        // the lag must follow the rate given to prepare.
        if (c.loadBeforePrepare)
            loadState (tree);
        prepare (512, c.rate);
        if (! c.loadBeforePrepare)
            loadState (tree);

        const auto& analyser = tom->sync.analyser;
        EXPECT_EQ (analyser.state.load(), virveli::SyncAnalyser::locked);
        EXPECT_EQ (analyser.lag.load(), c.lag) << c.rate << " " << c.savedLag;
        EXPECT_EQ (analyser.polarity.load(), -1.0f);

        // Saved again at 48 kHz.
        const auto again = savedState();
        // Saving converts back to 48 kHz: 200 × 48000 / 96000 = 100, within half a sample.
        EXPECT_NEAR ((int) again.getProperty ("syncLag"), c.lag * 48000.0 / c.rate, 0.5);
    }
}

} // namespace

// Per-sample cost of the drum bus's own dynamics and crossover modules, stereo at 48 kHz.
// Read "ns/sample" from the counters.

#include "bench/PerSample.h"
#include "plugins/drum-bus/BusDynamics.h"

using persample::fs;

// The same stack-allocated module lives through every iteration, so its detector and gain state
// carry over from block to block the way they would in a running plug-in.
static void SquashCompressorStereo (benchmark::State& state)
{
    SquashCompressor squash;
    squash.prepare (fs, persample::blockSize);
    // The benchmark argument chooses the mode, and the ratio is then derived for that same mode,
    // so each of the two runs measures one consistent setting.
    squash.setMode ((int) state.range (0));
    squash.amountDb = 6.0f;
    squash.compressionRatio = SquashCompressor::ratioFor (50.0f, (int) state.range (0));
    persample::run (state, [&] (float* const* ch, int i) { squash.process (ch, 2, i); });
}
BENCHMARK (SquashCompressorStereo)->Arg (SquashCompressor::soft)->Arg (SquashCompressor::brit);

static void LoudLimiterStereo (benchmark::State& state)
{
    LoudLimiter loud;
    loud.prepare (persample::blockSize, 2, fs);
    loud.setAmount (4.0f);
    persample::run (state, [&] (float* const* ch, int i) { loud.process (ch, 2, i, 1.0f); });
}
BENCHMARK (LoudLimiterStereo);

static void BusLevelMatchStereo (benchmark::State& state)
{
    LevelKeeper match;
    prepareBusLevelMatch (match, fs);
    persample::run (state, [&] (float* const* ch, int i) {
        // The gain comes from the larger absolute value of the frame's two samples and is applied
        // to both channels, keeping the stereo image linked.
        const float pre = std::max (std::abs (ch[0][i]), std::abs (ch[1][i]));
        const float g = match.step (pre, 0.5f * pre);
        ch[0][i] *= g;
        ch[1][i] *= g;
    });
}
BENCHMARK (BusLevelMatchStereo);

static void MonoLowFolderStereo (benchmark::State& state)
{
    MonoLowFolder folder;
    folder.prepare (fs, persample::blockSize, 1.0f);
    persample::run (state, [&] (float* const* ch, int i) { folder.process (ch, 2, i); });
}
BENCHMARK (MonoLowFolderStereo);

static void DryPathMatcherStereo (benchmark::State& state)
{
    DryPathMatcher matcher;
    matcher.prepare (persample::blockSize, 2, fs);
    persample::run (state, [&] (float* const* ch, int i) {
        // Each channel passes its own index, and its result is written back in place into the
        // refilled block.
        ch[0][i] = matcher.process (0, ch[0][i], 1.0f, 1.0f);
        ch[1][i] = matcher.process (1, ch[1][i], 1.0f, 1.0f);
    });
}
BENCHMARK (DryPathMatcherStereo);

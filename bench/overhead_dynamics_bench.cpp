// Per-sample cost of the overhead/room plug-in's shared dynamics and grit modules, stereo at 48 kHz.
// Read "ns/sample" from the counters.

#include "bench/PerSample.h"
#include "plugins/overhead-room/BandDynamics.h"
#include "plugins/overhead-room/GlueCompressor.h"
#include "plugins/overhead-room/GritStage.h"

using persample::fs;

static void DynamicBandStereo (benchmark::State& state)
{
    DynamicBand band;
    // The numbers given to prepare and depthDb fix the state being timed. Change them and the
    // ns/sample figure no longer compares with earlier runs.
    band.prepare (fs, 3500.0f, 0.9f);
    band.depthDb = 6.0f;
    // The lambda gets the block's channel pointers and a sample index, and the band handles both
    // channels at that index.
    persample::run (state, [&] (float* const* ch, int i) { band.process (ch, 2, i); });
}
BENCHMARK (DynamicBandStereo);

static void BandCompressorStereo (benchmark::State& state)
{
    BandCompressor comp;
    comp.prepare (fs);
    // setBandPass gets the same fs as prepare, so the 200 passed means the same rate the
    // compressor runs at.
    setBandPass (comp.band, 200.0f, 0.4f, fs);
    comp.liftDb = 3.0f;
    comp.depthDb = 6.0f;
    persample::run (state, [&] (float* const* ch, int i) { comp.process (ch, 2, i); });
}
BENCHMARK (BandCompressorStereo);

static void GlueCompressorStereo (benchmark::State& state)
{
    GlueCompressor glue;
    glue.prepare (fs, 4.0f, 3.0f);
    glue.amountDb = 4.0f;
    persample::run (state, [&] (float* const* ch, int i) { glue.process (ch, 2, i); });
}
BENCHMARK (GlueCompressorStereo);

static void GritStageStereo (benchmark::State& state)
{
    GritStage grit;
    grit.prepare (fs);
    // GritStage takes one value and a channel index rather than the channel array. The lambda
    // therefore calls it once per channel and writes each result back, with channel 0 and channel
    // 1 kept apart by index.
    persample::run (state, [&] (float* const* ch, int i) {
        ch[0][i] = grit.process (0, ch[0][i]);
        ch[1][i] = grit.process (1, ch[1][i]);
    });
}
BENCHMARK (GritStageStereo);

/*
 * The processor for the bottom snare microphone. The constructor caches each parameter's atomic
 * pointer once. prepareToPlay resets every stage and sizes it for the sample rate.
 * updateParameters turns the current parameter values into filter designs and stage settings. It
 * rebuilds a design only when its inputs differ from the copy kept in last, which keeps the
 * per-sub-block call cheap; prepareToPlay resets that copy before its own call, so the first
 * update after a prepare builds everything. The latency reported to the host is the sum of the
 * limiter's lookahead, the sync engine's largest lag, the satellite read delay and the canceller's
 * block.
 */
#include "plugins/snare-bottom/BottomProcessor.h"

#include "plugins/snare-bottom/BottomEditor.h"

#include "engine/dsp/Keepers.h"

#include <algorithm>
#include <cmath>

namespace
{
// The second shaper's rest length in samples at 44.1 kHz: the wire tail of a bottom microphone.
constexpr double rattleBase = 45.29018243178883;
} // namespace

BottomProcessor::BottomProcessor() : DrumProcessor (createParameterLayout())
{
    // Values is filled by position, so the order of ids in this list must match the order of the
    // fields in Values; a swapped pair would silently wire a knob to the wrong stage.
    const auto get = [this] (const char* id) { return rawValue (id); };
    values = { get ("input"), get ("cut"), get ("eq500"), get ("eq1k"), get ("eq2k"), get ("eq4k"), get ("air"),
               get ("sizzle"), get ("overhead"), get ("tube"), get ("gateThr"), get ("gateTail"), get ("gateRange"),
               get ("gateRatio"), get ("gateHold"), get ("honkFreq"), get ("honkCut"), get ("honkWidth"),
               get ("glue"), get ("glueAtk"), get ("glueRel"), get ("snap"), get ("rattle"), get ("output"),
               get ("ceiling"), get ("mix"), get ("satSlot"), get ("satAmount"), get ("satListen"),
               get ("polarity"), get ("eqOn"), get ("tubeOn"), get ("gateOn"), get ("dynOn"), get ("transOn"),
               get ("satOn"), get ("syncOn"), get ("limOn"), get ("ohOn"), get ("airOn"), get ("honkOn") };

}

BottomProcessor::~BottomProcessor() = default;

juce::AudioProcessorEditor* BottomProcessor::createEditor()
{
    return new BottomEditor (*this);
}

// Only the sizzle parameter is passed through migrateState for old saved trees, with nullptr and
// 1.5 as its other arguments.
void BottomProcessor::migrateOldState (juce::ValueTree& tree)
{
    migrateState (tree, nullptr, "sizzle", 1.5f);
}

void BottomProcessor::prepareToPlay (double fs, int samplesPerBlock)
{
    sampleRate = fs;
    // Clamped to at least one, so a host that reports zero or a negative block size still gives
    // the receiver and readDelay a usable size.
    blockSize = std::max (1, samplesPerBlock);

    // All twelve biquads lose their history here, before updateParameters designs them, so nothing
    // from the previous rate or session rings into the first block.
    for (auto* f : { &cutStage1, &cutStage2, &honkFilter, &step500, &step1k, &step2k, &step4k, &airShelf,
                     &overheadPeak1, &overheadPeak2, &overheadPeak3, &overheadShelf })
        f->reset();

    overheadBand.prepare (fs, 3200.0f, 0.9f);
    americaBlock.prepare (fs, 3);
    sizzleExciter.prepare (fs, 3000.0, 9000.0);
    gate.prepare (fs, 0.0002, 0.008, 0.005, 2.5, 0.0005, 0.14, 0.04);
    glueCompressor.prepare (fs, 6.0f, 3.0f);
    glueCompressor.setTiming (1.0f, 300.0f);
    tubeStage.prepare (fs);

    // One gain for both channels, from the louder.
    transient.prepare (fs, TransientStage::attackBase, rattleBase);
    transient.attackShaper.linkChannels = transient.sustainShaper.linkChannels = 1;

    limiter.prepare (fs, 0.002, 0.0005, 0.060);

    // The satellite read delay is never less than 1024 samples and grows with the block:
    // 512-sample blocks give 1024, 4096-sample blocks give 4096.
    readDelay = std::max (1024, blockSize);
    receiver.prepare (fs, blockSize, readDelay);

    prepareLevels (inputGain, outputGain, fs, read (values.input), read (values.output), isOn (values.limOn));

    // The values alone may be unchanged after a rate change, so resetting last to its sentinels is
    // what makes updateParameters redesign every filter for the new rate.
    last = {};
    updateParameters();

    // Channel 2, following the hub in time only.
    prepareSync (sync, fs, readDelay, 2, false, SyncBand { 80.0f, 400.0f }, 5.0f);
    reportLatency (limiter.getLatencySamples() + sync.maxLag + readDelay + SatelliteCanceller::blockSize, fs);
}

void BottomProcessor::releaseResources()
{
    sync.release();
    gate.reset();
    glueCompressor.reset();
    overheadBand.reset();
    americaBlock.reset();
    tubeStage.reset();
    limiter.reset();
    transient.reset();
}

//==============================================================================
void BottomProcessor::updateParameters() noexcept
{
    const double fs = sampleRate;
    // Design frequencies are capped at 45% of the sample rate, below Nyquist; at 44.1 kHz the cap
    // is 19845 Hz, so the 4 kHz, 4.7 kHz, 9 kHz and 12 kHz designs pass through unchanged.
    const auto f45 = (float) (0.45 * fs);
    const auto gain = [] (float dB) { return dynamics::fromDb (dB); };

    {
        const float cut = read (values.cut);
        if (changedFrom (cut, last.cut))
        {
            // Two identical second-order high passes in series double the slope of one; the clamp
            // keeps the corner between 20 Hz and the 45% cap.
            const float c = std::clamp (cut, 20.0f, f45);
            cutStage1.setHighPass (fs, c, 0.7071f);
            cutStage2.setHighPass (fs, c, 0.7071f);
            last.cut = cut;
        }
    }

    {
        const float steps[5] = { read (values.eq500), read (values.eq1k), read (values.eq2k), read (values.eq4k),
                                 read (values.air) };
        // The five gains are compared as one group, so moving any one of them redesigns all five
        // filters.
        if (! std::equal (steps, steps + 5, last.steps))
        {
            std::copy (steps, steps + 5, last.steps);
            step500.setPeak (fs, 500.0f, 0.9f, gain (steps[0]));
            step1k.setPeak (fs, 1000.0f, 1.1f, gain (steps[1]));
            step2k.setPeak (fs, 2000.0f, 1.1f, gain (steps[2]));
            step4k.setPeak (fs, std::min (4000.0f, f45), 0.6f, gain (steps[3]));
            airShelf.setHighShelf (fs, std::min (12000.0f, f45), 0.7f, gain (steps[4]));
        }
    }

    {
        const float honk[3] = { read (values.honkFreq), read (values.honkCut), read (values.honkWidth) };
        if (! std::equal (honk, honk + 3, last.honk))
        {
            std::copy (honk, honk + 3, last.honk);
            // honkCut is negated, so a Cut of 6 gives a 6 dB dip at honkFreq, with honkWidth as
            // the bell's Q.
            honkFilter.setPeak (fs, honk[0], honk[2], gain (-honk[1]));
        }
    }

    gate.threshold = read (values.gateThr);
    gate.range = read (values.gateRange);
    gate.ratio = read (values.gateRatio);
    {
        const float tail = read (values.gateTail);
        if (changedFrom (tail, last.gateTail))
        {
            // A tail of zero or below gives a coefficient of zero; any other tail is converted
            // from milliseconds to seconds for the one-pole coefficient.
            gate.closeCoeff = tail <= 0.0f ? 0.0f : onePoleCoefficient (tail * 0.001, fs);
            last.gateTail = tail;
        }
    }
    // The hold length is recomputed from milliseconds on every call, with no change check.
    gate.holdLength = dynamics::sampleCount (read (values.gateHold) * 0.001, fs);

    // sizzle is a percentage mapped to 0 to 4.8: 50 gives 2.4, and anything above 100 stays at
    // 4.8.
    sizzleExciter.amount = 4.8f * std::clamp (read (values.sizzle) * 0.01f, 0.0f, 1.0f);

    {
        // g runs from 0 to 1 and scales the whole overhead picture together: at 0.5 the 1100 Hz
        // dip is 9 dB, the 4.7 kHz lift 2 dB, the band depth 6 dB and americaBlock 3.47.
        const float g = std::clamp (read (values.overhead) * 0.01f, 0.0f, 1.0f);
        if (changedFrom (g, last.overhead))
        {
            last.overhead = g;
            // The overhead microphones' view of the drum: less box, a touch more presence and air.
            overheadPeak1.setPeak (fs, 1100.0f, 0.6f, gain (-18.0f * g));
            overheadPeak2.setPeak (fs, 1850.0f, 1.8f, gain (-3.0f * g));
            overheadPeak3.setPeak (fs, std::min (4700.0f, f45), 0.8f, gain (4.0f * g));
            overheadShelf.setHighShelf (fs, std::min (9000.0f, f45), 0.7f, gain (2.72f * g));
            overheadBand.depthDb = std::max (0.0f, 12.0f * g);
            americaBlock.setGain (6.94f * g);
        }
    }

    glueCompressor.amountDb = read (values.glue);
    {
        const float attack = read (values.glueAtk), release = read (values.glueRel);
        // A change in either timing value resets both, because setTiming takes them as a pair.
        if (changedFrom (attack, last.glueAtk) || changedFrom (release, last.glueRel))
        {
            glueCompressor.setTiming (attack, release);
            last.glueAtk = attack;
            last.glueRel = release;
        }
    }

    tubeStage.setAmount (std::clamp (read (values.tube) * 0.01f, 0.0f, 1.0f));
    transient.setAmounts (read (values.snap), read (values.rattle));

    // The ceiling knob is in decibels; the limiter takes it as a linear gain.
    limiter.ceiling = gain (read (values.ceiling));
    setLevelTargets (inputGain, outputGain, read (values.input), read (values.output), isOn (values.limOn));
}

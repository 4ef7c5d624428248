/*
 * Sets up and drives the drum bus's engine. The constructor caches each parameter's atomic value,
 * and prepareToPlay sizes every stage for the rate and block and then settles the ramps and
 * latency. updateParameters turns parameter values into stage settings and redesigns filters and
 * modes only when their inputs move. BD Thru is latched the first time it is turned on: this adds
 * the separator's delay to the reported latency, and if needed asks the message thread through
 * linkRequest to map the link. releaseResources clears the stages' state.
 */
#include "plugins/drum-bus/BusProcessor.h"

#include "plugins/drum-bus/BusEditor.h"

#include <algorithm>
#include <cmath>

BusProcessor::BusProcessor() : DrumProcessor (createParameterLayout())
{
    const auto get = [this] (const char* id) { return rawValue (id); };

    // The aggregate fills Values by position, so this list must follow the field order declared in
    // Values exactly.
    values = { get ("input"), get ("floor"), get ("sub"), get ("swell"), get ("violence"), get ("attack"),
               get ("release"), get ("mode"), get ("dist"), get ("tame"), get ("america"), get ("loud"),
               get ("bdThru"), get ("output"), get ("ceiling"), get ("mix"), get ("floorOn"), get ("monoLowOn"),
               get ("compOn"), get ("distOn"), get ("tameOn"), get ("limOn"), get ("loudOn"), get ("ameOn") };
}

BusProcessor::~BusProcessor() = default;

juce::AudioProcessorEditor* BusProcessor::createEditor()
{
    return new BusEditor (*this);
}

void BusProcessor::resetChangeRecords() noexcept
{
    // -1 lies outside the range every one of these parameters can take, so the next
    // updateParameters redesigns every filter, mode and timing.
    lastFloor = lastAmerica = lastAttack = lastRelease = lastTame = -1.0f;
    lastMode = lastBdThru = -1;
}

void BusProcessor::prepareToPlay (double fs, int samplesPerBlock)
{
    sampleRate = fs;
    // A zero or negative block size becomes 1, so every stage and buffer below is prepared for at
    // least one sample.
    blockSize = std::max (1, samplesPerBlock);

    floorStage1.reset();
    floorStage2.reset();
    tameBell.reset();
    americaBlock.prepare (fs, 4);

    squash.prepare (fs, blockSize);
    distStage.prepare (fs);
    dryDist.prepare (fs);

    tameBand.prepare (fs, 4000.0f, 0.6f);
    tameBand.setFastTimes (0.005, 0.2);

    prepareBusLevelMatch (levelMatch, fs);
    levelInFilter.prepare (fs, 80.0f);
    levelOutFilter.prepare (fs, 80.0f);

    loudStage.prepare (blockSize, 2, fs);
    monoLowFolder.prepare (fs, blockSize, read (values.monoLowOn));
    limiter.prepare (fs, 0.002, 0.0005, 0.060);
    dryMatcher.prepare (blockSize, 2, fs);

    dryBuffer.setSize (2, blockSize);
    dryBuffer.clear();

    // The lookahead is 2 ms in samples and at least 1: 96 at 48 kHz, 88 at 44.1 kHz.
    lookahead = std::max (1, (int) std::nearbyint (0.002 * fs));
    for (auto& line : dryDelay)
        line.prepare (lookahead + 2, lookahead);

    separator.prepare (blockSize, lookahead, fs);

    prepareLevels (inputGain, outputGain, fs, read (values.input), read (values.output), isOn (values.limOn));
    // The ramps step over 20 ms: 960 steps at 48 kHz.
    const int rampSteps = (int) std::floor (0.02 * fs);
    squashRamp.reset (rampSteps);
    loudRamp.reset (rampSteps);

    // The change records are cleared before updateParameters below, so that call rebuilds every
    // design for the new rate.
    resetChangeRecords();
    // A latch from an earlier prepare is kept. Otherwise a restored Half or Full (value 1 or
    // above) latches here, and the link is mapped directly rather than through linkRequest.
    if (! bdThruLatched)
        bdThruLatched = read (values.bdThru) >= 1.0f;
    if (bdThruLatched)
        separator.mapLink();

    // This sets the ramp targets that the two lines below snap to.
    updateParameters();
    updateLatency();

    // No fade at the start.
    squashRamp.setCurrentAndTargetValue (squashRamp.getTargetValue());
    loudRamp.setCurrentAndTargetValue (loudRamp.getTargetValue());

    // The bypass delay always includes the separator's latency, whether or not BD Thru is latched
    // yet.
    prepareBypass (2 * lookahead + separator.latency, blockSize);
}

void BusProcessor::latchBdThru() noexcept
{
    // Only the flag and the reported latency change here. The link mapping is left to the message
    // thread, and only if the separator does not report it as mapped already.
    bdThruLatched = true;
    updateLatency();
    if (! separator.linkMapped.load (std::memory_order_acquire))
        linkRequest.triggerAsyncUpdate();
}

void BusProcessor::updateLatency() noexcept
{
    // Without BD Thru this is 2 × 96 = 192 samples at 48 kHz; once latched, separator.latency is
    // added.
    setLatencySamples (2 * lookahead + (bdThruLatched ? separator.latency : 0));
}

void BusProcessor::releaseResources()
{
    squash.reset();
    distStage.reset();
    dryDist.reset();
    tameBand.reset();
    loudStage.reset();
    monoLowFolder.reset();
    limiter.reset();
    // This also zeroes the limiter's meter value.
    limiter.meter.exchange (0.0f);
    dryMatcher.reset();
    separator.reset();
    americaBlock.reset();
    for (auto& line : dryDelay)
        line.clear();
}

//==============================================================================
namespace
{
// A module switched on by its amount fades in and out on its ramp; switched off, it keeps the last
// amount it had until the ramp has faded it out.
float heldAmount (float asked, juce::LinearSmoothedValue<float>& ramp, float& last) noexcept
{
    // Example: swell at 6 dB, then compOn turned off. asked becomes 0 and the target becomes 0,
    // but while the ramp is still above 0 the call returns the held 6. Once the ramp reaches 0, it
    // returns 0.
    ramp.setTargetValue (asked > 0.0f ? 1.0f : 0.0f);
    if (asked > 0.0f)
        return last = asked;
    return ramp.getCurrentValue() > 0.0f ? last : 0.0f;
}
} // namespace

void BusProcessor::updateParameters() noexcept
{
    const double fs = sampleRate;

    const float floor = read (values.floor);
    if (changedFrom (floor, lastFloor))
    {
        // Two high-pass biquads at the same corner frequency, cascaded. They are redesigned only
        // when floor moves.
        floorStage1.setHighPass (fs, floor, butterworthQ1);
        floorStage2.setHighPass (fs, floor, butterworthQ2);
        lastFloor = floor;
    }

    const float america = read (values.america);
    if (changedFrom (america, lastAmerica))
    {
        americaBlock.setGain (america);
        lastAmerica = america;
    }

    const int mode = (int) read (values.mode);
    if (mode != lastMode)
    {
        squash.setMode (mode);
        lastMode = mode;
        // Clearing lastAttack makes the setTiming below run after every mode change, even if
        // attack and release are unchanged.
        lastAttack = -1.0f;
    }

    const float attack = read (values.attack);
    const float release = read (values.release);
    if (changedFrom (attack, lastAttack) || changedFrom (release, lastRelease))
    {
        squash.setTiming (attack, release);
        lastAttack = attack;
        lastRelease = release;
    }

    const int bdThru = (int) read (values.bdThru);
    if (bdThru != lastBdThru)
    {
        lastBdThru = bdThru;
        // Only the first move into Half or Full latches. Later changes only update lastBdThru.
        if (bdThru > 0 && ! bdThruLatched)
            latchBdThru();
    }

    // Swell reaches the compressor only while compOn is on. After it is switched off, heldAmount
    // keeps the last swell while squashRamp fades.
    squash.amountDb = heldAmount (isOn (values.compOn) ? read (values.swell) : 0.0f, squashRamp, lastSwell);

    squash.subShare = read (values.sub) / 100.0f;
    // The ratio depends on the mode as well, which setMode above has already applied.
    squash.compressionRatio = SquashCompressor::ratioFor (read (values.violence), squash.squashMode);

    distStage.setAmount (read (values.dist) / 100.0f);

    const float tame = isOn (values.tameOn) ? read (values.tame) : 0.0f;
    // Tame 12 dB gives a dynamic band depth of 4.2 dB and a static bell of -7.8 dB at 4 kHz, so
    // one control drives both. With tameOn off, both are 0.
    tameBand.depthDb = std::max (0.0f, 0.35f * tame);
    if (changedFrom (tame, lastTame))
    {
        tameBell.setPeak (fs, 4000.0f, 0.7f, dynamics::fromDb (-0.65f * tame));
        lastTame = tame;
    }

    const float loud = heldAmount (isOn (values.loudOn) ? read (values.loud) : 0.0f, loudRamp, lastLoud);
    // Loud 50 % gives setAmount(4), and 100 % gives 8. The clamp keeps a held amount inside 0 to
    // 8.
    loudStage.setAmount (8.0f * std::clamp (loud / 100.0f, 0.0f, 1.0f));

    monoLowFolder.setOn (isOn (values.monoLowOn) ? 1.0f : 0.0f);
    limiter.ceiling = dynamics::fromDb (read (values.ceiling));
    setLevelTargets (inputGain, outputGain, read (values.input), read (values.output), isOn (values.limOn));
}

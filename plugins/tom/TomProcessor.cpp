/*
 * Sets up the tom processor and turns its parameters into DSP settings. The constructor binds each
 * parameter's atomic value by id; prepareToPlay prepares and resets the filters, dynamics, room,
 * delay lines and buffers for the new rate and block size, then runs one parameter update and
 * reports the summed latency. updateParameters rebuilds a filter group only when one of its inputs
 * differs from the ChangeRecords in last, so clearing last forces a full rebuild. The selected
 * tomTypeTable row scales the tune into high-pass, Nevada and transient-split frequencies and
 * supplies the stick frequency and chamber share.
 */
#include "plugins/tom/TomProcessor.h"

#include "plugins/tom/TomEditor.h"

#include <algorithm>
#include <cmath>

// {name; the high-pass, Nevada and Stick columns, the chamber share}. Columns 1-3 and 8 are
// carried for reference only.
const TomType tomTypeTable[3] = {
    { "Rack 1", { 200.0f, 150.0f, 280.0f, 0.55f, 2.2f, 0.55f, 4200.0f, 18.0f, 0.30f } },
    { "Rack 2", { 110.0f, 90.0f, 175.0f, 0.55f, 2.9f, 0.48f, 3800.0f, 18.0f, 0.36f } },
    { "Floor", { 80.0f, 55.0f, 110.0f, 0.50f, 3.5f, 0.42f, 3200.0f, 16.0f, 0.42f } },
};

// The base class receives the full layout first; only after that can rawValue find each id.
TomProcessor::TomProcessor() : DrumProcessor (createParameterLayout())
{
    const auto get = [this] (const char* id) { return rawValue (id); };

    // Pointers are bound in the Values struct's field order, so this list must follow that order
    // exactly; a swapped entry would feed one parameter's value to another's stage without any
    // error.
    values = { get ("tomType"), get ("input"), get ("bleed"), get ("gateThr"), get ("gateTail"),
               get ("gateRange"), get ("gateHold"), get ("tune"), get ("body"), get ("florDepth"),
               get ("florWidth"), get ("stick"), get ("attack"), get ("clickDrive"), get ("excite"),
               get ("air"), get ("squeeze"), get ("ratio"), get ("dynamite"), get ("violence"),
               get ("slam"), get ("revVolume"), get ("revGate"), get ("nasa"), get ("orgasm"),
               get ("revPre"), get ("revSustain"), get ("america"), get ("kanava"), get ("output"),
               get ("ceiling"), get ("mix"), get ("pan"), get ("satSlot"), get ("satAmount"),
               get ("satListen"), get ("eqOn"), get ("gateOn"), get ("dynOn"), get ("transOn"),
               get ("revOn"), get ("satOn"), get ("syncOn"), get ("limOn"), get ("nevadaOn"),
               get ("stickOn"), get ("ameOn") };

    // The Nevada keeper's range is set once here; the other two keepers get 0.1..4 in every
    // prepareToPlay.
    nevadaKeeper.minGain = 1.0f;
    nevadaKeeper.maxGain = 4.0f;
}

TomProcessor::~TomProcessor() = default;

juce::AudioProcessorEditor* TomProcessor::createEditor()
{
    return new TomEditor (*this);
}

void TomProcessor::prepareToPlay (double fs, int samplesPerBlock)
{
    sampleRate = fs;
    blockSize = std::max (1, samplesPerBlock);

    for (auto* f : { &gateKeyFilter, &highPass1, &highPass2, &bodyBell, &nevadaTrough1, &nevadaTrough2,
                     &nevadaShelf, &stickBell, &airShelf, &chamberLowPass1, &chamberLowPass2, &transientSplit })
        f->reset();

    america.prepare (fs, 2);
    channelEq.reset();
    channelLow.prepare (fs, 90.0f, 5.0f, 80.0f, 0.55f, 0.0f);
    channelStage.prepare (fs);
    last = {};
    channelDc.prepare (fs, 5.0);

    {
        // Chamber low-pass at 1000 Hz unless 0.45 of the rate is lower, which happens below about
        // 2222 Hz sampling; built as two sections with butterworthQ1 and butterworthQ2.
        const float f = std::min (0.45f * (float) fs, 1000.0f);
        chamberLowPass1.setLowPass (fs, f, butterworthQ1);
        chamberLowPass2.setLowPass (fs, f, butterworthQ2);
    }

    exciter.prepare (fs, 2200.0, 7000.0);
    attackClick.prepare (fs, 500.0, 5000.0, 110.0, 1500.0);
    gate.prepare (fs, 0.0002, 0.008, 0.0005, 120.0, 0.0005, 0.140, 0.04);
    bleedDucker.prepare (blockSize, 2, fs, 110.0);

    comp.prepare (fs, 0.010, 0.120, 0.005, 2.0);
    prepareSlam (slamComp, fs);

    for (auto* keeper : { &nevadaKeeper, &channelEqKeeper, &channelTailKeeper })
        keeper->prepare (fs);
    channelEqKeeper.minGain = channelTailKeeper.minGain = 0.1f;
    channelEqKeeper.maxGain = channelTailKeeper.maxGain = 4.0f;
    hitStage.prepare (fs);

    room.prepare (fs);
    sigh.prepare (fs, 1800.0, 900.0);
    roomHighPass.prepare (fs, 250.0f);
    roomGate.prepare (fs);
    roomGate.holdLength = 0;

    limiter.prepare (fs, 0.002, 0.0005, 0.060);
    const int limiterDelay = limiter.getLatencySamples();

    readDelay = std::max (1024, blockSize);
    receiver.prepare (fs, blockSize, readDelay);
    chamber.prepare (fs, blockSize, 20.0);

    for (auto* b : { &roomSend, &chamberBuffer, &dryBuffer })
    {
        b->setSize (2, blockSize);
        b->clear();
    }

    // Gate lookahead of 5 ms, rounded half-even: 240 samples at 48 kHz, 220 at 44.1 kHz, where
    // 220.5 rounds to the even 220.
    gateLookaheadSamples = std::max (1, roundHalfEven (0.005 * fs));
    const int dryLimiterDelay = std::max (1, roundHalfEven ((double) (0.002f * (float) fs)));
    for (int c = 0; c < 2; ++c)
    {
        gateLookahead[c].prepare (gateLookaheadSamples + 2, gateLookaheadSamples);
        dryDelay[c].prepare (gateLookaheadSamples + dryLimiterDelay + 2, gateLookaheadSamples);
    }

    prepareLevels (inputGain, outputGain, fs, read (values.input), read (values.output), isOn (values.limOn));
    const int panSteps = (int) std::floor (0.02 * fs);
    panLeft.reset (panSteps);
    panRight.reset (panSteps);

    prepareSync (sync, fs, readDelay, 3, false, SyncBand { 150.0f, 2500.0f }, 5.0f);
    // Cleared right before the update, so each change-recorded group is built for the new rate.
    last = {};
    updateParameters();
    // Snaps pan to its new target so playback does not start with a ramp from the old position.
    panLeft.setCurrentAndTargetValue (panLeft.getTargetValue());
    panRight.setCurrentAndTargetValue (panRight.getTargetValue());

    // Sums the limiter latency, satellite read delay, gate lookahead, the sync engine's largest
    // lag and one canceller block; at 48 kHz with 512-sample blocks the middle two alone come to
    // 1024 + 240.
    const int latency = limiterDelay + readDelay + gateLookaheadSamples + sync.maxLag + SatelliteCanceller::blockSize;
    reportLatency (latency, fs);
}

void TomProcessor::releaseResources()
{
    sync.release();

    // Zeroes the gate's envelopes, hold count and meter so it starts from rest when playback
    // resumes; the filters wait for the reset in prepareToPlay.
    gate.fastEnv = gate.slowEnv = 0.0f;
    gate.holdCount = 0;
    gate.meter.store (0.0f);
    attackClick.reset();
    room.reset();
    sigh.reset();
    chamber.reset();
    limiter.reset();
    hitStage.reset();
    for (auto& line : dryDelay)
        line.clear();
}

void TomProcessor::migrateOldState (juce::ValueTree& tree)
{
    migrateState (tree, "revVolume", "excite", 4.3333335f);
}

//==============================================================================
void TomProcessor::updateParameters() noexcept
{
    // Relies on sampleRate and on the stages' own rates, such as gate.fs and room.fs, which
    // prepareToPlay sets.
    const double fs = sampleRate;
    const float nyq = 0.45f * (float) fs;
    const auto fit = [fs] (float f) { return fitFrequency (f, fs); };
    const auto lin = [] (float d) { return dynamics::fromDb (d); };

    const int t = (int) read (values.tomType);
    const auto& T = tomTypeTable[std::clamp (t, 0, 2)];
    const float tune = read (values.tune);
    const float body = read (values.body);
    const float florDepth = read (values.florDepth);
    const float florWidth = read (values.florWidth);
    const float stick = read (values.stick);
    const float air = read (values.air);
    const float americaDb = read (values.america);

    const bool tuneChanged = changedFrom (tune, last.tune);
    const bool typeChanged = t != last.tomType;

    // A tune or type change rebuilds the high-pass pair, transient split and sigh rate, retunes
    // room damping, click band and ducker, and takes the row's chamber share.
    if (tuneChanged || typeChanged)
    {
        // Both high-pass sections use the same corner; for Rack 2 at 110 Hz it is 0.55 x 110 =
        // 60.5 Hz before fitting.
        const float hp = fit (T.highPassFactor() * tune);
        highPass1.setHighPass (fs, hp, 0.7071f);
        highPass2.setHighPass (fs, hp, 0.7071f);
        transientSplit.setLowPass (fs, fit (0.75f * T.nevadaFactor() * tune), 0.7071f);
        room.setDamping (tune);

        // Sigh rate follows 2.5 x tune, bounded below by 100 Hz and above by 20% of its rate: tune
        // 110 gives 275 Hz, tune 55 gives 137.5 Hz.
        const double f = 2.5 * tune < 100.0 ? 100.0 : std::min (0.2 * sigh.fs, 2.5 * tune);
        sigh.phaseStep = 2.0 * juce::MathConstants<double>::pi * f / sigh.fs;

        attackClick.setBandFrequency (tune);
        bleedDucker.setTune (tune);
        chamberShare = T.chamberShare();
    }

    if (tuneChanged || changedFrom (body, last.body) || typeChanged)
    {
        bodyBell.setPeak (fs, fit (tune), 1.1f, lin (body));
        last.body = body;
    }

    if (tuneChanged || changedFrom (florDepth, last.florDepth) || changedFrom (florWidth, last.florWidth) || typeChanged)
    {
        // Width as a 0..1 fraction that shifts depth to the second trough, moves it up and lowers
        // both Qs.
        const float w = std::clamp (0.01f * florWidth, 0.0f, 1.0f);
        const float f1 = fit (T.nevadaFactor() * tune);
        // First trough at nevadaFactor x tune; with the defaults (Rack 2, 110 Hz, width 55%, depth
        // 5 dB) it sits at 319 Hz before fitting, Q about 0.47, gain -3.25 dB.
        nevadaTrough1.setPeak (fs, f1, std::max (0.25f, (1.3f - 0.6f * w) * T.nevadaQ()), lin (-0.65f * florDepth));
        // Second trough 1.9 to 3 times higher: the defaults put it near 799 Hz, Q about 0.33, gain
        // -2.575 dB.
        nevadaTrough2.setPeak (fs, fit ((1.9f + 1.1f * w) * f1), std::max (0.2f, (0.9f - 0.4f * w) * T.nevadaQ()),
                               lin (-(0.35f + 0.3f * w) * florDepth));
        const auto m = (float) (nevadaTrough1.coeffs.magnitudeAt (tune, fs) * nevadaTrough2.coeffs.magnitudeAt (tune, fs));
        // m is the troughs' combined linear gain at the tune frequency; the shelf at 0.62 x f1
        // gains 1/m, limited to 1..8, with m below 0.05 treated as 0.05.
        nevadaShelf.setLowShelf (fs, fit (0.62f * f1), 0.7f, std::clamp (1.0f / std::max (0.05f, m), 1.0f, 8.0f));
        last.florDepth = florDepth;
        last.florWidth = florWidth;
    }

    if (changedFrom (stick, last.stick) || typeChanged)
    {
        // The stick bell sits at the row's fixed frequency, 3800 Hz for Rack 2, so tune does not
        // move it.
        stickBell.setPeak (fs, fit (T.stickFreq()), 0.8f, lin (stick));
        last.stick = stick;
    }

    if (changedFrom (air, last.air))
    {
        airShelf.setHighShelf (fs, std::min (nyq, 9000.0f), 0.7f, lin (air));
        last.air = air;
    }

    if (changedFrom (americaDb, last.america))
    {
        america.setGain (americaDb);
        last.america = americaDb;
    }

    const float channelAmount = std::clamp (0.01f * read (values.kanava), 0.0f, 1.0f);
    if (changedFrom (channelAmount, last.channelAmount) || t != last.channelTomType)
    {
        channelEq.rebuild (channelAmount, fs);
        channelStage.setAmounts (27.090435f * channelAmount, -80.45367f * channelAmount);
        channelLow.setAmount (channelAmount);
        last.channelAmount = channelAmount;
        last.channelTomType = t;
    }

    // Behind change records too, so a steady block builds no coefficients at all.
    const float keyFrequency = tune < 30.0f ? 30.0f : std::min (nyq, tune);
    if (changedFrom (keyFrequency, last.gateKeyFrequency))
    {
        gateKeyFilter.setBandPass (fs, keyFrequency, 1.0f);
        last.gateKeyFrequency = keyFrequency;
    }
    last.tune = tune;
    last.tomType = t;

    {
        const float range = read (values.gateRange);
        const float tail = read (values.gateTail);
        gate.threshold = read (values.gateThr);
        gate.range = range <= 30.0f ? range : (range - 30.0f) * 7.0f + 30.0f;
        gate.ratio = 8.0f;
        gate.openCoeff = onePoleCoefficient (0.0005, gate.fs);
        gate.closeCoeff = tail > 0.0f ? onePoleCoefficient (tail * 0.001, gate.fs) : 0.0f;
        // Hold in samples at the gate's rate: 250 ms at 48 kHz is 12000.
        gate.holdLength = roundHalfEven ((double) read (values.gateHold) * 0.001 * gate.fs);
    }

    // Percent to a 0..20 ducker amount: the default 35% gives 7.
    bleedDucker.amount = std::clamp (0.01f * read (values.bleed), 0.0f, 1.0f) * 20.0f;
    exciter.amount = std::clamp (0.01f * read (values.excite), 0.0f, 1.0f) * 4.8f;

    attackClick.gain = std::clamp (0.01f * read (values.attack), 0.0f, 1.0f) * 1.4f;
    attackClick.drive = lin (std::clamp (read (values.clickDrive), 0.0f, 60.0f));
    // The frequency is fixed, so this record only makes the high-pass be built once after each
    // prepare clears last.
    if (changedFrom (1500.0f, last.clickHighPass))
    {
        attackClick.setHighPass (1500.0);
        last.clickHighPass = 1500.0f;
    }
    attackClick.decayCoeff = onePoleCoefficient (0.0081, attackClick.fs);

    comp.amount = read (values.squeeze);
    comp.ratio = read (values.ratio);
    comp.attack = onePoleCoefficient (0.005, fs);
    comp.release = onePoleCoefficient (0.12, fs);

    hitStage.setAmounts (read (values.dynamite), read (values.violence));

    room.setSustain (std::clamp (0.01f * read (values.revSustain), 0.0f, 1.0f));
    room.setPreDelay (roundHalfEven ((double) ((float) room.fs * std::clamp (read (values.revPre), 0.0f, 150.0f) * 0.001f)));

    {
        const float o = 0.01f * read (values.orgasm);
        sigh.amount = o < 0.0f ? 0.0f : std::pow (std::min (o, 1.0f), 1.4f);
    }

    roomGate.setHold (read (values.revGate));

    limiter.ceiling = lin (read (values.ceiling));

    const bool limOn = isOn (values.limOn);
    setLevelTargets (inputGain, outputGain, read (values.input), read (values.output), limOn);

    const double quarterPi = juce::MathConstants<double>::pi / 4.0;
    // Constant-power pan: -100% gives angle 0 (left 1.414, right 0), 0% gives pi/4 (both 1.0),
    // +100% gives pi/2 (left 0, right 1.414).
    const double angle = limOn ? ((double) std::clamp (0.01f * read (values.pan), -1.0f, 1.0f) + 1.0) * quarterPi
                               : quarterPi;
    panLeft.setTargetValue ((float) (std::sqrt (2.0) * std::cos (angle)));
    panRight.setTargetValue ((float) (std::sqrt (2.0) * std::sin (angle)));
}

/*
 * Sets up the kick processor: it binds the parameters, prepares every stage for a new rate and
 * block size, releases them, and migrates old saved states. It also holds the parameter update
 * that turns knob values into filter designs and stage settings. prepareToPlay sizes the buffers
 * and prepares each stage, then clears the change records and calls updateParameters, so every
 * filter is designed before audio runs; it reports latency last. updateParameters rebuilds a
 * filter group only when one of its inputs moved, and recomputes the cheap settings on every call.
 */
#include "plugins/kick/KickProcessor.h"

#include "plugins/kick/KickEditor.h"

#include "engine/helpers/Resources.h"

#include "BinaryData.h"

#include <algorithm>
#include <cmath>

namespace
{
// Returns the body layer's impulse data by reference, deciphered from the embedded resource;
// prepareToPlay loads it into the body layer.
const juce::MemoryBlock& bodyResponse()
{
    return decipheredResource (BinaryData::body_48_bin, (size_t) BinaryData::body_48_binSize);
}

// The click law: a straight line up to 40 %, then exponential up to 1.1 at 100 %.
float clickLevelOf (float percent) noexcept
{
    // Both pieces give 0.12 at 40 %, so the law is continuous. At 70 % the exponential gives 0.12
    // × 9.166667^0.5 ≈ 0.363, and anything above 100 % is held at 1.1.
    if (percent <= 40.0f)
        return 0.3f * std::clamp (0.01f * percent, 0.0f, 1.0f);
    return 0.12f * std::pow (9.166667f, (std::min (percent, 100.0f) - 40.0f) / 60.0f);
}

// The click and snap decay from "clickTight" (ms), at the burst's own rate.
float burstDecayOf (float tightMs, double fs) noexcept
{
    // The time constant is 45 % of the tightness, with the tightness floored at 2 ms. For example,
    // 30 ms gives 13.5 ms, which at 48 kHz is a per-sample factor of exp(-1/648) ≈ 0.99846.
    const float t = 0.45f * std::max (2.0f, tightMs);
    return t > 0.0f ? std::exp (-1.0f / (t * 0.001f * (float) fs)) : 0.0f;
}
} // namespace

KickProcessor::KickProcessor()
    : DrumProcessor (createParameterLayout()),
      kickChannelId (newInstanceId())
{
    const auto get = [this] (const char* id) { return rawValue (id); };

    // The braces assign the Values fields by position, so this list must follow the struct's
    // declaration order exactly; an id out of place binds a field to another parameter's value.
    values = { get ("input"), get ("bleed"), get ("gateThr"), get ("gateTail"), get ("gateRange"),
               get ("gateHold"), get ("sub"), get ("tune"), get ("thump"), get ("scoop"), get ("scoopWide"),
               get ("scoopPlace"), get ("click"), get ("clickFreq"), get ("clickTight"), get ("clickDrive"),
               get ("clickFrom"), get ("knock"), get ("snap"), get ("squeeze"), get ("slam"), get ("dynamite"),
               get ("violence"), get ("revVolume"), get ("revGate"), get ("nasa"), get ("revSustain"),
               get ("america"), get ("kanava"), get ("output"), get ("ceiling"), get ("mix"), get ("satSlot"),
               get ("satAmount"), get ("satListen"), get ("eqOn"), get ("gateOn"), get ("dynOn"),
               get ("transOn"), get ("revOn"), get ("satOn"), get ("syncOn"), get ("limOn"), get ("texOn"),
               get ("clickOn"), get ("ameOn"), get ("blast"), get ("snareDuck") };

    // Bounds the keepers' gains: the Texas keeper stays within 1 to 4, the low keeper within 0.25
    // to 4.
    texasKeeper.minGain = 1.0f;
    texasKeeper.maxGain = 4.0f;
    lowKeeper.minGain = 0.25f;
    lowKeeper.maxGain = 4.0f;
}

// An instance taken away without being released would otherwise keep channel 5 from every
// other kick for 10 s.
KickProcessor::~KickProcessor()
{
    releaseChannel (outputChannel, kickChannelId);
}

juce::AudioProcessorEditor* KickProcessor::createEditor()
{
    return new KickEditor (*this);
}

void KickProcessor::prepareToPlay (double fs, int samplesPerBlock)
{
    sampleRate = fs;
    // Blocks are at least one sample long, so buffers sized from blockSize are never empty.
    blockSize = std::max (1, samplesPerBlock);

    // This only clears the filter states; their coefficients are designed by updateParameters once
    // the change records have been cleared below.
    for (auto* f : { &subShelf, &thumpBell, &texasShelf, &channelShelf, &channelPeak })
        f->reset();
    for (auto& f : texasCut)
        f.reset();
    america.prepare (fs, 1);

    click.prepare (fs, 90.0);
    knockPath.prepare (fs, 90.0);
    // The hit band is set only when a detector frequency is supplied; otherwise both paths keep
    // the band they already had.
    if (const auto f = kick::clickDetectorFrequency())
    {
        click.setHitBand (*f);
        knockPath.setHitBand (*f);
    }

    snap.prepare (fs);
    blastDetector.prepare (blockSize, fs);
    // Scratch space for the mono channel 5 signal, one block long.
    bodyScratch.assign ((size_t) blockSize, 0.0f);

    const auto& response = bodyResponse();
    body.load (response.getData(), response.getSize(), fs);
    body.startOffset = 144;
    body.disabled = kick::bodyLayerSwitchedOff();

    gate.prepare (fs, 0.0002, 0.008, 0.005, 2.5, 0.0005, 0.140, 0.04);
    bleedDucker.prepare (blockSize, 2, fs, 80.0);

    comp.prepare (fs, 0.015, 0.120, 0.005, 2.0);
    comp.ratio = 3.0f;
    prepareSlam (slamComp, fs);

    texasKeeper.prepare (fs);
    lowKeeper.prepare (fs);
    transient.prepare (fs);

    room.prepare (fs);
    roomHighPass.prepare (fs, 300.0f);
    roomGate.prepare (fs);
    roomGate.holdLength = 0;
    roomGate.enabled = false;

    limiter.prepare (fs, 0.002, 0.0005, 0.060);

    // The read-behind is at least 1024 samples and never shorter than a block. The receiver is
    // prepared with it, and getChainDelay counts it.
    readDelay = std::max (1024, blockSize);
    receiver.prepare (fs, blockSize, readDelay);
    chamber.prepare (fs, blockSize, 0.0);

    for (auto* b : { &roomSend, &chamberBuffer, &dryTap })
    {
        b->setSize (2, blockSize);
        b->clear();
    }

    // The gate lookahead is 6 ms rounded half to even, which is 288 samples at 48 kHz. Each line
    // holds two samples more than that delay.
    gateLookaheadSamples = roundHalfEven (0.006 * fs);
    for (auto& line : gateLookahead)
        line.prepare (gateLookaheadSamples + 2, gateLookaheadSamples);

    snareDuck.prepare (fs);
    snareBlock.assign ((size_t) blockSize, 0.0f);

    // The level smoothers start from the current input, output and limiter switch before the first
    // update sets their targets.
    prepareLevels (inputGain, outputGain, fs, read (values.input), read (values.output), isOn (values.limOn));

    prepareSync (sync, fs, readDelay, 1, true, SyncBand { 50.0f, 400.0f }, 5.0f);
    // Clearing the records puts every stored value outside its parameter's range, so the update
    // that follows rebuilds each filter group at the new rate.
    last = {};
    updateParameters();
    // Latency is reported last, once readDelay, the gate lookahead and the limiter are all set for
    // this rate.
    reportLatency (limiter.getLatencySamples() + getChainDelay(), fs);
}

void KickProcessor::releaseResources()
{
    sync.release();
    // Releasing the channel 5 claim and dropping the held flag lets another kick instance claim
    // the channel.
    releaseChannel (outputChannel, kickChannelId);
    kickChannelHeld.store (0);

    gate.reset();
    click.reset();
    knockPath.reset();
    snap.reset();
    blastDetector.reset();
    snareDuck.reset();
    room.reset();
    chamber.reset();
    limiter.reset();
    transient.reset();
    for (auto& line : gateLookahead)
        line.clear();
}

void KickProcessor::migrateOldState (juce::ValueTree& tree)
{
    // The kick's own fixes run first, then the generic migration of revVolume.
    migrateKickState (tree);
    migrateState (tree, "revVolume", nullptr, 1.0f);
}

void KickProcessor::migrateKickState (juce::ValueTree& tree)
{
    // States with versio above 3 are current and left alone. A state with no versio counts as 1
    // and is migrated.
    if ((int) tree.getProperty ("versio", 1) > 3)
        return;

    // These stay invalid until found, and the gate rule below runs only when both parameters are
    // present.
    juce::ValueTree gateOn, gateRange;
    for (auto child : tree)
    {
        if (! child.hasType ("PARAM"))
            continue;

        const auto id = child.getProperty ("id").toString();
        if (id == "click")
        {
            // The same click gain under the current law as the old straight line gave.
            const auto x = (float) child.getProperty ("value", 40.0f);
            // The old line gave a gain of 0.003 × x. Solving 0.12 × 9.166667^((p - 40) / 60) =
            // 0.003 × x, with 2.2155738 being ln 9.166667, maps 100 to about 64.8. At or below 40
            // both laws agree, so those values are left as they are.
            if (x > 40.0f)
                child.setProperty ("value", (double) std::clamp (std::log (x * 0.003f / 0.12f) * 60.0f / 2.2155738f + 40.0f,
                                                                 40.0f, 100.0f), nullptr);
        }
        else if (id == "gateOn")
        {
            gateOn = child;
        }
        else if (id == "gateRange")
        {
            gateRange = child;
        }
    }

    // A gate switched on with no range gated nothing: it becomes a gate switched off with the
    // default range.
    if (gateOn.isValid() && gateRange.isValid() && (float) gateOn.getProperty ("value", 0.0f) > 0.5f
        && (float) gateRange.getProperty ("value", 0.0f) <= 0.0f)
    {
        gateOn.setProperty ("value", 0.0, nullptr);
        gateRange.setProperty ("value", 15.0, nullptr);
    }
}

//==============================================================================
void KickProcessor::rebuildTexas (float tune) noexcept
{
    const double fs = sampleRate;
    const auto fit = [fs] (float f) { return fitFrequency (f, fs); };

    const float depth = read (values.scoop);
    // As the width w rises toward 1, each cut's Q falls toward its floor, so every cut widens.
    const float w = std::clamp (0.01f * read (values.scoopWide), 0.0f, 1.0f);
    const float r = std::pow (2.0f, read (values.scoopPlace) / 12.0f);
    // With tune at 50 Hz and place at -5.3 semitones, r ≈ 0.736. So 3.33 × 50 × r ≈ 123 Hz is
    // clamped up to 150 Hz, and 5 × 50 × r ≈ 184 Hz is clamped up to 240 Hz, before fit is
    // applied.
    const float fA = fit (std::clamp (3.33f * tune * r, 150.0f, 700.0f));
    const float fB = fit (std::clamp (5.0f * tune * r, 240.0f, 1000.0f));

    struct Cut { float frequency, q, db; };
    // Each cut's depth is a fixed fraction of the Texas depth, so at depth 0 all five cuts are 0
    // dB peaks.
    const Cut cuts[5] = {
        { fA, std::max (1.8f, 3.6f - 0.8f * w), -0.45f * depth },
        { fB, std::max (0.5f, 1.0f - 0.45f * w), -0.4f * depth },
        { fit ((1.22f + 0.4f * w) * fB), std::max (0.45f, 0.9f - 0.4f * w), -0.4f * depth },
        { fit (std::clamp (9.4f * tune * r, 500.0f, 1800.0f)), std::max (2.2f, 4.0f - 0.7f * w), -0.6f * depth },
        { fit (200.0f), 4.0f, -0.55f * depth },
    };

    // The shelf gives back below the cuts what they took at the fundamental, up to 18 dB.
    double m = 1.0;
    // m gathers the five cuts' combined magnitude at the tune frequency, read from each filter's
    // freshly set coefficients.
    for (int k = 0; k < 5; ++k)
    {
        texasCut[k].setPeak (fs, cuts[k].frequency, cuts[k].q, dynamics::fromDb (cuts[k].db));
        m *= texasCut[k].coeffs.magnitudeAt (tune, fs);
    }
    // The shelf gain is 1 / m clamped to 1..8, with m floored at 0.05. Cuts totalling 0.25 at the
    // fundamental make the shelf lift by 4, and with fA at 150 Hz the shelf's corner is 82.5 Hz
    // before fit.
    texasShelf.setLowShelf (fs, fit (0.55f * fA), 0.7f, std::clamp (1.0f / std::max (0.05f, (float) m), 1.0f, 8.0f));
}

void KickProcessor::updateParameters() noexcept
{
    const double fs = sampleRate;
    // Filter frequencies are capped at 45 % of the sample rate.
    const float nyq = 0.45f * (float) fs;
    const auto lin = [] (float d) { return dynamics::fromDb (d); };

    const float sub = read (values.sub);
    const float tune = read (values.tune);
    const float thump = read (values.thump);
    // This is captured before any group updates, because last.tune is written only near the end
    // and both the thump and Texas groups test for it.
    const bool tuneChanged = changedFrom (tune, last.tune);

    if (changedFrom (sub, last.sub))
    {
        subShelf.setLowShelf (fs, 55.0f, 0.7f, lin (sub));
        last.sub = sub;
    }

    if (tuneChanged || changedFrom (thump, last.thump))
    {
        // A tune below 20 Hz is raised to 20 Hz for the bell; the room damping and the body layer
        // follow the same tune and thump.
        thumpBell.setPeak (fs, tune < 20.0f ? 20.0f : std::min (nyq, tune), 1.2f, lin (thump));
        room.setDamping (tune);
        body.setTuneAndThump (tune, thump);
        last.thump = thump;
    }

    // The low EQ counts as active only when sub or thump is more than 0.005 dB away from zero.
    lowEqActive = std::abs (sub) > 0.005f || std::abs (thump) > 0.005f;

    {
        const float scoop = read (values.scoop);
        const float wide = read (values.scoopWide);
        const float place = read (values.scoopPlace);
        if (tuneChanged || changedFrom (scoop, last.scoop) || changedFrom (wide, last.scoopWide)
            || changedFrom (place, last.scoopPlace))
        {
            rebuildTexas (tune);
            last.scoop = scoop;
            last.scoopWide = wide;
            last.scoopPlace = place;
        }
    }

    // At Channel 100 % the shelf lifts 1.77 dB around 399.2 Hz and the peak cuts 21.44 dB at 87.6
    // Hz; at 0 % both are flat.
    const float channelAmount = std::clamp (0.01f * read (values.kanava), 0.0f, 1.0f);
    if (changedFrom (channelAmount, last.channelAmount))
    {
        channelShelf.setLowShelf (fs, std::min (nyq, 399.2f), 1.0f, lin (1.77f * channelAmount));
        channelPeak.setPeak (fs, std::min (nyq, 87.6f), 3.37f, lin (-21.44f * channelAmount));
        last.channelAmount = channelAmount;
    }

    const float americaDb = read (values.america);
    // America's gain is set on every call, with no change test.
    america.setGain (americaDb);
    last.america = americaDb;
    last.tune = tune;

    // The click and snap levels and decays are recomputed on every call; only tone and from wait
    // for a change test.
    click.clickLevel = clickLevelOf (read (values.click));
    click.burstDecay = burstDecayOf (read (values.clickTight), click.fs);
    click.drive = lin (std::clamp (read (values.clickDrive), 0.0f, 60.0f));
    if (const float f = read (values.clickFreq); changedFrom (f, last.clickFreq))
    {
        click.setTone (f);
        last.clickFreq = f;
    }
    if (const float f = read (values.clickFrom); changedFrom (f, last.clickFrom))
    {
        click.setFrom (f);
        last.clickFrom = f;
    }

    {
        const float knock = read (values.knock);
        // Knock follows a 1.5 power, so 50 % gives 0.7 × 0.5^1.5 ≈ 0.247. Snap uses 0.33 and a 1.3
        // power, so 50 % gives about 0.134.
        knockPath.knockGain = knock < 0.0f ? 0.0f : 0.7f * std::pow (std::min (1.0f, 0.01f * knock), 1.5f);
        const float snapPercent = read (values.snap);
        snap.snapLevel = snapPercent < 0.0f ? 0.0f : 0.33f * std::pow (std::min (1.0f, 0.01f * snapPercent), 1.3f);
        snap.setNoiseBand (3500.0f, 1.0f);
        snap.burstDecay = burstDecayOf (read (values.clickTight), snap.fs);
    }

    {
        const float tail = read (values.gateTail);
        gate.threshold = read (values.gateThr);
        gate.range = read (values.gateRange);
        gate.ratio = 4.0f;
        // The gate opens with a fixed 0.5 ms coefficient and closes over the tail time; a tail of
        // zero gives a close coefficient of 0.
        gate.openCoeff = onePoleCoefficient (0.0005, gate.fs);
        gate.closeCoeff = tail > 0.0f ? onePoleCoefficient (tail * 0.001, gate.fs) : 0.0f;
        // Hold is converted to samples: 5 ms at 48 kHz is 240.
        gate.holdLength = roundHalfEven (gate.fs * (double) read (values.gateHold) * 0.001);
    }

    // Bleed maps 0..100 % onto a ducker amount of 0..20, so the default of 50.2 % gives 10.04.
    bleedDucker.amount = 20.0f * std::clamp (0.01f * read (values.bleed), 0.0f, 1.0f);
    snareDuck.depth = read (values.snareDuck);
    comp.amount = read (values.squeeze);
    transient.setAmounts (read (values.dynamite), read (values.violence));

    room.setSustain (std::clamp (0.01f * read (values.revSustain), 0.0f, 1.0f));
    // The room pre-delay is a fixed 12 ms, which is 576 samples at 48 kHz.
    room.setPreDelay (roundHalfEven (0.012 * room.fs));
    roomGate.setHold (read (values.revGate));

    limiter.ceiling = lin (read (values.ceiling));
    // The targets follow the same input, output and limiter switch that prepareToPlay gave the
    // smoothers.
    setLevelTargets (inputGain, outputGain, read (values.input), read (values.output), isOn (values.limOn));
}

/*
 * Runs the snare channel. The constructor caches the raw parameter pointers. prepareToPlay sizes
 * the buffers, prepares every module for the sample rate and then calls updateParameters, which
 * pushes current values into the modules. EQ settings are compared as one struct, so all eleven
 * filters are redesigned together, and only when some EQ value differs. The band compressors
 * rebuild their band and times only on change. Two environment variables set the chamber's share
 * of the room return and cap the Florida match gain.
 */
#include "plugins/snare/SnareProcessor.h"

#include "plugins/snare/SnareEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

bool EqSettings::operator== (const EqSettings& other) const noexcept
{
    // Compares raw bytes, so +0 and -0 count as different, and any byte difference triggers a full
    // redesign.
    return std::memcmp (this, &other, sizeof (EqSettings)) == 0;
}

EqCoefficients designEq (const EqSettings& s, double fs) noexcept
{
    const auto clampF = [fs] (float f) { return fitFrequency (f, fs); };
    const auto gain = [] (float dB) { return dynamics::fromDb (dB); };
    using C = BiquadCoefficients;

    EqCoefficients c;
    c.highPass = C::highPass (fs, 60.0f, 0.7071f);
    c.america = C::peak (fs, 500.0f, 0.25f, gain (s.america));
    // The body Q follows the frequency: 194.1 Hz / 33 ≈ 5.9, clamped to 0.3..24, the same Q
    // updateParameters gives the body compressor's band.
    c.body = C::peak (fs, clampF (s.lowFreq), std::clamp (s.lowFreq / 33.0f, 0.3f, 24.0f), gain (s.lowGain));

    // The box cut: two narrow bells at the box tone, two wider ones above it whose share grows
    // with the Panhandle.
    const float cut = s.florDepth;
    const float w = std::clamp (s.florTail * 0.01f, 0.0f, 1.0f);
    c.florida1 = C::peak (fs, clampF (s.florFreq), s.florSteep, gain (-0.62f * cut));
    c.florida2 = C::peak (fs, clampF (1.1f * s.florFreq), 0.85f * s.florSteep, gain (-0.62f * cut));
    // Example: cut 4.71 dB and Panhandle 50 % (w = 0.5) give the narrow bells 2.92 dB each, and
    // the wide ones 2.17 dB at 1.45 f and 1.22 dB at 3.2 f.
    c.florida3 = C::peak (fs, clampF (1.45f * s.florFreq), 0.62f, gain (-(0.3f + 0.32f * w) * cut));
    c.florida4 = C::peak (fs, clampF (3.2f * s.florFreq), 0.48f, gain (-(0.14f + 0.24f * w) * cut));

    // What the wide bells take from the body comes back through a low shelf.
    const double fb = std::clamp ((double) s.lowFreq, 20.0, 0.25 * fs);
    // The linear loss the two wide bells cause at the body frequency, with that frequency first
    // held to 20 Hz..fs / 4.
    const auto m = (float) (c.florida3.magnitudeAt (fb, fs) * c.florida4.magnitudeAt (fb, fs));
    // The shelf gain is the inverse of that loss: m is floored at 0.05 and the gain is held to
    // 1..8, so m = 0.8 gives 1.25. The corner sits at 0.74 times the box tone.
    c.floridaMakeUp = C::lowShelf (fs, clampF (0.74f * s.florFreq), 0.7f, std::clamp (1.0f / std::max (m, 0.05f), 1.0f, 8.0f));

    c.crack = C::peak (fs, clampF (s.hiFreq), s.hiWidth, gain (s.hiGain));
    c.air = C::highShelf (fs, clampF (s.shelfFreq), 0.7f, gain (s.shelfGain));
    return c;
}

//==============================================================================
HalvoSnareProcessor::HalvoSnareProcessor() : DrumProcessor (createParameterLayout())
{
    const auto get = [this] (const char* id) { return rawValue (id); };
    // A brace list fills values in member order, so this list must follow the declaration order of
    // values' members.
    values = { get ("input"), get ("bleed"), get ("america"), get ("lowFreq"), get ("lowGain"),
               get ("florFreq"), get ("florDepth"), get ("florSteep"), get ("florTail"), get ("hiFreq"),
               get ("hiWidth"), get ("hiGain"), get ("excite"), get ("shelfFreq"), get ("shelfGain"),
               get ("loDepth"), get ("loRatio"), get ("loAtk"), get ("loRel"), get ("hiDepth"), get ("hiRatio"),
               get ("hiAtk"), get ("hiRel"), get ("dynamite"), get ("violence"), get ("slam"),
               get ("revVolume"), get ("revPre"), get ("revSustain"), get ("nasa"), get ("orgasm"),
               get ("revGate"), get ("output"), get ("ceiling"), get ("mix"), get ("satSlot"),
               get ("satAmount"), get ("satListen"), get ("eqOn"), get ("dynOn"), get ("transOn"),
               get ("revOn"), get ("satOn"), get ("syncOn"), get ("limOn"), get ("florOn"), get ("crackOn"),
               get ("ameOn"), get ("hiDynOn") };

    // Starts the Florida match range at 1..4; prepareToPlay sets maxGain again from the
    // environment.
    floridaMatch.minGain = 1.0f;
    floridaMatch.maxGain = 4.0f;
    transient.sustainScale = 0.0062f;
}

HalvoSnareProcessor::~HalvoSnareProcessor() = default;

juce::AudioProcessorEditor* HalvoSnareProcessor::createEditor()
{
    return new HalvoSnareEditor (*this);
}

void HalvoSnareProcessor::migrateOldState (juce::ValueTree& tree)
{
    migrateState (tree, "revVolume", "excite", 3.3f);
}

EqSettings HalvoSnareProcessor::readEqSettings() const noexcept
{
    // Also filled in member order, so the list must match EqSettings' declaration order.
    return { read (values.america), read (values.lowFreq), read (values.lowGain), read (values.florFreq),
             read (values.florDepth), read (values.florSteep), read (values.florTail), read (values.hiFreq),
             read (values.hiWidth), read (values.hiGain), read (values.shelfFreq), read (values.shelfGain) };
}

namespace
{
// The chamber's share of the room return from VIRVELI_KAMMIO: clamped to 0..1, text that is no
// number gives 0; a value that is not finite counts as unset, so it never reaches the audio.
float chamberShareFromEnvironment (float unset) noexcept
{
    // Read on every prepareToPlay, so a changed variable takes effect at the next prepare.
    const char* text = std::getenv ("VIRVELI_KAMMIO");
    if (text == nullptr)
        return unset;

    const double v = std::atof (text);
    // Example: 0.5 gives 0.5, 2 is clamped to 1, and an overflowing value reads as infinite and
    // falls back to unset.
    return std::isfinite (v) ? (float) std::clamp (v, 0.0, 1.0) : unset;
}
} // namespace

void HalvoSnareProcessor::prepareToPlay (double fs, int samplesPerBlock)
{
    sampleRate = fs;
    // At least 1, so the buffer sizes and the read delay stay positive when the host passes 0 or
    // less.
    blockSize = std::max (1, samplesPerBlock);

    // Clears the EQ filters' state; their coefficients are designed by updateParameters below.
    for (auto* f : { &highPassA, &highPassB, &americaBell, &bodyBell, &floridaBell[0], &floridaBell[1],
                     &floridaBell[2], &floridaBell[3], &floridaMakeUp, &crackBell, &airShelf })
        f->reset();

    ducker.prepare (blockSize, 2, fs, 160.0);
    roomGate.prepare (fs);
    // The room gate starts with no hold; updateParameters sets the hold from Gate.
    roomGate.holdLength = 0;
    roomGate.enabled = false;

    prepareSlam (slamComp, fs);

    // Switched on by its mere presence: the Florida match may then only lower the level.
    floridaMatch.prepare (fs);
    // Without the variable, the match may lift the level by up to 4 times.
    floridaMatch.maxGain = std::getenv ("VIRVELI_EI_KOMPENSOINTIA") != nullptr ? 1.0f : 4.0f;

    exciter.prepare (fs, 1800.0, 6000.0);
    hitTone.prepare (fs);
    bodyComp.prepare (fs);
    crackComp.prepare (fs);
    transient.prepare (fs);
    room.prepare (fs);
    sigh.prepare (fs, 700.0, 4500.0);
    roomHighPass.prepare (fs, 250.0f);
    limiter.prepare (fs, 0.002, 0.0005, 0.060);

    // The receiver and sync read at least 1024 samples behind, more when the block is larger; this
    // delay also counts toward the reported latency.
    readDelay = std::max (1024, blockSize);
    receiver.prepare (fs, blockSize, readDelay);
    chamber.prepare (fs, blockSize, 0.0);
    // Falls back to 0.3 when VIRVELI_KAMMIO is unset or not finite.
    chamberShare = chamberShareFromEnvironment (0.3f);

    for (auto* b : { &roomSendBuffer, &chamberBuffer, &dryBuffer })
    {
        b->setSize (2, blockSize);
        b->clear();
    }

    prepareLevels (inputGain, outputGain, fs, read (values.input), read (values.output), isOn (values.limOn));

    // Clearing the last-seen settings makes the EQ compare fail against real values, so
    // updateParameters designs the EQ for the new rate.
    last = {};
    updateParameters();

    // Channel 0: the hub while no other snare holds it.
    prepareSync (sync, fs, readDelay, 0, true, SyncBand { 100.0f, 1500.0f }, 5.0f);
    // Reported latency in samples: the limiter's lookahead plus the sync's largest lag, the read
    // delay and one canceller block.
    reportLatency (limiter.getLatencySamples() + sync.maxLag + readDelay + SatelliteCanceller::blockSize, fs);
}

void HalvoSnareProcessor::releaseResources()
{
    sync.release();
    room.reset();
    sigh.reset();
    chamber.reset();
    limiter.reset();
    transient.reset();
}

//==============================================================================
// A band compressor's band and times are built only when they change; depth and ratio are plain.
void HalvoSnareProcessor::updateSwell (SwellCompressor& comp, LastSwell& was, float freq, float q,
                                       const std::atomic<float>* attack, const std::atomic<float>* release,
                                       const std::atomic<float>* depth, const std::atomic<float>* ratio) noexcept
{
    // The band filter is rebuilt only when its frequency or Q moves, so unchanged calls leave the
    // filter's coefficients as they are.
    if (changedFrom (freq, was.freq) || changedFrom (q, was.q))
    {
        setBandPass (comp.band, freq, q, sampleRate);
        was.freq = freq;
        was.q = q;
    }

    const float attackMs = read (attack), releaseMs = read (release);
    if (changedFrom (attackMs, was.attack) || changedFrom (releaseMs, was.release))
    {
        comp.setFastTimes (attackMs, releaseMs);
        was.attack = attackMs;
        was.release = releaseMs;
    }

    // Depth and ratio are copied on every call.
    comp.depthDb = read (depth);
    comp.compressionRatio = read (ratio);
}

void HalvoSnareProcessor::updateParameters() noexcept
{
    const double fs = sampleRate;
    const auto s = readEqSettings();

    // One whole-struct compare guards all eleven designs, so moving any EQ control redesigns every
    // filter, the fixed 60 Hz high passes included.
    if (s != last.eq)
    {
        const auto c = designEq (s, fs);
        highPassA.setCoefficients (c.highPass);
        highPassB.setCoefficients (c.highPass);
        americaBell.setCoefficients (c.america);
        bodyBell.setCoefficients (c.body);
        floridaBell[0].setCoefficients (c.florida1);
        floridaBell[1].setCoefficients (c.florida2);
        floridaBell[2].setCoefficients (c.florida3);
        floridaBell[3].setCoefficients (c.florida4);
        floridaMakeUp.setCoefficients (c.floridaMakeUp);
        crackBell.setCoefficients (c.crack);
        airShelf.setCoefficients (c.air);
        // The room's damping bell sits on the body frequency too.
        room.setDamping (s.lowFreq);
        last.eq = s;
    }

    // Uses the same Q formula as the body bell, so the compressor's band sits where the bell
    // boosts.
    updateSwell (bodyComp, last.body, s.lowFreq, std::clamp (s.lowFreq / 33.0f, 0.3f, 24.0f), values.loAtk,
                 values.loRel, values.loDepth, values.loRatio);
    updateSwell (crackComp, last.crack, s.hiFreq, s.hiWidth, values.hiAtk, values.hiRel, values.hiDepth, values.hiRatio);

    // Excite 0..100 % maps linearly to an exciter amount of 0..4.8.
    exciter.amount = 4.8f * std::clamp (read (values.excite) * 0.01f, 0.0f, 1.0f);
    // Runs on every update; setTone recomputes the phase steps and level and leaves the running
    // phases alone.
    hitTone.setTone (s.lowFreq, s.lowGain);
    transient.setAmounts (read (values.dynamite), read (values.violence));

    room.setSustain (std::clamp (read (values.revSustain) * 0.01f, 0.0f, 1.0f));
    // Pre-delay in samples at the room's own rate: 33.6 ms at 48 kHz gives 1612.8, rounded to
    // 1613.
    room.setPreDelay ((int) std::nearbyint ((double) ((float) room.fs * std::clamp (read (values.revPre), 0.0f, 150.0f) * 0.001f)));

    {
        const float o = read (values.orgasm) * 0.01f;
        // A negative value gives 0 and anything above 100 % is capped at 1, so the amount tops out
        // at 4; 30 % gives 4 * 0.3^1.3 ≈ 0.84.
        sigh.amount = o < 0.0f ? 0.0f : 4.0f * std::pow (std::min (1.0f, o), 1.3f);
    }

    roomGate.setHold (read (values.revGate));
    // Bleed 0..100 % maps to a ducker amount of 0..20; the default 100 % gives 20.
    ducker.amount = 20.0f * std::clamp (read (values.bleed) * 0.01f, 0.0f, 1.0f);
    // Ceiling as a linear limit: -1.64 dB ≈ 0.828.
    limiter.ceiling = dynamics::fromDb (read (values.ceiling));
    // Sets targets only; prepareLevels in prepareToPlay gives the starting values.
    setLevelTargets (inputGain, outputGain, read (values.input), read (values.output), isOn (values.limOn));
}

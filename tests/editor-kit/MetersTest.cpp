#include "editor-kit/Meters.h"
#include "editor-kit/Palette.h"

#include "engine/link/LinkSegment.h"
#include "engine/link/SyncEngine.h"
#include "tests/engine/link/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace
{
const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

float db (float a) { return 20.0f * std::log10 (a); }

// A segment of this test's own, so the lamp reads exactly what the test wrote.
struct PrivateSegment
{
    LinkSegment segment { "/halvo-kit-lamp-" + std::to_string ((long long) getpid()) };
    LinkLayout& layout() { return *static_cast<LinkLayout*> (segment.base); }

    PrivateSegment()
    {
        auto* records = static_cast<unsigned char*> (segment.base) + sizeof (LinkHeader);
        std::memset (records, 0, LinkSegment::size - sizeof (LinkHeader));
    }

    void transmit (int slot, float peak, const char* name = nullptr)
    {
        auto& s = layout().slots[slot];
        s.peak = peak;
        s.writeTimeMs = LinkClock::nowMsTruncated();
        s.present = 1;

        if (name != nullptr)
            std::strncpy (s.name, name, sizeof (s.name));
    }
};
} // namespace

TEST (VuMeter, BallisticsTickByTick)
{
    std::atomic<float> peaks[2] { { 0.0f }, { 0.0f } };
    VuMeter meter;
    meter.stopTimer();
    meter.source = peaks;

    peaks[0] = 1.0f;
    peaks[1] = 0.5f;
    meter.timerCallback();
    EXPECT_EQ (peaks[0].load(), 0.0f); // taken, so the audio side starts a new maximum
    EXPECT_EQ (meter.display[0], 1.0f);
    EXPECT_EQ (meter.peak[1], 0.5f);
    EXPECT_EQ (meter.hold[0], 36);

    // Silence: the display falls 2/3 dB per tick (20 dB a second); the peak holds 36 ticks in all.
    for (int tick = 2; tick <= 36; ++tick)
    {
        meter.timerCallback();
        EXPECT_EQ (meter.peak[0], 1.0f) << tick;
    }

    EXPECT_NEAR (db (meter.display[0]), -35.0f * 2.0f / 3.0f, 0.01f);

    meter.timerCallback(); // tick 37: the hold is over, the peak falls 1 dB a tick
    EXPECT_NEAR (db (meter.peak[0]), -1.0f, 1e-4f);
    meter.timerCallback();
    EXPECT_NEAR (db (meter.peak[0]), -2.0f, 1e-4f);

    for (int tick = 0; tick < 100; ++tick)
        meter.timerCallback();

    EXPECT_EQ (meter.hold[0], 0); // stops at 0 instead of running down for ever
    EXPECT_NEAR (db (meter.peak[0]), -102.0f, 0.01f);

    // A louder sample raises both at once; a quieter one leaves the display decaying.
    peaks[0] = 0.25f;
    meter.timerCallback();
    EXPECT_EQ (meter.display[0], 0.25f);
    EXPECT_EQ (meter.hold[0], 36);
    peaks[0] = 0.2f;
    meter.timerCallback();
    EXPECT_NEAR (meter.display[0], 0.25f * 0.92611873f, 1e-7f);
    EXPECT_EQ (meter.peak[0], 0.25f);
    EXPECT_EQ (meter.hold[0], 35);
}

TEST (VuMeter, SwitchingSourceBlanksTheBarsAndShowsTheBracket)
{
    std::atomic<float> out[2] { { 0.0f }, { 0.0f } }, in[2] { { 0.0f }, { 0.0f } };
    VuMeter meter;
    meter.stopTimer();
    meter.source = out;
    out[0] = out[1] = 0.7f;
    meter.timerCallback();

    meter.switchSource (in, true);
    EXPECT_EQ (meter.source, in);
    EXPECT_TRUE (meter.bracketMode);
    EXPECT_EQ (meter.display[0], 0.0f);
    EXPECT_EQ (meter.peak[1], 0.0f);
    EXPECT_EQ (meter.hold[0], 36); // the hold is left alone

    in[0] = 0.1f;
    meter.timerCallback();
    EXPECT_EQ (meter.display[0], 0.1f);
    EXPECT_EQ (out[0].load(), 0.0f);

    // No source at all reads as silence.
    meter.source = nullptr;
    meter.timerCallback();
}

TEST (VuMeter, ZeroDbfsLightsThirtySegments)
{
    VuMeter meter;
    meter.stopTimer();
    meter.setBounds (0, 0, 268, 62);
    meter.display[0] = 1.0f;  // 0 dBFS
    meter.display[1] = 1.26f; // +2 dBFS: segment 30 lit, 31 not
    const auto image = meter.createComponentSnapshot (meter.getLocalBounds());

    // Bars at y 6 and 6 + 18 + 3; segments 252/32 px apart from x 8.
    const auto segmentColour = [&] (int bar, int i)
    {
        const float pitch = 252.0f / 32.0f;
        return image.getPixelAt ((int) (8.0f + ((float) i + 0.3f) * pitch), bar == 0 ? 10 : 31);
    };

    const auto isOff = [] (juce::Colour c) { return c.getBrightness() < 0.25f; };
    const auto isHot = [] (juce::Colour c) { return c.getRed() > 200 && c.getBlue() < 150; };

    EXPECT_FALSE (isOff (segmentColour (0, 0)));
    EXPECT_FALSE (isOff (segmentColour (0, 29)));
    EXPECT_FALSE (isHot (segmentColour (0, 29)));
    EXPECT_TRUE (isOff (segmentColour (0, 30)));
    EXPECT_TRUE (isHot (segmentColour (1, 30)));
    EXPECT_TRUE (isOff (segmentColour (1, 31)));
}

TEST (SatelliteLamp, ReadsItsSlotInThePrivateSegment)
{
    linktest::FakeClock clock;
    PrivateSegment link;
    int slot = 2;

    SatelliteLamp lamp ([&] { return slot; }, "RX");
    lamp.stopTimer();
    lamp.segment = link.segment.base;

    lamp.timerCallback();
    EXPECT_FALSE (lamp.lit);
    EXPECT_EQ (lamp.text(), "RX 3" + dot + "Link 3"); // never written

    link.transmit (2, 0.3f, "Overheads \xc3\xa4");
    lamp.timerCallback();
    EXPECT_TRUE (lamp.lit);
    EXPECT_EQ (lamp.text(), "RX 3" + dot + juce::String::fromUTF8 ("Overheads \xc3\xa4"));

    clock.advance (1499.0);
    lamp.timerCallback();
    EXPECT_TRUE (lamp.lit);
    clock.advance (1.0); // 1.5 s after the last block
    lamp.timerCallback();
    EXPECT_FALSE (lamp.lit);
    EXPECT_TRUE (lamp.text().endsWith ("Overheads " + juce::String::fromUTF8 ("\xc3\xa4"))); // the name stays

    // A silent transmitter stays dark; so does one that never set present.
    link.transmit (2, 1.0e-5f);
    lamp.timerCallback();
    EXPECT_FALSE (lamp.lit);
    link.transmit (2, 0.5f);
    link.layout().slots[2].present = 0;
    lamp.timerCallback();
    EXPECT_FALSE (lamp.lit);
}

TEST (SatelliteLamp, LabelsSlotNumbersAndLongNames)
{
    PrivateSegment link;
    int slot = 0;
    SatelliteLamp lamp ([&] { return slot; }, "TX");
    lamp.stopTimer();
    lamp.segment = link.segment.base;

    EXPECT_EQ (lamp.text(), "TX 1" + dot + "Link 1");

    lamp.label = {};
    EXPECT_EQ (lamp.text(), "1" + dot + "Link 1");

    // Out of range: the lookup clamps to slot 8, the number shows what the source said.
    slot = 9;
    link.transmit (7, 0.5f, "Hats");
    EXPECT_EQ (lamp.text(), "10" + dot + "Hats");

    // A name that fills all 64 bytes loses its last byte to the terminator.
    std::memset (link.layout().slots[7].name, 'x', SatelliteSlot::nameBytes);
    EXPECT_EQ (lamp.text(), "10" + dot + juce::String::repeatedString ("x", 63));

    SatelliteLamp unwired;
    unwired.stopTimer();
    unwired.segment = link.segment.base;
    unwired.timerCallback(); // no source yet: slot 1, no exception from the timer
    EXPECT_FALSE (unwired.lit);
}

TEST (SatelliteLamp, CopiesTheNameUnderTheSlotLock)
{
    PrivateSegment link;
    SatelliteLamp lamp ([] { return 4; }, "RX");
    lamp.stopTimer();
    lamp.segment = link.segment.base;
    auto& slot = link.layout().slots[4];

    // A transmitter is halfway through publishing: the lamp waits for the lock.
    slot.nameLock = 1;
    std::strcpy (slot.name, "Ov");
    std::thread transmitter ([&]
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        std::strcpy (slot.name, "Overheads");
        slot.nameLock.store (0, std::memory_order_release);
    });

    EXPECT_EQ (lamp.text(), "RX 5" + dot + "Overheads");
    transmitter.join();
    EXPECT_EQ (slot.nameLock.load(), 0);
}

TEST (SyncLamp, FollowsStateAndPolarity)
{
    int state = 0;
    float value = 1.0f;
    SyncLamp lamp ([&] { return state; }, [&] { return value; });
    lamp.stopTimer();

    const auto flippedSync = juce::String::fromUTF8 ("SYNC \xc3\x98");
    struct Case { int state; float value; bool flipped; juce::String text; };
    const Case cases[] = { { 0, 1.0f, false, "SYNC" }, { 1, 1.0f, false, "SYNC" }, { 2, -1.0f, true, flippedSync },
                           { 3, -1.0f, true, juce::String::fromUTF8 ("HUB \xc3\x98") }, { 3, 1.0f, false, "HUB" },
                           { 0, 0.0f, false, "SYNC" } };

    for (const auto& c : cases)
    {
        state = c.state;
        value = c.value;
        lamp.timerCallback();
        EXPECT_EQ (lamp.state, c.state);
        EXPECT_EQ (lamp.flipped, c.flipped);
        EXPECT_EQ (lamp.text(), c.text);
    }
}

TEST (SyncLamp, ReadsTheSyncEngine)
{
    SyncEngine engine;
    EXPECT_EQ (SyncLamp::stateOf (engine), 0);

    engine.analyser.state = virveli::SyncAnalyser::locked;
    EXPECT_EQ (SyncLamp::stateOf (engine), 0); // sync off

    engine.syncOn = true;
    EXPECT_EQ (SyncLamp::stateOf (engine), 2);
    engine.holdsHubClaim = true;
    EXPECT_EQ (SyncLamp::stateOf (engine), 3);

    // A lock restored from the project shows as locked while the analyser only listens.
    engine.holdsHubClaim = false;
    engine.restoreLock (10, 1.0f);
    engine.analyser.state = virveli::SyncAnalyser::listening;
    EXPECT_EQ (SyncLamp::stateOf (engine), 2);
    engine.holdsHubClaim = true;

    engine.analyser.polarity = -1.0f;
    SyncLamp lamp (engine);
    lamp.stopTimer();
    lamp.timerCallback();
    EXPECT_EQ (lamp.state, 3);
    EXPECT_TRUE (lamp.flipped);
}

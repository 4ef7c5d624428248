/*
 * Draws the editor's level meter and status lamps, each driven by its own JUCE timer. VuMeter
 * polls a pair of atomic peaks at 30 Hz and swaps each one to zero. It turns each into a falling
 * bar level and a held peak, then paints both channels through paintBar on a dB scale.
 * SatelliteLamp reads one slot of a shared link segment at 15 Hz and lights while that slot
 * reports fresh signal. SyncLamp polls a state and a polarity at 10 Hz and repaints only on
 * change, and both lamps draw through paintLamp.
 */
#include "editor-kit/Meters.h"

#include "editor-kit/Look.h"

#include "engine/link/LinkClock.h"
#include "engine/link/LinkSegment.h"
#include "engine/link/SyncEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
// dbAboveFloor returns 0..43 over this span, so dividing by it gives a 0..1 position along the
// bar. The scale marks and the bracket in VuMeter::paint use the same division.
constexpr float meterSpanDb = 43.0f; // -40 to +3 dBFS
constexpr int segments = 32;

// Converts a linear amplitude to dB above the -40 dBFS floor: 1.0 gives 40, 0.01 gives 0, and
// 0.001 (-60 dB) is held at the floor, giving 0. Zero or negative input returns 0 without calling
// log10. There is no upper clamp, so 2.0 gives about 46 and callers clamp the fraction.
float dbAboveFloor (float a) noexcept
{
    return a > 0.0f ? std::max (20.0f * std::log10 (a), -40.0f) + 40.0f : 0.0f;
}

void paintBar (juce::Graphics& g, juce::Rectangle<float> box, float level, float peak)
{
    // Lit fraction of the bar. Example: level 0.5 is -6.02 dBFS, 33.98 above the floor, and 33.98
    // / 43 = 0.79.
    const float f = juce::jlimit (0.0f, 1.0f, dbAboveFloor (level) / meterSpanDb);
    // Peak segment index, truncated: a peak fraction of 0.5 gives segment 16.
    const int p = (int) (juce::jlimit (0.0f, 1.0f, dbAboveFloor (peak) / meterSpanDb) * (float) segments);
    const float s = box.getWidth() / (float) segments;
    // Each segment is 2.4 px narrower than its slot, which leaves the gap between segments.
    const float l = std::max (0.0f, s - 2.4f);
    const float bh = box.getHeight();

    struct Glow { float gx, gy, alphaShare, corner; };
    const Glow glows[] = { { 11.4f, 8.208f, 1.0f / 3.0f, 4.28f }, { 7.6f, 5.472f, 0.5f, 3.52f }, { 3.8f, 2.736f, 1.0f, 2.76f } };

    for (int i = 0; i < segments; ++i)
    {
        // A segment is lit when the level reaches its centre, not its left edge. With f = 0.79,
        // segment 24 (centre 0.773) is lit and segment 25 (centre 0.805) is not, so 25 segments
        // show.
        const float c = ((float) i + 0.5f) / (float) segments;
        const bool lit = f >= c;
        // The peak marker is drawn only where the level bar has not already lit that segment, and
        // never for a zero peak.
        const bool peakOnly = i == p && peak > 0.0f && ! lit;
        const juce::Rectangle<float> seg (box.getX() + (float) i * s, box.getY(), l, bh);

        if (! lit && ! peakOnly)
        {
            g.setColour (meterOff);
            g.fillRoundedRectangle (seg, 1.0f);
            continue;
        }

        // Segments centred above 40 / 43 of the span, that is above 0 dBFS, take the hot colour;
        // with 32 segments these are segments 30 and 31.
        const auto k = c > 40.0f / meterSpanDb ? meterHot : meterLit;
        const float strength = peakOnly ? 0.09f : 0.15f;

        // Three enlarged rounded rectangles around the segment, widest and faintest first, build
        // the glow before the segment body covers their middle.
        for (const auto& glow : glows)
        {
            g.setColour (k.withAlpha (strength * glow.alphaShare));
            g.fillRoundedRectangle (seg.getX() - glow.gx / 2.0f, seg.getY() - glow.gy / 2.0f,
                                    std::max (0.0f, l + glow.gx), std::max (0.0f, bh + glow.gy), glow.corner);
        }

        g.setColour (peakOnly ? k.withAlpha (0.8f) : k);
        g.fillRoundedRectangle (seg, 1.0f);

        if (lit)
        {
            g.setColour (juce::Colours::white.withAlpha (0.45f));
            g.fillRoundedRectangle (seg.getX() + 0.28f * l, seg.getY() + 0.34f * bh, std::max (0.0f, 0.44f * l),
                                    std::max (0.0f, 0.32f * bh), 0.8f);
        }
    }
}

// The static keeps the first result of segmentBase, so later calls reuse that pointer without
// attaching again; its initialisation runs once even if threads race.
void* sharedSegment()
{
    // The processor has normally attached already; otherwise this attaches.
    static void* const base = segmentBase();
    return base;
}
} // namespace

//==============================================================================
void paintLamp (juce::Graphics& g, juce::Rectangle<float> b, juce::Colour dot, const juce::String& text, juce::Colour ink)
{
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    const float d = std::min (w, h);

    g.setColour (dot);
    // The dot is inset 0.28 h from top and bottom, so it is 0.44 h tall; the text starts 6 px past
    // the square of side min(w, h).
    g.fillEllipse (x + 0.28f * h, y + 0.28f * h, std::max (0.0f, d - 0.56f * h), std::max (0.0f, 0.44f * h));

    g.setColour (ink);
    g.setFont (boldFont (10.0f));
    g.drawText (text, juce::Rectangle<float> (x + d + 6.0f, y, std::max (0.0f, w - d - 12.0f), h),
                juce::Justification::centredLeft, true);
}

juce::Colour unlitLampDot()
{
    return Palette::inkMuted.withAlpha (0.35f);
}

//==============================================================================
VuMeter::VuMeter()
{
    // timerCallback's decay factors and its 36-tick hold are counted per tick at this rate. A
    // factor of 0.926 is -0.667 dB per tick, or 20 dB over 30 ticks, and 36 ticks last 1.2 s.
    startTimerHz (30);
}

VuMeter::~VuMeter() = default;

void VuMeter::switchSource (std::atomic<float>* pair, bool inputView)
{
    source = pair;
    bracketMode = inputView;

    // Zeroing the bars keeps the old source's levels from decaying on screen after the switch.
    for (int c = 0; c < 2; ++c)
        display[c] = peak[c] = 0.0f;

    repaint();
}

void VuMeter::timerCallback()
{
    bool changed = false;

    for (int c = 0; c < 2; ++c)
    {
        // The exchange takes whatever the processor stored since the last tick and leaves 0, so
        // each tick sees a fresh maximum. Without a source the bars simply fall.
        const float v = source != nullptr ? source[c].exchange (0.0f) : 0.0f;
        const float oldDisplay = display[c], oldPeak = peak[c];

        if (v > display[c])
            display[c] = v;
        else if (display[c] > 0.0f)
            display[c] *= 0.92611873f; // -20 dB per second

        // An equal value also restarts the hold, so a steady level keeps its peak held.
        if (v >= peak[c])
        {
            peak[c] = v;
            hold[c] = 36; // 1.2 s
        }
        else
        {
            // Decay begins on the tick where hold has counted down to 1. After a new peak (hold
            // 36), ticks 1 to 35 keep it, and tick 36 is the first to lower it by 1 dB.
            if (hold[c] <= 1)
                peak[c] *= 0.8912509f; // -30 dB per second after the hold

            hold[c] = std::max (0, hold[c] - 1);
        }

        // Repaints only when a bar or a peak moved, so a meter resting at zero costs no painting.
        changed = changed || display[c] != oldDisplay || peak[c] != oldPeak;
    }

    if (changed)
        repaint();
}

void VuMeter::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();

    g.setColour (Palette::screen);
    g.fillRoundedRectangle (b, 6.0f);

    const float barX = x + 8.0f, barW = std::max (0.0f, w - 16.0f);
    // From the top come two bars sharing z = ih - lh with a 3 px gap between them, then a scale
    // row of up to 10 px at lt. Example: h = 50 gives ih 38, lh 10 and z 28, so each bar is 12.5
    // px and the second starts 15.5 px below top.
    const float top = y + 6.0f, ih = std::max (0.0f, h - 12.0f);
    const float lh = std::min (ih, 10.0f);
    const float lt = top + ih - lh;
    const float z = ih - lh;
    const float bh = (z - 3.0f) / 2.0f;

    const float b1 = std::min (z, bh);
    paintBar (g, { barX, top, barW, b1 }, display[0], peak[0]);
    const float gap = std::min (3.0f, z - b1);
    paintBar (g, { barX, top + b1 + gap, barW, std::min (z - b1 - gap, bh) }, display[1], peak[1]);

    if (bracketMode)
    {
        // -18 to -0.3 dBFS: the input range the header reports as good.
        const float xa = barX + (22.0f / meterSpanDb) * barW;
        // -0.3 dBFS sits 39.7 dB above the floor, as -18 dBFS sits 22 above it for xa; both use
        // the bar's dB-to-x mapping.
        const float xb = barX + (39.7f / meterSpanDb) * barW;
        g.setColour (juce::Colour (0xff7ef0c2).withAlpha (0.75f));
        g.drawLine (xa, lt - 1.5f, xb, lt - 1.5f, 1.2f);
        g.drawLine (xa, lt - 4.5f, xa, lt, 1.2f);
        g.drawLine (xb, lt - 4.5f, xb, lt, 1.2f);
    }

    struct Mark { const char* text; float at; };
    // Each mark's at is in dB above the floor, so -30 dBFS sits at 10 / 43 of the bar. The label
    // box is 24 px wide and centred on that x.
    const Mark marks[] = { { "-30", 10.0f }, { "-20", 20.0f }, { "-10", 30.0f }, { "-5", 35.0f }, { "0", 40.0f } };
    g.setFont (boldFont (7.5f));

    for (const auto& mark : marks)
    {
        const bool hot = mark.at >= 40.0f;
        g.setColour (hot ? meterHot.withAlpha (0.8f) : meterLit.withAlpha (0.5f));
        g.drawText (mark.text, juce::Rectangle<float> (barX + mark.at / meterSpanDb * barW - 12.0f, lt, 24.0f, 9.0f),
                    juce::Justification::centred, true);
    }

    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), 6.0f, 1.2f);
}

//==============================================================================
SatelliteLamp::SatelliteLamp()
{
    startTimerHz (15);
}

SatelliteLamp::SatelliteLamp (std::function<int32_t()> source, juce::String text)
    : slotSource (std::move (source)), label (std::move (text))
{
    startTimerHz (15);
}

SatelliteLamp::~SatelliteLamp() = default;

int32_t SatelliteLamp::slotIndex() const
{
    // A lamp not yet wired shows slot 1 instead of throwing from a timer.
    return slotSource ? slotSource() : 0;
}

void* SatelliteLamp::linkBase() const
{
    // An explicitly set segment is read first; otherwise the one from sharedSegment is used.
    return segment != nullptr ? segment : sharedSegment();
}

void SatelliteLamp::timerCallback()
{
    // The index is clamped into the layout's slots, so an out-of-range source reads the first or
    // last slot.
    const int k = juce::jlimit (0, LinkLayout::numSlots - 1, (int) slotIndex());
    const auto& slot = static_cast<const LinkLayout*> (linkBase())->slots[k];
    const int64_t now = LinkClock::nowMsTruncated(); // the clock the transmitters stamp with

    // The lamp lights only when all three hold: the slot is marked present, its peak is above 1e-5
    // (-100 dBFS), and its write stamp is under 1500 ms old. A transmitter that stops writing goes
    // dark within 1.5 s.
    lit = slot.present.load (relaxed) != 0 && slot.peak.load (relaxed) > 1e-5f
          && now - slot.writeTimeMs.load (relaxed) < 1500;
    // Repaints every tick, not only on a change of lit, because paint reads the slot's name again
    // through text().
    repaint();
}

juce::String SatelliteLamp::text() const
{
    const int k0 = (int) slotIndex();
    char bytes[SatelliteSlot::nameBytes];
    readSatelliteName (linkBase(), juce::jlimit (0, LinkLayout::numSlots - 1, k0), bytes);

    auto name = juce::String::fromUTF8 (bytes);

    if (name.isEmpty())
        name = "Link " + juce::String (k0 + 1);

    return (label.isNotEmpty() ? label + " " : juce::String()) + juce::String (k0 + 1)
           + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + name;
}

void SatelliteLamp::paint (juce::Graphics& g)
{
    paintLamp (g, getLocalBounds().toFloat(), lit ? Palette::green : unlitLampDot(), text(),
               lit ? Palette::ink : Palette::inkMuted);
}

//==============================================================================
SyncLamp::SyncLamp (std::function<int32_t()> stateSourceIn, std::function<float()> valueSourceIn)
    : stateSource (std::move (stateSourceIn)), valueSource (std::move (valueSourceIn))
{
    startTimerHz (10);
}

// The lambdas hold the engine by reference, so the engine must outlive this lamp and its timer.
SyncLamp::SyncLamp (const SyncEngine& engine)
    : SyncLamp ([&engine] { return stateOf (engine); }, [&engine] { return polarityOf (engine); })
{
}

SyncLamp::~SyncLamp() = default;

// Checks run in priority order. Sync off reports 0 whatever else holds, and a hub claim reports 3
// whatever the analyser is doing. Only after those come the restored lock and the analyser's own
// state.
int32_t SyncLamp::stateOf (const SyncEngine& engine) noexcept
{
    if (! engine.syncOn.load (relaxed))
        return 0;

    if (engine.holdsHubClaim.load (relaxed))
        return 3;

    // A lock restored from the project holds while the analyser still listens.
    if (engine.holdsRestoredLock())
        return virveli::SyncAnalyser::locked;

    return engine.analyser.state.load (relaxed);
}

float SyncLamp::polarityOf (const SyncEngine& engine) noexcept
{
    return engine.analyser.polarity.load (relaxed);
}

void SyncLamp::timerCallback()
{
    const int32_t s = stateSource ? stateSource() : 0;
    const bool negative = valueSource ? valueSource() < 0.0f : false;

    // Repaints only when the state or the sign of the polarity changes; the size of the value
    // never matters.
    if (s != state || negative != flipped)
    {
        state = s;
        flipped = negative;
        repaint();
    }
}

juce::String SyncLamp::text() const
{
    const juce::String word (state == 3 ? "HUB" : "SYNC");
    return flipped ? word + juce::String (juce::CharPointer_UTF8 (" \xc3\x98")) : word;
}

void SyncLamp::paint (juce::Graphics& g)
{
    // Any state outside 1 to 3 gets the unlit dot.
    const auto dot = state == 1 ? Palette::amber
                   : state == 2 ? Palette::green
                   : state == 3 ? Palette::blue
                                : unlitLampDot();
    paintLamp (g, getLocalBounds().toFloat(), dot, text(), state > 0 ? Palette::ink : Palette::inkMuted);
}

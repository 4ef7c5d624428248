/*
 * Builds the drum bus editor. Panel layout, hover links, help texts and the SUPER EASY macros go
 * into a ChannelEditorDef that the ChannelEditor base draws, and the class adds a BD Thru status
 * lamp in the header. The lamp reads the raw bdThru parameter and the separator's published state
 * and depth through relaxed atomic loads, with no lock. timerCallback compares these values with
 * the last shown copies and repaints only the lamp's box when they differ. Painting draws from the
 * stored copies, not from fresh loads.
 */
#include "plugins/drum-bus/BusEditor.h"

#include "plugins/drum-bus/BusProcessor.h"

#include <cmath>

namespace
{
// Meter and state reads need only the latest value, not ordering with other memory.
constexpr auto relaxed = std::memory_order_relaxed;

// The bus's canvas in base pixels, the same in the normal and the SUPER EASY view.
constexpr juce::Point<int> busSize { 1356, 468 };

// Header geometry in base pixels.
constexpr int margin = 18;
// Height of the header band; the lamp is centred vertically within it.
constexpr int headerBand = 106;
// Full width of the lamp box; the box never draws narrower, even when less room is left.
constexpr int readoutWidth = 150;
constexpr int readoutHeight = 22;
// The lamp sits directly to the left of this reserved width, at the right end of the header.
constexpr int readoutReserve = 626; // the meter column, the buttons with their gaps and 14 px to BYPASS

// The fourth field names each panel's on switch and is empty for In and BD Thru. The last field
// names a selector, used only by Squash (mode) and BD Thru (bdThru).
std::vector<PanelDef> busPages()
{
    return {
        { 1, "In", Palette::stone, "", { { "input", "Input", "" } }, "" },
        { 1, "Floor", Palette::blue, "floorOn", { { "floor", "Floor", "" }, { "sub", "Sub", "" } }, "" },
        { 1, "Mono Low", Palette::blue, "monoLowOn", {}, "" },
        { 1, "Squash", Palette::red, "compOn",
          { { "swell", "Swell", "" }, { "violence", "Violence", "" }, { "attack", "Attack", "" },
            { "release", "Release", "" } },
          "mode" },
        { 2, "BD Thru", Palette::amber, "", {}, "bdThru" },
        { 2, "Dist", Palette::amber, "distOn", { { "dist", "Dist", "" } }, "" },
        { 2, "Tame", Palette::green, "tameOn", { { "tame", "Tame", "" } }, "" },
        { 2, "Loud", Palette::violet, "loudOn", { { "loud", "Loud", "" } }, "" },
        { 2, "America", Palette::red, "ameOn", { { "america", "America", "flag" } }, "" },
        { 2, "Out", Palette::stone, "limOn",
          { { "output", "Level", "" }, { "ceiling", "Ceiling", "" }, { "mix", "Mix", "" } }, "" },
    };
}

// Hovering a source knob lights what it acts on: knobs by id, whole panels by "#" + title.
std::vector<Vaikutus> busHoverRules()
{
    // Links are one-way per entry. For example, swell lights violence but violence lights only
    // swell, while attack and release each light the other. A "#" target lights something only if
    // its title matches a panel title in busPages exactly.
    return {
        { "floor", { "#Mono Low", "sub" } },
        { "sub", { "#Squash" } },
        { "swell", { "violence", "attack", "release", "sub", "#Loud" } },
        { "violence", { "swell" } },
        { "attack", { "swell", "release" } },
        { "release", { "swell", "attack" } },
        { "dist", { "#Tame", "#America" } },
        { "tame", { "#Dist" } },
        { "loud", { "ceiling", "#Squash" } },
        { "america", { "#Floor", "#Tame", "#Loud" } },
        { "output", { "ceiling", "mix", "#Loud" } },
        { "mix", { "#Squash", "#Dist", "#Tame", "#Loud", "#America" } },
        { "ceiling", { "#Loud" } },
    };
}

// Every bus macro moves one parameter over its whole range and switches its module on.
easy::Makro macro (const char* title, const char* subtitle, juce::Colour colour, const char* param,
                   const char* onParam, const char* help)
{
    // Each macro drives exactly one parameter, so its target list has a single entry.
    return { title, subtitle, colour, { { param, 0.0f, 0.0f, true, false } }, onParam, help, "" };
}

// Five macros, one for each module with a single main knob: Squash, Dist, Tame, Loud and Floor.
// Each pairs that knob with the module's switch.
easy::Maaritys busEasyDefinition()
{
    easy::Maaritys def;
    def.title = "Drum bus tone";
    def.macros = {
        macro ("Glue", "squash", Palette::red, "swell", "compOn",
               "Bus compression. Up squeezes the whole kit together and makes it breathe."),
        macro ("Grit", "distortion", Palette::amber, "dist", "distOn",
               "Drives the kit. A little adds size, a lot is aggressive."),
        macro ("Smooth", "tame cymbals", Palette::green, "tame", "tameOn",
               "Holds the harsh cymbals down only when they get loud."),
        macro ("Loud", "more level", Palette::violet, "loud", "loudOn",
               "Makes the kit louder without the peaks going over."),
        macro ("Low Cut", "rumble out", Palette::blue, "floor", "floorOn", "Cuts the rumble below the kick."),
    };

    // None is named, so the screen draws none of them and shows its overview.
    def.lights = {
        { 3, "", { 0.8f, 0.05f }, 0.02f, "floor", { 0.03f, 0.14f }, "floorOn", "" },
        { 0, "tame", { -0.9f, 0.72f }, 0.06f, "", { 0.0f, 1.0f }, "tameOn", "" },
        { 2, "america", { 0.22f, 0.22f }, 0.06f, "", { 0.0f, 1.0f }, "ameOn", "" },
        { 1, "america", { 0.22f, 0.78f }, 0.06f, "", { 0.0f, 1.0f }, "ameOn", "" },
    };
    return def;
}

// Beside the macros, the easy view keeps the level controls (Input, output Level and Mix) and
// America, which has no macro.
std::vector<PanelDef> busEasyPanels()
{
    return {
        { 0, "Level", Palette::stone, "", { { "input", "Input", "" }, { "output", "Level", "" }, { "mix", "Mix", "" } }, "" },
        { 0, "America", Palette::red, "ameOn", { { "america", "America", "flag" } }, "" },
    };
}
} // namespace

//==============================================================================
const HelpTexts& BusEditor::helpTexts()
{
    // Keyed by parameter id, or by "#" plus the panel title for whole panels, the same naming the
    // hover rules use. It is built once, on first call, and every editor shares it.
    static const HelpTexts texts {
        { "input", "Trim before the chain. Set it so the loudest hits reach the top of the IN meter." },
        { "floor", "High-pass for the very bottom, like finished records. Lower keeps the sub-kick." },
        { "sub", "How much the Squash compression may touch the sub under the kick's fundamental. 0 = sub "
          "untouched." },
        { "swell",
          "How much the loudest hits are squashed; loudness is matched back, so you hear density, not level." },
        { "violence", "Ratio of the Squash: low = gentle glue, high = nuke." },
        { "attack", "Squash attack: slower lets the hits through before it grips." },
        { "release", "Squash release: shorter pumps with the groove, longer is smoother." },
        { "mode", "Squash character: Soft = soft knee, Hard = hard knee, Brit = hard knee, faster and harder." },
        { "dist", "Saturation: adds second and third harmonics for grit. 0 = clean." },
        { "tame", "Calms the presence build-up where every channel adds bite: a wide cut plus a dynamic one on "
          "loud hits." },
        { "america", "One knob for the American glue: weight in the lows, cut in the box, air on top." },
        { "loud", "Three-band limiting for more volume: shaves band peaks and gives the level back, so no band "
          "squashes another." },
        { "bdThru", "The Kick plugin's output skips Squash, Dist, Tame and Loud. Off = all through, Half = half, "
          "Full = all of it." },
        { "output", "Level into Loud and the ceiling; drive it up for more. Not loudness-compensated." },
        { "ceiling", "Limiter ceiling: nothing leaves the plugin above this, dry mix included." },
        { "mix", "Dry/wet blend of the bus processing; the dry path is phase-matched, so halfway is safe." },
        { "floorOn", "Switches the Floor high-pass in or out." },
        { "monoLowOn", "Folds the low end to mono; the width above stays. Off takes it fully out of the signal "
          "path." },
        { "compOn", "Switches the Squash compressor in or out. Off (or Swell 0) takes it fully out of the signal "
          "path." },
        { "distOn", "Switches Dist in or out." },
        { "tameOn", "Switches Tame in or out." },
        { "limOn", "Switches the Out stage in or out: off = Level and Mix are neutral, limiter bypassed." },
        { "#In", "Input trim." },
        { "#Floor", "Low end of the bus: Floor cuts the very bottom, Sub decides how much the compressor may touch "
          "the sub." },
        { "#Mono Low", "Folds the low end to mono: kick and snare body in the centre, toms and cymbals keep their "
          "width." },
        { "#Squash", "Bus compressor: Swell is the amount, Violence the ratio, Attack and Release the timing, Mode "
          "the knee." },
        { "#BD Thru", "Lets the Kick plugin's output bypass Squash, Dist, Tame and Loud: Off, Half or Full." },
        { "#Dist", "Saturation with second and third harmonics." },
        { "#Tame", "Calms the presence build-up of the summed channels: a wide cut plus a dynamic one on loud "
          "hits." },
        { "#Loud", "Three-band limiting for more volume without one band squashing another." },
        { "#America", "One knob for the American glue: low weight, box cut, air on top." },
        { "#Out", "Output stage: Level, limiter Ceiling and dry/wet Mix. Off bypasses the whole stage." },
        { "loudOn", "Switches Loud in or out. Off (or Loud 0) takes it fully out of the signal path." },
        { "ameOn", "Switches America in or out." },
    };
    return texts;
}

// The normal, deep and easy views all use the same canvas size. help points at the shared static
// texts, and the bar's reader captures the processor by reference, so the processor must outlive
// the editor.
ChannelEditorDef BusEditor::definition (BusProcessor& p)
{
    ChannelEditorDef def;
    def.title = "DRUM BUS";
    def.normalSize = def.deepSize = def.easySize = busSize;
    def.panels = busPages();
    def.deepRow = false;
    def.hoverRules = busHoverRules();
    def.help = &helpTexts();
    def.easyView = busEasyDefinition();
    def.easyPanels = busEasyPanels();

    // The Squash reduction counts upwards and fills the bar at 20 dB.
    def.strip.label = "SQUASH";
    def.strip.labelWidth = 48;
    def.strip.repaintMargin = 70;
    // Reads the value that SquashCompressor::process stores on every sample.
    const auto reduction = [&p] { return p.squash.reductionDb.load (relaxed); };
    def.strip.bars = { { Palette::red, 20.0f, 0.1f, reduction } };
    return def;
}

// bdThruValue is bound once to the parameter's raw atomic value, so the timer reads it without a
// lookup by name.
BusEditor::BusEditor (BusProcessor& p)
    : ChannelEditor (p, definition (p)), bus (p), bdThruValue (*p.parameters.getRawParameterValue ("bdThru"))
{
    // The header is painted first, so the lamp is drawn over it.
    canvas.onPaint = [this] (juce::Graphics& g)
    {
        paintHeader (g);
        paintBdThru (g);
    };
}

BusEditor::~BusEditor() = default;

//==============================================================================
int32_t BusEditor::bdThruState() const noexcept
{
    // The separator runs on once BD Thru has been used: its report alone would still show it
    // removing after Off.
    if (bdThruValue.load (relaxed) < 1.0f)
        return 0;

    // 1 and 2 are the states the lamp draws as lit; any other value looks like Off.
    return bus.separator.publishedState.load (relaxed);
}

juce::String BusEditor::bdThruText (int32_t state, float depthDb)
{
    // Only state 2 shows a depth. The depth is negated and rounded, so -7.6 dB reads "BD THRU 8
    // dB".
    if (state != 2)
        return "BD THRU";

    return "BD THRU " + juce::String ((int) std::lround (-depthDb)) + " dB";
}

// With 1356 x 468 bounds at the origin: cw = 1320, ch = 432, hb = 106, room = 694 and slot = 150.
// That gives x = 18 + 694 - 150 = 562 and y = 18 + (106 - 22) / 2 = 60.
juce::Rectangle<float> BusEditor::bdThruBox() const
{
    const auto b = canvas.getLocalBounds();
    const int cw = std::max (0, b.getWidth() - 2 * margin);
    const int ch = std::max (0, b.getHeight() - 2 * margin);
    const int hb = std::min (ch, headerBand);

    // Like a button: a slot of what room is left, the box centred in it at its full width.
    const int room = std::max (0, cw - readoutReserve);
    const int slot = std::min (room, readoutWidth);
    // When room falls below 150, the slot shrinks and the full-width box moves left by half the
    // shortfall. With room 100 at the origin: slot = 100, x = 18 + 0 - 25 = -7.
    const float x = (float) (b.getX() + margin + room - slot) - (float) (readoutWidth - slot) / 2.0f;
    const float y = (float) (b.getY() + margin) + (float) (hb - readoutHeight) / 2.0f;
    return { x, y, (float) readoutWidth, (float) readoutHeight };
}

void BusEditor::paintBdThru (juce::Graphics& g)
{
    // Amber for state 1, green for state 2; the unlit dot and muted ink for anything else.
    const auto dot = shownBdThruState == 1 ? Palette::amber : shownBdThruState == 2 ? Palette::green : unlitLampDot();
    paintLamp (g, bdThruBox(), dot, bdThruText (shownBdThruState, shownBdThruDepth),
               shownBdThruState > 0 ? Palette::ink : Palette::inkMuted);
}

// The base timer runs first, so the rest of the editor updates every tick. The lamp then repaints
// only when the state changes or the depth moves by more than 0.5 dB, which stops small jitter
// from repainting it.
void BusEditor::timerCallback()
{
    ChannelEditor::timerCallback();

    const int32_t state = bdThruState();
    const float depth = bus.separator.publishedDepthDb.load (relaxed);

    if (state == shownBdThruState && std::abs (depth - shownBdThruDepth) <= 0.5f)
        return;

    shownBdThruState = state;
    shownBdThruDepth = depth;
    // The repaint area includes a 4 px border around the box, rounded outward to whole pixels.
    canvas.repaint (bdThruBox().expanded (4.0f).getSmallestIntegerContainer());
}

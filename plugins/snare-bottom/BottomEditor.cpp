/*
 * Builds the snare bottom editor's description for the shared channel-editor frame: the normal and
 * DEEP panels, hover lighting, the SUPER EASY macros, lights and panels, the tooltips and the
 * header's polarity switch. Every knob and switch id here must be one created in
 * BottomParameters.cpp, and every "#" name must be a panel title. The frame finds all of them by
 * string. definition gathers the pieces, and the constructor hands its result to ChannelEditor.
 */
#include "plugins/snare-bottom/BottomEditor.h"

#include "plugins/snare-bottom/BottomProcessor.h"

namespace
{
using easy::curve;

// One row and the DEEP row: the second page stays empty, so the DEEP row sits right under the first.
constexpr int normalRow = 1, deepRow = 3;

// Each entry gives its row, title and colour, the switch that heads it (empty for none), its knobs
// as id, label and a third field, and a trailing id. Only the Satellite panel fills those last
// two, with "slot" and the Listen choice.
std::vector<PanelDef> bottomPages()
{
    return {
        { normalRow, "In", Palette::stone, "", { { "input", "Input", "" }, { "cut", "Cut", "" } }, "" },
        { normalRow, "Steps", Palette::red, "eqOn",
          { { "eq500", "500", "" }, { "eq1k", "1K", "" }, { "eq2k", "2K", "" }, { "eq4k", "4K", "" } }, "" },
        { normalRow, "Overhead", Palette::red, "ohOn", { { "overhead", "Amount", "" } }, "" },
        { normalRow, "Air", Palette::green, "airOn", { { "air", "Air", "" }, { "sizzle", "Sizzle", "" } }, "" },
        { normalRow, "Gate", Palette::blue, "gateOn", { { "gateThr", "Gate", "" }, { "gateTail", "Tail", "" } }, "" },
        // The Drive panel carries the Glue amount, but its switch is the Tube's; Glue's is in Glue Fine.
        { normalRow, "Drive", Palette::amber, "tubeOn", { { "glue", "Glue", "" }, { "tube", "Tube", "" } }, "" },
        { normalRow, "Hit", Palette::violet, "transOn", { { "snap", "Snap", "" }, { "rattle", "Rattle", "" } }, "" },
        { normalRow, "Satellite", Palette::violet, "satOn",
          { { "satSlot", "Link", "slot" }, { "satAmount", "Amount", "" } }, "satListen" },
        { normalRow, "Out", Palette::stone, "limOn",
          { { "output", "Level", "" }, { "ceiling", "Ceiling", "" }, { "mix", "Mix", "" } }, "" },
        { deepRow, "Gate Fine", Palette::blue, "",
          { { "gateRange", "Range", "" }, { "gateRatio", "Ratio", "" }, { "gateHold", "Hold", "" } }, "" },
        { deepRow, "Honk", Palette::red, "honkOn",
          { { "honkFreq", "Place", "" }, { "honkCut", "Honk", "" }, { "honkWidth", "Width", "" } }, "" },
        { deepRow, "Glue Fine", Palette::amber, "dynOn", { { "glueAtk", "Attack", "" }, { "glueRel", "Release", "" } },
          "" },
        { deepRow, "Sync", Palette::green, "syncOn", {}, "" },
    };
}

// Hovering a source knob lights what it acts on: knobs by id, whole panels by "#" + title.
std::vector<Vaikutus> bottomHoverRules()
{
    // Lighting is one-way: overhead lights the Steps panel, but no Steps knob lists overhead back.
    // Every "#" target here (Honk, Steps, Air, Hit, Drive, Out, Gate) is a title in bottomPages,
    // so renaming a panel means renaming it here as well.
    return {
        { "gateThr", { "gateTail", "gateRange", "gateRatio", "gateHold" } },
        { "gateTail", { "gateThr", "gateHold" } },
        { "eq500", { "#Honk", "eq1k" } },
        { "eq1k", { "eq500", "eq2k", "#Honk" } },
        { "eq2k", { "eq1k", "eq4k" } },
        { "eq4k", { "eq2k", "air", "sizzle" } },
        { "air", { "sizzle", "eq4k" } },
        { "sizzle", { "air" } },
        { "overhead", { "#Steps", "#Air", "glue", "#Honk" } },
        { "glue", { "tube", "glueAtk", "glueRel", "#Hit" } },
        { "tube", { "glue", "#Air" } },
        { "snap", { "rattle", "#Drive" } },
        { "rattle", { "snap" } },
        { "honkCut", { "honkFreq", "honkWidth", "#Steps" } },
        { "honkFreq", { "honkCut" } },
        { "output", { "ceiling", "mix" } },
        { "mix", { "output", "#Out" } },
        { "satSlot", { "satAmount" } },
        { "satAmount", { "#Gate" } },
    };
}

// Each macro moves one or more parameters by a curve between two values, and every pair stays
// inside that parameter's own range. Body, for example, spans eq500 from -10 to 4 dB, within its
// -12 to 9.
easy::Maaritys bottomEasyDefinition()
{
    easy::Maaritys def;
    def.title = "Snare bottom tone";
    // Only Thick fills the trailing switch field. Its curves feed Tube and Glue, which have
    // separate switches, tubeOn and dynOn.
    def.macros = {
        { "Body", "thickness", Palette::red, { curve ("eq500", -10.0f, 4.0f) }, "eqOn",
          "The low midrange of the bottom mic. Down is thin and clean, up is thick.", "" },
        { "Honk", "nasal cut", Palette::red, { curve ("honkCut", 0.0f, 12.0f) }, "honkOn",
          "Cuts the nasal honk of the bottom mic.", "" },
        { "Wires", "snare wires", Palette::green, { curve ("eq2k", 0.0f, 7.0f), curve ("eq4k", 0.0f, 8.0f) }, "eqOn",
          "The snare wires. This is what the bottom mic is for.", "" },
        { "Air", "sizzle", Palette::green, { curve ("air", 0.0f, 9.0f), curve ("sizzle", 0.0f, 50.0f) }, "airOn",
          "The air above the wires and the sizzle in it.", "" },
        { "Snap", "attack", Palette::violet, { curve ("snap", 0.0f, 90.0f) }, "transOn", "The front of every hit.", "" },
        { "Thick", "tube + glue", Palette::amber, { curve ("tube", 0.0f, 60.0f), curve ("glue", 0.0f, 8.0f) }, "tubeOn",
          "Tube warmth and compression. Up is denser and louder.", "dynOn" },
        { "Bleed", "kick out", Palette::blue, { curve ("gateRange", 0.0f, 40.0f) }, "gateOn",
          "How far the gate pulls the kick and the rest down between the snare hits. 0 lets everything through.", "" },
    };

    // None is named, so the screen keeps none of them and shows its overview only.
    def.lights = {
        { 3, "", { 0.8f, 0.14f }, 0.03f, "cut", { 0.05f, 0.32f }, "", "" },
        { 0, "eq500", { 0.8f, 0.4f }, 0.04f, "", { 0.0f, 1.0f }, "eqOn", "" },
        { 0, "eq1k", { 0.8f, 0.5f }, 0.04f, "", { 0.0f, 1.0f }, "eqOn", "" },
        { 0, "eq2k", { 0.8f, 0.6f }, 0.04f, "", { 0.0f, 1.0f }, "eqOn", "" },
        { 0, "eq4k", { 0.8f, 0.7f }, 0.04f, "", { 0.0f, 1.0f }, "eqOn", "" },
        { 0, "honkCut", { -1.1f, 0.5f }, 0.035f, "honkFreq", { 0.44f, 0.56f }, "honkOn", "" },
        { 1, "air", { 0.9f, 0.86f }, 0.03f, "", { 0.0f, 1.0f }, "airOn", "" },
    };
    // The eqOn, honkOn and airOn ids in the lights match the switches of the macros that act on
    // the same parameters.
    return def;
}

// Both quick-view panels sit on row 0. Level gathers input, output and mix, which live in In and
// Out on the main page. Satellite repeats the main page's panel with the same ids and Listen
// choice.
std::vector<PanelDef> bottomEasyPanels()
{
    return {
        { 0, "Level", Palette::stone, "", { { "input", "Input", "" }, { "output", "Level", "" }, { "mix", "Mix", "" } }, "" },
        { 0, "Satellite", Palette::violet, "satOn", { { "satSlot", "Link", "slot" }, { "satAmount", "Amount", "" } },
          "satListen" },
    };
}
} // namespace

//==============================================================================
const HelpTexts& BottomEditor::helpTexts()
{
    // A function-local static, built on the first call and shared by every editor afterwards; C++
    // makes that first construction thread-safe. Every parameter except polarity and bypass has an
    // entry, and so does every panel title as "#" + title. A new parameter or panel needs its text
    // added here.
    static const HelpTexts texts {
        { "input", "Trim before the chain. Set it so the loudest hits reach the top of the IN meter." },
        { "cut", "High-pass before the gate: keeps kick thump out. Low keeps some shell, high = wires only." },
        { "eq500", "Fixed step at 500 Hz: cut for less shell knock under the wires, lift for more body." },
        { "eq1k", "Fixed step at 1 kHz, the lower wire range: the knock of the snares." },
        { "eq2k", "Fixed step at 2 kHz, the upper wire range: the definition of the snares." },
        { "eq4k", "Wide fixed step in the presence: bite and crack of the wires." },
        { "overhead", "Blends in the Overhead plugin's tone recipe (mid scoop, presence lift, air, harshness tamed). 0 "
          "= off." },
        { "air", "High shelf for the very top: wire sizzle and air. 0 = off." },
        { "sizzle", "Generates new harmonics on top of the wire sound for extra sparkle, following each hit. 0 = off." },
        { "gateThr", "Gate threshold relative to the loudest hit: higher closes on quieter bleed. 0 = closed." },
        { "gateTail", "How long the gate takes to close after a hit: the length of wire tail you keep." },
        { "gateRange", "How far the gate turns the bleed down when closed; small values leave a little room sound." },
        { "gateRatio", "How steeply the gate closes below threshold: low = gentle fade, high = hard cut." },
        { "gateHold", "Minimum time the gate stays open after a hit before Tail starts." },
        { "glue", "Bus-style compressor (API 2500 model): how much the loudest hits are squeezed. 0 = off." },
        { "glueAtk", "Glue attack: slower lets more of the wire snap through before it grips." },
        { "glueRel", "Glue release: shorter breathes with the groove, longer is smoother." },
        { "tube", "Tube saturation: even harmonics for thickness at the same loudness. 0 = clean." },
        { "honkFreq", "Where the Honk cut sits in the mids: sweep it to find the papery honk of the bottom mic." },
        { "honkCut", "How much of the papery honk is cut at Place. 0 = off." },
        { "honkWidth", "Width of the Honk cut: low = broad, high = narrow notch." },
        { "snap", "Sharpens the attack of the wires: more snap on every hit." },
        { "rattle", "Shapes the wire tail: plus = longer rattle, minus = tighter, shorter wires." },
        { "satSlot", "Satellite link to receive (1-8): Hihat + Cymbal sends on 1, Overhead on 2 by default." },
        { "satAmount", "How much of that mic's bleed is subtracted from this one once the path is learned. 0 = none." },
        { "satListen", "Monitoring only. Sat = the linked mic as received, Bleed = what is being removed here, Off = "
          "normal." },
        { "output", "Output level of the processed sound, before the ceiling." },
        { "ceiling", "Limiter ceiling: nothing leaves the plugin above this, dry mix included." },
        { "mix", "Dry/wet blend of the whole plugin; 100 = fully processed." },
        { "eqOn", "Switches the whole tonal side in or out: Overhead tone, Honk, Steps, Air and Sizzle." },
        { "tubeOn", "Switches the Tube saturation in or out. Glue has its own switch in Glue Fine." },
        { "gateOn", "Switches the Gate in or out." },
        { "dynOn", "Switches the Glue compressor in or out." },
        { "transOn", "Switches Snap and Rattle in or out." },
        { "satOn", "Switches Satellite bleed removal in or out; Listen only works while it is on." },
        { "syncOn", "Lines the bottom mic up in time with the Snare plugin automatically. Polarity is never flipped "
          "here." },
        { "limOn", "Switches the Out stage in or out: off = Level, Ceiling and Mix are neutral, limiter bypassed." },
        { "#In", "Input trim and the high-pass that keeps kick thump out of the bottom mic." },
        { "#Steps", "Fixed-frequency EQ steps up the wire range: 500, 1K, 2K and a wide 4K. Only the amount is yours." },
        { "#Overhead", "Borrows the Overhead plugin's tone: Amount blends it in, 0 = plain bottom mic." },
        { "#Air", "Top end of the wires: Air shelf and Sizzle harmonics." },
        { "#Gate", "Downward expander after the Glue: turns bleed down between hits, relative to the loudest hit." },
        { "#Drive", "Glue compression and Tube saturation: density and thickness. The switch here is for Tube." },
        { "#Hit", "Transient shaping for the wires: Snap for the attack, Rattle for the tail." },
        { "#Satellite",
          "Removes another mic's bleed using its Satellite link; Listen lets you hear what is taken out." },
        { "#Out", "Output stage: Level, limiter Ceiling and dry/wet Mix. Off bypasses the whole stage." },
        { "#Gate Fine", "Gate fine tuning: Range sets how far it closes, Ratio how steeply, Hold how long it stays "
          "open." },
        { "#Honk", "Cuts the papery honk in the mids: Place finds it, Honk removes it, Width sets the notch." },
        { "#Glue Fine", "Attack and release of the Glue compressor, and its in/out switch." },
        { "#Sync", "Automatic time alignment with the Snare plugin (the hub)." },
        { "ohOn", "Switches the Overhead tone in or out." },
        { "airOn", "Switches Air and Sizzle in or out." },
        { "honkOn", "Switches the Honk cut in or out." },
    };
    return texts;
}

ChannelEditorDef BottomEditor::definition (BottomProcessor& p)
{
    // The three sizes belong to the normal, DEEP and SUPER EASY views; the easy view is narrower
    // than DEEP but as tall.
    ChannelEditorDef def;
    def.title = "SNARE CHANNEL BOTTOM";
    def.normalSize = { 1736, 325 };
    def.deepSize = { 1736, 468 };
    def.easySize = { 1356, 468 };
    // These builders run for every editor, while the help table alone is shared through the
    // pointer below.
    def.panels = bottomPages();
    def.hoverRules = bottomHoverRules();
    def.help = &helpTexts();
    def.easyView = bottomEasyDefinition();
    def.easyPanels = bottomEasyPanels();
    // The lamps are handed this processor's gate meter, receiver slot index and sync engine, so
    // they follow that processor's state.
    showGateAndReceiverLamps (def, p.gate.meter, p.receiver.satSlotIndex, p.sync);

    // A bottom mic faces the top one: on by default. It has no tooltip.
    def.switches = { { "polarity", juce::String (juce::CharPointer_UTF8 ("\xc3\x98")), Palette::red, 62, {} } };
    def.buttonGap = 10; // five buttons share the row
    return def;
}

// definition is static and is evaluated before the base class is built, so it may use p but
// nothing of this editor.
BottomEditor::BottomEditor (BottomProcessor& p) : ChannelEditor (p, definition (p))
{
}

BottomEditor::~BottomEditor() = default;

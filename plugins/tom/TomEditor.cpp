/*
 * Describes the tom editor as data. The panels of the normal and deep pages, the hover rules, the
 * easy view with its macros and lights, its panels and the help texts are each built by a
 * function. definition gathers them with the window sizes into a ChannelEditorDef, which the
 * constructor passes to ChannelEditor. Knobs, switches, hover targets and help keys refer to
 * parameters by id and to panels by "#" plus the exact panel title, so a renamed id or title has
 * to change in every list. The gate and receiver lamps are tied to members of the processor.
 */
#include "plugins/tom/TomEditor.h"

#include "plugins/tom/TomProcessor.h"

namespace
{
using easy::curve;

// Each entry holds a page number, a title, a colour, the id of the panel's switch (empty for
// none), its knobs as id, label and a third string, and a last id that is "tomType" or "satListen"
// where used. Sync has a switch and no knobs.
std::vector<PanelDef> tomPages()
{
    return {
        { 1, "Tom", Palette::stone, "", { { "input", "Input", "" }, { "bleed", "Bleed", "" } }, "tomType" },
        { 1, "Gate", Palette::blue, "gateOn", { { "gateThr", "Gate", "" }, { "gateTail", "Tail", "" } }, "" },
        { 1, "Tone", Palette::red, "eqOn", { { "tune", "Tune", "" }, { "body", "Body", "" } }, "" },
        { 1, "Nevada", Palette::blue, "nevadaOn", { { "florDepth", "Nevada", "" }, { "florWidth", "Width", "" } }, "" },
        { 2, "Stick", Palette::green, "stickOn",
          { { "stick", "Stick", "" }, { "attack", "Attack", "" }, { "excite", "Excite", "" }, { "air", "Air", "" } }, "" },
        { 2, "Hit", Palette::amber, "transOn",
          { { "dynamite", "Dynamite", "" }, { "violence", "Violence", "" }, { "slam", "Slam", "" } }, "" },
        { 2, "Room", Palette::violet, "revOn",
          { { "revVolume", "Room", "" }, { "revGate", "Gate", "" }, { "nasa", "Nasa", "nasa" }, { "orgasm", "Orgasm", "" } },
          "" },
        { 2, "America", Palette::red, "ameOn", { { "america", "America", "flag" } }, "" },
        { 2, "Satellite", Palette::violet, "satOn", { { "satSlot", "Link", "slot" }, { "satAmount", "Amount", "" } },
          "satListen" },
        { 2, "Out", Palette::stone, "limOn",
          { { "output", "Level", "" }, { "ceiling", "Ceiling", "" }, { "mix", "Mix", "" }, { "pan", "Pan", "" } }, "" },
        { 3, "Gate Fine", Palette::blue, "", { { "gateRange", "Range", "" }, { "gateHold", "Hold", "" } }, "" },
        { 3, "Comp", Palette::red, "dynOn", { { "squeeze", "Squeeze", "" }, { "ratio", "Ratio", "" } }, "" },
        { 3, "Attack Fine", Palette::green, "", { { "clickDrive", "Drive", "" } }, "" },
        { 3, "Detail", Palette::stone, "",
          { { "revPre", "Pre-Delay", "" }, { "revSustain", "Sustain", "" }, { "kanava", "Channel", "" } }, "" },
        { 3, "Sync", Palette::green, "syncOn", {}, "" },
    };
}

// Hovering a source knob lights what it acts on: knobs by id, whole panels by "#" + title.
std::vector<Vaikutus> tomHoverRules()
{
    // A rule lights its targets only when its source knob is hovered; the rules are not symmetric,
    // e.g. "slam" lights the Comp panel but nothing lights Slam from there. Every "#" target
    // matches a title in tomPages.
    return {
        { "tune", { "body", "florDepth", "florWidth", "gateThr", "bleed", "#Room", "#Stick" } },
        { "body", { "tune", "florDepth" } },
        { "florDepth", { "florWidth", "tune", "body" } },
        { "florWidth", { "florDepth" } },
        { "stick", { "attack", "excite" } },
        { "attack", { "clickDrive", "stick", "#Comp" } },
        { "clickDrive", { "attack" } },
        { "excite", { "air", "stick", "bleed" } },
        { "air", { "excite" } },
        { "bleed", { "#Stick", "#Room" } },
        { "gateThr", { "gateTail", "gateRange", "gateHold", "#Room" } },
        { "gateTail", { "gateThr", "gateHold" } },
        { "dynamite", { "violence", "slam" } },
        { "violence", { "dynamite", "#Room" } },
        { "slam", { "#Comp" } },
        { "squeeze", { "ratio", "#Hit" } },
        { "revVolume", { "revGate", "nasa", "orgasm", "revPre", "revSustain", "#America" } },
        { "revGate", { "revVolume" } },
        { "orgasm", { "revVolume" } },
        { "nasa", { "revVolume" } },
        { "america", { "#Tone", "#Nevada", "#Stick", "#Room" } },
        { "kanava", { "#Tone", "#Nevada", "#Hit", "#Comp" } },
        { "output", { "ceiling", "mix" } },
        { "mix", { "output", "#Out" } },
        { "pan", { "#Room" } },
        { "satSlot", { "satAmount" } },
        { "satAmount", { "#Gate", "bleed" } },
    };
}

easy::Maaritys tomEasyDefinition()
{
    // Each macro has a name, a caption, a colour, the parameters it drives, the switch it belongs
    // to, a help line and a final empty string. curve gives a parameter the range the macro
    // sweeps, e.g. Body runs from 0 to 10, and Tune lists its one parameter entry written out in
    // full.
    easy::Maaritys def;
    def.title = "Tom tone";
    def.macros = {
        { "Tune", "drum pitch", Palette::red, { { "tune", 0.0f, 0.0f, true, false } }, "eqOn",
          "Tunes the body to the drum. Turn until the note of the tom gets loud and round.", "" },
        { "Body", "low end", Palette::red, { curve ("body", 0.0f, 10.0f) }, "eqOn",
          "How big the tom is, at the note set with Tune.", "" },
        { "Mud", "Nevada cut", Palette::blue, { curve ("florDepth", 0.0f, 14.0f) }, "nevadaOn",
          "Cuts the mud out of the tom. The Nevada shape on the screen lights up as you cut.", "" },
        { "Stick", "attack + air", Palette::green,
          { curve ("stick", 0.0f, 9.0f), curve ("attack", 0.0f, 80.0f), curve ("air", 0.0f, 6.0f) }, "stickOn",
          "The stick on the head and the air above it.", "" },
        { "Punch", "hit harder", Palette::amber, { curve ("dynamite", 0.0f, 90.0f), curve ("slam", 0.0f, 55.0f) },
          "transOn", "Makes every hit jump out and stay loud. 5 is the factory punch.", "" },
        { "Room", "gated room", Palette::violet, { curve ("revVolume", 0.0f, 100.0f) }, "revOn",
          "The big gated room behind the drum. 0 is dry.", "" },
        { "Bleed", "cymbals out", Palette::stone, { curve ("bleed", 0.0f, 100.0f) }, "",
          "Keeps the cymbals out of the tom channel between the hits. 0 is off. For more, link a Satellite in the "
          "Normal view.",
          "" },
    };

    // Only the named light is drawn; the others ride along for the screen's close-ups.
    def.lights = {
        { 0, "body", { 0.9f, 0.22f }, 0.05f, "tune", { 0.12f, 0.34f }, "eqOn", "" },
        { 0, "florDepth", { -1.4f, 0.44f }, 0.05f, "", { 0.0f, 1.0f }, "nevadaOn", "Nevada" },
        { 0, "stick", { 0.8f, 0.68f }, 0.05f, "", { 0.0f, 1.0f }, "stickOn", "" },
        { 1, "air", { 0.5f, 0.86f }, 0.03f, "", { 0.0f, 1.0f }, "stickOn", "" },
        { 2, "america", { 0.22f, 0.22f }, 0.06f, "", { 0.0f, 1.0f }, "ameOn", "" },
        { 1, "america", { 0.22f, 0.78f }, 0.06f, "", { 0.0f, 1.0f }, "ameOn", "" },
    };
    // Returned by value; the lights refer to parameters and switches by the same ids as the
    // panels.
    return def;
}

// The easy view's own panels are all on page 0: the type selector, the level controls and America.
std::vector<PanelDef> tomEasyPanels()
{
    return {
        { 0, "Tom", Palette::stone, "", {}, "tomType" },
        { 0, "Level", Palette::stone, "", { { "input", "Input", "" }, { "output", "Level", "" }, { "pan", "Pan", "" } }, "" },
        { 0, "America", Palette::red, "ameOn", { { "america", "America", "flag" } }, "" },
    };
}
} // namespace

//==============================================================================
const HelpTexts& TomEditor::helpTexts()
{
    // Built once on first call. The keys are parameter ids and "#" plus panel titles, and every
    // panel title in tomPages has an entry, so hovering or asking for help on any of them finds
    // text.
    static const HelpTexts texts {
        { "tomType", "Which tom this is: sets the high-pass, where Nevada starts, the Stick frequency and the chamber share." },
        { "input", "Trim before the chain. Set it so the loudest hits reach the top of the IN meter." },
        { "bleed", "Turns cymbal bleed above the tom down between hits; the tom's own fundamental opens it. 0 = off." },
        { "gateThr", "Gate threshold relative to the loudest hit, listening on the tom's own pitch. 0 = closed." },
        { "gateTail", "How long the gate takes to close after a hit: the tom ring you keep." },
        { "gateRange", "How far the gate closes: moderate values leave a little bleed, the top end shuts it completely." },
        { "gateHold", "Minimum time the gate stays open after a hit before Tail starts." },
        { "tune", "Fundamental of this tom: Body, the high-pass, Nevada, the gate detector and the room follow it." },
        { "body", "Lifts the fundamental and its first overtone with a wide boost: more shell, more weight." },
        { "florDepth", "Wide trough in the low mids above the body: clears the mud. Loudness is kept." },
        { "florWidth", "How wide the Nevada trough spreads upward." },
        { "stick", "Lifts the stick attack region (placed by the tom type): more definition on the hit." },
        { "attack", "Stick attack from the tom's own mids through a tube, only on hits: snap without EQ. 0 = off." },
        { "clickDrive", "How hard the Attack is driven into the tube: more = denser, more distorted click." },
        { "excite", "Generates new harmonics above the stick region from the tom's own top, following each hit. 0 = off." },
        { "air", "High shelf for the very top: air and stick sizzle, or a cut to darken." },
        { "squeeze", "How much the loudest hits are compressed; the body swells back after, so the tom sustains." },
        { "ratio", "How hard the compressor grips: low = gentle, high = flat." },
        { "dynamite", "Sharpens the attack: more stick, more point on every hit." },
        { "violence", "Shapes the ring: plus = longer sustain, minus = tighter, shorter tom." },
        { "slam", "Adds a heavily crushed parallel copy under the tom: density and weight without losing the hit." },
        { "revVolume", "Amount of room: a plate-like room plus the chamber's mid section behind the tom." },
        { "revGate", "Gated room: the dry hit opens it, this sets how long the tail lasts before it cuts off. 0 = no gate." },
        { "nasa", "Stereo width of the room only; the dry tom (and its Pan) stay put. 0 = mono room." },
        { "orgasm", "Sigh: a soft generated breath after each hit, pitched to the tom; waits until the hit has faded. 0 = off." },
        { "revPre", "Gap between the hit and the start of the room: more keeps the attack clean and the room behind it." },
        { "revSustain", "How long the room rings." },
        { "america", "One knob for the American tom: body weight, trough cut, stick bite." },
        { "kanava", "The reference session's tom chain (low control, EQ, envelope shaping): tone only, loudness kept. 0 = off." },
        { "output", "Output level of the processed sound, before the ceiling." },
        { "ceiling", "Limiter ceiling: nothing leaves the plugin above this, dry mix included." },
        { "mix", "Dry/wet blend of the whole plugin; 100 = fully processed." },
        { "pan", "Pans the dry tom; the room stays stereo. Centre = 0." },
        { "satSlot", "Satellite link to receive (1-8): Hihat + Cymbal sends on 1, Overhead on 2 by default." },
        { "satAmount", "How much of that mic's bleed is subtracted from this one once the path is learned. 0 = none." },
        { "satListen", "Monitoring only. Sat = the linked mic as received, Bleed = what is being removed here, Off = normal." },
        { "eqOn", "Switches the tonal side in or out: Tone, Nevada, Stick, Excite, Air, America and Channel. Attack stays." },
        { "gateOn", "Switches the Gate in or out." },
        { "dynOn", "Switches the Comp in or out." },
        { "transOn", "Switches Dynamite and Violence in or out. Slam has no switch: turn it to 0." },
        { "revOn", "Switches the Room in or out." },
        { "satOn", "Switches Satellite bleed removal in or out; Listen only works while it is on." },
        { "syncOn", "Lines the tom up in time with the Snare plugin automatically. Polarity is never flipped here." },
        { "limOn", "Switches the Out stage in or out: off = Level, Ceiling, Mix and Pan are neutral, limiter bypassed." },
        { "#Tom", "Tom type, input trim and cymbal bleed control. The type steers everything derived from the pitch." },
        { "#Gate", "Downward expander keyed to the tom's own pitch: snare and cymbal bleed go down between hits." },
        { "#Tone", "Body of the tom: Tune picks the fundamental, Body lifts it." },
        { "#Nevada", "Wide trough in the low mids above the body: Nevada is the depth, Width the spread. Loudness kept." },
        { "#Stick", "Attack of the tom: Stick lifts it, Attack generates it through a tube, Excite and Air open the top." },
        { "#Hit", "Transient shaping: Dynamite sharpens the attack, Violence shapes the ring, Slam adds parallel crush." },
        { "#Room", "Room and chamber behind the tom: amount, gated tail, stereo width (Nasa) and the Sigh (Orgasm)." },
        { "#America", "One knob for the American tom: body weight, trough cut, stick bite." },
        { "#Satellite", "Removes another mic's bleed using its Satellite link; Listen lets you hear what is taken out." },
        { "#Out", "Output stage: Level, limiter Ceiling, dry/wet Mix and Pan. Off bypasses the whole stage." },
        { "#Gate Fine", "Gate depth (Range) and hold time." },
        { "#Comp", "Compressor relative to the loudest hit: Squeeze is how much it gives, Ratio how hard." },
        { "#Attack Fine", "Drive of the tube behind the Attack click." },
        { "#Detail", "Room pre-delay and sustain, and the Channel chain taken from the reference session." },
        { "#Sync", "Automatic time alignment with the Snare plugin (the hub)." },
        { "nevadaOn", "Switches the Nevada trough in or out." },
        { "stickOn", "Switches Stick, Attack, Excite and Air in or out." },
        { "ameOn", "Switches America in or out." },
    };
    // A reference to the static table, so the pointer definition stores stays valid for the rest
    // of the program.
    return texts;
}

ChannelEditorDef TomEditor::definition (TomProcessor& p)
{
    ChannelEditorDef def;
    def.title = "TOM CHANNEL";
    // The easy window is narrower than the other two, and the deep window is taller to fit the
    // third page.
    def.normalSize = { 1516, 468 };
    def.deepSize = { 1516, 611 };
    def.easySize = { 1356, 468 };
    def.panels = tomPages();
    def.hoverRules = tomHoverRules();
    def.help = &helpTexts();
    def.easyView = tomEasyDefinition();
    def.easyPanels = tomEasyPanels();
    // Connects the lamps to the processor's gate meter, satellite slot index and sync engine,
    // which the editor reads after construction.
    showGateAndReceiverLamps (def, p.gate.meter, p.satSlotIndex, p.sync);
    return def;
}

// definition (p) is built before the base class is constructed, so everything ChannelEditor needs
// is passed to it complete.
TomEditor::TomEditor (TomProcessor& p) : ChannelEditor (p, definition (p))
{
}

TomEditor::~TomEditor() = default;

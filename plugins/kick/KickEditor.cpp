/*
 * Builds the kick editor's layout from data. That data covers the panels on each page, which knobs
 * or panels light when a knob is hovered, the SUPER EASY macros and lights, and help texts keyed
 * by parameter id or "#" plus panel title. KickEditor::definition gathers all of it into one
 * ChannelEditorDef and adds lamps that read the processor's gate meter, satellite slot and sync.
 * The constructor then hands that definition to ChannelEditor. Everything is tied together by
 * parameter ids and panel titles, so renaming one means updating the panels, hover rules, macros
 * and help texts together.
 */
#include "plugins/kick/KickEditor.h"

#include "plugins/kick/KickProcessor.h"

namespace
{
using easy::curve;

// Each panel gives a leading number (1 to 3 here, 0 in the easy panels), a title, a colour and the
// switch id that turns it on, left empty where there is none. It then lists its knobs as id, label
// and a third tag, and ends with a last string that only Satellite fills, with satListen. Sync has
// a switch and no knobs.
std::vector<PanelDef> kickPages()
{
    return {
        { 1, "In", Palette::stone, "", { { "input", "Input", "" }, { "bleed", "Bleed", "" } }, "" },
        { 1, "Gate", Palette::blue, "gateOn", { { "gateThr", "Gate", "" }, { "gateTail", "Tail", "" } }, "" },
        { 1, "Low", Palette::red, "eqOn", { { "sub", "Sub", "" }, { "tune", "Tune", "" }, { "thump", "Thump", "" } }, "" },
        { 1, "Texas", Palette::blue, "texOn", { { "scoop", "Texas", "" }, { "scoopWide", "Width", "" } }, "" },
        { 2, "Click", Palette::green, "clickOn",
          { { "click", "Click", "" }, { "clickFreq", "Tone", "" }, { "clickTight", "Tight", "" } }, "" },
        { 2, "Hit", Palette::amber, "transOn",
          { { "dynamite", "Dynamite", "" }, { "violence", "Violence", "" }, { "slam", "Slam", "" } }, "" },
        { 2, "Room", Palette::violet, "revOn",
          { { "revVolume", "Room", "" }, { "revGate", "Gate", "" }, { "nasa", "Nasa", "nasa" } }, "" },
        { 2, "America", Palette::red, "ameOn", { { "america", "America", "flag" } }, "" },
        { 2, "Satellite", Palette::violet, "satOn", { { "satSlot", "Link", "slot" }, { "satAmount", "Amount", "" } },
          "satListen" },
        { 2, "Out", Palette::stone, "limOn",
          { { "output", "Level", "" }, { "ceiling", "Ceiling", "" }, { "mix", "Mix", "" } }, "" },
        { 3, "Gate Fine", Palette::blue, "", { { "gateRange", "Range", "" }, { "gateHold", "Hold", "" } }, "" },
        { 3, "Duck", Palette::violet, "", { { "snareDuck", "Snare", "" } }, "" },
        { 3, "Texas Fine", Palette::blue, "", { { "scoopPlace", "Place", "" } }, "" },
        { 3, "Comp", Palette::red, "dynOn", { { "squeeze", "Squeeze", "" } }, "" },
        { 3, "Click Fine", Palette::green, "",
          { { "clickDrive", "Drive", "" }, { "clickFrom", "From", "" }, { "knock", "Knock", "" }, { "snap", "Snap", "" } },
          "" },
        { 3, "Detail", Palette::stone, "", { { "revSustain", "Sustain", "" }, { "kanava", "Channel", "" } }, "" },
        { 3, "Sync", Palette::green, "syncOn", {}, "" },
    };
}

// Hovering a source knob lights what it acts on: knobs by id, whole panels by "#" + title.
std::vector<Vaikutus> kickHoverRules()
{
    // Each entry maps one hovered id to its targets and works one way only. tune and thump light
    // each other only because both entries exist, while sub lights #America and no entry lights
    // sub by id.
    return {
        { "tune", { "thump", "scoop", "scoopPlace", "#Room" } },
        { "thump", { "tune" } },
        { "sub", { "#America" } },
        { "scoop", { "scoopWide", "scoopPlace", "tune" } },
        { "scoopWide", { "scoop" } },
        { "scoopPlace", { "scoop", "tune" } },
        { "click", { "clickFreq", "clickTight", "clickDrive", "clickFrom", "#Comp", "#Room" } },
        { "clickFreq", { "click", "clickFrom" } },
        { "clickTight", { "click", "snap" } },
        { "clickDrive", { "click" } },
        { "clickFrom", { "click", "clickFreq" } },
        { "knock", { "#Click" } },
        { "snap", { "clickTight" } },
        { "gateThr", { "gateTail", "gateRange", "gateHold", "#Room" } },
        { "gateTail", { "gateThr", "gateHold" } },
        { "snareDuck", { "#Gate", "bleed", "#Sync" } },
        { "bleed", { "#Click", "#Room" } },
        { "squeeze", { "#Hit" } },
        { "dynamite", { "violence" } },
        { "violence", { "dynamite", "#Room" } },
        { "slam", { "#Comp" } },
        { "revVolume", { "revGate", "nasa", "revSustain", "#America" } },
        { "revGate", { "revVolume" } },
        { "revSustain", { "revVolume" } },
        { "nasa", { "revVolume" } },
        { "america", { "#Low", "#Texas", "#Click", "#Room" } },
        { "kanava", { "#Low", "#Texas", "tune" } },
        { "output", { "ceiling", "mix" } },
        { "mix", { "output", "#Out" } },
        { "satSlot", { "satAmount" } },
        { "satAmount", { "#Gate" } },
    };
}

easy::Maaritys kickEasyDefinition()
{
    easy::Maaritys def;
    def.title = "Kick tone";
    // curve (id, a, b) gives a parameter's values at the two ends of the macro's travel. Box takes
    // scoop from 0 to 18, and Tight takes violence from 40 down to -60. Punch moves three
    // parameters at once and names dynOn as well as transOn. Bleed has an empty switch, so its 0
    // is its off.
    def.macros = {
        { "Tune", "drum pitch", Palette::red, { { "tune", 0.0f, 0.0f, true, false } }, "eqOn",
          "Tunes the thump to the drum. Turn until the low note of the kick gets loud and round.", "" },
        { "Thump", "chest", Palette::red, { { "thump", 0.0f, 0.0f, true, false } }, "eqOn",
          "The punch you feel in the chest, at the note set with Tune.", "" },
        { "Box", "Texas cut", Palette::blue, { curve ("scoop", 0.0f, 18.0f) }, "texOn",
          "Cuts the cardboard out of the kick. The Texas shape on the screen lights up as you cut.", "" },
        { "Click", "beater", Palette::green, { curve ("click", 0.0f, 75.0f) }, "clickOn",
          "The beater on the head. More click cuts through guitars.", "" },
        { "Punch", "hit harder", Palette::amber,
          { curve ("dynamite", 0.0f, 40.0f), curve ("slam", 0.0f, 80.0f), curve ("squeeze", 0.0f, 8.0f) }, "transOn",
          "Makes every hit jump out and stay loud. 5 is the factory punch.", "dynOn" },
        // Up is tighter: the tail shortens as the knob turns up.
        { "Tight", "shorter", Palette::amber, { curve ("violence", 40.0f, -60.0f) }, "transOn",
          "Shortens the tail after the hit. Up is tighter, down lets the drum ring.", "" },
        { "Bleed", "snare out", Palette::stone, { curve ("bleed", 0.0f, 100.0f), curve ("snareDuck", 0.0f, 12.0f) }, "",
          "Keeps the snare and cymbals out of the kick channel. 0 is off.", "" },
    };

    // Only the named light is drawn; the others ride along for the screen's close-ups.
    def.lights = {
        { 2, "sub", { 0.6f, 0.12f }, 0.035f, "", { 0.0f, 1.0f }, "eqOn", "" },
        { 0, "thump", { 0.9f, 0.18f }, 0.045f, "tune", { 0.1f, 0.27f }, "eqOn", "" },
        { 0, "scoop", { -1.1f, 0.36f }, 0.055f, "scoopPlace", { 0.29f, 0.44f }, "texOn", "Texas" },
        { 0, "click", { 0.9f, 0.68f }, 0.05f, "", { 0.0f, 1.0f }, "clickOn", "" },
        { 2, "america", { 0.22f, 0.22f }, 0.06f, "", { 0.0f, 1.0f }, "ameOn", "" },
        { 1, "america", { 0.22f, 0.78f }, 0.06f, "", { 0.0f, 1.0f }, "ameOn", "" },
    };
    return def;
}

// The easy view's own panels reuse the same ids as the main pages, so input, output, mix and
// america are the same parameters in both views.
std::vector<PanelDef> kickEasyPanels()
{
    return {
        { 0, "Level", Palette::stone, "", { { "input", "Input", "" }, { "output", "Level", "" }, { "mix", "Mix", "" } }, "" },
        { 0, "America", Palette::red, "ameOn", { { "america", "America", "flag" } }, "" },
    };
}
} // namespace

//==============================================================================
const HelpTexts& KickEditor::helpTexts()
{
    // As a function-local static, the table is built on the first call and kept for the program's
    // lifetime, which keeps the pointer stored by definition valid. Keys without "#" include
    // switches such as eqOn, plus satListen, which is no knob but the last field of the Satellite
    // panel.
    static const HelpTexts texts {
        { "input", "Trim before the chain. Set it so the loudest hits reach the top of the IN meter." },
        { "bleed", "Turns cymbal bleed above the kick down between hits; the kick's own thump opens it. 0 = off." },
        { "gateThr", "Gate threshold relative to the loudest hit; 0 = closed. How deep it closes is Range in Gate Fine "
          "(DEEP)." },
        { "gateTail", "How long the gate takes to close after a hit." },
        { "gateRange",
          "How far the gate turns bleed down between hits: 15 = default, 0 = no gating, 40 = nearly shut." },
        { "gateHold", "Minimum time the gate stays open after a hit before Tail starts." },
        { "snareDuck", "Turns snare bleed down on the Snare plugin's hits, mids and top only; the kick's own hit "
          "stays. 0 = off." },
        { "sub",
          "Shelf for the very low end below the fundamental: more sub weight, or less rumble. Loudness is kept." },
        { "tune", "Fundamental of this kick: Thump, the hidden body layer, the room and Texas all follow it." },
        { "thump", "Punch at the fundamental: a bell at Tune plus a hidden body layer behind heavy hits. Loudness is "
          "kept." },
        { "scoop", "Wide cut of the cardboard box above the fundamental; loudness is kept, so it only cleans." },
        { "scoopWide", "How wide the Texas cut spreads to both sides." },
        { "scoopPlace", "Moves the whole Texas shape up or down (semitones); 0 = tied to Tune." },
        { "click", "Beater click made from the kick's own body through a tube: the attack this mic never captured. "
          "Above 40 it rises steeply to a full metal click." },
        { "clickFreq", "Centre of the click: lower = woodier knock, higher = thinner, brighter tick." },
        { "clickTight", "Length of the click and snap burst: short = a tick, long = a knock that rings a moment." },
        { "clickDrive", "How hard the body is driven into the tube for the click: more = denser harmonics." },
        { "clickFrom", "From which point of the body the click is made: higher leaves the fundamental alone." },
        { "knock", "Hidden extra: a woody knock from the kick's own mids, an octave below the click. 0 = off." },
        { "snap", "Noise burst on top of the click for a fizzy attack; it splashes high, so keep it low." },
        { "squeeze",
          "Compressor with a relaxed attack: how much the loudest hits are squeezed; the body swells back." },
        { "slam", "Adds a heavily crushed parallel copy under the kick: density and weight without losing the hit." },
        { "dynamite", "Sharpens the attack: more beater, more point on every hit." },
        { "violence", "Shapes the tail: plus = longer boom, minus = tighter, drier kick." },
        { "revVolume", "Amount of room on the kick; the lows never reverberate, only the click and body top." },
        { "revGate", "Gated room: the dry hit opens it, this sets how long the tail lasts before it cuts off. 0 = no "
          "gate." },
        { "nasa", "Stereo width of the room only; the dry kick stays in the centre. 0 = mono room." },
        { "revSustain", "How long the room rings." },
        { "america", "One knob for the American kick: weight in the lows, cut in the box, bite up top." },
        { "kanava", "The reference kick's channel EQ: a gentle lift below the box and a deep narrow notch low down. 0 "
          "= off." },
        { "output", "Output level of the processed sound, before the ceiling." },
        { "ceiling", "Limiter ceiling: nothing leaves the plugin above this, dry mix included." },
        { "mix", "Dry/wet blend of the whole plugin; 100 = fully processed." },
        { "satSlot", "Satellite link to receive (1-8): Hihat + Cymbal sends on 1, Overhead on 2 by default." },
        { "satAmount", "How much of that mic's bleed is subtracted from this one once the path is learned. 0 = none." },
        { "satListen", "Monitoring only. Sat = the linked mic as received, Bleed = what is being removed here, Off = "
          "normal." },
        { "eqOn", "Switches the tonal side in or out: Low, Texas, America and Channel. Click stays." },
        { "gateOn", "Switches the Gate in or out." },
        { "dynOn", "Switches the Comp (Squeeze) in or out." },
        { "transOn", "Switches Dynamite and Violence in or out. Slam has no switch: turn it to 0." },
        { "revOn", "Switches the Room in or out." },
        { "satOn", "Switches Satellite bleed removal in or out; Listen only works while it is on." },
        { "syncOn", "Lines the kick up in time with the Snare plugin automatically; flips polarity if that sums "
          "better." },
        { "limOn", "Switches the Out stage in or out: off = Level, Ceiling and Mix are neutral, limiter bypassed." },
        { "#In", "Input trim and cymbal bleed control." },
        { "#Gate", "Downward expander relative to the loudest hit: bleed goes down between kicks. Off by default; "
          "switch it on to use it." },
        { "#Low", "Low end: Sub below the fundamental, Tune on it, Thump for punch. Loudness is kept, so nothing "
          "clips." },
        { "#Texas", "Wide cut of the cardboard box above the fundamental, loudness kept. Place is in Texas Fine." },
        { "#Click", "Beater click generated from the kick's own body: Click amount, Tone and Tight." },
        { "#Hit", "Transient shaping: Dynamite sharpens the attack, Violence shapes the tail, Slam adds parallel "
          "crush." },
        { "#Room", "Room behind the kick: amount, gated tail and stereo width. The lows stay dry." },
        { "#America", "One knob for the American kick: low weight, box cut, top bite." },
        { "#Satellite",
          "Removes another mic's bleed using its Satellite link; Listen lets you hear what is taken out." },
        { "#Out", "Output stage: Level, limiter Ceiling and dry/wet Mix. Off bypasses the whole stage." },
        { "#Gate Fine", "Gate depth (Range) and hold time. Range 0 = no gating." },
        { "#Duck", "The Snare plugin's hits duck the snare bleed in this mic automatically. Needs Snare with Sync on. "
          "0 = off." },
        { "#Texas Fine", "Place moves the Texas cut up or down from where Tune puts it." },
        { "#Comp", "Compressor with a relaxed attack: Squeeze is how much the loudest hits give." },
        { "#Click Fine", "Click internals: Drive and From for the tube click, plus the hidden Knock and the noise "
          "Snap." },
        { "#Detail", "Room sustain and the Channel EQ taken from the reference kick." },
        { "#Sync", "Automatic time alignment with the Snare plugin (the hub)." },
        { "texOn", "Switches the Texas cut in or out." },
        { "clickOn", "Switches Click, Knock and Snap in or out." },
        { "ameOn", "Switches America in or out." },
    };
    return texts;
}

ChannelEditorDef KickEditor::definition (KickProcessor& p)
{
    ChannelEditorDef def;
    def.title = "KICK CHANNEL";
    // There is one window size each for the normal, deep and easy views. Only the height differs
    // between normal and deep.
    def.normalSize = { 1456, 468 };
    def.deepSize = { 1456, 611 };
    def.easySize = { 1356, 468 };
    def.panels = kickPages();
    def.hoverRules = kickHoverRules();
    // definition stores a pointer to the table, which relies on helpTexts' static storage.
    def.help = &helpTexts();
    def.easyView = kickEasyDefinition();
    def.easyPanels = kickEasyPanels();
    // Unlike the rest of the definition, these lamps are handed parts of the processor: its gate
    // meter, satellite slot index and sync state.
    showGateAndReceiverLamps (def, p.gate.meter, p.satSlotIndex, p.sync);
    return def;
}

// definition is static, so it can run in the initializer list before the ChannelEditor base
// exists.
KickEditor::KickEditor (KickProcessor& p) : ChannelEditor (p, definition (p))
{
}

KickEditor::~KickEditor() = default;

/*
 * Describes the top snare's editor as data. It builds panel pages, hover rules, help texts, an
 * easy view with macros and lights, and two easy panels, and gathers them into one
 * ChannelEditorDef, which the constructor passes to ChannelEditor. Knobs and switches are tied to
 * processor parameters by id strings, and panels are named in the hover rules and help texts by
 * "#" plus their title, so an id or title must be spelled the same in every table. The limiter
 * strip, satellite slot and sync view read the processor's live state through lambdas and a
 * pointer that capture it by reference, so the processor must outlive the editor.
 */
#include "plugins/snare/SnareEditor.h"

#include "plugins/snare/SnareProcessor.h"

namespace
{
using easy::curve;

std::vector<PanelDef> snarePages()
{
    // Each panel gives a row number, a title, a colour, the id of its on switch (empty for none),
    // its knobs as id, caption and a third string, and a last string that only Satellite fills,
    // with satListen; the panels in row 3 are the ones reweighted below.
    std::vector<PanelDef> pages {
        { 1, "In", Palette::stone, "", { { "input", "Input", "" }, { "bleed", "Bleed", "" } }, "" },
        { 1, "Tone", Palette::red, "eqOn", { { "lowFreq", "Tune", "" }, { "lowGain", "Body", "" } }, "" },
        { 1, "Florida", Palette::blue, "florOn", { { "florFreq", "Place", "" }, { "florDepth", "Cut", "" } }, "" },
        { 1, "Crack", Palette::green, "crackOn",
          { { "hiGain", "Crack", "" }, { "excite", "Excite", "" }, { "shelfGain", "Air", "" } }, "" },
        { 2, "Hit", Palette::amber, "transOn",
          { { "dynamite", "Dynamite", "" }, { "violence", "Violence", "" }, { "slam", "Slam", "" } }, "" },
        { 2, "Room", Palette::violet, "revOn",
          { { "revVolume", "Room", "" }, { "revGate", "Gate", "" }, { "nasa", "Nasa", "nasa" },
            { "orgasm", "Orgasm", "" } },
          "" },
        { 2, "America", Palette::red, "ameOn", { { "america", "America", "flag" } }, "" },
        { 2, "Satellite", Palette::violet, "satOn", { { "satSlot", "Link", "slot" }, { "satAmount", "Amount", "" } },
          "satListen" },
        { 2, "Out", Palette::stone, "limOn",
          { { "output", "Level", "" }, { "ceiling", "Ceiling", "" }, { "mix", "Mix", "" } }, "" },
        { 3, "Florida Fine", Palette::blue, "", { { "florSteep", "Wall", "" }, { "florTail", "Coast", "" } }, "" },
        { 3, "Body Comp", Palette::red, "dynOn",
          { { "loDepth", "Squeeze", "" }, { "loRatio", "Ratio", "" }, { "loAtk", "Attack", "" },
            { "loRel", "Release", "" } },
          "" },
        { 3, "Crack Comp", Palette::green, "hiDynOn",
          { { "hiDepth", "Squeeze", "" }, { "hiRatio", "Ratio", "" }, { "hiAtk", "Attack", "" },
            { "hiRel", "Release", "" } },
          "" },
        { 3, "Detail", Palette::stone, "",
          { { "hiFreq", "Crack Tune", "" }, { "hiWidth", "Width", "" }, { "shelfFreq", "Air Start", "" },
            { "revPre", "Pre-Delay", "" }, { "revSustain", "Sustain", "" } },
          "" },
        { 3, "Sync", Palette::green, "syncOn", {}, "" },
    };

    // The long titles of the two compressors would buy them room their knobs never use, while the
    // five Detail captions and the Sync title would be squeezed: the DEEP row shares out the same
    // total a little differently.
    for (auto& panel : pages)
    {
        // Panels are matched by title text, so renaming one of these panels drops its weight. The
        // shares sum to zero: -0.6 twice, plus 0.9, plus 0.3, which leaves the row's total width
        // unchanged.
        if (panel.title == "Body Comp" || panel.title == "Crack Comp")
            panel.extraWeight = -0.6f;
        else if (panel.title == "Detail")
            panel.extraWeight = 0.9f;
        else if (panel.title == "Sync")
            panel.extraWeight = 0.3f;
    }

    // Every panel not named above keeps whatever extraWeight PanelDef gives it by default.
    return pages;
}

// Hovering a source knob lights what it acts on: knobs by id, whole panels by "#" + title.
std::vector<Vaikutus> snareHoverRules()
{
    // Each rule pairs one source knob id with the knobs and "#" panels it lights. The rules are
    // one-way: slam lights both compressor panels, but neither compressor knob lights slam.
    return {
        { "lowFreq", { "lowGain", "florFreq", "loDepth", "#Room" } },
        { "lowGain", { "lowFreq", "loDepth", "#Hit" } },
        { "florFreq", { "florDepth", "florSteep", "florTail", "lowFreq" } },
        { "florDepth", { "florFreq", "florSteep", "florTail", "lowGain" } },
        { "florSteep", { "florDepth" } },
        { "florTail", { "florDepth", "lowGain" } },
        { "hiGain", { "hiFreq", "hiWidth", "hiDepth", "excite", "bleed" } },
        { "excite", { "hiGain", "shelfGain", "bleed" } },
        { "shelfGain", { "shelfFreq", "bleed" } },
        { "bleed", { "#Crack", "#Room" } },
        { "dynamite", { "violence", "slam" } },
        { "violence", { "dynamite", "#Room" } },
        { "slam", { "#Body Comp", "#Crack Comp" } },
        { "revVolume", { "revGate", "nasa", "orgasm", "revPre", "revSustain", "#America" } },
        { "revGate", { "revVolume", "orgasm" } },
        { "orgasm", { "revVolume", "revGate", "#Crack" } },
        { "nasa", { "revVolume" } },
        { "america", { "#Tone", "#Florida", "#Crack", "#Room" } },
        { "output", { "ceiling", "mix" } },
        { "mix", { "output", "#Out" } },
        { "satSlot", { "satAmount" } },
        { "satAmount", { "bleed" } },
        { "loDepth", { "loRatio", "loAtk", "loRel", "lowGain" } },
        { "hiDepth", { "hiRatio", "hiAtk", "hiRel", "hiGain" } },
    };
}

// Builds the easy view: a title, seven macros and the lights drawn on the screen.
easy::Maaritys snareEasyDefinition()
{
    easy::Maaritys def;
    def.title = "Snare tone";
    // Each macro gives a name, a subtitle, a colour, its targets, a switch id and a help line. A
    // curve target names a parameter with two endpoints: Weight carries lowGain between 0 and 12
    // and loDepth between 0 and 4, so one control moves two parameters. Tune and Bleed use a plain
    // entry with flags instead.
    def.macros = {
        { "Tune", "drum pitch", Palette::red, { { "lowFreq", 0.0f, 0.0f, true, false } }, "eqOn",
          "Tunes the body to the drum. Turn until the low note of the snare gets loud and round.", "" },
        { "Weight", "low end", Palette::red, { curve ("lowGain", 0.0f, 12.0f), curve ("loDepth", 0.0f, 4.0f) }, "eqOn",
          "How heavy the drum is. Adds the body and holds it steady from hit to hit.", "" },
        { "Box", "Florida cut", Palette::blue, { curve ("florDepth", 0.0f, 14.0f) }, "florOn",
          "Cuts the cardboard box out of the drum. The Florida shape on the screen lights up as you cut.", "" },
        { "Crack", "snap + air", Palette::green,
          { curve ("hiGain", 0.0f, 12.0f), curve ("shelfGain", 0.0f, 12.0f), curve ("excite", 0.0f, 35.0f) },
          "crackOn", "The stick on the head and the air above it. Past the middle it also adds new harmonics.", "" },
        { "Punch", "hit harder", Palette::amber, { curve ("dynamite", 0.0f, 70.0f), curve ("slam", 0.0f, 45.0f) },
          "transOn", "Makes every hit jump out and stay loud. 5 is the factory punch.", "" },
        { "Room", "gated room", Palette::violet, { curve ("revVolume", 0.0f, 75.0f) }, "revOn",
          "The big gated room behind the drum. 0 is dry.", "" },
        { "Bleed", "hi-hat out", Palette::stone, { { "bleed", 0.0f, 0.0f, true, false } }, "",
          "Keeps the hi-hat and cymbals out of the crack and the room. 0 is off.", "" },
    };

    // Only the named light is drawn; the others ride along for the screen's close-ups.
    def.lights = {
        { 0, "lowGain", { 0.9f, 0.18f }, 0.05f, "lowFreq", { 0.13f, 0.23f }, "eqOn", "" },
        { 0, "florDepth", { -1.5f, 0.38f }, 0.045f, "florFreq", { 0.27f, 0.5f }, "florOn", "Florida" },
        { 0, "hiGain", { 0.75f, 0.7f }, 0.05f, "", { 0.0f, 1.0f }, "crackOn", "" },
        { 1, "shelfGain", { 0.45f, 0.86f }, 0.03f, "", { 0.0f, 1.0f }, "crackOn", "" },
        { 2, "america", { 0.22f, 0.22f }, 0.06f, "", { 0.0f, 1.0f }, "ameOn", "" },
        { 1, "america", { 0.22f, 0.78f }, 0.06f, "", { 0.0f, 1.0f }, "ameOn", "" },
    };
    return def;
}

std::vector<PanelDef> snareEasyPanels()
{
    // The easy view keeps only the level controls and America as ordinary panels, in row 0.
    return {
        { 0, "Level", Palette::stone, "", { { "input", "Input", "" }, { "output", "Level", "" }, { "mix", "Mix", "" } }, "" },
        { 0, "America", Palette::red, "ameOn", { { "america", "America", "flag" } }, "" },
    };
}
} // namespace

//==============================================================================
const HelpTexts& HalvoSnareEditor::helpTexts()
{
    // A function-local static is built once, on first use, and then shared; definition keeps its
    // address, which stays valid for the whole program.
    static const HelpTexts texts {
        { "input", "Trim before the chain. Set it so the loudest hits reach the top of the IN meter." },
        { "bleed", "Turns cymbal and hi-hat bleed above the snare down between hits; the hit itself opens it. 0 = "
          "off." },
        { "lowFreq", "Pitch of the drum body: aim it at the fundamental so Body, the hit support and the room land on "
          "it." },
        { "lowGain", "Lifts the fundamental with a narrow boost and adds a hidden tone that backs up the heavy hits." },
        { "florFreq", "Where the Florida cut sits: find the boxy ring of the shell (about 1.5x the fundamental)." },
        { "florDepth", "How deep the boxy low mids are cut. Loudness is matched back, so it never gets quieter." },
        { "florSteep", "Steepness of the lower edge of the Florida cut: high = a steep wall at Place, low = a gentle "
          "slope." },
        { "florTail", "How far the Florida cut reaches up into the mids above Place: higher = a longer coast." },
        { "hiGain", "Boosts the presence region where the stick crack lives: the main brightness control." },
        { "hiFreq", "Centre of the Crack lift and of the Crack Comp band: where the stick crack of this drum sits." },
        { "hiWidth", "Width of the Crack lift: low = a broad lift of the whole top, high = a narrow peak at Crack "
          "Tune." },
        { "excite", "Generates new harmonics above the crack region from the drum's own top, following each hit. 0 = "
          "off." },
        { "shelfGain", "Air: a shelf above the crack that lifts or cuts the very top. 0 = flat." },
        { "shelfFreq", "Where the Air shelf begins: lower reaches down towards the crack." },
        { "loDepth", "How much the body band is compressed on the loudest hits; it swells back after, so the body gets "
          "denser." },
        { "loRatio", "How hard the Body Comp grips once a hit crosses its threshold." },
        { "loAtk", "How fast the Body Comp grabs a hit: slower lets more of the front of the hit through." },
        { "loRel", "How fast the body band comes back after a hit." },
        { "hiDepth", "How much the crack band is compressed on the loudest hits; it swells back after, so the attack "
          "gets denser." },
        { "hiRatio", "How hard the Crack Comp grips once a hit crosses its threshold." },
        { "hiAtk", "How fast the Crack Comp grabs a hit: slower lets more of the stick through." },
        { "hiRel", "How fast the crack band comes back after a hit." },
        { "dynamite", "Sharpens the attack: more stick, more point on every hit." },
        { "violence", "Shapes the ring after the hit: plus = longer sustain, minus = tighter, punchier snare." },
        { "slam", "Adds a heavily crushed parallel copy under the drum: density and weight without losing the hit." },
        { "revVolume", "Amount of room: a tight plate-like room plus a snare chamber. Gentle low down, big at the "
          "top." },
        { "revGate", "Gated room: the dry hit opens it, this sets how long the tail lasts before it cuts off. 0 = no "
          "gate." },
        { "nasa", "Stereo width of the room only; the dry snare stays in the centre. 0 = mono room." },
        { "orgasm", "Sigh: the drum's own tail breathes up after each hit, into the room too. The hit itself never "
          "changes." },
        { "revPre", "Gap between the hit and the start of the room: more keeps the hit clear of its room." },
        { "revSustain", "How long the room rings." },
        { "america", "Wide lift of the low mids over the finished sound, room included: more weight, less crack." },
        { "satSlot", "Satellite link to receive (1-8): Hihat + Cymbal sends on 1, Overhead on 2 by default." },
        { "satAmount", "How much of that mic's bleed is subtracted from this one once the path is learned. 0 = none." },
        { "satListen", "Monitoring only. Sat = the linked mic as received, Bleed = what is being removed here, Off = "
          "normal." },
        { "output", "Output level of the processed sound, before the ceiling." },
        { "ceiling", "Limiter ceiling: nothing leaves the plugin above this, dry mix included." },
        { "mix", "Dry/wet blend of the whole plugin; 100 = fully processed." },
        { "eqOn", "Switches the whole tonal side in or out: Tone, Florida, Crack, Air, Excite and America." },
        { "dynOn", "Switches Body Comp and Crack Comp in or out." },
        { "transOn", "Switches Dynamite and Violence in or out. Slam has no switch: turn it to 0." },
        { "revOn", "Switches the Room module in or out." },
        { "satOn", "Switches Satellite bleed removal in or out; Listen only works while it is on." },
        { "syncOn", "Sync hub: this snare is the time reference the other drum plugins line up to. Leave it on." },
        { "limOn", "Switches the Out stage in or out: off = Level, Ceiling and Mix are neutral, limiter bypassed." },
        { "#In", "Input trim and cymbal bleed control, before anything else touches the snare." },
        { "#Tone", "Body of the drum: Tune picks the fundamental, Body lifts it." },
        { "#Florida", "Cuts the boxy low mids: Place finds the ring, Cut removes it. Loudness is kept." },
        { "#Crack", "Top of the snare: Crack lifts the attack, Excite adds new harmonics above it, Air opens the top." },
        { "#Hit", "Transient shaping: Dynamite sharpens the attack, Violence shapes the ring, Slam adds parallel "
          "crush." },
        { "#Room", "Room and chamber behind the snare: amount, gated tail, stereo width (Nasa) and the Sigh "
          "(Orgasm)." },
        { "#America", "One knob for the American weight: a wide lift of the low mids on the finished sound." },
        { "#Satellite", "Removes another mic's bleed using its Satellite link; Listen lets you hear what is taken "
          "out." },
        { "#Out", "Output stage: Level, limiter Ceiling and dry/wet Mix. Off bypasses the whole stage." },
        { "#Florida Fine", "Shape of the Florida cut: Wall is the steep lower edge, Coast the slope that reaches up." },
        { "#Body Comp", "Compressor on the body band only: denser low end without touching the crack." },
        { "#Crack Comp", "Compressor on the crack band only: denser attack region without touching the body." },
        { "#Detail", "Fine tuning: where Crack and Air sit, and the room's pre-delay and sustain." },
        { "#Sync", "Automatic time alignment with the other drum plugins. The snare is the hub." },
        { "florOn", "Switches the Florida cut in or out." },
        { "crackOn", "Switches Crack, Excite and Air in or out." },
        { "ameOn", "Switches America in or out." },
        { "hiDynOn", "Switches the Crack Comp in or out." },
    };
    // The keys cover the knob ids, the switch ids and "#" plus the panel titles used in
    // snarePages.
    return texts;
}

ChannelEditorDef HalvoSnareEditor::definition (HalvoSnareProcessor& p)
{
    ChannelEditorDef def;
    // The easy view has the same size as the normal view; the deep view is 143 pixels taller,
    // making room for row 3.
    def.title = "SNARE CHANNEL TOP";
    def.normalSize = { 1356, 468 };
    def.deepSize = { 1356, 611 };
    def.easySize = { 1356, 468 };
    def.panels = snarePages();
    def.hoverRules = snareHoverRules();
    def.help = &helpTexts();
    def.easyView = snareEasyDefinition();
    def.easyPanels = snareEasyPanels();

    // The output limiter's reduction: full at 12 dB, in the hot red.
    def.strip.label = "LIMITER";
    def.strip.labelWidth = 58;
    def.strip.repaintMargin = 100;
    // One bar reads the limiter's meter atomically on each repaint; by the comment above, -12
    // marks full reduction.
    def.strip.bars = { { Palette::hot, -12.0f, 0.05f,
                         [&p] { return p.limiter.meter.load (std::memory_order_relaxed); } } };

    def.satelliteLabel = "RX";
    // Relaxed loads are enough here, as the value is only displayed and needs no ordering with
    // other data.
    def.satelliteSlot = [&p] { return p.receiver.satSlotIndex.load (std::memory_order_relaxed); };
    // The editor holds a raw pointer to the processor's sync engine.
    def.sync = &p.sync;
    return def;
}

// definition runs before the ChannelEditor base is built, so it may use only p, never members of
// this editor.
HalvoSnareEditor::HalvoSnareEditor (HalvoSnareProcessor& p) : ChannelEditor (p, definition (p))
{
}

HalvoSnareEditor::~HalvoSnareEditor() = default;

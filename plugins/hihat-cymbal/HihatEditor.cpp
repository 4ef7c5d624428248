/*
 * Describes the hi-hat editor as data for the shared channel-editor frame: the panels of each
 * page, hover links between knobs and panels, the simple view's macros, lights and panels, tooltip
 * texts, and meter sources. The builders in the anonymous namespace return fresh values that
 * definition gathers into one ChannelEditorDef, and the constructor passes that to the
 * ChannelEditor base. The meter and lamp lambdas capture the processor by reference, so the
 * processor must outlive anything holding the definition. helpTexts builds its table once and
 * hands out the same object on every call.
 */
#include "plugins/hihat-cymbal/HihatEditor.h"

#include "plugins/hihat-cymbal/HihatProcessor.h"

namespace
{
using easy::curve;

// The macro position is the parameter's normalised value.
easy::MakroKohde direct (const char* param)
{
    return { param, 0.0f, 0.0f, true, false };
}

std::vector<PanelDef> hihatPages()
{
    // The leading number is the page a panel sits on; the simple-view panels further down use 0.
    // Next come the title, the colour, and the switch parameter that turns the panel on, which is
    // empty for In and Duck Fine because they have none. Last come the knobs, each given as
    // parameter id, label, and a third field that is empty except for America's "flag" and the
    // satellite's "slot". Arizona's switch is eqOn, which in the chain also gates Shine, Tame and
    // America, so switching Arizona off silences those three panels as well.
    return {
        { 1, "In", Palette::stone, "", { { "input", "Input", "" } }, "" },
        { 1, "Arizona", Palette::blue, "eqOn",
          { { "cut", "Cut", "" }, { "scoop", "Arizona", "" }, { "scoopWide", "Width", "" } }, "" },
        { 1, "Shine", Palette::green, "shineOn", { { "rise", "Rise", "" }, { "air", "Air", "" } }, "" },
        { 1, "Tame", Palette::amber, "tameOn",
          { { "harsh", "Harsh", "" }, { "sizzle", "Sizzle", "" }, { "wash", "Wash", "" } }, "" },
        { 1, "Nevada", Palette::violet, "nevadaOn", { { "nevada", "Nevada", "" } }, "" },
        { 2, "Duck", Palette::violet, "duckOn", { { "duckSnare", "Snare", "" } }, "" },
        { 2, "Stick", Palette::amber, "transOn", { { "stick", "Stick", "" }, { "open", "Open", "" } }, "" },
        { 2, "Glue", Palette::red, "glueOn", { { "glue", "Glue", "" } }, "" },
        { 2, "Grit", Palette::amber, "gritOn", { { "drive", "Drive", "" } }, "" },
        { 2, "America", Palette::red, "ameOn", { { "america", "America", "flag" } }, "" },
        { 2, "Out", Palette::stone, "limOn",
          { { "output", "Level", "" }, { "ceiling", "Ceiling", "" }, { "mix", "Mix", "" } }, "" },
        { 3, "Duck Fine", Palette::violet, "", { { "duckRel", "Release", "" } }, "" },
        // A transmitter: no Amount and no Listen.
        { 3, "Satellite", Palette::violet, "satOn", { { "satSlot", "Link", "slot" } }, "" },
        { 3, "Sync", Palette::green, "syncOn", {}, "" },
    };
}

// Hovering a source knob lights what it acts on: knobs by id, whole panels by "#" + title.
std::vector<Vaikutus> hihatHoverRules()
{
    // Links run one way and are listed per source: "cut" lights "#America", yet "america" lights
    // only "#Arizona" and "#Shine". A "#" target must spell a title from hihatPages exactly. Knobs
    // such as "ceiling" or "satSlot" have no entry of their own here.
    return {
        { "cut", { "scoop", "#America" } },
        { "scoop", { "scoopWide", "cut", "rise" } },
        { "scoopWide", { "scoop" } },
        { "rise", { "air", "harsh", "scoop" } },
        { "air", { "rise", "sizzle" } },
        { "harsh", { "rise", "drive" } },
        { "sizzle", { "air", "wash" } },
        { "wash", { "sizzle", "open" } },
        { "duckSnare", { "duckRel", "#Sync" } },
        { "duckRel", { "duckSnare" } },
        { "stick", { "open", "#Glue" } },
        { "open", { "stick", "wash" } },
        { "glue", { "#Shine", "#Stick" } },
        { "drive", { "harsh", "#Glue" } },
        { "america", { "#Arizona", "#Shine" } },
        { "nevada", { "harsh", "sizzle", "#Shine" } },
        { "input", { "#Glue", "#Grit" } },
        { "output", { "ceiling", "mix" } },
        { "mix", { "output", "#Out" } },
    };
}

easy::Maaritys hihatEasyDefinition()
{
    easy::Maaritys def;
    def.title = "Hi-hat tone";
    // Each macro lists a name, a subtitle, a colour, the parameters it moves, the switch id it
    // belongs to, and a tooltip. Low Cut hands the knob straight to "cut". The others go through
    // curve with two bounds: for Shine these are 0 to 5 on rise and 0 to 6 on air, inside those
    // parameters' 0 to 12 and 0 to 10 dB ranges.
    def.macros = {
        { "Low Cut", "kick + snare out", Palette::blue, { direct ("cut") }, "eqOn",
          "Cuts everything below the hi-hat. Turn up until the kick and the snare body are gone.", "" },
        { "Clank", "Arizona cut", Palette::blue, { curve ("scoop", 0.0f, 12.0f) }, "eqOn",
          "Cuts the clank out of the hat. The Arizona shape on the screen lights up as you cut.", "" },
        { "Shine", "top end", Palette::green, { curve ("rise", 0.0f, 5.0f), curve ("air", 0.0f, 6.0f) }, "shineOn",
          "Lifts the top and opens the air above it.", "" },
        { "Smooth", "no harshness", Palette::amber,
          { curve ("harsh", 0.0f, 10.0f), curve ("sizzle", 0.0f, 8.0f), curve ("wash", 0.0f, 6.0f) }, "tameOn",
          "Holds the harsh and sizzling moments down only when they happen.", "" },
        { "Nevada", "ring", Palette::violet, { curve ("nevada", 0.0f, 80.0f) }, "nevadaOn",
          "The Nevada block of the Normal view on one knob. 5 is the factory setting.", "" },
        { "Duck", "snare out", Palette::violet, { curve ("duckSnare", 0.0f, 12.0f) }, "duckOn",
          "Pulls the hat channel down every time the snare hits. Needs the snare linked.", "" },
        { "Stick", "attack", Palette::amber, { curve ("stick", 0.0f, 60.0f) }, "transOn",
          "The stick on the hat. More gives every stroke a clear front.", "" },
    };

    // Only the named lights are drawn; the others ride along for the screen's close-ups.
    def.lights = {
        { 3, "", { 0.8f, 0.2f }, 0.03f, "cut", { 0.06f, 0.44f }, "eqOn", "" },
        { 0, "scoop", { -1.4f, 0.56f }, 0.05f, "", { 0.0f, 1.0f }, "eqOn", "Arizona" },
        { 0, "nevada", { -0.9f, 0.66f }, 0.05f, "", { 0.0f, 1.0f }, "nevadaOn", "Nevada" },
        { 0, "rise", { 0.9f, 0.74f }, 0.05f, "", { 0.0f, 1.0f }, "shineOn", "" },
        { 1, "air", { 0.8f, 0.88f }, 0.03f, "", { 0.0f, 1.0f }, "shineOn", "" },
        { 2, "america", { 0.22f, 0.22f }, 0.06f, "", { 0.0f, 1.0f }, "ameOn", "" },
        { 1, "america", { 0.22f, 0.78f }, 0.06f, "", { 0.0f, 1.0f }, "ameOn", "" },
    };
    return def;
}

std::vector<PanelDef> hihatEasyPanels()
{
    // The simple view adds only these two plain panels. One holds the input, level and mix trio,
    // which no macro touches; the other holds America, whose knob is not among the macros either.
    return {
        { 0, "Level", Palette::stone, "", { { "input", "Input", "" }, { "output", "Level", "" }, { "mix", "Mix", "" } }, "" },
        { 0, "America", Palette::red, "ameOn", { { "america", "America", "flag" } }, "" },
    };
}
} // namespace

//==============================================================================
const HelpTexts& HihatEditor::helpTexts()
{
    // A function-local static, so C++ builds it once on the first call, even with concurrent
    // callers, and every later call returns the same object. Keys follow the hover rules:
    // parameter ids, or "#" and a panel title spelled exactly as in hihatPages, space included for
    // "#Duck Fine".
    static const HelpTexts texts {
        { "input", "Trim before the chain. Set it so the loudest hits reach the top of the IN meter." },
        { "cut", "High-pass, 24 dB per octave: removes kick and snare body from the hat mic. 0 = off, 5 = 300 Hz, "
          "higher = cymbal only." },
        { "scoop", "Narrow deep cut in the low treble where the clank and gong of the metal sit." },
        { "scoopWide", "Width of the Arizona cut: higher = wider." },
        { "rise", "Lifts the presence above the cut: stick definition on the hat." },
        { "air", "High shelf for the very top: shimmer and air." },
        { "harsh", "Dynamic cut in the harsh presence region, only on loud hits; quiet hits keep their shimmer." },
        { "sizzle", "De-esser for the hat: dynamic cut of the top sizzle, only on loud hits." },
        { "wash", "Slow dynamic cut of the wash: tames the roar of open hats and crashes without dulling single "
          "hits." },
        { "nevada", "Dynamic resonance tamer: presses only the narrow peaks that ring on a cheap cymbal, while they "
          "ring." },
        { "duckSnare", "How much the Snare plugin's hits duck this channel, so the hat steps aside for the snare." },
        { "duckRel", "How fast the hat comes back after a snare hit." },
        { "stick", "Sharpens the stick attack on the hat." },
        { "open", "Shapes the tail: plus = longer open-hat sizzle, minus = tighter, shorter." },
        { "glue", "Bus-style compressor (API 2500 model): how much the loudest hits are squeezed. 0 = off." },
        { "drive", "Tube saturation for grit and density. 0 = clean." },
        { "america", "One knob for the American cymbal sound: mud down, bite up, air on top." },
        { "satSlot", "Satellite link this mic sends on (1-8); Snare, Snare Bottom, Kick and Tom use it to remove "
          "cymbal bleed." },
        { "output", "Output level of the processed sound, before the ceiling." },
        { "ceiling", "Limiter ceiling: nothing leaves the plugin above this, dry mix included." },
        { "mix", "Dry/wet blend of the whole plugin; 100 = fully processed." },
        { "eqOn", "Switches the tonal side in or out: Cut, Arizona, Shine, Tame and America." },
        { "gritOn", "Switches the Grit tube in or out." },
        { "duckOn", "Switches the snare Duck in or out." },
        { "transOn", "Switches Stick and Open in or out." },
        { "glueOn", "Switches the Glue compressor in or out." },
        { "satOn", "Switches the Satellite transmitter in or out. It never changes this channel's own sound." },
        { "syncOn", "Lines the hat up in time with the Snare plugin automatically; flips polarity if that sums "
          "better." },
        { "limOn", "Switches the Out stage in or out: off = Level, Ceiling and Mix are neutral, limiter bypassed." },
        { "nevadaOn", "Switches Nevada in or out. Latency stays the same either way." },
        { "#In", "Input trim." },
        { "#Arizona", "Low end out and the clank cut: Cut is the high-pass, Arizona the deep cut above it, Width its "
          "spread." },
        { "#Shine", "Top of the hat: Rise lifts the presence, Air the very top." },
        { "#Tame", "Three dynamic cuts that act only on loud hits: Harsh (presence), Sizzle (top) and the slow "
          "Wash." },
        { "#Nevada", "Dynamic resonance tamer for cheap cymbals: presses ringing peaks only while they ring." },
        { "#Duck", "The Snare plugin's hits duck this channel automatically, no sidechain cable needed." },
        { "#Stick", "Transient shaping: Stick for the attack, Open for the tail." },
        { "#Glue", "Bus-style compressor (API 2500 model) across closed, half-open and open hat." },
        { "#Grit", "Tube saturation for grit and density." },
        { "#America", "One knob for the American cymbal sound: mud down, bite up, air on top." },
        { "#Out", "Output stage: Level, limiter Ceiling and dry/wet Mix. Off bypasses the whole stage." },
        { "#Duck Fine", "Release time of the snare Duck." },
        { "#Satellite", "Transmits this mic's raw signal on a Satellite link so other plugins can remove hat bleed. "
          "No sound change." },
        { "#Sync", "Automatic time alignment with the Snare plugin (the hub)." },
        { "shineOn", "Switches Rise and Air in or out." },
        { "tameOn", "Switches Harsh, Sizzle and Wash in or out." },
        { "ameOn", "Switches America in or out." },
    };
    return texts;
}

ChannelEditorDef HihatEditor::definition (HihatProcessor& p)
{
    ChannelEditorDef def;
    def.title = "HIHAT + CYMBAL";
    def.normalSize = { 1356, 468 };
    def.deepSize = { 1356, 611 };
    def.easySize = { 1356, 468 };
    def.panels = hihatPages();
    def.hoverRules = hihatHoverRules();
    // The frame is handed the address of that static table, which lives until the program ends.
    def.help = &helpTexts();
    def.easyView = hihatEasyDefinition();
    def.easyPanels = hihatEasyPanels();

    // Both bars are full at 12 dB; the dot is lit while the duck reads fresh snare samples.
    def.strip.label = "GLUE";
    // Each source loads a value the processor publishes as an atomic. A relaxed load suffices
    // because every reading is shown on its own and nothing else has to be ordered with it.
    def.strip.bars = {
        { Palette::red, 12.0f, 0.1f, [&p] { return p.glueCompressor.reductionDb.load (std::memory_order_relaxed); } },
        { Palette::violet, 12.0f, 0.1f, [&p] { return p.duck.publishedDb.load (std::memory_order_relaxed); } },
    };
    // The chain stores snareLinked every sub-block. It is true only when Duck is on and the snare
    // read succeeded, so the dot also stays dark while Duck is off.
    def.strip.dots = { [&p] { return p.snareLinked.load (std::memory_order_relaxed); } };

    def.satelliteLabel = "TX";
    // The chain passes the slot parameter on only while satOn is set, so with Satellite off the
    // lamp keeps showing the slot last sent on.
    def.satelliteSlot = [&p] { return (int32_t) p.getTransmitter().getSlot(); };
    // Given by address, so it is valid only as long as the processor.
    def.sync = &p.sync;
    return def;
}

// definition runs in the initializer list, before the ChannelEditor base exists, so it may use
// only the processor, never this editor.
HihatEditor::HihatEditor (HihatProcessor& p) : ChannelEditor (p, definition (p))
{
}

HihatEditor::~HihatEditor() = default;

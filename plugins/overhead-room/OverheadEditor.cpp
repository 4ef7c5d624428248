/*
 * Describes the overhead channel's editor as data for the shared ChannelEditor. It holds panel
 * rows, hover links between knobs and panels, help texts for the Overhead and Room roles, and the
 * SUPER EASY view with its macros, lights and panels. It also sets up a meter strip and a centre
 * lamp that poll the processor's atomics. The constructor hooks every role choice row to
 * applyRolePreset, which writes the Room starting values, or the defaults, back through the host.
 */
#include "plugins/overhead-room/OverheadEditor.h"

#include "plugins/overhead-room/OverheadProcessor.h"

namespace
{
using easy::curve;

// The fourth field names a panel's switch and is empty where it has none. Every knob id, switch id
// and title used here, the titles prefixed with "#", has an entry in overheadHelpTexts.
std::vector<PanelDef> overheadPages()
{
    // Only this first entry carries "role" in its last field; the constructor finds the role rows
    // by that choice parameter.
    std::vector<PanelDef> pages {
        { 1, "Overhead/Room", Palette::stone, "", {}, "role" },
        { 1, "In", Palette::stone, "", { { "input", "Input", "" } }, "" },
        { 1, "Coast", Palette::blue, "eqOn", { { "west", "West", "" }, { "east", "East", "" } }, "" },
        { 1, "Rockies", Palette::red, "rockiesOn", { { "rockies", "Rockies", "" }, { "rockiesComp", "Comp", "" } }, "" },
        { 1, "Kansas", Palette::amber, "dynOn", { { "kansas", "Kansas", "" }, { "kansasLift", "Lift", "" } }, "" },
        { 1, "Mississippi", Palette::blue, "misOn",
          { { "mississippi", "Mississippi", "" }, { "valley", "Valley", "" } }, "" },
        { 1, "Blue Ridge", Palette::green, "ridgeOn", { { "blueRidge", "Blue Ridge", "" }, { "air", "Air", "" } }, "" },
        { 2, "Harsh", Palette::amber, "harshOn", { { "harsh", "Harsh", "" }, { "wash", "Wash", "" } }, "" },
        { 2, "Glue", Palette::red, "glueOn", { { "glue", "Glue", "" } }, "" },
        { 2, "Duck", Palette::violet, "duckOn",
          { { "duckSnare", "Snare", "" }, { "duckKick", "Kick", "" }, { "duckRel", "Release", "" } }, "" },
        { 2, "Hit", Palette::amber, "transOn",
          { { "dynamite", "Dynamite", "" }, { "violence", "Violence", "" }, { "slam", "Slam", "" } }, "" },
        { 2, "America", Palette::red, "ameOn", { { "america", "America", "flag" } }, "" },
        { 2, "Out", Palette::stone, "limOn",
          { { "output", "Level", "" }, { "ceiling", "Ceiling", "" }, { "mix", "Mix", "" } }, "" },
        { 3, "EQ Fine", Palette::blue, "", { { "steep", "Steep", "" }, { "bend", "Bend", "" } }, "" },
        { 3, "Kansas Fine", Palette::amber, "",
          { { "kansasFreq", "Freq", "" }, { "compAtk", "Attack", "" }, { "compRel", "Release", "" },
            { "compRatio", "Ratio", "" } },
          "" },
        { 3, "Glue Fine", Palette::red, "", { { "glueAtk", "Attack", "" }, { "glueRel", "Release", "" } }, "" },
        { 3, "Stereo", Palette::stone, "monoLowOn", { { "nasa", "Nasa", "nasa" } }, "" },
        { 3, "Grit", Palette::amber, "gritOn", { { "drive", "Drive", "" } }, "" },
        { 3, "Sat TX", Palette::violet, "satOn", { { "satSlot", "Link", "slot" } }, "" },
        { 3, "Center", Palette::green, "centerOn", {}, "" },
        { 3, "Sync", Palette::green, "syncOn", {}, "" },
    };

    // The role row needs room for its two words.
    pages.front().extraWeight = 1.25f;
    return pages;
}

// Hovering a source knob lights what it acts on: knobs by id, whole panels by "#" + title.
std::vector<Vaikutus> overheadHoverRules()
{
    // Links run one way. "slam" lights the Glue panel, but nothing lights Slam back, and a knob
    // with no entry, such as "ceiling", lights nothing. Each target matches a knob id or a "#"
    // panel title from the pages exactly.
    return {
        { "west", { "steep", "rockies", "#Rockies" } },
        { "east", { "air", "#Blue Ridge" } },
        { "steep", { "west" } },
        { "rockies", { "rockiesComp", "west", "#Kansas" } },
        { "rockiesComp", { "rockies", "compAtk", "compRel", "compRatio" } },
        { "kansas", { "kansasLift", "kansasFreq", "compAtk", "compRel", "compRatio", "#Duck" } },
        { "kansasLift", { "kansas", "kansasFreq" } },
        { "kansasFreq", { "kansas", "kansasLift" } },
        { "compAtk", { "kansas", "rockiesComp" } },
        { "compRel", { "kansas", "rockiesComp" } },
        { "compRatio", { "kansas", "rockiesComp" } },
        { "mississippi", { "valley", "bend", "harsh" } },
        { "valley", { "mississippi", "bend" } },
        { "bend", { "mississippi", "valley" } },
        { "blueRidge", { "air", "harsh", "#Harsh" } },
        { "air", { "blueRidge", "east", "wash" } },
        { "harsh", { "blueRidge", "wash" } },
        { "wash", { "air", "harsh" } },
        { "drive", { "harsh", "#Glue" } },
        { "glue", { "glueAtk", "glueRel", "#Hit" } },
        { "glueAtk", { "glue" } },
        { "glueRel", { "glue" } },
        { "duckSnare", { "duckRel", "#Sync", "#Center" } },
        { "duckKick", { "duckRel", "west", "#Rockies" } },
        { "duckRel", { "duckSnare", "duckKick" } },
        { "dynamite", { "violence" } },
        { "violence", { "dynamite", "wash" } },
        { "slam", { "#Glue" } },
        { "america", { "#Rockies", "#Mississippi", "#Blue Ridge" } },
        { "nasa", { "#Out", "#Center" } },
        { "input", { "#Glue", "#Grit" } },
        { "output", { "ceiling", "mix" } },
        { "mix", { "output", "#Out" } },
    };
}

// Seven macros each list two knob curves, except Width, which carries a single nasa entry. Lights
// are drawn over the screen.
easy::Maaritys overheadEasyDefinition()
{
    easy::Maaritys def;
    def.title = "Overhead tone";
    // The fifth and last fields hold switch ids, and only Body and Crush fill the last one. Body's
    // knobs sit in the Rockies and Kansas panels, switched by rockiesOn and dynOn. Crush's slam is
    // in the Hit panel, under transOn, and its glue is in the Glue panel, under glueOn.
    def.macros = {
        { "Body", "drum weight", Palette::red, { curve ("rockies", 0.0f, 5.0f), curve ("kansasLift", 0.0f, 6.0f) },
          "rockiesOn", "How much of the drums' weight the overheads carry.", "dynOn" },
        { "Clank", "Mississippi cut", Palette::blue,
          { curve ("mississippi", 0.0f, 14.0f), curve ("valley", 0.0f, 6.0f) }, "misOn",
          "Cuts the clank and the boxy midrange. The Mississippi shape on the screen lights up as you cut.", "" },
        { "Air", "Blue Ridge", Palette::green, { curve ("blueRidge", 0.0f, 8.0f), curve ("air", 0.0f, 6.0f) },
          "ridgeOn", "Lifts the cymbals and opens the air above them.", "" },
        { "Smooth", "no harshness", Palette::amber, { curve ("harsh", 0.0f, 12.0f), curve ("wash", 0.0f, 6.0f) },
          "harshOn", "Holds the harsh cymbal moments and the wash down only when they happen.", "" },
        { "Crush", "glue + slam", Palette::amber, { curve ("slam", 0.0f, 70.0f), curve ("glue", 0.0f, 10.0f) },
          "transOn", "Squeezes the kit together. Up is the crushed, loud American overhead.", "glueOn" },
        { "Duck", "kick + snare out", Palette::violet,
          { curve ("duckSnare", 0.0f, 10.0f), curve ("duckKick", 0.0f, 8.0f) }, "duckOn",
          "Pulls the overheads down when the kick and the snare hit, so the close mics stay in front. Needs them "
          "linked.",
          "" },
        { "Width", "stereo", Palette::stone, { { "nasa", 0.0f, 0.0f, true, false } }, "",
          "Stereo width. 5 is as recorded, 0 is mono.", "" },
    };

    // Only the named lights are drawn; the others ride along for the screen's close-ups.
    def.lights = {
        { 3, "", { 0.8f, 0.1f }, 0.03f, "west", { 0.04f, 0.3f }, "eqOn", "" },
        { 0, "rockies", { 0.7f, 0.24f }, 0.05f, "", { 0.0f, 1.0f }, "rockiesOn", "" },
        { 0, "kansasLift", { 0.6f, 0.4f }, 0.05f, "", { 0.0f, 1.0f }, "dynOn", "Kansas" },
        { 0, "mississippi", { -1.1f, 0.6f }, 0.045f, "", { 0.0f, 1.0f }, "misOn", "Mississippi" },
        { 0, "blueRidge", { 0.7f, 0.77f }, 0.05f, "", { 0.0f, 1.0f }, "ridgeOn", "" },
        { 1, "air", { 0.6f, 0.9f }, 0.03f, "", { 0.0f, 1.0f }, "ridgeOn", "" },
        { 2, "america", { 0.22f, 0.22f }, 0.06f, "", { 0.0f, 1.0f }, "ameOn", "" },
        { 1, "america", { 0.22f, 0.78f }, 0.06f, "", { 0.0f, 1.0f }, "ameOn", "" },
    };
    return def;
}

// The easy view's own panels. The constructor also looks for a role row among the easy view's
// extra modules.
std::vector<PanelDef> overheadEasyPanels()
{
    return {
        { 0, "Overhead/Room", Palette::stone, "", {}, "role" },
        { 0, "Level", Palette::stone, "", { { "input", "Input", "" }, { "output", "Level", "" }, { "mix", "Mix", "" } }, "" },
        { 0, "America", Palette::red, "ameOn", { { "america", "America", "flag" } }, "" },
    };
}
} // namespace

//==============================================================================
const HelpTexts& OverheadEditor::overheadHelpTexts()
{
    // Built once on first use and returned by reference. definition stores pointers to this table,
    // so it has to outlive every editor, which a function-local static does.
    static const HelpTexts texts {
        { "input", "Trim before the chain. Set it so the loudest hits reach the top of the IN meter." },
        { "west", "West Coast: high-pass for the low end. Low keeps the whole kit in the overheads, high = cymbals only." },
        { "east", "East Coast: low-pass for the very top; lower rounds off the air." },
        { "steep", "Makes the West Coast high-pass twice as steep for a cleaner low cut." },
        { "rockies", "Resting lift of a wide low-mid hump: shell weight in the overheads between hits." },
        { "rockiesComp", "How much the Rockies hump ducks on hits: the shells sit back while the cymbals stay." },
        { "kansas", "How much the mid band ducks on hits: the midrange compression that calms snare and tom body." },
        { "kansasLift", "Resting lift of the Kansas mid band between hits." },
        { "kansasFreq", "Centre of the Kansas mid band: lower for the drum body, higher for the boxy upper mids." },
        { "compAtk", "Attack of the Rockies and Kansas dynamics: slower lets more of the hit through." },
        { "compRel", "Release of the Rockies and Kansas dynamics: shorter lets the bands come back sooner after a hit." },
        { "compRatio", "Ratio of the Rockies and Kansas dynamics: higher grips the loudest hits harder." },
        { "mississippi", "Narrow deep cut of the cymbal clank in the upper mids; a ride bell can sit right here. Loudness is kept." },
        { "valley", "Wide gentle cut below Mississippi: takes the boxy midrange out. Loudness is kept." },
        { "bend", "Shifts both Mississippi cuts up or down (semitones): move them off a ride bell that sits in the cut." },
        { "blueRidge", "Lift of the upper presence: cymbal shine and the stick on the snare." },
        { "air", "High shelf for the very top: the air above the cymbals." },
        { "harsh", "Dynamic cut of the harsh presence, only on loud hits; quiet hits keep their shimmer." },
        { "wash", "Slow dynamic cut of the wash: tames crash and blast roar without dulling single hits." },
        { "drive", "Tube saturation for grit and density. 0 = clean." },
        { "glue", "Bus-style compressor (API 2500 model), slow attack, quick release: how much the loudest hits give." },
        { "glueAtk", "Glue attack: slower lets the stick through before it grips." },
        { "glueRel", "Glue release: quicker lets the kit breathe between hits, slower holds it down." },
        { "duckSnare", "How much the Snare plugin's hits duck the whole overhead: the snare feels big, the cymbals breathe." },
        { "duckKick", "How much the kick ducks only the low end of the overheads, so the kick mic owns the bottom." },
        { "duckRel", "How fast the overheads come back after a snare or kick duck." },
        { "dynamite", "Sharpens the attack: more stick, more point on every hit." },
        { "violence", "Shapes the cymbal tail: plus = longer wash, minus = tighter." },
        { "slam", "Adds a heavily crushed parallel copy under the overheads: density without losing the hits." },
        { "america", "One knob for the American overhead: mud down, bite up, air on top." },
        { "nasa", "Stereo width of the overhead pair: halfway = as recorded, lower narrows, higher widens the sides." },
        { "satSlot", "Which Satellite link this pair transmits on (1-8) so other plugins can remove overhead bleed." },
        { "output", "Output level of the processed sound, before the ceiling." },
        { "ceiling", "Limiter ceiling: nothing leaves the plugin above this, dry mix included." },
        { "mix", "Dry/wet blend of the whole plugin; 100 = fully processed." },
        { "eqOn", "Switches the EQ in or out: Coast, the resting lifts, Mississippi, Blue Ridge, Air and America." },
        { "dynOn", "Switches the dynamics in or out: Rockies Comp, Kansas, Harsh and Wash." },
        { "gritOn", "Switches the Grit tube in or out." },
        { "glueOn", "Switches the Glue compressor in or out." },
        { "duckOn", "Switches the snare and kick Duck in or out." },
        { "transOn", "Switches Dynamite and Violence in or out. Slam has no switch: turn it to 0." },
        { "monoLowOn", "Folds the low end of the stereo pair to mono; the width above stays." },
        { "centerOn", "Lines left and right of the pair up with each other on snare hits, so the snare lands in the centre." },
        { "satOn", "Switches the Satellite transmitter in or out. It never changes this channel's own sound." },
        { "syncOn", "Lines the overheads up in time with the Snare plugin automatically; flips polarity if that sums better." },
        { "limOn", "Switches the Out stage in or out: off = Level, Ceiling and Mix are neutral, limiter bypassed." },
        { "role", "Overhead keeps everything as before. Room retunes the same knobs for room mics, Slam as the smash." },
        { "#Overhead/Room", "Which mic this is. Switching applies that mode's starting settings; old projects open as Overhead." },
        { "#In", "Input trim." },
        { "#Coast", "The two coasts are the filters: West Coast cuts the low end, East Coast the very top." },
        { "#Rockies", "Wide low-mid hump: shell weight between hits, ducked on hits by Comp." },
        { "#Kansas", "The mid band: Kansas compresses it on hits, Lift raises it between them." },
        { "#Mississippi", "Two cuts in the upper mids: Mississippi narrow and deep, Valley wide and gentle. Loudness kept." },
        { "#Blue Ridge", "The top: Blue Ridge lifts the presence, Air the very top." },
        { "#Harsh", "Dynamic cuts only when they are needed: Harsh on loud harsh hits, Wash on the cymbal roar." },
        { "#Glue", "Bus-style compressor that holds the kit together on the loudest hits." },
        { "#Duck", "The Snare and Kick plugins duck the overheads automatically: snare the whole, kick only the lows." },
        { "#Hit", "Transient shaping: Dynamite sharpens the attack, Violence shapes the tail, Slam adds parallel crush." },
        { "#America", "One knob for the American overhead: mud down, bite up, air on top." },
        { "#Out", "Output stage: Level, limiter Ceiling and dry/wet Mix. Off bypasses the whole stage." },
        { "#EQ Fine", "West Coast steepness, and Bend, which moves both Mississippi cuts." },
        { "#Kansas Fine", "Kansas band centre, and the attack, release and ratio shared with Rockies Comp." },
        { "#Glue Fine", "Attack and release of the Glue compressor." },
        { "#Stereo", "Stereo image of the pair: Nasa sets the width, the switch folds the lows to mono." },
        { "#Grit", "Tube saturation for grit and density." },
        { "#Sat TX", "Transmits the raw overhead on a Satellite link so other plugins can remove bleed. No sound change." },
        { "#Center", "Aligns left and right of the pair on snare hits so the snare sits dead centre." },
        { "#Sync", "Automatic time alignment with the Snare plugin (the hub)." },
        { "rockiesOn", "Switches the Rockies hump in or out." },
        { "misOn", "Switches Mississippi and Valley in or out." },
        { "ridgeOn", "Switches Blue Ridge and Air in or out." },
        { "harshOn", "Switches Harsh and Wash in or out." },
        { "ameOn", "Switches America in or out." },
    };
    return texts;
}

const HelpTexts& OverheadEditor::roomHelpTexts()
{
    // Built once on first call from the overhead texts, with the Room entries laid over them.
    static const HelpTexts texts = []
    {
        // A copy, so the overhead table itself stays unchanged.
        auto room = overheadHelpTexts();
        // Every key here also exists in the overhead table, so each assignment replaces a text and
        // all other keys keep their overhead wording.
        const std::pair<const char*, const char*> replaced[] = {
            { "slam", "Room smash: crushes the hits and lifts the room between them, the American rock room. 100 = all in." },
            { "#Hit", "Transient shaping: Dynamite sharpens the attack, Violence shapes the tail, Slam is the room smash." },
            { "drive", "Tube grit after the smash: the overdriven room. 0 = clean." },
            { "#Grit", "Tube grit after the room smash." },
            { "gritOn", "Switches the Grit tube in or out; in Room it sits after the smash." },
            { "america", "One knob for the American room: mud down, bite in the mids, no extra air." },
            { "#America", "One knob for the American room: mud down, bite in the mids, no extra air." },
            { "syncOn", "Lines the room mics up with the Snare plugin. Off keeps the room's natural delay (Room default)." },
            { "duckSnare", "How much the Snare plugin's hits duck the room. Room default is 0: the smash does the work." },
            { "duckKick", "How much the kick ducks only the low end of the room. Room default is 0." },
            { "glue", "Bus-style compressor before the smash. Room default is 0: the smash is the glue." },
            { "west", "West Coast: high-pass for the low end of the room mics; low keeps the kick in the room." },
            { "east", "East Coast: low-pass for the very top; the smash lifts hiss, so the room sits lower." },
            { "wash", "Slow dynamic cut of the wash: keeps the smashed cymbal roar in check without cutting the tail." },
            { "#In", "Input trim. Room: the room mic pair or a single room mic." },
            { "satSlot", "Which Satellite link this room transmits on (1-8); Room default is 3, Overhead uses 2." },
            { "#Sat TX", "Transmits the raw room mic on a Satellite link so other plugins can remove bleed. No sound change." },
        };

        for (const auto& [key, text] : replaced)
            room[key] = text;

        return room;
    }();
    return texts;
}

const std::vector<OverheadEditor::PresetValue>& OverheadEditor::roomPresetTable()
{
    // The Room role's starting values, in each parameter's plain range; applyRolePreset normalises
    // them. Choosing Overhead resets exactly these 20 parameters to their defaults, and every
    // other knob keeps its value across a role switch.
    static const std::vector<PresetValue> table {
        { "west", 40.0f },      { "east", 11000.0f }, { "kansas", 6.0f },    { "kansasFreq", 300.0f },
        { "rockies", 0.0f },    { "mississippi", 3.0f }, { "blueRidge", 2.0f }, { "harsh", 6.0f },
        { "wash", 3.0f },       { "air", 0.0f },      { "glue", 0.0f },      { "duckSnare", 0.0f },
        { "duckKick", 0.0f },   { "violence", 20.0f }, { "slam", 70.0f },    { "america", 5.0f },
        { "gritOn", 1.0f },     { "drive", 30.0f },   { "syncOn", 0.0f },    { "satSlot", 3.0f },
    };
    return table;
}

void OverheadEditor::applyRolePreset (int choice)
{
    // Choice 1 is Room, where each id gets its table value normalised by its own range. Any other
    // choice puts the parameter's default, which is already normalised as setValueNotifyingHost
    // expects.
    for (const auto& [id, value] : roomPresetTable())
    {
        // The lookup goes through the processor's parameter tree and gives null for an id the tree
        // does not hold.
        auto* param = processor.parameters.getParameter (id);

        // Ids the processor lacks are skipped, so the rest of the table is still applied.
        if (param == nullptr)
            continue;

        const float target = choice == 1 ? param->convertTo0to1 (value) : param->getDefaultValue();
        // Each write gets its own gesture, so the host records it as a user change, for example
        // when writing automation.
        param->beginChangeGesture();
        param->setValueNotifyingHost (target);
        param->endChangeGesture();
    }
}

//==============================================================================
ChannelEditorDef OverheadEditor::definition (OverheadProcessor& p)
{
    ChannelEditorDef def;
    def.title = "OVERHEAD CHANNEL";
    // The SUPER EASY view is narrower than the normal one, and the deep view is taller.
    def.normalSize = { 1676, 468 };
    def.deepSize = { 1676, 611 };
    def.easySize = { 1356, 468 };
    // The pages, hover rules and easy panels are built fresh for each editor; the help tables are
    // shared statics.
    def.panels = overheadPages();
    def.hoverRules = overheadHoverRules();
    def.help = &overheadHelpTexts();
    def.roleParam = "role";
    // Overhead comes first and Room second, matching applyRolePreset, where choice 1 means Room.
    // Both entries point at the static help tables.
    def.roles = { { "OVERHEAD CHANNEL", &overheadHelpTexts() }, { "ROOM CHANNEL", &roomHelpTexts() } };
    def.easyView = overheadEasyDefinition();
    def.easyPanels = overheadEasyPanels();

    def.strip.label = "KANSAS";
    def.strip.labelWidth = 44;
    // The bars capture the processor by reference and poll its atomics with relaxed loads, so the
    // processor must outlive the editor. The first bar shows the larger of the Rockies and Kansas
    // reductions, the second the deeper of the two ducks.
    def.strip.bars = {
        { Palette::amber, 12.0f, 0.1f,
          [&p] { return std::max (p.rockiesBand.reductionDb.load (std::memory_order_relaxed),
                                  p.kansasBand.reductionDb.load (std::memory_order_relaxed)); } },
        { Palette::violet, 12.0f, 0.1f,
          [&p] { return std::max (p.snareDuck.publishedDb.load (std::memory_order_relaxed),
                                  p.kickDuck.publishedDb.load (std::memory_order_relaxed)); } },
    };
    // The dots show whether the last block's snare and kick keys were read from the link;
    // processChain stores both flags once per block.
    def.strip.dots = { [&p] { return p.snareLinked.load (std::memory_order_relaxed); },
                       [&p] { return p.kickLinked.load (std::memory_order_relaxed); } };

    def.satelliteLabel = "TX";
    // The TX label shows the transmitter's current slot, read through the processor.
    def.satelliteSlot = [&p] { return (int32_t) p.getTransmitter().getSlot(); };
    // The editor gets the same sync object whose alignment delays processChain runs.
    def.sync = &p.sync;

    HeaderLamp center;
    // The lamp polls the centre analyser's state, which setCenterTargets puts back to noReference
    // whenever the centring is off.
    center.lamp = std::make_unique<CenterLamp> ([&p] { return p.centerAnalyser.state.load (std::memory_order_relaxed); });
    center.width = 96;
    // Moved in, so def.lamps takes over the lamp's unique_ptr.
    def.lamps.push_back (std::move (center));
    return def;
}

OverheadEditor::OverheadEditor (OverheadProcessor& p) : ChannelEditor (p, definition (p))
{
    // The definition adds a single lamp, the CenterLamp, so the front lamp is cast back to that
    // type.
    centerLamp = dynamic_cast<CenterLamp*> (lamps.front().lamp.get());

    // Both role rows, the page's and the SUPER EASY view's, put the role's starting settings.
    std::vector<Module*> panels = modulePointers (page1);

    // The easy view's extra modules join the page's, so a role row in either view gets the
    // handler.
    for (auto& panel : easyView->extraModules)
        panels.push_back (panel.get());

    // Any module whose choice parameter is "role" and that has a choice row writes the role's
    // starting settings when the choice changes.
    for (auto* panel : panels)
        if (panel->choiceParam == "role" && panel->choiceRow != nullptr)
            panel->choiceRow->onChange = [this] (int choice) { applyRolePreset (choice); };
}

OverheadEditor::~OverheadEditor() = default;

// The kick's editor in-process and headless: its views and sizes at the kick's width, its
// content (panels, hover rules, help texts, SUPER EASY definition) and what its header reads.

#include "plugins/kick/KickEditor.h"
#include "plugins/kick/KickProcessor.h"
#include "tests/plugins/frame/EditorChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace
{
using View = ChannelEditor::View;

// The fixture joins gtest with EditorOnProcessor. Only panels() and visible() are defined here;
// open(), state(), panel(), knob(), value(), setValue(), clickSwitch() and the processor member
// are used unqualified below and come from that base or the included checks.
struct KickEditorTest : ::testing::Test, EditorOnProcessor<KickProcessor, KickEditor>
{
    // Flattens the open editor's pages into one list of modules, so the hover test can scan every
    // panel and knob for highlights in a single loop.
    std::vector<Module*> panels() { return pagePanels (*editor); }
    static int visible (const ChannelEditor::Page& page) { return visiblePanels (page); }
};

// Looks up a help text by key and decodes it from UTF-8. Every tooltip check compares against
// this, so a key with no text fails inside at() instead of passing as an empty string.
juce::String text (const juce::String& key)
{
    return juce::String::fromUTF8 (KickEditor::helpTexts().at (key));
}
} // namespace

// Each step clicks one header button, or none for the editor as opened, then checks view, size,
// constrainer limits, visible panels per page and the stored flag. The tabled limits are the size
// times 0.6 and 2.2, rounded: 1456 wide gives 874 and 3203, and 611 high gives 367 and 1344.
TEST_F (KickEditorTest, ViewsSwitchWithTheKickSizesLimitsAndTheStoredFlag)
{
    auto& e = open();
    EXPECT_EQ (e.title, "KICK CHANNEL");

    struct Step
    {
        // The button clicked before the checks; null checks the state right after open().
        juce::ToggleButton* click; // null: as opened
        View view;
        int w, h;
        int minW, minH, maxW, maxH;
        // How many DEEP panels are visible: 7 in DEEP, 0 otherwise.
        int deepShown;
        // Expected value of "uiNakyma" in the state after the step: 1 only while SUPER EASY shows.
        int easyFlag;
    };

    // Order matters. Steps four and five check that SUPER EASY and DEEP jump straight into each
    // other. The last step checks that a second DEEP click falls back to NORMAL rather than SUPER
    // EASY.
    const Step steps[] = {
        { nullptr, View::easy, 1356, 468, 814, 281, 2983, 1030, 0, 1 }, // a new instance opens in SUPER EASY
        { &e.easyButton, View::normal, 1456, 468, 874, 281, 3203, 1030, 0, 0 },
        { &e.deepButton, View::deep, 1456, 611, 874, 367, 3203, 1344, 7, 0 },
        { &e.easyButton, View::easy, 1356, 468, 814, 281, 2983, 1030, 0, 1 }, // SUPER EASY closes DEEP
        { &e.deepButton, View::deep, 1456, 611, 874, 367, 3203, 1344, 7, 0 }, // DEEP leaves it in one step
        { &e.deepButton, View::normal, 1456, 468, 874, 281, 3203, 1030, 0, 0 },
    };

    for (size_t i = 0; i < std::size (steps); ++i)
    {
        const auto& s = steps[i];

        // Switching goes through the button itself, so the editor's click handling is what is
        // tested, not showView().
        if (s.click != nullptr)
            clickSwitch (*s.click);

        const bool easy = s.view == View::easy;
        const auto* c = e.getConstrainer();
        EXPECT_EQ (e.currentView(), s.view) << i;
        EXPECT_EQ (e.getWidth(), s.w) << i;
        EXPECT_EQ (e.getHeight(), s.h) << i;
        EXPECT_EQ (c->getMinimumWidth(), s.minW) << i;
        EXPECT_EQ (c->getMinimumHeight(), s.minH) << i;
        EXPECT_EQ (c->getMaximumWidth(), s.maxW) << i;
        EXPECT_EQ (c->getMaximumHeight(), s.maxH) << i;
        // The ratio must equal the current view's w/h exactly, e.g. 1456/611 in DEEP, so a host
        // resize keeps that view's proportions.
        EXPECT_DOUBLE_EQ (c->getFixedAspectRatio(), (double) s.w / (double) s.h) << i;
        EXPECT_EQ (visible (e.page1), easy ? 0 : 4) << i;
        EXPECT_EQ (visible (e.page2), easy ? 0 : 6) << i;
        EXPECT_EQ (visible (e.deepPage), s.deepShown) << i;
        EXPECT_EQ (e.easyView->isVisible(), easy) << i;
        // Reads the flag back from the processor's state, where it must already be stored after
        // each switch.
        EXPECT_EQ ((int) state()["uiNakyma"], s.easyFlag) << i;
        // The canvas covers the whole editor at every size, with no margin.
        EXPECT_EQ (e.canvas.getBounds(), juce::Rectangle<int> (0, 0, s.w, s.h)) << i;
    }
}

// Zoom is stored before open(), so the first size is already doubled. Every view is exactly twice
// its zoom-one size, 1456 x 611 becoming 2912 x 1222. Switching views leaves uiSkaala at 2.
TEST_F (KickEditorTest, ZoomTwoDoublesEveryView)
{
    state().setProperty ("uiSkaala", 2.0, nullptr);
    auto& e = open();

    struct Step { View view; int w, h; };
    const Step steps[] = { { View::easy, 2712, 936 }, { View::normal, 2912, 936 }, { View::deep, 2912, 1222 },
                           { View::easy, 2712, 936 } };

    for (const auto& s : steps)
    {
        e.showView (s.view);
        EXPECT_EQ (e.getWidth(), s.w) << (int) s.view;
        EXPECT_EQ (e.getHeight(), s.h) << (int) s.view;
        EXPECT_DOUBLE_EQ ((double) state()["uiSkaala"], 2.0);
    }
}

// Checked at zoom one in NORMAL and DEEP only. Header controls must not move when DEEP opens; only
// the third row grows, from 29 px collapsed to 132 px.
TEST_F (KickEditorTest, HeaderAndRowsStandWhereTheKickWidthPutsThem)
{
    auto& e = open();
    using R = juce::Rectangle<int>;

    // The rows' panels span 18 .. 1438.
    const auto rowSpan = [] (const ChannelEditor::Page& page)
    {
        // Only the first and last panels are joined, so the span covers a row only while each page
        // keeps its panels in left-to-right order.
        return page.front()->getBounds().getUnion (page.back()->getBounds());
    };

    for (const auto view : { View::normal, View::deep })
    {
        e.showView (view);
        const int v = (int) view;
        EXPECT_EQ (e.meter.getBounds(), R (1170, 34, 268, 62)) << v;
        EXPECT_EQ (e.meterSourceButton.getBounds(), R (1068, 59, 76, 24)) << v;
        EXPECT_EQ (e.deepButton.getBounds(), R (964, 59, 86, 24)) << v;
        EXPECT_EQ (e.easyButton.getBounds(), R (822, 59, 124, 24)) << v;
        EXPECT_EQ (e.bypassButton.getBounds(), R (722, 59, 82, 24)) << v;
        EXPECT_EQ (e.satelliteLamp->getBounds(), R (954, 31, 190, 22)) << v;
        EXPECT_EQ (e.syncLamp->getBounds(), R (862, 31, 84, 22)) << v;
        EXPECT_EQ (e.easyView->getBounds(), R (18, 135, 1420, 275)) << v;
        EXPECT_EQ (e.statusBox(), R (722, 86, 422, 12)) << v;
        EXPECT_EQ (e.stripBox().toNearestInt(), R (1170, 99, 268, 9)) << v;

        struct Row { const ChannelEditor::Page* page; int y, h; };
        // Rows start 143 px apart (135, 278, 421): a 132 px row plus an 11 px gap.
        const Row rows[] = { { &e.page1, 135, 132 }, { &e.page2, 278, 132 },
                             { &e.deepPage, 421, view == View::deep ? 132 : 29 } };

        for (const auto& r : rows)
        {
            const auto span = rowSpan (*r.page);
            EXPECT_EQ (span.getX(), 18) << v;
            // The left edge must be exact, while the right edge, 1420 px further on, may be one
            // pixel off.
            EXPECT_NEAR (span.getRight(), 1438, 1) << v;
            EXPECT_EQ (span.getY(), r.y) << v;
            EXPECT_EQ (span.getHeight(), r.h) << v;
        }
    }
}

// definition() builds the content from the processor alone, so counts and references are checked
// before any editor exists. unknownReferences lists every id the content names that the parameter
// tree lacks.
TEST_F (KickEditorTest, EveryReferenceOfTheContentExistsAndEveryControlHasItsText)
{
    const auto def = KickEditor::definition (processor);
    EXPECT_TRUE (unknownReferences (def, processor.parameters).isEmpty())
        << unknownReferences (def, processor.parameters).joinIntoString ("\n");

    EXPECT_EQ (def.panels.size(), 17u);
    EXPECT_EQ (def.hoverRules.size(), 31u);
    EXPECT_EQ (KickEditor::helpTexts().size(), 64u);
    EXPECT_EQ (def.easyView.macros.size(), 7u);
    EXPECT_EQ (def.easyView.lights.size(), 6u);

    auto& e = open();
    EXPECT_EQ (e.page1.size(), 4u);
    EXPECT_EQ (e.page2.size(), 6u);
    EXPECT_EQ (e.deepPage.size(), 7u);

    // Every knob found its parameter, and every panel, knob and switch of the pages its text.
    std::set<juce::String> knobIds;

    for (const auto& p : def.panels)
    {
        auto* m = panel (p.title);
        ASSERT_NE (m, nullptr) << p.title;
        ASSERT_EQ (m->knobs.size(), p.knobs.size()) << p.title;
        // Panel texts are keyed by "#" plus the title, knob texts by parameter id, and switch
        // texts by the panel's onParam.
        EXPECT_EQ (m->getTooltip(), text ("#" + p.title)) << p.title;

        for (auto& k : m->knobs)
        {
            EXPECT_EQ (k->getTooltip(), text (k->paramId)) << k->paramId;
            knobIds.insert (k->paramId);
        }

        // A panel has a switch button exactly when its definition names an onParam; the loop below
        // then checks that switch's text.
        EXPECT_EQ (m->switchButton != nullptr, p.onParam.isNotEmpty()) << p.title;

        if (m->switchButton != nullptr)
        {
            EXPECT_EQ (m->switchButton->getTooltip(), text (p.onParam)) << p.title;
        }
    }

    // Every knob but four is the source of exactly one rule; those four light nothing.
    std::map<juce::String, int> sources;

    for (const auto& rule : def.hoverRules)
        ++sources[rule.source];

    // Only knobs on the pages are checked, so a rule whose source is not such a knob goes
    // unchecked. sources[id] inserts zero for an id with no rule, which is what the four quiet
    // knobs must read.
    for (const auto& id : knobIds)
    {
        const bool quiet = id == "input" || id == "ceiling" || id == "gateRange" || id == "gateHold";
        EXPECT_EQ (sources[id], quiet ? 0 : 1) << id;
    }

    // "bypass" is the header's button, "blast" is not shown: every other parameter has a knob or a switch.
    for (auto* param : processor.getParameters())
    {
        // A parameter counts as shown if a knob carries its id or some panel uses it as its switch
        // or choice parameter.
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID();
        const bool shown = knobIds.count (id) > 0 || std::any_of (def.panels.begin(), def.panels.end(), [&] (auto& p) {
                               return p.onParam == id || p.choiceParam == id;
                           });
        EXPECT_EQ (shown, id != "bypass" && id != "blast") << id;
    }
}

// Exact strings pin the wording, so any edit to a help text must be made here too.
TEST_F (KickEditorTest, HelpTextsReachTheirControlsWordForWord)
{
    auto& e = open();

    EXPECT_EQ (panel ("Sync")->knobs.size(), 0u);
    EXPECT_EQ (panel ("Sync")->getTooltip(), "Automatic time alignment with the Snare plugin (the hub).");
    EXPECT_EQ (panel ("Sync")->switchButton->getTooltip(),
               "Lines the kick up in time with the Snare plugin automatically; flips polarity if that sums better.");
    EXPECT_EQ (panel ("Gate")->getTooltip(), "Downward expander relative to the loudest hit: bleed goes down between "
                                             "kicks. Off by default; switch it on to use it.");
    EXPECT_EQ (knob ("click")->getTooltip(), "Beater click made from the kick's own body through a tube: the attack "
                                             "this mic never captured. Above 40 it rises steeply to a full metal click.");

    // These panels have no switch of their own, so they carry no switch text either.
    for (const auto* title : { "Gate Fine", "Duck", "Texas Fine", "Click Fine", "Detail" })
        EXPECT_EQ (panel (title)->switchButton, nullptr) << title;

    // The Satellite choice row has three buttons; the middle one's text is left unchecked and only
    // its tooltip is pinned.
    const auto& row = panel ("Satellite")->choiceRow;
    ASSERT_NE (row, nullptr);
    ASSERT_EQ (row->buttons.size(), 3u);
    EXPECT_EQ (row->buttons[0]->getButtonText(), "Off");
    EXPECT_EQ (row->buttons[2]->getButtonText(), "Bleed");
    EXPECT_EQ (row->buttons[1]->getTooltip(), "Monitoring only. Sat = the linked mic as received, Bleed = what is "
                                              "being removed here, Off = normal.");

    // The SUPER EASY view's small panels: "Level" has no text of its own, its knobs and "America" do.
    auto& extra = e.easyView->extraModules;
    ASSERT_EQ (extra.size(), 2u);
    EXPECT_EQ (extra[0]->title, "Level");
    EXPECT_TRUE (extra[0]->getTooltip().isEmpty());
    ASSERT_EQ (extra[0]->knobs.size(), 3u);
    EXPECT_EQ (extra[0]->knobs[2]->getTooltip(), "Dry/wet blend of the whole plugin; 100 = fully processed.");
    EXPECT_EQ (extra[1]->title, "America");
    EXPECT_EQ (extra[1]->getTooltip(), "One knob for the American kick: low weight, box cut, top bite.");
    EXPECT_EQ (extra[1]->switchButton->getTooltip(), "Switches America in or out.");

    EXPECT_EQ (e.easyView->knobs[2]->getTooltip(),
               "Cuts the cardboard out of the kick. The Texas shape on the screen lights up as you cut.");
    EXPECT_EQ (e.easyView->knobs[6]->getTooltip(), "Keeps the snare and cymbals out of the kick channel. 0 is off.");
    // Two calls return the same address, so helpTexts() hands out one shared map rather than
    // building a new one per call.
    EXPECT_EQ (&KickEditor::helpTexts(), &KickEditor::helpTexts()); // one map for every editor of the bundle
}

// DEEP is opened so panels() reaches every panel a rule can light. Each case hovers a knob, checks
// exactly which knobs and panel titles light, then unhovers and checks nothing stays lit. A rule
// may light only panels ("knock") or nothing ("input", "gateHold").
TEST_F (KickEditorTest, HoveringLightsItsTargetsAcrossAllThreePages)
{
    auto& e = open();
    e.showView (View::deep);

    const auto lit = [&]
    {
        std::set<juce::String> knobs, titles;

        for (auto* m : panels())
        {
            if (m->highlighted)
                titles.insert (m->title);

            for (auto& k : m->knobs)
                if (k->highlighted)
                    knobs.insert (k->paramId);
        }

        return std::make_pair (knobs, titles);
    };

    struct Case { const char* source; std::set<juce::String> knobs, panels; };
    const Case cases[] = {
        { "snareDuck", { "bleed" }, { "Gate", "Sync" } },
        { "knock", {}, { "Click" } },
        { "gateThr", { "gateTail", "gateRange", "gateHold" }, { "Room" } },
        { "tune", { "thump", "scoop", "scoopPlace" }, { "Room" } },
        { "kanava", { "tune" }, { "Low", "Texas" } },
        { "input", {}, {} },
        { "gateHold", {}, {} },
    };

    for (const auto& c : cases)
    {
        auto* k = knob (c.source);
        ASSERT_NE (k, nullptr) << c.source;
        ASSERT_TRUE (k->onHover) << c.source;
        // onHover is called directly with the source id, standing for the knob's own hover event.
        k->onHover (c.source, true);
        EXPECT_EQ (lit().first, c.knobs) << c.source;
        EXPECT_EQ (lit().second, c.panels) << c.source;
        k->onHover (c.source, false);
        EXPECT_TRUE (lit().first.empty() && lit().second.empty()) << c.source;
    }

    // The small SUPER EASY panels install no hover handler at all, so hovering them lights
    // nothing.
    for (auto& m : e.easyView->extraModules)
        for (auto& k : m->knobs)
            EXPECT_FALSE (k->onHover) << m->title;
}

// Macro positions run 0 to 1, and each case reads a target's plain value within 0.06. Tune is
// linear, 50 to 130 with 90 at 0.5. Scoop (12.67 of 18 at 0.5) and Tight (40 down to -60 through
// -4.8) are not. Macro 4 drives three targets and macro 6 two.
TEST_F (KickEditorTest, MacrosMoveTheirTargetsAndSwitches)
{
    auto& e = open();
    auto& knobs = e.easyView->knobs;
    ASSERT_EQ (knobs.size(), 7u);

    struct Case { size_t macro; float position; const char* id; float expected; };
    const Case cases[] = {
        { 0, 0.5f, "tune", 90.0f },       { 0, 0.0f, "tune", 50.0f },       { 0, 1.0f, "tune", 130.0f },
        { 2, 0.0f, "scoop", 0.0f },       { 2, 0.5f, "scoop", 12.67f },     { 2, 1.0f, "scoop", 18.0f },
        { 5, 0.0f, "violence", 40.0f },   { 5, 0.5f, "violence", -4.8f },   { 5, 1.0f, "violence", -60.0f },
        { 4, 1.0f, "dynamite", 40.0f },   { 4, 1.0f, "slam", 80.0f },       { 4, 1.0f, "squeeze", 8.0f },
        { 6, 1.0f, "bleed", 100.0f },     { 6, 1.0f, "snareDuck", 12.0f },  { 3, 1.0f, "click", 75.0f },
    };

    for (const auto& c : cases)
    {
        knobs[c.macro]->mapMacroValue (c.position);
        EXPECT_NEAR (value (c.id), c.expected, 0.06f) << c.id << " at " << c.position;
    }

    // "Tight" runs backwards: at the defaults its knob sits in the middle, and up is a shorter tail.
    setValue ("violence", -4.8f);
    // bestPosition maps a target's value back to a knob position: the default -4.8 sits at 0.5,
    // and 30, a longer tail, below it.
    EXPECT_NEAR (knobs[5]->bestPosition(), 0.5f, 0.01f);
    setValue ("violence", 30.0f);
    EXPECT_LT (knobs[5]->bestPosition(), 0.5f);

    // Turning "Punch" switches both its modules on; "Bleed" has no switch to turn on.
    setValue ("transOn", 0.0f);
    setValue ("dynOn", 0.0f);
    // Synchronous notification makes the macro's switch updates land before the next lines read
    // them.
    knobs[4]->knob.setValue (0.8, juce::sendNotificationSync);
    EXPECT_GT (value ("transOn"), 0.5f);
    EXPECT_GT (value ("dynOn"), 0.5f);
    EXPECT_TRUE (knobs[6]->switches.empty());
    EXPECT_EQ (knobs[4]->title, "Punch");

    // The screen shows the "Texas" light only.
    ASSERT_EQ (e.easyView->screen.lights.size(), 1u);
    EXPECT_EQ (e.easyView->screen.lights[0].name, "Texas");
    EXPECT_EQ (e.easyView->screen.lights[0].param, "scoop");
    EXPECT_EQ (e.easyView->screen.title, "Kick tone");
}

// One gate bar: barFill at -20 fills half of 268 px, giving 134. timerCallback then copies the
// processor's gate meter into shownBars.
TEST_F (KickEditorTest, HeaderReadsTheKickGateSatelliteSlotAndSync)
{
    auto& e = open();
    EXPECT_EQ (e.strip.label, "GATE");
    ASSERT_EQ (e.strip.bars.size(), 1u);
    EXPECT_FLOAT_EQ (ChannelEditor::barFill (e.strip.bars[0], -20.0f, 268.0f), 134.0f);

    processor.gate.meter.store (-20.0f);
    e.timerCallback();
    EXPECT_FLOAT_EQ (e.shownBars[0], -20.0f);

    // The lamp watches the slot the audio thread derives from "satSlot".
    EXPECT_EQ (e.satelliteLamp->label, "RX");
    // The slot index only changes in processBlock. The lamp's zero-based index follows satSlot one
    // lower: 3 gives 2, 8 gives 7, 1 gives 0.
    processor.setPlayConfigDetails (2, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;

    for (const auto& [slot, index] : { std::pair { 3.0f, 2 }, { 8.0f, 7 }, { 1.0f, 0 } })
    {
        setValue ("satSlot", slot);
        block.clear();
        processor.processBlock (block, midi);
        EXPECT_EQ (e.satelliteLamp->slotSource(), index) << slot;
    }

    // Processing ends here; the sync values below are stored by hand and read without any block
    // running.
    processor.releaseResources();

    // Sync off shows nothing; a locked follower with the polarity flipped shows it locked and flipped.
    processor.sync.syncOn.store (false);
    EXPECT_EQ (e.syncLamp->stateSource(), 0);
    processor.sync.syncOn.store (true);
    // A state and a polarity are stored directly; the lamp's timerCallback copies them into state
    // and flipped.
    processor.sync.analyser.state.store (2);
    processor.sync.analyser.polarity.store (-1.0f);
    e.syncLamp->timerCallback();
    EXPECT_EQ (e.syncLamp->state, 2);
    EXPECT_TRUE (e.syncLamp->flipped);
}

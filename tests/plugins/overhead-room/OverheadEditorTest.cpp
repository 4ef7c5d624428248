// The overhead/room's editor in-process and headless: views and zoom, header geometry, content,
// the role switch with its starting settings, the header polls, the macros and the Center lamp.

#include "plugins/overhead-room/OverheadEditor.h"
#include "plugins/overhead-room/OverheadProcessor.h"
#include "tests/plugins/frame/EditorChecks.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

namespace
{
using View = ChannelEditor::View;

// Fixture that joins the gtest fixture with EditorOnProcessor and adds two lookups used below:
// easyPanel finds a module of the SUPER EASY view by title, and snapshot records every parameter
// so two snapshots can be compared with == to prove nothing moved.
struct OverheadEditorTest : ::testing::Test, EditorOnProcessor<OverheadProcessor, OverheadEditor>
{
    // Linear search of the SUPER EASY view's extra modules that returns the first one whose title
    // matches exactly.
    Module& easyPanel (const juce::String& title)
    {
        for (auto& m : editor->easyView->extraModules)
            if (m->title == title)
                return *m;

        // A reference cannot be empty, so a title that matches nothing throws instead; gtest then
        // fails the calling test with the exception rather than going on with a bad reference.
        throw std::runtime_error ("no easy panel");
    }

    // Every parameter's normalised value, by id.
    std::map<juce::String, float> snapshot()
    {
        std::map<juce::String, float> values;

        // Only parameters that cast to RangedAudioParameter are recorded, keyed by their ID, and
        // getValue gives the normalised 0..1 value rather than the plain one.
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                values[ranged->getParameterID()] = ranged->getValue();

        return values;
    }
};

// What the host hears from the processor, in order: "id[" and "id]" for a gesture's ends, "idv" for
// a value.
struct HostLog : juce::AudioProcessorListener
{
    // Registers in the constructor and unregisters in the destructor, so a HostLog declared in a
    // block logs only what happens while that block runs.
    explicit HostLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostLog() override { processor.removeListener (this); }

    // Turns a parameter index into an event such as "slam[", "slamv" or "slam]" by appending the
    // suffix to the parameter's ID.
    void note (int index, const char* what)
    {
        const auto* param = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
        events.push_back (param->getParameterID() + what);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { note (index, "v"); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { note (index, "["); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { note (index, "]"); }
    // Non-parameter changes are ignored so the log holds parameter traffic alone.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    std::vector<juce::String> events;
};

// A complete gesture per id, in order.
std::vector<juce::String> gesturesOf (std::initializer_list<juce::String> first,
                                     const std::vector<OverheadEditor::PresetValue>& table)
{
    // Builds the log a role click is expected to leave: the ids in first, then each table row's id
    // in table order, each expanded to begin, value, end. With { "role" } and a 20-row table that
    // is 21 ids and 63 events, starting "role[", "rolev", "role]".
    std::vector<juce::String> events;
    std::vector<juce::String> ids (first);

    for (const auto& row : table)
        ids.push_back (row.id);

    for (const auto& id : ids)
        for (const char* e : { "[", "v", "]" })
            events.push_back (id + e);

    return events;
}
} // namespace

// Walks the views at zoom 1 and 2 and checks window size, canvas scaling, resize limits, visible
// panels and the saved view and zoom, then drags the corner.
TEST_F (OverheadEditorTest, ViewsSizesAndLimitsAtScaleOneAndTwo)
{
    // w and h are the unzoomed size, min and max the constrainer's limits, and shown the visible
    // panels on page1, page2 and deepPage.
    struct Step
    {
        View view;
        int w, h, minW, minH, maxW, maxH;
        int shown[3];
    };

    // The limits work out to the unzoomed size times 0.6 and 2.2, rounded: 1676 x 0.6 = 1005.6
    // gives 1006 and 611 x 2.2 = 1344.2 gives 1344. The same limits are expected at zoom 2.
    const Step steps[] = {
        { View::easy, 1356, 468, 814, 281, 2983, 1030, { 0, 0, 0 } },
        { View::normal, 1676, 468, 1006, 281, 3687, 1030, { 7, 6, 0 } },
        { View::deep, 1676, 611, 1006, 367, 3687, 1344, { 7, 6, 8 } },
        { View::easy, 1356, 468, 814, 281, 2983, 1030, { 0, 0, 0 } }, // SUPER EASY closes DEEP
        { View::normal, 1676, 468, 1006, 281, 3687, 1030, { 7, 6, 0 } },
    };

    // The editor is reset each round so open builds a fresh one from the saved state; uiNakyma set
    // to 1 makes it start in the SUPER EASY view, which the first step asserts.
    for (const double zoom : { 1.0, 2.0 })
    {
        editor.reset();
        state().setProperty ("uiSkaala", zoom, nullptr);
        state().setProperty ("uiNakyma", 1, nullptr);
        auto& e = open();

        for (size_t i = 0; i < std::size (steps); ++i)
        {
            const auto& s = steps[i];

            if (i > 0)
            {
                // The easy button toggles: it enters SUPER EASY from any view and, when pressed in
                // SUPER EASY, leads back to the normal view, which is how steps 1 and 4 reach it.
                if (s.view == View::easy)
                    clickSwitch (e.easyButton);
                else if (s.view == View::deep)
                    clickSwitch (e.deepButton);
                else if (e.currentView() == View::easy)
                    clickSwitch (e.easyButton);
            }

            const auto where = juce::String (zoom) + " step " + juce::String ((int) i);
            ASSERT_EQ (e.currentView(), s.view) << where;
            // Only the window is scaled: at zoom 2 the normal view is 3352 by 936, while the
            // canvas keeps its 1676 by 468 bounds and carries the zoom in its transform.
            EXPECT_EQ (e.getWidth(), juce::roundToInt (s.w * zoom)) << where;
            EXPECT_EQ (e.getHeight(), juce::roundToInt (s.h * zoom)) << where;
            EXPECT_EQ (e.canvas.getBounds(), juce::Rectangle<int> (0, 0, s.w, s.h)) << where;
            EXPECT_FLOAT_EQ (e.canvas.getTransform().mat00, (float) zoom) << where;

            const auto* c = e.getConstrainer();
            EXPECT_EQ (c->getMinimumWidth(), s.minW) << where;
            EXPECT_EQ (c->getMinimumHeight(), s.minH) << where;
            EXPECT_EQ (c->getMaximumWidth(), s.maxW) << where;
            EXPECT_EQ (c->getMaximumHeight(), s.maxH) << where;
            // The fixed aspect is the unzoomed width over height, 1676 / 611 for the deep view.
            EXPECT_DOUBLE_EQ (c->getFixedAspectRatio(), (double) s.w / (double) s.h) << where;

            EXPECT_EQ (visiblePanels (e.page1), s.shown[0]) << where;
            EXPECT_EQ (visiblePanels (e.page2), s.shown[1]) << where;
            EXPECT_EQ (visiblePanels (e.deepPage), s.shown[2]) << where;
            EXPECT_EQ (e.easyView->isVisible(), s.view == View::easy) << where;
            EXPECT_EQ ((int) state()["uiNakyma"], s.view == View::easy ? 1 : 0) << where;
            EXPECT_DOUBLE_EQ ((double) state()["uiSkaala"], zoom) << where;
        }
    }

    // The host drags the corner: the aspect stays, the window keeps within its limits.
    auto& e = open();
    e.showView (View::deep);

    // The first request is 1.5 times the deep view's size, the second above the maximum and the
    // third below the minimum. Each must come out clamped to 1006..3687 wide with the aspect kept,
    // with uiSkaala following the width (2514 gives 1.5) and the canvas left at its unzoomed size.
    for (const auto& asked : { juce::Rectangle<int> (0, 0, 2514, 917), juce::Rectangle<int> (0, 0, 9000, 3000),
                               juce::Rectangle<int> (0, 0, 100, 40) })
    {
        e.setBoundsConstrained (asked);
        EXPECT_GE (e.getWidth(), 1006);
        EXPECT_LE (e.getWidth(), 3687);
        EXPECT_NEAR ((double) e.getWidth() / e.getHeight(), 1676.0 / 611.0, 0.01);
        EXPECT_NEAR ((double) state()["uiSkaala"], e.getWidth() / 1676.0, 1e-6);
        EXPECT_EQ (e.canvas.getBounds(), juce::Rectangle<int> (0, 0, 1676, 611));
    }
}

// Checks the header controls, the status box and the three panel rows in the normal and SUPER EASY
// views at zoom 1.
TEST_F (OverheadEditorTest, HeaderAndRowsStandWhereTheLayoutPutsThem)
{
    auto& e = open();
    using R = juce::Rectangle<int>;

    struct Row { View view; R meter, out, deep, easy, bypass, sat, sync, center, status; };
    // The two rows differ by exactly 320 in x, the difference between the views' widths of 1676
    // and 1356, so the header is anchored to the right edge: the meter ends 18 px short of it in
    // both.
    const Row rows[] = {
        { View::normal, { 1390, 34, 268, 62 }, { 1288, 59, 76, 24 }, { 1184, 59, 86, 24 }, { 1042, 59, 124, 24 },
          { 942, 59, 82, 24 }, { 1174, 31, 190, 22 }, { 1082, 31, 84, 22 }, { 978, 31, 96, 22 }, { 942, 86, 422, 12 } },
        { View::easy, { 1070, 34, 268, 62 }, { 968, 59, 76, 24 }, { 864, 59, 86, 24 }, { 722, 59, 124, 24 },
          { 622, 59, 82, 24 }, { 854, 31, 190, 22 }, { 762, 31, 84, 22 }, { 658, 31, 96, 22 }, { 622, 86, 422, 12 } },
    };

    for (const auto& r : rows)
    {
        e.showView (r.view);
        const int v = (int) r.view;
        const std::pair<juce::Component*, R> boxes[] = {
            { &e.meter, r.meter }, { &e.meterSourceButton, r.out }, { &e.deepButton, r.deep },
            { &e.easyButton, r.easy }, { &e.bypassButton, r.bypass }, { e.satelliteLamp.get(), r.sat },
            { e.syncLamp.get(), r.sync }, { e.centerLamp, r.center },
        };

        for (const auto& [component, box] : boxes)
            EXPECT_EQ (component->getBounds(), box) << v << " " << box.toString();

        // The status box runs from the bypass button's left (942) to the meter-source button's
        // right (1288 + 76 = 1364), 422 wide.
        EXPECT_EQ (e.statusBox(), r.status) << v;

        // The title never runs under the buttons and lamps, even in the narrow SUPER EASY view.
        EXPECT_LE (e.titleBox().getRight(), r.bypass.getX() - 18) << v;
    }

    // Rows start at 135, 278 and 421, 132 high; the role panel takes 1.25 more than the kit gives it.
    e.showView (View::deep);
    // Rows are 132 high with 11 px between them: 135 + 132 + 11 = 278 and 278 + 143 = 421.
    const int rowTops[] = { 135, 278, 421 };
    int k = 0;

    for (auto* page : { &e.page1, &e.page2, &e.deepPage })
    {
        // A page's extent is the union of its first and last panels, which must span 18 to 1658,
        // 18 px in from each side of the 1676-wide canvas.
        const auto span = page->front()->getBounds().getUnion (page->back()->getBounds());
        EXPECT_EQ (span.getY(), rowTops[k]);
        EXPECT_EQ (span.getHeight(), 132);
        EXPECT_EQ (span.getX(), 18);
        EXPECT_NEAR (span.getRight(), 1658, 1);
        ++k;
    }

    // Weights of row 1: 4.5, 1.85, 4.3, 5.5, 4.9, 6.7, 6.7 over 1640 - 6 x 11 pixels.
    EXPECT_FLOAT_EQ (moduleWeight (*panel ("Overhead/Room")), 4.5f);
    // 1574 px over a weight sum of 34.45: 4.5 x 1574 / 34.45 = 205.6 gives 206, and 1.85 x 1574 /
    // 34.45 = 84.5 gives 85.
    EXPECT_EQ (panel ("Overhead/Room")->getWidth(), 206);
    EXPECT_EQ (panel ("In")->getWidth(), 85);
    // 3.25 is the 4.5 of the page row less the 1.25 the role panel is given on top.
    EXPECT_FLOAT_EQ (moduleWeight (easyPanel ("Overhead/Room")), 3.25f); // the SUPER EASY row keeps the kit's weights
}

TEST_F (OverheadEditorTest, EveryIdUsedExistsAndEveryControlHasATooltip)
{
    // The definition is checked once with each role's help map; unknownReferences lists every id
    // it refers to that the processor's parameters lack, and the counts must be the same for both
    // maps.
    for (const auto* help : { &OverheadEditor::overheadHelpTexts(), &OverheadEditor::roomHelpTexts() })
    {
        auto def = OverheadEditor::definition (processor);
        def.help = help;
        const auto unknown = unknownReferences (def, processor.parameters);
        EXPECT_TRUE (unknown.isEmpty()) << unknown.joinIntoString ("\n");
        EXPECT_EQ (help->size(), 73u);
        EXPECT_EQ (def.panels.size(), 21u);
        EXPECT_EQ (def.hoverRules.size(), 33u);
        EXPECT_EQ (def.easyView.macros.size(), 7u);
        EXPECT_EQ (def.easyView.lights.size(), 8u);
    }

    // The Room map is the Overhead map with 17 texts replaced.
    const auto& overhead = OverheadEditor::overheadHelpTexts();
    const auto& room = OverheadEditor::roomHelpTexts();
    int replaced = 0;

    // room.at throws for a key the Room map lacks, so this also requires that the Room map holds
    // every Overhead key.
    for (const auto& [key, text] : overhead)
        replaced += juce::String (text) != juce::String (room.at (key)) ? 1 : 0;

    EXPECT_EQ (replaced, 17);

    // A fresh editor is opened for each role so that both sets of tooltips are built from the
    // start rather than switched.
    for (const int role : { 0, 1 })
    {
        editor.reset();
        setValue ("role", (float) role);
        auto& e = open();

        // Page panels and SUPER EASY extra modules together, so both views' modules are checked.
        std::vector<Module*> all = pagePanels (*editor);

        for (auto& m : e.easyView->extraModules)
            all.push_back (m.get());

        for (auto* m : all)
        {
            const auto where = juce::String (role) + " " + m->title;
            EXPECT_EQ (m->getTooltip().isEmpty(), m->title == "Level") << where; // "Level" has no text of its own

            for (auto& k : m->knobs)
            {
                EXPECT_TRUE (k->getTooltip().isNotEmpty()) << where << " " << k->paramId;
                // A knob's slider must carry the same text as the knob, and a non-null attachment
                // shows the knob is bound to a parameter.
                EXPECT_EQ (k->slider.getTooltip(), k->getTooltip()) << where;
                EXPECT_NE (k->attachment, nullptr) << where << " " << k->paramId;
            }

            if (m->switchButton != nullptr)
            {
                EXPECT_TRUE (m->switchButton->getTooltip().isNotEmpty()) << where;
                EXPECT_FALSE (m->switchButton->getTooltip().startsWith ("Switches the " + m->title + " module"))
                    << where; // every switch has its own text, none the kit's fallback
            }

            if (m->choiceRow != nullptr)
            {
                // The role buttons carry the Overhead map's "role" text even when the editor
                // opened as Room.
                for (auto& b : m->choiceRow->buttons)
                    EXPECT_EQ (b->getTooltip(), juce::String (overhead.at ("role"))) << where;
            }
        }

        for (auto& macro : e.easyView->knobs)
            EXPECT_TRUE (macro->getTooltip().isNotEmpty()) << macro->title;

        for (auto* b : { &e.bypassButton, &e.deepButton, &e.easyButton, &e.meterSourceButton })
            EXPECT_TRUE (b->getTooltip().isNotEmpty());
    }

    // The screen keeps the two lights it can draw.
    auto& e = *editor;
    // The definition lists eight lights, but the screen ends up with only these two.
    ASSERT_EQ (e.easyView->screen.lights.size(), 2u);
    EXPECT_EQ (e.easyView->screen.lights[0].name, "Kansas");
    EXPECT_EQ (e.easyView->screen.lights[1].name, "Mississippi");
    EXPECT_EQ (e.easyView->screen.title, "Overhead tone");
    // Equal addresses show that roomHelpTexts hands out the same map object on each call.
    EXPECT_EQ (&OverheadEditor::roomHelpTexts(), &room); // one map per role for every editor of the bundle
}

TEST_F (OverheadEditorTest, TheRoleSwitchChangesTitleAndTooltipsWithinOneTickAndNoParameter)
{
    const auto& overhead = OverheadEditor::overheadHelpTexts();
    const auto& room = OverheadEditor::roomHelpTexts();

    // A project saved as Room opens as Room from the first paint, and opening changes nothing.
    setValue ("role", 1.0f);
    // The snapshot is taken before the editor exists, so comparing it afterwards shows that
    // opening moves no parameter.
    auto before = snapshot();
    auto& e = open();
    EXPECT_EQ (e.shownRole(), 1);
    EXPECT_EQ (e.title, "ROOM CHANNEL");
    EXPECT_EQ (knob ("slam")->getTooltip(), juce::String (room.at ("slam")));
    EXPECT_EQ (snapshot(), before);

    struct Step { float role; const char* title; const HelpTexts* help; };
    const Step steps[] = { { 0.0f, "OVERHEAD CHANNEL", &overhead }, { 1.0f, "ROOM CHANNEL", &room },
                           { 0.0f, "OVERHEAD CHANNEL", &overhead } };

    setValue ("input", 5.0f); // a user's own setting, which no role change touches

    for (const auto& s : steps)
    {
        // Automation moves only the role; the editor follows on its next tick.
        setValue ("role", s.role);
        before = snapshot();
        // The log starts after the role is set, so it records only what the editor's tick sends;
        // the tick must send nothing.
        HostLog log (processor);
        e.timerCallback();

        EXPECT_EQ (e.title, s.title);
        EXPECT_EQ (e.shownRole(), (int) s.role);
        // The streamed front() is evaluated only when the assertion fails, so it is never taken
        // from an empty log.
        EXPECT_TRUE (log.events.empty()) << log.events.front();
        EXPECT_EQ (snapshot(), before);

        // Panel texts are keyed "#" plus the panel title, knob texts by parameter ID and the Grit
        // switch by "gritOn".
        for (auto* m : pagePanels (*editor))
            EXPECT_EQ (m->getTooltip(), juce::String (s.help->at ("#" + m->title))) << m->title;

        for (const char* id : { "slam", "drive", "west", "satSlot", "glue", "kansas" })
            EXPECT_EQ (knob (id)->getTooltip(), juce::String (s.help->at (id))) << id;

        EXPECT_EQ (panel ("Grit")->switchButton->getTooltip(), juce::String (s.help->at ("gritOn")));
        EXPECT_EQ (easyPanel ("America").getTooltip(), juce::String (s.help->at ("#America")));
    }

    EXPECT_FLOAT_EQ (value ("input"), 5.0f);
    // 25 is the Overhead value of slam in the starting settings; Room would have set 70.
    EXPECT_FLOAT_EQ (value ("slam"), 25.0f); // automation brought no starting settings
}

TEST_F (OverheadEditorTest, ARoleClickMakesOneGesturePerStartingSettingInOrder)
{
    auto& e = open();
    const auto& table = OverheadEditor::roomPresetTable();
    // input and steep, set below, are not in this table, so they show which values the click
    // leaves alone.
    ASSERT_EQ (table.size(), 20u);

    setValue ("input", -3.0f);
    setValue ("steep", 40.0f);
    auto* roleRow = panel ("Overhead/Room")->choiceRow.get();
    ASSERT_NE (roleRow, nullptr);
    ASSERT_EQ (roleRow->buttons.size(), 2u);

    {
        HostLog log (processor);
        // The handler is called directly; the host must see the role's gesture first and then one
        // complete gesture per table row, in table order.
        roleRow->buttons[1]->onClick(); // "Room"
        EXPECT_EQ (log.events, gesturesOf ({ "role" }, table));
    }

    struct Expect { const char* id; float room, overhead; };
    const Expect expected[] = {
        { "west", 40.0f, 35.0f },   { "east", 11000.0f, 17000.0f }, { "kansas", 6.0f, 6.0f },
        { "kansasFreq", 300.0f, 600.0f }, { "rockies", 0.0f, 1.7f }, { "mississippi", 3.0f, 8.3f },
        { "blueRidge", 2.0f, 4.2f }, { "harsh", 6.0f, 6.0f },   { "wash", 3.0f, 2.0f },
        { "air", 0.0f, 2.5f },      { "glue", 0.0f, 4.0f },     { "duckSnare", 0.0f, 4.0f },
        { "duckKick", 0.0f, 3.0f }, { "violence", 20.0f, 8.0f }, { "slam", 70.0f, 25.0f },
        { "america", 5.0f, 5.0f },  { "gritOn", 1.0f, 0.0f },   { "drive", 30.0f, 15.0f },
        { "syncOn", 0.0f, 1.0f },   { "satSlot", 3.0f, 2.0f },
    };

    for (const auto& x : expected)
        EXPECT_NEAR (value (x.id), x.room, 0.01f) << x.id;

    EXPECT_FLOAT_EQ (value ("role"), 1.0f);

    // The transmitter moves to link 3 with the next block.
    processor.setPlayConfigDetails (2, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    EXPECT_EQ (e.satelliteLamp->slotSource(), 2);
    processor.releaseResources();

    // "Overhead" puts the defaults back; what the table does not hold keeps the user's values.
    {
        HostLog log (processor);
        roleRow->buttons[0]->onClick();
        EXPECT_EQ (log.events, gesturesOf ({ "role" }, table));
    }

    for (const auto& x : expected)
        EXPECT_NEAR (value (x.id), x.overhead, 0.01f) << x.id;

    EXPECT_FLOAT_EQ (value ("input"), -3.0f);
    EXPECT_FLOAT_EQ (value ("steep"), 40.0f);

    // The SUPER EASY view's role row does the same; a click on the chosen role applies its settings
    // again (the role itself does not move, so the host sees no gesture of it).
    for (int round = 0; round < 2; ++round)
    {
        HostLog log (processor);
        easyPanel ("Overhead/Room").choiceRow->buttons[1]->onClick();
        EXPECT_EQ (log.events, round == 0 ? gesturesOf ({ "role" }, table) : gesturesOf ({}, table)) << round;
        EXPECT_NEAR (value ("slam"), 70.0f, 0.01f);
        setValue ("slam", 10.0f);
    }
}

// Checks the input status timing and hold, and the two reduction bars with their link dots under
// the meter.
TEST_F (OverheadEditorTest, InputStatusAndTheKansasStrip)
{
    auto& e = open();
    e.showView (View::normal);

    // One peak of 0.5 shows "IN OK" for three seconds of ticks, then the status follows the level.
    const auto tick = [&] (float peak)
    {
        // Stores the peak the processor would publish, runs one editor tick and returns the status
        // it shows.
        processor.inputPeakAll.store (peak);
        e.timerCallback();
        return e.inputStatus;
    };

    EXPECT_EQ (tick (0.5f), 1);

    // The hold lasts 72 ticks in all, counting the first; the existing three-second figure puts
    // the timer at 24 ticks a second.
    for (int i = 1; i < 72; ++i)
        ASSERT_EQ (tick (0.0f), 1) << i;

    // On the 73rd tick the hold has run out and the status follows the current peak again: 0 peak
    // gives -1, 0.05 gives 0 and 0.99 gives 2.
    EXPECT_EQ (tick (0.0f), -1);
    EXPECT_EQ (tick (0.05f), 0);
    EXPECT_EQ (tick (0.99f), 2);

    // Two bars under the meter with the link dots after the second.
    EXPECT_EQ (e.strip.label, "KANSAS");
    ASSERT_EQ (e.strip.bars.size(), 2u);
    ASSERT_EQ (e.strip.dots.size(), 2u);
    // The first bar starts at the meter's x; the second starts 6 px after it ends (1390 + 131 + 6
    // = 1527) and is 22 px narrower.
    EXPECT_EQ (e.barBox (0), juce::Rectangle<float> (1390, 99, 131, 9));
    EXPECT_EQ (e.barBox (1), juce::Rectangle<float> (1527, 99, 109, 9));

    struct Case { float db, fill; };
    // Fill is zero up to 0.05 dB, jumps to 7 px just above it, is 131 x 6 / 12 = 65.5 at 6 dB, is
    // full at 12 dB and stays full beyond.
    const Case cases[] = { { 0.0f, 0.0f }, { 0.05f, 0.0f }, { 0.06f, 7.0f }, { 6.0f, 65.5f }, { 12.0f, 131.0f },
                           { 20.0f, 131.0f } };

    for (const auto& c : cases)
        for (size_t bar : { 0u, 1u })
            EXPECT_FLOAT_EQ (ChannelEditor::barFill (e.strip.bars[bar], c.db, 131.0f), c.fill) << c.db;

    // The first bar shows the larger band reduction, the second the larger duck, the dots the link reads.
    struct Tick { float rockies, kansas, snare, kick; bool snareLink, kickLink; float bar1, bar2; };
    // Each bar shows the larger of its two sources; in the third tick rockies moves only 0.05 dB,
    // so the first bar stays at 6 while the dots still take the new link states.
    const Tick ticks[] = {
        { 2.0f, 5.0f, 1.0f, 3.0f, true, false, 5.0f, 3.0f },
        { 6.0f, 1.0f, 4.0f, 0.5f, true, true, 6.0f, 4.0f },
        { 6.05f, 1.0f, 4.0f, 0.5f, false, true, 6.0f, 4.0f }, // too small a move to repaint
        { 0.0f, 0.0f, 0.0f, 0.0f, false, false, 0.0f, 0.0f },
    };

    for (const auto& t : ticks)
    {
        processor.rockiesBand.reductionDb.store (t.rockies);
        processor.kansasBand.reductionDb.store (t.kansas);
        processor.snareDuck.publishedDb.store (t.snare);
        processor.kickDuck.publishedDb.store (t.kick);
        processor.snareLinked.store (t.snareLink);
        processor.kickLinked.store (t.kickLink);
        e.timerCallback();
        EXPECT_EQ (e.shownBars, (std::vector<float> { t.bar1, t.bar2 })) << t.rockies;
        EXPECT_EQ (e.shownDots, (std::vector<bool> { t.snareLink, t.kickLink })) << t.rockies;
    }
}

// Sets each SUPER EASY macro to given positions, reads back its target parameters in plain units
// within 0.02, then checks which switches each macro turns on.
TEST_F (OverheadEditorTest, MacrosAtTheirEndsReachTheirTargets)
{
    auto& e = open();
    auto& knobs = e.easyView->knobs;
    ASSERT_EQ (knobs.size(), 7u);

    struct Case { size_t macro; float position; std::vector<std::pair<const char*, float>> targets; };
    // The mappings are not all linear: macro 0 at half travel gives rockies 1.7, not half of 5.
    const Case cases[] = {
        { 0, 0.0f, { { "rockies", 0.0f }, { "kansasLift", 0.0f } } },
        { 0, 0.5f, { { "rockies", 1.7f }, { "kansasLift", 2.8f } } },
        { 0, 1.0f, { { "rockies", 5.0f }, { "kansasLift", 6.0f } } },
        { 1, 0.0f, { { "mississippi", 0.0f }, { "valley", 0.0f } } },
        { 1, 1.0f, { { "mississippi", 14.0f }, { "valley", 6.0f } } },
        { 2, 1.0f, { { "blueRidge", 8.0f }, { "air", 6.0f } } },
        { 3, 1.0f, { { "harsh", 12.0f }, { "wash", 6.0f } } },
        { 4, 0.0f, { { "slam", 0.0f }, { "glue", 0.0f } } },
        { 4, 1.0f, { { "slam", 70.0f }, { "glue", 10.0f } } },
        { 5, 1.0f, { { "duckSnare", 10.0f }, { "duckKick", 8.0f } } },
        { 6, 0.0f, { { "nasa", 0.0f } } },
        { 6, 0.5f, { { "nasa", 100.0f } } }, // as recorded
        { 6, 1.0f, { { "nasa", 200.0f } } },
    };

    for (const auto& c : cases)
    {
        // mapMacroValue drives the targets directly from a 0..1 position, without moving the
        // slider.
        knobs[c.macro]->mapMacroValue (c.position);

        for (const auto& [id, expected] : c.targets)
            EXPECT_NEAR (value (id), expected, 0.02f) << knobs[c.macro]->title << " at " << c.position << ": " << id;
    }

    // Moving a macro switches on what it needs, both of its switches where it has two.
    struct Switches { size_t macro; std::vector<const char*> ids; };
    const Switches switches[] = { { 0, { "rockiesOn", "dynOn" } }, { 4, { "transOn", "glueOn" } }, { 5, { "duckOn" } } };

    for (const auto& s : switches)
    {
        // Each switch is forced off first so that a value above 0.5 afterwards can come only from
        // the macro.
        for (const auto* id : s.ids)
            setValue (id, 0.0f);

        // A synchronous notification makes the slider's change handling run before the checks
        // below.
        knobs[s.macro]->knob.setValue (0.8, juce::sendNotificationSync);

        for (const auto* id : s.ids)
            EXPECT_GT (value (id), 0.5f) << id;
    }

    EXPECT_TRUE (knobs[6]->switches.empty());
}

TEST_F (OverheadEditorTest, HoverRulesLightTheirTargetsAcrossThePages)
{
    auto& e = open();
    // The deep view makes all three pages visible, since rules reach panels on each of them.
    e.showView (View::deep);

    struct Case { const char* source; std::set<juce::String> knobs, panels; };
    const Case cases[] = {
        { "kansas", { "kansasLift", "kansasFreq", "compAtk", "compRel", "compRatio" }, { "Duck" } },
        { "nasa", {}, { "Out", "Center" } },
        { "duckSnare", { "duckRel" }, { "Sync", "Center" } },
        { "america", {}, { "Rockies", "Mississippi", "Blue Ridge" } },
        { "ceiling", {}, {} },
        { "satSlot", {}, {} },
    };

    for (const auto& c : cases)
    {
        auto* k = knob (c.source);
        ASSERT_NE (k, nullptr) << c.source;
        // Hovering off at the end of each case clears the highlights so they do not carry into the
        // next; the source knob itself never appears in its own set.
        k->onHover (c.source, true);

        std::set<juce::String> knobs, panels;

        for (auto* m : pagePanels (*editor))
        {
            if (m->highlighted)
                panels.insert (m->title);

            for (auto& other : m->knobs)
                if (other->highlighted)
                    knobs.insert (other->paramId);
        }

        EXPECT_EQ (knobs, c.knobs) << c.source;
        EXPECT_EQ (panels, c.panels) << c.source;
        k->onHover (c.source, false);
    }
}

TEST_F (OverheadEditorTest, LampsReadTheTransmitterTheSyncEngineAndTheCentring)
{
    auto& e = open();
    EXPECT_EQ (e.satelliteLamp->label, "TX");
    // The slot parameter counts from 1 and the lamp's source from 0: 6 reads back as 5, as 3 did
    // as 2 above.
    processor.getTransmitter().setSlotParameter (6.0f);
    EXPECT_EQ (e.satelliteLamp->slotSource(), 5);

    processor.sync.syncOn.store (false);
    EXPECT_EQ (e.syncLamp->stateSource(), 0);

    // The Center lamp: dim, amber while listening, green when locked; it repaints only on a change.
    ASSERT_NE (e.centerLamp, nullptr);
    auto& lamp = *e.centerLamp;
    // The lamp needs the image's size so that paint draws into the 96 by 22 image below.
    lamp.setBounds (0, 0, 96, 22);

    struct Case { int32_t state; juce::Colour dot; };
    // The last case returns to 0, so a change back to the dim state must repaint too.
    const Case cases[] = { { 0, unlitLampDot() }, { 1, Palette::amber }, { 2, Palette::green }, { 0, unlitLampDot() } };

    for (const auto& c : cases)
    {
        processor.centerAnalyser.state.store (c.state);
        lamp.timerCallback();
        EXPECT_EQ (lamp.shownState, c.state);

        juce::Image image (juce::Image::ARGB, 96, 22, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::white);
            lamp.paint (g);
        }

        const auto expected = juce::Colours::white.overlaidWith (c.dot);
        // The pixel at (11, 11), half the lamp's height in from the left and top, is taken as the
        // dot; the expected colour is the dot laid over the white fill, and a tolerance of 2 per
        // channel allows for edge smoothing.
        const auto pixel = image.getPixelAt (11, 11);
        EXPECT_NEAR (pixel.getRed(), expected.getRed(), 2) << c.state;
        EXPECT_NEAR (pixel.getGreen(), expected.getGreen(), 2) << c.state;
        EXPECT_NEAR (pixel.getBlue(), expected.getBlue(), 2) << c.state;
    }

    // A lamp with no source stays dim rather than throwing from its timer.
    CenterLamp unwired (std::function<int32_t()> {});
    unwired.timerCallback();
    EXPECT_EQ (unwired.shownState, 0);
}

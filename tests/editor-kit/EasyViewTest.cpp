#include "editor-kit/EasyView.h"
#include "editor-kit/Look.h"
#include "editor-kit/Palette.h"
#include "tests/editor-kit/ParameterHost.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout easyLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParam ("drive", 0.0f, 10.0f, 2.0f), floatParam ("tone", 0.0f, 1.0f, 0.5f),
                floatParam ("mix", 0.0f, 1.0f, 0.25f), floatParam ("tent", 0.0f, 1.0f, 0.5f),
                floatParam ("room", -24.0f, 24.0f, 0.0f), floatParam ("pos", 0.0f, 1.0f, 0.5f),
                boolParam ("satOn", false), boolParam ("limOn", true));
    return layout;
}

// Gesture and value traffic of every parameter, as the host sees it.
struct HostLog : juce::AudioProcessorParameter::Listener
{
    explicit HostLog (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* param : processor.getParameters())
            param->addListener (this);
    }

    ~HostLog() override
    {
        for (auto* param : processor.getParameters())
            param->removeListener (this);
    }

    void parameterValueChanged (int index, float) override { ++changes[index]; }
    void parameterGestureChanged (int index, bool starting) override { (starting ? begins : ends)[index]++; }

    juce::AudioProcessor& processor;
    std::map<int, int> begins, ends, changes;
};

easy::MakroKohde target (const char* id, float from, float to) { return { id, from, to, false, false }; }
easy::MakroKohde direct (const char* id, bool invert) { return { id, 0.0f, 0.0f, true, invert }; }

easy::Makro macro (std::vector<easy::MakroKohde> targets, const char* onParam = "", const char* onParam2 = "")
{
    return { "Punch", "more hit", Palette::red, std::move (targets), onParam, "Makes it hit.", onParam2 };
}

struct EasyTest : ::testing::Test
{
    ParameterHost host { easyLayout() };
    look::Modern look;

    float norm (const char* id) { return host.param (id).getValue(); }
    void setNorm (const char* id, float v) { host.param (id).setValueNotifyingHost (v); }
    int index (const char* id) { return host.param (id).getParameterIndex(); }
};
} // namespace

TEST_F (EasyTest, MacroCurvesPassThroughTheDefaultsAtTheMiddle)
{
    easy::MakroNuppi knob (host.parameters, macro ({ target ("drive", -5.0f, 10.0f), target ("tone", 0.2f, 0.9f),
                                                     direct ("mix", false), direct ("tent", true), target ("nope", 0, 1) }));
    ASSERT_EQ (knob.targets.size(), 4u); // the unknown id is dropped
    EXPECT_EQ (knob.getTooltip(), "Makes it hit.");
    EXPECT_EQ (knob.knob.getTooltip(), "Makes it hit.");

    // {position, drive, tone, mix, tent}, normalised; drive's -5 is clamped to its range.
    const float table[][5] = { { 0.0f, 0.0f, 0.2f, 0.0f, 1.0f },  { 0.25f, 0.1f, 0.35f, 0.25f, 0.75f },
                               { 0.5f, 0.2f, 0.5f, 0.5f, 0.5f },  { 0.75f, 0.6f, 0.7f, 0.75f, 0.25f },
                               { 1.0f, 1.0f, 0.9f, 1.0f, 0.0f } };

    for (const auto& row : table)
    {
        knob.knob.setValue (row[0], juce::sendNotificationSync);
        EXPECT_NEAR (norm ("drive"), row[1], 1e-5f) << row[0];
        EXPECT_NEAR (norm ("tone"), row[2], 1e-5f) << row[0];
        EXPECT_NEAR (norm ("mix"), row[3], 1e-5f) << row[0];
        EXPECT_NEAR (norm ("tent"), row[4], 1e-5f) << row[0];
        EXPECT_NEAR (knob.bestPosition(), row[0], 1e-6f);
    }
}

TEST_F (EasyTest, MovingSwitchesOnFirstAndGivesOneGesturePerTarget)
{
    easy::MakroNuppi knob (host.parameters, macro ({ target ("drive", 0.0f, 10.0f), target ("tone", 0.0f, 1.0f) },
                                                   "satOn", "limOn"));
    ASSERT_EQ (knob.switches.size(), 2u);
    HostLog log (host);

    knob.knob.setValue (0.9, juce::sendNotificationSync);
    EXPECT_EQ (norm ("satOn"), 1.0f);
    EXPECT_EQ (log.begins[index ("satOn")], 1);
    EXPECT_EQ (log.ends[index ("satOn")], 1);
    EXPECT_EQ (log.changes[index ("limOn")], 0); // already on
    EXPECT_EQ (log.begins[index ("drive")], 1);
    EXPECT_EQ (log.ends[index ("drive")], 1);

    // A drag is one gesture per target however many moves it makes.
    knob.knob.onDragStart();
    knob.knob.setValue (0.7, juce::sendNotificationSync);
    knob.knob.setValue (0.6, juce::sendNotificationSync);
    knob.syncFromParameters(); // a refresh during the drag leaves the knob alone
    EXPECT_DOUBLE_EQ (knob.knob.getValue(), 0.6);
    knob.knob.onDragEnd();
    EXPECT_EQ (log.begins[index ("tone")], 2);
    EXPECT_EQ (log.ends[index ("tone")], 2);
    EXPECT_NEAR (norm ("tone"), 0.6f, 1e-6f);
    EXPECT_EQ (log.begins[index ("satOn")], 1);
}

TEST_F (EasyTest, InverseSearchFindsTheBestPosition)
{
    // All targets at their defaults: the middle, shown as 5.
    easy::MakroNuppi plain (host.parameters, macro ({ target ("drive", 0.0f, 10.0f), target ("tone", 0.0f, 1.0f) }));
    EXPECT_FLOAT_EQ ((float) plain.knob.getValue(), 0.5f);

    // A direct inverted target at 0.25 puts the knob at 0.75, shown as 8.
    setNorm ("mix", 0.25f);
    easy::MakroNuppi inverted (host.parameters, macro ({ direct ("mix", true) }));
    EXPECT_FLOAT_EQ ((float) inverted.knob.getValue(), 0.75f);
    EXPECT_EQ ((int) std::nearbyint (inverted.knob.getValue() * 10.0), 8);

    // Equal errors at 0.3 and 0.7 (a target that rises to its default and falls again): 0.3 stays.
    setNorm ("tent", 0.3f);
    easy::MakroNuppi tie (host.parameters, macro ({ target ("tent", 0.0f, 0.0f) }));
    EXPECT_FLOAT_EQ ((float) tie.knob.getValue(), 0.3f);

    // Two targets that cannot both be met: least summed squared error.
    // Above the middle the error is (1.6 m - 1.2)^2 + (m - 0.5)^2, least at m = 2.42 / 3.56.
    setNorm ("drive", 0.6f); // alone it wants 0.75
    setNorm ("tone", 0.5f);  // alone it wants 0.5
    plain.syncFromParameters();
    EXPECT_NEAR (plain.knob.getValue(), 0.68, 1e-6);

    // Parameters moved elsewhere: the knob follows without touching them.
    HostLog log (host);
    setNorm ("drive", 1.0f);
    setNorm ("tone", 1.0f);
    plain.syncFromParameters();
    EXPECT_FLOAT_EQ ((float) plain.knob.getValue(), 1.0f);
    EXPECT_EQ (log.changes[index ("drive")], 1);

    // A macro without a valid target stays where it was left.
    easy::MakroNuppi empty (host.parameters, macro ({ target ("nope", 0.0f, 1.0f) }, "satOn"));
    empty.knob.setValue (0.8, juce::sendNotificationSync);
    empty.syncFromParameters();
    EXPECT_DOUBLE_EQ (empty.knob.getValue(), 0.8);
}

TEST_F (EasyTest, DoubleClickPutsTargetsBackToTheirDefaults)
{
    easy::MakroNuppi knob (host.parameters, macro ({ target ("drive", 0.0f, 10.0f), direct ("mix", false) }, "satOn"));
    knob.knob.setValue (0.9, juce::sendNotificationSync);
    ASSERT_EQ (norm ("satOn"), 1.0f);

    knob.resetTargets();
    EXPECT_NEAR (norm ("drive"), 0.2f, 1e-6f);
    EXPECT_NEAR (norm ("mix"), 0.25f, 1e-6f); // a direct target's own default, not position 0.5
    EXPECT_EQ (norm ("satOn"), 1.0f);          // switches stay
    EXPECT_NEAR (knob.knob.getValue(), knob.bestPosition(), 1e-6);

    easy::MakroNuppi plain (host.parameters, macro ({ target ("drive", 0.0f, 10.0f) }));
    plain.knob.setValue (0.1, juce::sendNotificationSync);
    plain.resetTargets();
    EXPECT_FLOAT_EQ ((float) plain.knob.getValue(), 0.5f);
}

TEST_F (EasyTest, ViewLayout)
{
    easy::Maaritys def;

    for (int i = 0; i < 7; ++i)
        def.macros.push_back (macro ({ target ("drive", 0.0f, 10.0f) }));

    easy::Nakyma view (host.parameters, def);
    view.setBounds (0, 0, 1320, 275);
    EXPECT_EQ (view.screen.getBounds(), juce::Rectangle<int> (0, 0, 300, 275));
    EXPECT_EQ (view.knobs[0]->getBounds(), juce::Rectangle<int> (321, 6, 141, 263));
    EXPECT_EQ (view.knobs[6]->getBounds(), juce::Rectangle<int> (321 + 6 * 141, 6, 141, 263));

    // A bottom row: the knobs move up, the panels run from beside the screen to the right edge.
    for (auto* title : { "Tom", "Level", "America" })
        view.addExtraModule (std::make_unique<Module> (host.parameters, title, Palette::red, Palette::red, "",
                                                       std::vector<ParamDef> { { "tone", "Tone", "" } }, ""));

    EXPECT_EQ (view.knobs[0]->getBounds(), juce::Rectangle<int> (321, 6, 141, 120));
    EXPECT_EQ (view.extraModules[0]->getBounds(), juce::Rectangle<int> (311, 143, 329, 132));
    EXPECT_EQ (view.extraModules[2]->getRight(), 1320);

    view.setBounds (0, 0, 300, 275); // only the screen
    EXPECT_EQ (view.knobs[0]->getWidth(), 0);

    view.setLookAndFeel (&look);
    view.setBounds (0, 0, 1320, 275);
    const auto image = view.createComponentSnapshot (view.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (150, 20).getBrightness() < 0.2f, true); // the dark screen
    EXPECT_GT (image.getPixelAt (1300, 100).getBrightness(), 0.8f);      // the paper panel
    view.setLookAndFeel (nullptr);
}

TEST_F (EasyTest, RefreshShowsWhatADraggedKnobMoves)
{
    easy::Maaritys def;
    def.macros.push_back (macro ({ target ("tone", 0.0f, 1.0f) }));
    def.macros.push_back (macro ({ target ("drive", 0.0f, 10.0f), target ("pos", 0.0f, 1.0f) }));
    def.lights.push_back ({ 0, "room", { 1.0f, 0.5f }, 0.05f, "", { 0.0f, 1.0f }, "", "Nevada" });
    def.lights.push_back ({ 0, "drive", { 1.0f, 0.5f }, 0.05f, "", { 0.0f, 1.0f }, "", "Texas" });
    def.lights.push_back ({ 0, "room", { 1.0f, 0.5f }, 0.05f, "pos", { 0.1f, 0.9f }, "", "Kansas" });

    easy::Nakyma view (host.parameters, def);
    view.stopTimer();
    float level = 0.0f;
    view.levelSource = [&] { return level; };

    view.refresh();
    EXPECT_EQ (view.screen.focusIndex, -1);

    // Dragging the second knob focuses the last light that one of its targets drives.
    view.knobs[1]->dragging = true;
    view.refresh();
    EXPECT_EQ (view.screen.focusIndex, 2);
    EXPECT_EQ (view.screen.focusTicks, 53);
    view.knobs[1]->dragging = false;

    // Moved elsewhere, the first knob follows on the next refresh.
    setNorm ("tone", 0.9f);
    view.refresh();
    EXPECT_NEAR (view.knobs[0]->knob.getValue(), 0.9, 1e-6);
}

// The channel-editor frame with a made-up plug-in: what the tom's editor does not show of it.

#include "plugins/frame/ChannelEditor.h"
#include "tests/editor-kit/ParameterHost.h"
#include "tests/plugins/frame/EditorChecks.h"

#include <gtest/gtest.h>

namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout madeUpLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParam ("a", 0.0f, 1.0f, 0.5f), floatParam ("b", 0.0f, 1.0f, 0.5f), boolParam ("on", true),
                boolParam ("bypass", false));
    return layout;
}

struct ChannelEditorTest : ::testing::Test
{
    ParameterHost host { madeUpLayout() };
    float glue = 0.0f, duck = 0.0f;
    bool snare = false, kick = false;

    // Two bars and link dots under the meter, no lamps, no DEEP row, one size for every view.
    ChannelEditorDef definition (int dots)
    {
        ChannelEditorDef def;
        def.title = "MADE UP";
        def.normalSize = def.deepSize = def.easySize = { 1356, 468 };
        def.panels = { { 1, "One", Palette::red, "on", { { "a", "A", "" } }, "" },
                       { 2, "Two", Palette::blue, "", { { "b", "B", "" } }, "" } };
        def.strip.label = "GLUE";
        def.strip.bars = { { Palette::red, 12.0f, 0.1f, [this] { return glue; } },
                           { Palette::violet, 12.0f, 0.1f, [this] { return duck; } } };
        const std::function<bool()> lamps[] = { [this] { return snare; }, [this] { return kick; } };
        def.strip.dots.assign (lamps, lamps + dots);
        return def;
    }
};
} // namespace

TEST_F (ChannelEditorTest, TwoBarsShareTheStripWithTheirLinkDots)
{
    for (int dots : { 1, 2 })
    {
        ChannelEditor e (host, definition (dots));
        EXPECT_EQ (e.satelliteLamp, nullptr);
        EXPECT_EQ (e.syncLamp, nullptr);
        EXPECT_EQ (e.stripBox(), juce::Rectangle<float> (1070, 99, 268, 9));
        EXPECT_EQ (e.barBox (0), juce::Rectangle<float> (1070, 99, 131, 9));
        EXPECT_EQ (e.barBox (1), juce::Rectangle<float> (1207, 99, dots == 1 ? 119 : 109, 9));
    }

    // Depths count upwards here: full at 12 dB, nothing within 0.05 dB.
    ChannelEditor e (host, definition (1));
    struct Case { float db, fill; };
    const Case cases[] = { { 0.05f, 0.0f }, { 0.06f, 7.0f }, { 6.0f, 65.5f }, { 12.0f, 131.0f }, { 30.0f, 131.0f },
                           { -3.0f, 0.0f } };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (ChannelEditor::barFill (e.strip.bars[0], c.db, 131.0f), c.fill) << c.db;

    // Each bar moves on its own step; a dot that changes alone is seen too.
    glue = 3.0f;
    e.timerCallback();
    EXPECT_EQ (e.shownBars, (std::vector<float> { 3.0f, 0.0f }));
    duck = 0.05f;
    snare = true;
    e.timerCallback();
    EXPECT_EQ (e.shownBars, (std::vector<float> { 3.0f, 0.0f }));
    EXPECT_EQ (e.shownDots, std::vector<bool> { true });
}

TEST_F (ChannelEditorTest, ANarrowCanvasKeepsEveryButtonAtItsFullWidth)
{
    ChannelEditor e (host, definition (0));
    e.canvas.setBounds (0, 0, 400, 120);

    for (auto* b : { &e.meterSourceButton, &e.deepButton, &e.easyButton, &e.bypassButton })
        EXPECT_EQ (b->getHeight(), 24);

    EXPECT_EQ (e.meterSourceButton.getWidth(), 76);
    EXPECT_EQ (e.deepButton.getWidth(), 86);
    EXPECT_EQ (e.easyButton.getWidth(), 124);
    EXPECT_EQ (e.bypassButton.getWidth(), 82);
    EXPECT_EQ (e.meter.getWidth(), 268);
    EXPECT_EQ (e.meter.getHeight(), 84 - 44);

    // The made-up content is sound, and a wrong id is named.
    auto def = definition (0);
    EXPECT_TRUE (unknownReferences (def, host.parameters).isEmpty());
    def.hoverRules = { { "a", { "#Nowhere", "missing" } } };
    EXPECT_EQ (unknownReferences (def, host.parameters), (juce::StringArray { "hover a: #Nowhere", "hover a: missing" }));
}

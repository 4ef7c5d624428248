#include "editor-kit/Hover.h"
#include "editor-kit/Palette.h"
#include "tests/editor-kit/ParameterHost.h"

#include <gtest/gtest.h>

namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout hoverLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (auto* id : { "gateThr", "gateTail", "tune", "body", "revVolume", "free" })
        layout.add (floatParam (id, 0.0f, 1.0f, 0.5f));

    layout.add (boolParam ("gateOn", true), choiceParam ("kanava", "Channel", { "A", "B" }, 0));
    return layout;
}

// Two pages: Gate and Tone on the first, Room on the second; "tune" has a second knob in Tone
// and one in Room; an extra Room panel stays outside the rules.
struct HoverTest : ::testing::Test
{
    HoverTest()
    {
        page1.push_back (make ("Gate", Palette::blue, "gateOn", { "gateThr", "gateTail" }, "kanava"));
        page1.push_back (make ("Tone", Palette::red, "", { "tune", "tune", "body" }, ""));
        page2.push_back (make ("Room", Palette::green, "", { "revVolume", "tune" }, ""));
        extra = make ("Room", Palette::violet, "", { "revVolume" }, "");

        rules.asenna ({ &page1, &page2 }, { { "gateThr", { "#Room", "tune" } },
                                            { "body", { "tune", "#Gate" } },
                                            { "free", { "#Nowhere", "nothing" } } });

        for (auto* m : allPanels())
            m->setBounds (0, 0, 300, 132);
    }

    std::unique_ptr<Module> make (const char* title, juce::Colour colour, const char* onParam,
                                  std::vector<const char*> ids, const char* choice)
    {
        std::vector<ParamDef> defs;

        for (auto* id : ids)
            defs.push_back ({ id, id, "" });

        return std::make_unique<Module> (host.parameters, title, colour, colour, onParam, defs, choice);
    }

    std::vector<Module*> allPanels() { return { page1[0].get(), page1[1].get(), page2[0].get(), extra.get() }; }

    // Every lit panel and knob as "Title" or "Title/id#index".
    std::vector<juce::String> lit()
    {
        std::vector<juce::String> names;

        for (auto* m : allPanels())
        {
            if (m->highlighted)
                names.push_back (m->title);

            for (size_t i = 0; i < m->knobs.size(); ++i)
                if (m->knobs[i]->highlighted)
                    names.push_back (m->title + "/" + m->knobs[i]->paramId + "#" + juce::String ((int) i));
        }

        return names;
    }

    void hover (Module& m, int knob, bool on) { m.knobs[(size_t) knob]->onHover (m.knobs[(size_t) knob]->paramId, on); }

    ParameterHost host { hoverLayout() };
    Vaikutukset::Page page1, page2;
    std::unique_ptr<Module> extra;
    Vaikutukset rules;
};
} // namespace

TEST_F (HoverTest, AsennaCollectsThePagesInOrder)
{
    ASSERT_EQ (rules.modules.size(), 3u);
    EXPECT_EQ (rules.modules[0]->title, "Gate");
    EXPECT_EQ (rules.modules[2]->title, "Room");
    EXPECT_EQ (rules.rules.size(), 3u);
    EXPECT_FALSE ((bool) extra->knobs[0]->onHover);
}

TEST_F (HoverTest, HoverLightsExactlyItsTargetsAndClearsOnLeave)
{
    hover (*page1[0], 0, true); // gateThr in the blue Gate panel

    // The first "tune" knob of each installed panel; the installed Room panel, not the extra one.
    EXPECT_EQ (lit(), (std::vector<juce::String> { "Tone/tune#0", "Room", "Room/tune#1" }));
    EXPECT_EQ (page2[0]->highlightColour, Palette::blue);
    EXPECT_EQ (page1[1]->knobs[0]->highlightColour, Palette::blue);

    hover (*page1[0], 0, false);
    EXPECT_TRUE (lit().empty());
}

TEST_F (HoverTest, SharedTargetTakesTheLatestColourAndLeavingClearsIt)
{
    hover (*page1[0], 0, true);  // gateThr: tune knobs blue
    hover (*page1[1], 2, true);  // body in the red Tone panel: tune knobs red, Gate lit
    EXPECT_EQ (page1[1]->knobs[0]->highlightColour, Palette::red);
    EXPECT_EQ (page2[0]->knobs[1]->highlightColour, Palette::red);
    EXPECT_TRUE (page1[0]->highlighted);

    // Leaving body clears every target of its rules, also those gateThr had lit.
    hover (*page1[1], 2, false);
    EXPECT_EQ (lit(), (std::vector<juce::String> { "Room" }));
}

TEST_F (HoverTest, KnobsWithoutRulesAndTargetsWithoutControlsLightNothing)
{
    hover (*page1[0], 1, true); // gateTail: no rule
    EXPECT_TRUE (lit().empty());
    hover (*page1[0], 1, false);

    rules.highlightTargets ("free", true, Palette::amber);
    EXPECT_TRUE (lit().empty());
}

TEST_F (HoverTest, HelpSetsTooltipsAndTheSwitchSentence)
{
    const HelpTexts help {
        { "#Gate", "Opens on hits." },
        { "gateThr", "Threshold \xc3\xa4" },
        { "kanava", "Picks the character." },
        { "#Tone", "Tone." },
        { "body", "Body." },
    };

    applyHelp (*page1[0], help);
    applyHelp (*page1[1], help);

    EXPECT_EQ (page1[0]->getTooltip(), "Opens on hits.");
    EXPECT_EQ (page1[0]->knobs[0]->getTooltip(), juce::String::fromUTF8 ("Threshold \xc3\xa4"));
    EXPECT_EQ (page1[0]->knobs[0]->slider.getTooltip(), page1[0]->knobs[0]->getTooltip());
    EXPECT_TRUE (page1[0]->knobs[1]->getTooltip().isEmpty());
    EXPECT_EQ (page1[0]->switchButton->getTooltip(), "Switches the Gate module in or out.");

    for (auto& b : page1[0]->choiceRow->buttons)
        EXPECT_EQ (b->getTooltip(), "Picks the character.");

    EXPECT_EQ (page1[1]->knobs[2]->getTooltip(), "Body.");

    const HelpTexts withSwitch { { "gateOn", "Gate in." } };
    applyHelp (*page1[0], withSwitch);
    EXPECT_EQ (page1[0]->switchButton->getTooltip(), "Gate in.");
    EXPECT_EQ (page1[0]->getTooltip(), "Opens on hits."); // no entry keeps what was set
}

/*
 * Checks the editor kit's frame-level pieces: how much row width each Module asks for, how
 * layoutModuleRow shares a row by those weights, how the easy-view and scale settings are read
 * from and written to a ValueTree, that the logo and signature pictures decode, that KitEditor
 * paints its paper and that paintTitleBlock squeezes a long title into its area. The FrameTest
 * fixture owns one ParameterHost built from frameLayout, and make builds modules against its
 * parameters, so any module id used here must exist in that layout. The settings tests use a
 * PropertyCounter listener to show which writes really changed a property.
 */
#include "editor-kit/EditorFrame.h"
#include "editor-kit/Module.h"
#include "editor-kit/Palette.h"
#include "tests/editor-kit/ParameterHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Supplies the three 0 to 1 floats, the switch and the two-option choice that the modules below
// name as knob, onParam and choice ids.
juce::AudioProcessorValueTreeState::ParameterLayout frameLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParam ("a", 0.0f, 1.0f, 0.5f), floatParam ("b", 0.0f, 1.0f, 0.5f),
                floatParam ("c", 0.0f, 1.0f, 0.5f), boolParam ("on", true),
                choiceParam ("mode", "Mode", { "One", "Two" }, 0));
    return layout;
}

// Google Test builds a fresh fixture for each test, so parameter values set in one test never
// reach another.
struct FrameTest : ::testing::Test
{
    ParameterHost host { frameLayout() };

    // Passes Palette::red for both colour arguments, since only weights and bounds are checked
    // with these modules.
    std::unique_ptr<Module> make (const juce::String& title, const char* onParam, std::vector<ParamDef> defs,
                                  const char* choice)
    {
        return std::make_unique<Module> (host.parameters, title, Palette::red, Palette::red, onParam, defs, choice);
    }
};

// Counts property changes only; a ValueTree write that leaves the value as it was fires no
// callback, which is how the tests tell whether a write really happened.
struct PropertyCounter : juce::ValueTree::Listener
{
    int changes = 0;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
};
} // namespace

TEST_F (FrameTest, ModuleWeights)
{
    // Reading the table: a bare module weighs 0.9, a plain or nasa knob 1.0, a flag knob 4.2 and
    // the choice row 2.4; every module adds 0.85 and a switch another 0.85, and "Attack", two
    // characters over four, adds 2 × 0.6 = 1.2.
    struct Case { const char* title; const char* onParam; std::vector<ParamDef> defs; const char* choice; float weight; };
    const std::vector<Case> cases {
        { "Bare", "", {}, "", 0.9f + 0.85f },
        { "Pick", "", {}, "mode", 2.4f + 0.85f },
        { "Knobs", "", { { "a", "A", "" }, { "b", "B", "nasa" }, { "c", "C", "flag" } }, "", 6.2f + 0.85f },
        { "Both", "", { { "a", "A", "" } }, "mode", 3.4f + 0.85f },
        // A switch adds room for titles longer than four characters, at most five more.
        { "Gate", "on", { { "a", "A", "" } }, "", 1.85f + 0.85f },
        { "Attack", "on", { { "a", "A", "" } }, "", 1.85f + 0.85f + 1.2f },
        { "Transient", "on", { { "a", "A", "" } }, "", 1.85f + 0.85f + 3.0f },
        { "Transients!!", "on", { { "a", "A", "" } }, "", 1.85f + 0.85f + 3.0f },
        { "Switch only", "on", {}, "", 0.9f + 0.85f + 0.85f + 3.0f },
    };

    // Each case builds a fresh module, and streaming the title makes a failure name its case.
    for (const auto& c : cases)
        EXPECT_NEAR (moduleWeight (*make (c.title, c.onParam, c.defs, c.choice)), c.weight, 1e-5f) << c.title;
}

TEST_F (FrameTest, RowLayoutSharesWidthByWeightWithElevenPixelGaps)
{
    std::vector<std::unique_ptr<Module>> row;
    row.push_back (make ("One", "", { { "a", "A", "" } }, ""));
    row.push_back (make ("Two", "", { { "b", "B", "" } }, ""));

    // Two equal weights over 611 px less one 11 px gap leave 600 px, 300 each; the second module
    // starts at 0 + 300 + 11 = 311.
    layoutModuleRow ({ 0, 10, 611, 132 }, row);
    EXPECT_EQ (row[0]->getBounds(), juce::Rectangle<int> (0, 10, 300, 132));
    EXPECT_EQ (row[1]->getBounds(), juce::Rectangle<int> (311, 10, 300, 132));

    // Weights 1.85, 2.85 and 5.05 over 1480 px: each edge rounded on its own.
    row[1] = make ("Two", "", { { "a", "A", "" }, { "b", "B", "" } }, "");
    row.push_back (make ("Flag", "", { { "c", "C", "flag" } }, ""));
    layoutModuleRow ({ 18, 135, 1480, 132 }, row);

    // Two gaps between three modules take 22 px. Traced: 1458 / 9.75 ≈ 149.54 px per unit, giving
    // widths of about 276.6, 426.2 and 755.2 and left edges 18, 305.6 and 742.8, so x rounds to
    // 18, 306, 743 and widths to 277, 426, 755.
    const float free = 1480.0f - 22.0f, total = 1.85f + 2.85f + 5.05f;
    float x = 18.0f;

    for (size_t i = 0; i < row.size(); ++i)
    {
        const float w = moduleWeight (*row[i]) * free / total;
        EXPECT_EQ (row[i]->getX(), juce::roundToInt (x));
        EXPECT_EQ (row[i]->getWidth(), juce::roundToInt (w));
        x += w + 11.0f;
    }

    // The last module's right edge lands on the row's own right edge, 18 + 1480, within one pixel.
    EXPECT_NEAR (row.back()->getRight(), 1498, 1);

    std::vector<Module*> none;
    layoutModuleRow ({ 0, 0, 100, 100 }, none); // nothing to do, nothing to fail
}

TEST (EditorSettings, EasyViewFlag)
{
    juce::ValueTree state ("PARAMS");
    PropertyCounter counter;
    state.addListener (&counter);

    EXPECT_FALSE (readEasyView (state)); // absent reads as the normal view

    writeEasyView (state, false); // absent: always created
    EXPECT_TRUE (state.hasProperty ("uiNakyma"));
    EXPECT_EQ ((int) state["uiNakyma"], 0);
    EXPECT_EQ (counter.changes, 1);

    // A second identical write must not touch the tree, so the count stays at 1.
    writeEasyView (state, false);
    EXPECT_EQ (counter.changes, 1);

    writeEasyView (state, true);
    EXPECT_TRUE (readEasyView (state));
    EXPECT_EQ ((int) state["uiNakyma"], 1);
    EXPECT_EQ (counter.changes, 2);

    state.setProperty ("uiNakyma", 2, nullptr); // anything but 1 is the normal view
    EXPECT_FALSE (readEasyView (state));
}

TEST (EditorSettings, ScaleIsClampedAndWrittenOnlyOnRealChange)
{
    juce::ValueTree state ("PARAMS");
    // With no stored property the scale reads as 1.0.
    EXPECT_FLOAT_EQ (readScale (state), 1.0f);

    struct Case { juce::var stored; float read; };
    // The cases show the read clamping to 0.6 through 2.2, taking NaN as the default 1.0, clamping
    // infinity to the top and parsing a numeric string.
    const Case cases[] = { { 5.0, 2.2f }, { 0.1, 0.6f }, { 1.5, 1.5f }, { std::nan (""), 1.0f },
                           { std::numeric_limits<double>::infinity(), 2.2f }, { "1.25", 1.25f } };

    for (const auto& c : cases)
    {
        state.setProperty ("uiSkaala", c.stored, nullptr);
        EXPECT_FLOAT_EQ (readScale (state), c.read) << c.stored.toString();
    }

    // Seeded before the listener is added, so this set is not counted.
    state.setProperty ("uiSkaala", 1.5, nullptr);
    PropertyCounter counter;
    state.addListener (&counter);

    writeScale (state, 1.5f);
    // A change of 0.0009 is too small to be written, while 0.002 is; after that write the stored
    // value is the new number itself.
    writeScale (state, 1.5009f);
    EXPECT_EQ (counter.changes, 0);

    writeScale (state, 1.502f);
    EXPECT_EQ (counter.changes, 1);
    EXPECT_NEAR ((double) state["uiSkaala"], 1.502, 1e-6);
}

TEST (EditorSettings, ResourcesDecodeToPictures)
{
    EXPECT_TRUE (logoPicture().isValid());
    EXPECT_TRUE (signaturePicture().isValid());
    EXPECT_GT (logoImage().getSize(), 0u);
}

TEST_F (FrameTest, EditorFramePaintsThePaperOverItsWholeArea)
{
    struct Editor : KitEditor
    {
        explicit Editor (juce::AudioProcessor& p) : KitEditor (p) { setSize (200, 400); }
    };

    Editor editor (host);
    // The snapshot renders the editor over its whole 200 × 400 bounds; column 100 is sampled in
    // the first and the last row.
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    // Allows up to 9 levels per channel, so the grain drawn over the paper does not fail the
    // comparison.
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) < 10 && std::abs (a.getGreen() - b.getGreen()) < 10
               && std::abs (a.getBlue() - b.getBlue()) < 10;
    };

    // Light paper at the top, the darker paper at the bottom, grain over both.
    EXPECT_TRUE (near (image.getPixelAt (100, 0), Palette::paperLight));
    EXPECT_TRUE (near (image.getPixelAt (100, 399), Palette::paper));
}

TEST (TitleBlock, ALongTitleIsCondensedIntoItsArea)
{
    // Ink of the title text: the columns right of the logo where inkMuted was drawn.
    const auto inkRight = [] (const char* title, float width)
    {
        // A cleared ARGB image, so alpha above 60 marks only what paintTitleBlock drew; the area
        // passed starts at x 20.
        juce::Image image (juce::Image::ARGB, 700, 100, true);
        {
            juce::Graphics g (image);
            paintTitleBlock (g, title, { 20.0f, 10.0f, width, 80.0f });
        }

        // Stays -1 if nothing was drawn.
        int right = -1;

        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 700; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 60)
                    right = std::max (right, x);

        return right;
    };

    // With room to spare the title runs as far as its spacing takes it; squeezed, it ends in its area.
    const int free = inkRight ("OVERHEAD CHANNEL", 660.0f);
    // With 660 px the title's ink reaches past x 560.
    EXPECT_GT (free, 560);
    EXPECT_LE (inkRight ("OVERHEAD CHANNEL", 520.0f), 20 + 520);
    // The area then ends at free + 1, one column past the unsqueezed ink, so the title must be
    // drawn exactly as before.
    EXPECT_EQ (inkRight ("OVERHEAD CHANNEL", (float) free + 1.0f - 20.0f), free); // just fits: unchanged
}

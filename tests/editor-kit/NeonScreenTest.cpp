#include "editor-kit/NeonScreen.h"
#include "tests/editor-kit/ParameterHost.h"

#include <gtest/gtest.h>

namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout neonLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParam ("body", -12.0f, 12.0f, 0.0f), floatParam ("freq", 0.0f, 1.0f, 0.5f),
                boolParam ("bodyOn", true));
    return layout;
}

easy::Valo light (const char* param, const char* name, float gain = 1.0f, const char* param2 = "",
                  const char* onParam = "")
{
    return { 0, param, { gain, 0.5f }, 0.05f, param2, { 0.2f, 0.8f }, onParam, name };
}

struct NeonTest : ::testing::Test
{
    ParameterHost host { neonLayout() };

    easy::Maaritys definition()
    {
        return { {}, { light ("body", "Nevada", 1.0f, "freq", "bodyOn"), light ("", "Texas"), light ("body", ""),
                       light ("gone", "Kansas"), light ("body", "Kansas", -1.0f) },
                 "Tom tone" };
    }
};
} // namespace

TEST_F (NeonTest, KeepsOnlyLightsWithNameAndExistingParameter)
{
    easy::NeonRuutu screen (host.parameters, definition());
    ASSERT_EQ (screen.lights.size(), 2u);
    EXPECT_EQ (screen.lights[0].name, "Nevada");
    EXPECT_NE (screen.lights[0].param2Object, nullptr);
    EXPECT_NE (screen.lights[0].onParamObject, nullptr);
    EXPECT_EQ (screen.lights[1].name, "Kansas");
    EXPECT_EQ (screen.lights[1].param2Object, nullptr);
    EXPECT_FLOAT_EQ (screen.lights[0].value, 0.5f + 3.0f * 0.5f);
    bool self = true, children = true;
    screen.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);

    // Nothing moved: the first update starts no close-up.
    screen.update (0.0f);
    EXPECT_EQ (screen.focusIndex, -1);
    EXPECT_EQ (screen.fade, 0.0f);
}

TEST_F (NeonTest, ALightChangeFadesToItsCloseUpAndBack)
{
    easy::NeonRuutu screen (host.parameters, definition());
    host.param ("freq").setValueNotifyingHost (0.7f); // moves Nevada's shape: a change of light 0

    EXPECT_TRUE (screen.update (0.0f));
    EXPECT_EQ (screen.focusIndex, 0);
    EXPECT_EQ (screen.focusTicks, 53);
    EXPECT_FLOAT_EQ (screen.fade, 0.45f);

    screen.update (0.0f);
    EXPECT_FLOAT_EQ (screen.fade, 0.45f + 0.55f * 0.45f);

    for (int tick = 3; tick <= 53; ++tick)
        screen.update (0.0f);

    EXPECT_EQ (screen.fade, 1.0f); // within 0.01 of the target it snaps
    EXPECT_EQ (screen.focusTicks, 1);

    // The last tick of the close-up already fades out, by 0.16 of the way a tick.
    screen.update (0.0f);
    EXPECT_EQ (screen.focusTicks, 0);
    EXPECT_FLOAT_EQ (screen.fade, 0.84f);
    screen.update (0.0f);
    EXPECT_FLOAT_EQ (screen.fade, 0.84f * 0.84f);

    // A later change of another light takes the screen over.
    host.param ("body").setValueNotifyingHost (0.9f);
    screen.update (0.0f);
    EXPECT_EQ (screen.focusIndex, 1);

    screen.focus (0);
    EXPECT_EQ (screen.focusIndex, 0);
    EXPECT_EQ (screen.focusTicks, 54);
}

TEST_F (NeonTest, LevelPulseArithmetic)
{
    easy::NeonRuutu screen (host.parameters, definition());
    screen.smoothedLevel = 0.1f; // a level that has stood at 0.1

    // Stepping to 0.5: smoothed 0.14, p = (0.5 - 0.154) / 0.5 x 1.6, clamped to 1.
    EXPECT_TRUE (screen.update (0.5f));
    EXPECT_NEAR (screen.smoothedLevel, 0.14f, 1e-6f);
    EXPECT_FLOAT_EQ (screen.pulse, 1.0f);
    EXPECT_FLOAT_EQ (screen.paintedPulse, 1.0f);

    // Silence: p = 0, the pulse decays by 0.86 a tick; small steps do not repaint.
    screen.update (0.0f);
    EXPECT_FLOAT_EQ (screen.pulse, 0.86f);
    screen.update (0.0f);
    EXPECT_FLOAT_EQ (screen.pulse, 0.86f * 0.86f);

    for (int tick = 0; tick < 40; ++tick)
        screen.update (0.0f);

    EXPECT_EQ (screen.pulse, 0.0f); // below 0.004 it stops

    // A level that stands still lets the pulse die away.
    screen.smoothedLevel = 0.3f;
    screen.update (0.3f);
    EXPECT_EQ (screen.pulse, 0.0f);
    EXPECT_FALSE (screen.update (0.3f));
}

TEST (NeonOutlines, StatesAreSampledOnce)
{
    const auto& kansas = easy::outlineSamples ("Kansas");
    ASSERT_EQ (kansas.topEdge.size(), 97u);
    EXPECT_EQ (&kansas, &easy::outlineSamples ("KANSAS"));

    // Kansas is nearly a rectangle 7.45 by 3 degrees, the longitude shrunk by cos 38.5 degrees.
    EXPECT_NEAR (kansas.aspect, 3.0f / (7.45f * std::cos (38.5f * 0.017453292f)), 0.01f);
    EXPECT_NEAR (kansas.topEdge[20], 0.0f, 1e-4f);
    EXPECT_NEAR (kansas.bottomEdge[20], 1.0f, 1e-4f);
    EXPECT_GT (kansas.topEdge[96], 0.05f); // the bent north-east corner

    for (const char* name : { "Florida", "Texas", "Nevada", "Arizona", "Mississippi" })
    {
        const auto& q = easy::outlineSamples (name);
        ASSERT_EQ (q.bottomEdge.size(), 97u) << name;

        for (size_t k = 0; k < 97; ++k)
            EXPECT_LE (q.topEdge[k], q.bottomEdge[k]) << name << " " << k;
    }

    const auto& none = easy::outlineSamples ("Ohio");
    EXPECT_TRUE (none.topEdge.empty());
    EXPECT_EQ (none.aspect, 1.0f);
    EXPECT_TRUE (easy::stateOutlinePath ("Ohio", { 0, 0, 100, 100 }).isEmpty());

    const auto nevada = easy::stateOutlinePath ("nevada", { 10, 10, 100, 50 });
    EXPECT_NEAR (nevada.getBounds().getHeight(), 50.0f, 1e-3f);
    EXPECT_NEAR (nevada.getBounds().getCentreX(), 60.0f, 1e-3f);
}

TEST_F (NeonTest, PaintsOverviewAndCloseUps)
{
    easy::NeonRuutu screen (host.parameters, definition());
    screen.setBounds (0, 0, 300, 275);

    const auto overview = screen.createComponentSnapshot (screen.getLocalBounds());
    EXPECT_TRUE (overview.isValid());

    // Close-ups of a boost, a cut, and a boost whose switch is off (line only).
    for (int i : { 0, 1 })
    {
        host.param ("body").setValueNotifyingHost (1.0f);
        screen.focus (i);
        screen.fade = 1.0f;
        const auto image = screen.createComponentSnapshot (screen.getLocalBounds());
        int neon = 0;

        for (int x = 0; x < 300; x += 3)
            for (int y = 0; y < 275; y += 3)
                neon += image.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;

        EXPECT_GT (neon, 20) << i;
    }

    host.param ("bodyOn").setValueNotifyingHost (0.0f);
    screen.focus (0);
    EXPECT_TRUE (screen.createComponentSnapshot (screen.getLocalBounds()).isValid());
}

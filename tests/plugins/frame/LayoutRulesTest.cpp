/*
 * Checks which bus layouts the two static layout rules of DrumProcessor accept. Each Case pairs a
 * layout with the answer expected from each rule. Going by the table, mono in to stereo out passes
 * only the first rule, while stereo to mono, a missing bus or 5.1 passes neither.
 */
#include "plugins/frame/DrumProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;
using Set = juce::AudioChannelSet;

// Adds one bus per listed set, in order. An empty list leaves that side with no buses, which the
// "no input bus" and "no output bus" cases rely on.
Layout layout (std::initializer_list<Set> ins, std::initializer_list<Set> outs)
{
    Layout l;
    for (const auto& s : ins)
        l.inputBuses.add (s);
    for (const auto& s : outs)
        l.outputBuses.add (s);
    return l;
}

struct Case
{
    const char* what;
    Layout layout;
    bool tomRule;
    bool matchedRule;
};
} // namespace

TEST (LayoutRules, WhichLayoutsEachRuleTakes)
{
    const Case cases[] = {
        { "mono to mono", layout ({ Set::mono() }, { Set::mono() }), true, true },
        { "stereo to stereo", layout ({ Set::stereo() }, { Set::stereo() }), true, true },
        { "mono to stereo", layout ({ Set::mono() }, { Set::stereo() }), true, false },
        { "stereo to mono", layout ({ Set::stereo() }, { Set::mono() }), false, false },
        { "no input bus", layout ({}, { Set::stereo() }), false, false },
        { "no output bus", layout ({ Set::stereo() }, {}), false, false },
        { "wider output", layout ({ Set::create5point1() }, { Set::create5point1() }), false, false },
    };

    for (const auto& c : cases)
    {
        // Puts the case's name into any failure the two expectations below report.
        SCOPED_TRACE (c.what);
        EXPECT_EQ (DrumProcessor::isMonoOrStereoLayout (c.layout), c.tomRule);
        EXPECT_EQ (DrumProcessor::isMatchedMonoOrStereoLayout (c.layout), c.matchedRule);
    }
}

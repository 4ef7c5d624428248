#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

// The kit runs on the message thread: this thread is it for every test.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

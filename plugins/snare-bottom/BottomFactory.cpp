/*
 * Gives the plug-in host a new BottomProcessor as its processor.
 */
#include "plugins/snare-bottom/BottomProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BottomProcessor();
}

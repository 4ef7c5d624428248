/*
 * Entry point the host calls to get a new snare processor instance.
 */
#include "plugins/snare/SnareProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new HalvoSnareProcessor();
}

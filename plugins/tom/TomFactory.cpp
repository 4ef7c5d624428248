/*
 * Plugin entry point: the JUCE wrapper calls this to get a new TomProcessor instance.
 */
#include "plugins/tom/TomProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TomProcessor();
}

/*
 * Plug-in entry point: hands the host a new drum-bus processor for each call.
 */
#include "plugins/drum-bus/BusProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BusProcessor();
}

/*
 * Gives the JUCE host wrapper a new kick processor, which the wrapper then owns.
 */
#include "plugins/kick/KickProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KickProcessor();
}

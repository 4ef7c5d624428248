/*
 * Creates each instance for the JUCE wrapper, which owns the returned processor.
 */
#include "plugins/hihat-cymbal/HihatProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new HihatProcessor();
}

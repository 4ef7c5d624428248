/*
 * JUCE's plug-in entry point: hands the host wrapper a new OverheadProcessor, which the caller
 * owns.
 */
#include "plugins/overhead-room/OverheadProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OverheadProcessor();
}

#pragma once

#include <juce_core/juce_core.h>

// The built bundle of a plug-in target of this build (e.g. "HalvoTom"); an empty File when this
// build has no such bundle.
juce::File bundleFile (const juce::String& pluginTarget);

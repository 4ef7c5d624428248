#include "tests/host/BundlePaths.h"

#include <gtest/gtest.h>

// Seven bundles share one host process: a bundle may export only its VST3 entry points, and no
// GNU_UNIQUE symbol, which the dynamic linker would merge across bundles and which keeps a bundle
// from ever unloading.
TEST (TomBundleExports, OnlyTheEntryPointsAndNothingUnique)
{
    const auto library = bundleFile ("HalvoTom").getChildFile ("Contents/x86_64-linux/Halvoro Tom.so");
    ASSERT_TRUE (library.existsAsFile()) << library.getFullPathName();

    juce::ChildProcess readelf;
    ASSERT_TRUE (readelf.start (juce::StringArray { "readelf", "--dyn-syms", "--wide", library.getFullPathName() }));
    const auto table = readelf.readAllProcessOutput();
    ASSERT_EQ (readelf.getExitCode(), 0u);

    juce::StringArray exported;
    for (const auto& line : juce::StringArray::fromLines (table))
    {
        const auto fields = juce::StringArray::fromTokens (line, " ", "");
        juce::StringArray words;
        for (const auto& f : fields)
            if (f.isNotEmpty())
                words.add (f);
        if (words.size() < 8 || words[6] == "UND")
            continue;
        EXPECT_NE (words[4], "UNIQUE") << line;
        if (words[4] == "GLOBAL" || words[4] == "WEAK")
            exported.add (words[7]);
    }
    exported.sort (false);
    EXPECT_EQ (exported.joinIntoString (" "), "GetPluginFactory ModuleEntry ModuleExit");
}

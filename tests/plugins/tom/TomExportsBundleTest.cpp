#include "tests/host/BundleChecks.h"

#include <gtest/gtest.h>

TEST (TomBundleExports, OnlyTheEntryPointsAndNothingUnique)
{
    bundletest::expectOnlyTheEntryPointsExported ("HalvoTom", "Halvoro Tom");
}

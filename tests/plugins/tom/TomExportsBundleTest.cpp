#include "tests/host/BundleChecks.h"

TEST (TomBundleExports, OnlyTheEntryPointsAndNothingUnique)
{
    bundletest::expectOnlyTheEntryPointsExported ("HalvoTom", "Halvoro Tom");
}

/*
 * Checks, through the shared bundle test helper, that the HalvoTom bundle exports only its entry
 * points.
 */
#include "tests/host/BundleTestSupport.h"

TEST (TomBundleExports, OnlyTheEntryPointsAndNothingUnique)
{
    bundletest::expectOnlyTheEntryPointsExported ("HalvoTom", "Halvoro Tom");
}

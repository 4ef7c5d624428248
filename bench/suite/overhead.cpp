/*
 * Registers the overhead processor twice, as Overhead with role 0 and Room with role 1. Both share
 * one everything-on set and, with no source given, the suite's default signal.
 */
#include "bench/suite/SuiteRegistry.h"
#include "plugins/overhead-room/OverheadProcessor.h"

// Both roles, on the suite's default signal.
static const SuiteEntry::Settings everythingOnOverhead {
    { "eqOn", 1.0f }, { "dynOn", 1.0f }, { "gritOn", 1.0f }, { "glueOn", 1.0f }, { "duckOn", 1.0f },
    { "transOn", 1.0f }, { "monoLowOn", 1.0f }, { "centerOn", 1.0f }, { "satOn", 1.0f }, { "syncOn", 1.0f },
    { "limOn", 1.0f }, { "rockiesOn", 1.0f }, { "misOn", 1.0f }, { "ridgeOn", 1.0f }, { "harshOn", 1.0f },
    { "ameOn", 1.0f }, { "drive", 60.0f }, { "mix", 70.0f }, { "steep", 100.0f }
};

static const SuiteRegistration overheadEntry { { "Overhead", [] { return std::make_unique<OverheadProcessor>(); },
                                            { { "role", 0.0f } }, everythingOnOverhead, {} } };
// The trailing false clears inSuite, so runSuite skips Room and only Overhead joins the shared
// Suite run. Room still gets its own single-processor benchmarks at 48 kHz.
static const SuiteRegistration roomEntry { { "Room", [] { return std::make_unique<OverheadProcessor>(); },
                                        { { "role", 1.0f } }, everythingOnOverhead, {}, 48000.0, false } };

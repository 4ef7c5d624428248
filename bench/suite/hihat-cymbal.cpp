#include "bench/suite/SuiteRegistry.h"
#include "plugins/hihat-cymbal/HihatProcessor.h"

// On the suite's default signal; bench/hihat_bench.cpp has the cymbal recording. The tamer's
// frame grows with the rate, so the hat runs at 96 kHz too.
static SuiteEntry hihatAt (const char* name, double sampleRate)
{
    SuiteEntry entry { name, [] { return std::make_unique<HihatProcessor>(); }, {},
                       { { "eqOn", 1.0f }, { "gritOn", 1.0f }, { "duckOn", 1.0f }, { "transOn", 1.0f }, { "glueOn", 1.0f },
                         { "satOn", 1.0f }, { "syncOn", 1.0f }, { "limOn", 1.0f }, { "shineOn", 1.0f }, { "tameOn", 1.0f },
                         { "ameOn", 1.0f }, { "nevadaOn", 1.0f }, { "drive", 50.0f }, { "mix", 70.0f } },
                       {} };
    entry.sampleRate = sampleRate;
    entry.inSuite = sampleRate == 48000.0;
    return entry;
}

static const SuiteRegistration hihatEntry { hihatAt ("Hihat", 48000.0) };
static const SuiteRegistration hihat96Entry { hihatAt ("Hihat96k", 96000.0) };

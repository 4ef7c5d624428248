#include "bench/suite/SuiteRegistry.h"
#include "plugins/drum-bus/BusProcessor.h"
#include "tests/plugins/drum-bus/DrumTracks.h"

// BD Thru off (bench/bus_bench.cpp runs it with a kick published too), on the kit without its kick;
// in the whole-suite run BD Thru reads the kick instance's output.
static const SuiteRegistration busEntry {
    { "DrumBus", [] { return std::make_unique<BusProcessor>(); }, {},
      { { "compOn", 1.0f }, { "swell", 10.0f }, { "violence", 60.0f }, { "sub", 50.0f }, { "dist", 40.0f },
        { "tame", 6.0f }, { "loud", 60.0f }, { "mix", 70.0f } },
      [] (int channel, double seconds) { return drumtracks::rest ((int) (seconds * 48000.0), 48000.0, 3 + channel); },
      48000.0, true, { { "bdThru", 2.0f } } } };

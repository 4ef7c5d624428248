/*
 * Registers the snare-bottom processor with the suite, with its everything-on settings and its own
 * track of short hits.
 */
#include "bench/ProcessorBench.h"
#include "bench/suite/SuiteRegistry.h"
#include "plugins/snare-bottom/BottomProcessor.h"

#include <cmath>

static const SuiteRegistration bottomEntry {
    { "SnareBottom", [] { return std::make_unique<BottomProcessor>(); }, {},
      { { "polarity", 1.0f }, { "eqOn", 1.0f }, { "tubeOn", 1.0f }, { "gateOn", 1.0f }, { "dynOn", 1.0f },
        { "transOn", 1.0f }, { "satOn", 1.0f }, { "syncOn", 1.0f }, { "limOn", 1.0f }, { "ohOn", 1.0f },
        { "airOn", 1.0f }, { "honkOn", 1.0f }, { "tube", 60.0f }, { "sizzle", 60.0f }, { "satListen", 2.0f } },
      // Short bodies under the wires, as the microphone under the drum hears them.
      [] (int channel, double seconds)
      {
          // The pitch cycles over three hits at 185, 190 and 195 Hz, and each hit starts 20%
          // higher. Hit 2 opens at 234 Hz and settles towards 195 Hz.
          return processorbench::hitTrack (31 + channel, seconds, 0.3, 0.04, [] (double t, int hit)
                                           { return (185.0 + 5.0 * (hit % 3)) * (1.0 + 0.2 * std::exp (-t / 0.03)); });
      } } };

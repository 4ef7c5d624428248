/*
 * Registers the tom processor with its everything-on settings and the same hit track as the
 * standalone tom benchmark.
 */
#include "bench/ProcessorBench.h"
#include "bench/suite/SuiteRegistry.h"
#include "plugins/tom/TomProcessor.h"

#include <cmath>

static const SuiteRegistration tomEntry {
    { "Tom", [] { return std::make_unique<TomProcessor>(); }, {},
      { { "eqOn", 1.0f }, { "gateOn", 1.0f }, { "dynOn", 1.0f }, { "transOn", 1.0f }, { "revOn", 1.0f },
        { "satOn", 1.0f }, { "syncOn", 1.0f }, { "limOn", 1.0f }, { "nevadaOn", 1.0f }, { "stickOn", 1.0f },
        { "ameOn", 1.0f }, { "revGate", 120.0f }, { "orgasm", 60.0f }, { "kanava", 100.0f }, { "satListen", 2.0f } },
      // Four toms of different pitch and strength.
      [] (int channel, double seconds)
      {
          return processorbench::hitTrack (1 + channel, seconds, 0.45, 0.1, [] (double t, int hit)
          {
              const double pitches[4] = { 140.0, 110.0, 82.0, 65.0 };
              // Hit 5 takes 110 Hz and opens at 132 Hz. Unlike the suite's default signal, each
              // hit here glides down from 20% above its pitch.
              return pitches[hit % 4] * (1.0 + 0.2 * std::exp (-t / 0.03));
          });
      } } };

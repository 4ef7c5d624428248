/*
 * Registers the snare processor, created as HalvoSnareProcessor, with its everything-on settings
 * and its own hit track.
 */
#include "bench/ProcessorBench.h"
#include "bench/suite/SuiteRegistry.h"
#include "plugins/snare/SnareProcessor.h"

#include <cmath>

static const SuiteRegistration snareEntry {
    { "Snare", [] { return std::make_unique<HalvoSnareProcessor>(); }, {},
      { { "eqOn", 1.0f }, { "dynOn", 1.0f }, { "transOn", 1.0f }, { "revOn", 1.0f }, { "satOn", 1.0f },
        { "syncOn", 1.0f }, { "limOn", 1.0f }, { "florOn", 1.0f }, { "crackOn", 1.0f }, { "ameOn", 1.0f },
        { "hiDynOn", 1.0f }, { "orgasm", 80.0f }, { "excite", 60.0f }, { "satListen", 2.0f } },
      // Bodies falling to about 190 Hz.
      [] (int channel, double seconds)
      {
          // Hit 0 starts at 185 × 1.2 = 222 Hz and falls towards 185 Hz with a 0.03 s time
          // constant. Hits 1 and 2 settle at 190 and 195 Hz.
          return processorbench::hitTrack (21 + channel, seconds, 0.3, 0.08, [] (double t, int hit)
                                           { return (185.0 + 5.0 * (hit % 3)) * (1.0 + 0.2 * std::exp (-t / 0.03)); });
      } } };

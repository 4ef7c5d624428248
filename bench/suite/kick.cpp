/*
 * Registers the kick processor with the bench suite, with its everything-on settings and its own
 * hit track, whose pitch falls from 145 Hz towards 55 Hz.
 */
#include "bench/ProcessorBench.h"
#include "bench/suite/SuiteRegistry.h"
#include "plugins/kick/KickProcessor.h"

#include <cmath>

static const SuiteRegistration kickEntry {
    { "Kick", [] { return std::make_unique<KickProcessor>(); }, {},
      { { "eqOn", 1.0f }, { "gateOn", 1.0f }, { "dynOn", 1.0f }, { "transOn", 1.0f }, { "revOn", 1.0f },
        { "satOn", 1.0f }, { "syncOn", 1.0f }, { "limOn", 1.0f }, { "texOn", 1.0f }, { "clickOn", 1.0f },
        { "ameOn", 1.0f }, { "blast", 1.0f }, { "revVolume", 50.0f }, { "revGate", 120.0f }, { "thump", 6.0f },
        { "sub", 3.0f }, { "knock", 50.0f }, { "snareDuck", 6.0f }, { "satListen", 2.0f } },
      // Kicks whose body falls from about 145 Hz to 55 Hz.
      [] (int channel, double seconds)
      {
          // At t = 0 the pitch is 55 + 90 = 145 Hz, and at t = 0.02 it is about 88 Hz. Each
          // channel gets its own first argument, 11 + channel.
          return processorbench::hitTrack (11 + channel, seconds, 0.4, 0.12,
                                           [] (double t, int) { return 55.0 + 90.0 * std::exp (-t / 0.02); });
      } } };

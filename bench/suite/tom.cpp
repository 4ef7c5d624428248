#include "bench/suite/SuiteRegistry.h"
#include "plugins/tom/TomProcessor.h"

static const SuiteRegistration tom { { "Tom", [] { return std::make_unique<TomProcessor>(); },
                                       { { "eqOn", 1.0f }, { "gateOn", 1.0f }, { "dynOn", 1.0f },
                                         { "transOn", 1.0f }, { "revOn", 1.0f }, { "satOn", 1.0f },
                                         { "syncOn", 1.0f }, { "limOn", 1.0f }, { "nevadaOn", 1.0f },
                                         { "stickOn", 1.0f }, { "ameOn", 1.0f }, { "revGate", 120.0f },
                                         { "orgasm", 60.0f }, { "kanava", 100.0f }, { "satListen", 2.0f } } } };

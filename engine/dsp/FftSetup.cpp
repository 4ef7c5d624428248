#include "engine/dsp/FftSetup.h"

#if JUCE_DSP_USE_STATIC_FFTW
 #include <fftw3.h>
#endif

void makeFftPlanningThreadSafe() noexcept
{
   #if JUCE_DSP_USE_STATIC_FFTW
    // Only installs FFTW's planner hooks; a second bundle installs the same ones again.
    static const bool done = [] { fftwf_make_planner_thread_safe(); return true; }();
    (void) done;
   #endif
}

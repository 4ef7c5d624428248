#include "engine/dsp/RealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

#if HALVO_USE_FFTW
 #include <dlfcn.h>
 #include <fftw3.h>
#endif

#if HALVO_USE_FFTW
namespace
{
// FFTW's planner is shared by the whole host process, while each bundle is its own library with
// its own locks: FFTW must lock planning itself. That installs hooks from the threads library into
// the main one, so the threads library is pinned first: were it unloaded with the last of our
// bundles, another plug-in still planning with FFTW would call into freed code. Every bundle
// installs the same hooks.
void makePlanningThreadSafe() noexcept
{
    static const bool done = []
    {
        dlopen ("libfftw3f_threads.so.3", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        fftwf_make_planner_thread_safe();
        return true;
    }();
    (void) done;
}
} // namespace

struct RealFft::Plans
{
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
    // The transforms run between these two aligned buffers (unaligned plans lose FFTW's vector
    // code and take twice as long); the caller's data is copied in and out.
    float* input = nullptr;
    float* result = nullptr;

    ~Plans()
    {
        if (forward != nullptr)
            fftwf_destroy_plan (forward);
        if (inverse != nullptr)
            fftwf_destroy_plan (inverse);
        fftwf_free (input);
        fftwf_free (result);
    }
};
#else
struct RealFft::Plans
{
};
#endif

RealFft::RealFft (int order) : size (1 << order)
{
   #if HALVO_USE_FFTW
    makePlanningThreadSafe();

    // Out of place and never buffered: in-place and buffered plans of some sizes take scratch
    // memory as they run.
    const unsigned flags = FFTW_ESTIMATE | FFTW_NO_BUFFERING | FFTW_DESTROY_INPUT;
    auto made = std::make_unique<Plans>();
    made->input = static_cast<float*> (fftwf_malloc (sizeof (float) * (size_t) (size + 2)));
    made->result = static_cast<float*> (fftwf_malloc (sizeof (float) * (size_t) (size + 2)));
    if (made->input != nullptr && made->result != nullptr)
    {
        made->forward = fftwf_plan_dft_r2c_1d (size, made->input, reinterpret_cast<fftwf_complex*> (made->result), flags);
        made->inverse = fftwf_plan_dft_c2r_1d (size, reinterpret_cast<fftwf_complex*> (made->input), made->result, flags);
    }

    if (made->forward != nullptr && made->inverse != nullptr)
    {
        plans = std::move (made);
        return;
    }
   #endif

    fallback = std::make_unique<juce::dsp::FFT> (order);
}

RealFft::~RealFft() = default;

void RealFft::forward (float* data) noexcept
{
   #if HALVO_USE_FFTW
    if (plans != nullptr)
    {
        std::copy_n (data, size, plans->input);
        fftwf_execute (plans->forward);
        std::copy_n (plans->result, size + 2, data);
        return;
    }
   #endif
    fallback->performRealOnlyForwardTransform (data, true);
}

void RealFft::inverse (float* data) noexcept
{
   #if HALVO_USE_FFTW
    if (plans != nullptr)
    {
        std::copy_n (data, size + 2, plans->input);
        fftwf_execute (plans->inverse);
        juce::FloatVectorOperations::multiply (data, plans->result, 1.0f / (float) size, size);
        return;
    }
   #endif
    fallback->performRealOnlyInverseTransform (data);
}

#include "plugins/frame/Chamber.h"

#include "engine/helpers/ProcessorHelpers.h"
#include "engine/helpers/Resources.h"

#include "BinaryData.h"

#include <algorithm>

const juce::MemoryBlock& chamberResponse()
{
    return decipheredResource (BinaryData::chamber_ir_48_bin, (size_t) BinaryData::chamber_ir_48_binSize);
}

void Chamber::prepare (double fs, int blockSize, double fadeMs)
{
    const juce::dsp::ProcessSpec spec { fs, (juce::uint32) std::max (1, blockSize), 2 };
    convolution.prepare (spec);
    // A convolution that already holds the response rebuilt it for the new spec in its prepare.
    // Loading it again would swap in an identical engine at some later block, crossfading away
    // the tail of whatever was playing by then (and the same input would not give the same output).
    if (convolution.getCurrentIRSize() < 1000)
    {
        const auto& response = chamberResponse();
        loadImpulseResponse (convolution, response.getData(), response.getSize(), fadeMs);
    }

    waitForImpulseResponse (convolution, spec);
}

void Chamber::process (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    auto block = juce::dsp::AudioBlock<float> (buffer).getSubBlock (0, (size_t) n);
    convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
}

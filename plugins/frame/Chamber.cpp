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
    const auto& response = chamberResponse();
    loadImpulseResponse (convolution, response.getData(), response.getSize(), fadeMs);
    waitForImpulseResponse (convolution, spec);
}

void Chamber::process (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    auto block = juce::dsp::AudioBlock<float> (buffer).getSubBlock (0, (size_t) n);
    convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
}

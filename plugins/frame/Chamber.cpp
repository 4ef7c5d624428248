/*
 * Supplies the bundle's chamber impulse response and runs it through the partitioned convolution.
 * prepare reads the response for the given rate with the requested fade, and process convolves at
 * most two channels in place.
 */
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
    const auto& response = chamberResponse();
    convolution.prepare (readImpulseResponse (response.getData(), response.getSize(), fadeMs, fs), std::max (1, blockSize));
}

void Chamber::process (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    convolution.process (buffer.getArrayOfWritePointers(), std::min (2, buffer.getNumChannels()), n);
}

#pragma once

#include "engine/dsp/RealFft.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

// Zero-latency convolution with a long response (a chamber or room), one or two channels.
//
// The response is cut into stages of growing partition size: a head of partitions the size of
// the host block, computed on every call so nothing is delayed, then stages whose partitions grow
// fourfold up to 8192 samples (transforms of 16384 points). A stage of partition P starts 2P samples into the response, so
// each of its blocks has one whole period of P samples to be transformed, multiplied and
// transformed back; that work is spread evenly over the head blocks of the period, and no block
// carries the cost of the whole tail.
//
// prepare allocates everything; process, reset never allocate, lock or call the system.
class PartitionedConvolution
{
public:
    PartitionedConvolution();
    ~PartitionedConvolution();

    PartitionedConvolution (const PartitionedConvolution&) = delete;
    PartitionedConvolution& operator= (const PartitionedConvolution&) = delete;

    // Channel c of the signal runs through response channel min(c, last); the response is used
    // as it is (no trimming, resampling or normalising: see readImpulseResponse). Blocks up to
    // maxBlockSize cost one head pass each; longer or shorter ones work too.
    void prepare (const juce::AudioBuffer<float>& response, int maxBlockSize);

    void reset() noexcept;

    // In place, channels 0..numChannels-1 (at most two), any number of samples.
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    int getResponseLength() const noexcept { return responseLength; }

private:
    struct Segments;
    struct Head;
    struct Stage;
    struct Channel;

    void processChunk (float* const* channels, int numChannels, int start, int n) noexcept;
    void tick() noexcept;

    std::vector<std::unique_ptr<Channel>> channels;
    std::vector<std::unique_ptr<RealFft>> ffts; // head first, then one per stage
    std::vector<int> stagePartition;
    std::vector<int> stageFill; // samples of each stage's current period
    int headSize = 0;
    int headFill = 0;
    int activeChannels = 0;
    int responseLength = 0;
};

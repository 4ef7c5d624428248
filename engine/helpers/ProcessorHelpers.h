#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

// Lengths and delays in whole samples: a value exactly halfway goes to the even neighbour.
inline int roundHalfEven (double x) noexcept
{
    return (int) std::nearbyint (x);
}

// The change test of the parameter updates: a coefficient group is rebuilt when a value differs
// from the one it was last built from. A NaN always counts as a change.
inline bool changedFrom (float value, float last) noexcept
{
    return ! (value == last);
}

// Every float parameter of the suite goes through here, so all carry version hint 1.
void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                        const juce::String& id,
                        const juce::String& name,
                        juce::NormalisableRange<float> range,
                        const juce::String& unitLabel,
                        float defaultValue);

// The same from a layout table's row: min..max in steps of step, skewed by skew, unit as the label.
void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* id, const char* name,
                        float min, float max, float step, float skew, float defaultValue, const char* unit);

// The switches and choices of the suite, version hint 1 like every parameter.
void addSwitchParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* id, const char* name,
                         bool defaultValue);
void addChoiceParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* id, const char* name,
                         const juce::StringArray& choices, int defaultIndex);

// Brings an older saved "PARAMS" tree to version 4 in place: idA from the old 0..40 scale along a
// square root, idB scaled by factor (both clamped to 0..100). Either id may be null.
void migrateState (juce::ValueTree& tree, const char* idA, const char* idB, float factor);

// The latency-kept dry ring every processor writes while it runs and reads while it is bypassed.
struct BypassRing
{
    std::vector<float> channel0;
    std::vector<float> channel1;
    int size = 0;
    int writeIndex = 0;
    int delay = 0;

    // Sized for the reported latency plus the longest block the processor ever hands it.
    void prepare (int reportedLatency);

    // Records the block's first input channels before anything else touches the buffer.
    void write (const juce::AudioBuffer<float>& buffer, int totalInputChannels) noexcept;

    void setDelay (int reportedLatency) noexcept;
};

// Overwrites buffer with the input of ring.delay samples ago; ringChannels = min(total inputs, 2).
void readDelayedDry (const BypassRing& ring, juce::AudioBuffer<float>& buffer, int ringChannels) noexcept;

// Loads a WAV file held in memory into the convolution with a raised-cosine fade-in of fadeMs.
void loadImpulseResponse (juce::dsp::Convolution& convolution, const void* data, size_t size, double fadeMs);

// The same response ready for a PartitionedConvolution at sampleRate, prepared as the framework's
// convolution prepares it: at most two channels, silence below -80 dB trimmed from both ends,
// resampled, normalised. Data that is no audio file gives a unit impulse (the sound passes).
juce::AudioBuffer<float> readImpulseResponse (const void* data, size_t size, double fadeMs, double sampleRate);

// Drives the convolution from the preparing thread until its loader thread's response is in use
// (at most 3 s), lets the change-over fade pass, then resets it.
void waitForImpulseResponse (juce::dsp::Convolution& convolution, const juce::dsp::ProcessSpec& processSpec);

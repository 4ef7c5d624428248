#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <functional>

class SyncEngine;

// A header lamp: its dot, and its text in ink beside it.
void paintLamp (juce::Graphics& g, juce::Rectangle<float> bounds, juce::Colour dot, const juce::String& text,
                juce::Colour ink);

// The dim dot of a lamp that is not lit.
juce::Colour unlitLampDot();

// The stereo level meter on its dark screen: 32 segments per channel over -40..+3 dBFS, a held
// peak, and in the input view the bracket of the good input range. It takes the processor's
// peaks with an exchange against 0, so the audio side never waits and no peak is lost.
class VuMeter : public juce::Component, public juce::Timer
{
public:
    VuMeter();
    ~VuMeter() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // Points the meter at another peak pair (input view: with the bracket) and blanks its bars.
    void switchSource (std::atomic<float>* pair, bool inputView);

    std::atomic<float>* source = nullptr; // two consecutive peaks, left and right
    bool bracketMode = false;
    float display[2] {};
    float peak[2] {};
    int32_t hold[2] {};
};

// Whether a satellite signal arrives on the link slot the plug-in receives or transmits, and
// whose track it is: "RX 3 · Overheads".
class SatelliteLamp : public juce::Component, public juce::Timer
{
public:
    SatelliteLamp();
    SatelliteLamp (std::function<int32_t()> slotSource, juce::String label);
    ~SatelliteLamp() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // The lamp's text: label, slot number, separator and the slot's track name.
    juce::String text() const;

    std::function<int32_t()> slotSource; // 0-based slot index
    juce::String label;
    bool lit = false;

    // The link segment read; null reads this bundle's own.
    void* segment = nullptr;

private:
    int32_t slotIndex() const;
    void* linkBase() const;
};

// The state of the time alignment to the hub: "SYNC" amber while listening, green when locked,
// "HUB" blue on the hub itself, with " Ø" while the polarity is inverted.
class SyncLamp : public juce::Component, public juce::Timer
{
public:
    SyncLamp (std::function<int32_t()> stateSource, std::function<float()> valueSource);

    // The sources every plug-in with a sync engine uses.
    explicit SyncLamp (const SyncEngine& engine);
    ~SyncLamp() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // "HUB" or "SYNC", with " Ø" while the polarity is inverted.
    juce::String text() const;

    // 0 sync off or no usable hub, 1 listening, 2 locked, 3 this instance is the hub.
    static int32_t stateOf (const SyncEngine& engine) noexcept;
    static float polarityOf (const SyncEngine& engine) noexcept;

    std::function<int32_t()> stateSource;
    std::function<float()> valueSource;
    int32_t state = 0;
    bool flipped = false;
};

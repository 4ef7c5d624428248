// Renders the normal, DEEP (where there is one) and SUPER EASY views of the suite's real processors
// and editors to PNG files, in-process (through a VST3 wrapper a snapshot cannot see a plug-in's
// drawing):
//   editor_shots <folder> [name...]
// Each picture is taken half a second into a tom-like signal (a hit every 0.6 s), late in a hit
// so the meter, the input status and the gate bar all show life.

#include "plugins/drum-bus/BusProcessor.h"
#include "plugins/frame/ChannelEditor.h"
#include "plugins/hihat-cymbal/HihatProcessor.h"
#include "plugins/kick/KickProcessor.h"
#include "plugins/overhead-room/OverheadEditor.h"
#include "plugins/overhead-room/OverheadProcessor.h"
#include "plugins/tom/TomProcessor.h"

#include <functional>
#include <iostream>

namespace
{
struct Entry
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioProcessor>()> create;
    std::function<void (juce::AudioProcessorEditor&)> setUp; // as a user would, once the editor is open
};

template <typename Processor>
Entry entry (const char* name, std::function<void (juce::AudioProcessorEditor&)> setUp = {})
{
    return { name, [] { return std::unique_ptr<juce::AudioProcessor> (new Processor()); }, std::move (setUp) };
}

// The overhead/room as a room: a click on "Room" sets the role and its starting settings.
void chooseRoom (juce::AudioProcessorEditor& editor)
{
    auto& e = dynamic_cast<OverheadEditor&> (editor);

    for (auto& panel : e.page1)
        if (panel->choiceParam == "role")
            panel->choiceRow->choose (1);
}

// Squash is off by default, and its bar would show nothing.
void squashOn (juce::AudioProcessorEditor& editor)
{
    auto& tree = dynamic_cast<ChannelEditor&> (editor).processor.parameters;

    for (const auto& [id, value] : { std::pair { "compOn", 1.0f }, { "swell", 8.0f } })
    {
        auto* p = tree.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
}

// One line per plug-in (or role).
const Entry editors[] = {
    entry<TomProcessor> ("tom"),
    entry<KickProcessor> ("kick"),
    entry<OverheadProcessor> ("overhead"),
    entry<OverheadProcessor> ("room", chooseRoom),
    entry<HihatProcessor> ("hihat"),
    entry<BusProcessor> ("bus", squashOn),
};

// Plays on from sample position at onwards for the given time.
void play (juce::AudioProcessor& processor, juce::int64& at, double seconds)
{
    constexpr int blockSize = 512;
    const double rate = processor.getSampleRate();
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (int done = 0; done < (int) (seconds * rate); done += blockSize, at += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const double t = std::fmod ((double) (at + i) / rate, 0.6);
            const auto x = (float) (0.6 * std::exp (-t * 25.0) * std::sin (juce::MathConstants<double>::twoPi * 110.0 * t));
            block.setSample (0, i, x);
            block.setSample (1, i, x);
        }

        processor.processBlock (block, midi);
    }
}

bool save (juce::Component& editor, const juce::File& file)
{
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    file.deleteFile();
    juce::FileOutputStream out (file);
    const bool ok = out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
    std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << " (" << image.getWidth() << " x "
              << image.getHeight() << ")\n";
    return ok;
}

bool shoot (const Entry& e, const juce::File& folder)
{
    auto processor = e.create();
    processor->setPlayConfigDetails (2, 2, 48000.0, 512);
    processor->prepareToPlay (48000.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    auto* channel = dynamic_cast<ChannelEditor*> (editor.get());

    if (e.setUp)
        e.setUp (*editor);

    if (channel == nullptr)
        return save (*editor, folder.getChildFile (juce::String (e.name) + ".png"));

    struct Shot { ChannelEditor::View view; const char* suffix; };
    const Shot shots[] = { { ChannelEditor::View::easy, "super-easy" }, { ChannelEditor::View::normal, "normal" },
                           { ChannelEditor::View::deep, "deep" } };
    bool ok = true;
    juce::int64 at = 0;

    for (const auto& shot : shots)
    {
        if (shot.view == ChannelEditor::View::deep && ! channel->deepRow)
            continue;

        channel->showView (shot.view);

        // The timers' work, as 24 and 30 ticks a second would do it.
        for (int tick = 0; tick < 12; ++tick)
        {
            play (*processor, at, 1.0 / 24.0);
            channel->timerCallback();
            channel->meter.timerCallback();

            if (channel->easyView->isVisible())
                channel->easyView->timerCallback();
        }

        channel->easyView->refresh();
        ok = save (*editor, folder.getChildFile (juce::String (e.name) + "-" + shot.suffix + ".png")) && ok;
    }

    editor.reset();
    processor->releaseResources();
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: editor_shots <folder> [name...]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    bool ok = true;

    for (const auto& e : editors)
    {
        bool wanted = argc == 2;

        for (int i = 2; i < argc; ++i)
            wanted = wanted || juce::String (argv[i]) == e.name;

        if (wanted)
            ok = shoot (e, folder) && ok;
    }

    return ok ? 0 : 1;
}

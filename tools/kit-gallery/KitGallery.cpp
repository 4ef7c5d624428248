// Renders the editor kit with a made-up parameter tree to PNG files, so a person can look at the
// kit's pieces without a host:  kit_gallery <folder>

#include "editor-kit/EditorKit.h"
#include "engine/link/LinkSegment.h"
#include "tests/editor-kit/ParameterHost.h"

#include <iostream>

namespace
{
// Builds the made-up tree with thirteen float, five bool and one choice parameter. The ids are the
// ones the sheets below look up by name, so renaming one here means renaming it wherever panelRow,
// knobFaces or easyDefinition use it.
juce::AudioProcessorValueTreeState::ParameterLayout galleryLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParam ("gateThr", -60.0f, 0.0f, -30.0f), floatParam ("gateTail", 0.0f, 1.0f, 0.4f),
                floatParam ("gateRange", -80.0f, 0.0f, -40.0f), floatParam ("tune", -12.0f, 12.0f, 0.0f),
                floatParam ("body", 0.0f, 1.0f, 0.6f), floatParam ("florDepth", -12.0f, 12.0f, 3.0f),
                floatParam ("america", 0.0f, 1.0f, 0.35f), floatParam ("revVolume", 0.0f, 1.0f, 0.3f),
                floatParam ("nasa", 0.0f, 1.0f, 0.55f), floatParam ("satSlot", 1.0f, 8.0f, 3.0f),
                floatParam ("input", -24.0f, 24.0f, 0.0f), floatParam ("output", -24.0f, 24.0f, -2.0f),
                floatParam ("mix", 0.0f, 100.0f, 100.0f));
    layout.add (boolParam ("gateOn", true), boolParam ("eqOn", true), boolParam ("revOn", false),
                boolParam ("dynOn", true), boolParam ("limOn", true));
    // The only choice parameter. panelRow and easyView hand its id to the Tone and Tom panels as
    // their choice.
    layout.add (choiceParam ("kanava", "Channel", { "Clean", "Tape", "Tube" }, 1));
    return layout;
}

// A canvas on the kit's paper with the kit's look, for pictures.
struct Sheet
{
    // The paint lambda captures this, so a Sheet must stay where it was built. It is only ever
    // made as a local.
    Sheet (int w, int h)
    {
        canvas.setLookAndFeel (&look);
        canvas.setBounds (0, 0, w, h);
        canvas.onPaint = [this] (juce::Graphics& g)
        {
            // The paper goes down first and extraPaint draws over it, so each sheet's extraPaint
            // adds to the background rather than replacing it.
            paintBackground (g, canvas.getLocalBounds().toFloat());

            if (extraPaint)
                extraPaint (g);
        };
    }

    // Detaches the look before the members go, so the canvas never refers to a destroyed look.
    ~Sheet() { canvas.setLookAndFeel (nullptr); }

    // The reference is taken before the move, because c is empty afterwards. The returned
    // reference stays valid as long as the sheet holds the component in owned.
    template <typename C>
    C& add (std::unique_ptr<C> c, juce::Rectangle<int> bounds)
    {
        auto& ref = *c;
        canvas.addAndMakeVisible (ref);
        ref.setBounds (bounds);
        owned.push_back (std::move (c));
        return ref;
    }

    // Declaration order matters: look outlives canvas, and owned, declared last, is destroyed
    // first while canvas still exists.
    look::Modern look;
    Kangas canvas;
    std::function<void (juce::Graphics&)> extraPaint;
    std::vector<std::unique_ptr<juce::Component>> owned;
};

bool save (const Sheet& sheet, const juce::File& folder, const char* name, float scale = 1.0f)
{
    // createComponentSnapshot is not const, hence the cast. A scale of 2.0 doubles the pixel size,
    // so the 1516 x 330 panel row becomes 3032 x 660.
    const auto image = const_cast<Kangas&> (sheet.canvas).createComponentSnapshot (sheet.canvas.getLocalBounds(), true, scale);
    const auto file = folder.getChildFile (name);
    // A juce::FileOutputStream appends to an existing file, so the old picture is deleted first or
    // its bytes would stay in front of the new PNG.
    file.deleteFile();
    juce::FileOutputStream out (file);
    const bool ok = out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
    std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << "\n";
    return ok;
}

std::unique_ptr<Module> panel (ParameterHost& host, const char* title, juce::Colour colour, const char* onParam,
                               std::vector<ParamDef> defs, const char* choice = "")
{
    return std::make_unique<Module> (host.parameters, title, colour, colour, onParam, defs, choice);
}

// Converts a plain value through the parameter's own range and notifies, so attached knobs and
// views pick it up as they would from host automation.
void setValue (ParameterHost& host, const char* id, float value)
{
    auto& p = host.param (id);
    p.setValueNotifyingHost (p.convertTo0to1 (value));
}

// A header like the channel editors' with one row of panels under it, one knob hovered.
bool panelRow (ParameterHost& host, const juce::File& folder)
{
    // The width matches the module row at 568: 18 + 1480 leaves an 18 pixel margin on each side of
    // 1516.
    Sheet sheet (1516, 330);
    // The row owns the modules and the canvas only shows them. The loop at 596 detaches them
    // before row frees them.
    std::vector<std::unique_ptr<Module>> row;
    row.push_back (panel (host, "Gate", Palette::red, "gateOn",
                          { { "gateThr", "Thresh", "" }, { "gateTail", "Tail", "" }, { "gateRange", "Range", "" } }));
    row.push_back (panel (host, "Tone", Palette::blue, "eqOn",
                          { { "tune", "Tune", "" }, { "body", "Body", "" }, { "florDepth", "Depth", "" } }, "kanava"));
    row.push_back (panel (host, "America", Palette::violet, "", { { "america", "America", "flag" } }));
    row.push_back (panel (host, "Room", Palette::green, "revOn", { { "revVolume", "Volume", "" }, { "nasa", "Nasa", "nasa" } }));
    row.push_back (panel (host, "Link", Palette::stone, "", { { "satSlot", "Slot", "slot" } }));
    row.push_back (panel (host, "Dynamics", Palette::amber, "dynOn", {}));

    for (auto& m : row)
        sheet.canvas.addAndMakeVisible (*m);

    // Placed at y 135, just under the rule that extraPaint draws at y 129.
    layoutModuleRow ({ 18, 135, 1480, 132 }, row);

    Vaikutukset rules;
    rules.asenna ({ &row }, { { "gateThr", { "#Room", "body", "america" } } });
    // Hovers the first knob of the Gate panel, gateThr, the same id the rules above are given.
    row[0]->knobs[0]->onHover ("gateThr", true);

    auto& meter = sheet.add (std::make_unique<VuMeter>(), { 1230, 34, 268, 62 });
    // Stopping the timer keeps the hand-set levels from being replaced before the snapshot. For
    // example, -9 dB gives a gain of about 0.355 and -6 dB about 0.501.
    meter.stopTimer();
    meter.display[0] = juce::Decibels::decibelsToGain (-9.0f);
    meter.display[1] = juce::Decibels::decibelsToGain (-12.0f);
    meter.peak[0] = juce::Decibels::decibelsToGain (-2.0f);
    meter.peak[1] = juce::Decibels::decibelsToGain (-6.0f);

    // timerCallback is called by hand because no message loop runs here. Both lamps show slot 2.
    auto& satellite = sheet.add (std::make_unique<SatelliteLamp> ([] { return 2; }, "RX"), { 1014, 31, 190, 22 });
    satellite.timerCallback();
    auto& sync = sheet.add (std::make_unique<SyncLamp> ([] { return 2; }, [] { return -1.0f; }), { 922, 31, 84, 22 });
    sync.timerCallback();

    // The rule runs from x 18 to 1498, the row's edges, and the badge sits below the row, which
    // ends at y 267.
    sheet.extraPaint = [] (juce::Graphics& g)
    {
        paintTitleBlock (g, "TOM CHANNEL", { 20.0f, 31.0f, 1178.0f, 80.0f });
        g.setColour (Palette::panelEdge.withAlpha (0.65f));
        g.drawHorizontalLine (129, 18.0f, 1498.0f);
        paintDesignBadge (g, { 18.0f, 280.0f, 1480.0f, 32.0f });
    };

    // The && stops at the first failure, so the @2x picture is not attempted if the 1x save fails.
    const bool ok = save (sheet, folder, "panel-row.png") && save (sheet, folder, "panel-row@2x.png", 2.0f);

    for (auto& m : row)
        sheet.canvas.removeChildComponent (m.get());

    return ok;
}

// Every knob face at telling values, each over its own strip of panel.
bool knobFaces (ParameterHost& host, const juce::File& folder)
{
    Sheet sheet (760, 260);
    sheet.extraPaint = [] (juce::Graphics& g)
    {
        paintPanelBackground (g, { 10.0f, 10.0f, 740.0f, 240.0f });
    };

    struct Face { const char* id; const char* label; const char* style; float value; };
    // Values are plain values in each parameter's range, for example tune 0 is the middle of -12
    // to 12.
    const Face rotary[] = { { "body", "Zero", "", 0.0f },        { "gateTail", "37 %", "", 0.37f },
                            { "revVolume", "Full", "", 1.0f },    { "tune", "Centre", "", 0.0f },
                            { "florDepth", "Minus", "", -6.0f }, { "nasa", "Nasa", "nasa", 0.55f },
                            { "satSlot", "Slot", "slot", 3.0f } };
    // A 102 pixel step puts seven 100 pixel knobs from x 20 to 732, inside the 740 wide panel
    // strip.
    int x = 20;

    for (const auto& f : rotary)
    {
        setValue (host, f.id, f.value);
        sheet.add (std::make_unique<ParamKnob> (host.parameters, ParamDef { f.id, f.label, f.style }, Palette::blue),
                   { x, 20, 100, 94 });
        x += 102;
    }

    // Flag sliders at three positions: unbound, so each keeps its own value.
    const float flagValues[] = { 0.0f, 5.0f, 10.0f };
    const char* flagLabels[] = { "Min", "Mid", "Max" };

    for (int i = 0; i < 3; ++i)
    {
        // The flags sit at x 20, 260 and 500, the last ending at 730. The value is set without
        // notification.
        auto& flag = sheet.add (std::make_unique<ParamKnob> (host.parameters, ParamDef { "unbound", flagLabels[i], "flag" },
                                                             Palette::violet),
                                { 20 + i * 240, 140, 230, 94 });
        flag.slider.setValue (flagValues[i], juce::dontSendNotification);
    }

    return save (sheet, folder, "knob-faces.png") && save (sheet, folder, "knob-faces@2x.png", 2.0f);
}

bool switches (const juce::File& folder)
{
    Sheet sheet (640, 120);
    struct Switch { const char* text; juce::Colour colour; bool on; juce::Rectangle<int> bounds; };
    // The empty-text amber switch shows a switch with no label. Each pair differs only in its on
    // state.
    const Switch all[] = {
        { "IN", Palette::red, true, { 20, 20, 48, 20 } },        { "IN", Palette::red, false, { 80, 20, 48, 20 } },
        { "BYPASS", Palette::red, true, { 150, 18, 82, 24 } },   { "BYPASS", Palette::red, false, { 250, 18, 82, 24 } },
        { "SUPER EASY", Palette::green, true, { 350, 18, 124, 24 } }, { "DEEP", Palette::stone, false, { 490, 18, 86, 24 } },
        { "OUT", Palette::blue, true, { 20, 70, 76, 24 } },      { "IN", Palette::blue, false, { 110, 70, 76, 24 } },
        { "NARROW", Palette::green, true, { 210, 72, 20, 20 } }, { "", Palette::amber, true, { 250, 72, 34, 20 } },
    };

    for (const auto& s : all)
    {
        auto& b = sheet.add (std::make_unique<juce::ToggleButton> (s.text), s.bounds);
        // The state is set without notification because nothing listens. The look draws each
        // button from its on colour and toggle state.
        b.setColour (juce::TextButton::buttonOnColourId, s.colour);
        b.setToggleState (s.on, juce::dontSendNotification);
    }

    return save (sheet, folder, "switches.png") && save (sheet, folder, "switches@2x.png", 2.0f);
}

bool meters (const juce::File& folder)
{
    Sheet sheet (880, 100);
    struct Reading { float left, right, peakLeft, peakRight; bool input; };
    // The right peak of -100 dB is a gain of 0.00001, effectively no peak. The second reading
    // reaches +3 dB, a gain of about 1.41. Only the third sets bracketMode.
    const Reading readings[] = { { -12.0f, -14.0f, -3.0f, -20.0f, false },
                                 { 0.0f, 2.0f, 2.5f, 3.0f, false },
                                 { -10.0f, -8.0f, -1.0f, -100.0f, true } };
    // Three meters 286 apart start at x 18, 304 and 590; the last ends at 858 inside the 880 wide
    // sheet.
    int x = 18;

    for (const auto& r : readings)
    {
        auto& meter = sheet.add (std::make_unique<VuMeter>(), { x, 19, 268, 62 });
        meter.stopTimer();
        meter.display[0] = juce::Decibels::decibelsToGain (r.left);
        meter.display[1] = juce::Decibels::decibelsToGain (r.right);
        meter.peak[0] = juce::Decibels::decibelsToGain (r.peakLeft);
        meter.peak[1] = juce::Decibels::decibelsToGain (r.peakRight);
        meter.bracketMode = r.input;
        x += 286;
    }

    return save (sheet, folder, "meter.png") && save (sheet, folder, "meter@2x.png", 2.0f);
}

bool lamps (const juce::File& folder)
{
    // A transmitter on slot 3 of this process's link, named as a host track would be.
    const float block[64] = { 0.2f, -0.3f, 0.25f };
    const float* channels[] = { block };
    // These calls run before any lamp is built, so each lamp's single timerCallback sees the state
    // they leave.
    transmitSatellite (2, 0, channels, 1, 64, false);
    publishSatelliteName (2, "Overheads \xc3\x85");

    Sheet sheet (720, 110);
    struct Sat { int slot; const char* label; };
    // Slot 2 appears as both RX and TX next to slot 0, for comparison.
    const Sat sats[] = { { 2, "RX" }, { 0, "RX" }, { 2, "TX" } };
    int y = 12;

    for (const auto& s : sats)
    {
        auto& lamp = sheet.add (std::make_unique<SatelliteLamp> ([slot = s.slot] { return slot; }, s.label), { 18, y, 190, 22 });
        lamp.timerCallback();
        y += 30;
    }

    struct Sync { int state; float polarity; };
    // State 2 is shown with both polarities. Five lamps 92 apart end at x 692 within the 720 wide
    // sheet.
    const Sync syncs[] = { { 0, 1.0f }, { 1, 1.0f }, { 2, 1.0f }, { 2, -1.0f }, { 3, 1.0f } };
    int x = 240;

    for (const auto& s : syncs)
    {
        auto& lamp = sheet.add (std::make_unique<SyncLamp> ([v = s.state] { return v; }, [p = s.polarity] { return p; }),
                                { x, 12, 84, 22 });
        lamp.timerCallback();
        x += 92;
    }

    return save (sheet, folder, "lamps.png") && save (sheet, folder, "lamps@2x.png", 2.0f);
}

easy::Maaritys easyDefinition()
{
    easy::Maaritys def;
    def.title = "Tom tone";
    // The two members after the on parameter are left empty for every macro.
    const auto m = [] (const char* title, const char* sub, juce::Colour c, std::vector<easy::MakroKohde> t,
                       const char* on = "") { return easy::Makro { title, sub, c, std::move (t), on, {}, {} }; };

    def.macros = { m ("Punch", "attack and body", Palette::red, { { "body", 0.0f, 1.0f, false, false } }),
                   m ("Tone", "tune", Palette::blue, { { "tune", -12.0f, 12.0f, false, false } }),
                   m ("Depth", "low end", Palette::violet, { { "florDepth", -12.0f, 12.0f, false, false } }, "eqOn"),
                   m ("Room", "chamber", Palette::green, { { "revVolume", 0.0f, 1.0f, false, false } }, "revOn"),
                   m ("Gate", "tightness", Palette::amber, { { "gateThr", -60.0f, 0.0f, false, false } }),
                   m ("Space", "nasa", Palette::stone, { { "nasa", 0.0f, 0.0f, true, false } }),
                   m ("Out", "level", Palette::ink, { { "output", -24.0f, 24.0f, false, false } }) };
    // The three lights name the parameters that easyView later moves: florDepth, tune, and body
    // with gateTail.
    def.lights = { { 0, "florDepth", { 1.0f, 0.5f }, 0.05f, "", { 0.0f, 1.0f }, "eqOn", "Nevada" },
                   { 0, "tune", { -1.0f, 0.3f }, 0.05f, "", { 0.0f, 1.0f }, "", "Texas" },
                   { 0, "body", { 1.0f, 0.5f }, 0.05f, "gateTail", { 0.2f, 0.8f }, "", "Florida" } };
    return def;
}

bool easyView (ParameterHost& host, const juce::File& folder)
{
    Sheet sheet (1356, 311);
    auto view = std::make_unique<easy::Nakyma> (host.parameters, easyDefinition());
    // With the timer stopped, only the explicit refresh calls below advance the view.
    view->stopTimer();

    // The first letter picks each panel's set-up. "Tom" is red with gateOn, input and output, and
    // the kanava choice. "Level" is blue with input and output only. "America" is red with a
    // single flag.
    for (auto* title : { "Tom", "Level", "America" })
        view->addExtraModule (panel (host, title, title[0] == 'L' ? Palette::blue : Palette::red,
                                     title[0] == 'T' ? "gateOn" : "",
                                     title[0] == 'A' ? std::vector<ParamDef> { { "america", "America", "flag" } }
                                                     : std::vector<ParamDef> { { "input", "Input", "" }, { "output", "Output", "" } },
                                     title[0] == 'T' ? "kanava" : ""));

    auto& nakyma = sheet.add (std::move (view), { 18, 18, 1320, 275 });

    // Overview with a fresh hit on the pulse.
    float level = 0.05f;
    // refresh reads level through this lambda, so changing level between calls is what the view
    // sees. Thirty quiet refreshes at 0.05 followed by one at 0.5 give the fresh hit.
    nakyma.levelSource = [&level] { return level; };

    for (int i = 0; i < 30; ++i)
        nakyma.refresh();

    level = 0.5f;
    nakyma.refresh();
    // Each later save runs only if every earlier one succeeded.
    bool ok = save (sheet, folder, "easy-view.png") && save (sheet, folder, "easy-view@2x.png", 2.0f);

    // A boost close-up: the light whose parameter moved takes the screen.
    setValue (host, "florDepth", 9.0f);

    // Repeated refreshes stand in for timer ticks before the close-up is captured.
    for (int i = 0; i < 12; ++i)
        nakyma.refresh();

    ok = ok && save (sheet, folder, "easy-closeup-boost.png");

    // A cut close-up.
    setValue (host, "tune", -8.0f);

    for (int i = 0; i < 12; ++i)
        nakyma.refresh();

    ok = ok && save (sheet, folder, "easy-closeup-cut.png");

    // The third light, moved sideways by its second parameter.
    setValue (host, "body", 0.8f);
    // Both of the third light's parameters move before refreshing, so the picture shows their
    // combined effect.
    setValue (host, "gateTail", 0.9f);

    for (int i = 0; i < 12; ++i)
        nakyma.refresh();

    return ok && save (sheet, folder, "easy-closeup-florida.png");
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: kit_gallery <folder>\n";
        return 2;
    }

    // The GUI initialiser must exist before any component, font or image is made.
    juce::ScopedJuceInitialiser_GUI juce;
    // argv[1] is taken as UTF-8 and resolved against the working directory.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));

    // createDirectory also succeeds when the folder already exists, so an existing folder is
    // reused.
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    // One host serves every sheet, so values set earlier carry into later ones. For example,
    // easyView starts with tune 0 and florDepth -6 from knobFaces.
    ParameterHost host (galleryLayout());
    // The sheets run in this order and stop at the first failure, which also skips every later
    // step that depends on the shared host's state.
    const bool ok = panelRow (host, folder) && knobFaces (host, folder) && switches (folder) && meters (folder)
                    && lamps (folder) && easyView (host, folder);
    return ok ? 0 : 1;
}

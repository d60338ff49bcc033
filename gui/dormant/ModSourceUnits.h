#pragma once

// The source pages of a grid track's modulation page: two LFOs, two 2D LFOs, two sample-and-hold
// sources and two envelopes, each page holding the track's two sources of its kind side by side.
// A unit panel edits one source in the track's "modtree" + (track + 1) node under
// StateKeys::Grid::sourceField ("G_" + T + "_" + source + "_" + field; sources B and C the LFOs,
// D and E the 2D LFOs, F and G the sample-and-holds, H and I the envelopes, the fields those the
// grid model decodes into the track's source records) and shows the source in its display. The
// editor builds none of them in this edition; the tree may be invalid and every pointer null.
// Message thread only.

#include "dsp/SyncDivisionTable.h"
#include "gui/dormant/ModSourceDisplays.h"
#include "gui/kit/ZvButtonLooks.h"
#include "gui/kit/ZvControlLooks.h"
#include "gui/kit/ZvKitWidgets.h"

#include <vector>

class EditorServices;
class MasterData;

//==================================================================================================
/** A column of shape buttons over a hidden slider that holds the shape number; the slider is
    bound to the source's shape field. A click chooses the first button that is on; a change of
    the slider (a click, a state load) shows its shape one message later and asks the unit for a
    redraw of its display. */
class ModWaveformSelector : public ZvGuiBase,
                            public juce::Slider::Listener,
                            public juce::Button::Listener,
                            public juce::Value::Listener,
                            public juce::AsyncUpdater
{
public:
    ~ModWaveformSelector() override;

    /** Binds the hidden slider to `property` of `tree` (default 0); nothing without a tree. */
    void attachToTree (juce::ValueTree tree, const juce::Identifier& property);

    void resized() override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override { triggerAsyncUpdate(); }
    void valueChanged (juce::Value&) override { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override;

    static constexpr int maximumShapes = 8;

    juce::SharedResourcePointer<ZvCLAF_ConnectButton> look;
    juce::SharedResourcePointer<TreeBinder> binder;
    const int numShapes;
    int currentIndex = 0;
    AniButton buttons[maximumShapes];
    juce::Slider indexSlider;
    juce::StringArray shapeNames;

protected:
    ModWaveformSelector (const juce::StringArray& names, float rowHeightShare);
    /** The unit above that shows the shape: it redraws its display. */
    virtual void askUnitForRedraw() = 0;

private:
    const float rowShare;
};

/** The eight LFO shapes, in two columns of four. */
class LFO_WaveformButton : public ModWaveformSelector
{
public:
    LFO_WaveformButton();

protected:
    void askUnitForRedraw() override;
};

/** The six 2D-LFO figures, in two columns of three. */
class TwoDLFO_WaveformButton : public ModWaveformSelector
{
public:
    TwoDLFO_WaveformButton();

protected:
    void askUnitForRedraw() override;
};

//==================================================================================================
/** What the four unit panels share: the looks and tables, the title and power switch, the source's
    node and keys, and the layout of header, body and control row. */
class ModSourceUnitBase : public ZvGuiBase
{
public:
    /** The source of track `track` whose letter is `source` ('B' .. 'I'). */
    ModSourceUnitBase (int track, int slot, char source, const juce::String& title, juce::ValueTree root);
    ~ModSourceUnitBase() override;

    /** The source's key for `field`. */
    juce::Identifier key (char field) const;
    /** Title colour, controls' enablement, display timers and drag items from the power switch. */
    virtual void updateEnablement() = 0;
    /** The refresh command (PanelCommands::refresh) updates the text of the unit's refreshed slider. */
    void handleCommandMessage (int commandId) override;

    juce::SharedResourcePointer<ZvCLAF_Base> plainLook;
    juce::SharedResourcePointer<ZvCLAF_ConnectButton> connectLook;
    juce::SharedResourcePointer<ZvCLAF_FlatButton> buttonLook;
    juce::SharedResourcePointer<ZvCLAF_FlatKnob> knobLook;
    juce::SharedResourcePointer<ZvCLAF_FlatKnob2> sliderLook;
    juce::SharedResourcePointer<TreeBinder> binder;
    juce::SharedResourcePointer<SyncDivisionTable> syncTable;
    const int track, slot;
    const char sourceLetter;
    juce::Label titleLabel;
    AniButton powerButton;
    juce::ValueTree unitTree;

    /** The shares of one layout: the vertical frame and the two columns. */
    struct Frame
    {
        float bp = 0, yh = 0, hh = 0, yb = 0, bh = 0, sg = 0, ww = 0, lc = 0, xr = 0, rc = 0, rh = 0, ys = 0, sh = 0;
    };
    Frame frameFor (float leftShare) const;
    /** The header: power switch, then title and drag items in the used share of the rest. Returns
        the used area right of the switch's gap (x, width). */
    juce::Range<float> layOutHeader (const Frame&, float usedShare);
    /** A slider in a column (x, width) of the slider area. */
    static void placeSlider (juce::Component&, const Frame&, float columnX, float columnWidth);
    /** The four toggle slots of a control row in the width T from x. */
    static std::array<juce::Rectangle<float>, 4> toggleSlots (float x, float T, float y, float h);

protected:
    void setUpSlider (AniSlider&, const juce::String& name);
    void setUpSwitch (AniButton&, const juce::String& text, const juce::String& tooltip);
    /** Binds power and the listed switches and sliders again to `root`'s source node. */
    void bindSwitch (AniButton&, char field, bool defaultOn);
    void bindSlider (AniSlider&, char field, double defaultValue, juce::NormalisableRange<double>);
    void bindSelector (ZvThreeWaySelector&, char field);
    /** The synced-rate text: the division's name with the clock type's letter. */
    juce::String divisionText (double value, const ZvThreeWaySelector& clockType) const;
    juce::String rateText (double value) const;
    /** The title's colour for the power switch's state. */
    void showPower (bool on);
    /** Lets the sliders go of their callbacks and looks. */
    template <size_t N>
    static void releaseSliders (AniSlider (&sliders)[N])
    {
        for (auto& s : sliders)
        {
            s.onValueChange = nullptr;
            s.setLookAndFeel (nullptr);
        }
    }

    /** The slider whose text the refresh command updates; none until a unit names it. */
    AniSlider* refreshedSlider = nullptr;
};

//==================================================================================================
/** What the three units with a sync switch share (LFO, 2D LFO, sample-and-hold): the sync switch
    and its clock type, a free and a synced rate slider in one place (the synced one with its
    clock type while sync is on), and one answer to every change of power, sync, clock type or a
    listed switch: enablement, rate visibility, the synced rate's text and a display redraw. */
class SyncedSourceUnitBase : public ModSourceUnitBase, private juce::Value::Listener
{
public:
    void updateRateVisibility();
    /** A one-shot redraw of the display 10 ms later (its timer 3). */
    void requestDisplayRedraw();

    AniButton syncButton;
    ClockTypeButton clockTypeButton;

protected:
    SyncedSourceUnitBase (int track, int slot, char source, const juce::String& title, juce::ValueTree root);
    ~SyncedSourceUnitBase() override;

    /** Names the unit's rate sliders (given their rate texts) and its display; the derived
        constructor calls it once they exist. */
    void setUpRates (AniSlider& freeRate, AniSlider& syncedRate, juce::MultiTimer& display);
    /** Starts the answer to power, sync, the clock type and `switches`. */
    void listenToSwitches (std::initializer_list<AniButton*> switches);
    /** Stops it; the derived destructor calls it while its switches exist. */
    void stopListening();

private:
    void valueChanged (juce::Value&) override;

    AniSlider *freeRateSlider = nullptr, *syncedRateSlider = nullptr;
    juce::MultiTimer* displayTimers = nullptr;
    std::vector<AniButton*> listenedSwitches;
};

//==================================================================================================
/** One LFO of a track (slot 0 source B, slot 1 source C): power, sync with its clock type, the
    wave display and shape selector, toggles bipolar, invert, square, curve and sliders free rate,
    synced rate, phase, offset, smooth and depth. */
class LfoUnitPanel : public SyncedSourceUnitBase
{
public:
    LfoUnitPanel (int track, int slot, juce::ValueTree root, MasterData* data, EditorServices* services);
    ~LfoUnitPanel() override;

    void setStateTree (juce::ValueTree root);
    void updateEnablement() override;
    LfoDisplaySettings getDisplaySettings() const;

    void resized() override;

    LfoWaveDispPanel display;
    LFO_WaveformButton waveformSelector;
    AniButton toggles[4];
    AniSlider sliders[6];
    DdItem sourceItem;
};

/** One 2D LFO of a track (sources D and E): power, sync, clock type, the figure display and
    selector, sliders free rate, synced rate, shape setting and depth, and a drag item for each
    output. */
class TwoDLfoUnitPanel : public SyncedSourceUnitBase
{
public:
    TwoDLfoUnitPanel (int track, int slot, juce::ValueTree root, MasterData* data, EditorServices* services);
    ~TwoDLfoUnitPanel() override;

    void setStateTree (juce::ValueTree root);
    void updateEnablement() override;

    void resized() override;

    TwoDLfoWaveDispPanel display;
    TwoDLFO_WaveformButton waveformSelector;
    AniSlider sliders[4];
    DdItem sourceItem, sourceItemY;
};

/** One sample-and-hold source of a track (sources F and G): power, sync, clock type, the trace
    display, toggles bipolar and glide, sliders free rate, synced rate, smooth and level. */
class SahUnitPanel : public SyncedSourceUnitBase
{
public:
    SahUnitPanel (int track, int slot, juce::ValueTree root, MasterData* data, EditorServices* services);
    ~SahUnitPanel() override;

    void setStateTree (juce::ValueTree root);
    void updateEnablement() override;

    void resized() override;

    SahWaveDispPanel display;
    AniButton toggles[2];
    AniSlider sliders[4];
    DdItem sourceItem;
};

/** One envelope of a track (sources H and I): power, the outline display and sliders attack,
    hold and release. A slider change hands the display the values 5 ms later (timer 0). */
class EnvUnitPanel : public ModSourceUnitBase, public juce::MultiTimer, private juce::Value::Listener
{
public:
    EnvUnitPanel (int track, int slot, juce::ValueTree root, EditorServices* services);
    ~EnvUnitPanel() override;

    void setStateTree (juce::ValueTree root);
    void updateEnablement() override;

    void resized() override;
    void timerCallback (int timerId) override;

    EnvDispPanel display;
    AniSlider sliders[3];
    DdItem sourceItem;

private:
    void valueChanged (juce::Value&) override;
};

//==================================================================================================
/** A page of two units of one kind side by side, a dashed line between them. */
template <typename Unit>
class ModSourcePage : public ZvGuiBase
{
public:
    template <typename... Collaborators>
    ModSourcePage (int track, juce::ValueTree root, Collaborators... collaborators)
        : units { Unit (track, 0, root, collaborators...), Unit (track, 1, root, collaborators...) }
    {
        separator.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (separator);
        for (auto& u : units)
            addAndMakeVisible (u);
    }

    void setStateTree (juce::ValueTree root)
    {
        for (auto& u : units)
            u.setStateTree (root);
    }

    void resized() override
    {
        const float w = (float) juce::jmax (getWidth() - 1, 0), h = (float) juce::jmax (getHeight() - 1, 0), m = 0.05f * h;
        for (int i = 0; i < 2; ++i)
            units[i].setBounds (juce::Rectangle<float> (0.5f + (float) i * 0.5f * w + m, 0.5f + m, juce::jmax (0.5f * w - 2.0f * m, 0.0f),
                                                        juce::jmax (h - 2.0f * m, 0.0f))
                                    .toNearestInt());
        const juce::Colour fill (0xff606060);
        if (separator.getFill().colour != fill)
        {
            separator.setFill (fill);
            separator.repaint();
        }
        const float d = juce::jmax (0.04f * h, 1.0f);
        juce::Path dashes;
        for (float y = 0.5f; y - 0.5f < h; y += 2.0f * d)
            dashes.addRectangle (0.5f + 0.5f * w, y, 0.8f, d);
        separator.setPath (dashes);
    }

    Unit units[2];
    juce::DrawablePath separator;
};

class LfoPanel : public ModSourcePage<LfoUnitPanel>
{
public:
    LfoPanel (int track, juce::ValueTree root, MasterData* data, EditorServices* services) : ModSourcePage (track, root, data, services) {}
};

class TwoDLfoPanel : public ModSourcePage<TwoDLfoUnitPanel>
{
public:
    TwoDLfoPanel (int track, juce::ValueTree root, MasterData* data, EditorServices* services) : ModSourcePage (track, root, data, services)
    {}
};

class SahPanel : public ModSourcePage<SahUnitPanel>
{
public:
    SahPanel (int track, juce::ValueTree root, MasterData* data, EditorServices* services) : ModSourcePage (track, root, data, services) {}
};

class EnvelopePanel : public ModSourcePage<EnvUnitPanel>
{
public:
    EnvelopePanel (int track, juce::ValueTree root, EditorServices* services) : ModSourcePage (track, root, services) {}
};

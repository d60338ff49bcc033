#pragma once

// A grid track's sampler page: a narrow strip (the track's name, the page selector, the
// modulation-page button) and two pages, the main settings (switches, pitch, filter, amplitude
// envelope) and the effects (order, tilt EQ, compressor, lo-fi, ring modulator, sends). The
// frame paints nothing itself: its outlines and fills are drawable layers of its background
// panels, rebuilt in resized.
//
// The grid main panel keeps one page per grid track and talks to it by command messages
// (SamplerPanel::Command). The editor builds none of this in this edition. Message thread only.

#include "gui/dormant/FxOrderPanels.h"
#include "gui/dormant/SamplerFxPanels.h"
#include "gui/dormant/SamplerParamPanels.h"

//==================================================================================================
/** The drawable layers behind a page: a fill, an outline and a third layer, stacked in that order
    in one composite. */
class SamplerBgLayers : public ZvGuiBase
{
public:
    SamplerBgLayers();
    ~SamplerBgLayers() override;

    /** Replaces the three layers' paths and fills (fill lowest). */
    void setBackgroundPaths (const juce::Path& fill, juce::Colour fillColour, const juce::Path& outline, juce::Colour outlineColour,
                             const juce::Path& third, juce::Colour thirdColour);

    juce::SharedResourcePointer<ZvCLAF_VerticalLabel> verticalLabelLook;
    juce::DrawableComposite layers;
    juce::DrawablePath fillLayer, outlineLayer, thirdLayer;

protected:
    /** A section caption of the page, drawn vertically. */
    void setUpSectionLabel (juce::Label&, const juce::String& text);
};

/** The strip's background (its three section labels are not placed). */
class SamplerBgPanel : public SamplerBgLayers
{
public:
    SamplerBgPanel();

    juce::Label sectionLabels[3];
};

/** The main page's background with the captions of its three sections. */
class SamplerBgPanel2 : public SamplerBgLayers
{
public:
    SamplerBgPanel2();

    /** Label i takes rectangle i. */
    void layoutSectionLabels (const juce::Rectangle<int> (&rectangles)[3]);

    juce::Label sectionLabels[3];
};

/** The effect page's background: six section captions and the on/off switches of the tilt EQ,
    the compressor, the lo-fi and the ring modulator (StateKeys::Grid::effectSetting, field 'a'). */
class SamplerBgPanel3 : public SamplerBgLayers
{
public:
    SamplerBgPanel3 (int track, juce::ValueTree root);
    ~SamplerBgPanel3() override;

    void setStateTree (juce::ValueTree root);
    /** Each band (x, y, bw, bh) of the first four holds its on/off switch, a square as wide as
        the band's inner width, and its caption below it; the fifth only a caption; the sixth
        stays empty. */
    void layoutSectionControls (const juce::Rectangle<int> (&bands)[6]);

    juce::SharedResourcePointer<ZvCLAF_FlatButton> buttonLook;
    juce::SharedResourcePointer<TreeBinder> binder;
    const int track;
    juce::Label sectionLabels[6];
    AniButton powerButtons[4];
};

//==================================================================================================
class SamplerPanel;

/** The page selector: two radio buttons ("MAIN", "FX", "index" 0 and 1) and a hidden slider that
    carries the selection to the state tree ("smppage" in the track's settings node). */
class SamplerPanelSelButton : public ZvGuiBase, public juce::MultiTimer, public juce::Slider::Listener, public juce::Button::Listener
{
public:
    SamplerPanelSelButton();
    ~SamplerPanelSelButton() override;

    void bindToTree (juce::ValueTree settings);

    void resized() override;
    /** Timer 0: a slider value of 0 or 1 that differs from the current index becomes it (its
        button turns on, without notification). It keeps running. */
    void timerCallback (int timerId) override;
    void sliderValueChanged (juce::Slider*) override;
    /** A button turned on by a click: its index becomes the current one, the slider follows, and
        the page shows it. */
    void buttonClicked (juce::Button*) override;

    static constexpr int syncTimer = 0, radioGroup = 1001;

    juce::SharedResourcePointer<ZvCLAF_DirButton> look;
    juce::SharedResourcePointer<TreeBinder> binder;
    int currentIndex = 0;
    juce::Slider indexSlider;
    AniButton buttons[2];
};

//==================================================================================================
/** The main-settings page: switches in the strip, then the pitch, filter and envelope sections. */
class SamplerMainPrmPanel : public ZvGuiBase
{
public:
    SamplerMainPrmPanel (int track, juce::ValueTree root, MasterData*, GridSeqData*, ThumbnailSet*, EditorServices*);

    void setStateTree (juce::ValueTree root);
    void resized() override;

    SamplerBgPanel2 background;
    SamplerButtonPanel buttonPanel;
    SamplerPitchPanel pitchPanel;
    SamplerFilterPanel filterPanel;
    SamplerEnvPanel envPanel;
    /** The three sections of the last layout (pitch, filter, envelope). */
    juce::Rectangle<float> sections[3];
};

/** The effects page: the order strip, then the tilt EQ, compressor, lo-fi, ring modulator and
    send sections; each of the first four is enabled by its on/off switch. */
class SamplerFxPrmPanel : public ZvGuiBase
{
public:
    SamplerFxPrmPanel (int track, juce::ValueTree root, MasterData*, GridSeqData*, EditorServices*);
    ~SamplerFxPrmPanel() override;

    void setStateTree (juce::ValueTree root);
    /** Section 0..3 (tilt, compressor, lo-fi, ring modulator) is enabled while its switch is on;
        other numbers do nothing. */
    void updateSectionEnablement (int section);
    void updateControlStates();
    void resized() override;

    SamplerBgPanel3 background;
    FxOrderPanel2 orderPanel;
    SamplerFxTiltPanel tiltPanel;
    SamplerFxCompPanel compPanel;
    SamplerFxLofiPanel lofiPanel;
    SamplerFxRmPanel rmPanel;
    SamplerFxSendPanel sendPanel;
    /** The five sections of the last layout. */
    juce::Rectangle<float> sections[5];
};

//==================================================================================================
/** The sampler page of one grid track.

    What the grid main panel hands it (every pointer may be null, the tree invalid):
    - `track`: the grid track 0..15;
    - `root`: the state root ("mastertree"); the page binds to the track's nodes under "gridtree"
      and binds again on setStateTree after a restore;
    - `data`: the real-time block (the filter display's published coefficients and the track's
      cutoff and resonance, the compressor display's meter);
    - `grid`: the grid model, whose current pattern's lane switches disable the controls the
      step editor's lanes take over (when null, `data`'s grid model is used if there is one);
    - `thumbnails`: the eight waveforms the start/end editor draws;
    - `services`: the editor window for the start/end call-out and the modulation sources of
      the knobs' rings.
    The nearest GridTrackPageHost among its parents (the grid main panel) is told when the page
    changes and asked to show the modulation page; without one both stay local. */
class SamplerPanel : public ZvGuiBase
{
public:
    SamplerPanel (int track, juce::ValueTree root, MasterData* data, GridSeqData* grid, ThumbnailSet* thumbnails, EditorServices* services);
    ~SamplerPanel() override;

    /** The commands the grid main panel posts. */
    enum Command
    {
        refreshTrackName = 1000, // show the component property "trkname", else "TRK " + (track + 1)
        showModulationOn = 1001, // the modulation-page button on, without notification
        refreshControls = 2000,  // updateControlStates
        showMainPage = 3000,     // page 0 (as a click, without syncing the other tracks)
        showFxPage = 3001        // page 1
    };

    void setStateTree (juce::ValueTree root);
    /** The enabled state of the controls the lanes take over, from the track's switches in the
        current pattern: switches, pitch, envelope, filter, then the sends. */
    void updateControlStates();
    /** Selects page int(page) clamped to 0..1 as a click on its selector button does. */
    void selectPage (float page);
    /** Shows the selector's page, and tells the grid page (unless a command selected it). */
    void showSelectedPage();
    /** The modulation-page button's action: the grid page shows or hides the track's
        modulation page, tab 0. */
    void toggleModulationPage();

    void resized() override;
    void handleCommandMessage (int commandId) override;

    juce::SharedResourcePointer<ZvCLAF_Base> plainLook;
    juce::SharedResourcePointer<ZvCLAF_FlatButton2> buttonLook;
    const int trackIndex;
    juce::Label trackNameLabel;
    SamplerBgPanel background;
    SamplerPanelSelButton pageSelector;
    AniButton modPageButton;
    MyTabbedComp pages;
    SamplerMainPrmPanel mainPage;
    SamplerFxPrmPanel fxPage;

private:
    bool selectingFromCommand = false;
};

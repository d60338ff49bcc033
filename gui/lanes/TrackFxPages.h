#pragma once

// A page set for the four insert effects of one step unit, side by side: the effect-order strip
// and one page each for the tilt EQ, the compressor, the lo-fi and the drive. The pages edit the
// same "stepmodetree" properties as the quick panel's track-effect section ("B_C_" + unit +
// "R_" + effect letter + "_" + field) with the same defaults, and hold the same displays. Each
// page has an on/off switch ("…_a") that enables its controls and display. The editor builds
// none of them in this edition. Message thread only.

#include "gui/kit/ZvButtonLooks.h"
#include "gui/kit/ZvLooks.h"
#include "gui/lanes/FxOrderPanel3.h"
#include "gui/lanes/TrackFxDisplays.h"

class MasterData;
class SyncDivisionTable;

/** One effect page: a frame, an on/off switch and a vertical caption in a side strip, and the
    content rectangle that the derived page fills. */
class StepMode_FxPanelBase : public ZvGuiBase
{
public:
    /** The page of effect `effectLetter` ('A' tilt .. 'D' drive) of step unit `unit`. */
    StepMode_FxPanelBase (int unit = 0, char effectLetter = 'A', const juce::String& captionText = {});
    ~StepMode_FxPanelBase() override;

    /** Enables or disables the page's controls by its on/off switch. */
    virtual void updateEnablement() {}

    /** Keeps the tree and binds the on/off switch to the key prefix + "a" (default off). */
    void setStateTree (juce::ValueTree tree);
    void layoutFrame();
    void resized() override { layoutFrame(); }

    juce::SharedResourcePointer<ZvCLAF_BoxLabel> boxLabelLook;
    juce::SharedResourcePointer<ZvCLAF_VerticalLabel> verticalLabelLook;
    juce::SharedResourcePointer<ZvCLAF_FlatButton> flatButtonLook;
    juce::SharedResourcePointer<TreeBinder> binder;
    juce::DrawablePath frame;
    juce::String keyPrefix;
    juce::Label caption;
    AniButton powerButton;
    juce::Rectangle<int> content;
    juce::ValueTree stateTree;

protected:
    /** The unit's "stepmodetree" (invalid when the tree has none). */
    juce::ValueTree stepTree() const;
    juce::Identifier key (char field) const { return keyPrefix + juce::String::charToString ((juce::juce_wchar) field); }
    /** A control's caption: a box label of the page. */
    void setUpLabel (juce::Label&, const juce::String& text);
    /** A value box of the page. */
    void setUpBox (juce::Slider&, const juce::String& name);
    /** A caption above a slider in a row of height r at (x, y) and width w. */
    static void placeLabelledRow (juce::Label&, juce::Slider&, int x, int y, int w, int r);
    /** A caption above a knob in a cell of width a in a band of height hb at (x, y). */
    static void placeControlCell (juce::Label&, juce::Component& knob, float x, float y, float a, float hb);

private:
    bool shownOn = false;
};

class StepTrkFxTiltPanel : public StepMode_FxPanelBase, public juce::MultiTimer
{
public:
    explicit StepTrkFxTiltPanel (int unit = 0);
    ~StepTrkFxTiltPanel() override;

    void setStateTree (juce::ValueTree tree);
    void updateEnablement() override;
    void updateDisplay();
    /** Sets the centre and tilt sliders (0..1), with notification: the tilt display's drag. */
    void setCentreAndTilt (float centre, float tilt);

    void resized() override;
    void timerCallback (int timerId) override;

    juce::SharedResourcePointer<ZvCLAF_Numbox> numboxLook;
    juce::Label labels[3];
    AniSlider sliders[3]; // centre, tilt, Q
    TiltEqDispPanel2 display;
};

class StepTrkFxCompPanel : public StepMode_FxPanelBase, public juce::MultiTimer
{
public:
    StepTrkFxCompPanel (int unit = 0, MasterData* data = nullptr);
    ~StepTrkFxCompPanel() override;

    void setStateTree (juce::ValueTree tree);
    void updateEnablement() override;
    void updateDisplay();

    void resized() override;
    void timerCallback (int timerId) override;

    juce::SharedResourcePointer<ZvCLAF_Numbox> numboxLook;
    juce::SharedResourcePointer<ZvCLAF_FlatButton2> flatButton2Look;
    juce::SharedResourcePointer<ZvCLAF_DirButton2> dirButton2Look;
    juce::Label labels[6];
    AniSlider sliders[6]; // threshold, ratio, attack, release, gain, mix
    AniButton makeupButton;
    CompDispPanel2 display;
};

class StepTrkFxLofiPanel : public StepMode_FxPanelBase
{
public:
    explicit StepTrkFxLofiPanel (int unit = 0);
    ~StepTrkFxLofiPanel() override;

    void setStateTree (juce::ValueTree tree);
    void updateEnablement() override;
    void resized() override;

    juce::SharedResourcePointer<ZvCLAF_Numbox> numboxLook;
    juce::SharedResourcePointer<SyncDivisionTable> syncTable;
    juce::Label labels[4];
    ZvModulatableKnob knobs[4]; // rate, bits, quality, mix
    AniSlider sliders[2];       // high-pass, low-pass
    LofiTypeButton2 typeButton;
    LofiDispPanel2 display;
};

class StepTrkFxDrivePanel : public StepMode_FxPanelBase
{
public:
    explicit StepTrkFxDrivePanel (int unit = 0);
    ~StepTrkFxDrivePanel() override;

    void setStateTree (juce::ValueTree tree);
    void updateEnablement() override;
    void resized() override;
    void enablementChanged() override {}

    juce::SharedResourcePointer<ZvCLAF_Numbox> numboxLook;
    juce::SharedResourcePointer<TreeBinder> driveBinder;
    OdDistModeButton modeButton;
    juce::Label labels[3];
    ZvModulatableKnob knobs[3]; // drive, gain, mix
};

/** The page set of one step unit: the order strip and the four effect pages. */
class StepMode_TrackFX : public ZvGuiBase
{
public:
    StepMode_TrackFX (int unit = 0, MasterData* data = nullptr);
    ~StepMode_TrackFX() override;

    void setStateTree (juce::ValueTree tree);
    void refresh();

    void resized() override;
    void handleCommandMessage (int commandId) override;

    juce::SharedResourcePointer<ZvCLAF_VerticalLabel> verticalLabelLook;
    juce::SharedResourcePointer<ZvCLAF_FlatButton> flatButtonLook;
    juce::DrawablePath frame;
    juce::Label labels[4];
    AniButton buttons[4];
    FxOrderPanel3 orderPanel;
    StepMode_FxPanelBase plainPages[4];
    StepTrkFxTiltPanel tiltPage;
    StepTrkFxCompPanel compPage;
    StepTrkFxLofiPanel lofiPage;
    StepTrkFxDrivePanel drivePage;
};

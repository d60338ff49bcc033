#pragma once

// The quick settings page of one step track (page 0 of the lane area, "Main"): the track's base
// values (pitch, chance, reverse, filter, amplitude envelope, pan, level, sends) and its four
// insert effects (tilt EQ, compressor, lo-fi, drive) with their power switches, displays and
// processing order. Everything it shows is a "stepmodetree" property; it stores nothing of its
// own. A control whose lane plays per step (its step control on) is hidden. Message thread only.

#include "dsp/SyncDivisionTable.h"
#include "gui/kit/ZvKitWidgets.h"
#include "gui/kit/ZvLooks.h"
#include "gui/lanes/FxOrderPanel3.h"
#include "gui/lanes/TrackFxDisplays.h"
#include "gui/step/LanePanelFactory.h"

#include <array>

class MasterData;
class QuickPanel;

//==================================================================================================
// The quick panel's set-up pieces.

/** A text toggle of the quick panel ("Reverse", "Makeup"): a visible child of `panel` in the flat
    look, toggling on click, its style and its four colours. */
void styleQuickToggle (AniButton& toggle, ZvCLAF_FlatButton& look, juce::Component& panel);
/** A step-mode toggle of the quick panel: a visible child of `panel` in the step-control look. */
void styleStepToggle (AniButton& toggle, ZvCLAF_StpButton& look, juce::Component& panel);
/** A column header of a track effect: the power toggle as a square and the section label to its
    right, both inside `area` with an inset of `insetFactor` of its width on either side. */
void placeHeaderWithPower (juce::Label& sectionLabel, juce::Button& powerToggle, juce::Rectangle<float> area, float insetFactor);
/** A caption above its value box in one inset cell; with `withMakeup` the panel's "Makeup" toggle
    and with `withBitDepth` its bit-depth selector take the right part of the caption line. */
void placeLabelledControl (QuickPanel& panel, juce::Label& caption, juce::Slider& box, juce::Rectangle<float> cell, bool withMakeup,
                           bool withBitDepth);

//==================================================================================================
class QuickPanel : public LanePage, public juce::MultiTimer, public juce::Button::Listener
{
public:
    /** The 32 value boxes, in the order of their bindings. */
    enum Box
    {
        tuneBox,
        fineBox,
        chanceBox,
        reverseProbBox,
        cutoffBox,
        resoBox,
        filterDriveBox,
        attackBox,
        holdBox,
        decayBox,
        panBox,
        levelBox,
        sendDelayBox,
        sendReverbBox,
        tiltCenterBox,
        tiltBox,
        tiltQBox,
        compThreshBox,
        compRatioBox,
        compAttackBox,
        compReleaseBox,
        compGainBox,
        compMixBox,
        lofiRateBox,
        lofiBitBox,
        lofiQualityBox,
        lofiMixBox,
        lofiHighPassBox,
        lofiLowPassBox,
        driveAmountBox,
        driveGainBox,
        driveMixBox,
        numBoxes
    };

    /** The timers, one per display, each one-shot: 5 ms after a change that feeds its display,
        200 ms after a binding. */
    enum TimerId
    {
        tiltTimer = 0,
        compTimer = 1,
        lofiTimer = 2,
        filterTimer = 3,
        envelopeTimer = 4
    };

    /** The section labels, left to right. */
    enum Section
    {
        pitchSection,
        filterSection,
        ampSection,
        tiltSection,
        compSection,
        lofiSection,
        driveSection,
        numSections
    };

    /** `trackIndex` 0..4 picks the keys "B_C_A_" .. "B_C_E_" and the number shown. */
    QuickPanel (int trackIndex, MasterData* model);
    ~QuickPanel() override;

    /** Binds every control to the tree's "stepmodetree" (a missing property shows its default and
        is written only by an edit), then applies the enablement and the step-mode visibility. */
    void setStateTree (juce::ValueTree root) override;
    void applyLaneMenuAction (int) override {}
    /** The step-mode visibility of all eleven lanes. */
    void applyStepControlState() override;

    void visibilityChanged() override;
    void resized() override;
    void handleCommandMessage (int commandId) override;
    void timerCallback (int timerId) override;
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}

    /** Enables or disables one effect's controls (0 tilt, 1 compressor, 2 lo-fi, 3 drive) by its
        power toggle. */
    void updateFxEnablement (int effectIndex);
    /** Hides the quick control of lane 0..10 while the lane's step control is on. */
    void applyLaneStepMode (int lane);
    void refreshDisplays();
    void updateTiltDisplay();
    void updateCompDisplay();
    void updateLofiDisplay();
    void updateFilterDisplay();
    void updateEnvelopeGraph();
    /** The tilt display's drag: Center and Tilt (0..1), with notification. */
    void setCentreAndTilt (float centre, float tilt);

    /** The caption of box `boxIndex` ("" for none). */
    static const char* captionOf (int boxIndex);

    const int track;

    // Shared for the panel's whole life; declared before the children that use them.
    juce::SharedResourcePointer<ZvCLAF_BoxLabel> boxLabelLook;
    juce::SharedResourcePointer<ZvCLAF_FlatButton> textToggleLook, powerToggleLook;
    juce::SharedResourcePointer<ZvCLAF_Numbox> numboxLook;
    juce::SharedResourcePointer<ZvCLAF_StpButton> stepToggleLook;
    juce::SharedResourcePointer<ZvCLAF_VerticalLabel> verticalLabelLook;
    juce::SharedResourcePointer<ZvCLAF_Base> baseLook;
    juce::SharedResourcePointer<SyncDivisionTable> syncTable;

    juce::DrawablePath contentBackground, separatorLines, labelColumns, headerStrips, numberTab, trackNumber;
    juce::Label mainLabel, trackFxLabel;
    std::array<juce::Label, numSections> sectionLabels;
    AniButton reverseToggle, makeupToggle;
    std::array<AniButton, 11> stepModeToggles;
    FilterTypeButton2 filterTypeSelector;
    LofiTypeButton2 bitDepthSelector;
    OdDistModeButton driveModeSelector;
    std::array<AniButton, 4> powerToggles;
    FxOrderPanel3 orderPanel;
    TiltEqDispPanel2 tiltDisplay;
    CompDispPanel2 compDisplay;
    LofiDispPanel2 lofiDisplay;
    FilterDispPanel2 filterDisplay;
    EnvGraphComp envelopeGraph;
    std::array<juce::Label, numBoxes> valueLabels;
    std::array<AniSlider, numBoxes> valueBoxes;
    juce::ValueTree stateTree;
    MasterData* masterData = nullptr;
    juce::dsp::LookupTableTransform<float> curveTable;

    /** The number the number tab shows (the track index + 1). */
    juce::String trackNumberText;
    /** How often the envelope graph was rebuilt from the boxes (the panel's own count). */
    int envelopeRebuilds = 0;

private:
    void styleChildren();
    void layOutBackgrounds (float m, float t);
    juce::Rectangle<int> numberTabArea() const;
};

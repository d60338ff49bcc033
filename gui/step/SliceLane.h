#pragma once

// The slice lane of the step editor: per step a slot that shows and keeps the step's slice (the
// waveform in its unit's colour, or "Empty"), switches the step on and off, previews it and
// carries the LED of the playing step; the track strip around the sixteen slots with its header
// (mute, solo, direction, clock divide, step size, lane menu); and the container that stacks the
// strips, keeps the step clipboard and polls the engine's step position for the LEDs.
//
// Message thread only. The poll reads the pattern-shown flag and the current step, which the
// audio thread writes as relaxed atomics.

#include "gui/step/LanePanelFactory.h"
#include "gui/step/StepLanes.h"
#include "model/StateKeys.h"

#include <array>
#include <memory>

class EditorServices;

//==================================================================================================
/** The thin LED under a step slot: lit at once, fading out in ten 25 ms steps. */
class AniStepLed2 : public juce::Component, public juce::Timer
{
public:
    explicit AniStepLed2 (int stepIndex);
    ~AniStepLed2() override;

    void resized() override;
    void setLit (bool on);
    void timerCallback() override;

    /** The LED's colour now (alpha included). */
    juce::Colour currentColour() const { return shownColour; }

    juce::SharedResourcePointer<GuiPalette> palette;
    juce::DrawablePath ledShape;
    juce::Colour litColour { 0xffeb6372 };
    float fadeLevel = 0.0f;
    bool lit = false;

private:
    void show (juce::Colour c);
    juce::Colour shownColour;
};

/** Snaps a dragged box to whole cells of a grid of step cells. */
class StepConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous, const juce::Rectangle<int>& limits, bool, bool,
                      bool, bool) override;

    juce::Rectangle<int> snapArea;
    std::array<juce::Array<juce::Rectangle<int>>, 16> cellRows;
};

/** A translucent rounded box over the step slots (built hidden; never shown in this edition). */
class StepOverlayComp : public juce::Component
{
public:
    StepOverlayComp();
    void resized() override;

    juce::SharedResourcePointer<GuiPalette> palette;
    juce::DrawablePath fillShape, outlineShape;
    StepConstrainer constrainer;
};

//==================================================================================================
/** One step's slice: unit, trim end, trim start, slice end, slice start. */
struct StepSliceRecord
{
    int sliceUnit = -1;
    float trimEnd = 1.0f, trimStart = 0.0f, sliceEnd = -1.0f, sliceStart = -1.0f;
};

class SliceLane_StepSamplePanel : public ZvGuiBase,
                                  public juce::DragAndDropTarget,
                                  public juce::MultiTimer,
                                  public juce::SettableTooltipClient
{
public:
    /** Previews and the step menu go through `services`; "Edit Start/End" opens the lane panels'
        start/end editor. */
    SliceLane_StepSamplePanel (int step, EditorServices& services, const LanePanelFactory& lanePanels);
    ~SliceLane_StepSamplePanel() override;

    void setStateTree (juce::ValueTree root);
    void refreshFromTree();
    void assignSlice (const StepSliceRecord& record);
    void clearStep();
    void previewStep();
    void setLedOn (bool on) { stepLed.setLit (on); }

    /** The shown slice as a record. */
    StepSliceRecord shownRecord() const { return { sliceUnit, trimEnd, trimStart, sliceEnd, sliceStart }; }
    bool showsSlice() const noexcept;
    /** The waveform's colour as painted now. */
    juce::Colour waveformColour() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void enablementChanged() override;
    void handleCommandMessage (int commandId) override;
    void timerCallback (int timerId) override;
    /** Timers: the refresh after a start/end edit, the clear after the slice moved away. */
    enum TimerId
    {
        refreshTimer = 0,
        clearTimer = 1
    };

    // Gestures: a left drag carries the slice to another slot ("slice2": a move, or a copy with
    // CTRL held at the release); a right press opens the step menu. Slices dragged out of the
    // waveform ("slice") drop here too.
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool shouldDrawDragImageWhenOver() override { return true; }
    /** Writes a dropped slice into the step; returns whether a slice was written. */
    bool applyDroppedSlice (const SourceDetails&, bool fromStep);
    /** The "slice2" description of this step as the tree holds it now. */
    juce::var makeDragDescription() const;

    // The step menu ("Cut", "Copy", "Paste", "Clear", "Edit Start/End") and the clipboard the
    // slice lane keeps for all its slots.
    static constexpr int menuCut = 100000000, menuCopy = 100000001, menuPaste = 100000002, menuClear = 100000003,
                         menuEditStartEnd = 100000004;
    void showStepMenu();
    void menuItemChosen (int id);
    void copyToClipboard();
    void openSampleEditor();

    juce::SharedResourcePointer<StepLook_StepButton2> stepButtonLook;
    juce::SharedResourcePointer<StepLook_PrevButton> previewLook;
    int trackIndex = 0;
    const int stepIndex;
    int sliceUnit = 0;
    juce::String stepId;
    juce::DrawablePath frameOutline;
    AniButton stepButton;
    juce::TextButton previewButton;
    AniStepLed2 stepLed;
    juce::Rectangle<float> slotArea;
    float sliceStart = 0.0f, sliceEnd = 0.0f, trimStart = 0.0f, trimEnd = 0.0f;
    ThumbnailSet& thumbnails;
    juce::ValueTree stateTree;
    /** The step's keys (StateKeys::Step) for its unit and step. */
    struct Keys
    {
        juce::Identifier sliceStart, sliceEnd, sliceUnit, trimStart, trimEnd;
    } keys;

private:
    EditorServices& services;
    const LanePanelFactory& lanePanels;

    juce::ValueTree stepTree() const { return stateTree.getChildWithName (StateKeys::Node::stepMode); }
    void drawEmptyLabel (juce::Graphics&);
    void drawStepWaveform (juce::Graphics&);
    void rebuildKeys();
};

//==================================================================================================
class SliceLaneUnit : public LanePanelBase
{
public:
    SliceLaneUnit (EditorServices& services, const LanePanelFactory& lanePanels);
    ~SliceLaneUnit() override;

    void setStateTree (juce::ValueTree root);
    void applyStepLength();
    void applyMenuAction (int action) override;
    void resetLane() override;
    /** The lane timers, and the settling timer (500 ms after construction: a second layout). */
    void timerCallback (int timerId) override;
    static constexpr int settleTimer = 2;
    void updatePlayingStep (bool patternShown);
    void writeJoinFlags();
    void readJoinFlags();
    void commitOverlayJoins();
    void refreshSteps();
    void repaintSteps();
    void pasteStepRecord (const StepSliceRecord& record, int step);

    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;

    juce::SharedResourcePointer<StepLook_SizeBox> sizeBoxLook;
    juce::SharedResourcePointer<StepLook_FlatMenu2> menuLook2;
    juce::SharedResourcePointer<StepLook_FlatMenu3> menuLook3;
    juce::SharedResourcePointer<StepLook_TrkEditButton2> editLook;
    int trackIndex = 0;
    int litStep = -1;
    juce::DrawablePath tabShape;
    juce::Rectangle<int> titleArea;
    std::array<AniButton, 2> muteSoloButtons;
    AniButton& muteButton = muteSoloButtons[0];
    AniButton& soloButton = muteSoloButtons[1];
    AniSlider stepSizeBox;
    AniCombo directionMenu, divideMenu;
    juce::Array<juce::Rectangle<int>> panelBounds;
    std::array<std::unique_ptr<SliceLane_StepSamplePanel>, 16> stepPanels;
    std::array<bool, 16> joins {};
    int overlayStart = 0, overlayJoinCount = 0;
    StepOverlayComp overlay;
    juce::ValueTree stateTree;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>, 2> paramAttachments;

private:
    EditorServices& services;
    void setUpHeaderButton (AniButton& b, const juce::String& text);
    void setUpMenu (AniCombo& menu, const juce::String& tooltip, ZvCLAF_Base& menuLook);
    void editButtonClicked();
    juce::ValueTree stepTree() const { return stateTree.getChildWithName (StateKeys::Node::stepMode); }
};

//==================================================================================================
/** Also repaints its slots whenever a sample's waveform has changed (a sample loaded or
    reloaded after a state restore). */
class StepMode_SliceLane : public ZvGuiBase, public juce::MultiTimer, private juce::ChangeListener
{
public:
    StepMode_SliceLane (EditorServices& services, const LanePanelFactory& lanePanels);
    ~StepMode_SliceLane() override;

    void resized() override;
    void timerCallback (int timerId) override;
    /** Timers: the LED poll (45 ms, while shown) and the watch that starts and stops it. */
    enum TimerId
    {
        pollTimer = 0,
        watchTimer = 1
    };
    void setStateTree (juce::ValueTree root);
    void refreshAll();
    void refreshStepPanels();
    void repaintStepPanels();
    void switchEditOff();
    void pasteClipboardToStep (int unit, int step);
    void followEditMode (int unit);

    std::array<std::unique_ptr<SliceLaneUnit>, 1> units;
    StepSliceRecord clipboard;
    MasterData* masterData = nullptr;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaintStepPanels(); }
    ThumbnailSet& thumbnails;
};

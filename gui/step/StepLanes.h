#pragma once

// The step lanes: the lane base with its lane menu (a popup in a call-out over the editor), the
// row of 16 step toggles that a press and a drag edit, and the on/off, trig and lock lanes with
// their container. Message thread only; the lock row is read from the data model's lock flags,
// which the model writes on the message thread too.

#include "gui/kit/ZvWidgets.h"
#include "gui/step/StepKit.h"
#include "model/StateKeys.h"

#include <array>

class MasterData;

/** The data model's 16 step-lock flags (`stepSampler.lockFlags`, the lock lane's "B_G_a10" ..
    "B_G_a25"), copied (locked = 1); all 0 without a model. What a lane hands to its rows'
    randomize and reset, so that a locked step keeps its value. */
std::array<juce::uint8, 16> copyStepLockFlags (const MasterData* model);

/** The lane menu's action codes. */
enum LaneMenuAction
{
    laneRandomize = 0,
    laneClear = 1,
    laneShiftLeft = 2,
    laneShiftRight = 3
};

//==================================================================================================
class LanePanelBase : public ZvGuiBase, public juce::MultiTimer
{
public:
    explicit LanePanelBase (MasterData* model);
    ~LanePanelBase() override;

    void setUpDiceButton();
    /** Opens the lane popup over the editor; nothing without an editor among the parents. */
    void showPopupMenu();
    /** The popup was destroyed: the menu button goes off 200 ms later. */
    void popupClosed();
    void timerCallback (int timerId) override;
    /** Timers: the menu button off after the popup, the edit highlight's poll. */
    enum TimerId
    {
        menuButtonTimer = 0,
        editHighlightTimer = 1
    };

    virtual void applyMenuAction (int action) { juce::ignoreUnused (action); }
    virtual void resetLane() {}

    /** The 16 lock flags of the data model, copied (locked = 1). All 0 without a model. */
    std::array<juce::uint8, 16> copyLockFlags() const;

    juce::SharedResourcePointer<StepLook_FlatButton> flatButtonLook;
    bool alive = false;
    bool compactMenu = false;
    juce::DrawablePath labelBackground, labelText, editHighlight;
    AniButton diceButton, editButton;
    MasterData* masterData = nullptr;
};

//==================================================================================================
/** The lane menu: "Randomize", "Reset", "<", ">" (full) or "<", ">", "Clear" (compact). */
class LanePopupMenuPanel : public ZvGuiBase
{
public:
    LanePopupMenuPanel (LanePanelBase& lane, int menuMode);
    ~LanePopupMenuPanel() override;

    void resized() override;

    juce::SharedResourcePointer<StepLook_FlatButton2> itemLook;
    int mode = 1;
    std::array<AniButton, 4> items;
    AniButton clearItem;
    juce::Component::SafePointer<LanePanelBase> owner;
};

//==================================================================================================
/** Sixteen step toggles bound to a step row (StateKeys::StepRow); a press toggles, a drag paints. */
class Mbutton : public juce::Component, public juce::SettableTooltipClient
{
public:
    Mbutton();

    void attachToTree (juce::ValueTree tree, const StateKeys::StepRow& row, int kind, bool defaultState);
    void randomizeOrClearSteps (bool clear, float density, const juce::uint8* locks);
    void resetSteps();
    void shiftSteps (int direction);
    void setStepColour (juce::Colour colour);
    AniStepButton* findStepButtonAt (juce::Point<int> p);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;

    juce::SharedResourcePointer<StepLook_StepButton> look;
    juce::SharedResourcePointer<GuiPalette> palette;
    int laneKind = 0;
    int stepCount = 16, lastStep = 15;
    int lastReleasedIndex = 0;
    /** Randomize at fixed odds (25 % on a beat, 30 % elsewhere), ignoring the density. */
    bool fixedOddsRandomize = false;
    /** Step 1 is never touched by randomize or clear, and a beat turns on above 0.4. */
    bool reserveFirstStep = false;
    juce::Array<juce::Rectangle<int>> cells;
    std::array<AniStepButton, 16> stepButtons;
    AniStepButton* hoveredButton = nullptr;
    /** The state a drag paints: the state the last left press gave its step. */
    bool dragState = false;
    int midY = 0;
    juce::Random random;

private:
    void forward (AniStepButton* b, const juce::MouseEvent& e, bool entering);
};

//==================================================================================================
class OnOffLane : public LanePanelBase
{
public:
    explicit OnOffLane (MasterData* model);
    void applyMenuAction (int action) override;
    void resized() override;
    void setStateTree (juce::ValueTree root);

    Mbutton stepRow;
};

class TrigLane : public LanePanelBase
{
public:
    explicit TrigLane (MasterData* model);
    void resized() override;

    juce::Array<juce::Rectangle<int>> cells;
    std::array<AniCombo, 16> stepMenus;
};

class LockLane : public LanePanelBase
{
public:
    explicit LockLane (MasterData* model);
    void applyMenuAction (int action) override;
    void resetLane() override;
    void resized() override;
    void setStateTree (juce::ValueTree root);

    juce::DrawablePath lockTab;
    Mbutton stepRow;
};

/** The on/off, trig and lock lanes; only the lock lane is laid out. */
class StepMode_OnOffEtcLane : public ZvGuiBase
{
public:
    explicit StepMode_OnOffEtcLane (MasterData* model);
    void setStateTree (juce::ValueTree root);
    void resized() override;

    OnOffLane onOffLane;
    TrigLane trigLane;
    LockLane lockLane;
};

/** The glyph outlines of one line of text fitted into a box (for the lanes' caption paths). */
juce::Path stepLaneTextPath (const juce::String& text, const juce::String& faceWord, float points, juce::Rectangle<float> box,
                             juce::Justification justification);

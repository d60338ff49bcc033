#pragma once

// The Step-FX lane: four step-effect slots side by side (an FxUnit each: effect type, four knobs
// with a switch each, mix), a thin row of step lights and four rows of sixteen step toggles (a
// slot is active on the steps whose toggle is on), with a side column of page tabs, the lane's
// clock settings (direction, divide, step size), five per-track switches and a randomize and a
// reset button per slot row. Everything edits "stepmodetree" properties (StateKeys::StepFx),
// bound with TreeBinder (a missing property is written with its default when bound); the data
// model copies them into the step-effect rows of the current pattern. The slot engines make no
// sound in this edition and no panel of the editor builds this lane: it exists as a component
// over the same state tree, for a lane of kind 12. Message thread only.
//
// How a parameter lane of kind 12 (PrmLaneUnit) drives it: FxPanel (12, model) fills the lane;
// setStateTree (root) binds it (again after a state load); applyLaneMenuAction's actions go to
// randomizeOrResetGrid (action) unchanged (2 x slot randomizes slot's row, 2 x slot + 1 resets
// it, anything outside 0..7 does nothing); commands 1000 (re-apply the step size) and 5000 (page
// tab 0) arrive as command messages.

#include "dsp/FxParamLabelTable.h"
#include "gui/kit/ZvButtonLooks.h"
#include "gui/kit/ZvControlLooks.h"
#include "gui/kit/ZvWidgets.h"
#include "gui/step/StepLanes.h"
#include "gui/step/StepPrmLane.h"

#include <array>

class MasterData;

/** Makes the slider a visible child of `parent` named `name`: the up-down resize cursor, rotary
    style dragged either way, "fontface" "Medium" and the font size, a read-only text box below
    (40 x 20), and the text, thumb and text-box outline colours. */
void setUpPanelKnob (juce::Slider& slider, const juce::String& name, juce::Colour textColour, juce::Colour thumbColour,
                     juce::Colour outlineColour, float fontSize, juce::Component& parent);

//==================================================================================================
/** One step-effect slot (0..3, keys "B_C_M_" .. "B_C_P_" + field): type menu "b", switches
    "c".."f", knobs "g".."j", mix "k". The per-type labels, defaults and value texts are the
    shared FxParamLabelTable's (row = type id - 1). A type change loads the type's defaults only
    once the unit is ready, 4 s after each binding; before that it writes the type alone. A stored
    type outside 1..17 shows as Bypass (row 0); one of 15..17, which the menu does not offer,
    uses its own row with no menu item selected. */
class FxUnit : public ZvGuiBase, public juce::MultiTimer, public juce::Button::Listener
{
public:
    enum TimerId
    {
        readyTimer = 0
    };
    static constexpr int readyDelayMs = 4000;

    FxUnit (int slotIndex, juce::Colour slotColour, MasterData* model);
    ~FxUnit() override;

    void setStateTree (juce::ValueTree root);
    void attachToTree();
    /** Loads the defaults of the type the menu shows (switch states, knob values, mix). */
    void applyEffectType();
    void updateValueTexts();
    void updateEnablement();
    /** The table row in use: the menu's item, else the stored type when it is 1..17, else 0. */
    int currentTypeIndex() const;
    bool isReady() const { return ready; }

    void timerCallback (int timerId) override;
    void buttonClicked (juce::Button*) override { updateEnablement(); }
    void buttonStateChanged (juce::Button*) override { updateEnablement(); }
    void resized() override;

    // The unit's own value texts (knob value v in 0..1), reading this slot's switches.
    juce::String syncOrTimeText (double v) const;
    juce::String combTimeText (double v, int knob) const;
    juce::String syncOrRateText (double v) const;
    /** Switch 1 on: the short sync list at int(19.5 v); off: floor(scale x curve(v) + offset) ms. */
    juce::String syncedTimeText (double v, double scale, double offset) const;
    static juce::String offsetText (double v);
    static juce::String gainText10 (double v);
    static juce::String gainText12 (double v);
    static juce::String modeText (double v);
    static juce::String offsetHzText (double v);
    static juce::String cutoffText (double v);

    juce::SharedResourcePointer<ZvCLAF_FlatButton5> switchLook;
    juce::SharedResourcePointer<ZvCLAF_FxMenu> menuLook;
    juce::SharedResourcePointer<ZvCLAF_FlatKnob3> knobLook;
    juce::SharedResourcePointer<ZvCLAF_VerSlider> mixLook;
    juce::SharedResourcePointer<ZvCLAF_Base> labelLook;
    juce::SharedResourcePointer<ZvCLAF_FlatButton> iconLook;
    juce::SharedResourcePointer<FxParamLabelTable> table;
    juce::SharedResourcePointer<TreeBinder> binder;
    const int slot;
    const juce::Colour colour, lightColour, darkColour, mixOutlineColour, numberColour;
    AniCombo typeMenu;
    std::array<AniSlider, 4> knobs;
    std::array<AniButton, 4> switches;
    AniSlider mixSlider;
    juce::Label mixLabel;
    /** The "menu" icon button; it does nothing and gets no bounds. */
    AniButton menuButton;
    juce::DrawableComposite background;
    juce::DrawablePath framePath, badgePath, numberPath, numberOverlay;
    std::array<juce::String, 20> shortSyncList;
    std::array<juce::String, 26> longSyncList;
    std::array<double, 2> combShortRange { 0.001, 0.03504 }, combLongRange { 0.001, 0.30032 };
    juce::ValueTree stateTree;
    MasterData* masterData = nullptr;

private:
    juce::ValueTree stepTree() const;
    juce::Identifier key (char field) const;
    /** The stored type id when it is 1..17, else 0. */
    int storedTypeId() const;
    bool ready = false;
};

//==================================================================================================
/** One light of the Step-FX step row: a bar 4 pixels in on either side, lit in 0xffb3404c; a
    light that goes out fades in ten 25-ms ticks. */
class AniStepLed3 : public juce::Component, public juce::Timer
{
public:
    explicit AniStepLed3 (int stepIndex);
    ~AniStepLed3() override;

    void resized() override;
    void setOn (bool on);
    void timerCallback() override;
    /** The bar's fill now. */
    juce::Colour lightColour() const { return fill; }

    juce::SharedResourcePointer<GuiPalette> palette;
    juce::DrawablePath light;
    const juce::Colour onColour { 0xffb3404c };
    float level = 0.0f;
    bool on = false;
    const int index;

private:
    void setFill (juce::Colour c);
    juce::Colour fill;
};

/** The sixteen step lights, 58 pixels apart. While the row is on screen it polls the lane's
    current step (StepModeData::stepFxCurrentStep) every 45 ms and lights it (a step of 16 or
    more lights the last); the lit step goes dark only when the current step is none (< 0). */
class StepFx_LedPanel : public ZvGuiBase, public juce::MultiTimer
{
public:
    enum TimerId
    {
        pollTimer = 0,
        watchTimer = 1
    };

    explicit StepFx_LedPanel (MasterData* model);
    ~StepFx_LedPanel() override;

    void resized() override;
    void timerCallback (int timerId) override;

    int litStep = -1;
    std::array<std::unique_ptr<AniStepLed3>, 16> lights;
    MasterData* masterData = nullptr;
};

//==================================================================================================
/** The Step-FX lane page (see the top of this file). */
class FxPanel : public ZvGuiBase, private juce::Value::Listener
{
public:
    FxPanel (int laneKind, MasterData* model);
    ~FxPanel() override;

    void setStateTree (juce::ValueTree root);
    void randomizeOrResetGrid (int action);
    void applyStepSize();
    void resized() override;
    void handleCommandMessage (int commandId) override;

    void setUpTrackSwitch (AniButton& button, const juce::String& text);
    void setUpStepSizeBox (juce::Slider& slider, const juce::String& name, const juce::String& tooltip);

    /** The colour of slot s (0..3) and its dark twin (r, g, b x 150 / 255). */
    juce::Colour slotColour (int s) const;
    static juce::Colour darkSlotColour (juce::Colour c);

    juce::SharedResourcePointer<ZvCLAF_FlatButton> switchLook;
    juce::SharedResourcePointer<ZvCLAF_RsButton> actionLook;
    juce::SharedResourcePointer<ZvCLAF_SizeBox> sizeLook;
    juce::SharedResourcePointer<ZvCLAF_FlatMenu2> directionLook;
    juce::SharedResourcePointer<ZvCLAF_FlatMenu3> divideLook;
    juce::SharedResourcePointer<TreeBinder> binder;
    const int kind;
    juce::DrawablePath background;
    StepFx_LedPanel ledRow;
    CenterTabButton pageTabs;
    std::array<Mbutton, 4> stepRows;
    std::array<std::unique_ptr<FxUnit>, 4> units;
    std::array<AniButton, 5> trackSwitches;
    AniSlider stepSizeBox;
    AniCombo directionMenu, divideMenu;
    std::array<AniButton, 4> diceButtons, resetButtons;
    juce::ValueTree stateTree;
    MasterData* masterData = nullptr;

private:
    void valueChanged (juce::Value&) override { applyStepSize(); }
};

#pragma once

// One step-parameter lane of one step track (pages 1 to 11 of the lane area, lane kinds 0 to 10):
// a header with the lane's title and its dice and reset buttons, and below it the sixteen per-step
// values of its kind (level, chance, reverse, play FX, roll, tune, pan, filter cutoff, amp hold,
// send delay, send reverb), with a strip of per-step toggles, shapes or roll menus above them for
// the reverse, play-FX and roll lanes. The rows show while the lane's step control is on (switched
// in the lane list); the running step is lit while the lane is on screen. Every control is a
// "stepmodetree" property, bound as the step editor binds (a missing key shows its default and is
// written only by an edit). A lane of kind 12 is the Step-FX lane instead: an FxPanel fills it and
// takes its actions; the lane area builds no lane of that kind. Message thread only.

#include "gui/kit/ZvKitWidgets.h"
#include "gui/lanes/LaneValueTexts.h"
#include "gui/lanes/StepFxPanels.h"
#include "gui/lanes/StepMenuPanels.h"
#include "gui/step/LanePanelFactory.h"
#include "gui/step/StepLanes.h"
#include "gui/step/StepValueAndLedRows.h"

#include <memory>

class MasterData;

class PrmLaneUnit : public LanePage, public juce::MultiTimer, public juce::Button::Listener
{
public:
    /** Timers: the running-step highlight (45 ms, while on screen) and the watch that starts and
        stops it (500 ms). */
    enum TimerId
    {
        highlightTimer = 0,
        watchTimer = 1
    };

    /** What each lane kind's step row holds: its range (interval 1 for the whole-number lanes)
        and the value a missing step shows. */
    struct StepRowSpec
    {
        double lo, hi, interval, defaultValue;
        const char* title;
        const char* tooltip;
    };
    static const StepRowSpec& stepRowSpec (int laneKind);

    /** The Step-FX lane's kind: the whole lane is an FxPanel, which takes the lane's actions. The
        lane area builds kinds 0 to 10 only. */
    static constexpr int stepFxKind = 12;

    /** `stepUnit` 0..4 (the keys "B_C_A_" .. "B_C_E_"), `laneKind` 0..10 (letters A..K) or 12. */
    PrmLaneUnit (int stepUnit, int laneKind, MasterData* model);
    ~PrmLaneUnit() override;

    /** Binds the step row, rebuilds and binds the strip above it, binds the step control and the
        lane's base values, then shows what the step control says. */
    void setStateTree (juce::ValueTree root) override;
    /** 0 randomize, 1 reset, 4 randomize the value row only, 5 reset it only (locked steps kept);
        any other action does nothing. */
    void applyLaneMenuAction (int action) override;
    /** The step-control update: the rows, dice and reset while on, the body background while off. */
    void applyStepControlState() override;

    void resized() override;
    void timerCallback (int timerId) override;
    void buttonClicked (juce::Button*) override;
    void handleCommandMessage (int commandId) override;

    /** The lane letter 'A'..'K' ('M' for kind 12). */
    char letter() const noexcept { return (char) ('A' + kind); }
    /** The step the highlight shows, -1 for none. */
    int highlightedStep() const noexcept { return lastHighlightedStep; }

    juce::SharedResourcePointer<ZvCLAF_Numbox> numboxLook;
    juce::SharedResourcePointer<ZvCLAF_DirButton2> toggleLook;
    juce::SharedResourcePointer<ZvCLAF_RsButton> actionLook;
    const int track, kind;
    int lastHighlightedStep = -1;
    juce::String title;
    Mslider stepRow;
    std::unique_ptr<Mbutton> stepToggleRow;
    std::unique_ptr<PrmStepMenuPanel> stepMenuPanel;
    std::unique_ptr<PrmStepPlyFxBtnPanel> stepPlayFxPanel;
    /** Kind 12 only, built by setStateTree. */
    std::unique_ptr<FxPanel> stepFxLane;
    juce::DrawablePath headerBackground, bodyBackground;
    AniButton stepControlToggle;
    AniButton diceButton, resetButton;
    AniSlider valueKnob;
    AniButton reverseToggle;
    std::unique_ptr<FilterTypeButton2> filterTypeSelector;
    /** The lane's further base values, by kind: "_i" (detune 5, resonance 7, hold 8) and "_j"
        (drive 7, decay 8); none for the other kinds. */
    std::unique_ptr<AniSlider> secondKnob, thirdKnob;
    juce::DrawablePath titleDrawable;
    juce::ValueTree stateTree;
    MasterData* masterData = nullptr;

private:
    void setUpToggle (AniButton& toggle, const juce::String& text, double fontSize);
    void setUpActionButton (AniButton& button, const juce::String& name, const juce::String& tooltip, int action);
    void setUpKnob (AniSlider& knob, const juce::String& tooltip, LaneValueTexts::TextFunction text, bool bipolar);
    void applyReverseEnablement();
    void followRunningStep();
    /** The child that sits in the strip above the step row (kinds 2, 3, 4), or null. */
    juce::Component* stepChild() const;
};

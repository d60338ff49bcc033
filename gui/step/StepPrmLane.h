#pragma once

// The step editor's lane area: the hidden page tab row that keeps the shown page ("Z_f") and the
// edited track in step, the lane-add column listing the lane kinds with their step-control
// switches, and the container that shows one lane page at a time and relays the step editor's
// commands to its pages. Message thread only.

#include "gui/kit/ZvKitWidgets.h"
#include "gui/step/LanePanelFactory.h"
#include "gui/step/StepKit.h"

#include <array>

class MasterData;

//==================================================================================================
/** Six radio tabs over a hidden slider that holds the page (0: step effects, 1 to 5: tracks). Every
    row bound to "Z_f" shows the same page; a page change selects the track (page - 1) in the
    enclosing step page, one message later. */
class CenterTabButton : public ZvGuiBase,
                        public juce::Slider::Listener,
                        public juce::Button::Listener,
                        public juce::Value::Listener,
                        public juce::AsyncUpdater
{
public:
    CenterTabButton();
    ~CenterTabButton() override;

    void resized() override;
    void attachToTree (juce::ValueTree root);
    /** Shows `page` and moves the slider to it without notification (a bound slider still writes "Z_f"). */
    void setCurrentTab (int page);

    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void valueChanged (juce::Value&) override;
    void handleAsyncUpdate() override;

    juce::SharedResourcePointer<ZvCLAF_TabSelButton> look;
    int currentTab = 0;
    std::array<AniButton, 6> tabButtons;
    juce::Slider pageSlider;

private:
    void showTab (int page);
};

//==================================================================================================
class StepPrmLane_LaneAddPanel;

/** One entry of the lane list: the lane's name (on = the lane is selected) and, for the value
    lanes, its step-control switch "stp". */
class PrmItem : public ZvGuiBase, public juce::MultiTimer
{
public:
    PrmItem (const juce::String& name, int laneKind, StepPrmLane_LaneAddPanel& owner);
    ~PrmItem() override;

    void resized() override;
    void timerCallback (int timerId) override { stopTimer (timerId); }
    void setStateTree (juce::ValueTree root);
    void setSelected (bool on) { nameButton.setToggleState (on, juce::dontSendNotification); }
    bool isSelected() const { return nameButton.getToggleState(); }

    void nameClicked();
    void stepControlClicked();
    /** The name reads dimmer while the lane's step control is off. */
    void showStepControlInName();

    juce::SharedResourcePointer<ZvCLAF_FlatButton4> nameLook;
    juce::SharedResourcePointer<ZvCLAF_FlatButton3> flatLook;
    juce::SharedResourcePointer<ZvCLAF_StpButton> stpLook;
    const int kind;
    int unit = 0;
    AniButton nameButton, stepControlButton;
};

//==================================================================================================
/** The lane list on the left of the lane area. The selected kind is stored for every step unit
    ("B_C_A_Z_b" .. "B_C_E_Z_b"; a missing key reads as 12, "Main"); a stored kind that names no
    lane reads as "Main" too. */
class StepPrmLane_LaneAddPanel : public ZvGuiBase, public juce::MultiTimer
{
public:
    static constexpr int numItems = 13;

    explicit StepPrmLane_LaneAddPanel (MasterData* model);
    ~StepPrmLane_LaneAddPanel() override;

    void resized() override;
    void timerCallback (int timerId) override { stopTimer (timerId); }
    void setStateTree (juce::ValueTree root);
    /** Selects the stored lane of `unit` and shows its page. */
    void refresh();
    void selectItem (int itemIndex);
    void onItemClicked (int kind);
    /** The kind of the first selected item; 0 when none is. */
    int getSelectedKind() const;
    /** The item of a lane kind (item 0 is kind 12, "Main"); null for no such kind. */
    PrmItem* itemForKind (int kind);

    /** The lane kinds' names, in item order. */
    static const char* itemName (int itemIndex);
    static int itemKind (int itemIndex) { return itemIndex == 0 ? 12 : itemIndex - 1; }

    int unit = 0;
    CenterTabButton tabRow;
    std::array<std::unique_ptr<PrmItem>, numItems> items;
    juce::SharedResourcePointer<ZvCLAF_CloseButton2> closeLook;
    AniButton closeButton;
    juce::ValueTree stateTree;
    MasterData* masterData = nullptr;

private:
    void writeSelectedKind();
};

//==================================================================================================
/** The lane area: the lane-add column on the left and, aligned with the step columns, one lane
    page at a time (page 0 the quick settings of kind 12 "Main", pages 1 to 11 the lanes of kinds
    0 to 10; kind 11 has no page), made by the lane panels' factory. */
class StepMode_StepPrmLane : public ZvGuiBase, private juce::Timer
{
public:
    static constexpr int numPages = 12;

    StepMode_StepPrmLane (MasterData* model, const LanePanelFactory& lanePanels);
    ~StepMode_StepPrmLane() override;

    void resized() override;
    void handleCommandMessage (int commandId) override;
    void setStateTree (juce::ValueTree root);

    /** Shows the page of a lane kind (when selectTab) and lets it refresh from the tree. */
    void showLane (int kind, bool selectTab);
    void selectLane (int kind);
    void applyLaneMenuAction (int pageIndex, int action);

    static int pageForKind (int kind) { return kind == 12 ? 0 : kind + 1; }
    /** Whether the first lane choice (300 ms after construction) is still to come. */
    bool firstChoicePending() const { return isTimerRunning(); }

    juce::SharedResourcePointer<ZvCLAF_DirButton2> dirLook;
    int unit = 0;
    juce::DrawablePath columnBackground;
    CenterTabButton pageTabRow;
    StepPrmLane_LaneAddPanel laneAddPanel;
    MyTabbedComp lanePages;
    juce::ValueTree stateTree;
    MasterData* masterData = nullptr;

private:
    void timerCallback() override;
    LanePage* pageAt (int pageIndex) const;
    void postToPage (int pageIndex, int commandId);
};

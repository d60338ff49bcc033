#pragma once

// Four small pieces of the step-parameter lane area that no panel of the editor creates: a lane
// row titled "Connect" with sixteen step toggles, a five-way step-track selector, a popup list of
// the eleven lanes and a popup of lane actions in three layouts. Owners are held as safe pointers:
// a popup that outlives its owner does nothing. Message thread only.

#include "gui/step/StepLanes.h"
#include "gui/step/StepPrmLane.h"

#include <array>

//==================================================================================================
/** A lane row titled "Connect": the label area with its dice button on the left, sixteen step
    toggles in the 928-pixel step area on the right. The row is bound to nothing until a host
    binds it (attachToTree). */
class ConnectLane : public LanePanelBase
{
public:
    explicit ConnectLane (MasterData* model);

    /** Binds the sixteen toggles to `row` of `tree` (default off); nothing without a tree. */
    void attachToTree (juce::ValueTree tree, const StateKeys::StepRow& row);
    /** 2 shifts the row one step left, 3 one step right; other actions do nothing. */
    void applyMenuAction (int action) override;
    void resized() override;

    static constexpr int stepAreaWidth = 928;
    Mbutton stepRow;
};

//==================================================================================================
/** Five buttons choosing the step track 0..4 over a hidden slider that holds the choice (-1 for
    none). A shown choice is handed to the step page among the parents (selectTrack, stored);
    without one only the buttons change. A value outside 0..4 changes nothing. */
class TrkButton : public ZvGuiBase,
                  public juce::Slider::Listener,
                  public juce::Button::Listener,
                  public juce::Value::Listener,
                  public juce::AsyncUpdater
{
public:
    TrkButton();
    ~TrkButton() override;

    /** Binds the hidden slider to an int property of `tree` (default 0). */
    void attachToTree (juce::ValueTree tree, const juce::Identifier& property);

    void resized() override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void valueChanged (juce::Value&) override;
    void handleAsyncUpdate() override;

    static constexpr int numTracks = 5;

    juce::SharedResourcePointer<ZvCLAF_BankButton> look;
    juce::SharedResourcePointer<TreeBinder> binder;
    juce::TextButton buttons[numTracks];
    juce::Slider indexSlider;
    int selectedIndex = 0;
};

//==================================================================================================
/** A popup list of the eleven lanes (kinds 0..10); a click asks the lane-add column to select the
    lane. Its destructor lets the owner's timer 0 end the popup state 200 ms later when the popup
    was shown as the owner's popup. */
class PrmAddPopup : public ZvGuiBase
{
public:
    explicit PrmAddPopup (StepPrmLane_LaneAddPanel* owner);
    ~PrmAddPopup() override;

    void resized() override;

    static constexpr int numItems = 11, rowHeight = 20;

    juce::SharedResourcePointer<ZvCLAF_FlatButton2> look;
    juce::TextButton buttons[numItems];
    juce::Component::SafePointer<StepPrmLane_LaneAddPanel> owner;
    /** Set by whoever shows the popup as its owner's popup (nothing does in this edition). */
    bool ownerPopupOpen = false;
};

//==================================================================================================
/** A popup of lane actions for one lane entry, in layout mode 1 (three rows), 2 (three rows of
    pairs) or 4 (five rows of pairs); another mode lays out nothing. The buttons carry the lane
    menu's texts and no actions in this edition. Its destructor ends the owner's popup state as
    PrmAddPopup's does. */
class PrmLanePopupMenuPanel : public ZvGuiBase
{
public:
    PrmLanePopupMenuPanel (PrmItem* owner, int mode);
    ~PrmLanePopupMenuPanel() override;

    void resized() override;

    juce::SharedResourcePointer<ZvCLAF_FlatButton2> look;
    const int layoutMode;
    juce::TextButton groupA[4], groupB[2], groupC[4];
    juce::Component::SafePointer<PrmItem> owner;
    bool ownerPopupOpen = false;
};

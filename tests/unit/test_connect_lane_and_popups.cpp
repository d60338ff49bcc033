// The four lane pieces no panel of the editor creates: the "Connect" row's layout and shifts, the
// step-track selector's buttons and its hand-over to the step page (the real one, in an open
// editor), and the two popups' layouts, their owners' actions and the end of their popup state,
// with owners and without.

#include "tests/unit/MessagePump.h"
#include "tests/unit/StepPageFixture.h"
#include "gui/dormant/ConnectLaneAndPopups.h"
#include "gui/dormant/FxOrderPanels.h"
#include "gui/dormant/ModPageFrame.h"
#include "gui/dormant/SamplerPanel.h"

#include <gtest/gtest.h>

namespace test_connect_lane_and_popups
{
using message_pump::pumpUntil;

// Copies the 16 toggle states by value, so a snapshot stays comparable after later actions on the
// row.
static std::array<bool, 16> stepsOf (const Mbutton& row)
{
    std::array<bool, 16> on {};
    for (size_t i = 0; i < 16; ++i)
        on[i] = row.stepButtons[i].getToggleState();
    return on;
}

TEST (ConnectLaneAndPopups, TheConnectRowLaysOutItsLabelAndShiftsItsSteps)
{
    ConnectLane lane (nullptr);
    // The step area takes 928 of the 1100 pixels, 58 for each of 16 steps, and the remaining 172
    // hold the 168 wide label and a gap of 4.
    lane.setBounds (0, 0, 1100, 30);
    EXPECT_EQ (lane.stepRow.getBounds(), juce::Rectangle<int> (172, 0, 928, 30));
    EXPECT_EQ (lane.labelBackground.getPath().getBounds(), juce::Rectangle<float> (0.0f, 1.0f, 168.0f, 28.0f));
    // Label area 168: inner 160, m 2, title 79 wide and 24 high, dice min(79, 26) wide at the right.
    EXPECT_EQ (lane.diceButton.getBounds(), juce::Rectangle<int> (4 + 2 + 79 + (79 - 26) + 2, 5, 22, 20));
    EXPECT_FALSE (lane.labelText.getPath().isEmpty());
    // The title starts at 4 + 2 = 6 and may fill its 79 pixels; the extra half pixel allows for
    // glyph outlines with fractional edges.
    EXPECT_LE (lane.labelText.getPath().getBounds().getRight(), 6.0f + 79.0f + 0.5f);

    // Shifts wrap around the row. Steps 0 and 5 move right to 1 and 6; two shifts left then take 1
    // through 0 to 15, and 6 to 4.
    lane.stepRow.stepButtons[0].setToggleState (true, juce::dontSendNotification);
    lane.stepRow.stepButtons[5].setToggleState (true, juce::dontSendNotification);
    lane.applyMenuAction (laneShiftRight);
    auto on = stepsOf (lane.stepRow);
    EXPECT_TRUE (on[1] && on[6] && ! on[0] && ! on[5]);
    lane.applyMenuAction (laneShiftLeft);
    lane.applyMenuAction (laneShiftLeft);
    on = stepsOf (lane.stepRow);
    EXPECT_TRUE (on[15] && on[4] && ! on[0]);
    const auto before = stepsOf (lane.stepRow);
    lane.applyMenuAction (laneRandomize);
    lane.applyMenuAction (laneClear);
    lane.applyMenuAction (7);
    EXPECT_EQ (stepsOf (lane.stepRow), before) << "other actions do nothing";

    // Bound to a row of a tree, the toggles write it.
    juce::ValueTree tree ("stepmodetree");
    lane.attachToTree (tree, StateKeys::Step::onOffRow());
    // Unlike the silent toggles above, this one must notify, because the tree is written from the
    // button's notification. Sending it synchronously lets the next line read the result without
    // pumping messages.
    lane.stepRow.stepButtons[3].setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ ((int) tree[StateKeys::Step::onOffRow() (3)], 1);

    // Narrower than the step area: no label, a dice button of no size.
    lane.setBounds (0, 0, 600, 30);
    EXPECT_EQ (lane.stepRow.getBounds(), juce::Rectangle<int> (0, 0, 600, 30));
    EXPECT_TRUE (lane.diceButton.getBounds().isEmpty());
}

TEST (ConnectLaneAndPopups, TheTrackSelectorShowsItsChoiceAndKeepsItToTheFiveTracks)
{
    TrkButton selector;
    selector.setBounds (0, 0, 102, 22);
    // Inside a 1 pixel margin, 100 pixels divide evenly into five cells of 20, so nothing is left
    // over to centre.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (selector.buttons[i].getBounds(), juce::Rectangle<int> (1 + 20 * i, 1, 20, 20)) << i;
    selector.setBounds (0, 0, 110, 22);
    EXPECT_EQ (selector.buttons[0].getX(), 1 + 1) << "the five buttons centred: c = 21, (108 - 105) / 2 = 1";

    // triggerClick only posts a message, so the choice arrives once the message loop has run.
    selector.buttons[3].triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return selector.selectedIndex == 3; })) << "waited for the choice";
    EXPECT_EQ ((int) selector.indexSlider.getValue(), 3);
    EXPECT_TRUE (selector.buttons[3].getToggleState());
    EXPECT_FALSE (selector.buttons[0].getToggleState());

    // -1 is no track: nothing changes. A stored value beyond the tracks shows the last one.
    selector.indexSlider.setValue (-1.0, juce::sendNotificationSync);
    // The update is run directly because a choice that must not change gives pumpUntil no
    // condition to wait for.
    selector.handleAsyncUpdate();
    EXPECT_EQ (selector.selectedIndex, 3);
    EXPECT_TRUE (selector.buttons[3].getToggleState());
    juce::ValueTree tree ("stepmodetree");
    // The out-of-range value is stored before attaching, so the selector meets it as it would meet
    // saved state: 9 is limited to index 4.
    tree.setProperty ("trk", 9, nullptr);
    selector.attachToTree (tree, "trk");
    ASSERT_TRUE (pumpUntil ([&] { return selector.selectedIndex == 4; })) << "waited for the stored choice";
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE (selector.buttons[i].getToggleState());
}

TEST (ConnectLaneAndPopups, TheAddPopupSelectsItsOwnersLaneAndEndsItsPopupState)
{
    // The owner is declared outside the inner block because its timer is checked after the popup
    // has been destroyed.
    StepPrmLane_LaneAddPanel owner (nullptr);
    owner.setBounds (0, 0, 200, 400);
    {
        PrmAddPopup popup (&owner);
        popup.setBounds (0, 0, 120, 200);
        // Rows start at y = 5 and repeat every 20 pixels, so row 8 is at 165. Row 9 at 185 has 14
        // pixels left before y = 199, and row 10 would start at 205, so it gets no height.
        EXPECT_EQ (popup.buttons[0].getBounds(), juce::Rectangle<int> (2, 5, 116, 18));
        EXPECT_EQ (popup.buttons[8].getBounds(), juce::Rectangle<int> (2, 165, 116, 18));
        EXPECT_EQ (popup.buttons[9].getBounds(), juce::Rectangle<int> (2, 185, 116, 14)) << "the last rows shorter";
        EXPECT_EQ (popup.buttons[10].getHeight(), 0);
        EXPECT_EQ (popup.buttons[5].getButtonText(), "Tune");

        popup.buttons[5].triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return owner.getSelectedKind() == 5; })) << "waited for the owner's lane";
        // Set by hand, as nothing here opened the popup through its owner. The popup's destructor
        // reads the flag at the end of this block and, if it is set, starts the owner's timer 0 at
        // 200 ms; the owner stops that timer itself when it fires.
        popup.ownerPopupOpen = true;
    }
    EXPECT_TRUE (owner.isTimerRunning (0));
    EXPECT_EQ (owner.getTimerInterval (0), 200);
    ASSERT_TRUE (pumpUntil ([&] { return ! owner.isTimerRunning (0); })) << "waited for the owner's timer";

    // Not shown as the owner's popup, or with its owner gone: nothing.
    {
        PrmAddPopup popup (&owner);
    }
    EXPECT_FALSE (owner.isTimerRunning (0));
    auto gone = std::make_unique<StepPrmLane_LaneAddPanel> (nullptr);
    PrmAddPopup orphan (gone.get());
    orphan.ownerPopupOpen = true;
    // The owner dies before the popup, so both the queued click and the popup's destructor have to
    // notice that it is gone. Draining the messages delivers the click while the popup still
    // exists.
    gone.reset();
    orphan.buttons[2].triggerClick();
    EXPECT_TRUE (testwait::drainMessages());
}

TEST (ConnectLaneAndPopups, TheLanePopupsThreeLayouts)
{
    StepPrmLane_LaneAddPanel lanes (nullptr);
    // A borrowed pointer: lanes owns the item and, being declared first, outlives each popup that
    // refers to it.
    auto* item = lanes.items[3].get();
    {
        PrmLanePopupMenuPanel one (item, 1);
        one.setBounds (0, 0, 108, 68); // ww 100, hh 60: rows of int(19.998) - 4 = 15
        EXPECT_EQ (one.groupA[0].getBounds(), juce::Rectangle<int> (4, 6, 100, 15));
        EXPECT_EQ (one.groupA[1].getBounds(), juce::Rectangle<int> (4, 25, 100, 15));
        // Rows are 19 apart, so they start at 6, 25 and 44. A split row gives the left button 50
        // of the 100 pixels, leaves a gap of 5, and gives the right one the other 45, from x = 59
        // to 104.
        EXPECT_EQ (one.groupA[2].getBounds(), juce::Rectangle<int> (4, 44, 50, 15));
        EXPECT_EQ (one.groupA[3].getBounds(), juce::Rectangle<int> (59, 44, 45, 15));
        EXPECT_FALSE (one.groupB[0].isVisible());
        one.ownerPopupOpen = true;
    }
    EXPECT_TRUE (item->isTimerRunning (0));
    EXPECT_EQ (item->getTimerInterval (0), 200);

    PrmLanePopupMenuPanel two (item, 2);
    two.setBounds (0, 0, 108, 68);
    EXPECT_EQ (two.groupA[0].getBounds(), juce::Rectangle<int> (4, 6, 50, 15));
    EXPECT_EQ (two.groupB[1].getBounds(), juce::Rectangle<int> (59, 25, 45, 15));
    EXPECT_EQ (two.groupA[3].getBounds(), juce::Rectangle<int> (59, 44, 45, 15));
    EXPECT_TRUE (two.groupC[0].getBounds().isEmpty());

    PrmLanePopupMenuPanel four (item, 4);
    four.setBounds (0, 0, 108, 108); // hh 100: rows of 20
    EXPECT_EQ (four.groupA[0].getBounds(), juce::Rectangle<int> (4, 6, 50, 20));
    EXPECT_EQ (four.groupC[2].getBounds(), juce::Rectangle<int> (4, 78, 50, 20));
    // With 20 pixel rows the pitch is 24, giving starts at 6, 30, 54, 78 and 102. The content ends
    // at 104, so the fifth row keeps just 2 pixels.
    EXPECT_EQ (four.groupA[2].getBounds(), juce::Rectangle<int> (4, 102, 50, 2)) << "the last row in the rest";
    EXPECT_TRUE (four.groupC[3].isVisible());

    PrmLanePopupMenuPanel other (nullptr, 3);
    other.setBounds (0, 0, 108, 108);
    for (auto& b : other.groupA)
        EXPECT_TRUE (b.getBounds().isEmpty());
    // With the flag set and no owner, the destructor has nobody to notify and must still finish
    // cleanly.
    other.ownerPopupOpen = true;
}

//==================================================================================================
struct TrackSelectorOnTheStepPage : step_page_fixture::StepPageFixture
{};

TEST_F (TrackSelectorOnTheStepPage, AChoiceAsksThePageToSelectAndStoreTheTrack)
{
    /** Records the values the page writes to track 3's edit switch. */
    struct SwitchLog : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& id) override
        {
            // Track indices count from 0, so 2 is the third track, matching buttons[2] below.
            if (id == StateKeys::Track::editSwitch (2))
                written.add ((int) t[id]);
        }
        juce::Array<int> written;
    } log;
    // JUCE ties a listener to the particular ValueTree object it was added to, not to the shared
    // data, so this handle has to stay alive and must also be the one used for removal.
    auto step = stepTree();
    step.addListener (&log);

    TrkButton selector;
    // The selector is bound to no tree here; being a child of the page is its only link to it.
    page().addAndMakeVisible (selector);
    selector.setBounds (0, 0, 102, 22);
    selector.buttons[2].triggerClick();
    // Searching the whole log means a later write to the switch cannot hide the 1.
    ASSERT_TRUE (until ([&] { return log.written.contains (1); }, "the page to store track 3's edit switch"));
    EXPECT_EQ (selector.selectedIndex, 2);
    step.removeListener (&log);
    page().removeChildComponent (&selector);
    settle();
}

/** How many components of the tree under `c` (itself included) are a T. */
template <typename T>
int countOf (juce::Component& c)
{
    // dynamic_cast also matches derived classes, so counting a base such as ModSourceUnitBase
    // covers its subclasses too. Hidden children are walked as well.
    int n = dynamic_cast<T*> (&c) != nullptr ? 1 : 0;
    for (auto* child : c.getChildren())
        n += countOf<T> (*child);
    return n;
}

TEST_F (TrackSelectorOnTheStepPage, TheOpenEditorHoldsNoneOfTheDormantPages)
{
    auto& root = *editor;
    EXPECT_EQ (countOf<SamplerPanel> (root), 0);
    EXPECT_EQ (countOf<SamplerPitchPanel> (root), 0);
    EXPECT_EQ (countOf<FilterDispPanel> (root), 0);
    EXPECT_EQ (countOf<SamplerFxTiltPanel> (root), 0);
    EXPECT_EQ (countOf<FxOrderPanel2> (root), 0);
    EXPECT_EQ (countOf<FxOrderPanel> (root), 0);
    EXPECT_EQ (countOf<GridModeModMainPanel> (root), 0);
    EXPECT_EQ (countOf<GridTrkModPanel> (root), 0);
    EXPECT_EQ (countOf<ModSourceUnitBase> (root), 0);
    EXPECT_EQ (countOf<LfoWaveDispPanel> (root), 0);
    EXPECT_EQ (countOf<ConnectLane> (root), 0);
    EXPECT_EQ (countOf<TrkButton> (root), 0);
    EXPECT_EQ (countOf<PrmAddPopup> (root), 0);
    EXPECT_EQ (countOf<PrmLanePopupMenuPanel> (root), 0);
    // The control for the zeros above: a walk that stopped early would produce them too.
    EXPECT_EQ (countOf<StepMode_MainPanel> (root), 1) << "the walk reaches the step page";
    // Nor did the editor write the keys only those pages write.
    for (int t = 0; t < 16; ++t)
        EXPECT_FALSE (GridPages::trackSettings (processor.stateRoot, t).hasProperty ("smppage")) << t;
}

} // namespace test_connect_lane_and_popups

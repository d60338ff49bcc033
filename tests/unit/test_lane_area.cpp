// The step editor's lane area off the desktop, with the message loop pumped: the lane list and
// the page it shows, the stored lane selection per unit, the step-control switches, the page tab
// rows that keep "Z_f" and the edited track in step, and the commands relayed to the lane pages.

#include "tests/unit/StepPageFixture.h"
#include "tests/support/TestWaits.h"
#include "core/Zelmo2AudioProcessor.h"
#include "gui/editor/Zelmo2AudioProcessorEditor.h"
#include "gui/lanes/LanePanels.h"
#include "gui/lanes/QuickPanel.h"
#include "gui/lanes/PrmLaneUnit.h"
#include "model/MasterData.h"

#include <gtest/gtest.h>

#include <memory>

namespace lane_area_tests
{

static PrmLaneUnit& laneAt (StepMode_StepPrmLane& lanes, int index)
{
    return *dynamic_cast<PrmLaneUnit*> (lanes.lanePages.getTabContentComponent (index));
}

static QuickPanel& quickPanelOf (StepMode_StepPrmLane& lanes)
{
    return *dynamic_cast<QuickPanel*> (lanes.lanePages.getTabContentComponent (0));
}

/** Counts the writes of one property of a tree. */
struct WriteCounter : juce::ValueTree::Listener
{
    WriteCounter (juce::ValueTree t, juce::Identifier p) : tree (t), property (p) { tree.addListener (this); }
    ~WriteCounter() override { tree.removeListener (this); }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& p) override { count += p == property ? 1 : 0; }

    juce::ValueTree tree;
    juce::Identifier property;
    int count = 0;
};

struct LaneArea : step_page_fixture::StepPageFixture
{
    void SetUp() override
    {
        StepPageFixture::SetUp();
        // The lane area's first lane choice (300 ms after it is built) shows its page.
        ASSERT_TRUE (until ([this] { return ! lanes().firstChoicePending() && shownPage() >= 0; }, "the lane area's first lane choice"));
        settle();
    }

    StepMode_StepPrmLane& lanes() { return page().prmLane; }
    StepPrmLane_LaneAddPanel& list() { return lanes().laneAddPanel; }
    PrmItem& item (int index) { return *list().items[(size_t) index]; }
    juce::var key (const char* id, juce::var fallback = {}) { return stepTree().getProperty (id, fallback); }
    int shownPage() { return lanes().lanePages.getCurrentTabIndex(); }

    /** The five stored lane kinds; a missing key reads as 12, "Main". */
    juce::String selectionKeys()
    {
        juce::String s;
        for (auto* id : { "B_C_A_Z_b", "B_C_B_Z_b", "B_C_C_Z_b", "B_C_D_Z_b", "B_C_E_Z_b" })
            s << key (id, 12).toString() << " ";
        return s.trim();
    }
};

//==================================================================================================
TEST (LaneAreaAlone, LaysOutShowsLevelFirstAndRelaysCommandsToTheRightPages)
{
    MasterData model (nullptr);
    StepMode_StepPrmLane lanes (&model, LanePanels::factory());
    lanes.setBounds (0, 0, 1036, 225);
    EXPECT_EQ (lanes.laneAddPanel.getBounds(), juce::Rectangle<int> (1, 2, 106, 221));
    EXPECT_EQ (lanes.lanePages.getBounds(), juce::Rectangle<int> (108, 0, 928, 225));
    EXPECT_EQ (lanes.columnBackground.getPath().getBounds(), juce::Rectangle<float> (0, 1, 104, 223));
    EXPECT_TRUE (lanes.pageTabRow.getBounds().isEmpty()) << "the page controller is never shown";

    auto& list = lanes.laneAddPanel;
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (list.items[(size_t) i]->getBounds(), juce::Rectangle<int> (3, 10 + 17 * i, 96, 15)) << i;
    EXPECT_TRUE (list.items[12]->getBounds().isEmpty()) << "\"Track FX\" never shows";
    EXPECT_EQ (list.items[7]->stepControlButton.getBounds(), juce::Rectangle<int> (77, 0, 17, 15));
    EXPECT_EQ (list.items[7]->nameButton.getBounds(), juce::Rectangle<int> (2, 0, 70, 15));
    EXPECT_TRUE (list.items[0]->stepControlButton.getBounds().isEmpty()) << "\"Main\" has no step control";
    EXPECT_EQ (list.items[0]->nameButton.getButtonText(), "Main");
    EXPECT_EQ (list.items[11]->nameButton.getButtonText(), "Send Reverb");

    EXPECT_TRUE (testwait::pumpUntil ([&] { return lanes.lanePages.getCurrentTabIndex() == 1; }, "the first lane choice"));
    EXPECT_EQ (lanes.lanePages.getCurrentTabIndex(), 1) << "without a tree the first choice is \"Level\"";

    lanes.showLane (12, true);
    EXPECT_EQ (lanes.lanePages.getCurrentTabIndex(), 0);
    lanes.showLane (11, true);
    EXPECT_EQ (lanes.lanePages.getCurrentTabIndex(), -1) << "\"Track FX\" has no page";
    EXPECT_EQ (lanes.lanePages.getCurrentContentComponent(), nullptr);

    // The pages as the lane area builds them: page k + 1 the lane of kind k, of unit 0.
    for (int p = 1; p < 12; ++p)
    {
        EXPECT_EQ (laneAt (lanes, p).kind, p - 1);
        EXPECT_EQ (laneAt (lanes, p).track, 0);
    }

    juce::ValueTree root ("mastertree");
    root.appendChild (juce::ValueTree ("stepmodetree"), nullptr);
    auto steps = root.getChildWithName ("stepmodetree");
    lanes.setStateTree (root);
    auto& quick = quickPanelOf (lanes);
    EXPECT_TRUE (quick.valueBoxes[QuickPanel::cutoffBox].isVisible());
    steps.setProperty ("B_C_A_H_y", 1, nullptr);

    // Distinct roll curves and shapes on the first steps, to see each shift move them one step.
    auto& roll = *laneAt (lanes, 5).stepMenuPanel;
    auto& shapes = *laneAt (lanes, 4).stepPlayFxPanel;
    steps.setProperty ("B_C_A_E_b10", 2, nullptr);
    steps.setProperty ("B_C_A_E_b11", 3, nullptr);
    steps.setProperty ("B_C_A_D_b10", 7, nullptr);
    EXPECT_TRUE (testwait::drainMessages());
    ASSERT_EQ (roll.menus[0].getSelectedId(), 2);
    ASSERT_EQ (shapes.selectors[0].getSelectedShapeIndex(), 6);

    lanes.postCommandMessage (1001);
    lanes.postCommandMessage (4000);
    EXPECT_TRUE (testwait::drainMessages());
    EXPECT_EQ ((int) steps.getProperty ("B_C_A_E_b10"), 3) << "the roll menus (page 5) moved left once";
    EXPECT_EQ ((int) steps.getProperty ("B_C_A_E_b25"), 2);
    EXPECT_EQ ((int) steps.getProperty ("B_C_A_D_b25"), 7) << "the shapes (page 4) moved left once";
    EXPECT_EQ ((int) steps.getProperty ("B_C_A_D_b10"), 1);
    EXPECT_FALSE (quick.valueBoxes[QuickPanel::cutoffBox].isVisible()) << "4000 goes to the quick panel, which hides Cutoff";

    lanes.postCommandMessage (1002);
    EXPECT_TRUE (testwait::drainMessages());
    EXPECT_EQ ((int) steps.getProperty ("B_C_A_E_b10"), 2) << "and right again";
    EXPECT_EQ ((int) steps.getProperty ("B_C_A_E_b11"), 3);
    EXPECT_EQ (shapes.selectors[0].getSelectedShapeIndex(), 6);

    // A lane action picked in the list reaches its page's lane: page 2 resets the chance steps.
    steps.setProperty ("B_C_A_B_a13", 0.25, nullptr);
    EXPECT_TRUE (testwait::drainMessages());
    lanes.applyLaneMenuAction (2, 1);
    EXPECT_DOUBLE_EQ ((double) steps.getProperty ("B_C_A_B_a13"), 1.0);

    // Narrower than the step area: no column, the pages take the width.
    lanes.setBounds (0, 0, 900, 225);
    EXPECT_EQ (lanes.laneAddPanel.getWidth(), 0);
    EXPECT_EQ (lanes.lanePages.getBounds(), juce::Rectangle<int> (0, 0, 900, 225));
}

TEST_F (LaneArea, AFreshStateShowsMainAndStoresItForEveryUnit)
{
    EXPECT_EQ (selectionKeys(), "12 12 12 12 12");
    EXPECT_FALSE (stepTree().hasProperty ("B_C_A_Z_b")) << "showing the tree writes nothing it already reads";
    EXPECT_FALSE (stepTree().hasProperty ("Z_f"));
    EXPECT_EQ (shownPage(), 0);
    EXPECT_TRUE (item (0).isSelected());
    EXPECT_EQ (list().getSelectedKind(), 12);
    EXPECT_NE (dynamic_cast<QuickPanel*> (lanes().lanePages.getTabContentComponent (0)), nullptr);
    EXPECT_TRUE (quickPanelOf (lanes()).stateTree.isValid()) << "the pages get the tree";
    EXPECT_TRUE (laneAt (lanes(), 11).stateTree.isValid());
}

TEST_F (LaneArea, ClickingANameSelectsItsLaneOnceAndAStrayStoredKindReadsAsMain)
{
    item (8).nameButton.triggerClick(); // "Filter", kind 7
    settle();
    EXPECT_EQ (selectionKeys(), "7 7 7 7 7");
    EXPECT_EQ (shownPage(), 8);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ (item (i).isSelected(), i == 8) << i;

    stepTree().setProperty ("B_C_B_Z_b", 99, nullptr);
    item (8).nameButton.triggerClick();
    settle();
    EXPECT_TRUE (item (8).isSelected()) << "the selected lane stays selected";
    EXPECT_EQ (selectionKeys(), "7 99 7 7 7") << "and nothing is written";

    lanes().selectLane (2);
    EXPECT_EQ (selectionKeys(), "2 2 2 2 2");
    EXPECT_EQ (shownPage(), 3);

    // A stored kind that names no lane.
    for (int stray : { 13, -2 })
    {
        stepTree().setProperty ("B_C_A_Z_b", stray, nullptr);
        lanes().postCommandMessage (3000);
        settle();
        EXPECT_EQ (shownPage(), 0) << stray;
        EXPECT_TRUE (item (0).isSelected()) << stray;
        EXPECT_EQ (selectionKeys(), "12 12 12 12 12") << stray;
    }

    // A selection stored for unit 0 alone is stored for all five.
    for (auto* id : { "B_C_B_Z_b", "B_C_C_Z_b", "B_C_D_Z_b", "B_C_E_Z_b" })
        stepTree().removeProperty (id, nullptr);
    stepTree().setProperty ("B_C_A_Z_b", 4, nullptr);
    lanes().postCommandMessage (3000);
    settle();
    EXPECT_EQ (selectionKeys(), "4 4 4 4 4");
    EXPECT_TRUE (stepTree().hasProperty ("B_C_E_Z_b"));

    // The stored kind of another session comes back with its page.
    stepTree().setProperty ("B_C_A_Z_b", 9, nullptr);
    lanes().postCommandMessage (3000);
    settle();
    EXPECT_EQ (shownPage(), 10);
    EXPECT_TRUE (item (10).isSelected());
}

TEST_F (LaneArea, StepControlSwitchWritesItsLaneSelectsItAndDimsTheNameWhenOff)
{
    auto& pan = item (7);
    auto nameOff = [&pan] { return pan.nameButton.findColour (juce::TextButton::textColourOffId); };
    EXPECT_EQ (nameOff(), juce::Colour (0xff6a6a6a)) << "a lane whose step control is off reads dimmer";
    EXPECT_EQ (item (0).nameButton.findColour (juce::TextButton::textColourOffId), juce::Colour (0xffb0b0b0));
    auto& panBox = quickPanelOf (lanes()).valueBoxes[QuickPanel::panBox];
    EXPECT_TRUE (panBox.isVisible());

    pan.stepControlButton.triggerClick();
    settle();
    EXPECT_TRUE ((bool) key ("B_C_A_G_y", false));
    EXPECT_EQ (selectionKeys(), "6 6 6 6 6");
    EXPECT_EQ (shownPage(), 7);
    EXPECT_TRUE (pan.isSelected());
    EXPECT_EQ (nameOff(), juce::Colour (0xffcccccc));
    EXPECT_FALSE (panBox.isVisible()) << "the quick panel re-applies its sections: Pan plays per step";
    auto& record = processor.masterData.stepData.stepSampler.record (0, processor.masterData.stepData.getCurrentPattern());
    EXPECT_TRUE (until ([&] { return record.laneRows[7].laneOn.get(); }, "the model to switch the pan lane on"));

    lanes().selectLane (1);
    pan.stepControlButton.triggerClick();
    settle();
    EXPECT_FALSE ((bool) key ("B_C_A_G_y", true));
    EXPECT_EQ (selectionKeys(), "1 1 1 1 1") << "switching off keeps the selection";
    EXPECT_EQ (shownPage(), 2);
    EXPECT_EQ (nameOff(), juce::Colour (0xff6a6a6a));

    // A change from elsewhere (a restore, the quick panel) redraws the name too.
    stepTree().setProperty ("B_C_A_B_y", true, nullptr);
    settle();
    EXPECT_TRUE (item (2).stepControlButton.getToggleState());
    EXPECT_EQ (item (2).nameButton.findColour (juce::TextButton::textColourOffId), juce::Colour (0xffcccccc));
}

TEST_F (LaneArea, TheHiddenTabRowsAndTheEditedTrackSettleAfterABoundedExchange)
{
    WriteCounter pageWrites (stepTree(), "Z_f"), trackWrites (stepTree(), "B_H_A_w");
    lanes().pageTabRow.setCurrentTab (3);
    EXPECT_EQ ((int) key ("Z_f"), 3);
    // Page 3 selects track 2; the lane area edits unit 0 only, so the exchange ends on page 1 with
    // track 1 edited. Each step of it is a posted message: how many a pass of the loop handles
    // depends on the machine's speed, so the case waits for the end.
    EXPECT_TRUE (until (
        [&]
        {
            return (int) key ("Z_f") == 1 && (int) key ("B_H_A_w") == 1 && lanes().pageTabRow.currentTab == 1
                   && list().tabRow.tabButtons[1].getToggleState() && page().sliceLane.units[0]->editButton.getToggleState();
        },
        "the exchange to end on page 1, track 1 edited"));
    const int writes = pageWrites.count;
    EXPECT_LE (writes, 4);
    settle();
    EXPECT_EQ (pageWrites.count, writes) << "no further messages move the page";

    // Deselecting: the lane area's 5000 takes every row to page 0.
    page().selectTrack (-1, true);
    EXPECT_TRUE (until (
        [&]
        {
            return (int) key ("Z_f") == 0 && (int) key ("B_H_A_w") == 0 && lanes().pageTabRow.tabButtons[0].getToggleState()
                   && ! lanes().pageTabRow.tabButtons[1].getToggleState();
        },
        "every row to reach page 0"));

    // A click on a tab (as a holder that shows the row would see it) selects the track.
    trackWrites.count = 0;
    list().tabRow.tabButtons[1].triggerClick();
    EXPECT_TRUE (until ([&] { return (int) key ("Z_f") == 1 && (int) key ("B_H_A_w") == 1; }, "the tab to select track 1"));
    EXPECT_GE (trackWrites.count, 1);
    list().tabRow.tabButtons[1].triggerClick();
    const int settled = pageWrites.count;
    settle();
    EXPECT_EQ (pageWrites.count, settled) << "clicking the tab that is on changes nothing";
}
}

//==================================================================================================
namespace lane_area_tests
{
/** A mouse event on `c` at `p` with no button held (the row reads buttons from the modifier source). */
static juce::MouseEvent eventAt (juce::Component& c, juce::Point<int> p, int clicks = 1, juce::ModifierKeys buttons = {})
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, p.toFloat(), buttons, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p.toFloat(), now, clicks, false);
}

/** A value row bound to the level lane's step keys, as the level lane binds it. */
struct ValueRow : ::testing::Test
{
    void SetUp() override
    {
        row.setBounds (0, 0, 928, 100);
        row.attachToTree (tree, StateKeys::Lane::valueRow (0, StateKeys::Lane::amp), 0, levelDefault, { 0.0, 1.0 });
    }

    double value (int step) { return (double) tree.getProperty (juce::Identifier ("B_C_A_A_a" + juce::String (10 + step)), -1.0); }
    void setAll (double v)
    {
        for (int i = 0; i < 16; ++i)
            tree.setProperty (juce::Identifier ("B_C_A_A_a" + juce::String (10 + i)), v, nullptr);
    }
    static int centreOf (int step) { return 58 * step + 29; }

    const double levelDefault = (double) 0.6667f;
    juce::ValueTree tree { "stepmodetree" };
    Mslider row { 0 };
};

TEST_F (ValueRow, APressAndADragAlongARisingLineDrawRisingValues)
{
    // Screen steps 2 to 6 are steps 1 to 5: from low on step 2 to high on step 6.
    row.mouseDown (eventAt (row, { centreOf (1), 85 }));
    for (int x = centreOf (1); x <= centreOf (5); x += 8)
    {
        const int y = 85 - (x - centreOf (1)) * 70 / (centreOf (5) - centreOf (1));
        row.mouseDrag (eventAt (row, { x, y }));
    }
    row.mouseUp (eventAt (row, { centreOf (5), 15 }));

    EXPECT_FALSE (tree.hasProperty ("B_C_A_A_a10")) << "step 1 untouched";
    EXPECT_FALSE (tree.hasProperty ("B_C_A_A_a16")) << "step 7 untouched";
    for (int s = 1; s <= 5; ++s)
        ASSERT_TRUE (tree.hasProperty (juce::Identifier ("B_C_A_A_a" + juce::String (10 + s)))) << s;
    EXPECT_LT (value (1), 0.3);
    EXPECT_GT (value (5), 0.7);
    for (int s = 2; s <= 5; ++s)
        EXPECT_GT (value (s), value (s - 1)) << "step " << s;

    // The pointer's x is held to the row: beyond either end the drag edits the end steps, at any height.
    row.mouseDown (eventAt (row, { centreOf (14), 50 }));
    row.mouseDrag (eventAt (row, { 2000, -400 }));
    row.mouseUp (eventAt (row, { 2000, -400 }));
    EXPECT_DOUBLE_EQ (value (15), 1.0) << "x 927 is step 16; above the row is the top";
    row.mouseDown (eventAt (row, { centreOf (1), 50 }));
    row.mouseDrag (eventAt (row, { -300, 500 }));
    EXPECT_DOUBLE_EQ (value (0), 0.0) << "x 1 is step 1; below the row is the bottom";
    row.mouseUp (eventAt (row, { -300, 500 }));

    // Outside the cells nothing is hit.
    setAll (0.5);
    row.mouseDown (eventAt (row, { 930, 10 }));
    row.mouseUp (eventAt (row, { 930, 10 }));
    for (int s = 0; s < 16; ++s)
        EXPECT_DOUBLE_EQ (value (s), 0.5) << s;

    // A double click returns the step to the lane default, locks or not; the right button draws nothing.
    row.mouseDoubleClick (eventAt (row, { centreOf (3), 10 }, 2));
    EXPECT_DOUBLE_EQ (value (3), levelDefault);
    {
        const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
        row.mouseDown (eventAt (row, { centreOf (6), 5 }, 1, right));
        row.mouseDrag (eventAt (row, { centreOf (8), 5 }, 1, right));
        row.mouseUp (eventAt (row, { centreOf (8), 5 }));
    }
    EXPECT_DOUBLE_EQ (value (6), 0.5);
    EXPECT_DOUBLE_EQ (value (8), 0.5);
}

TEST_F (ValueRow, ResetAndRandomizeLeaveLockedStepsAlone)
{
    std::array<juce::uint8, 16> locks {};
    locks[0] = locks[5] = locks[15] = 1;
    for (int round = 0; round < 20; ++round)
    {
        setAll (0.9);
        row.randomizeOrResetSteps (false, 1.0f, { 0.0, 1.0 }, locks.data());
        for (int s = 0; s < 16; ++s)
        {
            if (locks[(size_t) s] != 0)
                EXPECT_DOUBLE_EQ (value (s), 0.9) << "locked step " << s;
            else
                EXPECT_LE (value (s), 0.6667 + 1.0e-9) << "level steps stay in the lower two thirds, step " << s;
        }
    }

    row.randomizeOrResetSteps (false, 0.0f, { 0.0, 1.0 }, locks.data());
    row.randomizeOrResetSteps (true, 1.0f, { 0.0, 1.0 }, locks.data());
    for (int s = 0; s < 16; ++s)
        EXPECT_DOUBLE_EQ (value (s), locks[(size_t) s] != 0 ? 0.9 : levelDefault) << s;

    locks.fill (1);
    setAll (0.25);
    row.randomizeOrResetSteps (true, 1.0f, { 0.0, 1.0 }, locks.data());
    row.randomizeOrResetSteps (false, 1.0f, { 0.0, 1.0 }, locks.data());
    for (int s = 0; s < 16; ++s)
        EXPECT_DOUBLE_EQ (value (s), 0.25) << "every step locked: nothing moves";

    // Other lanes use the whole range.
    Mslider tune (5);
    tune.setBounds (0, 0, 928, 100);
    juce::ValueTree t ("stepmodetree");
    tune.attachToTree (t, StateKeys::Lane::valueRow (0, StateKeys::Lane::tune), 5, 0.0, { -1.0, 1.0 });
    bool aboveTwoThirds = false;
    for (int round = 0; round < 20 && ! aboveTwoThirds; ++round)
    {
        tune.randomizeOrResetSteps (false, 1.0f, { -1.0, 1.0 }, nullptr);
        for (int s = 0; s < 16; ++s)
            aboveTwoThirds = aboveTwoThirds || (double) t.getProperty (juce::Identifier ("B_C_A_F_a" + juce::String (10 + s))) > 0.4;
    }
    EXPECT_TRUE (aboveTwoThirds);
}

TEST_F (ValueRow, AHostChangeMarksTheStepUnderThePointerAsPressedAndTheTooltipFollowsIt)
{
    EXPECT_EQ (row.getTooltip(), "");
    row.mouseEnter (eventAt (row, { centreOf (2), 50 }));
    row.mouseMove (eventAt (row, { centreOf (2), 50 }));
    EXPECT_EQ (row.getTooltip(), "    Sets the value of this step. Double click to reset.");
    EXPECT_EQ (row.stepSliders[2].getTooltip(), "") << "the bars leave the tooltip to the row";

    auto mousedown = [this] (int s) { return (int) row.stepSliders[(size_t) s].getProperties()["mousedown"]; };
    tree.setProperty ("B_C_A_A_a12", 0.2, nullptr); // step 3, under the pointer
    tree.setProperty ("B_C_A_A_a14", 0.2, nullptr); // step 5, elsewhere
    EXPECT_TRUE (testwait::drainMessages());
    EXPECT_DOUBLE_EQ (row.stepSliders[2].getValue(), 0.2);
    EXPECT_EQ (mousedown (2), 1);
    EXPECT_EQ (mousedown (4), 0);

    row.mouseExit (eventAt (row, { centreOf (2), 150 }));
    EXPECT_EQ (row.getTooltip(), "");
    tree.setProperty ("B_C_A_A_a12", 0.4, nullptr);
    EXPECT_TRUE (testwait::drainMessages());
    EXPECT_EQ (mousedown (2), 0) << "with the pointer gone the mark clears";
}

//==================================================================================================
TEST (StepLedRow, NumberedCellsStayStaticAndThePollLightsAndFades)
{
    MasterData model (nullptr);
    StepMode_LedPanel row (&model);
    row.setBounds (0, 0, 928, 24);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (row.leds[(size_t) i]->getBounds(), juce::Rectangle<int> (58 * i, 0, 58, 24)) << i;
        EXPECT_EQ (row.leds[(size_t) i]->numberText(), juce::String (i + 1));
        EXPECT_EQ (row.leds[(size_t) i]->bodyColour(), juce::Colour (0xff2d2e2f));
        EXPECT_FALSE (row.leds[(size_t) i]->number.getPath().isEmpty()) << "digits drawn, cell " << i;
    }
    EXPECT_FALSE (row.isTimerRunning (0)) << "the row does not follow the playing step";
    EXPECT_FALSE (row.isTimerRunning (1));

    // The poll, run by hand: a step past the row lights the last cell, a stop fades it.
    auto& data = model.stepData;
    data.shownPattern = true;
    data.currentStep[0] = 20;
    row.timerCallback (0);
    EXPECT_EQ (row.leds[15]->bodyColour(), juce::Colour (0xff636464));
    EXPECT_FALSE (data.shownPattern.get()) << "the poll takes the flag";
    row.timerCallback (0);
    EXPECT_FALSE (row.leds[15]->isFading()) << "nothing happens without the flag";
    data.shownPattern = true;
    data.currentStep[0] = -1;
    row.timerCallback (0);
    EXPECT_TRUE (row.leds[15]->isFading());
    EXPECT_TRUE (testwait::pumpUntil ([&] { return row.leds[15]->bodyColour() != juce::Colour (0xff636464); }, "the fade to start"));
    EXPECT_TRUE (testwait::pumpUntil ([&] { return ! row.leds[15]->isFading(); }, "the fade to end"));
    EXPECT_NEAR (row.leds[15]->fade, 0.0f, 1.0e-4f) << "ten steps of 0.1 down from 1, then the stop";
    EXPECT_EQ (row.leds[15]->bodyColour(), juce::Colour (0xff2d2e2f));
    EXPECT_FALSE (row.leds[15]->isFading());

    // The same step twice: lit, then at once fading back to the base.
    for (int poll = 0; poll < 2; ++poll)
    {
        data.shownPattern = true;
        data.currentStep[0] = 3;
        row.timerCallback (0);
    }
    EXPECT_TRUE (row.leds[3]->isFading());
    EXPECT_TRUE (testwait::pumpUntil ([&] { return ! row.leds[3]->isFading(); }, "the fade to end"));
    EXPECT_EQ (row.leds[3]->bodyColour(), juce::Colour (0xff2d2e2f));

    // Narrower than the step area: whole cells from the left, the rest cut or hidden.
    row.setBounds (0, 0, 600, 24);
    EXPECT_EQ (row.leds[9]->getWidth(), 58);
    EXPECT_EQ (row.leds[10]->getWidth(), 20);
    EXPECT_EQ (row.leds[11]->getWidth(), 0);
}

//==================================================================================================
TEST (TooltipBar, ShowsOnlyTheTooltipOfTheComponentItselfAndStartsEmpty)
{
    TooltipComponent bar;
    EXPECT_EQ (bar.getName(), "tooltip");
    EXPECT_EQ (bar.getText(), "");

    juce::TextButton parent, plain;
    juce::Component notAClient;
    parent.setTooltip ("Step on/off");
    parent.addChildComponent (plain);
    parent.addChildComponent (notAClient);
    EXPECT_EQ (bar.getTipFor (&parent), "Step on/off");
    EXPECT_EQ (bar.getTipFor (&plain), "") << "a parent's tooltip is not the child's";
    EXPECT_EQ (bar.getTipFor (&notAClient), "");
    EXPECT_EQ (bar.getTipFor (nullptr), "");

    Mslider row (0);
    row.setBounds (0, 0, 928, 50);
    EXPECT_EQ (bar.getTipFor (&row), "") << "the value row answers only while a step is hovered";
}
}

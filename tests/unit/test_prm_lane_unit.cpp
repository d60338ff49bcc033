// The parameter lanes of the step editor over a real processor with its editor open: the step
// texts each kind shows, what the step control shows and hides (and the mixer strip's pan with the
// pan lane), the lane actions around locked steps, the running-step highlight on screen only, and
// the start-up action of a lane that is gone.

#include "tests/unit/DesktopAtoms.h"
#include "tests/unit/StepPageFixture.h"
#include "tests/support/TestWaits.h"
#include "gui/lanes/PrmLaneUnit.h"
#include "gui/step/MasterPanel.h"
#include "model/MasterData.h"

#include <gtest/gtest.h>

#include <memory>

namespace prm_lane_unit_tests
{

struct LaneCase : step_page_fixture::StepPageFixture
{
    void SetUp() override
    {
        StepPageFixture::SetUp();
        ASSERT_TRUE (until ([this] { return ! page().prmLane.firstChoicePending(); }, "the lane area's first lane choice"));
        settle();
    }

    PrmLaneUnit& lane (int kind) { return *dynamic_cast<PrmLaneUnit*> (page().prmLane.lanePages.getTabContentComponent (kind + 1)); }
    juce::var key (const juce::String& id, juce::var fallback = {}) { return stepTree().getProperty (juce::Identifier (id), fallback); }
    void set (const juce::String& id, juce::var value)
    {
        stepTree().setProperty (juce::Identifier (id), value, nullptr);
        EXPECT_TRUE (testwait::drainMessages());
    }
    static juce::String stepKey (char letter, char row, int step)
    {
        return "B_C_A_" + juce::String::charToString (letter) + "_" + juce::String::charToString (row) + juce::String (10 + step);
    }
    static juce::String stepText (PrmLaneUnit& l, int step)
    {
        auto& s = l.stepRow.stepSliders[(size_t) step];
        return s.getTextFromValue (s.getValue());
    }
};

struct StepTextCase
{
    int kind, step;
    double stored; // NaN: nothing stored, the step shows its default
    const char* text;
};

const StepTextCase stepTextCases[] = {
    { 4, 0, 0.0, "-" },   { 4, 1, 3.0, "4" },   { 6, 0, 0.0, "L0" },    { 6, 1, -37.0, "L37" },
    { 0, 0, 1.0, "150" }, { 0, 1, NAN, "100" }, { 7, 0, 0.0, "20 Hz" }, { 7, 1, 1.0, "22 kHz" },
    { 5, 0, 7.0, "+7" },  { 5, 1, 3.4, "+3" },  { 1, 0, NAN, "100" },   { 9, 0, NAN, "0" },
    { 2, 0, 0.5, "50" },  { 8, 0, 0.25, "25" }, { 3, 0, NAN, "100" },   { 10, 0, 0.125, "12" },
};

TEST_F (LaneCase, EachKindShowsItsStepTextsTitleAndTooltip)
{
    for (const auto& c : stepTextCases)
        if (! std::isnan (c.stored))
            stepTree().setProperty (juce::Identifier (stepKey ((char) ('A' + c.kind), 'a', c.step)), c.stored, nullptr);
    EXPECT_TRUE (testwait::drainMessages());
    for (const auto& c : stepTextCases)
        EXPECT_EQ (stepText (lane (c.kind), c.step), juce::String (c.text)) << "kind " << c.kind << ", step " << c.step;
    EXPECT_FALSE (stepTree().hasProperty ("B_C_A_A_a11")) << "a step shown with its default is not written";

    const char* const titles[] = { "Amp Level", "Trigger Chance", "Reverse",  "Play FX",    "Roll",       "Tune",
                                   "Pan",       "Filter Cutoff",  "Amp Hold", "Send Delay", "Send Reverb" };
    for (int k = 0; k < 11; ++k)
    {
        EXPECT_EQ (lane (k).title, titles[k]);
        EXPECT_EQ (lane (k).letter(), (char) ('A' + k));
        EXPECT_FALSE (lane (k).titleDrawable.getPath().isEmpty()) << k;
    }
    EXPECT_EQ (lane (4).stepRow.stepTooltip, "Sets the number of rolls.");
    EXPECT_EQ (lane (0).stepRow.stepTooltip, "Sets the amp level of this step.");
    EXPECT_EQ (lane (5).valueKnob.getTooltip(), "Controls the transpose (+/- 12 semitones)");
    EXPECT_EQ (lane (6).valueKnob.getTextFromValue (0.75), "R: 50");
    EXPECT_EQ (lane (0).valueKnob.getMaximum(), 1.5) << "the level knob goes to 1.5";
    EXPECT_EQ (lane (0).stepControlToggle.getTooltip(), "Step control on/off. With on you can set corresponding parameter value per step.");
    EXPECT_EQ (lane (0).diceButton.getTooltip(), "Randomizes step values");
    EXPECT_EQ (lane (0).resetButton.getTooltip(), "Resets step values");

    // A stored roll step moves in whole steps; a pan step in whole percent.
    set (stepKey ('E', 'a', 2), 2.6);
    EXPECT_EQ (stepText (lane (4), 2), "4");
}

TEST_F (LaneCase, StepControlShowsTheRowsWhileOnAndThePanLaneTakesTheStripsPan)
{
    auto& roll = lane (4);
    auto shows = [] (PrmLaneUnit& l)
    {
        return juce::String (l.stepRow.isVisible() ? "row " : "") + (l.diceButton.isVisible() ? "dice " : "")
               + (l.resetButton.isVisible() ? "reset " : "") + (l.bodyBackground.isVisible() ? "body" : "");
    };
    EXPECT_EQ (shows (roll), "body") << "step control off: the body only";
    EXPECT_FALSE (roll.stepMenuPanel->isVisible());

    set ("B_C_A_E_y", 1);
    EXPECT_EQ (shows (roll), "body") << "the lane follows the switch at its next update, not live";
    roll.postCommandMessage (4000);
    EXPECT_TRUE (testwait::drainMessages());
    EXPECT_EQ (shows (roll), "row dice reset ");
    EXPECT_TRUE (roll.stepMenuPanel->isVisible());
    EXPECT_EQ (roll.stepMenuPanel->getBounds(), juce::Rectangle<int> (0, 40, 928, 24));
    EXPECT_EQ (roll.stepRow.getBounds(), juce::Rectangle<int> (0, 68, 928, 157));
    EXPECT_EQ (roll.diceButton.getBounds(), juce::Rectangle<int> (113, 7, 25, 20));
    EXPECT_EQ (roll.resetButton.getBounds(), juce::Rectangle<int> (146, 7, 25, 20));
    EXPECT_TRUE (roll.stepControlToggle.getBounds().isEmpty()) << "the lane's own switch is not drawn: the list has it";
    EXPECT_TRUE (roll.valueKnob.getBounds().isEmpty());

    // The pan lane switched from the lane list: while it plays per step the mixer strip hides its pan.
    auto& strip = *page().mixerStrip (0);
    EXPECT_TRUE (strip.panSlider.isVisible());
    auto& panItem = *page().prmLane.laneAddPanel.items[7];
    panItem.stepControlButton.triggerClick();
    settle();
    EXPECT_TRUE ((bool) key ("B_C_A_G_y"));
    EXPECT_EQ (page().prmLane.lanePages.getCurrentTabIndex(), 7);
    EXPECT_EQ (shows (lane (6)), "row dice reset ");
    EXPECT_FALSE (strip.panSlider.isVisible());
    EXPECT_EQ (lane (6).stepRow.getBounds(), juce::Rectangle<int> (0, 40, 928, 185)) << "no strip above the pan steps";
    panItem.stepControlButton.triggerClick();
    settle();
    EXPECT_EQ (shows (lane (6)), "body");
    EXPECT_TRUE (strip.panSlider.isVisible()) << "step control off: the strip shows its pan";

    // The reverse lane's base value works only while its "Reverse" switch is on.
    auto& reverse = lane (2);
    EXPECT_FALSE (reverse.valueKnob.isEnabled());
    set ("B_C_A_C_i", 1);
    reverse.postCommandMessage (4000);
    EXPECT_TRUE (testwait::drainMessages());
    EXPECT_TRUE (reverse.valueKnob.isEnabled());
}

TEST_F (LaneCase, LaneActionsLeaveLockedStepsAlone)
{
    for (int s : { 2, 5 })
        set ("B_G_a" + juce::String (10 + s), 1);
    auto& locks = processor.masterData.stepData.stepSampler.lockFlags;
    ASSERT_TRUE (until ([&] { return locks[2].get() && locks[5].get(); }, "the model to lock steps 3 and 6"));

    // Each locked step holds a value no action would give it: an odd value, a toggle on, roll
    // curve "Down", shape 39.
    struct Held
    {
        juce::String id;
        double value;
    };
    std::vector<Held> held;
    for (int s : { 2, 5 })
        for (auto h : { Held { stepKey ('A', 'a', s), 0.123 }, Held { stepKey ('C', 'a', s), 0.123 }, Held { stepKey ('C', 'b', s), 1.0 },
                        Held { stepKey ('D', 'a', s), 0.123 }, Held { stepKey ('D', 'b', s), 39.0 }, Held { stepKey ('E', 'a', s), 6.0 },
                        Held { stepKey ('E', 'b', s), 3.0 }, Held { stepKey ('F', 'a', s), -23.0 }, Held { stepKey ('G', 'a', s), 99.0 } })
            held.push_back (h);
    for (const auto& h : held)
        stepTree().setProperty (juce::Identifier (h.id), h.value, nullptr);
    set (stepKey ('E', 'b', 0), 2);
    set (stepKey ('C', 'a', 0), 0.5);

    for (int kind : { 0, 2, 3, 4, 5, 6 })
        for (int action : { 0, 1, 4, 5, 2, 7 })
        {
            lane (kind).applyLaneMenuAction (action);
            EXPECT_TRUE (testwait::drainMessages());
            for (const auto& h : held)
                EXPECT_DOUBLE_EQ ((double) key (h.id), h.value) << h.id << " after action " << action << " on kind " << kind;
        }

    // What the actions did to the unlocked steps, the last being a reset (5) and a clear (1).
    EXPECT_EQ ((int) key (stepKey ('E', 'b', 0)), 1) << "the roll menus reset to \"Flat\"";
    EXPECT_DOUBLE_EQ ((double) key (stepKey ('E', 'a', 0)), 0.0);
    EXPECT_FALSE ((bool) key (stepKey ('C', 'b', 0))) << "the reverse toggles cleared";
    EXPECT_DOUBLE_EQ ((double) key (stepKey ('C', 'a', 0)), 1.0);

    // The reverse lane's actions 0 and 1 touch its toggles alone; 5 its values alone.
    set (stepKey ('C', 'a', 0), 0.5);
    lane (2).applyLaneMenuAction (1);
    EXPECT_DOUBLE_EQ ((double) key (stepKey ('C', 'a', 0)), 0.5);
    lane (2).applyLaneMenuAction (5);
    EXPECT_DOUBLE_EQ ((double) key (stepKey ('C', 'a', 0)), 1.0);

    // Randomize gives whole numbers on the whole-number lanes, within their ranges.
    lane (4).applyLaneMenuAction (0);
    lane (5).applyLaneMenuAction (0);
    EXPECT_TRUE (testwait::drainMessages());
    for (int s = 0; s < 16; ++s)
    {
        const double roll = key (stepKey ('E', 'a', s), 0.0), tune = key (stepKey ('F', 'a', s), 0.0);
        EXPECT_TRUE (roll >= 0.0 && roll <= 7.0 && roll == std::floor (roll)) << roll;
        EXPECT_TRUE (tune >= -24.0 && tune <= 24.0 && tune == std::floor (tune)) << tune;
        const int curve = key (stepKey ('E', 'b', s), 1);
        EXPECT_TRUE (curve >= 1 && curve <= 3) << curve;
    }
}

TEST_F (LaneCase, AStepFxLaneIsTheWholeLaneAndTakesTheLanesActions)
{
    PrmLaneUnit stepFx (0, PrmLaneUnit::stepFxKind, &processor.masterData);
    EXPECT_EQ (stepFx.stepFxLane, nullptr) << "built with the tree";
    stepFx.setBounds (0, 0, 928, 225);
    stepFx.setStateTree (processor.stateRoot);
    ASSERT_NE (stepFx.stepFxLane, nullptr);
    EXPECT_TRUE (stepFx.stepFxLane->isVisible());
    EXPECT_EQ (stepFx.stepFxLane->getBounds(), juce::Rectangle<int> (0, 0, 928, 225));
    EXPECT_EQ (stepFx.title, "Step FX");
    EXPECT_TRUE (stepFx.stepControlToggle.getBounds().isEmpty());
    EXPECT_TRUE (stepFx.diceButton.getBounds().isEmpty());

    // Slot 2's step row: on everywhere, then the lane's action 5 (slot 2's reset) clears it and
    // leaves slot 1's row as it was; an action outside the slots does nothing.
    auto slotStep = [] (char slot, int step) { return "B_C_" + juce::String::charToString (slot) + "_l" + juce::String (10 + step); };
    for (int i = 0; i < 16; ++i)
    {
        stepTree().setProperty (juce::Identifier (slotStep ('M', i)), true, nullptr);
        stepTree().setProperty (juce::Identifier (slotStep ('N', i)), true, nullptr);
    }
    EXPECT_TRUE (testwait::drainMessages());
    stepFx.applyLaneMenuAction (9);
    stepFx.applyLaneMenuAction (3);
    EXPECT_TRUE (testwait::drainMessages());
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_TRUE ((bool) key (slotStep ('M', i))) << "slot 1, step " << i + 1;
        EXPECT_FALSE ((bool) key (slotStep ('N', i))) << "slot 2, step " << i + 1;
    }

    // A second tree builds the Step-FX lane afresh: one is there, not two.
    stepFx.setStateTree (processor.stateRoot);
    int fxPanels = 0;
    for (auto* child : stepFx.getChildren())
        fxPanels += dynamic_cast<FxPanel*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (fxPanels, 1);
    ASSERT_NE (stepFx.stepFxLane, nullptr);
    EXPECT_EQ (stepFx.stepFxLane->getBounds(), juce::Rectangle<int> (0, 0, 928, 225));
}

TEST_F (LaneCase, ALaneGoneBeforeItsStartUpActionIsLeftAlone)
{
    auto gone = std::make_unique<PrmLaneUnit> (0, 2, &processor.masterData);
    PrmLaneUnit kept (0, 2, &processor.masterData);
    kept.valueKnob.setEnabled (true);
    gone.reset();
    // The kept lane's start-up action (300 ms) sets the reverse lane's base value by its switch;
    // the one that was gone by then was due as early.
    EXPECT_TRUE (until ([&kept] { return ! kept.valueKnob.isEnabled(); }, "the start-up action of the kept lane"));
}

//==================================================================================================
TEST (LaneHighlight, TheRunningStepLightsOnlyWhileTheLaneIsOnScreen)
{
    if (! desktop_atoms::available())
        GTEST_SKIP() << "no X display";
    MasterData model (nullptr);
    auto& current = model.stepData.currentStep[0];
    PrmLaneUnit lane (0, 1, &model);
    lane.setBounds (0, 0, 928, 225);
    juce::ValueTree root ("mastertree");
    root.appendChild (juce::ValueTree ("stepmodetree"), nullptr);
    lane.setStateTree (root);

    juce::Component window;
    window.setBounds (0, 0, 948, 245);
    window.addAndMakeVisible (lane);
    window.addToDesktop (0);
    window.setVisible (true);
    auto lit = [&lane]
    {
        juce::String s;
        for (int i = 0; i < 16; ++i)
            if (lane.stepRow.stepSliders[(size_t) i].isCurrentStep)
                s << i << " ";
        return s.trim();
    };

    current = 3;
    EXPECT_TRUE (testwait::pumpUntil ([&] { return lane.highlightedStep() == 3; }, "the lane to light step 4"));
    EXPECT_EQ (lit(), "3");
    EXPECT_EQ (lane.getTimerInterval (PrmLaneUnit::highlightTimer), 45);
    current = 4;
    EXPECT_TRUE (testwait::pumpUntil ([&] { return lane.highlightedStep() == 4; }, "the lane to follow to step 5"));
    EXPECT_EQ (lit(), "4") << "the last one goes out";
    current = -1;
    EXPECT_TRUE (testwait::pumpUntil ([&] { return lane.highlightedStep() == -1; }, "the light to go out when nothing plays"));
    EXPECT_EQ (lit(), "");

    // Off screen the poll stops; back on screen it follows again.
    window.setVisible (false);
    EXPECT_TRUE (testwait::pumpUntil ([&] { return ! lane.isTimerRunning (PrmLaneUnit::highlightTimer); }, "the poll to stop"));
    current = 7;
    EXPECT_TRUE (testwait::drainMessages());
    EXPECT_EQ (lane.highlightedStep(), -1);
    window.setVisible (true);
    EXPECT_TRUE (testwait::pumpUntil ([&] { return lane.highlightedStep() == 7; }, "the lane to follow again once shown"));
    EXPECT_EQ (lit(), "7");
    window.removeFromDesktop();
}
}

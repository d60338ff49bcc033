// The clock bar and the pattern strip of the processor's own editor, off the desktop, with the
// message loop pumped: what their controls write into the host parameters, how host changes
// reach them without a click, the pattern menu's operations, the chain cells and their popup,
// the chain mark, and the start-up hold as the strip sees it.

#include "tests/unit/StepPageFixture.h"
#include "core/Zelmo2AudioProcessor.h"
#include "gui/editor/Zelmo2AudioProcessorEditor.h"
#include "model/MasterData.h"

#include <gtest/gtest.h>

#include <memory>

namespace pattern_strip_tests
{

struct PatternStrip : step_page_fixture::StepPageFixture
{
    PatternStrip() : StepPageFixture (false, false) {}

    GridPatternPanel& strip() { return page().patternPanel; }
    StepMode_CtrlPanel& clock() { return page().ctrlPanel; }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.treeState.getParameter (id); }
    float value (const juce::String& id) { return processor.treeState.getRawParameterValue (id)->load(); }
    /** A host change in the parameter's own units, made on the message thread. */
    void hostSets (const juce::String& id, float v)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (v));
    }

    /** Waits out the start-up hold. */
    void endHold()
    {
        ASSERT_TRUE (until ([this] { return ! processor.patternSwitchSuspended.load(); }, "the start-up hold to end"));
        settle();
    }

    int litButton (PatternRowBase& row)
    {
        int lit = -1;
        for (int i = 0; i < row.buttons.size(); ++i)
            if (row.buttons[i]->getToggleState())
                lit = (lit == -1 ? i : -2);
        return lit;
    }
};

/** Counts the clicks a button sends. */
struct ClickCounter : juce::Button::Listener
{
    void buttonClicked (juce::Button*) override { ++clicks; }
    int clicks = 0;
};

//==================================================================================================
TEST_F (PatternStrip, ClockBarSetsAndFollowsItsParameters)
{
    auto& bar = clock();
    EXPECT_TRUE (bar.monoButtons[0].getToggleState()) << "a new instance shows Mono on";
    EXPECT_TRUE (bar.powerButton.getToggleState());

    // "T" sets the clock type to Triplet.
    bar.clockType.buttons[1].triggerClick();
    settle();
    EXPECT_EQ (value ("B_Z_d"), 1.0f);
    EXPECT_EQ (parameter ("B_Z_d").getCurrentValueAsText(), "Triplet");

    // Host automation moves the lit button, without a click.
    hostSets ("B_Z_d", 2.0f);
    EXPECT_TRUE (until ([&] { return bar.clockType.buttons[2].getToggleState(); }, "the lit button to follow"));
    EXPECT_FALSE (bar.clockType.buttons[1].getToggleState());

    bar.powerButton.triggerClick();
    settle();
    EXPECT_EQ (value ("B_Z_a"), 0.0f);
    bar.monoButtons[0].triggerClick();
    settle();
    EXPECT_EQ (value ("B_C_A_Q_f"), 0.0f);
    hostSets ("B_Z_c", 2.0f);
    EXPECT_EQ (bar.speedBox.getValue(), 2.0);
    hostSets ("B_Z_f", -0.5f);
    EXPECT_EQ (bar.shuffleBox.getValue(), -0.5);
}

TEST_F (PatternStrip, ClockBarLayoutAtDesignSizeAndWhenNarrow)
{
    auto& bar = clock();
    ASSERT_EQ (bar.getBounds(), juce::Rectangle<int> (6, 613 - 238, 1036, 48));
    EXPECT_EQ (bar.powerButton.getBounds(), juce::Rectangle<int> (10, 10, 32, 24));
    EXPECT_EQ (bar.speedBox.getBounds(), juce::Rectangle<int> (94, 12, 60, 20));
    EXPECT_EQ (bar.clockType.getBounds(), juce::Rectangle<int> (162, 12, 50, 20));
    EXPECT_EQ (bar.shuffleBox.getBounds(), juce::Rectangle<int> (280, 12, 52, 20));
    EXPECT_EQ (bar.monoButtons[0].getBounds(), juce::Rectangle<int> (582, 21, 62, 15));
    EXPECT_TRUE (bar.monoButtons[1].getBounds().isEmpty());
    EXPECT_EQ (bar.getCaptionTexts(), juce::StringArray ({ "Speed", "Shuffle", "Voice\nMode", "Track1" }));
    EXPECT_FALSE (bar.knobLabels.getPath().isEmpty());

    // Narrower than the fixed widths: the later controls get no width, nothing overlaps.
    bar.setSize (300, 48);
    EXPECT_EQ (bar.speedBox.getBounds(), juce::Rectangle<int> (94, 12, 46, 20));
    EXPECT_EQ (bar.clockType.getWidth(), 0);
    EXPECT_EQ (bar.shuffleBox.getWidth(), 0);
    EXPECT_EQ (bar.shuffleBox.getX(), 140);
}

//==================================================================================================
TEST_F (PatternStrip, BankAndSlotRowsWriteTheirParametersAndFollowTheHost)
{
    auto& s = strip();
    EXPECT_EQ (litButton (s.bankButtons), 0);
    EXPECT_EQ (litButton (s.slotButtons), 0);

    s.bankButtons.buttons[2]->triggerClick();
    settle();
    EXPECT_EQ (value ("W_k"), 2.0f);
    EXPECT_EQ (litButton (s.bankButtons), 2);

    // The button that is on stays on, and nothing reaches the host.
    hostSets ("W_k", 1.0f);
    settle();
    EXPECT_EQ (litButton (s.bankButtons), 1);
    s.bankButtons.buttons[1]->triggerClick();
    settle();
    EXPECT_EQ (litButton (s.bankButtons), 1);
    EXPECT_EQ (value ("W_k"), 1.0f);

    // Automation of the slot lights its button without a click.
    ClickCounter counter;
    for (auto* b : s.slotButtons.buttons)
        b->addListener (&counter);
    hostSets ("W_l", 2.0f);
    settle();
    hostSets ("W_l", 5.0f);
    settle();
    EXPECT_EQ (litButton (s.slotButtons), 5);
    EXPECT_EQ (counter.clicks, 0);
    for (auto* b : s.slotButtons.buttons)
        b->removeListener (&counter);

    struct Case
    {
        int bank, slot, index;
    };
    for (auto c : { Case { 3, 7, 31 }, Case { 0, 0, 0 }, Case { 1, 2, 10 } })
    {
        hostSets ("W_k", (float) c.bank);
        hostSets ("W_l", (float) c.slot);
        settle();
        EXPECT_EQ (s.getCurrentPatternIndex(), c.index);
    }
}

TEST_F (PatternStrip, PatternMenuCopiesPastesAndClears)
{
    endHold();
    auto& slots = strip().slotButtons;
    const juce::Identifier key ("B_C_A_A_a10");

    // Pattern 21 stored with a value of its own; the working set is pattern 0.
    juce::ValueTree stored ("ptrn21");
    stored.setProperty (key, 0.21, nullptr);
    stepTree().appendChild (stored, nullptr);
    stepTree().setProperty (key, 0.5, nullptr);
    juce::ValueTree other ("ptrn31");
    other.setProperty (key, 0.31, nullptr);
    stepTree().appendChild (other, nullptr);

    slots.slotButton (0).applyMenuResult (2, 0); // Paste before any Copy
    EXPECT_DOUBLE_EQ ((double) stepTree()[key], 0.5);

    slots.slotButton (5).applyMenuResult (1, 2); // Copy, bank 3 slot 6
    EXPECT_EQ (processor.stepCopySource, 21);
    slots.slotButton (5).applyMenuResult (2, 2); // Paste onto the copied pattern itself
    EXPECT_DOUBLE_EQ ((double) stepTree().getChildWithName ("ptrn21")[key], 0.21);

    slots.slotButton (0).applyMenuResult (2, 0); // Paste, bank 1 slot 1
    EXPECT_DOUBLE_EQ ((double) stepTree()[key], 0.21) << "the shown pattern 0 holds pattern 21's values";
    EXPECT_EQ (processor.stepCopySource, 21);
    slots.slotButton (1).applyMenuResult (2, 0); // one copy pastes into several slots
    EXPECT_DOUBLE_EQ ((double) stepTree().getChildWithName ("ptrn1")[key], 0.21);

    slots.slotButton (7).applyMenuResult (3, 3); // Clear, bank 4 slot 8
    EXPECT_FALSE (stepTree().getChildWithName ("ptrn31").hasProperty (key));
    slots.slotButton (7).applyMenuResult (0, 3); // dismissed
    EXPECT_DOUBLE_EQ ((double) stepTree()[key], 0.21);

    // A slot outside an editor does nothing.
    SnapButtonBase loose (3);
    loose.applyMenuResult (1, 0);
    EXPECT_EQ (processor.stepCopySource, 21);
}

TEST_F (PatternStrip, ChangesDuringTheHoldReachTheStripAndTheSlotsWhenItEnds)
{
    // The case holds the hold open itself and ends it by the processor's own job: the start-up
    // hold ends 2 s after construction, which a loaded machine may reach between the two host
    // changes below (the hold's end would then switch to bank 1's slot 1 first).
    processor.patternSwitchSuspended = true;
    processor.startTimer (Zelmo2AudioProcessor::holdEndJob, 3600 * 1000);
    juce::ValueTree stored ("ptrn10");
    stored.setProperty ("B_A_A_100_slu", 2, nullptr);
    stored.setProperty ("B_A_A_100_slp1", 0.25, nullptr);
    stored.setProperty ("B_A_A_100_slp2", 0.5, nullptr);
    stepTree().appendChild (stored, nullptr);
    stepTree().setProperty ("B_A_A_100_slu", 1, nullptr); // pattern 0's own slice

    hostSets ("W_k", 1.0f);
    settle();
    EXPECT_EQ (litButton (strip().bankButtons), 1);
    hostSets ("W_l", 2.0f);
    settle();
    EXPECT_EQ (strip().getCurrentPatternIndex(), 10);
    EXPECT_TRUE (processor.patternSwitchSuspended.load());

    processor.startTimer (Zelmo2AudioProcessor::holdEndJob, 1);
    endHold();
    settle();
    EXPECT_EQ ((int) stepTree()["B_A_A_100_slu"], 2);
    EXPECT_EQ (page().sliceLane.units[0]->stepPanels[0]->shownRecord().sliceUnit, 2);
    EXPECT_FALSE (stepTree().getChildWithName ("ptrn8").hasProperty ("B_A_A_100_slu")) << "pattern 8 was never shown";
    EXPECT_EQ ((int) stepTree().getChildWithName ("ptrn0")["B_A_A_100_slu"], 1);
}

//==================================================================================================
TEST_F (PatternStrip, ChainControlsFollowTheirParameters)
{
    auto& s = strip();
    auto& cell = *s.chainSteps.units[2];
    EXPECT_EQ (cell.getLabelTexts(), juce::StringArray ({ "--" }));

    hostSets ("W_s12", 10.0f);
    hostSets ("W_t12", 3.0f);
    EXPECT_EQ (cell.getLabelTexts(), juce::StringArray ({ "B2", "x4" }));
    hostSets ("W_s12", 32.0f);
    hostSets ("W_t12", 7.0f);
    EXPECT_EQ (cell.getLabelTexts(), juce::StringArray ({ "D8", "x8" }));
    EXPECT_EQ (cell.patternCombo.getNumItems(), 33);
    EXPECT_EQ (cell.patternCombo.getItemText (10), "B-2");

    // Chainer off (the default): every chain control is disabled, texts greyed, mark hidden.
    EXPECT_FALSE (s.chainSteps.isEnabled());
    EXPECT_FALSE (s.periodCombo.isEnabled());
    EXPECT_FALSE (s.chainLengthSlider.isEnabled());
    EXPECT_FALSE (s.chainSteps.highlight.isVisible());
    EXPECT_EQ (cell.label.getFill().colour, juce::Colour (0xff505050));
    EXPECT_FALSE (cell.openPopup()) << "a disabled cell opens nothing";
    cell.mouseEnter ({ juce::Desktop::getInstance().getMainMouseSource(),
                       {},
                       {},
                       0,
                       0,
                       0,
                       0,
                       0,
                       &cell,
                       &cell,
                       juce::Time(),
                       {},
                       juce::Time(),
                       1,
                       false });
    EXPECT_EQ (cell.frame.getFill().colour, cell.frameColour) << "hovering a disabled cell changes nothing";

    hostSets ("W_p", 1.0f);
    EXPECT_TRUE (s.chainSteps.isEnabled());
    EXPECT_TRUE (s.periodCombo.isEnabled());
    EXPECT_TRUE (s.chainSteps.highlight.isVisible());
    EXPECT_EQ (cell.label.getFill().colour, juce::Colour (0xffc0c0c0));

    hostSets ("W_q", 2.0f);
    EXPECT_EQ (s.periodCombo.getText(), "Every 64 pulses");
    s.periodCombo.setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (value ("W_q"), 3.0f);
    EXPECT_EQ (s.chainLengthSlider.getValue(), 3.0) << "four chain steps by default";
}

TEST_F (PatternStrip, ChainMarkFollowsThePolledStep)
{
    auto& row = strip().chainSteps;
    auto& stepData = processor.masterData.stepData;
    ASSERT_EQ (row.unitBounds.size(), 16);

    stepData.chainerPosition = 15;
    stepData.chainMoved = true;
    row.pollChainPosition();
    EXPECT_EQ (row.shownStep, -1) << "no mark while the chainer is off";
    EXPECT_TRUE (stepData.chainMoved.get());

    stepData.chainerOn = true;
    row.pollChainPosition();
    EXPECT_EQ (row.shownStep, 15);
    EXPECT_FALSE (stepData.chainMoved.get());
    const auto last = row.unitBounds[15];
    EXPECT_EQ (row.highlight.getPath().getBounds(), last.reduced (1.0f));
    EXPECT_EQ (row.highlight.getFill().colour, juce::Colour (0x4ceb6f98));

    stepData.chainerPosition = 20;
    row.pollChainPosition();
    EXPECT_EQ (row.highlight.getPath().getBounds(), last.reduced (1.0f)) << "capped at the last cell";

    // Off screen, the watch stops nothing that does not run and starts no poll.
    row.timerCallback (1);
    EXPECT_FALSE (row.isTimerRunning (0));
}

TEST_F (PatternStrip, PopupEditsTheCellsParametersAndOutlivesItsCell)
{
    auto& cell = *strip().chainSteps.units[2];
    auto first = std::make_unique<ChainerStepPopup> (&cell);
    auto second = std::make_unique<ChainerStepPopup> (&cell);
    first->attachToParameters (processor.treeState, 2);
    second->attachToParameters (processor.treeState, 2);

    first->patternCombo.setSelectedItemIndex (10, juce::sendNotificationSync);
    EXPECT_EQ (value ("W_s12"), 10.0f);
    EXPECT_EQ (second->patternCombo.getSelectedItemIndex(), 10);
    for (int r = 1; r <= 7; ++r)
    {
        second->repeatSlider.setValue (r, juce::sendNotificationSync);
        EXPECT_EQ (value ("W_t12"), (float) r);
        EXPECT_EQ (cell.getLabelTexts()[1], "x" + juce::String (r + 1));
    }
    first->patternCombo.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (value ("W_s12"), 0.0f);
    EXPECT_EQ (cell.getLabelTexts(), juce::StringArray ({ "--" }));

    // Laid out at the editor's size, and at a size too small for anything.
    first->setSize (115, 85);
    EXPECT_FALSE (first->captions.getPath().isEmpty());
    EXPECT_GT (first->patternCombo.getWidth(), 0);
    first->setSize (0, 0);
    EXPECT_TRUE (first->repeatSlider.getBounds().isEmpty());
    EXPECT_TRUE (first->closeButton.getBounds().isEmpty());

    // A popup whose cell is gone still edits its parameters and touches no freed cell.
    auto loose = std::make_unique<ChainerStepUnit> (5);
    loose->attachToParameters (processor.treeState);
    ChainerStepPopup orphan (loose.get());
    orphan.attachToParameters (processor.treeState, 5);
    loose.reset();
    orphan.patternCombo.setSelectedItemIndex (4, juce::sendNotificationSync);
    EXPECT_EQ (value ("W_s15"), 4.0f);
}

TEST_F (PatternStrip, StripLayoutAtDesignSizeAndWhenTiny)
{
    auto& s = strip();
    ASSERT_EQ (s.getBounds(), juce::Rectangle<int> (6, 6, 1036, 22));
    EXPECT_EQ (s.getCaptionTexts(), juce::StringArray ({ "PATTERN", "PATTERN", "CHAINER" }));
    EXPECT_EQ (s.bankButtons.getX(), 1 + 55 + 1);
    EXPECT_NEAR (s.chainSteps.getX(), 525, 3);
    EXPECT_EQ (s.chainSteps.getRight(), 1036);
    EXPECT_EQ (s.chainerOnButton.getWidth(), 18);
    const int c = s.chainSteps.getWidth() / 16;
    EXPECT_EQ (s.chainSteps.units[15]->getBounds(), juce::Rectangle<int> (15 * c, 0, c, 20));

    s.setSize (2, 22);
    EXPECT_EQ (s.bankButtons.getWidth(), 0);
    EXPECT_EQ (s.periodCombo.getWidth(), 0);
    EXPECT_EQ (s.chainSteps.getX(), 1);
    EXPECT_EQ (s.bankButtons.buttons[0]->getX(), 1);
}

} // namespace pattern_strip_tests

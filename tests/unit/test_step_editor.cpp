// The step editor page built by the processor's own editor, off the desktop, with the message loop
// pumped: its layout, the track selection, the step slots' keys, the toggle rows with their locks
// and lane actions, the slice lane's header, menu and LEDs, as the state tree and the real-time
// records see them.

#include "tests/unit/StepPageFixture.h"
#include "core/Zelmo2AudioProcessor.h"
#include "gui/editor/Zelmo2AudioProcessorEditor.h"
#include "gui/lanes/LanePanels.h"
#include "gui/lanes/PrmLaneUnit.h"
#include "model/MasterData.h"

#include <gtest/gtest.h>

#include <memory>

namespace step_editor_tests
{

/** A mouse event on `c` at `p` carrying `buttons`, as the event of a press or drag with
        them does. */
static juce::MouseEvent eventAt (juce::Component& c, juce::Point<int> p, juce::ModifierKeys buttons = {})
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, p.toFloat(), buttons, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p.toFloat(), now, 1, false);
}

/** Holds the given mouse buttons for the step editor while in scope. */
struct HeldButtons
{
    explicit HeldButtons (juce::ModifierKeys keys)
    {
        StepModifierSource::override() = [keys] { return keys; };
    }
    ~HeldButtons() { StepModifierSource::override() = nullptr; }
};

struct StepEditor : step_page_fixture::StepPageFixture
{
    void TearDown() override
    {
        StepModifierSource::override() = nullptr;
        StepPageFixture::TearDown();
    }

    SliceLaneUnit& unit() { return *page().sliceLane.units[0]; }
    SliceLane_StepSamplePanel& slot (int k) { return *unit().stepPanels[(size_t) k]; }
    Mbutton& lockRow() { return page().onOffEtcLane.lockLane.stepRow; }
    PrmLaneUnit& laneOfKind (int kind) { return *dynamic_cast<PrmLaneUnit*> (page().prmLane.lanePages.getTabContentComponent (kind + 1)); }
    /** A step-tree key; a missing one reads as `fallback` (as the model reads it). */
    juce::var key (const juce::String& id, juce::var fallback = {}) { return stepTree().getProperty (juce::Identifier (id), fallback); }
    StepPatternRecord& record()
    {
        return processor.masterData.stepData.stepSampler.record (0, processor.masterData.stepData.getCurrentPattern());
    }

    /** Gives every step a slice of unit 1: step k plays [k / 16, (k + 1) / 16]; returns once
            the model's re-read of the changed steps has brought them into the records. */
    void assignEverySlot()
    {
        for (int k = 0; k < 16; ++k)
            slot (k).assignSlice ({ 0, 1.0f, 0.0f, (float) (k + 1) / 16.0f, (float) k / 16.0f });
        EXPECT_TRUE (until ([this] { return StepEntry (record().steps[15]).sampleSlot == 0; }, "the re-read of the assigned steps"));
        settle();
    }

    /** Runs the message loop until neither the processor's jobs nor a slot's own (the refresh
            after 1001, the delayed clear after 2000) are due, and what they posted is handled. */
    void settleSlots()
    {
        for (int round = 0; round < 10; ++round)
        {
            EXPECT_TRUE (until (
                [this]
                {
                    for (int k = 0; k < 16; ++k)
                        if (slot (k).isTimerRunning (0) || slot (k).isTimerRunning (1))
                            return false;
                    return true;
                },
                "the slots' timers"));
            settle();
            bool idle = true;
            for (int k = 0; k < 16; ++k)
                idle = idle && ! slot (k).isTimerRunning (0) && ! slot (k).isTimerRunning (1);
            if (idle)
                return;
        }
    }
};

//==================================================================================================
TEST_F (StepEditor, StripsSitAtTheDesignLayout)
{
    auto& p = page();
    ASSERT_EQ (p.getBounds(), juce::Rectangle<int> (0, 0, 1048, 613));

    struct Case
    {
        const char* name;
        juce::Component& strip;
        juce::Rectangle<int> bounds;
    };
    const Case cases[] = {
        { "pattern", p.patternPanel, { 6, 6, 1036, 22 } },  { "leds", p.ledPanel, { 114, 36, 928, 24 } },
        { "slice", p.sliceLane, { 3, 60, 1042, 50 } },      { "onoff etc", p.onOffEtcLane, { 6, 110, 1036, 30 } },
        { "lanes", p.prmLane, { 6, 146, 1036, 225 } },      { "clock", p.ctrlPanel, { 6, 375, 1036, 48 } },
        { "master", p.masterPanel, { 8, 429, 1032, 182 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.strip.getBounds(), c.bounds) << c.name;

    // The slice strip's unit, its slots and header, and the lock row inside its lane.
    EXPECT_EQ (unit().getBounds(), juce::Rectangle<int> (0, 2, 1042, 46));
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (slot (k).getBounds(), juce::Rectangle<int> (112 + 58 * k, 0, 57, 46)) << "slot " << k;
    EXPECT_EQ (slot (0).stepButton.getBounds(), juce::Rectangle<int> (2, 34, 35, 12));
    EXPECT_EQ (slot (0).previewButton.getBounds(), juce::Rectangle<int> (40, 34, 15, 12));
    EXPECT_EQ (slot (0).stepLed.getBounds(), juce::Rectangle<int> (2, 32, 53, 2));
    EXPECT_EQ (unit().directionMenu.getBounds(), juce::Rectangle<int> (27, 6, 23, 15));
    EXPECT_EQ (unit().divideMenu.getBounds(), juce::Rectangle<int> (54, 6, 23, 15));
    EXPECT_EQ (unit().stepSizeBox.getBounds(), juce::Rectangle<int> (81, 6, 24, 15));
    EXPECT_EQ (unit().muteButton.getBounds(), juce::Rectangle<int> (54, 27, 23, 15));
    EXPECT_EQ (unit().soloButton.getBounds(), juce::Rectangle<int> (81, 27, 23, 15));
    EXPECT_EQ (unit().diceButton.getBounds(), juce::Rectangle<int> (4, 25, 17, 17));
    EXPECT_EQ (page().onOffEtcLane.lockLane.getBounds(), juce::Rectangle<int> (0, 3, 1036, 26));
    EXPECT_EQ (lockRow().getBounds(), juce::Rectangle<int> (108, 0, 928, 26));
    EXPECT_TRUE (page().onOffEtcLane.onOffLane.getBounds().isEmpty()) << "the on/off lane is built, not laid out";

    // Narrower than 940: the LED row takes the inner width; lower than 388: no lane area.
    p.setBounds (0, 0, 900, 380);
    EXPECT_EQ (p.ledPanel.getBounds(), juce::Rectangle<int> (6, 36, 888, 24));
    EXPECT_EQ (p.prmLane.getHeight(), 0);
}

TEST_F (StepEditor, SelectTrackStoresTheEditedTrackAndRelays)
{
    auto edited = [this]
    {
        juce::String s;
        for (auto* id : { "B_H_A_w", "B_H_B_w", "B_H_C_w", "B_H_D_w", "B_H_E_w" })
            s << key (id).toString();
        return s;
    };

    page().selectTrack (0, true);
    EXPECT_EQ (edited(), "10000");
    EXPECT_TRUE (until ([this] { return (int) key ("Z_f", 0) == 1; }, "3001 to show the track's page"));
    EXPECT_TRUE (unit().editButton.getToggleState()) << "the edit button is bound to B_H_A_w";

    page().selectTrack (-1, true);
    EXPECT_EQ (edited(), "00000");
    EXPECT_FALSE (unit().editButton.getToggleState());
    EXPECT_TRUE (until ([this] { return (int) key ("Z_f", 0) == 0; }, "5000 to show the step-effect page"));

    page().selectTrack (2, false);
    EXPECT_EQ (edited(), "00000") << "no store, no write";
    page().selectTrack (7, true);
    EXPECT_EQ (edited(), "00000") << "a track past the five units writes all 0";
}

//==================================================================================================
TEST_F (StepEditor, SlotReadsAndWritesTheStepKeys)
{
    // assignSlice writes the record as given and shows the end raised to the start.
    slot (3).assignSlice ({ 2, 1.0f, 0.0f, 0.1f, 0.2f });
    EXPECT_EQ ((int) key ("B_A_A_103_slu"), 2);
    EXPECT_NEAR ((double) key ("B_A_A_103_slp1"), 0.2, 1.0e-6);
    EXPECT_NEAR ((double) key ("B_A_A_103_slp2"), 0.1, 1.0e-6) << "the stored end is not raised";
    EXPECT_EQ ((double) key ("B_B_A_103_a"), 0.0);
    EXPECT_EQ ((double) key ("B_B_A_103_b"), 1.0);
    EXPECT_NEAR (slot (3).sliceEnd, 0.2f, 1.0e-6f);

    struct Case
    {
        const char* what;
        juce::var slu, slp1, slp2, a, b;
        bool shows;
        float start, end, trimStart, trimEnd;
    };
    const Case cases[] = {
        { "end below start", 2, 0.2, 0.1, 0.0, 1.0, true, 0.2f, 0.2f, 0.0f, 1.0f },
        { "unit without start", 5, -1.0, 0.5, 0.0, 1.0, false, -1.0f, -1.0f, 0.0f, 1.0f },
        { "trim end below trim start", 1, 0.1, 0.3, 0.7, 0.3, true, 0.1f, 0.3f, 0.7f, 0.7f },
        { "no unit", -1, 0.1, 0.3, 0.0, 1.0, false, -1.0f, -1.0f, 0.0f, 1.0f },
        { "unit as text", "3", 0.25, 0.5, 0.1, 0.9, true, 0.25f, 0.5f, 0.1f, 0.9f },
    };
    auto tree = stepTree();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        tree.setProperty ("B_A_A_105_slu", c.slu, nullptr);
        tree.setProperty ("B_A_A_105_slp1", c.slp1, nullptr);
        tree.setProperty ("B_A_A_105_slp2", c.slp2, nullptr);
        tree.setProperty ("B_B_A_105_a", c.a, nullptr);
        tree.setProperty ("B_B_A_105_b", c.b, nullptr);
        auto& s = slot (5);
        s.refreshFromTree();
        EXPECT_EQ (s.showsSlice(), c.shows);
        EXPECT_NEAR (s.sliceStart, c.start, 1.0e-6f);
        EXPECT_NEAR (s.sliceEnd, c.end, 1.0e-6f);
        EXPECT_NEAR (s.trimStart, c.trimStart, 1.0e-6f);
        EXPECT_NEAR (s.trimEnd, c.trimEnd, 1.0e-6f);
        s.createComponentSnapshot (s.getLocalBounds()); // paints: "Empty" disables the preview
        EXPECT_EQ (s.previewButton.isEnabled(), c.start >= 0.0f);
    }

    // The toggle is bound to B_C_A_S_a1k and the waveform follows it; a disabled slot draws at 25 %.
    auto& s = slot (3);
    EXPECT_EQ (s.waveformColour(), juce::Colour (0xffee8d88)) << "unit 3's colour brightened";
    s.assignSlice ({ 0, 1.0f, 0.0f, 0.5f, 0.25f });
    EXPECT_EQ (s.waveformColour(), juce::Colour (0xff7fd1ef)) << "unit 1's colour brightened";
    s.stepButton.setToggleState (false, juce::sendNotification);
    EXPECT_FALSE ((bool) key ("B_C_A_S_a13"));
    EXPECT_EQ (s.waveformColour(), juce::Colour (0xff404040));
    s.setEnabled (false);
    EXPECT_EQ (s.waveformColour().getAlpha(), 64);
    s.setEnabled (true);

    // A move away (2000) empties the step later, by the slot's own 100 ms timer (timer 1), not
    // at once; a second move while that timer runs leaves one clear pending, which empties the
    // step once. The time itself is not measured: a JUCE timer keeps its interval only roughly
    // (one started while the timer thread sleeps may run early, one on a loaded machine late),
    // so the checks read the code's own state at the moment each move has been handled (a marker
    // posted after a move runs right after it).
    struct ClearLog : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& id) override
        {
            if (id.toString() == "B_A_A_103_slu" && (int) t[id] == -1)
                ++clears;
        }
        int clears = 0;
    } log;
    auto watched = stepTree();
    watched.addListener (&log);
    bool clearedAtOnce = true, timerAfterFirst = false, timerAfterSecond = false;
    s.postCommandMessage (2000);
    EXPECT_TRUE (testwait::drainMessages (
        [&]
        {
            clearedAtOnce = (int) key ("B_A_A_103_slu") == -1;
            timerAfterFirst = s.isTimerRunning (1) && s.getTimerInterval (1) == 100;
        }));
    EXPECT_FALSE (clearedAtOnce) << "emptied at once, not by the slot's timer";
    EXPECT_TRUE (timerAfterFirst) << "the move started no 100 ms timer";
    s.postCommandMessage (2000);
    EXPECT_TRUE (testwait::drainMessages ([&] { timerAfterSecond = log.clears > 0 || s.isTimerRunning (1); }));
    EXPECT_TRUE (timerAfterSecond);
    EXPECT_TRUE (until ([&] { return log.clears > 0 && ! s.isTimerRunning (1); }, "the slot's timer to empty the step"));
    watched.removeListener (&log);
    EXPECT_EQ (log.clears, 1) << "the step is emptied once";
    EXPECT_EQ ((int) key ("B_A_A_103_slu"), -1);
    EXPECT_EQ ((double) key ("B_A_A_103_slp1"), -1.0);
    EXPECT_FALSE (s.showsSlice());

    // A slot 20 pixels high.
    s.setSize (57, 20);
    EXPECT_EQ (s.slotArea, juce::Rectangle<float> (2.0f, 2.0f, 53.0f, 3.0f));
    EXPECT_EQ (s.stepLed.getY(), 6);
    EXPECT_EQ (s.stepButton.getY(), 8);
}

TEST_F (StepEditor, SliceEditsReachTheRecordsTheEngineReads)
{
    assignEverySlot(); // through the model's 50 ms re-read of dirty steps
    for (int k = 0; k < 16; ++k)
    {
        const StepEntry e = record().steps[k];
        EXPECT_EQ (e.sampleSlot, 0) << k;
        EXPECT_NEAR (e.sliceStart, (float) k / 16.0f, 1.0e-6f) << k;
    }
    slot (2).stepButton.setToggleState (false, juce::sendNotification);
    EXPECT_FALSE (record().stepSwitches[2].get()) << "a step switch decodes at once";
}

TEST_F (StepEditor, AStateRestoreRebindsTheSlotsToTheNewTree)
{
    assignEverySlot();
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    for (int k = 0; k < 16; ++k)
        slot (k).clearStep();
    ASSERT_FALSE (slot (3).showsSlice());

    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (until ([this] { return slot (3).showsSlice(); }, "the slots to show the restored slices"));
    EXPECT_NEAR (slot (3).sliceStart, 3.0f / 16.0f, 1.0e-6f);

    // The rebinding writes nothing: the state reads back as given.
    {
        juce::MemoryBlock fresh;
        Zelmo2AudioProcessor other;
        other.getStateInformation (fresh); // no editor: none of the keys the step page writes
        processor.setStateInformation (fresh.getData(), (int) fresh.getSize());
        EXPECT_TRUE (processorjobs::runAfterRestore (processor));
        settleSlots();
        EXPECT_FALSE (stepTree().hasProperty ("B_C_A_Q_c"));
        EXPECT_FALSE (stepTree().hasProperty ("B_G_a10"));
        EXPECT_EQ (unit().stepSizeBox.getValue(), 15.0) << "a missing key shows its default";
        EXPECT_TRUE (slot (3).stepButton.getToggleState());
        processor.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_TRUE (processorjobs::runAfterRestore (processor));
        settleSlots();
    }

    // Edits go to the tree the processor now holds (and saves).
    slot (3).stepButton.setToggleState (false, juce::sendNotification);
    unit().stepSizeBox.setValue (7.0, juce::sendNotificationSync);
    EXPECT_FALSE ((bool) key ("B_C_A_S_a13"));
    EXPECT_EQ ((int) (double) key ("B_C_A_Q_c"), 7);
}

//==================================================================================================
TEST_F (StepEditor, TogglesPaintLeftDragsAndIgnoreTheRightButton)
{
    auto& row = lockRow();
    auto at = [&row] (int step, juce::ModifierKeys buttons) { return eventAt (row, { 58 * step + 30, 13 }, buttons); };
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier), right (juce::ModifierKeys::rightButtonModifier);
    auto states = [&row]
    {
        juce::String s;
        for (auto& b : row.stepButtons)
            s << (b.getToggleState() ? "1" : "0");
        return s;
    };

    EXPECT_FALSE (row.dragState) << "nothing to paint before a left press";
    // A right press toggles nothing and a right drag paints nothing, whatever the buttons held
    // by the time they are handled.
    row.mouseDown (at (1, right));
    row.mouseDrag (at (4, right));
    row.mouseUp (at (4, {}));
    EXPECT_EQ (states(), "0000000000000000");

    // Check 5: a press on step 3 and a drag to step 8 lock steps 3..8, in the tree and the model.
    row.mouseDown (at (2, left));
    for (int s = 3; s <= 7; ++s)
        row.mouseDrag (at (s, left));
    row.mouseDrag (at (4, left)); // back over a painted step: it stays on
    row.mouseUp (at (4, {}));
    EXPECT_EQ (states(), "0011111100000000");
    settle();
    for (int s = 0; s < 16; ++s)
    {
        EXPECT_EQ ((bool) key ("B_G_a" + juce::String (10 + s)), s >= 2 && s <= 7) << s;
        EXPECT_EQ (processor.masterData.stepData.stepSampler.lockFlags[s].get(), s >= 2 && s <= 7) << s;
    }

    // The lock lane's menu: ">" moves the locks (wrapping), "Clear" unlocks every step.
    auto& lane = page().onOffEtcLane.lockLane;
    lane.applyMenuAction (laneShiftRight);
    EXPECT_EQ (states(), "0001111110000000");
    lane.resetLane();
    EXPECT_EQ (states(), "0000000000000000");
}

TEST_F (StepEditor, LaneActionsRespectTheLocks)
{
    auto& lockLane = page().onOffEtcLane.lockLane;
    lockLane.stepRow.stepButtons[4].setToggleState (true, juce::sendNotification);
    ASSERT_TRUE (until ([this] { return processor.masterData.stepData.stepSampler.lockFlags[4].get(); }, "the model to lock step 5"));

    // Check 6: with every on/off step on, Reset turns off all but the locked step 5.
    auto& onOff = page().onOffEtcLane.onOffLane;
    for (auto& b : onOff.stepRow.stepButtons)
        b.setToggleState (true, juce::sendNotification);
    onOff.applyMenuAction (laneClear);
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ ((bool) key ("B_D_a" + juce::String (10 + s), true), s == 4) << s;

    // Randomize never changes a locked step; shift moves it like any other.
    for (int round = 0; round < 20; ++round)
    {
        onOff.stepRow.stepButtons[4].setToggleState (round % 2 == 0, juce::sendNotification);
        onOff.applyMenuAction (laneRandomize);
        EXPECT_EQ (onOff.stepRow.stepButtons[4].getToggleState(), round % 2 == 0);
    }
    for (auto& b : onOff.stepRow.stepButtons)
        b.setToggleState (false, juce::sendNotification);
    onOff.stepRow.stepButtons[4].setToggleState (true, juce::sendNotification);
    onOff.applyMenuAction (laneShiftLeft);
    EXPECT_TRUE (onOff.stepRow.stepButtons[3].getToggleState());
    EXPECT_FALSE (onOff.stepRow.stepButtons[4].getToggleState());
}

TEST (StepToggleRow, FirstStepReserveAndFixedOddsAreOptIn)
{
    Mbutton row;
    EXPECT_FALSE (row.reserveFirstStep);
    EXPECT_FALSE (row.fixedOddsRandomize);
    const std::array<juce::uint8, 16> noLocks {};

    // Clear turns step 1 off unless the row reserves it.
    for (bool reserve : { false, true })
    {
        row.reserveFirstStep = reserve;
        for (auto& b : row.stepButtons)
            b.setToggleState (true, juce::sendNotification);
        row.randomizeOrClearSteps (true, 1.0f, noLocks.data());
        EXPECT_EQ (row.stepButtons[0].getToggleState(), reserve);
        EXPECT_FALSE (row.stepButtons[1].getToggleState());
    }

    // Randomize never touches a reserved first step, and with density 0 nothing else either.
    int changedFirst = 0;
    for (int round = 0; round < 40; ++round)
    {
        row.stepButtons[0].setToggleState (true, juce::sendNotification);
        row.randomizeOrClearSteps (false, 1.0f, noLocks.data());
        changedFirst += row.stepButtons[0].getToggleState() ? 0 : 1;
    }
    EXPECT_EQ (changedFirst, 0);

    row.reserveFirstStep = false;
    for (auto& b : row.stepButtons)
        b.setToggleState (true, juce::sendNotification);
    row.randomizeOrClearSteps (false, 0.0f, noLocks.data());
    int on = 0;
    for (auto& b : row.stepButtons)
        on += b.getToggleState() ? 1 : 0;
    EXPECT_GE (on, 15) << "density 0 leaves the row (but for a first draw of exactly 0)";

    // Fixed odds ignore the density: over many rounds about a quarter to a third of the steps are on.
    row.fixedOddsRandomize = true;
    int total = 0;
    for (int round = 0; round < 50; ++round)
    {
        row.randomizeOrClearSteps (false, 0.0f, noLocks.data());
        for (auto& b : row.stepButtons)
            total += b.getToggleState() ? 1 : 0;
    }
    EXPECT_GT (total, 50 * 16 / 6);
    EXPECT_LT (total, 50 * 16 / 2);
}

//==================================================================================================
TEST_F (StepEditor, TheLaneMenuOpensAgainOnAClickWhileItsButtonIsStillLit)
{
    auto& dice = unit().diceButton;
    auto openBox = [this]() -> juce::CallOutBox*
    {
        for (auto* c : editor->getChildren())
            if (auto* box = dynamic_cast<juce::CallOutBox*> (c))
                return box;
        return nullptr;
    };

    dice.triggerClick();
    ASSERT_TRUE (until ([&] { return openBox() != nullptr; }, "the lane menu to open"));
    openBox()->dismiss();
    ASSERT_TRUE (until ([&] { return openBox() == nullptr; }, "the lane menu to close"));

    // The button stays lit for 200 ms after the menu closes; a click then opens it again.
    dice.triggerClick();
    ASSERT_TRUE (until ([&] { return openBox() != nullptr; }, "the lane menu to open again"));
    EXPECT_TRUE (dice.getToggleState());
    openBox()->dismiss();
    ASSERT_TRUE (until ([&] { return openBox() == nullptr && ! dice.getToggleState(); }, "the menu to close and its button to go off"));
}

TEST_F (StepEditor, HeaderWritesTheTrackSettings)
{
    // The header shows the tree's values, and a key the tree lacks as its default without
    // writing it (opening the editor leaves the state a host reads back as it was).
    stepTree().removeProperty ("B_C_A_Q_c", nullptr);
    stepTree().removeProperty ("B_C_A_Q_d", nullptr);
    stepTree().setProperty ("B_C_A_Q_e", "2", nullptr); // a number as a restored tree may hold it
    unit().setStateTree (processor.stateRoot);
    settle();
    EXPECT_EQ (unit().stepSizeBox.getValue(), 15.0);
    EXPECT_EQ (unit().stepSizeBox.getTextFromValue (15.0), "16");
    EXPECT_EQ (unit().directionMenu.getText(), ">");
    EXPECT_EQ (unit().divideMenu.getText(), "1/2");
    EXPECT_FALSE (stepTree().hasProperty ("B_C_A_Q_c"));
    EXPECT_FALSE (stepTree().hasProperty ("B_C_A_Q_d"));
    EXPECT_TRUE (stepTree()["B_C_A_Q_e"].isString()) << "an echo of the same number is no edit";

    // Check 7.
    unit().stepSizeBox.setValue (3.0, juce::sendNotificationSync);
    EXPECT_EQ ((int) (double) key ("B_C_A_Q_c"), 3);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (slot (k).isEnabled(), k < 4) << k;
    unit().directionMenu.setSelectedId (3, juce::sendNotificationSync);
    unit().divideMenu.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ ((int) key ("B_C_A_Q_d"), 3);
    EXPECT_EQ ((int) key ("B_C_A_Q_e"), 4);
    settle();
    EXPECT_EQ (record().lastStep.get(), 3);
    EXPECT_EQ (record().playDirection.get(), 3);
    EXPECT_EQ (record().clockDivision.get(), 4);

    unit().stepSizeBox.setValue (0.0, juce::sendNotificationSync);
    EXPECT_TRUE (slot (0).isEnabled());
    EXPECT_FALSE (slot (1).isEnabled());

    // Mute and solo are the host parameters.
    unit().muteButton.setToggleState (true, juce::sendNotification);
    EXPECT_EQ (processor.treeState.getParameter ("B_C_A_Q_a")->getValue(), 1.0f);
    unit().soloButton.setToggleState (true, juce::sendNotification);
    EXPECT_EQ (processor.treeState.getParameter ("B_C_A_Q_b")->getValue(), 1.0f);

    // A press on the track number switches editing on.
    unit().mouseDown (eventAt (unit(), unit().titleArea.getCentre()));
    EXPECT_TRUE ((bool) key ("B_H_A_w"));
}

TEST_F (StepEditor, ClearEmptiesTheUnlockedStepsInTreeAndRecords)
{
    assignEverySlot();
    for (int k : { 1, 6 })
        stepTree().setProperty (juce::Identifier ("B_G_a" + juce::String (10 + k)), 1, nullptr);
    slot (1).stepButton.setToggleState (false, juce::sendNotification);
    slot (9).stepButton.setToggleState (false, juce::sendNotification);

    unit().resetLane();
    settleSlots();
    for (int k = 0; k < 16; ++k)
    {
        const bool locked = k == 1 || k == 6;
        const StepEntry e = record().steps[k];
        EXPECT_EQ (slot (k).showsSlice(), locked) << k;
        EXPECT_EQ ((int) key ("B_A_A_" + juce::String (100 + k) + "_slu"), locked ? 0 : -1) << k;
        EXPECT_EQ (e.sampleSlot, locked ? 0 : -1) << k;
        EXPECT_EQ ((bool) key ("B_C_A_S_a" + juce::String (10 + k), true), k != 1) << k << ": unlocked steps switch on";
        EXPECT_EQ (record().stepSwitches[k].get(), k != 1) << k;
    }
}

TEST_F (StepEditor, ShiftRightRotatesTheStepsAndTheSlotsFollow)
{
    assignEverySlot();
    // A roll step of "Up" on step 1 and a level step on step 1, to see the lanes shift once.
    stepTree().setProperty ("B_C_A_E_b10", 2, nullptr);
    stepTree().setProperty ("B_C_A_A_a10", 0.25, nullptr);
    settleSlots();
    auto& roll = *laneOfKind (4).stepMenuPanel;
    ASSERT_EQ (roll.menus[0].getSelectedId(), 2);
    unit().applyMenuAction (laneShiftRight);
    EXPECT_EQ (processor.lastRotatedUnit, 0);
    EXPECT_NEAR ((double) key ("B_A_A_100_slp1"), 15.0 / 16.0, 1.0e-6) << "the tree moved at once";
    settleSlots(); // 5000 reaches the editor, which refreshes the unit's slots
    EXPECT_NEAR (slot (0).sliceStart, 15.0f / 16.0f, 1.0e-6f);
    EXPECT_NEAR (slot (1).sliceStart, 0.0f, 1.0e-6f);
    EXPECT_EQ ((int) key ("B_C_A_E_b11"), 2) << "the roll lane's menus shift with the steps";
    EXPECT_EQ ((int) key ("B_C_A_E_b10", 1), 1);
    EXPECT_EQ (roll.menus[1].getSelectedId(), 2);
    EXPECT_DOUBLE_EQ ((double) key ("B_C_A_A_a11"), 0.25) << "the value rows move once, with the tree";
    EXPECT_NEAR ((double) key ("B_C_A_A_a10", 0.6667), 0.6667, 1.0e-6);
    const StepEntry first = record().steps[0];
    EXPECT_NEAR (first.sliceStart, 15.0f / 16.0f, 1.0e-6f);

    unit().applyMenuAction (laneShiftLeft);
    settleSlots();
    EXPECT_NEAR (slot (0).sliceStart, 0.0f, 1.0e-6f);
    EXPECT_EQ ((int) key ("B_C_A_E_b10"), 2) << "and back";
    EXPECT_EQ ((int) key ("B_C_A_E_b11", 1), 1);
    EXPECT_DOUBLE_EQ ((double) key ("B_C_A_A_a10"), 0.25);
}

//==================================================================================================
TEST_F (StepEditor, LedLightsThePlayingStepAndFadesTheLastOne)
{
    auto& data = processor.masterData.stepData;
    auto& lane = page().sliceLane;
    auto alpha = [this] (int k) { return slot (k).stepLed.currentColour().getAlpha(); };

    EXPECT_EQ (alpha (0), 0) << "a new LED shows nothing";
    data.shownPattern = true;
    data.currentStep[0] = 2;
    lane.timerCallback (0);
    EXPECT_EQ (slot (2).stepLed.currentColour(), juce::Colour (0xffeb6372));
    data.currentStep[0] = 20;
    lane.timerCallback (0);
    EXPECT_EQ (alpha (15), 255) << "a step past the row lights step 16";
    EXPECT_TRUE (slot (2).stepLed.isTimerRunning()) << "the previous step fades";
    // The fade takes 250 ms of timer ticks; a loaded machine may deliver them late.
    EXPECT_TRUE (until ([&] { return alpha (2) == 0 && ! slot (2).stepLed.isTimerRunning(); }, "the fade"))
        << "the previous step fades out and its timer stops";

    data.shownPattern = false;
    lane.timerCallback (0);
    EXPECT_EQ (unit().litStep, -1);
    EXPECT_TRUE (until ([&] { return alpha (15) == 0; }, "the last step's fade"));

    // Off the desktop the watch never starts the poll.
    lane.timerCallback (1);
    EXPECT_FALSE (lane.isTimerRunning (0));
}

TEST (StepLed, FadesInTenStepsAndLightingStopsTheFade)
{
    AniStepLed2 led (0);
    led.setLit (false); // never lit: it still flashes and fades
    const int expected[] = { 230, 204, 178, 153, 127, 102, 76, 51, 25, 0 };
    for (int a : expected)
    {
        led.timerCallback();
        EXPECT_EQ (led.currentColour().getAlpha(), a);
    }
    EXPECT_TRUE (led.isTimerRunning());
    led.timerCallback();
    EXPECT_FALSE (led.isTimerRunning()) << "the eleventh tick stops it";

    led.setLit (false);
    led.timerCallback();
    led.setLit (true);
    EXPECT_FALSE (led.isTimerRunning());
    EXPECT_EQ (led.currentColour(), juce::Colour (0xffeb6372));
}

TEST (StepConstrainer, SnapsToWholeCells)
{
    StepConstrainer c;
    c.snapArea = { 0, 0, 116, 46 };
    juce::Rectangle<int> b (70, 10, 58, 46);
    c.checkBounds (b, {}, {}, false, false, false, false);
    EXPECT_EQ (b, juce::Rectangle<int> (70, 10, 58, 46)) << "no rows: unchanged";
    c.cellRows[0].add (juce::Rectangle<int> (0, 0, 58, 46), juce::Rectangle<int> (58, 0, 58, 46));
    c.checkBounds (b, {}, {}, false, false, false, false);
    EXPECT_EQ (b, juce::Rectangle<int> (58, 0, 58, 46));
}

//==================================================================================================
// Drag and drop between the slots, the step menu and the clipboard.

/** What a drop carries: a description and its source. */
static juce::DragAndDropTarget::SourceDetails dragOf (juce::var description, juce::Component& source)
{
    return { description, &source, { 10, 10 } };
}

static juce::var slice2Of (std::initializer_list<const char*> texts)
{
    juce::Array<juce::var> d;
    for (auto* t : texts)
        d.add (juce::String (t));
    return d;
}

struct StepKeys
{
    juce::var slu, slp1, slp2, a, b;
};

TEST_F (StepEditor, MenuCutCopyPasteAndClearMoveSlicesThroughTheClipboard)
{
    auto keysOf = [this] (int step)
    {
        const auto n = juce::String (100 + step);
        return juce::StringArray { key ("B_A_A_" + n + "_slu", -1).toString(), key ("B_A_A_" + n + "_slp1", -1.0).toString(),
                                   key ("B_A_A_" + n + "_slp2", -1.0).toString(), key ("B_B_A_" + n + "_a", 0.0).toString(),
                                   key ("B_B_A_" + n + "_b", 1.0).toString() }
            .joinIntoString (" ");
    };
    const auto emptyKeys = juce::String ("-1 -1 -1 0 1");
    auto normalised = [] (juce::String s) { return s.replace (".0 ", " ").replace (".0", ""); };

    // Paste before any Copy: the clipboard holds the empty step, so the step is emptied.
    slot (4).assignSlice ({ 0, 0.8f, 0.2f, 0.5f, 0.25f });
    slot (4).menuItemChosen (SliceLane_StepSamplePanel::menuPaste);
    EXPECT_EQ (normalised (keysOf (4)), emptyKeys);
    EXPECT_FALSE (slot (4).showsSlice());

    // Copy on step 2, Paste on step 9: step 9's five keys equal step 2's, step 2 unchanged; the
    // stored order of a reversed slice is kept.
    slot (2).assignSlice ({ 3, 0.9f, 0.1f, 0.2f, 0.4f });
    const auto two = keysOf (2);
    slot (2).menuItemChosen (SliceLane_StepSamplePanel::menuCopy);
    slot (9).menuItemChosen (SliceLane_StepSamplePanel::menuPaste);
    EXPECT_EQ (keysOf (9), two);
    EXPECT_EQ (keysOf (2), two);
    EXPECT_NEAR (slot (9).sliceEnd, 0.4f, 1.0e-6f) << "shown with the end raised to the start";

    // Cut empties the step; a Paste brings it back, trim included. A dismissed menu does nothing.
    slot (2).menuItemChosen (SliceLane_StepSamplePanel::menuCut);
    EXPECT_EQ (normalised (keysOf (2)), emptyKeys);
    slot (2).menuItemChosen (0);
    slot (2).menuItemChosen (SliceLane_StepSamplePanel::menuPaste);
    EXPECT_EQ (keysOf (2), two);
    slot (2).menuItemChosen (SliceLane_StepSamplePanel::menuClear);
    EXPECT_EQ (normalised (keysOf (2)), emptyKeys);
}

TEST_F (StepEditor, AStepDraggedOntoAnotherMovesOrWithCtrlCopiesIt)
{
    // A "slice2" from slot 3 dropped on slot 7: step 7 takes it; 100 ms later step 3 is empty.
    slot (3).assignSlice ({ 0, 0.9f, 0.1f, 0.3f, 0.1f });
    const auto d = slot (3).makeDragDescription();
    ASSERT_EQ (d.size(), 7);
    EXPECT_EQ (d[0].toString(), "slice2");
    EXPECT_EQ (d[1].toString(), "13");
    EXPECT_NEAR (d[6].toString().getDoubleValue(), 0.9, 1.0e-6);

    EXPECT_TRUE (slot (7).isInterestedInDragSource (dragOf (d, slot (3))));
    slot (7).itemDropped (dragOf (d, slot (3)));
    EXPECT_EQ ((int) key ("B_A_A_107_slu"), 0);
    EXPECT_NEAR ((double) key ("B_A_A_107_slp1"), 0.1, 1.0e-6);
    EXPECT_NEAR ((double) key ("B_A_A_107_slp2"), 0.3, 1.0e-6);
    EXPECT_NEAR ((double) key ("B_B_A_107_a"), 0.1, 1.0e-6);
    EXPECT_NEAR ((double) key ("B_B_A_107_b"), 0.9, 1.0e-6);
    EXPECT_TRUE (slot (3).showsSlice()) << "the source empties only 100 ms later";
    settleSlots();
    EXPECT_EQ ((int) key ("B_A_A_103_slu"), -1);
    EXPECT_EQ ((double) key ("B_A_A_103_slp1"), -1.0);
    EXPECT_EQ ((double) key ("B_B_A_103_b"), 1.0);

    // With CTRL held at the release both keep the slice.
    {
        HeldButtons ctrl (juce::ModifierKeys::ctrlModifier);
        slot (8).itemDropped (dragOf (slot (7).makeDragDescription(), slot (7)));
        settleSlots();
    }
    EXPECT_TRUE (slot (7).showsSlice());
    EXPECT_NEAR ((double) key ("B_A_A_108_slp2"), 0.3, 1.0e-6);

    // A region of the waveform dropped on a trimmed step: the trim resets.
    juce::Component region;
    region.getProperties().set ("slu", 2);
    region.getProperties().set ("slp1", 0.5);
    region.getProperties().set ("slp2", 0.75);
    EXPECT_TRUE (slot (8).isInterestedInDragSource (dragOf ("slice", region)));
    slot (8).itemDropped (dragOf ("slice", region));
    EXPECT_EQ ((int) key ("B_A_A_108_slu"), 2);
    EXPECT_NEAR ((double) key ("B_A_A_108_slp1"), 0.5, 1.0e-6);
    EXPECT_EQ ((double) key ("B_B_A_108_a"), 0.0);
    EXPECT_EQ ((double) key ("B_B_A_108_b"), 1.0);
}

TEST_F (StepEditor, DropsThatWriteNothingEmptyNothing)
{
    slot (3).assignSlice ({ 1, 1.0f, 0.0f, 0.5f, 0.25f });
    slot (7).assignSlice ({ 2, 1.0f, 0.0f, 0.75f, 0.5f });

    // Damaged "slice2" descriptions: the target writes nothing and the source keeps its slice.
    const juce::var damaged[] = {
        slice2Of ({ "slice2", "13", "1", "0.25", "0.5", "0" }),
        slice2Of ({ "slice2", "13", "one", "0.25", "0.5", "0", "1" }),
        slice2Of ({ "slice2", "13", "1", "0.25", "", "0", "1" }),
        slice2Of ({ "slice2", "13", "9", "0.25", "0.5", "0", "1" }),
        juce::var ("slice2"),
    };
    for (const auto& d : damaged)
    {
        SCOPED_TRACE (juce::JSON::toString (d, true).toStdString());
        slot (7).itemDropped (dragOf (d, slot (3)));
        EXPECT_EQ ((int) key ("B_A_A_107_slu"), 2);
        EXPECT_NEAR ((double) key ("B_A_A_107_slp1"), 0.5, 1.0e-6);
    }
    settleSlots();
    EXPECT_EQ ((int) key ("B_A_A_103_slu"), 1) << "no move was completed";

    // A slot beyond the lane's length accepts any drag but refuses its own, and dropped on
    // itself it keeps its slice.
    unit().stepSizeBox.setValue (3.0, juce::sendNotificationSync);
    auto& far = slot (10);
    ASSERT_FALSE (far.isEnabled());
    far.assignSlice ({ 0, 1.0f, 0.0f, 0.5f, 0.25f });
    const auto own = far.makeDragDescription();
    EXPECT_FALSE (far.isInterestedInDragSource (dragOf (own, far)));
    far.itemDropped (dragOf (own, far));
    settleSlots();
    EXPECT_EQ ((int) key ("B_A_A_110_slu"), 0);
    EXPECT_TRUE (far.showsSlice());

    // A browser row: refused by an enabled slot, accepted by a disabled one, and its drop there
    // changes nothing.
    juce::Component browserRow;
    EXPECT_FALSE (slot (1).isInterestedInDragSource (dragOf ("samplefile", browserRow)));
    EXPECT_TRUE (far.isInterestedInDragSource (dragOf ("samplefile", browserRow)));
    far.itemDropped (dragOf ("samplefile", browserRow));
    EXPECT_NEAR ((double) key ("B_A_A_110_slp1"), 0.25, 1.0e-6);

    // A slot never takes its own drag, enabled or not.
    EXPECT_FALSE (slot (3).isInterestedInDragSource (dragOf (slot (3).makeDragDescription(), slot (3))));
}

} // namespace step_editor_tests

// The Step-FX lane built on its own over a real state tree and data block: a slot's type menu
// with its ready delay, what a type change writes and shows, stored types the menu lacks; the
// step lights following the lane's step; the lane's bindings, layout, step size, row actions
// and commands, and its picture. The lane is dormant: the real editor builds none of it.

#include "StepPageFixture.h"

#include "core/EditorCommands.h"
#include "gui/lanes/StepFxPanels.h"

#include "tests/unit/DesktopAtoms.h"
#include "tests/unit/DisplayRenderTools.h"
#include "tests/unit/MessagePump.h"
#include "tests/unit/ModelTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace step_fx_lane_tests
{
/** Records the tree's property writes. */
struct WriteLog : juce::ValueTree::Listener
{
    // JUCE registers a listener with one particular ValueTree object, not with the data it shares,
    // so the log keeps its own handle and removes itself from that same handle.
    explicit WriteLog (juce::ValueTree t) : tree (t) { tree.addListener (this); }
    ~WriteLog() override { tree.removeListener (this); }
    // Each key is kept once, in the order of its first write. A repeated write leaves no trace,
    // and a value set to what it already was sends no notification at all.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& key) override { keys.addIfNotAlreadyThere (key.toString()); }

    juce::ValueTree tree;
    juce::StringArray keys;
};

/** Counts a combo box's change notifications. */
struct ChangeCount : juce::ComboBox::Listener
{
    explicit ChangeCount (juce::ComboBox& b) : box (b) { box.addListener (this); }
    ~ChangeCount() override { box.removeListener (this); }
    void comboBoxChanged (juce::ComboBox*) override { ++count; }

    juce::ComboBox& box;
    int count = 0;
};

// Asks the knob for its text afresh, so a change in how values are worded shows even if the value
// itself stays put.
static juce::String knobText (AniSlider& knob)
{
    return knob.getTextFromValue (knob.getValue());
}

/** Slot 0's unit (229 x 113, as the lane places it) over a bound data block. */
struct StepFxUnit : ::testing::Test
{
    StepFxUnit() { unit.setBounds (2, 1, 229, 113); }

    /** Binds the unit and lets the binding's own menu notification arrive, as it does long
            before the ready delay ends. */
    void bind()
    {
        // The counter must be attached before the tree is set, or a notification sent during the
        // binding would be missed.
        ChangeCount changes (unit.typeMenu);
        // The raw id is compared because it also shows a change to an id that has no menu item,
        // for which getSelectedId would give 0.
        const auto before = unit.typeMenu.getSelectedIdAsValue().getValue();
        unit.setStateTree (block.root);
        // Binding to the type already selected changes nothing in the menu, so waiting for a
        // notification then would only time out.
        if (unit.typeMenu.getSelectedIdAsValue().getValue() != before)
        {
            // A failed assertion leaves only this helper, and the calling test carries on.
            ASSERT_TRUE (testwait::pumpUntil ([&] { return changes.count > 0; }, "the binding's menu notification"));
        }
    }

    juce::var stored (char field) { return block.stepTree.getProperty (StateKeys::StepFx::field (0, field)); }
    // Writes to the tree directly, as a loaded state would, without going through the menu or the
    // knobs.
    void store (char field, juce::var v) { block.stepTree.setProperty (StateKeys::StepFx::field (0, field), v, nullptr); }

    // The unit holds a pointer into this block, so the block is declared first and destroyed last.
    modeltest::BoundBlock block;
    FxUnit unit { 0, juce::Colour (0xff89a7a0), block.data.get() };
};

//==================================================================================================
TEST_F (StepFxUnit, AfterTheReadyDelayDelayWritesItsDefaultsAndShowsItsLabels)
{
    bind();
    EXPECT_EQ ((int) stored ('b'), 1);
    EXPECT_EQ ((double) stored ('g'), 0.5);
    EXPECT_EQ ((double) stored ('k'), 0.0) << "Bypass has no mix";
    EXPECT_EQ (unit.getTimerInterval (FxUnit::readyTimer), 4000);
    EXPECT_FALSE (unit.isReady());

    // The callback is called by hand, which ends the delay without four seconds of waiting.
    unit.timerCallback (FxUnit::readyTimer); // the 4-s delay ends
    EXPECT_TRUE (unit.isReady());
    EXPECT_FALSE (unit.isTimerRunning (FxUnit::readyTimer));
    // Menu ids start at 1 and equal the stored type. The synchronous notification means all
    // effects of the change can be checked on the next line.
    unit.typeMenu.setSelectedId (2, juce::sendNotificationSync); // "Delay"

    EXPECT_EQ ((int) stored ('b'), 2);
    EXPECT_TRUE ((bool) stored ('c')) << "Sync starts on";
    EXPECT_FALSE ((bool) stored ('d'));
    // The four knobs use the consecutive fields 'g' to 'j', so 'g' + 2 is 'i', the third knob. The
    // mix follows in 'k'.
    const double knobs[] = { 0.6, 0.5, 0.3, 0.5 };
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR ((double) stored ((char) ('g' + i)), knobs[i], 1.0e-6) << "knob " << i + 1;
    EXPECT_NEAR ((double) stored ('k'), 0.3, 1.0e-6);

    const char* names[] = { "Time", "Offset", "FDBK", "Tone" };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (unit.knobs[i].getName(), names[i]);
    EXPECT_EQ (unit.switches[0].getButtonText(), "Sync");
    EXPECT_EQ (unit.switches[1].getButtonText(), "PPong");
    EXPECT_FALSE (unit.switches[2].isEnabled());
    EXPECT_TRUE (unit.mixSlider.isEnabled());
    EXPECT_EQ (unit.mixLabel.getText(), "Mix");

    // Knob 1 shows a division while Sync is on and a time once it is off, at once.
    EXPECT_EQ (knobText (unit.knobs[0]), "1/8D");
    // A triggered click arrives through the message queue, so the toggle state has to be awaited
    // before the text is read.
    unit.switches[0].triggerClick();
    ASSERT_TRUE (testwait::pumpUntil ([&] { return ! unit.switches[0].getToggleState(); }, "the Sync click"));
    EXPECT_EQ (knobText (unit.knobs[0]), "266 ms");
    EXPECT_FALSE ((bool) stored ('c'));

    // A type without a mix: the mix goes dark, reads "-" and stores 0.
    unit.typeMenu.setSelectedId (6, juce::sendNotificationSync); // "Tre/Pan"
    // The mix was 0.3 under Delay, so the stored 0 below shows that the type change cleared it.
    EXPECT_FALSE (unit.mixSlider.isEnabled());
    EXPECT_FALSE (unit.mixLabel.isEnabled());
    EXPECT_EQ (unit.mixLabel.getText(), "-");
    EXPECT_EQ ((double) stored ('k'), 0.0);
}

TEST_F (StepFxUnit, WithinTheReadyDelayATypeChangeWritesTheTypeAloneAndAStoredSlotKeepsItsValues)
{
    // The slot is filled before the first binding, with knobs at 0.1, 0.2, 0.3 and 0.4, values
    // that differ from the 0.5 a fresh slot has.
    store ('b', 5); // "Comb"
    for (int i = 0; i < 4; ++i)
        store ((char) ('g' + i), 0.1 * (i + 1));
    store ('k', 0.7);
    bind();
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR ((double) stored ((char) ('g' + i)), 0.1 * (i + 1), 1.0e-9) << "binding keeps knob " << i + 1;
    EXPECT_EQ (unit.knobs[0].getName(), "Delay1");
    EXPECT_EQ (unit.typeMenu.getText(), "Comb");

    // The log starts after the binding, so it holds only what the type change itself writes.
    WriteLog log (block.stepTree);
    unit.typeMenu.setSelectedId (2, juce::sendNotificationSync);
    // This key is slot 0's type. Had the defaults been written too, the keys of the knobs,
    // switches or mix would follow it.
    EXPECT_EQ (log.keys, juce::StringArray ("B_C_M_b"));
    EXPECT_TRUE (unit.isTimerRunning (FxUnit::readyTimer));

    // A second binding (a state load) starts the delay again.
    unit.timerCallback (FxUnit::readyTimer);
    // The stored type is already 2 and so is the menu, so this call normally has no notification
    // to wait for.
    bind();
    EXPECT_FALSE (unit.isReady());
    unit.typeMenu.setSelectedId (3, juce::sendNotificationSync);
    // The type is written again under a key already listed, so the list stays the same unless the
    // change also touches another field.
    EXPECT_EQ (log.keys, juce::StringArray ("B_C_M_b"));
}

TEST_F (StepFxUnit, StoredTypesTheTableLacksShowAsBypassAndTheUnofferedOnesAsThemselves)
{
    struct Case
    {
        int storedType;
        int menuIndex;
        const char* knob1;
        bool knob1On, mixOn;
    };
    // Types 15 and 17 have labels of their own but no menu entry, hence index -1 with a live first
    // knob. Type 14 is in the menu at index 13, and 0, 99 and -3 lie outside the table altogether.
    const Case cases[] = {
        { 0, -1, "--", false, false },   { 99, -1, "--", false, false },     { -3, -1, "--", false, false },
        { 15, -1, "Time", true, false }, { 17, -1, "Duration", true, true }, { 14, 13, "Pre", true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("stored type " + juce::String (c.storedType).toStdString());
        store ('b', c.storedType);
        bind();
        EXPECT_EQ (unit.typeMenu.getSelectedItemIndex(), c.menuIndex);
        // The type index is the stored type minus one within 1 to 17: 17 gives 16, while 99 and -3
        // fall back to 0, which is Bypass.
        EXPECT_EQ (unit.currentTypeIndex(), c.storedType >= 1 && c.storedType <= 17 ? c.storedType - 1 : 0);
        EXPECT_EQ (unit.knobs[0].getName(), c.knob1);
        EXPECT_EQ (unit.knobs[0].isEnabled(), c.knob1On);
        EXPECT_EQ (unit.mixSlider.isEnabled(), c.mixOn);
        EXPECT_EQ ((int) stored ('b'), c.storedType) << "the stored type stays as it was";
    }
}

TEST_F (StepFxUnit, LayoutAndOwnValueTexts)
{
    unit.resized();
    EXPECT_EQ (unit.typeMenu.getBounds(), juce::Rectangle<int> (44, 7, 229 - 65, 18));
    // The mix column begins at 229 - 41 = 188, the same x as its label below.
    EXPECT_EQ (unit.mixSlider.getX(), 229 - 41);
    EXPECT_EQ (unit.mixSlider.getWidth(), 30);
    EXPECT_EQ (unit.mixLabel.getBounds(), juce::Rectangle<int> (188, 94, 30, 12));
    // Switch and knob of one column share x 58 and width 44, so the switch sits right under its
    // knob: 33 + 56 = 89, and the switch starts at 90.
    EXPECT_EQ (unit.switches[1].getBounds(), juce::Rectangle<int> (58, 90, 44, 16));
    EXPECT_EQ (unit.knobs[1].getBounds(), juce::Rectangle<int> (58, 33, 44, 56));
    EXPECT_LE (unit.knobs[3].getRight(), unit.mixSlider.getX()) << "the last knob keeps to what is left of the body";
    // These shades derive from the slot colour 0xff89a7a0. The dark one is about 0.45 of each
    // channel: 0x89 is 137, and 137 x 0.45 is about 62, or 0x3e.
    EXPECT_EQ (unit.lightColour, juce::Colour (0xff93afa8));
    EXPECT_EQ (unit.darkColour, juce::Colour (0xff3e4b48));
    EXPECT_EQ (unit.mixOutlineColour, juce::Colour (0xff323d3b));
    EXPECT_EQ (unit.numberColour, juce::Colour (0xffb0c4bf));

    EXPECT_EQ (FxUnit::cutoffText (0.0), "20 Hz");
    EXPECT_EQ (FxUnit::cutoffText (1.0), "22 kHz");
    // Offsets are centred on 0.5, which reads "0" without a sign, while values above the centre
    // carry a plus.
    EXPECT_EQ (FxUnit::offsetText (0.75), "+50");
    EXPECT_EQ (FxUnit::offsetText (0.5), "0");
    EXPECT_EQ (FxUnit::gainText10 (0.0), "-10dB");
    EXPECT_EQ (FxUnit::gainText12 (1.0), "+12dB");
    EXPECT_EQ (FxUnit::modeText (1.0), "3");
    EXPECT_EQ (FxUnit::offsetHzText (0.25), "-50Hz");
    // The unit is unbound here, and the text is a rate in hertz rather than a division.
    EXPECT_EQ (unit.syncOrRateText (0.0), "0.05 Hz");
    EXPECT_EQ (unit.syncOrRateText (1.0), "10.01Hz");
    EXPECT_EQ (unit.combTimeText (0.0, 0), "1 ms");
    // Only the leading number is compared, as getDoubleValue stops at the unit. The tolerance
    // allows for the rounding of the text.
    EXPECT_NEAR (unit.combTimeText (1.0, 1).getDoubleValue(), 35.04, 0.1);
    // The second argument selects the switch that decides the range: with switch 1 on, the top of
    // the same knob goes from about 35 ms to about 300 ms.
    unit.switches[1].setToggleState (true, juce::dontSendNotification);
    EXPECT_NEAR (unit.combTimeText (1.0, 1).getDoubleValue(), 300.32, 0.5) << "the long range with its switch on";
}

//==================================================================================================
/** The light row as the lane places it, over a bound data block. */
struct StepFxLights : ::testing::Test
{
    // The width of 928 divides evenly into 16 lights of 58 pixels.
    StepFxLights() { row.setBounds (0, 0, 928, 2); }

    // Publishes a step and polls once by hand, so the tests need neither a message loop nor a
    // visible row.
    void stepTo (int s)
    {
        block.data->stepData.stepFxCurrentStep = s;
        row.timerCallback (StepFx_LedPanel::pollTimer);
    }
    AniStepLed3& light (int i) { return *row.lights[(size_t) i]; }
    // Only the exact full colour counts as lit. A light that has begun to fade has a lower alpha
    // and fails this.
    bool lit (int i) { return light (i).lightColour() == juce::Colour (0xffb3404c); }

    modeltest::BoundBlock block;
    StepFx_LedPanel row { block.data.get() };
};

TEST_F (StepFxLights, TheLitStepFollowsTheLanesStepAndFadesInTenTicksWhenItStops)
{
    // Light 5 starts at 5 x 58 = 290. Its bar is 50 wide with 4 pixels free on either side, which
    // adds up to 58.
    EXPECT_EQ (light (5).getBounds(), juce::Rectangle<int> (290, 0, 58, 2));
    EXPECT_EQ (light (5).light.getPath().getBounds(), juce::Rectangle<float> (4.0f, 0.0f, 50.0f, 2.0f));
    EXPECT_EQ (light (0).lightColour().getAlpha(), 0) << "dark until first lit";
    // This slower timer keeps watch on whether the row is on screen and starts or stops the faster
    // poll.
    EXPECT_EQ (row.getTimerInterval (StepFx_LedPanel::watchTimer), 500);

    stepTo (3);
    EXPECT_TRUE (lit (3));
    for (int tick = 0; tick < 5; ++tick)
        stepTo (3); // the same step at every poll: the light stays, whatever else reads the step
    EXPECT_TRUE (lit (3));
    EXPECT_FALSE (light (3).isTimerRunning());

    // There are 16 lights, so step 20 is held to index 15.
    stepTo (20);
    EXPECT_TRUE (lit (15)) << "a step past the row lights the last light";
    EXPECT_TRUE (light (3).isTimerRunning()) << "the old light fades";
    // Step 16 is held to index 15 as well, so the lit light does not change and must not start
    // fading.
    stepTo (16);
    EXPECT_TRUE (lit (15));
    EXPECT_FALSE (light (15).isTimerRunning());

    // A step of -1 means no step is playing: no light takes over, and the last one fades.
    stepTo (-1);
    EXPECT_EQ (row.litStep, -1);
    int previous = 255;
    for (int tick = 1; tick <= 10; ++tick)
    {
        // The fade is advanced by hand, one tick per call. Alpha must fall strictly from 255 at
        // each of the ten ticks, so a tick without effect fails as well.
        light (15).timerCallback();
        const int alpha = light (15).lightColour().getAlpha();
        EXPECT_LT (alpha, previous) << "tick " << tick;
        previous = alpha;
    }
    EXPECT_EQ (previous, 0) << "dark after ten ticks";
    // The timer may stop on the tick that reaches zero or shortly after. The loop allows three
    // more ticks and no further.
    for (int tick = 0; tick < 3 && light (15).isTimerRunning(); ++tick)
        light (15).timerCallback();
    EXPECT_FALSE (light (15).isTimerRunning());

    // A light lit again while it fades stops fading at full colour.
    stepTo (7);
    stepTo (8);
    // One tick makes light 7 partly faded before it is lit again, so the test covers a fade under
    // way.
    light (7).timerCallback();
    stepTo (7);
    EXPECT_TRUE (lit (7));
    EXPECT_FALSE (light (7).isTimerRunning());
}

TEST_F (StepFxLights, ARowNotOnScreenDoesNotPoll)
{
    // The row was never put in a window, so it is not showing and the watch must leave the poll
    // off.
    row.timerCallback (StepFx_LedPanel::watchTimer);
    EXPECT_FALSE (row.isTimerRunning (StepFx_LedPanel::pollTimer));
}

/** The row on the desktop: shown it polls, hidden it stops and its lights stay as they are.
        Returns 0 when all of it holds. */
static int lightsWhileShownAndHidden()
{
    desktop_atoms::ChildChecks check;

    // The block outlives the row, and the row outlives the window, because locals are destroyed in
    // reverse order.
    modeltest::BoundBlock block;
    StepFx_LedPanel row (block.data.get());
    row.setSize (928, 4);
    desktop_atoms::ShownWindow window (row);
    check ((bool) testwait::pumpUntil ([&] { return row.isShowing(); }, "the window to show"), "the window shows");

    // No timer is called by hand here: the row's own watch and poll must pick up the step while
    // messages are pumped.
    block.data->stepData.stepFxCurrentStep = 2;
    check ((bool) testwait::pumpUntil ([&] { return row.litStep == 2; }, "the shown row to light step 3"), "the shown row polls");
    check (row.getTimerInterval (StepFx_LedPanel::pollTimer) == 45, "the poll runs every 45 ms");

    row.setVisible (false);
    // Running the watch directly stops the poll at once, without waiting up to 500 ms for its next
    // tick.
    row.timerCallback (StepFx_LedPanel::watchTimer);
    check (! row.isTimerRunning (StepFx_LedPanel::pollTimer), "hidden, the poll stops");
    // With the poll stopped, a new step in the data block must not reach the lights.
    block.data->stepData.stepFxCurrentStep = 9;
    check (row.litStep == 2 && row.lights[2]->lightColour() == juce::Colour (0xffb3404c), "hidden, the lights stay");

    row.setVisible (true);
    // The light comes back only after the watch has noticed the row and restarted the poll, so
    // this may take over half a second.
    check ((bool) testwait::pumpUntil ([&] { return row.litStep == 9; }, "the shown row to follow again"), "shown again, it follows");
    return check.failures;
}

TEST (StepFxLightsOnTheDesktop, ShownTheyFollowTheStepHiddenTheyStayStill)
{
    if (! desktop_atoms::available())
        GTEST_SKIP() << "the shown half needs an X server (scripts/test.sh starts one)";
    // In this style the child process runs the test program afresh instead of continuing from a
    // fork, which avoids inheriting a process whose other threads are gone.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The number of failed checks becomes the exit code, so only 0 passes. The window lives and
    // dies in the child process.
    EXPECT_EXIT (std::exit (lightsWhileShownAndHidden()), ::testing::ExitedWithCode (0), "");
}

//==================================================================================================
/** The lane at its design size over a fresh bound data block. */
struct StepFxLane : ::testing::Test
{
    StepFxLane()
    {
        lane.setBounds (0, 0, 928, 225);
        lane.setStateTree (block.root);
    }

    juce::var stored (const juce::Identifier& key) { return block.stepTree.getProperty (key); }
    // A step that was never written counts as off.
    bool on (int slot, int step) { return (bool) block.stepTree.getProperty (StateKeys::StepFx::step (slot, step), false); }

    // The lane keeps a pointer to this block's data, so the block must come first.
    modeltest::BoundBlock block;
    FxPanel lane { 12, block.data.get() };
};

TEST_F (StepFxLane, AFreshTreeGetsTheClockDefaultsAndTheLayoutFollowsTheDesignSize)
{
    // The step size is stored one below what is shown: 15 reads "16", and a stored 3 would read
    // "4".
    EXPECT_EQ ((int) stored ("B_I_a"), 15);
    EXPECT_EQ (lane.stepSizeBox.getTextFromValue (lane.stepSizeBox.getValue()), "16");
    EXPECT_EQ ((int) stored ("B_I_b"), 1);
    EXPECT_EQ ((int) stored ("B_I_c"), 1);
    EXPECT_EQ (lane.directionMenu.getText(), ">");
    EXPECT_EQ (lane.divideMenu.getText(), "1/1");
    for (auto key : { "B_H_A_v", "B_H_B_v", "B_H_C_v", "B_H_D_v", "B_H_E_v" })
        EXPECT_TRUE ((bool) stored (key)) << key;
    EXPECT_EQ (lane.trackSwitches[4].getButtonText(), "Track 5");
    for (int s = 0; s < 4; ++s)
    {
        // Slots repeat every 232 pixels, 229 for the unit and 3 for the gap. The last starts at 2
        // + 232 x 3 = 698 and ends at 927, just inside the lane.
        EXPECT_EQ (lane.units[(size_t) s]->getBounds(), juce::Rectangle<int> (2 + 232 * s, 1, 229, 113)) << "unit " << s;
        // Rows repeat every 26 pixels, so the fourth starts at 123 + 78 = 201 and ends at 225, the
        // full height of the lane.
        EXPECT_EQ (lane.stepRows[(size_t) s].getBounds(), juce::Rectangle<int> (0, 123 + 26 * s, 928, 24));
        EXPECT_EQ ((int) stored (StateKeys::StepFx::field (s, 'b')), 1);
    }
    // The lights lie between the units, which end at 114, and the first step row at 123.
    EXPECT_EQ (lane.ledRow.getBounds(), juce::Rectangle<int> (0, 119, 928, 2));
    EXPECT_EQ (lane.pageTabs.getWidth(), 0) << "no side column at 928";
    EXPECT_EQ (lane.stepRows[0].getTooltip(), "Toggles the grid stete");
    EXPECT_EQ (FxPanel::darkSlotColour (juce::Colour (0xffb99eaa)), juce::Colour (0xff6c5c64));

    // Past the design width the extra 1100 - 928 = 172 pixels become the side column, and the
    // units move right by that much.
    lane.setBounds (0, 0, 1100, 225);
    EXPECT_EQ (lane.units[0]->getX(), 172 + 2) << "the side column takes what is past 928";
    EXPECT_EQ (lane.trackSwitches[2].getBounds(), juce::Rectangle<int> (10, 102, 172 - 24, 15));
}

TEST_F (StepFxLane, TheStepSizeBoundsTheRowsAndTheirActionsAndLockedStepsKeepTheirState)
{
    // Slot 2's row starts fully on, so any step found off later must have been changed by an
    // action.
    for (int step = 0; step < 16; ++step)
        block.stepTree.setProperty (StateKeys::StepFx::step (1, step), 1, nullptr);
    // The lock belongs to the step itself, not to one slot's row.
    block.stepTree.setProperty (StateKeys::Step::lock (1), 1, nullptr); // step 2 locked
    block.stepTree.setProperty ("B_I_a", 3, nullptr);                   // shown "4"
    // The tree change reaches the buttons later. Button 4 is the first one past a size of 4, so
    // its turning off shows that the size has been applied.
    ASSERT_TRUE (testwait::pumpUntil ([&] { return ! lane.stepRows[2].stepButtons[4].isEnabled(); }, "the step size to apply"));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (lane.stepRows[0].stepButtons[(size_t) i].isEnabled(), i <= 3) << "step " << i + 1;

    // One draw may leave a step on by chance, so the flags collect any step seen off over many
    // rounds. At even odds, a given step would stay on through all 40 only about once in 2^40
    // runs.
    bool changed[16] {};
    for (int round = 0; round < 40; ++round)
    {
        // Actions come in pairs per slot, twice the slot index for the dice and one more for the
        // reset, so index 1 has actions 2 and 3.
        lane.randomizeOrResetGrid (2); // slot 2's dice
        for (int i = 0; i < 16; ++i)
            changed[i] = changed[i] || ! on (1, i);
    }
    EXPECT_TRUE (changed[0] && changed[2] && changed[3]) << "the unlocked steps within the size are drawn";
    EXPECT_FALSE (changed[1]) << "the locked step keeps its state";
    for (int i = 4; i < 16; ++i)
        EXPECT_FALSE (changed[i]) << "step " << i + 1 << " lies past the step size";

    lane.randomizeOrResetGrid (3); // slot 2's reset
    // Reset clears exactly the steps the dice may touch: 1, 3 and 4 go off, while the locked step
    // 2 and the steps past the size stay on.
    EXPECT_FALSE (on (1, 0) || on (1, 2) || on (1, 3));
    EXPECT_TRUE (on (1, 1) && on (1, 4) && on (1, 15));

    WriteLog log (block.stepTree);
    // Four slots with two actions each use 0 to 7, so these three numbers belong to no slot and
    // must write nothing.
    for (int action : { 8, -1, 100 })
        lane.randomizeOrResetGrid (action);
    EXPECT_TRUE (log.keys.isEmpty()) << log.keys.joinIntoString (", ");

    // The reset button of slot 1 (action 1) clears that row only.
    block.stepTree.setProperty (StateKeys::StepFx::step (0, 2), 1, nullptr);
    // Only slot 1's step 3 is on in that row, and it lies within the size of 4, so the reset can
    // clear it.
    lane.resetButtons[0].triggerClick();
    ASSERT_TRUE (testwait::pumpUntil ([&] { return ! on (0, 2); }, "the reset click"));
}

TEST_F (StepFxLane, CommandsReapplyTheStepSizeAndTurnToTheFirstTabEvenWhileHidden)
{
    // The button is turned off behind the lane's back. The size is still 16, so applying it again
    // has to turn the button back on.
    lane.stepRows[3].stepButtons[9].setEnabled (false);
    lane.postCommandMessage (PanelCommands::refresh);
    ASSERT_TRUE (testwait::pumpUntil ([&] { return lane.stepRows[3].stepButtons[9].isEnabled(); }, "1000 to re-apply the step size"));

    block.stepTree.setProperty (StateKeys::Track::page, 3, nullptr);
    ASSERT_TRUE (testwait::pumpUntil ([&] { return lane.pageTabs.currentTab == 3; }, "the tabs to show page 3"));
    // Posted commands go through the message queue and do not depend on visibility, so a hidden
    // lane must still obey.
    lane.setVisible (false);
    lane.postCommandMessage (PanelCommands::firstTab);
    ASSERT_TRUE (testwait::pumpUntil ([&] { return lane.pageTabs.currentTab == 0; }, "5000 to select the first tab"));
    EXPECT_EQ ((int) stored (StateKeys::Track::page), 0);
    // A command number the lane does not handle must leave the tab alone. The direct call takes
    // effect before the check, with nothing to wait for.
    lane.handleCommandMessage (4000);
    EXPECT_EQ (lane.pageTabs.currentTab, 0);
}

TEST (StepFxLaneAlone, WithoutADataBlockOrAStepTreeItBindsNothingAndItsActionsStillRun)
{
    FxPanel lane (12, nullptr);
    lane.setBounds (0, 0, 928, 225);
    // This tree has no step child. Binding must not create one, nor write any defaults into the
    // root.
    juce::ValueTree bare ("mastertree");
    lane.setStateTree (bare);
    EXPECT_EQ (bare.getNumProperties(), 0);
    EXPECT_EQ (bare.getNumChildren(), 0);
    // With nothing bound, these calls only have to return without reading a missing tree or data
    // block.
    lane.randomizeOrResetGrid (0);
    lane.ledRow.timerCallback (StepFx_LedPanel::pollTimer);
    // Without a data block there is no step to follow, so the row remains at -1.
    EXPECT_EQ (lane.ledRow.litStep, -1);
    EXPECT_FALSE (lane.units[0]->isReady());
    EXPECT_TRUE (lane.units[0]->isTimerRunning (FxUnit::readyTimer)) << "the delay runs all the same";
}

TEST_F (StepFxLane, ThePicture)
{
    // Slot 2 becomes Delay with Sync on. Its second switch is never set, so the picture has one
    // lit and one dark switch to compare.
    block.stepTree.setProperty (StateKeys::StepFx::field (1, 'b'), 2, nullptr);
    block.stepTree.setProperty (StateKeys::StepFx::field (1, 'c'), 1, nullptr);
    block.stepTree.setProperty (StateKeys::StepFx::field (2, 'b'), 6, nullptr);
    block.stepTree.setProperty (StateKeys::StepFx::step (0, 0), 1, nullptr);
    block.stepTree.setProperty (StateKeys::StepFx::step (2, 5), 1, nullptr);
    // The lane is bound again after the tree is filled, so units and rows take up the stored
    // values together.
    lane.setStateTree (block.root);
    // The picture must wait for the buttons, or the rows could be painted in their earlier state.
    ASSERT_TRUE (testwait::pumpUntil ([&] { return lane.stepRows[2].stepButtons[5].getToggleState(); }, "the rows to show the tree"));
    block.data->stepData.stepFxCurrentStep = 4;
    lane.ledRow.timerCallback (StepFx_LedPanel::pollTimer);

    const auto image = display_render::render (lane, "step-fx-lane");
    // Light 4 starts at 58 x 4 = 232 and its bar at 236, so x 252 is on the bar and x 234 in the
    // free margin before it. The row covers y 119 and 120.
    EXPECT_TRUE (display_render::shows (image, 58 * 4 + 20, 120, juce::Colour (0xffb3404c))) << "the lit step";
    EXPECT_TRUE (display_render::clearAt (image, 58 * 4 + 2, 120)) << "the bar keeps 4 pixels free";
    // Unit 2 starts at x 234 and y 1, so the offsets 16 and 93 are positions inside the unit. The
    // second switch lies 46 pixels further right.
    EXPECT_TRUE (display_render::shows (image, 234 + 16, 1 + 93, juce::Colour (0xffc8b992))) << "slot 2's Sync, on";
    EXPECT_TRUE (display_render::shows (image, 234 + 16 + 46, 1 + 93, juce::Colour (0xff58513d))) << "slot 2's PPong, off";
    EXPECT_TRUE (display_render::shows (image, 20, 135, juce::Colour (0xff69807b))) << "slot 1's step 1, on";
    // Slot 3's row covers y 175 to 198, and x 100 falls in its second step, which was left off.
    EXPECT_TRUE (display_render::shows (image, 100, 187, juce::Colour (0xff222427))) << "slot 3's step 2, off";

    lane.setBounds (0, 0, 1120, 225);
    // Nothing is checked in this wider picture, whose side column is 1120 - 928 = 192 pixels.
    display_render::render (lane, "step-fx-lane-with-side-column");
}
}

//==================================================================================================
namespace step_fx_lane_editor_tests
{
/** Every component under `c` of class T. */
template <typename T>
int countUnder (juce::Component& c)
{
    // The starting component counts too, and so do classes derived from T. The recursion visits
    // the whole tree, whether or not a component is visible.
    int n = dynamic_cast<T*> (&c) != nullptr ? 1 : 0;
    for (auto* child : c.getChildren())
        n += countUnder<T> (*child);
    return n;
}

struct TheLiveEditor : step_page_fixture::StepPageFixture
{};

TEST_F (TheLiveEditor, BuildsNoStepFxLane)
{
    EXPECT_EQ (countUnder<FxPanel> (*editor), 0);
    EXPECT_EQ (countUnder<FxUnit> (*editor), 0);
    EXPECT_EQ (countUnder<StepFx_LedPanel> (*editor), 0);
    // Binding a lane to a fresh tree writes this key, as the default of 15 above shows, so its
    // absence means that no lane was bound, not even one already destroyed.
    EXPECT_FALSE (stepTree().hasProperty ("B_I_a")) << "nothing bound the lane's keys";
}
}

// The quick settings page of a step track over a real processor with its editor open: what a
// fresh state shows and leaves unwritten, the keys an edit writes per track, the step-mode and
// power rules, the displays fed once per burst of changes, and its layout at the design size.

#include "tests/unit/StepPageFixture.h"
#include "tests/support/TestWaits.h"
#include "gui/lanes/QuickPanel.h"
#include "model/MasterData.h"

#include <gtest/gtest.h>

#include <memory>

namespace quick_panel_tests
{

// Brings the editor to rest before each test body: lane choice made, messages settled and no
// display timer running. Tests that count rebuilds or look at timers depend on that idle start. A
// fatal failure in SetUp makes the framework skip the body.
struct QuickPanelCase : step_page_fixture::StepPageFixture
{
    void SetUp() override
    {
        StepPageFixture::SetUp();
        ASSERT_TRUE (until ([this] { return ! page().prmLane.firstChoicePending(); }, "the lane area's first lane choice"));
        settle();
        ASSERT_TRUE (until ([this] { return displaysFed (quick()); }, "the quick panel's first display feed"));
    }

    QuickPanel& quick() { return *dynamic_cast<QuickPanel*> (page().prmLane.lanePages.getTabContentComponent (0)); }
    // A running timer stands for a display feed still to come, so the panel is idle once none
    // runs. The loop relies on the timer ids being consecutive from tiltTimer to envelopeTimer.
    static bool displaysFed (QuickPanel& q)
    {
        for (int id = QuickPanel::tiltTimer; id <= QuickPanel::envelopeTimer; ++id)
            if (q.isTimerRunning (id))
                return false;
        return true;
    }
    juce::String textOf (QuickPanel& q, int box)
    {
        // Converts the current value with the box's own formatter, so the check covers value and
        // wording together, without reading anything drawn.
        auto& b = q.valueBoxes[(size_t) box];
        return b.getTextFromValue (b.getValue());
    }
    /** The step tree's properties whose keys begin with `prefix`. */
    juce::StringArray keysWith (const juce::String& prefix)
    {
        // Looks only at properties of the step tree itself, not of child trees. An empty result
        // therefore proves that no key with this prefix was written there.
        juce::StringArray keys;
        auto tree = stepTree();
        for (int i = 0; i < tree.getNumProperties(); ++i)
            if (tree.getPropertyName (i).toString().startsWith (prefix))
                keys.add (tree.getPropertyName (i).toString());
        return keys;
    }
    /** A click as the button gets it from a person (its message handled). */
    static void press (juce::Button& b)
    {
        // triggerClick only posts the click. Without the drain, a check placed right after the
        // press would still see the old toggle state and tree.
        b.triggerClick();
        EXPECT_TRUE (testwait::drainMessages());
    }
    /** A panel of another track, bound to the processor's tree as the lane area binds its own. */
    std::unique_ptr<QuickPanel> panelOfTrack (int track)
    {
        // `track` counts from zero. The caller owns the panel, which uses the fixture's processor,
        // so it must go before the fixture does; the tests keep it in a local for that reason.
        // Unlike quick(), it is returned without waiting for its display timers.
        auto p = std::make_unique<QuickPanel> (track, &processor.masterData);
        p->setBounds (0, 0, 928, 225);
        p->setStateTree (processor.stateRoot);
        return p;
    }
};

// `value` is what the box holds, not the unit it shows: Cutoff holds 1.0 and reads "22 kHz". A
// null `text` leaves the wording unchecked while the value is still compared.
struct ShownDefault
{
    int box;
    double value;
    const char* text;
};

// Every box of a fresh state: the value it shows and its text.
const ShownDefault shownDefaults[] = {
    { QuickPanel::tuneBox, 0.0, "0 st" },
    { QuickPanel::fineBox, 0.0, "0 ct" },
    { QuickPanel::chanceBox, 1.0, "100%" },
    { QuickPanel::reverseProbBox, 1.0, "100%" },
    { QuickPanel::cutoffBox, 1.0, "22 kHz" },
    { QuickPanel::resoBox, 0.0, "0" },
    { QuickPanel::filterDriveBox, 0.0, "0" },
    { QuickPanel::attackBox, 0.0, "0" },
    { QuickPanel::holdBox, 1.0, "100" },
    { QuickPanel::decayBox, 0.5, "50" },
    { QuickPanel::panBox, 0.5, "C" },
    { QuickPanel::levelBox, 1.0, "100" },
    { QuickPanel::sendDelayBox, 0.0, "0" },
    { QuickPanel::sendReverbBox, 0.0, "0" },
    { QuickPanel::tiltCenterBox, 0.5, "600.5 Hz" },
    { QuickPanel::tiltBox, 0.5, "0 dB" },
    { QuickPanel::tiltQBox, 0.5, "0.64" },
    { QuickPanel::compThreshBox, 0.8728, "0 dB" },
    { QuickPanel::compRatioBox, 0.552, "3.00  :  1" },
    { QuickPanel::compAttackBox, 0.15, "15.91 ms" },
    { QuickPanel::compReleaseBox, 0.43, "173.2 ms" },
    { QuickPanel::compGainBox, 0.5, "0 dB" },
    { QuickPanel::compMixBox, 1.0, "100 %" },
    { QuickPanel::lofiRateBox, 1.0, "44.1 kHz" },
    { QuickPanel::lofiBitBox, 1.0, "16 Bit" },
    { QuickPanel::lofiQualityBox, 1.0, "100" },
    { QuickPanel::lofiMixBox, 1.0, "100" },
    { QuickPanel::lofiHighPassBox, 0.0, nullptr }, // "20.1Hz" or "20Hz": LaneValueTexts
    { QuickPanel::lofiLowPassBox, 1.0, nullptr },  // "21001Hz" or "21000Hz"
    { QuickPanel::driveAmountBox, 0.0, "0" },
    { QuickPanel::driveGainBox, 0.5, "0 dB" },
    { QuickPanel::driveMixBox, 1.0, "100" },
};

TEST_F (QuickPanelCase, AFreshStateShowsEveryDefaultAndWritesNone)
{
    auto& q = quick();
    EXPECT_EQ (page().prmLane.lanePages.getCurrentTabIndex(), 0) << "a fresh state shows \"Main\"";
    // A box added without a row in the table stops the build. The count alone does not notice a
    // box listed twice in place of another.
    static_assert (std::size (shownDefaults) == QuickPanel::numBoxes);
    for (const auto& d : shownDefaults)
    {
        SCOPED_TRACE (QuickPanel::captionOf (d.box));
        EXPECT_DOUBLE_EQ (q.valueBoxes[(size_t) d.box].getValue(), d.value);
        if (d.text != nullptr)
        {
            EXPECT_EQ (textOf (q, d.box), juce::String (d.text));
        }
        EXPECT_EQ (q.valueLabels[(size_t) d.box].getText(), QuickPanel::captionOf (d.box));
    }
    for (auto* toggle : { &q.reverseToggle, &q.makeupToggle })
        EXPECT_FALSE (toggle->getToggleState()) << toggle->getButtonText();
    for (auto& power : q.powerToggles)
        EXPECT_FALSE (power.getToggleState());
    // The casts give the three selectors one pointer type, which the braced list needs before the
    // loop can deduce its element type.
    for (auto* selector : { (ZvThreeWaySelector*) &q.filterTypeSelector, (ZvThreeWaySelector*) &q.bitDepthSelector,
                            (ZvThreeWaySelector*) &q.driveModeSelector })
    {
        EXPECT_EQ (selector->currentIndex, 0);
        EXPECT_TRUE (selector->buttons[0].getToggleState());
    }

    // This has to run before the first press below, because clicking "Reverse" writes a key under
    // this prefix. The prefix is shared by the tracks, so a default written for another track
    // would show up too.
    EXPECT_TRUE (keysWith ("B_C_").isEmpty()) << "showing a fresh state writes nothing: " << keysWith ("B_C_").joinIntoString (" ");

    // Tooltips as the track's users read them, typos kept.
    EXPECT_EQ (q.reverseToggle.getTooltip(), "Revereses the trigger sound");
    EXPECT_EQ (q.valueBoxes[QuickPanel::tuneBox].getTooltip(), "Controls the transpose (+/- 12 semitones)");
    EXPECT_EQ (q.makeupToggle.getTooltip(), "With on, the level of the output signal will be adjusted automatically");
    EXPECT_EQ (q.powerToggles[1].getTooltip(), "Compressor FX on/off");
    EXPECT_EQ (q.valueBoxes[QuickPanel::lofiBitBox].getTooltip(), "Sets the bit depth");

    // "Rvrs Prob" shows after binding, "Reverse" off or not, while the reverse lane plays no steps;
    // the toggle's clicks then show it exactly while it is on.
    EXPECT_TRUE (q.valueBoxes[QuickPanel::reverseProbBox].isVisible());
    press (q.reverseToggle);
    EXPECT_TRUE ((bool) stepTree().getProperty ("B_C_A_C_i"));
    EXPECT_TRUE (q.valueBoxes[QuickPanel::reverseProbBox].isVisible());
    // The second click switches "Reverse" off again, and only now does the box hide: being off was
    // not enough to hide it after binding, the click is what applies the rule.
    press (q.reverseToggle);
    EXPECT_FALSE (q.valueBoxes[QuickPanel::reverseProbBox].isVisible());
    EXPECT_FALSE (q.valueLabels[QuickPanel::reverseProbBox].isVisible());
}

TEST_F (QuickPanelCase, AnEditWritesItsTracksKeyAndTheModelPlaysIt)
{
    auto& q = quick();
    // Synchronous notification runs the listeners inside setValue, so the tree can be read on the
    // next line without draining messages.
    q.valueBoxes[QuickPanel::levelBox].setValue (1.5, juce::sendNotificationSync);
    EXPECT_EQ (textOf (q, QuickPanel::levelBox), "150") << "Level goes to 1.5";
    EXPECT_DOUBLE_EQ ((double) stepTree().getProperty ("B_C_A_A_h"), 1.5);
    // 2.0 lies above the box's range and is clamped, so the key keeps 1.5.
    q.valueBoxes[QuickPanel::levelBox].setValue (2.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ ((double) stepTree().getProperty ("B_C_A_A_h"), 1.5) << "and no further";

    // 3.4 snaps to the nearest whole semitone, 3.0, before it is written; the text adds a plus
    // sign for upward transposition.
    q.valueBoxes[QuickPanel::tuneBox].setValue (3.4, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ ((double) stepTree().getProperty ("B_C_A_F_h"), 3.0) << "Tune moves in semitones";
    EXPECT_EQ (textOf (q, QuickPanel::tuneBox), "+3 st");
    auto& record = processor.masterData.stepData.stepSampler.record (0, processor.masterData.stepData.getCurrentPattern());
    // The key is in the tree at once, but the model is polled because its record may take the
    // value later.
    EXPECT_TRUE (until ([&] { return record.tuneTranspose.get() == 3.0f; }, "the model to take the transpose"));

    // The selectors and toggles write their keys too, once their effect is on.
    press (q.driveModeSelector.buttons[2]);
    EXPECT_FALSE (stepTree().hasProperty ("B_C_A_R_D_e")) << "the drive is off: its mode cannot be chosen";
    // Toggle 3 powers the drive and toggle 1 the compressor. Both must be on first: the mode
    // selector belongs to the drive section and "Makeup" to the compressor section.
    press (q.powerToggles[3]);
    press (q.powerToggles[1]);
    press (q.driveModeSelector.buttons[2]);
    EXPECT_TRUE (until ([this] { return (int) stepTree().getProperty ("B_C_A_R_D_e", -1) == 2; }, "the drive mode to be written"));
    press (q.makeupToggle);
    EXPECT_TRUE ((bool) stepTree().getProperty ("B_C_A_R_B_h"));

    // Track 1 writes the "B_" keys; track 4 binds the "E_" keys and shows "5".
    auto second = panelOfTrack (1);
    // The compressor of this track is still off, yet the value is written: disabling a box blocks
    // the mouse, not setValue.
    second->valueBoxes[QuickPanel::compThreshBox].setValue (0.5, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ ((double) stepTree().getProperty ("B_C_B_R_B_b"), 0.5);
    EXPECT_EQ (second->trackNumberText, "2");
    // Exactly one key means that binding the second panel wrote none of its defaults.
    EXPECT_EQ (keysWith ("B_C_B_"), juce::StringArray ("B_C_B_R_B_b"));

    // Set before the panel exists, so the box can only get this value by reading the tree when it
    // is bound. Pan 0.75 is halfway from centre (0.5) to full right (1.0), hence "R: 50".
    stepTree().setProperty ("B_C_E_G_h", 0.75, nullptr);
    auto fifth = panelOfTrack (4);
    EXPECT_EQ (fifth->trackNumberText, "5");
    EXPECT_FALSE (fifth->trackNumber.getPath().isEmpty());
    EXPECT_EQ (textOf (*fifth, QuickPanel::panBox), "R: 50");
    fifth->valueBoxes[QuickPanel::chanceBox].setValue (0.25, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ ((double) stepTree().getProperty ("B_C_E_B_h"), 0.25);
    EXPECT_FALSE (stepTree().hasProperty ("B_C_A_B_h")) << "track 0's key is untouched";
}

TEST_F (QuickPanelCase, AControlWhoseLaneIsInStepModeHidesOnBindingShowAndCommand4000)
{
    auto& q = quick();
    // Joins the numbers of the visible boxes, plus "reverse", into one string, so a single
    // comparison covers the whole panel and a mismatch shows which control differs. isVisible
    // reads the component's own flag and not whether its parents are showing.
    auto shownControls = [&q]
    {
        juce::StringArray shown;
        for (int i = 0; i < QuickPanel::numBoxes; ++i)
            if (q.valueBoxes[(size_t) i].isVisible())
                shown.add (juce::String (i));
        if (q.reverseToggle.isVisible())
            shown.add ("reverse");
        return shown.joinIntoString (" ");
    };
    const auto all = shownControls();
    // Makes sure the reference list is not empty and starts with box 0; two empty lists would
    // otherwise compare equal below.
    EXPECT_EQ (all.upToFirstOccurrenceOf (" ", false, false), "0");

    // Lanes D (play FX) and E (roll) have no quick control.
    for (auto* id : { "B_C_A_D_y", "B_C_A_E_y" })
        stepTree().setProperty (id, 1, nullptr);
    // Command 4000 makes the panel read the step-mode flags again. It is posted, so it takes
    // effect only when the messages are drained.
    q.postCommandMessage (4000);
    EXPECT_TRUE (testwait::drainMessages());
    EXPECT_EQ (shownControls(), all);

    // The filter lane in step mode: Cutoff goes at the next command 4000, not before.
    stepTree().setProperty ("B_C_A_H_y", 1, nullptr);
    // Draining first gives any queued reaction to the flag its chance to run, so the box still
    // being visible proves there was none.
    EXPECT_TRUE (testwait::drainMessages());
    EXPECT_TRUE (q.valueBoxes[QuickPanel::cutoffBox].isVisible()) << "the panel does not follow the flag live";
    q.postCommandMessage (4000);
    EXPECT_TRUE (testwait::drainMessages());
    EXPECT_FALSE (q.valueBoxes[QuickPanel::cutoffBox].isVisible());
    EXPECT_FALSE (q.valueLabels[QuickPanel::cutoffBox].isVisible());
    EXPECT_TRUE (q.valueBoxes[QuickPanel::resoBox].isVisible());

    // Each lane hides its own control, at binding; the reverse lane both its toggle and "Rvrs Prob".
    const std::pair<char, int> laneControls[] = { { 'A', QuickPanel::levelBox },       { 'B', QuickPanel::chanceBox },
                                                  { 'C', QuickPanel::reverseProbBox }, { 'F', QuickPanel::tuneBox },
                                                  { 'G', QuickPanel::panBox },         { 'I', QuickPanel::holdBox },
                                                  { 'J', QuickPanel::sendDelayBox },   { 'K', QuickPanel::sendReverbBox } };
    // Builds one flag key per lane, for instance "B_C_A_J_y" for lane J. Lane H is not in the
    // table because its flag is already set from the step above.
    for (auto [lane, box] : laneControls)
        stepTree().setProperty (juce::Identifier ("B_C_A_" + juce::String::charToString (lane) + "_y"), 1, nullptr);
    // Binding again reads the flags by itself, with no command 4000 posted.
    q.setStateTree (processor.stateRoot);
    for (auto [lane, box] : laneControls)
        EXPECT_FALSE (q.valueBoxes[(size_t) box].isVisible()) << lane;
    EXPECT_FALSE (q.reverseToggle.isVisible());
    EXPECT_TRUE (q.valueBoxes[QuickPanel::attackBox].isVisible()) << "the envelope lane hides Hold only";

    // Off again: shown once the panel is shown again, "Rvrs Prob" whatever "Reverse" says.
    for (auto [lane, box] : laneControls)
        stepTree().setProperty (juce::Identifier ("B_C_A_" + juce::String::charToString (lane) + "_y"), 0, nullptr);
    // Lane H is cleared separately, as the table does not hold it; otherwise Cutoff would stay
    // hidden and the comparison with `all` would fail.
    stepTree().setProperty ("B_C_A_H_y", 0, nullptr);
    // Setting a component to the visibility it already has does nothing, so it must be hidden
    // first for the second call to count as a change.
    q.setVisible (false);
    q.setVisible (true);
    EXPECT_EQ (shownControls(), all);
    // `all` was taken with "Rvrs Prob" visible, so together with this check it shows that the box
    // returns even while "Reverse" is off.
    EXPECT_FALSE (q.reverseToggle.getToggleState());
}

TEST_F (QuickPanelCase, APowerToggleOffDisablesItsSectionAndKeepsItVisible)
{
    auto& q = quick();
    // Holds a sample of each section's controls, not all of them. The order must match
    // powerToggles and powerKeys, since one index selects from all three: tilt, compressor, lo-fi,
    // drive.
    const std::vector<std::vector<juce::Component*>> sections = {
        { &q.valueBoxes[QuickPanel::tiltCenterBox], &q.valueBoxes[QuickPanel::tiltBox], &q.valueBoxes[QuickPanel::tiltQBox],
          &q.tiltDisplay },
        { &q.valueBoxes[QuickPanel::compThreshBox], &q.valueBoxes[QuickPanel::compMixBox], &q.makeupToggle, &q.compDisplay },
        { &q.valueBoxes[QuickPanel::lofiRateBox], &q.valueBoxes[QuickPanel::lofiLowPassBox], &q.bitDepthSelector, &q.lofiDisplay },
        { &q.valueBoxes[QuickPanel::driveAmountBox], &q.valueBoxes[QuickPanel::driveMixBox], &q.driveModeSelector },
    };
    const char* const powerKeys[] = { "B_C_A_R_A_a", "B_C_A_R_B_a", "B_C_A_R_C_a", "B_C_A_R_D_a" };
    for (int e = 0; e < 4; ++e)
    {
        SCOPED_TRACE (e);
        for (auto* c : sections[(size_t) e])
        {
            EXPECT_FALSE (c->isEnabled()) << "every effect starts off";
            EXPECT_TRUE (c->isVisible());
        }
        press (q.powerToggles[(size_t) e]);
        EXPECT_TRUE ((bool) stepTree().getProperty (powerKeys[e]));
        for (auto* c : sections[(size_t) e])
            EXPECT_TRUE (c->isEnabled());
        // Effects stay on as the loop advances, so only later sections can still be expected off:
        // with e = 1, sections 2 and 3 are checked while section 0 is already on.
        for (int other = e + 1; other < 4; ++other)
            EXPECT_FALSE (sections[(size_t) other].front()->isEnabled()) << "only its own section";
    }
    EXPECT_TRUE (q.valueBoxes[QuickPanel::levelBox].isEnabled()) << "MAIN has no power";

    // The lo-fi wave is drawn when its effect goes on.
    press (q.powerToggles[2]);
    q.lofiDisplay.wave.setPath ({});
    press (q.powerToggles[2]);
    EXPECT_FALSE (q.lofiDisplay.wave.getPath().isEmpty());
}

TEST_F (QuickPanelCase, ABurstOfChangesFeedsADisplayOnce)
{
    auto& q = quick();
    // Counters are compared with a starting value because the first feed during SetUp has already
    // been counted.
    const int rebuilds = q.envelopeRebuilds;
    auto& attack = q.valueBoxes[QuickPanel::attackBox];
    // No messages are dispatched between these synchronous calls, so the timer cannot fire until
    // all three values are in.
    for (double v : { 0.2, 0.3, 0.4 })
        attack.setValue (v, juce::sendNotificationSync);
    EXPECT_TRUE (q.isTimerRunning (QuickPanel::envelopeTimer));
    EXPECT_TRUE (until ([&q] { return ! q.isTimerRunning (QuickPanel::envelopeTimer); }, "the envelope timer to fire"));
    EXPECT_EQ (q.envelopeRebuilds, rebuilds + 1) << "three moves within 5 ms rebuild the graph once";
    // The single rebuild uses the last value of the burst, not the first.
    EXPECT_FLOAT_EQ (q.envelopeGraph.attack, 0.4f);

    attack.setValue (0.4, juce::sendNotificationSync);
    EXPECT_FALSE (q.isTimerRunning (QuickPanel::envelopeTimer)) << "the value it has is no change";
    // Calling the update directly skips the timer, so the unchanged count shows that the rebuild
    // itself is skipped when the settings are the same.
    q.updateEnvelopeGraph();
    EXPECT_EQ (q.envelopeRebuilds, rebuilds + 1) << "and rebuilds nothing";

    // Cutoff and the filter type feed the filter display; the level feeds none.
    const int builds = q.filterDisplay.curveBuilds;
    q.valueBoxes[QuickPanel::levelBox].setValue (0.3, juce::sendNotificationSync);
    // Checked right after the synchronous change and before any message is handled, so a timer
    // started by Level would still be running here.
    for (int id = QuickPanel::tiltTimer; id <= QuickPanel::envelopeTimer; ++id)
        EXPECT_FALSE (q.isTimerRunning (id)) << id;
    q.valueBoxes[QuickPanel::cutoffBox].setValue (0.3, juce::sendNotificationSync);
    press (q.filterTypeSelector.buttons[2]);
    EXPECT_TRUE (until ([&q] { return ! q.isTimerRunning (QuickPanel::filterTimer); }, "the filter timer to fire"));
    EXPECT_EQ (q.filterDisplay.curveBuilds, builds + 1);
    // The type is the index of the pressed button. Finding it together with the new cutoff shows
    // that one build took in both changes.
    EXPECT_EQ (q.filterDisplay.lastSettings.type, 2);
    EXPECT_FLOAT_EQ (q.filterDisplay.lastSettings.cutoff, 0.3f);

    // The tilt display's handle writes Center and Tilt through the boxes.
    q.setCentreAndTilt (0.25f, 0.75f);
    EXPECT_DOUBLE_EQ ((double) stepTree().getProperty ("B_C_A_R_A_b"), 0.25);
    EXPECT_DOUBLE_EQ ((double) stepTree().getProperty ("B_C_A_R_A_c"), 0.75);
    EXPECT_TRUE (until ([&q] { return ! q.isTimerRunning (QuickPanel::tiltTimer); }, "the tilt timer to fire"));
    EXPECT_FLOAT_EQ (q.tiltDisplay.centreValue, 0.25f);
}

TEST_F (QuickPanelCase, LaysOutAtTheDesignSize)
{
    auto& q = quick();
    // Fatal, because the pixel positions below hold only at this panel size.
    ASSERT_EQ (q.getBounds(), juce::Rectangle<int> (0, 0, 928, 225));
    // The MAIN block and its columns: PITCH/ETC from 23, AMP, FILTER, each a third of the TRK FX content.
    EXPECT_EQ (q.sectionLabels[QuickPanel::pitchSection].getBounds(), juce::Rectangle<int> (25, 5, 142, 15));
    EXPECT_EQ (q.numberTab.getPath().getBounds(), juce::Rectangle<float> (1, 0, 22, 23));
    EXPECT_EQ (q.mainLabel.getBounds(), juce::Rectangle<int> (2, 26, 20, 173));
    // Rows of 46 from y 31; PITCH/ETC's left half from x 29, its cells inset by 5 and 2.
    EXPECT_EQ (q.valueLabels[QuickPanel::levelBox].getBounds(), juce::Rectangle<int> (36, 34, 53, 14));
    EXPECT_EQ (q.valueBoxes[QuickPanel::levelBox].getBounds(), juce::Rectangle<int> (36, 50, 53, 21));
    // The third row starts at 31 + 2 × 46 = 123, and a toggle 18 high centred in 46 begins 14
    // lower, at 137.
    EXPECT_EQ (q.reverseToggle.getBounds(), juce::Rectangle<int> (33, 137, 59, 18));
    EXPECT_TRUE (q.stepModeToggles[7].getBounds().isEmpty()) << "the step toggles are never drawn or clicked";
    EXPECT_EQ (q.trackNumberText, "1");
    // The "Makeup" toggle in the Gain caption line, the bit-depth selector in the Bit caption line.
    const auto gain = q.valueLabels[QuickPanel::compGainBox].getBounds(), makeup = q.makeupToggle.getBounds();
    // These are checked relative to their captions, so the columns may shift sideways as long as
    // the pairs stay together.
    EXPECT_EQ (makeup.getY(), gain.getY() + 1);
    EXPECT_GT (makeup.getX(), gain.getRight());
    EXPECT_EQ (q.bitDepthSelector.getBounds().getY(), q.valueLabels[QuickPanel::lofiBitBox].getY());
    EXPECT_GT (q.bitDepthSelector.getX(), q.valueLabels[QuickPanel::lofiBitBox].getRight());
    for (auto* c : { (juce::Component*) &q.tiltDisplay, (juce::Component*) &q.compDisplay, (juce::Component*) &q.lofiDisplay,
                     (juce::Component*) &q.filterDisplay, (juce::Component*) &q.envelopeGraph })
    {
        // Three rows of 46 below y 31 end at 169, where the displays begin; the envelope graph and
        // tilt display sit 2 lower, at 171.
        EXPECT_EQ (c->getY(), 169 + (c == &q.envelopeGraph || c == &q.tiltDisplay ? 2 : 0));
        EXPECT_FALSE (c->getBounds().isEmpty());
    }
}
}

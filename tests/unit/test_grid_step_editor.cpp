// The grid mode's floating step editor: the pattern node it creates and its defaults, the value
// texts, the lane selector and the power switches, the pages' visibility, pointer drags across a
// row of step sliders, and a pattern switch.

#include "tests/unit/DisplayRenderTools.h"
#include "tests/unit/FakeEditorServices.h"
#include "tests/unit/GridPageTestSupport.h"
#include "tests/unit/MessagePump.h"

#include "gui/dormant/GridStepEditor.h"
#include "gui/step/StepKit.h"
#include "model/StateKeys.h"

#include <gtest/gtest.h>

namespace test_grid_step_editor
{
using grid_page_test::PeerPointer;
using grid_page_test::RecordingGridPage;
using message_pump::pumpUntil;
using namespace StateKeys;

/** The step editor on a stand-in grid page, at the size the grid page gives it, for track 2 in pattern 5. */
struct GridStepEditor : ::testing::Test
{
    // The editor sits at the page's origin, so a position in the page is the same position in the
    // editor.
    GridStepEditor()
    {
        page.setSize (1050, 300);
        page.addAndMakeVisible (*editor);
        editor->setBounds (0, 0, 1016, 222);
    }

    // A ValueTree is a handle to shared data, so changes made through this copy reach the editor
    // and the other way round.
    juce::ValueTree root() { return services.getStateRoot(); }
    // A missing child yields an invalid tree, and looking further down an invalid tree yields
    // another, so callers can test the result with isValid().
    juce::ValueTree stepTrack (int t)
    {
        return root().getChildWithName (Node::grid).getChildWithName (Node::gridSteps).getChildWithName (Node::gridTrack (t));
    }
    // Looks up without creating anything, which lets the tests check that a node is absent.
    juce::ValueTree patternNode (int t, int p) { return stepTrack (t).getChildWithName (Node::gridStepPattern (p)); }
    // Goes through screen coordinates, because the component may be nested several levels deep
    // while the pointer works in the page's coordinates.
    juce::Point<float> centreOf (juce::Component& c) { return (c.getScreenBounds().getCentre() - page.getScreenPosition()).toFloat(); }
    // Reads each page's own visible flag in lane order, so an empty result means that every lane
    // page is hidden.
    juce::Array<int> visiblePages()
    {
        juce::Array<int> shown;
        for (int lane = 0; lane < editor->lanePages.size(); ++lane)
            if (editor->lanePages[lane]->isVisible())
                shown.add (lane);
        return shown;
    }

    // The order matters: the editor is built from the services' state, and it is destroyed first,
    // while the page that holds it still exists.
    FakeEditorServices services;
    RecordingGridPage page;
    // Held by pointer so that a test can destroy or replace the editor halfway through.
    std::unique_ptr<GridStepEditPanel> editor = std::make_unique<GridStepEditPanel> (2, 5, root());
};

TEST_F (GridStepEditor, ANewEditorCreatesItsPatternNodeWithTheLaneDefaults)
{
    const auto node = patternNode (2, 5);
    ASSERT_TRUE (node.isValid());
    EXPECT_EQ (node.getParent(), stepTrack (2));
    EXPECT_EQ ((double) node[Grid::selectedLane], 0.0);

    // Each lane keeps its values under the letter in its `info.array`, one property per step, and
    // its power switch under 'Z' with the lane number in place of the step.
    for (int lane = 0; lane < GridStepLanes::count; ++lane)
    {
        const auto& info = GridStepLanes::lane (lane);
        for (int step = 0; step < 32; ++step)
        {
            const auto key = Grid::stepValue (info.array, 2, step);
            ASSERT_TRUE (node.hasProperty (key)) << key.toString();
            EXPECT_NEAR ((double) node[key], info.defaultValue, 1.0e-6) << key.toString();
        }
        EXPECT_FALSE ((bool) node[Grid::stepValue ('Z', 2, lane)]);
    }
    // These two keys are written out as text, so a change in how stepValue spells its keys fails
    // here; checks that only go through the helper would still pass, yet stored states would no
    // longer match.
    EXPECT_TRUE (node.hasProperty ("Y_M_C_10"));
    EXPECT_TRUE (node.hasProperty ("Y_W_C_41"));
    for (int step = 0; step < 32; ++step)
    {
        // 'Y' holds the Reverse switches, all off in a new pattern.
        EXPECT_FALSE ((bool) node[Grid::stepValue ('Y', 2, step)]);
        EXPECT_EQ ((int) node[Grid::stepValue ('X', 2, step)], 1);
    }
    // No other track or pattern gains a node.
    EXPECT_FALSE (patternNode (2, 4).isValid());
    EXPECT_FALSE (patternNode (3, 5).isValid());
}

TEST_F (GridStepEditor, TheSelectedPageShowsFirstAndHidesWhileItsLaneIsUnpowered)
{
    // Checked before any message is dispatched, because the refresh that hides the page only runs
    // from the message loop.
    EXPECT_EQ (visiblePages(), juce::Array<int> ({ 0 }));
    EXPECT_EQ (editor->pages.getCurrentTabIndex(), 0);
    EXPECT_TRUE (pumpUntil ([this] { return visiblePages().isEmpty(); })) << "the delayed refresh hid the unpowered page";
    EXPECT_TRUE (page.log.contains ("refreshTrackPage 2"));

    // The refresh does nothing once the editor is gone.
    editor = std::make_unique<GridStepEditPanel> (2, 5, root());
    // Destroys the editor while its delayed refresh is still pending. The wait that follows keeps
    // the message loop running past the due time, so a callback that touched the deleted editor
    // would run inside this test.
    editor.reset();
    bool later = false;
    juce::Timer::callAfterDelay (400, [&later] { later = true; });
    EXPECT_TRUE (pumpUntil ([&later] { return later; })) << "a moment after the refresh was due";
}

TEST_F (GridStepEditor, TheLeftColumnAndThePagesTakeTheirPlaces)
{
    EXPECT_EQ (editor->closeButton.getBounds(), juce::Rectangle<int> (4, 4, 16, 16));
    EXPECT_EQ (editor->laneSelector.getBounds(), juce::Rectangle<int> (10, 26, 160, 190));
    EXPECT_EQ (editor->controlButtons.getBounds(), juce::Rectangle<int> (175, 35, 29, 170));
    EXPECT_EQ (editor->trackLabel.getBounds(), juce::Rectangle<int> (45, 4, 109, 16));
    EXPECT_EQ (editor->pages.getBounds(), juce::Rectangle<int> (210, 0, 800, 214));
    // Tracks count from 0 in the code and from 1 on the label, so track 2 reads "TRK 3".
    EXPECT_EQ (editor->trackLabel.getText(), "TRK 3");
    EXPECT_EQ (editor->closeButton.getButtonText(), "Makeup");

    auto& selector = editor->laneSelector;
    EXPECT_EQ (selector.powerSwitches[3].getBounds(), juce::Rectangle<int> (0, 52, 18, 16));
    EXPECT_EQ (selector.laneButtons[3].getBounds(), juce::Rectangle<int> (22, 52, 137, 16));
    EXPECT_EQ (selector.laneButtons[10].getButtonText(), "Send Reverb");
    EXPECT_EQ (editor->controlButtons.buttons[0].getBounds(), juce::Rectangle<int> (5, 16, 19, 38));
    EXPECT_EQ (editor->controlButtons.buttons[1].getBounds(), juce::Rectangle<int> (5, 70, 19, 38));
    // The third control button gets no area, so it can be neither seen nor clicked.
    EXPECT_TRUE (editor->controlButtons.buttons[2].getBounds().isEmpty());

    // The pages: 32 sliders of 25 pixels; the Reverse switches above them, the Roll menus below.
    editor->selectPage (2);
    auto& reverse = *editor->lanePages[2];
    EXPECT_EQ (reverse.getWidth(), 800);
    // The switch strip takes the top 32 pixels of the page's 214, which leaves 182 for the
    // sliders.
    EXPECT_EQ (reverse.stepSliders.getBounds(), juce::Rectangle<int> (0, 32, 800, 182));
    // The last slider starts at 31 * 25 = 775 and ends at the page's right edge, 800.
    EXPECT_EQ (reverse.stepSliders.sliders[31].getBounds(), juce::Rectangle<int> (775, 0, 25, 182));
    // Each switch is inset by one pixel in its 25-pixel column: 4 * 25 + 1 = 101, and 23 wide.
    EXPECT_EQ (reverse.reverseSwitches[4].getBounds(), juce::Rectangle<int> (101, 9, 23, 21));
    editor->selectPage (3);
    auto& roll = *editor->lanePages[3];
    EXPECT_EQ (roll.stepSliders.getBounds(), juce::Rectangle<int> (0, 0, 800, 179));
    EXPECT_EQ (roll.rollMenus[0].getBounds(), juce::Rectangle<int> (1, 183, 23, 22));
    EXPECT_EQ (roll.rollMenus[0].getTooltip(), "Selects the output midi note of this track");

    // Wider than 800 pixels, the sliders keep their width and the row spreads.
    roll.setSize (960, 214);
    EXPECT_EQ (roll.stepSliders.sliders[31].getRight(), 800);
    EXPECT_EQ (roll.rollMenus[31].getBounds(), juce::Rectangle<int> (1 + 31 * 30, 183, 28, 22));
}

TEST_F (GridStepEditor, EachLaneWritesItsValuesInItsOwnWords)
{
    struct Case
    {
        int lane;
        double value;
        const char* text;
    };
    // Lane 3 shows the stored number plus one, with a dash for 0. Lane 4 shows signed whole
    // numbers and lane 5 signed percent, where -0.005 rounds away from zero to -1. Lane 0 scales
    // to 127, so 0.79 gives 100.33 and shows 100. Lanes 1 and 10 are plain percent.
    const Case cases[] = { { 3, 0.0, "-" },   { 3, 1.0, "2" },   { 3, 7.0, "8" },     { 4, 3.0, "+3" }, { 4, -3.0, "-3" },
                           { 4, 0.0, "0" },   { 5, 0.5, "+50" }, { 5, -0.005, "-1" }, { 5, 0.0, "0" },  { 0, 0.79, "100" },
                           { 0, 1.0, "127" }, { 1, 0.5, "50" },  { 10, 0.25, "25" } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (GridStepLanes::valueText (c.lane, c.value), c.text) << "lane " << c.lane << " value " << c.value;
        // The slider must produce the same text as the function, since the slider's version is
        // what the user reads.
        EXPECT_EQ (editor->lanePages[c.lane]->stepSliders.sliders[7].getTextFromValue (c.value), c.text) << "lane " << c.lane;
    }
    EXPECT_EQ (editor->lanePages[4]->stepSliders.sliders[0].getMinimum(), -24.0);
    EXPECT_EQ (editor->lanePages[4]->stepSliders.sliders[0].getInterval(), 1.0);
    EXPECT_EQ (editor->lanePages[5]->stepSliders.sliders[0].getMinimum(), -1.0);
}

TEST_F (GridStepEditor, TheLaneButtonsAndPowerSwitchesChooseThePage)
{
    PeerPointer pointer (page);
    // Lets the first delayed refresh pass, so that it can't change the visible pages between the
    // clicks below.
    ASSERT_TRUE (pumpUntil ([this] { return visiblePages().isEmpty(); })) << "the first refresh";
    auto& selector = editor->laneSelector;

    pointer.click (centreOf (selector.laneButtons[1]));
    EXPECT_EQ (selector.currentLane, 1);
    // The selection is stored in the pattern's node as well as in the selector.
    EXPECT_EQ ((double) patternNode (2, 5)[Grid::selectedLane], 1.0);
    EXPECT_EQ (editor->pages.getCurrentTabIndex(), 1);
    // Selecting an unpowered lane switches the tab but leaves its page hidden.
    EXPECT_TRUE (visiblePages().isEmpty());

    // The button already on stays on and changes nothing.
    pointer.click (centreOf (selector.laneButtons[1]));
    EXPECT_TRUE (selector.laneButtons[1].getToggleState());
    EXPECT_EQ (selector.currentLane, 1);

    // Powering lane 4 shows its page at once and selects the lane once the click arrives.
    page.log.clear();
    pointer.click (centreOf (selector.powerSwitches[4]));
    EXPECT_TRUE ((bool) patternNode (2, 5)[Grid::stepValue ('Z', 2, 4)]);
    // Read before messages are pumped, so this page change has to happen within the click itself.
    EXPECT_EQ (visiblePages(), juce::Array<int> ({ 4 }));
    EXPECT_TRUE (page.log.contains ("refreshTrackPage 2"));
    // The selection follows through a click that is delivered later, hence the wait.
    EXPECT_TRUE (pumpUntil ([&selector] { return selector.currentLane == 4; })) << "the lane button's click";
    EXPECT_TRUE (selector.laneButtons[4].getToggleState());
    EXPECT_FALSE (selector.laneButtons[1].getToggleState());
    EXPECT_EQ (editor->pages.getCurrentTabIndex(), 4);
    EXPECT_EQ ((double) patternNode (2, 5)[Grid::selectedLane], 4.0);

    // "dice" and "erase" press but change nothing.
    const auto before = root().createCopy();
    pointer.click (centreOf (editor->controlButtons.buttons[0]));
    pointer.click (centreOf (editor->controlButtons.buttons[1]));
    EXPECT_TRUE (root().isEquivalentTo (before));

    // The close button asks the page to take the editor away.
    pointer.click (centreOf (editor->closeButton));
    EXPECT_TRUE (page.log.contains ("closeStepEditor"));
}

TEST_F (GridStepEditor, ALaneChosenElsewhereReachesTheButtons)
{
    auto& selector = editor->laneSelector;
    // Writes straight to the state, as another part of the program would. The buttons must still
    // be unchanged on the next line because they follow after a delay.
    patternNode (2, 5).setProperty (Grid::selectedLane, 3, nullptr);
    EXPECT_FALSE (selector.laneButtons[3].getToggleState());
    EXPECT_TRUE (pumpUntil ([&selector] { return selector.laneButtons[3].getToggleState(); })) << "the Roll button after 100 ms";
    EXPECT_EQ (selector.currentLane, 3);
    EXPECT_FALSE (selector.laneButtons[0].getToggleState());

    // A stored lane outside 0..10 reaches no button.
    auto node = GridStepLanes::patternNode (root(), 2, 6);
    // Stored before the editor is built, since the editor takes its first selection from the node.
    node.setProperty (Grid::selectedLane, 40, nullptr);
    GridStepEditPanel other (2, 6, root());
    // The 40 is limited to the last lane, 10, and that lane's button comes on.
    EXPECT_EQ (other.laneSelector.currentLane, 10);
    EXPECT_TRUE (other.laneSelector.laneButtons[10].getToggleState());
}

TEST_F (GridStepEditor, APatternSwitchMovesTheValuesAndSwitchesButNotTheSelection)
{
    // Sets up pattern 7 before the switch with one power switch, one lane 0 value and one Reverse
    // switch that differ from the defaults, so each can be recognised afterwards.
    auto next = GridStepLanes::patternNode (root(), 2, 7);
    next.setProperty (Grid::stepValue ('Z', 2, 3), true, nullptr);
    next.setProperty (Grid::stepValue ('M', 2, 2), 0.25, nullptr);
    next.setProperty (Grid::stepValue ('Y', 2, 6), true, nullptr);

    editor->setPattern (7);
    // No messages are pumped after setPattern, so the switches, pages and sliders must all follow
    // before it returns.
    EXPECT_TRUE (editor->laneSelector.powerSwitches[3].getToggleState());
    EXPECT_FALSE (editor->laneSelector.powerSwitches[0].getToggleState());
    EXPECT_EQ (visiblePages(), juce::Array<int> ({ 3 }));
    EXPECT_DOUBLE_EQ (editor->lanePages[0]->stepSliders.sliders[2].getValue(), 0.25);
    EXPECT_TRUE (editor->lanePages[2]->reverseSwitches[6].getToggleState());

    // An edit lands in the new pattern; the selection stays in the first one's node.
    editor->lanePages[0]->stepSliders.sliders[9].setValue (0.5, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ ((double) next[Grid::stepValue ('M', 2, 9)], 0.5);
    // The old pattern keeps its default of 0.79, which shows that the slider is no longer bound to
    // it.
    EXPECT_NEAR ((double) patternNode (2, 5)[Grid::stepValue ('M', 2, 9)], 0.79, 1.0e-6);
    editor->laneSelector.laneButtons[6].setToggleState (true, juce::sendNotificationSync);
    // The selected lane still goes to pattern 5, the one the editor was opened with, and pattern 7
    // gains no such property.
    EXPECT_EQ ((double) patternNode (2, 5)[Grid::selectedLane], 6.0);
    EXPECT_FALSE (next.hasProperty (Grid::selectedLane));
}

TEST_F (GridStepEditor, AMissingTrackNodeIsCreatedSoThatEditsAreKept)
{
    // The fixture's editor goes first, so that only the new panel reacts to the changes in the
    // tree.
    editor.reset();
    auto steps = root().getChildWithName (Node::grid).getChildWithName (Node::gridSteps);
    steps.removeChild (steps.getChildWithName (Node::gridTrack (9)), nullptr);
    ASSERT_FALSE (stepTrack (9).isValid());

    // Building the panel must put back both the track node and its pattern node; otherwise edits
    // would go to a tree that is not part of the state.
    GridStepEditPanel lost (9, 0, root());
    ASSERT_TRUE (stepTrack (9).isValid());
    ASSERT_TRUE (patternNode (9, 0).isValid());
    lost.lanePages[6]->stepSliders.sliders[0].setValue (0.125, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ ((double) patternNode (9, 0)[Grid::stepValue ('S', 9, 0)], 0.125);

    // Without the grid's step node there is nothing to bind, and nothing breaks.
    GridStepEditPanel bare (3, 2, juce::ValueTree ("zelmo"));
    bare.setBounds (0, 0, 1016, 222);
    EXPECT_FALSE (bare.lanePages[0]->stepSliders.isEnabled());
    bare.setPattern (4);
    bare.selectPage (12);
    // Page 12 is limited to the last page, 10.
    EXPECT_EQ (bare.pages.getCurrentTabIndex(), 10);
    // Track and pattern are limited too: -4 becomes 0 and 99 becomes 31, even with an invalid
    // tree.
    GridStepEditPanel none (-4, 99, {});
    EXPECT_EQ (none.track, 0);
    EXPECT_EQ (none.pattern, 31);
}

//==================================================================================================
/** One lane page alone in a window of its own, 800 x 200. */
struct GridStepRow : ::testing::Test
{
    // At 800 pixels each of the 32 steps is exactly 25 wide, which `at` relies on.
    GridStepRow()
    {
        window.setSize (800, 200);
        window.addAndMakeVisible (velocity);
        velocity.setBounds (0, 0, 800, 200);
    }
    // The override is global and outlives the test. Clearing it here also covers a test that stops
    // early at a failed assertion.
    ~GridStepRow() override { StepModifierSource::override() = nullptr; }

    double value (int step) { return velocity.stepSliders.sliders[(size_t) step].getValue(); }
    // The middle of a step's column, for example 3 * 25 + 12 = 87 for step 3.
    static juce::Point<float> at (int step, float y) { return { 25.0f * (float) step + 12.0f, y }; }

    FakeEditorServices services;
    // Declared before the panel, so the panel is destroyed first and can leave a window that still
    // exists.
    juce::Component window;
    StepPanel velocity { 0, 0, 0, services.getStateRoot() };
};

TEST_F (GridStepRow, ADragAcrossTheRowSetsEachSliderItPasses)
{
    PeerPointer pointer (window);
    // The stroke stays at one height, so every slider it crosses must end up with the same value.
    pointer.stroke (at (3, 60.0f), at (6, 60.0f));
    const double set = value (3);
    // The value must differ clearly from the default of 0.79, or the comparisons below could pass
    // without any edit.
    EXPECT_GT (std::abs (set - 0.79), 0.02);
    EXPECT_GT (set, 0.0);
    EXPECT_LT (set, 1.0);
    for (int step : { 4, 5, 6 })
        EXPECT_NEAR (value (step), set, 1.0e-9) << "step " << step;
    // The neighbours on both sides of the stroke must keep their default.
    for (int step : { 2, 7 })
        EXPECT_NEAR (value (step), 0.79, 1.0e-6) << "step " << step;

    // Far right of the last slider the last slider keeps the pointer.
    pointer.stroke (at (30, 150.0f), { 2000.0f, 150.0f });
    EXPECT_LT (value (31), 0.5);
    EXPECT_NEAR (value (31), value (30), 1.0e-9);

    // Above the row the slider under the pointer's horizontal position takes it, at its top.
    pointer.stroke (at (10, 100.0f), at (11, -60.0f));
    EXPECT_DOUBLE_EQ (value (11), 1.0);
    EXPECT_NEAR (value (12), 0.79, 1.0e-6);
}

TEST_F (GridStepRow, ARightDragEditsNothingAndADoubleClickRestoresTheDefault)
{
    PeerPointer pointer (window);
    // Reports the right button for the whole gesture, from the press to the release.
    StepModifierSource::override() = [] { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); };
    pointer.move (at (20, 150.0f));
    pointer.press (at (20, 150.0f), true);
    for (int step = 21; step <= 24; ++step)
        pointer.drag (at (step, 150.0f));
    pointer.release (at (24, 150.0f));
    // Covers the five steps touched, 20 to 24, and one neighbour on each side.
    for (int step = 19; step <= 25; ++step)
        EXPECT_NEAR (value (step), 0.79, 1.0e-6) << "step " << step;
    // Back to the real modifiers, so that the double click below does not count as a right click.
    StepModifierSource::override() = nullptr;

    // Moves the slider off its default first; otherwise the double click would have nothing to
    // restore.
    velocity.stepSliders.sliders[5].setValue (0.3, juce::sendNotificationSync);
    const auto now = juce::Time::getCurrentTime();
    // Builds the event by hand with a click count of 2. Its x of 5 * 25 + 12 = 137 is relative to
    // the whole slider row, which has to find slider 5 from it.
    const juce::MouseEvent twice (juce::Desktop::getInstance().getMainMouseSource(), at (5, 80.0f), {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &velocity.stepSliders, &velocity.stepSliders, now, at (5, 80.0f), now, 2, false);
    velocity.stepSliders.mouseDoubleClick (twice);
    EXPECT_NEAR (value (5), 0.79, 1.0e-6);
    // Checks the stored value as well, since the slider could show the default while the state
    // kept 0.3.
    EXPECT_NEAR ((double) services.getStateRoot()
                     .getChildWithName (Node::grid)
                     .getChildWithName (Node::gridSteps)
                     .getChildWithName (Node::gridTrack (0))
                     .getChildWithName (Node::gridStepPattern (0))[Grid::stepValue ('M', 0, 5)],
                 0.79, 1.0e-6);
}

TEST_F (GridStepEditor, ThePictureShowsThePanelAndThePoweredPage)
{
    auto node = patternNode (2, 5);
    node.setProperty (Grid::stepValue ('Z', 2, 2), true, nullptr);
    for (int step = 0; step < 32; ++step)
    {
        // A ramp repeated every eight steps: step 0 is 0, step 1 is 1/7, step 7 is 1 and step 8 is
        // 0 again.
        node.setProperty (Grid::stepValue ('O', 2, step), (double) (step % 8) / 7.0, nullptr);
        node.setProperty (Grid::stepValue ('Y', 2, step), step % 3 == 0, nullptr);
    }
    editor->laneSelector.laneButtons[2].setToggleState (true, juce::sendNotificationSync);
    // The page appears only once the power change has reached the editor, so the picture has to
    // wait for it.
    ASSERT_TRUE (pumpUntil ([this] { return visiblePages() == juce::Array<int> ({ 2 }); })) << "the Reverse page";
    auto& slider = editor->lanePages[2]->stepSliders.sliders[1];
    // Finds the slider's text box among its children at each call and gives an empty string if
    // there is none, so the wait simply goes on.
    auto textOf = [&slider]
    {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label->getText();
        return juce::String();
    };
    // Step 1 holds 1/7, about 14 percent. Once this text appears the new values have arrived, and
    // the picture shows the ramp instead of the defaults.
    ASSERT_TRUE (pumpUntil ([&textOf] { return textOf() == "14"; })) << "the sliders following their stored values";

    const auto image = display_render::render (*editor, "grid-step-editor");
    EXPECT_TRUE (display_render::shows (image, 6, 120, juce::Colour (0xff515254)));
    EXPECT_TRUE (display_render::shows (image, 1013, 120, juce::Colour (0xff515254)));
    // The bars: steps 0..3 of each eight darker, step 7 full, an empty step over the panel.
    EXPECT_TRUE (display_render::shows (image, 210 + 7 * 25 + 12, 60, juce::Colour (0xffdddddd)));
    // A bar of 1/7 fills only about 26 of the 182 pixels, so it has to be probed near the bottom,
    // at y = 205.
    EXPECT_TRUE (display_render::shows (image, 210 + 1 * 25 + 12, 205, juce::Colour (0xff939393)));
    EXPECT_TRUE (display_render::shows (image, 210 + 0 * 25 + 12, 100, juce::Colour (0xff515254)));
    // The lane button that is on, and one that is off.
    const auto on = editor->laneSelector.laneButtons[2].getBounds().translated (10, 26);
    // Button bounds are relative to the lane selector; adding its position of (10, 26) turns them
    // into positions in the picture.
    const auto off = editor->laneSelector.laneButtons[7].getBounds().translated (10, 26);
    EXPECT_TRUE (display_render::shows (image, on.getX() + 8, on.getCentreY(), juce::Colour (0xffd0d0d0)));
    EXPECT_TRUE (display_render::shows (image, off.getX() + 8, off.getCentreY(), juce::Colour (0xff28292a)));
}
}

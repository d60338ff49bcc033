// The grid mode's track column: the rows' layout and their pattern nodes, names and the rename
// window, the focus, the track menu and its owner, and the sample slot's slice drops with the
// confirmation, the preview note and the picture.

#include "tests/unit/DesktopAtoms.h"
#include "tests/unit/DisplayRenderTools.h"
#include "tests/unit/FakeEditorServices.h"
#include "tests/unit/GridPageTestSupport.h"
#include "tests/unit/MessagePump.h"

#include "gui/dormant/GridTrackColumn.h"
#include "gui/editor/MyAudioThumbnail.h"
#include "model/StateKeys.h"

#include <gtest/gtest.h>

namespace test_grid_track_column
{
using grid_page_test::PeerPointer;
using grid_page_test::RecordingGridPage;
using message_pump::pumpUntil;
using namespace StateKeys;

/** A pointer event on `c` at its origin, for the handlers that only need one. */
static juce::MouseEvent eventOn (juce::Component& c)
{
    // One time stamp serves as both the event time and the mouse-down time, and `c` is both the
    // event's component and its originator. A handler therefore sees a single click that has not
    // been dragged, with no modifier keys.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {}, now,
                             1, false);
}

/** A slice drag's source: the slice-point editor's three properties. */
struct SliceSource : juce::Component
{
    // The unit is a `var` so that a test can pass values that are no valid int, such as NaN. The
    // drop reads all three properties by name from the dragged component.
    SliceSource (juce::var unit, double start, double end)
    {
        getProperties().set ("slu", unit);
        getProperties().set ("slp1", start);
        getProperties().set ("slp2", end);
    }
};

/** The column on a stand-in page over the fake services' default tree. */
struct Column : ::testing::Test
{
    // The tests rely on these sizes: the rows' pitch comes from the column's height of 445, the
    // rename window's size from the page's height of 780. Setting up the fixture also binds every
    // row to pattern 0, so the pattern nodes exist before a test body starts.
    Column()
    {
        page.setSize (1050, 780);
        page.addAndMakeVisible (column);
        column.setStateTree (root());
        column.setBounds (6, 31, 226, 445);
    }
    // This body runs before the members are destroyed, so a modal window that is still closing can
    // deliver its answer while the column, page and services exist. The result of the wait is not
    // checked.
    ~Column() override
    {
        pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    }

    // A ValueTree is a handle to shared data, so a property set through the returned copy changes
    // the services' own tree.
    juce::ValueTree root() { return services.getStateRoot(); }
    // Looks the node up without creating it. A missing child gives an invalid tree, whose
    // properties read as void.
    juce::ValueTree settings (int t)
    {
        return root().getChildWithName (Node::grid).getChildWithName (Node::gridTrackSettings).getChildWithName (Node::gridTrack (t));
    }
    // Like `settings`, this creates nothing, so a test can use `isValid()` to tell whether the
    // column has made the pattern's node yet. Both indices count from 0.
    juce::ValueTree patternNode (int t, int p)
    {
        return root()
            .getChildWithName (Node::grid)
            .getChildWithName (Node::gridSteps)
            .getChildWithName (Node::gridTrack (t))
            .getChildWithName (Node::gridTrackPattern (p));
    }
    // The default description is the one the slot accepts. The details refer to `source` without
    // owning it, so the source has to live until the drop call has returned.
    static juce::DragAndDropTarget::SourceDetails dragOf (juce::Component& source, const juce::String& description = "slice")
    {
        return { description, &source, {} };
    }
    // Finds a call-out that was added inside an editor. Only direct children are searched, so
    // `parent` has to be the component that holds the box, not one further up.
    static juce::CallOutBox* findBox (juce::Component& parent)
    {
        for (auto* c : parent.getChildren())
            if (auto* box = dynamic_cast<juce::CallOutBox*> (c))
                return box;
        return nullptr;
    }
    // Finds a call-out that is a desktop window of its own, as the rename window's box is;
    // `findBox` would not see that one.
    static juce::CallOutBox* desktopBox()
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)))
                return box;
        return nullptr;
    }

    // Members are destroyed in reverse order: the column goes first, then the page it sits on, and
    // last the services that the column points to.
    FakeEditorServices services;
    RecordingGridPage page;
    GridTrkSettingPanel column { &services };
};

TEST_F (Column, RowsAreLaidOutAndBoundToTheirPatternsNode)
{
    auto& u = column.unit (0);
    EXPECT_EQ (u.getBounds(), juce::Rectangle<int> (1, 1, 224, 26));
    // The rows share the height as fractions and are rounded one by one: the pitch is 445 / 16 =
    // 27.8125, so row 15 starts at 417.1875 + 1 = 418.1875, which rounds to 418.
    EXPECT_EQ (column.unit (15).getBounds(), juce::Rectangle<int> (1, juce::roundToInt (15.0f * 445.0f / 16.0f + 1.0f), 224, 26));
    // These bounds are relative to the row. The controls run from left to right, and the last one
    // ends at 206 + 17 = 223, one pixel inside the row's width of 224.
    EXPECT_EQ (u.nameButton.getBounds(), juce::Rectangle<int> (1, 2, 36, 22));
    EXPECT_EQ (u.samplePanel.getBounds(), juce::Rectangle<int> (41, 1, 57, 24));
    EXPECT_EQ (u.lastStepSlider.getBounds(), juce::Rectangle<int> (101, 5, 21, 17));
    EXPECT_EQ (u.directionSlider.getBounds(), juce::Rectangle<int> (126, 5, 21, 17));
    EXPECT_EQ (u.buttons[0].getBounds(), juce::Rectangle<int> (151, 4, 17, 17));
    EXPECT_EQ (u.buttons[1].getBounds(), juce::Rectangle<int> (170, 4, 17, 17));
    EXPECT_EQ (u.buttons[2].getBounds(), juce::Rectangle<int> (188, 1, 17, 24));
    EXPECT_EQ (u.buttons[3].getBounds(), juce::Rectangle<int> (206, 1, 17, 24));

    // Each track got pattern 1's node with the defaults.
    for (int t : { 0, 9, 15 })
    {
        // The first track, the last and one between them stand for all sixteen. The last step is
        // stored counting from 0, so the default of 15 means step 16.
        const auto node = patternNode (t, 0);
        ASSERT_TRUE (node.isValid());
        EXPECT_EQ ((int) node[Grid::patternSetting (t, 'a')], 15);
        EXPECT_EQ ((int) node[Grid::patternSetting (t, 'b')], 0);
        EXPECT_FALSE ((bool) node[Grid::patternSetting (t, 'c')]);
        EXPECT_FALSE ((bool) node[Grid::patternSetting (t, 'd')]);
    }

    // A new pattern gets its own node; the controls then edit that one.
    page.pattern = 5;
    // Changing the page's pattern makes no node by itself; `bindAllUnits` reads the current
    // pattern and creates what is missing.
    EXPECT_FALSE (patternNode (3, 5).isValid());
    column.bindAllUnits();
    ASSERT_TRUE (patternNode (3, 5).isValid());
    // Synchronous notification runs the listeners before the call returns, so the tree can be
    // checked without pumping messages.
    column.unit (3).lastStepSlider.setValue (7.0, juce::sendNotificationSync);
    column.unit (3).buttons[1].setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ ((int) patternNode (3, 5)[Grid::patternSetting (3, 'a')], 7);
    EXPECT_TRUE ((bool) patternNode (3, 5)[Grid::patternSetting (3, 'd')]);
    // Pattern 0 keeps its default, which shows that the row let go of the old node when it was
    // bound to the new one.
    EXPECT_EQ ((int) patternNode (3, 0)[Grid::patternSetting (3, 'a')], 15);
    // The slider's value counts from 0 and its text from 1.
    EXPECT_EQ (column.unit (3).lastStepSlider.getTextFromValue (7.0), "8");
}

TEST_F (Column, NamesAreStoredFromTheButtonAndTheRenameWindow)
{
    auto& button = column.unit (3).nameButton;
    // One call has four effects: the name goes into the tree, the button's text follows, and the
    // page is told both the new name and that this track has the focus.
    button.setTrackName ("Kick");
    EXPECT_EQ (settings (3)[Grid::trackName].toString(), "Kick");
    EXPECT_EQ (button.button.getButtonText(), "Kick");
    EXPECT_TRUE (page.log.contains ("setTrackName Kick 3"));
    EXPECT_TRUE (page.log.contains ("setFocusedTrack 3"));

    // An empty name stores the track's default, and the button shows it.
    button.setTrackName ({});
    // The default name counts tracks from 1, so track index 3 becomes "TRK 4".
    EXPECT_EQ (settings (3)[Grid::trackName].toString(), "TRK 4");
    EXPECT_EQ (button.button.getButtonText(), "TRK 4");

    // Return in the rename window: a name renames, an empty field renames nothing.
    TrkRenameWndw window (button);
    EXPECT_EQ (window.title, "Track name");
    EXPECT_EQ (window.editor.getTextToShowWhenEmpty(), "TRK 1");
    window.editor.setText ("Snare");
    // The key's effect can arrive through the message loop, hence the wait for the name instead of
    // a direct check.
    window.editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([this] { return settings (3)[Grid::trackName].toString() == "Snare"; }));
    // With the log cleared, an empty log afterwards proves that the page was not called at all.
    // The window has to stop the empty text itself, because `setTrackName` would turn it into the
    // default name.
    page.log.clear();
    window.editor.setText ({});
    window.returnPressed();
    EXPECT_EQ (settings (3)[Grid::trackName].toString(), "Snare");
    EXPECT_TRUE (page.log.isEmpty());

    // The stored name is what a row shows when it is bound again.
    settings (9).setProperty (Grid::trackName, "Hats", nullptr);
    column.bindAllUnits();
    EXPECT_EQ (column.unit (9).nameButton.button.getButtonText(), "Hats");
}

TEST_F (Column, ARightPressOnTheNameOpensTheRenameWindowInAnEditor)
{
    if (! desktop_atoms::available())
        GTEST_SKIP() << "the rename call-out needs a display";
    grid_page_test::TestEditorWindow editor (services.host);
    editor.addAndMakeVisible (page);
    PeerPointer pointer (editor);
    // The pointer works in the coordinates of the component it was made for, so the editor's
    // screen position is subtracted from the button's.
    const auto centre = column.unit (2).nameButton.getScreenBounds().getCentre() - editor.getScreenPosition();
    pointer.click (centre.toFloat(), true);

    auto* box = desktopBox();
    ASSERT_NE (box, nullptr);
    auto* window = dynamic_cast<TrkRenameWndw*> (box->getChildComponent (0));
    ASSERT_NE (window, nullptr);
    // Both sizes are fractions of the page's height, cut to whole pixels: 780 * 0.15 = 117 and 780
    // * 0.08 = 62.4, which becomes 62.
    EXPECT_EQ (window->getWidth(), (int) (780.0f * 0.15f));
    EXPECT_EQ (window->getHeight(), (int) (780.0f * 0.08f));
    EXPECT_TRUE (box->isAlwaysOnTop());
    window->editor.setText ("Bass");
    window->editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([this] { return settings (2)[Grid::trackName].toString() == "Bass"; }));
    // Nothing here dismisses the box: a rename with Return has to close it.
    EXPECT_TRUE (pumpUntil ([] { return desktopBox() == nullptr; }));

    // Outside an editor no window opens.
    TrkFocusButton loose;
    // The button has no parent, so it finds no editor to open the window for and the call has to
    // return without effect.
    loose.openRenameWindow();
    EXPECT_EQ (desktopBox(), nullptr);
}

TEST_F (Column, FocusSwitchesTheOtherNamesOffAndIsStoredAsAnInt)
{
    column.setFocusedTrack (4);
    // The names behave as a radio group: after the call exactly one of the sixteen is on.
    for (int t = 0; t < 16; ++t)
        EXPECT_EQ (column.unit (t).nameButton.button.getToggleState(), t == 4) << t;
    const auto stored = root().getChildWithName (Node::grid).getChildWithName (Node::gridTrackSettings)[Grid::focusTrack];
    // The cast in the next check would accept a double or a string too, so the stored type is
    // tested separately.
    EXPECT_TRUE (stored.isInt());
    EXPECT_EQ ((int) stored, 4);
    // Valid tracks are 0 to 15. The two values just outside are ignored, leaving both the stored
    // focus and the lit button at track 4.
    column.setFocusedTrack (16);
    column.setFocusedTrack (-1);
    EXPECT_EQ ((int) root().getChildWithName (Node::grid).getChildWithName (Node::gridTrackSettings)[Grid::focusTrack], 4);
    EXPECT_TRUE (column.unit (4).nameButton.button.getToggleState());

    // A left press on a name switches it on, which focuses its track on the page.
    PeerPointer pointer (page);
    // The pointer was made for the page, so the position is taken relative to the page.
    pointer.click (column.unit (7).nameButton.getScreenBounds().getCentre().toFloat() - page.getScreenPosition().toFloat());
    EXPECT_TRUE (column.unit (7).nameButton.button.getToggleState());
    EXPECT_TRUE (page.log.contains ("setFocusedTrack 7"));
}

TEST_F (Column, TheHoverFadeTicksAtTheFrameRateTenTimes)
{
    auto& button = column.unit (0).nameButton;
    button.mouseEnter (eventOn (button));
    EXPECT_TRUE (button.isTimerRunning());
    // 25 ms between ticks makes 40 steps a second, so the fade of ten steps takes about a quarter
    // of a second.
    EXPECT_EQ (button.getTimerInterval(), 25);
    int ticks = 0;
    // The callback is called by hand instead of waiting for the timer. The limit of 20 makes a
    // fade that never stops fail the count below rather than hang the test.
    while (button.isTimerRunning() && ticks < 20)
    {
        button.timerCallback();
        ++ticks;
    }
    EXPECT_EQ (ticks, 11); // ten steps of 0.1, and the tick that stops at 1
    // The fade scales the brightening, so at its end the base colour is brighter by just under
    // 0.09.
    EXPECT_EQ (button.button.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff303132).brighter (0.9999999f * 0.09f));
}

TEST_F (Column, TheTrackMenuActsOnTheGridAndItsButtonGoesOffAfterItCloses)
{
    // The menu needs an editor above the row: its box is added to that editor as a child, which is
    // where `findBox` looks.
    grid_page_test::TestEditorWindow editor (services.host);
    editor.addAndMakeVisible (page);
    auto& unit = column.unit (6);
    // A last step other than the default of 15 makes it visible below that the menu passes on the
    // row's current value.
    unit.lastStepSlider.setValue (11.0, juce::sendNotificationSync);
    // Switching the button on opens the menu before the call returns, so the box can be looked up
    // at once.
    unit.buttons[3].setToggleState (true, juce::sendNotificationSync);
    auto* box = findBox (editor);
    ASSERT_NE (box, nullptr);
    auto* popup = dynamic_cast<GridTrkPopupMenuPanel*> (box->getChildComponent (0));
    ASSERT_NE (popup, nullptr);
    // The items' width of 76 with a margin of 4 on either side gives the 84.
    EXPECT_EQ (popup->getWidth(), 84);
    EXPECT_EQ (popup->getHeight(), 58);
    EXPECT_EQ (popup->items[0].getBounds(), juce::Rectangle<int> (4, 6, 76, 12));
    EXPECT_EQ (popup->items[3].getButtonText(), ">");
    EXPECT_EQ (box->findColour (0x1000af0), juce::Colour (0xff404143));

    for (int item = 0; item < 4; ++item)
        popup->items[(size_t) item].onClick();
    // Each entry holds the item's index, the last step and the track. The whole log is compared,
    // so it also shows that neither moving the slider nor opening the menu called the page.
    EXPECT_EQ (page.log, juce::StringArray ({ "applyTrackAction 0 11 6", "applyTrackAction 1 11 6", "applyTrackAction 2 11 6",
                                              "applyTrackAction 3 11 6" }));

    box->dismiss();
    ASSERT_TRUE (pumpUntil ([&] { return findBox (editor) == nullptr; }));
    // Closing the menu does not switch the button off directly. It starts a timer of 200 ms, and
    // the button stays lit until that fires.
    EXPECT_TRUE (unit.isTimerRunning (GridTrkUnitPanel::menuOffTimer));
    EXPECT_EQ (unit.getTimerInterval (GridTrkUnitPanel::menuOffTimer), 200);
    EXPECT_TRUE (unit.buttons[3].getToggleState());

    // A click while it is still lit opens the menu again, as a click on an unlit button does.
    unit.buttons[3].triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return findBox (editor) != nullptr; }));
    EXPECT_TRUE (unit.buttons[3].getToggleState());
    EXPECT_FALSE (unit.isTimerRunning (GridTrkUnitPanel::menuOffTimer));
    findBox (editor)->dismiss();
    ASSERT_TRUE (pumpUntil ([&] { return findBox (editor) == nullptr; }));
    // This time no click follows, so the timer runs out and the button goes off.
    EXPECT_TRUE (pumpUntil ([&] { return ! unit.buttons[3].getToggleState(); }));

    // Outside an editor the menu does not open, and its button does not stay on.
    GridTrkUnitPanel loose (1);
    // The row takes its button back within the same call when it finds no editor, so no timer or
    // message is needed before the check.
    loose.buttons[3].setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (loose.buttons[3].getToggleState());
}

TEST_F (Column, APopupThatOutlivesItsUnitTellsNobody)
{
    // Nothing is asserted in this part. It passes when neither the item's click nor the popup's
    // destruction touches the unit, which is already deleted.
    auto unit = std::make_unique<GridTrkUnitPanel> (2);
    auto popup = std::make_unique<GridTrkPopupMenuPanel> (2, unit.get());
    unit.reset();
    popup->items[0].onClick();
    popup.reset();

    // The same with the popup in its box over an editor: the row goes first, then the box.
    grid_page_test::TestEditorWindow editor (services.host);
    auto row = std::make_unique<GridTrkUnitPanel> (5);
    editor.addAndMakeVisible (*row);
    row->setBounds (10, 10, 224, 26);
    row->buttons[3].setToggleState (true, juce::sendNotificationSync);
    auto* box = findBox (editor);
    ASSERT_NE (box, nullptr);
    // The box belongs to the editor's children and not to the row, so it survives the row. Its
    // popup is destroyed later, during the dismissal, with no owner left to notify.
    row.reset();
    box->dismiss();
    EXPECT_TRUE (pumpUntil ([&] { return findBox (editor) == nullptr; }));
}

TEST_F (Column, TheSlotTakesSlicesOnlyWhileEnabled)
{
    auto& slot = column.unit (1).samplePanel;
    SliceSource source (1, 0.25, 0.5);
    EXPECT_TRUE (slot.isInterestedInDragSource (dragOf (source)));
    // The description has to match as a whole: a longer text that starts with "slice" is refused,
    // and so is a file path.
    EXPECT_FALSE (slot.isInterestedInDragSource (dragOf (source, "slice2")));
    EXPECT_FALSE (slot.isInterestedInDragSource (dragOf (source, "/samples/kick.wav")));
    slot.setEnabled (false);
    EXPECT_FALSE (slot.isInterestedInDragSource (dragOf (source)));
    EXPECT_FALSE (slot.isInterestedInDragSource (dragOf (source, "anything")));
}

TEST_F (Column, ASliceDropOnAnEmptyTrackIsStoredAtOnce)
{
    auto& slot = column.unit (4).samplePanel;
    SliceSource source (1, 0.25, 0.5);
    slot.itemDragEnter (dragOf (source));
    // The white outline marks the slot while a drag is over it. The drop has to restore the grey,
    // since no separate exit call follows here.
    EXPECT_EQ (slot.outline.getFill().colour, juce::Colours::white);
    slot.itemDropped (dragOf (source));

    const auto node = settings (4);
    EXPECT_EQ ((int) node[Grid::sliceUnit (4)], 1);
    EXPECT_EQ ((double) node[Grid::sliceStart (4)], 0.25);
    EXPECT_EQ ((double) node[Grid::sliceEnd (4)], 0.5);
    // A drop also sets the range back to 0..1, so the new slice plays with its full range.
    EXPECT_EQ ((double) node[Grid::range (4, 'a')], 0.0);
    EXPECT_EQ ((double) node[Grid::range (4, 'b')], 1.0);
    // A ValueTree appends new properties, so the last index shows that the range's end was written
    // after everything else.
    EXPECT_EQ (node.getPropertyName (node.getNumProperties() - 1), Grid::range (4, 'b'));
    // 0.25 and 0.5 have exact float values, so comparing for equality holds after the conversion
    // from double.
    EXPECT_EQ (slot.sliceStart, 0.25f);
    EXPECT_EQ (slot.sliceEnd, 0.5f);
    EXPECT_EQ (slot.outline.getFill().colour, juce::Colour (0xff454545));
    EXPECT_TRUE (page.log.contains ("setFocusedTrack 4"));
    EXPECT_EQ (slot.confirmWindow, nullptr);

    // A slice whose end lies before its start shows an empty range and is stored as it came.
    SliceSource reversed (2, 0.6, 0.4);
    // The slot raises the end it shows to the start, 0.6, which leaves an empty range, while the
    // tree keeps the 0.4 that was dropped.
    column.unit (8).samplePanel.itemDropped (dragOf (reversed));
    EXPECT_EQ (column.unit (8).samplePanel.sliceEnd, 0.6f);
    EXPECT_EQ ((double) settings (8)[Grid::sliceEnd (8)], 0.4);
}

TEST_F (Column, ReplacingASliceAsksFirst)
{
    if (! desktop_atoms::available())
        GTEST_SKIP() << "the confirmation window needs a display";
    auto& slot = column.unit (5).samplePanel;
    // A stored unit makes the slot count as occupied, so this has to be in the tree before the
    // drop.
    settings (5).setProperty (Grid::sliceUnit (5), 3, nullptr);
    settings (5).setProperty (Grid::sliceStart (5), 0.1, nullptr);
    auto source = std::make_unique<SliceSource> (1, 0.25, 0.5);
    slot.itemDropped (dragOf (*source));

    ASSERT_NE (slot.confirmWindow, nullptr);
    auto* window = slot.confirmWindow.get();
    EXPECT_EQ (window->getParentComponent(), &page);
    // The window is a child of the page, so the slot's position is converted by way of the screen.
    // It opens 35 pixels below the slot's top, which clears the slot's height of 24.
    EXPECT_EQ (window->getBounds(),
               juce::Rectangle<int> (slot.getScreenX() - page.getScreenX(), slot.getScreenY() - page.getScreenY() + 35, 292, 100));
    EXPECT_TRUE (window->isCurrentlyModal());
    // While the question is open the old slice stays stored; only the answer decides.
    EXPECT_EQ ((int) settings (5)[Grid::sliceUnit (5)], 3);

    // "Cancel" leaves the tree as it was.
    window->cancelButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return slot.confirmWindow == nullptr; }));
    EXPECT_EQ ((int) settings (5)[Grid::sliceUnit (5)], 3);
    EXPECT_EQ ((double) settings (5)[Grid::sliceStart (5)], 0.1);

    // "OK" stores the slice the source had when it was dropped, even once the source is gone.
    slot.itemDropped (dragOf (*source));
    ASSERT_NE (slot.confirmWindow, nullptr);
    // The slice has to be copied at the drop. Reading the source's properties at the answer would
    // reach a deleted component.
    source.reset();
    slot.confirmWindow->okButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return slot.confirmWindow == nullptr; }));
    EXPECT_EQ ((int) settings (5)[Grid::sliceUnit (5)], 1);
    EXPECT_EQ ((double) settings (5)[Grid::sliceStart (5)], 0.25);
    EXPECT_EQ ((double) settings (5)[Grid::sliceEnd (5)], 0.5);
    EXPECT_EQ ((double) settings (5)[Grid::range (5, 'b')], 1.0);
}

TEST_F (Column, AConfirmationThatOutlivesItsSlotChangesNothing)
{
    if (! desktop_atoms::available())
        GTEST_SKIP() << "the confirmation window needs a display";
    // This is a second slot for track 6 beside the column's own, so that the test can delete it
    // while its window is open.
    auto slot = std::make_unique<GridTrkUnitSamplePanel> (6, &services);
    page.addAndMakeVisible (*slot);
    slot->setStateTree (root());
    // Unit 0 is a valid unit, so it counts as a stored slice and the drop has to ask. Testing the
    // value for zero would mistake it for an empty track.
    settings (6).setProperty (Grid::sliceUnit (6), 0, nullptr);
    SliceSource source (2, 0.5, 0.75);
    slot->itemDropped (dragOf (source));
    ASSERT_NE (slot->confirmWindow, nullptr);
    slot.reset();
    // The window went with the slot; its answer (0, delivered later) finds no slot.
    EXPECT_TRUE (pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    // The answer is let through before the tree is checked; without this the checks could pass
    // simply because it had not arrived yet.
    EXPECT_TRUE (testwait::drainMessages ({}, "the window's answer"));
    EXPECT_EQ ((int) settings (6)[Grid::sliceUnit (6)], 0);
    // Only the column is left on the page, so the slot and its window have both been removed.
    EXPECT_EQ (page.getNumChildComponents(), 1);
}

TEST_F (Column, SlicerUnitsOutsideTheEightAreRefused)
{
    auto& slot = column.unit (7).samplePanel;
    // Units run from 0 to 7. The list has the first value above, a negative one, a large one, and
    // two that no int can hold. Converting NaN or 1e300 to int is undefined in C++, so the range
    // has to be checked before the conversion.
    for (const auto& unit : { juce::var (8), juce::var (-2), juce::var (1000000), juce::var (std::nan ("")), juce::var (1.0e300) })
    {
        SliceSource source (unit, 0.25, 0.5);
        slot.itemDropped (dragOf (source));
        EXPECT_FALSE (settings (7).hasProperty (Grid::sliceUnit (7))) << unit.toString();
        EXPECT_EQ (slot.confirmWindow, nullptr);
        // A negative start is how the slot marks that it has no slice to show.
        EXPECT_LT (slot.sliceStart, 0.0f);
    }
    // A stored unit outside 0..7 shows no slice either.
    settings (7).setProperty (Grid::sliceUnit (7), 12, nullptr);
    settings (7).setProperty (Grid::sliceStart (7), 0.25, nullptr);
    slot.setStateTree (root());
    EXPECT_LT (slot.sliceStart, 0.0f);
}

TEST_F (Column, ADropThatARestoreOvertookWritesNothing)
{
    // With this flag the fake services turn the drop down, and the slot has to respect that before
    // it writes anything.
    services.dropRefused = true;
    SliceSource source (1, 0.25, 0.5);
    column.unit (2).samplePanel.itemDropped (dragOf (source));
    EXPECT_FALSE (settings (2).hasProperty (Grid::sliceUnit (2)));
}

TEST_F (Column, APressPreviewsTheTracksNoteAndFocusesIt)
{
    PeerPointer pointer (page);
    pointer.click (column.unit (5).samplePanel.getScreenBounds().getCentre().toFloat() - page.getScreenPosition().toFloat());
    EXPECT_TRUE (services.log.contains ("queuePreviewNote 5"));
    EXPECT_TRUE (page.log.contains ("setFocusedTrack 5"));

    // The services' queue takes the pad and plays note 36 + pad: 41 for track 5 (EditorServices).
    EXPECT_FALSE (services.log.contains ("queuePreviewNote 41"));
}

TEST_F (Column, TheSlotDrawsEmptyOrTheSliceInItsUnitsColour)
{
    juce::AudioFormatManager formats;
    juce::AudioThumbnailCache cache (4);
    auto thumb = std::make_unique<MyAudioThumbnail> (formats, cache);
    juce::AudioBuffer<float> sine (1, 48000);
    // One second of a 50 Hz sine at 48 kHz gives 50 full cycles, so each pixel column of the slot
    // covers a good part of a cycle and the waveform is tall everywhere.
    for (int i = 0; i < sine.getNumSamples(); ++i)
        sine.setSample (0, i, 0.9f * std::sin (juce::MathConstants<float>::twoPi * 50.0f * (float) i / 48000.0f));
    thumb->reset (1, 48000.0, sine.getNumSamples());
    thumb->addBlock (0, sine, 0, sine.getNumSamples());
    // The index is the slicer unit, so this thumbnail belongs to the source of unit 1 that is
    // dropped below.
    services.thumbnails[1] = std::move (thumb);

    auto& slot = column.unit (0).samplePanel;
    slot.setSize (120, 48);
    const auto empty = display_render::render (slot, "grid-slot-empty");
    EXPECT_TRUE (display_render::showsNear (empty, 1, 24, juce::Colour (0xff454545)));
    bool text = false;
    // The position of the letters depends on the font, so the inner area is searched for one pixel
    // of the text's colour. Both loops stop at the first hit.
    for (int x = 20; x < 100 && ! text; ++x)
        for (int y = 10; y < 38 && ! text; ++y)
            text = display_render::shows (empty, x, y, juce::Colour (0xff4a4a4a));
    EXPECT_TRUE (text);

    SliceSource source (1, 0.0, 1.0);
    slot.itemDropped (dragOf (source));
    slot.mouseEnter (eventOn (slot));
    EXPECT_TRUE (slot.icon.isVisible());
    // Leaving hides the icon again, which also keeps it out of the picture that is rendered next.
    slot.mouseExit (eventOn (slot));
    EXPECT_FALSE (slot.icon.isVisible());
    const auto wave = display_render::render (slot, "grid-slot-slice");
    // The waveform's middle row is drawn in unit 1's colour made brighter by 0.3.
    EXPECT_TRUE (display_render::showsNear (wave, 60, 24, juce::Colour (0xfff3cd53).brighter (0.3f)));
}

TEST_F (Column, ThePictureOfTheColumn)
{
    SliceSource source (3, 0.0, 1.0);
    column.unit (2).samplePanel.itemDropped (dragOf (source));
    column.setFocusedTrack (4);
    const auto image = display_render::render (column, "grid-track-column");

    // The focused name button is on, the others off; the slot of track 3 no longer says "Empty".
    auto areaOf = [this] (juce::Component& c) { return column.getLocalArea (&c, c.getLocalBounds()); };
    const auto on = areaOf (column.unit (4).nameButton), off = areaOf (column.unit (5).nameButton);
    // Three pixels in from the left edge lies on the button's background, clear of its centred
    // text.
    EXPECT_TRUE (display_render::shows (image, on.getX() + 3, on.getCentreY(), juce::Colour (column.unit (4).nameButton.storedOnColour)));
    EXPECT_TRUE (
        display_render::shows (image, off.getX() + 3, off.getCentreY(), juce::Colour (column.unit (5).nameButton.storedOffColour)));
    auto saysEmpty = [&image] (juce::Rectangle<int> area)
    {
        // The margins of 8 and 4 pixels keep the slot's border out of the search, so that only the
        // text can match.
        for (int x = area.getX() + 8; x < area.getRight() - 8; ++x)
            for (int y = area.getY() + 4; y < area.getBottom() - 4; ++y)
                if (display_render::shows (image, x, y, juce::Colour (0xff4a4a4a)))
                    return true;
        return false;
    };
    // Index 2 is the track that got the slice; index 3 was left alone and proves that the search
    // does find the text.
    EXPECT_FALSE (saysEmpty (areaOf (column.unit (2).samplePanel)));
    EXPECT_TRUE (saysEmpty (areaOf (column.unit (3).samplePanel)));
}
}

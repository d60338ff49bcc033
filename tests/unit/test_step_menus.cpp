// The per-step choices of the parameter lanes over a real state tree and data block: the roll
// lane's menus and the play-effect lane's shape selectors as they bind (writing nothing until an
// edit), randomize and reset around the lock lane's flags, and rotate on a pattern shift; the
// shape call-out opened from a selector inside the real editor, picked from, and drawn.

#include "StepPageFixture.h"

#include "core/EditorCommands.h"
#include "gui/lanes/StepMenuPanels.h"

#include "tests/unit/DisplayRenderTools.h"
#include "tests/unit/MessagePump.h"
#include "tests/unit/ModelTestHelpers.h"

#include <gtest/gtest.h>

#include <set>

namespace step_menu_tests
{
/** Counts the tree's property writes. */
struct WriteLog : juce::ValueTree::Listener
{
    // A log made before an action sees its writes. JUCE calls back only when a property's value
    // changes, so writing an equal value adds no key.
    explicit WriteLog (juce::ValueTree t) : tree (t) { tree.addListener (this); }
    ~WriteLog() override { tree.removeListener (this); }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& key) override { keys.add (key.toString()); }

    // JUCE keeps listeners per ValueTree handle, not per shared node, so this copy has to live as
    // long as the log and is the one the destructor detaches from.
    juce::ValueTree tree;
    juce::StringArray keys;
};

/** A bound data block with unit A's roll lane (kind 4) and play-effect lane (kind 3) rows. */
struct StepMenus : ::testing::Test
{
    StepMenus()
    {
        roll.setBounds (0, 0, 928, 24);
        shapes.setBounds (0, 0, 928, 24);
    }

    juce::ValueTree& tree() { return block.stepTree; }
    // The fourth letter follows the lane kind, counted from A: kind 3 is D and kind 4 is E. Steps
    // 0 to 15 are stored as 10 to 25.
    juce::String rollKey (int step) { return "B_C_A_E_b" + juce::String (10 + step); }
    juce::String shapeKey (int step) { return "B_C_A_D_b" + juce::String (10 + step); }
    // Ids start at 1, so -1 can only mean that the key is missing.
    int stored (const juce::String& key) { return (int) tree().getProperty (key, -1); }

    // The key has no unit letter. The write reaches the data block through its tree listener, and
    // locks() then reads the flag from there.
    void lock (int step, bool on) { tree().setProperty ("B_G_a" + juce::String (10 + step), on ? 1 : 0, nullptr); }
    // Returned by value: in locks().data() the array lives until the end of the full expression,
    // so the pointer is good for that one call and must not be kept.
    std::array<juce::uint8, 16> locks() { return copyStepLockFlags (block.data.get()); }

    // Declared before the panels so that it is destroyed after them, while they can still detach
    // from its tree.
    modeltest::BoundBlock block;
    PrmStepMenuPanel roll { 4 };
    PrmStepPlyFxBtnPanel shapes { 3 };
};

//==================================================================================================
TEST_F (StepMenus, ATreeWithoutTheRowShowsFlatSixteenTimesAndBindingWritesNothing)
{
    WriteLog log (tree());
    roll.setStateTree (block.root, 0);
    shapes.setStateTree (block.root, 0);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (roll.menus[(size_t) i].getText(), "Flat") << "step " << i + 1;
        EXPECT_EQ (roll.menus[(size_t) i].getSelectedId(), 1);
        // A selector counts shapes from 0 while the tree stores ids from 1, so a missing key gives
        // index 0.
        EXPECT_EQ (shapes.selectors[(size_t) i].getSelectedShapeIndex(), 0);
        // Each slot is 928 / 16 = 58 pixels wide with a margin of 1 on every side: the second menu
        // sits at x = 59 and is 56 wide.
        EXPECT_EQ (roll.menus[(size_t) i].getBounds(), juce::Rectangle<int> (58 * i + 1, 1, 56, 22));
    }
    EXPECT_TRUE (log.keys.isEmpty()) << log.keys.joinIntoString (", ");

    // An edit writes its own key only.
    roll.menus[4].setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (stored (rollKey (4)), 3);
    EXPECT_EQ (log.keys, juce::StringArray (rollKey (4)));
    EXPECT_EQ (PrmStepMenuPanel (7).menus[0].getItemText (2), "HP");
    EXPECT_EQ (PrmStepMenuPanel (3).menus[0].getNumItems(), 1);
}

TEST_F (StepMenus, APatternShiftRotatesTheChoicesOneStepEitherWay)
{
    tree().setProperty (rollKey (0), 2, nullptr);  // "Up"
    tree().setProperty (rollKey (15), 3, nullptr); // "Down"; steps 2..15 "Flat" (missing)
    tree().setProperty (rollKey (6), 9, nullptr);  // no such item: moves as "Flat", never as id 0
    tree().setProperty (shapeKey (0), 40, nullptr);
    tree().setProperty (shapeKey (1), 7, nullptr);
    roll.setStateTree (block.root, 0);
    shapes.setStateTree (block.root, 0);

    // A left shift gives each step the choice of the one after it, and the last step that of the
    // first: "Up" goes from key 0 to key 15, "Down" from 15 to 14. The command is posted, so it
    // runs only when messages are pumped.
    roll.postCommandMessage (PanelCommands::shiftLeft);
    shapes.postCommandMessage (PanelCommands::shiftLeft);
    // Each panel gets its own message, so the wait covers a key of both rows before the checks
    // start.
    ASSERT_TRUE (testwait::pumpUntil ([&] { return stored (rollKey (15)) == 2 && stored (shapeKey (15)) == 40; }, "the left shift"));
    EXPECT_EQ (roll.menus[15].getText(), "Up");
    EXPECT_EQ (stored (rollKey (14)), 3);
    EXPECT_EQ (roll.menus[0].getSelectedId(), 1);
    EXPECT_EQ (stored (shapeKey (0)), 7);
    EXPECT_EQ (stored (rollKey (6)), 1);
    // Key 5 takes over the unknown 9, which counts as "Flat", and it already shows "Flat", so
    // nothing is written.
    EXPECT_FALSE (tree().hasProperty (rollKey (5))) << "a missing key that keeps its choice stays missing";

    roll.postCommandMessage (PanelCommands::shiftRight);
    ASSERT_TRUE (testwait::pumpUntil ([&] { return stored (rollKey (0)) == 2; }, "the right shift"));
    EXPECT_EQ (stored (rollKey (15)), 3);
    EXPECT_EQ (stored (rollKey (14)), 1);

    // Other commands move nothing.
    roll.handleCommandMessage (PanelCommands::refresh);
    EXPECT_EQ (stored (rollKey (0)), 2);
}

TEST_F (StepMenus, LockedStepsKeepTheirChoicesThroughRandomizeAndReset)
{
    for (int i = 0; i < 16; ++i)
        lock (i, true);
    // If the flags had not reached the data block, locks() would return zeros and the checks below
    // would fail for the wrong reason.
    ASSERT_TRUE (block.data->stepData.stepSampler.lockFlags[15].get());
    tree().setProperty (rollKey (3), 2, nullptr);
    roll.setStateTree (block.root, 0);
    shapes.setStateTree (block.root, 0);

    WriteLog log (tree());
    for (bool reset : { false, true })
    {
        roll.randomizeOrResetSteps (reset, 1.0f, locks().data());
        shapes.randomizeOrResetSteps (reset, 1.0f, locks().data());
    }
    EXPECT_TRUE (log.keys.isEmpty()) << log.keys.joinIntoString (", ");
    EXPECT_EQ (roll.menus[3].getText(), "Up");

    // Steps 1, 3, 5 .. unlocked: only they change; reset returns them to id 1.
    for (int i = 0; i < 16; i += 2)
        lock (i, false);
    for (int i = 1; i < 16; i += 2)
        tree().setProperty (rollKey (i), 3, nullptr);
    // A draw that repeats the shown choice writes nothing, so one round could leave a key missing.
    // If the three roll choices are equally likely, twenty draws of 1 in a row for a step have a
    // chance of (1/3)^20, about 3 in ten billion.
    for (int round = 0; round < 20; ++round)
    {
        roll.randomizeOrResetSteps (false, 1.0f, locks().data());
        shapes.randomizeOrResetSteps (false, 1.0f, locks().data());
    }
    std::set<int> seen;
    for (int i = 0; i < 16; ++i)
    {
        if (i % 2 == 0)
        {
            EXPECT_TRUE (juce::isPositiveAndNotGreaterThan (stored (rollKey (i)), 3) && stored (rollKey (i)) >= 1) << "step " << i + 1;
            EXPECT_TRUE (juce::isPositiveAndNotGreaterThan (stored (shapeKey (i)), 36) && stored (shapeKey (i)) >= 1);
            seen.insert (stored (shapeKey (i)));
        }
        else
        {
            EXPECT_EQ (stored (rollKey (i)), 3) << "locked step " << i + 1;
            EXPECT_FALSE (tree().hasProperty (shapeKey (i))) << "locked step " << i + 1;
        }
    }
    // Each of the eight unlocked steps adds the id it ended with; three different ones are enough
    // to rule out a fixed choice.
    EXPECT_GT (seen.size(), 2u) << "the shapes are drawn at random";

    roll.randomizeOrResetSteps (true, 1.0f, locks().data());
    shapes.randomizeOrResetSteps (true, 1.0f, locks().data());
    for (int i = 0; i < 16; i += 2)
    {
        EXPECT_EQ (stored (rollKey (i)), 1);
        EXPECT_EQ (stored (shapeKey (i)), 1);
    }
}

TEST_F (StepMenus, DensityZeroAndTheLastStepBoundWhatRandomizeTouches)
{
    roll.setStateTree (block.root, 0);
    WriteLog log (tree());
    roll.randomizeOrResetSteps (false, 0.0f, nullptr); // a draw of exactly 0 is rare enough
    EXPECT_LE (log.keys.size(), 1);

    // lastStep is an index and is included: at 3, indexes 0 to 3 may change and 4 to 15 may not.
    roll.lastStep = 3;
    for (int round = 0; round < 10; ++round)
        roll.randomizeOrResetSteps (false, 1.0f, nullptr);
    for (int i = 4; i < 16; ++i)
        EXPECT_FALSE (tree().hasProperty (rollKey (i))) << "step " << i + 1 << " lies after the last step";
}

//==================================================================================================
TEST (ShapeSelector, RandomShapesAreAmongTheFirst36AndAStored40ShowsTheLastShape)
{
    modeltest::BoundBlock block;
    ShapeSelComp selector;
    selector.attachToTree (block.stepTree, StateKeys::Lane::secondRow (0, StateKeys::Lane::playEffect), 4);
    std::set<int> seen;
    // With 36 equally likely shapes, the chance that 1000 draws miss one is about 36 x
    // (35/36)^1000, or 2 in a hundred billion.
    for (int i = 0; i < 1000; ++i)
    {
        selector.randomizeOrReset (false);
        // An absent value reads as shape 1, which the menu shows: a first draw of 1 writes nothing.
        const int id = block.stepTree.getProperty ("B_C_A_D_b14", 1);
        ASSERT_TRUE (id >= 1 && id <= 36) << "drew id " << id;
        seen.insert (id);
    }
    EXPECT_EQ (seen.size(), 36u);

    block.stepTree.setProperty ("B_C_A_D_b14", 40, nullptr); // reaches the menu one message later
    ASSERT_TRUE (testwait::pumpUntil ([&] { return selector.getSelectedShapeIndex() == 39; }, "the menu to show the stored 40"));
    selector.randomizeOrReset (true);
    EXPECT_EQ ((int) block.stepTree.getProperty ("B_C_A_D_b14"), 1);
}

TEST (ShapeSelector, WithoutAnEditorAPressOpensNothing)
{
    // A plain component stands where the editor would be, so the selector finds no editor above
    // it.
    juce::Component parent;
    ShapeSelComp selector;
    parent.setSize (100, 40);
    parent.addAndMakeVisible (selector);
    selector.setBounds (0, 0, 56, 22);
    const auto modalBefore = juce::ModalComponentManager::getInstance()->getNumModalComponents();

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> p (20.0f, 10.0f);
    const auto now = juce::Time::getCurrentTime();
    selector.overlay.mouseDown (juce::MouseEvent (source, p, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                  &selector.overlay, &selector.overlay, now, p, now, 1, false));
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), modalBefore);
    EXPECT_EQ (parent.getNumChildComponents(), 1);
    // Both start true, so the false values can only come from the call.
    bool clicks = true, childClicks = true;
    selector.menu.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks) << "the menu itself never opens";
}

TEST (ShapeSelector, APickStoresItsShapeAndNothingOnceTheSelectorIsGone)
{
    modeltest::BoundBlock block;
    auto selector = std::make_unique<ShapeSelComp>();
    selector->attachToTree (block.stepTree, StateKeys::Lane::secondRow (0, StateKeys::Lane::playEffect), 0);
    {
        // The first argument is the shape index to show as on; it writes nothing to the tree,
        // which is why the wait below can look for a new key.
        PlyFxPanel panel (5, selector.get());
        EXPECT_TRUE (panel.buttons[5].getToggleState());
        EXPECT_EQ (panel.buttons[9].getRadioGroupId(), 1000);
        EXPECT_EQ ((int) panel.buttons[9].getProperties()["wave"], 9);
        // triggerClick is asynchronous. Picking shape 1 stores id 1 even though a missing key
        // already reads as 1, unlike a random draw.
        panel.buttons[0].triggerClick();
        ASSERT_TRUE (testwait::pumpUntil ([&] { return block.stepTree.hasProperty ("B_C_A_D_b10"); }, "the pick of shape 1"));
        EXPECT_EQ ((int) block.stepTree.getProperty ("B_C_A_D_b10"), 1);
        panel.pickShape (39);
        EXPECT_EQ ((int) block.stepTree.getProperty ("B_C_A_D_b10"), 40);
    }

    PlyFxPanel orphan (99, selector.get());
    EXPECT_TRUE (orphan.buttons[39].getToggleState()) << "an index past the last shape turns on the last";
    // The panel outlives its selector here. A pick must notice that and write nothing: the key
    // stays at 40 instead of becoming 4.
    selector.reset();
    orphan.pickShape (3);
    EXPECT_EQ ((int) block.stepTree.getProperty ("B_C_A_D_b10"), 40);
}
}

//==================================================================================================
namespace step_menu_in_editor_tests
{
/** A play-effect row and a roll row of unit A inside the real editor, bound to its tree. */
struct StepMenusInTheEditor : step_page_fixture::StepPageFixture
{
    void SetUp() override
    {
        StepPageFixture::SetUp();
        editor->addAndMakeVisible (shapes);
        shapes.setBounds (10, 300, 928, 24);
        shapes.setStateTree (processor.stateRoot, 0);
    }

    void TearDown() override
    {
        // The row is a member and outlives the base TearDown, so it leaves the editor while the
        // editor still exists.
        editor->removeChildComponent (&shapes);
        StepPageFixture::TearDown();
    }

    // Looks only at the editor's direct children; null doubles as the sign that the call-out has
    // closed.
    juce::CallOutBox* openBox()
    {
        for (int i = 0; i < editor->getNumChildComponents(); ++i)
            if (auto* box = dynamic_cast<juce::CallOutBox*> (editor->getChildComponent (i)))
                return box;
        return nullptr;
    }

    PrmStepPlyFxBtnPanel shapes { 3 };
};

TEST_F (StepMenusInTheEditor, APressOpensTheFortyShapesOverTheEditorAndAPickStoresItAndCloses)
{
    stepTree().setProperty ("B_C_A_D_b12", 6, nullptr);
    auto& selector = shapes.selectors[2];
    // Id 6 is shape index 5. The press waits until the selector shows it, as the panel opens with
    // that shape on.
    ASSERT_TRUE (until ([&] { return selector.getSelectedShapeIndex() == 5; }, "the selector to show the stored shape"));
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> p (28.0f, 11.0f);
    const auto now = juce::Time::getCurrentTime();
    selector.overlay.mouseDown (juce::MouseEvent (source, p, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                  &selector.overlay, &selector.overlay, now, p, now, 1, false));

    auto* box = openBox();
    ASSERT_NE (box, nullptr) << "the call-out opens over the editor";
    EXPECT_EQ (box->findColour (juce::BubbleComponent::backgroundColourId), juce::Colour (0xff2d2e2f));
    EXPECT_EQ (box->findColour (juce::BubbleComponent::outlineColourId), juce::Colour (0xff909090));
    auto* viewport = dynamic_cast<juce::Viewport*> (box->getChildComponent (0));
    ASSERT_NE (viewport, nullptr);
    EXPECT_EQ (viewport->getWidth(), (int) (editor->getWidth() * 0.1925));
    EXPECT_EQ (viewport->getHeight(), (int) (editor->getHeight() * 0.4));
    EXPECT_FALSE (viewport->isVerticalScrollBarShown() || viewport->isHorizontalScrollBarShown());
    auto* panel = dynamic_cast<PlyFxPanel*> (viewport->getViewedComponent());
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getBounds(), viewport->getLocalBounds());
    EXPECT_TRUE (panel->buttons[5].getToggleState()) << "the stored shape starts on";

    // Ten rows of four: button k = row x 4 + column.
    const int cw = (int) ((panel->getWidth() - 2) * 0.25), ch = (int) ((panel->getHeight() - 2) * 0.1);
    // Button 13 is 3 x 4 + 1, so row 3 and column 1. The cells share the panel less 2 pixels, and
    // the 1 added is the margin.
    EXPECT_EQ (panel->buttons[13].getBounds(), juce::Rectangle<int> (1 + cw, 1 + 3 * ch, cw, ch));

    // The picture: the forty shapes, the stored one on.
    const auto image = display_render::render (*panel, "shape-call-out");
    const auto onCell = panel->buttons[5].getBounds();
    const auto offCell = panel->buttons[0].getBounds();
    EXPECT_TRUE (display_render::shows (image, onCell.getX() + 3, onCell.getY() + 3, juce::Colour (0xffbbbbbb)));
    EXPECT_TRUE (display_render::shows (image, offCell.getX() + 3, offCell.getY() + 3, juce::Colour (0xff404141)));

    panel->buttons[7].triggerClick();
    // The click is delivered as a message and the closing follows it, so the test waits for the
    // box to go before it reads the tree.
    ASSERT_TRUE (until ([&] { return openBox() == nullptr; }, "the call-out to close after the pick"));
    EXPECT_EQ ((int) stepTree().getProperty ("B_C_A_D_b12"), 8);
    EXPECT_EQ (selector.getSelectedShapeIndex(), 7);
}

TEST_F (StepMenusInTheEditor, TheRowsDrawTheirChoices)
{
    PrmStepMenuPanel roll (4);
    roll.setBounds (0, 0, 928, 24);
    roll.setStateTree (processor.stateRoot, 0);
    for (int i = 0; i < 16; ++i)
    {
        stepTree().setProperty ("B_C_A_E_b" + juce::String (10 + i), 1 + i % 3, nullptr);
        // For the last step, i = 15, the roll id is 1 + 15 % 3 = 1 and the shape id is 1 + 75 % 40
        // = 36, which is index 35 in the wait below.
        stepTree().setProperty ("B_C_A_D_b" + juce::String (10 + i), 1 + (i * 5) % 40, nullptr);
    }
    ASSERT_TRUE (until ([&] { return roll.menus[15].getSelectedId() == 1 && shapes.selectors[15].getSelectedShapeIndex() == 35; },
                        "the rows to show the stored choices"));
    const auto menus = display_render::render (roll, "roll-step-menus");
    const auto selectors = display_render::render (shapes, "shape-selectors");

    // Slots of 58 pixels: the gap between two menus is empty, a menu's body is the step cell's grey.
    for (int i : { 0, 7, 15 })
    {
        // Menus start one pixel into their slot, so x = 58 * i stays clear (406 for i = 7), while
        // 4 pixels in lies inside the body. Row 12 is half of the height of 24.
        EXPECT_TRUE (display_render::clearAt (menus, 58 * i, 12)) << "gap before step " << i + 1;
        EXPECT_TRUE (display_render::shows (menus, 58 * i + 4, 12, juce::Colour (0xff2d2e2f))) << "step " << i + 1;
        EXPECT_TRUE (display_render::shows (selectors, 58 * i + 4, 12, juce::Colour (0xff2d2e2f))) << "step " << i + 1;
    }
}
}

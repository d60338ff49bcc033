// The kit's widgets over a real processor and state tree: the three-way selectors bound to a host
// parameter or a tree property, the pattern slot menu's Copy / Paste / Clear, the per-step value
// slider's pressed mark and the modulation ring's source menu, drops and amount shaping.

#include "PatternTestSupport.h"
#include "gui/editor/Zelmo2AudioProcessorEditor.h"
#include "gui/kit/ZvKitWidgets.h"
#include "tests/support/TestWaits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kit_widgets_tests
{
/** The parent a selector posts its command messages to. */
struct CommandProbe : juce::Component
{
    // Ids are kept in order of arrival. JUCE delivers posted commands through the message queue,
    // so a count is only meaningful once the queue has been drained.
    void handleCommandMessage (int id) override { commands.push_back (id); }
    int count (int id) const { return (int) std::count (commands.begin(), commands.end(), id); }
    std::vector<int> commands;
};

using testwait::pumpUntil;
using testwait::drainMessages;

// Gives the lowest lit index, or -1 when no button is lit. It stops at the first hit, so two
// buttons lit at once would go unnoticed here.
static int litButton (const ZvThreeWaySelector& s)
{
    for (int i = 0; i < 3; ++i)
        if (s.buttons[i].getToggleState())
            return i;
    return -1;
}
}

namespace kwt = kit_widgets_tests;

TEST (ThreeWaySelector, ClockTypeDrivesTheHostParameterAndFollowsAutomation)
{
    Zelmo2AudioProcessor processor;
    auto* parameter = processor.treeState.getParameter ("B_Z_d");
    ASSERT_NE (parameter, nullptr);
    // Set before the selector is attached, so that the first check below sees button 0 because
    // attaching read the parameter.
    parameter->setValueNotifyingHost (0.0f);

    kwt::CommandProbe parent;
    ClockTypeButton clock;
    // The selector needs a parent before the first click, since its command goes to the parent
    // component.
    parent.addAndMakeVisible (clock);
    clock.setBounds (0, 0, 90, 20);
    clock.attachToParameter (processor.treeState, "B_Z_d");
    // No message has been pumped yet: attaching has to show the parameter's present value at once.
    EXPECT_EQ (kwt::litButton (clock), 0);
    EXPECT_EQ (clock.buttons[2].getButtonText(), "D");

    clock.buttons[2].triggerClick();
    EXPECT_TRUE (kwt::drainMessages()); // the click
    EXPECT_TRUE (kwt::drainMessages()); // the command it posted
    EXPECT_EQ (parameter->getCurrentValueAsText(), "Dotted");
    EXPECT_EQ (kwt::litButton (clock), 2);
    EXPECT_EQ (parent.count (1000), 1);

    // The lit button again: nothing written, nothing posted.
    parent.commands.clear();
    // Both drains are repeated although nothing should arrive: a command posted by mistake would
    // be delivered by the second one, which is what gives the count of 0 its meaning.
    clock.buttons[2].triggerClick();
    EXPECT_TRUE (kwt::drainMessages());
    EXPECT_TRUE (kwt::drainMessages());
    EXPECT_EQ (parameter->getCurrentValueAsText(), "Dotted");
    EXPECT_EQ (parent.count (1000), 0);

    // Automation: a burst of changes reaches the buttons once, by the selector's own timer, which
    // the slider's value starts when it tells the selector (a message, one for the whole burst).
    // The click's own delayed update is over first, so that no timer of before the burst runs.
    EXPECT_TRUE (kwt::pumpUntil ([&] { return ! clock.isTimerRunning (0); }, "the click's delayed update"));
    parameter->setValueNotifyingHost (0.0f);
    parameter->setValueNotifyingHost (1.0f);
    EXPECT_EQ (kwt::litButton (clock), 2) << "still the button of before the burst";
    EXPECT_NE (clock.currentIndex, 1);
    // The burst ends on a value whose button was not lit before. Of three choices, normalised 0,
    // 0.5 and 1 are the indices 0, 1 and 2, so 0.5 must finally light button 1, while button 2
    // from the earlier click stays lit until the timer has run.
    parameter->setValueNotifyingHost (0.5f);
    EXPECT_EQ (clock.currentIndex, 2);
    bool timerStarted = false;
    // No button has the index -1, so the check against 2 also fails if the callback below never
    // runs. The callback samples both values during the drain, because by the time of the checks
    // the timer might already have moved the index.
    int shownAfterTheNews = -1;
    EXPECT_TRUE (kwt::drainMessages (
        [&]
        {
            timerStarted = clock.isTimerRunning (0);
            shownAfterTheNews = clock.currentIndex;
        },
        "the slider's news of the burst"));
    EXPECT_TRUE (timerStarted) << "the news starts the selector's timer";
    EXPECT_EQ (shownAfterTheNews, 2) << "not before the timer runs out";
    EXPECT_TRUE (kwt::pumpUntil ([&] { return ! clock.isTimerRunning (0); }, "the selector's timer"));
    EXPECT_EQ (kwt::litButton (clock), 1);
    // One more drain, so that a command posted by the timer's update would be counted.
    EXPECT_TRUE (kwt::drainMessages());
    EXPECT_EQ (parent.count (1000), 0) << "an outside change does not call the owner back";
}

// Covers both ways of attaching to a tree: a stored value outside 0..2 is shown as the nearest
// button, and a missing property is created with the value 0.
TEST (ThreeWaySelector, TreeBindingClampsAndWritesTheDefault)
{
    juce::ValueTree tree ("lane");
    tree.setProperty ("flt", 5, nullptr);
    FilterTypeButton2 filter;
    filter.attachToTree (tree, "flt");
    EXPECT_EQ (kwt::litButton (filter), 2) << "5 shows the third button";

    juce::ValueTree fresh ("lane");
    OdDistModeButton drive;
    TreeBinder binder;
    drive.attachToTree (fresh, binder, "drv");
    ASSERT_TRUE (fresh.hasProperty ("drv"));
    EXPECT_EQ ((int) fresh["drv"], 0);
    EXPECT_EQ (kwt::litButton (drive), 0);

    // A click writes the tree; a tree change from elsewhere reaches the buttons later.
    drive.buttons[1].triggerClick();
    EXPECT_TRUE (kwt::drainMessages());
    EXPECT_EQ ((int) fresh["drv"], 1);
    fresh.setProperty ("drv", 2, nullptr);
    // Has to be read before any message is pumped, as the buttons may follow the tree from then
    // on.
    EXPECT_NE (kwt::litButton (drive), 2) << "later, not at once";
    EXPECT_TRUE (kwt::pumpUntil ([&] { return kwt::litButton (drive) == 2; }, "the buttons to follow the tree"));
}

TEST (ThreeWaySelector, ButtonsShareTheInnerLength)
{
    // In the row, three buttons of 32 take 96 of the 100 pixels: they start at 2, 34 and 66 and
    // end at 98. In the column, three of 18 take 54 of 60: they start at 3, 21 and 39 and end at
    // 57. Both sizes divide evenly, so no rounding enters the expected bounds.
    FilterTypeButton2 row;
    row.setSize (100, 20);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (row.buttons[i].getBounds(), juce::Rectangle<int> (2 + 32 * i, 1, 32, 18)) << i;
    OdDistModeButton column;
    column.setSize (80, 60);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (column.buttons[i].getBounds(), juce::Rectangle<int> (1, 3 + 18 * i, 78, 18)) << i;
    EXPECT_TRUE (column.buttons[1].isConnectedOnTop() && column.buttons[1].isConnectedOnBottom());
    // The inner slider carries this name in the drive selector too, so the name does not tell the
    // selectors apart.
    EXPECT_EQ (column.valueSlider.getName(), "ClockType");
    EXPECT_EQ (column.buttons[0].getTooltip(), "Overdrive");
}

using PatternMenu = patterntest::PatternFixture;

// The arguments after the services are the menu result (0 dismissed, 1 Copy, 2 Paste, 3 Clear),
// the bank and the button, both counted from 0. The slot is bank * 8 + button: bank 2, button 5 is
// 21, and bank 1, button 2 is 10.
TEST_F (PatternMenu, CopyPasteAndClearActOnTheSlotOfBankAndButton)
{
    auto source = stepTree().getOrCreateChildWithName ("ptrn21", nullptr);
    source.setProperty ("B_C_A_R_B_a", 1, nullptr);
    stepTree().getOrCreateChildWithName ("ptrn10", nullptr);
    ProcessorEditorServices services (p);

    ZvLanePieces::applyPatternMenuResult (services, 2, 1, 2); // Paste before any Copy
    EXPECT_FALSE (node (10).hasProperty ("B_C_A_R_B_a"));
    EXPECT_EQ (p.stepCopySource, -1);

    ZvLanePieces::applyPatternMenuResult (services, 1, 2, 5);
    EXPECT_EQ (p.stepCopySource, 21);
    // Source and target are the same node here. A paste that emptied its target before reading the
    // source would lose the pattern.
    ZvLanePieces::applyPatternMenuResult (services, 2, 2, 5); // onto the copied slot
    EXPECT_EQ ((int) node (21)["B_C_A_R_B_a"], 1);
    // A copied slot is waiting at this point, so an unchanged slot 10 shows that result 0 does not
    // paste.
    ZvLanePieces::applyPatternMenuResult (services, 0, 1, 2); // dismissed
    EXPECT_FALSE (node (10).hasProperty ("B_C_A_R_B_a"));

    ZvLanePieces::applyPatternMenuResult (services, 2, 1, 2);
    EXPECT_EQ ((int) node (10)["B_C_A_R_B_a"], 1) << "pattern 21 copied onto pattern 10";
    ZvLanePieces::applyPatternMenuResult (services, 2, 1, 3);
    EXPECT_EQ ((int) node (11)["B_C_A_R_B_a"], 1) << "one Copy serves any number of Pastes";

    stepTree().getOrCreateChildWithName ("ptrn31", nullptr).setProperty ("B_C_A_R_B_a", 1, nullptr);
    ZvLanePieces::applyPatternMenuResult (services, 3, 3, 7);
    EXPECT_FALSE (node (31).hasProperty ("B_C_A_R_B_a")) << "pattern 31 cleared";
}

TEST (LanePieces, StepSliderMarksItselfPressedOnlyUnderThePointer)
{
    juce::Component row;
    juce::SharedResourcePointer<ZvCLAF_MSlider> look;
    MsliderSlider step;
    ZvLanePieces::setUpStepSlider (step, "3", *look, row, juce::Colours::white);
    EXPECT_EQ (step.getName(), "3");
    EXPECT_EQ (step.getProperties()["bgc"].toString(), "ff2d2e2f");
    EXPECT_EQ (step.findColour (juce::Slider::rotarySliderOutlineColourId), juce::Colour (0x14ffffff));
    // Both start as true, so the check passes only if the call really reports false for each.
    bool clicks = true, childClicks = true;
    step.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks);

    step.setRange (0.0, 1.0);
    step.getProperties().set ("mouseover", 1);
    // A slider's setValue notifies its listeners asynchronously by default, so the mark has to be
    // waited for. The "mouseover" property plays the pointer and must be set before the change it
    // is meant to affect.
    step.setValue (0.4);
    step.setValue (0.6);
    EXPECT_TRUE (kwt::pumpUntil ([&] { return (int) step.getProperties()["mousedown"] == 1; }, "the pressed mark"));
    step.getProperties().set ("mouseover", 0);
    // The value has to differ from 0.6: a slider sends no notification for an unchanged value, and
    // the mark is re-evaluated on a change.
    step.setValue (0.2);
    EXPECT_TRUE (kwt::pumpUntil ([&] { return (int) step.getProperties()["mousedown"] == 0; }, "the mark to clear"));
    step.setLookAndFeel (nullptr);

    AniStepButton toggle;
    juce::SharedResourcePointer<ZvCLAF_StepButton> stepLook;
    ZvLanePieces::setUpStepButton (toggle, "", *stepLook, row);
    EXPECT_EQ (toggle.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xffaeaeae));
    EXPECT_EQ (toggle.findColour (juce::TextButton::textColourOffId), juce::Colour (0xff808080));
    // stepLook is declared after the button and so is released first. Detaching here keeps the
    // button from outliving a look and feel it still refers to.
    toggle.setLookAndFeel (nullptr);
}

TEST (ModulationRing, MenuDropAndClearSetTheSourceAndItsLabel)
{
    juce::ValueTree tree ("track");
    ZvModulatableKnob knob;
    // The name "cut" is a prefix: the first ring stores its source in "cut1" and its amount in
    // "cut2". Source 0 means none.
    knob.attachToTree (tree, "cut", 0.5, { 0.0, 1.0 });
    auto& ring = knob.rings[0];
    EXPECT_EQ ((int) tree["cut1"], 0);
    EXPECT_EQ (ring.amountKnob.getProperties()["modsrc"].toString(), "-");

    // The menu: ids and texts, "Open Mod Panel" only while a source is assigned.
    auto items = [&ring]
    {
        juce::StringArray list;
        const auto menu = ring.buildSourceMenu();
        // The iterator is told to enter submenus, so nested entries are listed too. Entries with
        // id 0, such as separators, cannot be chosen and are left out.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID != 0)
                list.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);
        return list.joinIntoString (", ");
    };
    EXPECT_EQ (items(), "1 Clear, 2 Velocity, 3 Random1 Uni, 4 Random2 Bi, 5 Alternate, 6 LFO1, 7 LFO2, 8 2D LFO X1, "
                        "9 2D LFO Y1, 10 2D LFO X2, 11 2D LFO Y2, 12 S&H1, 13 S&H2, 14 Env1, 15 Env2");

    // Menu ids run one ahead of the stored source, since id 1 is Clear and stores 0. Id 7
    // therefore stores 6.
    ring.applyMenuResult (7); // "LFO2"
    EXPECT_EQ ((int) tree["cut1"], 6);
    EXPECT_EQ (ring.amountKnob.getProperties()["modsrc"].toString(), "2");
    EXPECT_EQ (ring.amountKnob.findColour (juce::Slider::trackColourId), juce::Colour (0xff3ea8fb));
    EXPECT_EQ (knob.mainKnob.getProperties()["mod1trkcolor"].toString(), "ff3ea8fb");
    EXPECT_TRUE (items().endsWith ("1000 Open Mod Panel"));

    ring.setAmount (-0.5);
    // The magnitude a is shaped as 3a^2.3 - 2a^3.3 and the sign is put back afterwards. For a =
    // 0.5 this is about 0.609 - 0.203 = 0.406, so -0.406 is expected; 0 and 1 map to themselves.
    // The tree keeps the unshaped -0.5.
    const auto expectedShape = -(3.0 * std::pow (0.5, 2.3) - 2.0 * std::pow (0.5, 3.3));
    EXPECT_TRUE (kwt::pumpUntil ([&] { return std::abs ((double) knob.mainKnob.getProperties()["Mod1"] - expectedShape) < 0.01; },
                                 "the shaped amount on the main knob"))
        << "the amount is shaped: " << (double) knob.mainKnob.getProperties()["Mod1"];
    EXPECT_NEAR ((double) tree["cut2"], -0.5, 1e-9);

    // Clearing resets the amount and the track colour along with the source, so no old depth
    // remains for the next source.
    ring.applyMenuResult (1); // "Clear"
    EXPECT_EQ ((int) tree["cut1"], 0);
    EXPECT_EQ (ring.amountKnob.getProperties()["modsrc"].toString(), "-");
    EXPECT_EQ (ring.amountKnob.getValue(), 0.0);
    EXPECT_EQ (ring.amountKnob.findColour (juce::Slider::trackColourId), juce::Colour (0x00000000));

    // Drops: accepted identifiers only.
    ring.itemDropped ({ "2dlfoy1", nullptr, {} });
    EXPECT_EQ ((int) tree["cut1"], 8);
    EXPECT_EQ (ring.amountKnob.getProperties()["modsrc"].toString(), "y1");
    EXPECT_FALSE (ring.isInterestedInDragSource ({ "lfo", nullptr, {} }));
    // Dropped directly, without asking isInterestedInDragSource first: itemDropped must itself
    // refuse an unknown identifier. Matching is case-sensitive, so "LFO1" leaves source 8 in
    // place.
    ring.itemDropped ({ "LFO1", nullptr, {} });
    EXPECT_EQ ((int) tree["cut1"], 8);
    EXPECT_EQ ((int) ring.amountKnob.getProperties()["polindex"], 0) << "without the editor's services no polarity is read";
}

TEST (ModulationRing, HoveringTheItemOfTheRingsSourcePublishesItsPosition)
{
    Zelmo2AudioProcessor processor;
    ProcessorEditorServices services (processor);
    publishHoveredModSource (&services, "lfo2", true);
    // The published position counts from 0 without an entry for none, so LFO2 is 5 here but 6 in a
    // ring's tree property. Leaving the item publishes -1.
    EXPECT_EQ ((int) processor.modSourceValue.getValue(), 5);
    publishHoveredModSource (&services, "lfo2", false);
    EXPECT_EQ (processor.modSourceValue.toString(), "-1");
    publishHoveredModSource (&services, "nothing", true);
    // An unknown name gives 14, one past the last of the 14 identifiers, and not the -1 of leaving
    // an item.
    EXPECT_EQ ((int) processor.modSourceValue.getValue(), 14);
    publishHoveredModSource (nullptr, "lfo2", true);
    EXPECT_EQ ((int) processor.modSourceValue.getValue(), 14) << "nothing without the editor's services";
}

TEST (FileRows, IconsAreRefittedOnlyWhenTheRowSizeChanges)
{
    juce::SharedResourcePointer<ZvCLAF_FileBrowserComp> look;
    // The thread is never started and the list gets no directory: the tree component exists only
    // because the draw call takes one.
    juce::TimeSliceThread thread ("rows");
    juce::DirectoryContentsList list (nullptr, thread);
    juce::FileTreeComponent tree (list);
    juce::Image image (juce::Image::ARGB, 200, 24, true);
    juce::Graphics g (image);

    // The look and feel is shared within the process, so its counter may not start at 0; only the
    // difference is checked.
    const auto before = look->iconRefits;
    for (int height : { 20, 20, 24, 24, 24 })
        look->drawFileBrowserRow (g, 200, height, {}, "kick.wav", nullptr, {}, {}, false, false, 0, tree);
    EXPECT_EQ (look->iconRefits - before, 2) << "once for 20, once for 24";
    // The box belongs to the last height drawn: for 24, its left edge of 3.6 is 0.15 of the height
    // and its width of 16.8 is 0.7 of it.
    EXPECT_NEAR (look->iconBox.getX(), 3.6f, 1e-4f);
    EXPECT_NEAR (look->iconBox.getWidth(), 16.8f, 1e-4f);
    EXPECT_TRUE (look->folderIcon.getBounds().getWidth() <= 16.81f);
}

// The grid mode's page with its real parts: the layout at the design size, the focus and names
// spread from the track column and the mixer, the grid's pattern following the pattern strip,
// the sections and commands reaching the track pages, the floating step editor, and a page built
// without its collaborators.

#include "tests/unit/DisplayRenderTools.h"
#include "tests/unit/FakeEditorServices.h"
#include "tests/unit/GridPageTestSupport.h"
#include "tests/unit/MessagePump.h"

#include "gui/dormant/GridMainPanel.h"
#include "gui/lanes/LanePanels.h"
#include "gui/step/SliceLane.h"
#include "model/MasterData.h"
#include "model/StateKeys.h"

#include <gtest/gtest.h>

namespace test_grid_main_panel
{
using grid_page_test::PeerPointer;
using message_pump::pumpUntil;
using namespace StateKeys;

/** The page at 1050 x 780 over the fake services' default tree and models. */
struct GridPage : ::testing::Test
{
    // The members are built before this body runs, so the panel exists here, and sizing it lays
    // out every part the tests measure.
    GridPage() { panel->setBounds (0, 0, 1050, 780); }

    juce::ValueTree root() { return services.getStateRoot(); }
    // Walks grid, track settings, then track t. A missing node gives an invalid tree whose
    // properties read as void, so a wrong path fails an expectation instead of crashing.
    juce::ValueTree settings (int t)
    {
        return root().getChildWithName (Node::grid).getChildWithName (Node::gridTrackSettings).getChildWithName (Node::gridTrack (t));
    }
    // Subtracting the panel's screen position gives panel coordinates, the space in which
    // PeerPointer is driven here, however deep the component is nested.
    juce::Point<float> centreOf (juce::Component& c) { return (c.getScreenBounds().getCentre() - panel->getScreenPosition()).toFloat(); }
    // Row comes first, then step. The cells are kept in page coordinates, so the centre can go
    // straight to the pointer.
    juce::Point<float> cell (int row, int step) { return panel->cells[(size_t) row].getReference (step).getCentre(); }
    // Bank and slot count from 0, and eight slots make a bank: bank 1, slot 2 is pattern 1 * 8 + 2
    // = 10. The change goes through the host parameters, as automation would, so the page hears of
    // it by its own listeners.
    void setPattern (int bank, int slot)
    {
        auto& parameters = services.getParameters();
        for (auto [id, value] : { std::pair<juce::String, int> { Param::patternBank, bank }, { Param::patternSlot, slot } })
        {
            // The parameter takes a normalised value, hence convertTo0to1. A failed assertion
            // leaves only this helper; the calling test goes on.
            auto* p = parameters.getParameter (id);
            ASSERT_NE (p, nullptr) << id;
            p->setValueNotifyingHost (p->convertTo0to1 ((float) value));
        }
    }

    // Declared before the panel so that it is built first and destroyed last: the panel is handed
    // its tree, parameters and master data.
    FakeEditorServices services;
    // Held by pointer so that a test can drop the page early and build another over the same
    // services.
    std::unique_ptr<GridMainPanel> panel =
        std::make_unique<GridMainPanel> (services.getStateRoot(), services.getParameters(), &services.getMasterData(), &services);
};

TEST_F (GridPage, ThePartsTakeTheirPlacesAtTheDesignSize)
{
    EXPECT_EQ (panel->patternPanel.getBounds(), juce::Rectangle<int> (6, 6, 1038, 21));
    EXPECT_EQ (panel->trackSettings.getBounds(), juce::Rectangle<int> (6, 31, 226, 445));
    // Background, blocks and LEDs are three layers over one rectangle; a different size for one of
    // them would shift its drawing against the others.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &panel->grid, &panel->gridBackground, &panel->stepLeds })
        EXPECT_EQ (c->getBounds(), juce::Rectangle<int> (235, 31, 807, 445));
    EXPECT_EQ (panel->trackPages.getBounds(), juce::Rectangle<int> (13, 487, 1023, 115));
    EXPECT_EQ (panel->masterPanel.getBounds(), juce::Rectangle<int> (1, 616, 1048, 162));
    // The hidden modulation pages already have their bounds, nearly the same as the master band's,
    // so swapping the two needs only a change of visibility.
    EXPECT_EQ (panel->modulationPanel.getBounds(), juce::Rectangle<int> (3, 616, 1046, 162));
    EXPECT_TRUE (panel->masterPanel.isVisible());
    EXPECT_FALSE (panel->modulationPanel.isVisible());

    const auto first = panel->cells[0].getReference (0), last = panel->cells[15].getReference (31);
    // The cells keep their fractions: 807.48 / 32 is about 25.23. The integer bounds above are
    // rounded, so the test allows small tolerances and measures the last cell's right edge to
    // catch an error that adds up over 32 steps.
    EXPECT_NEAR (first.getWidth(), 25.23, 0.01);
    EXPECT_NEAR (first.getHeight(), 27.80, 0.01);
    EXPECT_NEAR (first.getX(), 235.42, 0.01);
    EXPECT_NEAR (first.getY(), 31.38, 0.01);
    EXPECT_NEAR (last.getRight(), first.getX() + 807.48, 0.05);
    EXPECT_EQ (panel->intCells[3].getReference (4), panel->cells[3].getReference (4).toNearestInt());

    ASSERT_EQ (panel->trackPages.getNumTabs(), 16);
    for (int t = 0; t < 16; ++t)
    {
        EXPECT_EQ (panel->trackPages.getTabContentComponent (t), panel->trackPage (t));
        EXPECT_EQ (panel->trackPage (t)->trackIndex, t);
    }
    // One past the last track gives null, so callers have to check the result.
    EXPECT_EQ (panel->trackPage (16), nullptr);

    // The grid's blocks sit over the page's cells.
    PeerPointer pointer (*panel);
    // A click draws a block of one step, described as start_length: "10_1". Mapping the block back
    // into the panel proves that the grid's own coordinates and the page's cells agree.
    pointer.click (cell (4, 10));
    ASSERT_EQ (panel->grid.describeRow (4), juce::StringArray ({ "10_1" }));
    const auto* block = panel->grid.blocks[4].getFirst();
    EXPECT_TRUE (panel->getLocalArea (block, block->getLocalBounds()).toFloat().contains (cell (4, 10)));
}

TEST_F (GridPage, TheFocusedTrackSpreadsOverThePage)
{
    // A name button's press focuses its track everywhere.
    PeerPointer pointer (*panel);
    pointer.click (centreOf (panel->trackSettings.unit (4).nameButton));
    // The focused track is a property of the settings node that holds all the tracks, so it is
    // read from the parent of track 0's node.
    EXPECT_EQ ((int) settings (0).getParent()[Grid::focusTrack], 4);
    EXPECT_EQ (panel->trackPages.getCurrentTabIndex(), 4);
    for (int t = 0; t < 16; ++t)
    {
        EXPECT_EQ (panel->trackSettings.unit (t).nameButton.button.getToggleState(), t == 4) << t;
        EXPECT_EQ (panel->masterPanel.mixer.strips[t]->trackButton.getToggleState(), t == 4) << t;
    }

    // A mixer strip's track button focuses the column alone.
    pointer.click (centreOf (panel->masterPanel.mixer.strips[7]->trackButton));
    EXPECT_TRUE (panel->trackSettings.unit (7).nameButton.button.getToggleState());
    EXPECT_FALSE (panel->trackSettings.unit (4).nameButton.button.getToggleState());
    // The track page is still the one of the name button's press, which tells this narrower focus
    // from the full one.
    EXPECT_EQ (panel->trackPages.getCurrentTabIndex(), 4);

    // Drawing on a row focuses that track once the grid has written its blocks.
    pointer.stroke (cell (11, 2), cell (11, 5));
    // The focus call comes with the grid's delayed write and not with the release, so the test has
    // to run the message loop before it looks.
    EXPECT_TRUE (pumpUntil ([this] { return panel->trackPages.getCurrentTabIndex() == 11; })) << "the grid's write";
    EXPECT_TRUE (panel->trackSettings.unit (11).nameButton.button.getToggleState());

    // Numbers that are no track change nothing.
    for (int hostile : { -1, 16, 1 << 30 })
    {
        panel->setFocusedTrack (hostile);
        panel->focusTrackPage (hostile);
        EXPECT_EQ (panel->trackPages.getCurrentTabIndex(), 11);
    }
}

TEST_F (GridPage, ANewTrackNameReachesTheStripTheSendsAndTheTrackPage)
{
    panel->trackSettings.unit (3).nameButton.setTrackName ("Kick");
    EXPECT_EQ (settings (3)[Grid::trackName].toString(), "Kick");
    EXPECT_EQ (panel->masterPanel.mixer.strips[3]->trackButton.getButtonText(), "Kick");
    EXPECT_EQ (panel->masterPanel.sendDelay.sendPanel.sendKnobs[3].getName(), "Kick");
    EXPECT_EQ (panel->masterPanel.sendReverb.sendPanel.sendKnobs[3].getName(), "Kick");
    EXPECT_EQ (panel->trackPage (3)->getProperties()[Grid::trackName].toString(), "Kick");
    // The name is stored on the track page at once, but its label changes only when a posted
    // command arrives, hence the wait here and not above.
    EXPECT_TRUE (pumpUntil ([this] { return panel->trackPage (3)->trackNameLabel.getText() == "Kick"; })) << "command 1000";
    EXPECT_EQ (panel->trackPage (2)->trackNameLabel.getText(), Grid::trackNameDefault (2));
    // Track 16 does not exist; there is nothing to compare, and the call only has to return
    // without harm.
    panel->setTrackName ("nowhere", 16);
}

TEST_F (GridPage, TheOtherTrackPagesFollowASection)
{
    // The first argument is the track the change came from, which is skipped because it is already
    // where the user put it; the second is the section.
    panel->syncTrackPageSections (5, 1);
    EXPECT_TRUE (pumpUntil (
        [this]
        {
            for (int t = 0; t < 16; ++t)
                if (t != 5 && panel->trackPage (t)->pages.getCurrentTabIndex() != 1)
                    return false;
            return true;
        }))
        << "command 3001 on the fifteen other pages";
    EXPECT_EQ (panel->trackPage (5)->pages.getCurrentTabIndex(), 0);

    // A section that is none shows the nearest one.
    panel->syncTrackPageSections (0, 7);
    EXPECT_TRUE (pumpUntil ([this] { return panel->trackPage (5)->pages.getCurrentTabIndex() == 1; })) << "command 3001 to page 5";
    // Section -9 is limited to 0, and -3 matches no track, so no page is skipped. Page 0 still
    // stands on section 1 from the first call, so its return to 0 shows that it was reached.
    panel->syncTrackPageSections (-3, -9);
    EXPECT_TRUE (pumpUntil ([this] { return panel->trackPage (0)->pages.getCurrentTabIndex() == 0; })) << "command 3000 to page 0";
}

TEST_F (GridPage, TheGridFollowsThePatternStrip)
{
    auto patterns = root().getChildWithName (Node::grid).getChildWithName (Node::gridPatterns);
    // The value reads row_start_length: row 6, steps 3 and 4. It is stored while pattern 0 shows,
    // so the blocks can appear only through the pattern change.
    patterns.getOrCreateChildWithName (Node::gridPattern (10), nullptr).setProperty (Grid::noteBlock (1), "6_3_2", nullptr);
    // Opened before the change, to prove that an editor already on screen moves to the new pattern
    // too.
    panel->openStepEditor (2, { 0, 100, 10, 10 });
    ASSERT_NE (panel->stepEditor, nullptr);
    EXPECT_EQ (panel->stepEditor->pattern, 0);

    setPattern (1, 2);
    EXPECT_TRUE (pumpUntil ([this] { return panel->getCurrentGridPattern() == 10; })) << "the strip showing bank B slot 3";
    // The strip's number and the grid's blocks are waited for separately, so the test does not
    // rely on both changing in the same message. A stored length of 2 comes back as two blocks of
    // one step.
    EXPECT_TRUE (pumpUntil ([this] { return panel->grid.describeRow (6).size() == 2; })) << "the grid reading pattern 11's blocks";
    EXPECT_EQ (panel->grid.describeRow (6), juce::StringArray ({ "3_1", "4_1" }));
    EXPECT_EQ (panel->stepEditor->pattern, 10);

    // The track units rebind to the pattern's own node.
    panel->trackSettings.unit (6).lastStepSlider.setValue (9.0, juce::sendNotificationSync);
    const auto steps = root().getChildWithName (Node::grid).getChildWithName (Node::gridSteps).getChildWithName (Node::gridTrack (6));
    EXPECT_EQ ((int) steps.getChildWithName (Node::gridTrackPattern (10))[Grid::patternSetting (6, 'a')], 9);

    // The popup's track actions run on the grid's row.
    panel->trackSettings.unit (6).applyPopupAction (6, 3);
    EXPECT_EQ (panel->grid.describeRow (6), juce::StringArray ({ "4_1", "5_1" }));
    panel->trackSettings.unit (6).applyPopupAction (6, 1);
    EXPECT_TRUE (panel->grid.describeRow (6).isEmpty());
}

TEST_F (GridPage, TheStepEditorHangsBelowItsAnchorAndStaysOwnedWhenClosed)
{
    // The unit's step-editor button opens it below the unit.
    PeerPointer pointer (*panel);
    auto& unit = panel->trackSettings.unit (5);
    pointer.click (centreOf (unit.buttons[2]));
    ASSERT_NE (panel->stepEditor, nullptr);
    auto* editor = panel->stepEditor.get();
    EXPECT_EQ (editor->track, 5);
    EXPECT_EQ (editor->getParentComponent(), panel.get());
    // The last child is drawn on top, so the editor covers the parts it hangs over.
    EXPECT_EQ (panel->getChildren().getLast(), editor);
    const auto anchor = panel->getLocalArea (&unit, unit.getLocalBounds());
    // The right edge keeps 4 pixels from the page's: 1050 - 4 - 1016 = 30. The top is 2 pixels
    // below the unit.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (30, anchor.getBottom() + 2, 1016, 222));
    ASSERT_NE (panel->editorShadow, nullptr);

    // Its close button takes it away; it stays owned; twice is harmless.
    pointer.click (centreOf (editor->closeButton));
    // Closing only detaches the editor. The page's pointer still holds the same object, so this
    // raw pointer stays valid until another editor is opened.
    EXPECT_EQ (editor->getParentComponent(), nullptr);
    EXPECT_EQ (panel->stepEditor.get(), editor);
    panel->closeStepEditor();
    panel->closeStepEditor();

    // Opening another replaces it.
    juce::Component::SafePointer<GridStepEditPanel> old (editor);
    panel->openStepEditor (9, { 0, 40, 10, 10 });
    EXPECT_EQ (old.getComponent(), nullptr);
    EXPECT_EQ (panel->stepEditor->track, 9);

    struct Case
    {
        int width, x, w;
    };
    // The width is the smaller of 1016 and the page width less 4, never below 0, and x is what
    // remains on the left: 800 gives 796 at 0, 1400 gives 1400 - 4 - 1016 = 380, and 3 gives an
    // empty editor. The top is 40 + 10 + 2 = 52.
    for (auto c : { Case { 800, 0, 796 }, Case { 1400, 380, 1016 }, Case { 3, 0, 0 } })
    {
        panel->setSize (c.width, 780);
        panel->openStepEditor (1, { 0, 40, 10, 10 });
        EXPECT_EQ (panel->stepEditor->getBounds(), juce::Rectangle<int> (c.x, 52, c.w, 222)) << c.width;
    }
    // A track that is none leaves the editor for track 1 in place.
    panel->openStepEditor (16, { 0, 40, 10, 10 });
    EXPECT_EQ (panel->stepEditor->track, 1);
}

TEST_F (GridPage, TheBottomBandSwapsForTheModulationPages)
{
    auto& modulation = panel->modulationPanel;
    auto tabOf = [&modulation] (int t) { return modulation.trackPanels[(size_t) t]->pages.getCurrentTabIndex(); };
    bool drained = false;
    // Messages are delivered in the order they were posted, so once this callback has run, the
    // commands posted before it have arrived. That also allows a check that something did not
    // happen, for which there is no condition to wait on. The flag is reset because the lambda is
    // used several times.
    auto drain = [&drained]
    {
        drained = false;
        juce::MessageManager::callAsync ([&drained] { drained = true; });
        return pumpUntil ([&drained] { return drained; });
    };

    // Hiding: the master band shows, the track's modulation page still turns to the tab, and the
    // track page's modulation button is left alone.
    panel->showTrackPage (false, 3, 2);
    EXPECT_FALSE (modulation.isVisible());
    EXPECT_TRUE (panel->masterPanel.isVisible());
    EXPECT_EQ (modulation.pages.getCurrentTabIndex(), 3);
    ASSERT_TRUE (drain()) << "the posted commands";
    EXPECT_EQ (tabOf (3), 2);
    EXPECT_FALSE (panel->trackPage (0)->modPageButton.getToggleState());

    // Showing: the modulation pages take the band, and the shown track page's button turns on.
    panel->setFocusedTrack (2);
    EXPECT_EQ (modulation.pages.getCurrentTabIndex(), 2);
    panel->showTrackPage (true, 2, 4);
    EXPECT_TRUE (modulation.isVisible());
    EXPECT_FALSE (panel->masterPanel.isVisible());
    ASSERT_TRUE (drain()) << "the posted commands";
    EXPECT_EQ (tabOf (2), 4);
    EXPECT_TRUE (panel->trackPage (2)->modPageButton.getToggleState());

    // A tab number that is none turns to the nearest tab; a track that is none changes nothing.
    panel->showTrackPage (true, 2, 77);
    ASSERT_TRUE (drain()) << "the posted commands";
    EXPECT_EQ (tabOf (2), 4);
    // The call asks to hide, so the pages still being visible shows that the bad track number
    // stopped it before the swap.
    panel->showTrackPage (false, 99, 0);
    EXPECT_TRUE (modulation.isVisible());

    // The track page's own button hides the modulation pages again, through the page.
    PeerPointer pointer (*panel);
    // The button is on from the call above, so this click turns it off and the next turns it on
    // again; both take effect within the click.
    pointer.click (centreOf (panel->trackPage (2)->modPageButton));
    EXPECT_FALSE (modulation.isVisible());
    EXPECT_TRUE (panel->masterPanel.isVisible());
    pointer.click (centreOf (panel->trackPage (2)->modPageButton));
    EXPECT_TRUE (modulation.isVisible());
}

TEST_F (GridPage, TheLiveStripsCallsReachThePage)
{
    // A modulation ring of a track page: "Open Mod Panel" with a sample-and-hold source opens
    // the track's modulation page on its sample-and-hold tab.
    std::function<FxModKnob*(juce::Component&)> firstRing = [&firstRing] (juce::Component& c) -> FxModKnob*
    {
        // The component itself is tested before its children, so the search goes depth first and
        // returns the first ring in child order, or null when a branch has none.
        if (auto* ring = dynamic_cast<FxModKnob*> (&c))
            return ring;
        for (auto* child : c.getChildren())
            if (auto* ring = firstRing (*child))
                return ring;
        return nullptr;
    };
    panel->setFocusedTrack (2);
    auto* ring = firstRing (*panel->trackPage (2));
    ASSERT_NE (ring, nullptr);
    EXPECT_EQ (ring->trackIndex, 2);
    // Set silently, so that only the menu result below can open the modulation pages. Source 11
    // leads to tab 3.
    ring->sourceSlider.setValue (11.0, juce::dontSendNotification);
    ring->applyMenuResult (1000);
    EXPECT_TRUE (panel->modulationPanel.isVisible());
    EXPECT_FALSE (panel->masterPanel.isVisible());
    EXPECT_TRUE (pumpUntil ([this] { return panel->modulationPanel.trackPanels[2]->pages.getCurrentTabIndex() == 3; })) << "tab 3";

    // A slice dropped on a step slot focuses the slot's track.
    SliceLane_StepSamplePanel slot (6, services, LanePanels::factory());
    // The slot lives on the stack and the page does not own it, so it is taken out again at the
    // end of the test.
    panel->addAndMakeVisible (slot);
    slot.setStateTree (root());
    // Stands in for the dragged slice: the slot reads the drag source's properties, so a plain
    // component carrying them is enough.
    juce::Component region;
    region.getProperties().set ("slu", 2);
    region.getProperties().set ("slp1", 0.25);
    region.getProperties().set ("slp2", 0.5);
    // The slot's own trackIndex is compared afterwards, because that is the number it must pass to
    // the page.
    slot.itemDropped ({ "slice", &region, { 4, 4 } });
    EXPECT_EQ (panel->trackPages.getCurrentTabIndex(), slot.trackIndex);
    EXPECT_TRUE (panel->trackSettings.unit (slot.trackIndex).nameButton.button.getToggleState());
    panel->removeChildComponent (&slot);
}

TEST_F (GridPage, APageBuiltWithoutItsCollaboratorsStillWorks)
{
    // The fixture's page goes first, so that the bare one is the only page listening to the shared
    // parameters.
    panel.reset();
    // An invalid tree, no master data and no services; only the parameters are real. Most calls
    // below have no expectation, since getting through them is the test.
    GridMainPanel bare ({}, services.getParameters(), nullptr, nullptr);
    bare.setBounds (0, 0, 1050, 780);
    bare.refreshPattern();
    bare.setFocusedTrack (3);
    bare.setTrackName ("x", 3);
    bare.syncTrackPageSections (3, 1);
    bare.refreshTrackPage (3);
    bare.applyTrackAction (0, 15, 3);
    bare.showTrackPage (true, 3, 2);
    bare.openStepEditor (3, { 0, 10, 10, 10 });
    ASSERT_NE (bare.stepEditor, nullptr);
    bare.closeStepEditor();
    bool later = false;
    // The calls above leave posted commands and a timed refresh behind. Waiting 350 ms lets them
    // run while the bare page is alive, so a missing collaborator in a late callback shows up here
    // too.
    juce::Timer::callAfterDelay (350, [&later] { later = true; });
    EXPECT_TRUE (pumpUntil ([&later] { return later; })) << "the posted commands and the editor's refresh";
}

TEST_F (GridPage, ThePicture)
{
    auto patterns = root().getChildWithName (Node::grid).getChildWithName (Node::gridPatterns);
    // Row 0, steps 0 to 3; the next value fills row 5, steps 12 to 14. Both go into the node of
    // pattern 0, the one on show, and refreshPattern makes the page read them.
    patterns.getOrCreateChildWithName (Node::gridPattern (0), nullptr).setProperty (Grid::noteBlock (1), "0_0_4", nullptr);
    patterns.getOrCreateChildWithName (Node::gridPattern (0), nullptr).setProperty (Grid::noteBlock (2), "5_12_3", nullptr);
    panel->refreshPattern();
    auto& record = services.getMasterData().gridStepDisplay;
    // The step is stored before the flag that announces it. Index 9 is the row called track 10 in
    // the message below.
    record.currentSteps[9] = 20;
    record.newStep = true;
    panel->setVisible (true);
    // A component counts as showing only when it is visible and in a window, so the page gets one
    // before the LED is awaited.
    panel->addToDesktop (0);
    EXPECT_TRUE (pumpUntil ([this] { return ! panel->stepLeds.leds.getPath().isEmpty(); })) << "the LED of track 10";

    const auto image = display_render::render (*panel, "grid-page");
    // One point inside the first block, one on the lit step, and one in the same row with neither
    // block nor LED.
    const auto blockCell = cell (0, 1).toInt(), ledCell = cell (9, 20).toInt(), emptyCell = cell (9, 16).toInt();
    EXPECT_TRUE (display_render::shows (image, blockCell.x, blockCell.y, juce::Colour (0xffa2a2a2)));
    EXPECT_TRUE (display_render::shows (image, emptyCell.x, emptyCell.y, juce::Colour (0xff1d1d1d)));
    // The LED colour is laid over the cell's own shade, so the expected pixel is their blend. Step
    // 20's cell is 0xff252525, not the 0xff1d1d1d of step 16.
    EXPECT_TRUE (display_render::shows (image, ledCell.x, ledCell.y,
                                        juce::Colour (0xff252525).overlaidWith (juce::Colour (GridLedPanel::ledColour))));
    panel->removeFromDesktop();
}
}

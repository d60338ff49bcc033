// The live strips' calls into a grid page: the pattern strip after a pattern change, a modulation
// ring's "Open Mod Panel", a slice dropped on a step slot, each reaching a grid page above it and
// doing nothing without one; and the live editor, which builds no grid page nor any of its parts.

#include "tests/unit/FakeEditorServices.h"
#include "tests/unit/GridPageTestSupport.h"
#include "tests/unit/MessagePump.h"
#include "tests/unit/StepPageFixture.h"

#include "gui/dormant/GridMainPanel.h"
#include "gui/dormant/GridStepEditor.h"
#include "gui/dormant/ModPageFrame.h"
#include "gui/dormant/SamplerPanel.h"
#include "gui/lanes/LanePanels.h"
#include "gui/lanes/StepFxPanels.h"
#include "gui/lanes/TrackFxPages.h"
#include "gui/step/PatternPanel.h"
#include "gui/step/SliceLane.h"
#include "model/StateKeys.h"

#include <gtest/gtest.h>

namespace test_grid_hooks
{
using grid_page_test::RecordingGridPage;
using message_pump::pumpUntil;
using namespace StateKeys;

// Takes the parameter's plain value and converts it, since setValueNotifyingHost expects 0 to 1.
// The ASSERT leaves just this helper when the id is unknown; the calling test runs on and fails at
// its next wait or comparison.
static void setParameter (juce::AudioProcessorValueTreeState& parameters, const juce::String& id, int value)
{
    auto* p = parameters.getParameter (id);
    ASSERT_NE (p, nullptr) << id;
    p->setValueNotifyingHost (p->convertTo0to1 ((float) value));
}

TEST (GridHooks, ThePatternStripTellsTheGridPageOfEachPatternChange)
{
    FakeEditorServices services;
    RecordingGridPage page;
    GridPatternPanel strip (&services.getMasterData(), &services);
    page.addAndMakeVisible (strip);
    strip.attachToParameters (services.getParameters());
    // The count is checked before any parameter moves, so this one entry comes from attaching.
    EXPECT_EQ (page.log.size(), 1);
    EXPECT_TRUE (page.log.contains ("refreshPattern")) << "binding tells the page too";

    // The log is emptied before a change, otherwise the entry from the step before would end the
    // wait at once. The strip may follow later on the message thread, hence the pumping.
    page.log.clear();
    setParameter (services.getParameters(), Param::patternSlot, 5);
    EXPECT_TRUE (pumpUntil ([&page] { return page.log.contains ("refreshPattern"); })) << "the slot change";
    EXPECT_EQ (strip.getCurrentPatternIndex(), 5);
    page.log.clear();
    setParameter (services.getParameters(), Param::patternBank, 2);
    EXPECT_TRUE (pumpUntil ([&page] { return page.log.contains ("refreshPattern"); })) << "the bank change";
    // The slot stays at 5 when the bank changes: 2 x 8 + 5 = 21.
    EXPECT_EQ (strip.getCurrentPatternIndex(), 21);

    // Without a grid page the strip changes pattern all the same.
    GridPatternPanel loose (&services.getMasterData(), &services);
    // This strip shares its parameters with the first one, so bank 2 is still set and slot 1 makes
    // 16 + 1 = 17.
    loose.attachToParameters (services.getParameters());
    setParameter (services.getParameters(), Param::patternSlot, 1);
    EXPECT_TRUE (pumpUntil ([&loose] { return loose.getCurrentPatternIndex() == 17; })) << "the loose strip following";
}

TEST (GridHooks, OpenModPanelShowsTheSourceGroupsPage)
{
    struct Case
    {
        int source, page;
    };
    // The cases take both ends of the source groups 1-4, 5-6, 7-10, 11-12 and 13-14. Values
    // outside 1 to 14, negative ones included, fall back to page 0.
    for (auto c : { Case { 1, 0 }, Case { 4, 0 }, Case { 5, 1 }, Case { 6, 1 }, Case { 7, 2 }, Case { 10, 2 }, Case { 11, 3 },
                    Case { 12, 3 }, Case { 13, 4 }, Case { 14, 4 }, Case { 0, 0 }, Case { 15, 0 }, Case { -3, 0 } })
        EXPECT_EQ (FxModKnob::modulationPageOfSource (c.source), c.page) << c.source;

    RecordingGridPage page;
    FxModKnob ring;
    page.addAndMakeVisible (ring);
    ring.trackIndex = 3;
    ring.sourceSlider.setRange (0.0, 14.0, 1.0);
    // Set without notification, so that the logged call can be put down to the menu entry. Source
    // 8 belongs to the group 7-10, which is page 2.
    ring.sourceSlider.setValue (8.0, juce::dontSendNotification);
    ring.applyMenuResult (1000);
    // In the logged call 3 is the ring's trackIndex and the last 2 is the page of source 8.
    EXPECT_EQ (page.log, juce::StringArray ({ "showTrackPage 1 3 2" }));
    EXPECT_EQ (ring.sourceSlider.getValue(), 8.0) << "the entry changes no source";

    // No source assigned: nothing to open.
    page.log.clear();
    // modulationPageOfSource answers 0 for source 0 as well as for source 1, so the page number
    // cannot tell that nothing is assigned. The empty log shows that the menu entry looks at the
    // source itself.
    ring.sourceSlider.setValue (0.0, juce::dontSendNotification);
    ring.applyMenuResult (1000);
    EXPECT_TRUE (page.log.isEmpty());

    // Without a grid page the entry does nothing.
    FxModKnob loose;
    loose.sourceSlider.setRange (0.0, 14.0, 1.0);
    loose.sourceSlider.setValue (5.0, juce::dontSendNotification);
    loose.applyMenuResult (1000);
    EXPECT_EQ (loose.sourceSlider.getValue(), 5.0);
}

TEST (GridHooks, ASliceDroppedOnAStepSlotFocusesItsTrack)
{
    FakeEditorServices services;
    RecordingGridPage page;
    SliceLane_StepSamplePanel slot (6, services, LanePanels::factory());
    page.addAndMakeVisible (slot);
    // The slot gets its state tree before the drop, as the slice is dropped on a slot already
    // bound to the state.
    slot.setStateTree (services.getStateRoot());
    // Stands in for the dragged slice: the drop receives it as the source component, with the
    // slice described by its properties. The drop handler is called directly, without a mouse
    // drag.
    juce::Component region;
    region.getProperties().set ("slu", 2);
    region.getProperties().set ("slp1", 0.25);
    region.getProperties().set ("slp2", 0.5);
    slot.itemDropped ({ "slice", &region, { 4, 4 } });
    EXPECT_TRUE (slot.showsSlice());
    // The expected track is read from the slot, so the test does not depend on how the
    // constructor's 6 maps to a track.
    EXPECT_EQ (page.log, juce::StringArray ({ "setFocusedTrack " + juce::String (slot.trackIndex) }));
}

//==================================================================================================
/** The dormant grid classes found in a component tree, by name. */
static void findDormantParts (juce::Component& c, juce::StringArray& found)
{
    // The first match gives the name, so the two general kinds, GridPageLink and
    // GridTrackPageHost, come last: a panel that is also one of them is still reported under its
    // own class.
    const auto* kind = dynamic_cast<GridMainPanel*> (&c) != nullptr          ? "GridMainPanel"
                       : dynamic_cast<SamplerPanel*> (&c) != nullptr         ? "SamplerPanel"
                       : dynamic_cast<GridModeModMainPanel*> (&c) != nullptr ? "GridModeModMainPanel"
                       : dynamic_cast<GridStepEditPanel*> (&c) != nullptr    ? "GridStepEditPanel"
                       : dynamic_cast<FxPanel*> (&c) != nullptr              ? "FxPanel"
                       : dynamic_cast<StepMode_TrackFX*> (&c) != nullptr     ? "StepMode_TrackFX"
                       : dynamic_cast<GridPageLink*> (&c) != nullptr         ? "a grid page"
                       : dynamic_cast<GridTrackPageHost*> (&c) != nullptr    ? "a track page host"
                                                                             : nullptr;
    if (kind != nullptr)
        found.addIfNotAlreadyThere (kind);
    // The walk goes on below a match, so parts nested in a found page are listed too. getChildren
    // includes hidden components, which means a panel that was built but never shown is still
    // found.
    for (auto* child : c.getChildren())
        findDormantParts (*child, found);
}

// The counterpart of the live editor test, which passes on an empty list: here the same search
// must find something, or that emptiness would prove nothing.
TEST (GridHooks, TheSearchFindsTheGridPagesParts)
{
    FakeEditorServices services;
    GridMainPanel page (services.getStateRoot(), services.getParameters(), &services.getMasterData(), &services);
    page.setBounds (0, 0, 1050, 780);
    // Called before the search because GridStepEditPanel is among the parts expected below.
    page.openStepEditor (0, { 0, 40, 10, 10 });
    juce::StringArray found;
    findDormantParts (page, found);
    EXPECT_TRUE (found.contains ("GridMainPanel"));
    EXPECT_TRUE (found.contains ("SamplerPanel"));
    EXPECT_TRUE (found.contains ("GridModeModMainPanel"));
    EXPECT_TRUE (found.contains ("GridStepEditPanel"));
}

/** The live editor, open over a processor. */
struct GridLiveEditor : step_page_fixture::StepPageFixture
{};

TEST_F (GridLiveEditor, BuildsNoGridPageNorAnyOfItsParts)
{
    juce::StringArray found;
    findDormantParts (*editor, found);
    // Windows placed on the desktop are not children of the editor, so the walk from the editor
    // would miss them.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        findDormantParts (*juce::Desktop::getInstance().getComponent (i), found);
    EXPECT_TRUE (found.isEmpty()) << found.joinIntoString (", ");

    // The grid's part of the state is as a processor without an editor holds it: no grid part
    // wrote its defaults or made its pattern nodes.
    Zelmo2AudioProcessor fresh;
    // isEquivalentTo compares types, properties and children by content. The == operator would ask
    // whether both handles share one node, which two processors' trees do not.
    EXPECT_TRUE (processor.stateRoot.getChildWithName (Node::grid).isEquivalentTo (fresh.stateRoot.getChildWithName (Node::grid)));
}
}

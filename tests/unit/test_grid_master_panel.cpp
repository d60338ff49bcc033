// The grid page's bottom band: the section buttons and their hidden slider, the four pages, the
// grid mixer's sixteen strips (named from the track settings, otherwise unbound) and the strip's
// track button reaching the grid page.

#include "tests/unit/DisplayRenderTools.h"
#include "tests/unit/FakeEditorServices.h"
#include "tests/unit/GridPageTestSupport.h"
#include "tests/unit/MessagePump.h"

#include "gui/dormant/GridMasterPanel.h"
#include "model/StateKeys.h"

#include <gtest/gtest.h>

namespace test_grid_master_panel
{
using grid_page_test::PeerPointer;
using grid_page_test::RecordingGridPage;
using message_pump::pumpUntil;
using namespace StateKeys;

/** The band at the size the grid page gives it, on a stand-in grid page. */
struct GridMasterBand : ::testing::Test
{
    GridMasterBand()
    {
        page.setSize (1050, 780);
        page.addAndMakeVisible (band);
        band.setBounds (1, 616, 1048, 162);
        band.setStateTree (services.getStateRoot());
    }
    juce::Point<float> centreOf (juce::Component& c) { return (c.getScreenBounds().getCentre() - page.getScreenPosition()).toFloat(); }

    FakeEditorServices services;
    RecordingGridPage page;
    MasterPanel band { services.getParameters(), &services.getMasterData() };
};

TEST_F (GridMasterBand, TheSelectorAndThePagesTakeTheirPlaces)
{
    EXPECT_EQ (band.selector.getBounds(), juce::Rectangle<int> (7, 25, 47, 112));
    EXPECT_EQ (band.pages.getBounds(), juce::Rectangle<int> (63, 1, 984, 160));
    const juce::Rectangle<int> buttons[] = { { 0, 2, 46, 19 }, { 0, 32, 46, 19 }, { 0, 62, 46, 19 }, { 0, 92, 46, 19 } };
    const char* texts[] = { "MIXER", "DELAY", "REVERB", "MFX" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (band.selector.buttons[(size_t) i].getBounds(), buttons[i]) << i;
        EXPECT_EQ (band.selector.buttons[(size_t) i].getButtonText(), texts[i]);
        EXPECT_EQ ((int) band.selector.buttons[(size_t) i].getProperties()["index"], i);
    }
    EXPECT_EQ (band.pages.getNumTabs(), 4);
    EXPECT_EQ (band.pages.getTabContentComponent (MasterPanel::mixerPage), &band.mixer);
    EXPECT_EQ (band.pages.getTabContentComponent (MasterPanel::sendDelayPage), &band.sendDelay);
    EXPECT_EQ (band.pages.getTabContentComponent (MasterPanel::sendReverbPage), &band.sendReverb);
    EXPECT_EQ (band.pages.getTabContentComponent (MasterPanel::masterEffectPage), &band.masterEffects);
    EXPECT_EQ (band.pages.getCurrentTabIndex(), 0);
    EXPECT_TRUE (band.mixer.isShowing() || band.mixer.isVisible());

    // Sixteen strips, one per grid track, side by side.
    ASSERT_EQ (band.mixer.strips.size(), 16);
    for (int t = 0; t < 16; ++t)
    {
        EXPECT_EQ (band.mixer.strips[t]->trackIndex, t);
        EXPECT_EQ (band.mixer.strips[t]->trackButton.getButtonText(), Grid::trackNameDefault (t));
    }
    EXPECT_LT (band.mixer.strips[0]->getRight(), band.mixer.strips[1]->getX() + 1);
    EXPECT_LE (band.mixer.strips[15]->getRight(), band.mixer.getWidth());
    EXPECT_EQ (band.mixer.stripOfTrack (16), nullptr);
    EXPECT_EQ (band.mixer.stripOfTrack (-1), nullptr);
}

TEST_F (GridMasterBand, ASectionButtonShowsItsPageAndTheSliderFollowsOnlyInRange)
{
    PeerPointer pointer (page);
    pointer.click (centreOf (band.selector.buttons[2]));
    EXPECT_EQ (band.selector.currentSection, 2);
    EXPECT_EQ (band.selector.sectionSlider.getValue(), 2.0);
    EXPECT_EQ (band.pages.getCurrentTabIndex(), 2);
    EXPECT_FALSE (band.selector.buttons[0].getToggleState());

    // The button of the current section changes nothing.
    pointer.click (centreOf (band.selector.buttons[2]));
    EXPECT_TRUE (band.selector.buttons[2].getToggleState());
    EXPECT_EQ (band.pages.getCurrentTabIndex(), 2);

    // A change from elsewhere turns the button on 100 ms later, and leaves the page.
    band.selector.sectionSlider.setValue (3.0, juce::sendNotificationSync);
    EXPECT_TRUE (pumpUntil ([this] { return band.selector.buttons[3].getToggleState(); })) << "the MFX button";
    EXPECT_EQ (band.selector.currentSection, 3);
    EXPECT_EQ (band.pages.getCurrentTabIndex(), 2);
    band.showSelectedPage();
    EXPECT_EQ (band.pages.getCurrentTabIndex(), 3);

    // Each section's button shows its page.
    for (int section : { 0, 1, 2, 3 })
    {
        pointer.click (centreOf (band.selector.buttons[(size_t) section]));
        EXPECT_EQ (band.pages.getCurrentTabIndex(), section);
        EXPECT_TRUE (band.pages.getCurrentContentComponent()->isVisible());
        EXPECT_EQ (band.selector.sectionSlider.getValue(), (double) section);
    }

    // Out of range values reach only the four buttons there are.
    for (double hostile : { 7.0, -5.0, 1.0e9 })
    {
        band.selector.sectionSlider.setValue (hostile, juce::sendNotificationSync);
        band.selector.timerCallback (MasterPanelSelButton::followTimer);
        EXPECT_GE (band.selector.currentSection, 0);
        EXPECT_LE (band.selector.currentSection, 3);
        band.showSelectedPage();
        EXPECT_GE (band.pages.getCurrentTabIndex(), 0);
        EXPECT_LE (band.pages.getCurrentTabIndex(), 3);
    }

    // Without a band around it a click records the section and switches nothing.
    MasterPanelSelButton loose;
    loose.setBounds (0, 0, 47, 112);
    loose.buttons[1].setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (loose.currentSection, 1);
    EXPECT_EQ (loose.sectionSlider.getValue(), 1.0);
}

TEST_F (GridMasterBand, AStripShowsItsTrackAndFocusesItOnTheGridPage)
{
    auto settings = services.getStateRoot().getChildWithName (Node::grid).getChildWithName (Node::gridTrackSettings);
    settings.getChildWithName (Node::gridTrack (5)).setProperty (Grid::trackName, "Clap", nullptr);
    band.setStateTree (services.getStateRoot());
    auto& strip = *band.mixer.strips[5];
    EXPECT_EQ (strip.trackButton.getButtonText(), "Clap");

    PeerPointer pointer (page);
    pointer.click (centreOf (strip.trackButton));
    EXPECT_TRUE (page.log.contains ("setColumnFocusedTrack 5"));

    // A grid strip drives no host parameter: it shows a fader at the default level, and step
    // track A's fader and buttons stay where they are.
    EXPECT_EQ (strip.volumeSlider.getTextFromValue (strip.volumeSlider.getValue()), "0.0 dB");
    const auto volumeIndex = services.getParameterIndex (Param::trackVolume (0));
    ASSERT_GE (volumeIndex, 0);
    const float before = services.getParameterValue (volumeIndex);
    band.mixer.strips[0]->volumeSlider.setValue (band.mixer.strips[0]->volumeSlider.getMinimum(), juce::sendNotificationSync);
    band.mixer.strips[0]->muteButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (services.getParameterValue (volumeIndex), before);

    // Off a grid page the track button finds nothing to tell.
    MixerUnitPanel alone (3);
    alone.trackButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (alone.trackButton.getToggleState());
}

TEST_F (GridMasterBand, ThePicture)
{
    const auto image = display_render::render (band, "grid-master-band");
    // The on section button and an off one, in the selector's colours.
    const auto on = band.selector.buttons[0].getBounds().translated (7, 25).getCentre();
    const auto off = band.selector.buttons[1].getBounds().translated (7, 25).getCentre();
    EXPECT_FALSE (image.getPixelAt (on.x - 15, on.y) == image.getPixelAt (off.x - 15, off.y));
}
}

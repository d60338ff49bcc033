// A grid track's modulation page over the real default state tree and data block: the tab commands
// and the stored tab, the tab strip's clicks and shapes, the source units' layouts, enablement
// and rate switches, the displays' dots, traces and outlines from their figures and from what the
// landed modulation engines publish, and the pictures of the displays and of the page frame.
// Every class is also built, laid out, driven and destroyed with no collaborators at all.

#include "tests/unit/DesktopAtoms.h"
#include "tests/unit/DisplayRenderTools.h"
#include "tests/unit/FakeEditorServices.h"
#include "tests/unit/MessagePump.h"
#include "tests/unit/ModelTestHelpers.h"
#include "engine/ModulationEngines.h"
#include "gui/dormant/GridPageKit.h"
#include "gui/dormant/ModPageFrame.h"

#include <gtest/gtest.h>

namespace test_mod_pages
{
using desktop_atoms::ShownWindow;
using display_render::atFourTimes;
using display_render::mouseAt;
using message_pump::pumpUntil;
using modeltest::ChangeCounter;

/** Runs an engine over one block of 512 samples at 44.1 kHz. */
template <typename Engine>
void renderOneBlock (Engine& engine, int channels)
{
    // The channel count depends on the engine: the callers pass 1 for the LFO and sample-and-hold
    // engines and 2 for the 2D LFO. The buffer is dropped afterwards, because the tests read the
    // results from the track's record in MasterData.
    engine.prepare ({ 44100.0, 512, (juce::uint32) channels });
    juce::AudioBuffer<float> buffer (channels, 512);
    buffer.clear();
    juce::dsp::AudioBlock<float> block (buffer);
    engine.renderModulation (block, true);
}

// Gives each test fresh services with a state tree and a data block that are linked: a property
// set in the tree shows up in the data. The member order matters, as root and data are both
// initialised from services.
struct ModPages : ::testing::Test
{
    FakeEditorServices services;
    juce::ValueTree root = services.getStateRoot();
    MasterData& data = services.model;

    // Both helpers return a ValueTree handle that shares its node with root, so a write through it
    // is seen by panels holding the same tree.
    juce::ValueTree settings (int track) { return GridPages::trackSettings (root, track); }
    juce::ValueTree sources (int track) { return GridPages::trackSources (root, track); }
};

//==================================================================================================
TEST_F (ModPages, TabCommandsSelectTheTabAndStoreItAsAnInt)
{
    GridTrkModPanel panel (0, root, &data, &services);
    panel.setBounds (0, 0, 800, 300);
    // The path is spelled out here instead of using settings (0), so the test also pins the stored
    // node names. Node names count from 1: track 0 lives in trktree1.
    const auto stored = root.getChildWithName ("gridtree").getChildWithName ("gridtrksettingtree").getChildWithName ("trktree1");
    ASSERT_TRUE (stored.isValid());

    // A tab command is 1000 plus the tab index, so 1002 selects tab 2. The page, the strip and the
    // stored value must all agree afterwards.
    panel.handleCommandMessage (1002);
    EXPECT_EQ (panel.pages.getCurrentTabIndex(), 2);
    EXPECT_EQ (panel.background.currentIndex, 2);
    EXPECT_TRUE (panel.background.tabButtons[2].getToggleState());
    EXPECT_FALSE (panel.background.tabButtons[0].getToggleState());
    EXPECT_TRUE (stored["modtab"].isInt()) << "stored as an int";
    EXPECT_EQ ((int) stored["modtab"], 2);

    // Commands outside the range are clamped rather than ignored: 999 gives -1 and becomes tab 0,
    // while 1009 below gives 9 and becomes tab 4, the last.
    panel.handleCommandMessage (999);
    EXPECT_EQ (panel.pages.getCurrentTabIndex(), 0);
    EXPECT_EQ ((int) stored["modtab"], 0);
    panel.handleCommandMessage (1009);
    EXPECT_EQ (panel.pages.getCurrentTabIndex(), 4);
    EXPECT_EQ ((int) stored["modtab"], 4);

    // Another track's panel keeps its own key; a fresh panel shows its stored tab.
    GridTrkModPanel second (1, root, &data, &services);
    second.handleCommandMessage (1003);
    EXPECT_EQ ((int) settings (1)["modtab"], 3);
    EXPECT_EQ ((int) stored["modtab"], 4);
    // This panel is built after 3 was stored for track 1, so it has to pick the tab up from the
    // tree in its constructor, before any message runs.
    GridTrkModPanel again (1, root, &data, &services);
    EXPECT_EQ (again.pages.getCurrentTabIndex(), 3);
    EXPECT_EQ (again.background.currentIndex, 3);

    // The strip's one-shot timer, started at construction, shows the tab and stores the same value.
    ChangeCounter counter (settings (1));
    // The counter is attached before the timer gets a chance to fire, so a redundant write by the
    // timer would be counted if it sent a change.
    ASSERT_TRUE (pumpUntil ([&] { return ! again.background.isTimerRunning (0); })) << "waited for the strip's timer";
    EXPECT_EQ (again.pages.getCurrentTabIndex(), 3);
    EXPECT_EQ (counter.changes, 0) << "an equal value sends no change";

    // Without the track's settings node the view still switches.
    juce::ValueTree bare ("mastertree");
    // The bare tree has none of the child nodes that hold a track's settings. The panel must not
    // create them on a tab change, which the child count of 0 confirms.
    GridTrkModPanel loose (5, bare, nullptr, nullptr);
    loose.handleCommandMessage (1004);
    EXPECT_EQ (loose.pages.getCurrentTabIndex(), 4);
    EXPECT_EQ (bare.getNumChildren(), 0);
}

// Recomputes the strip's geometry from the panel size, then checks clicks, the drawn shapes and
// the narrowest case. The clicks go straight to mouseDown, so no window or message loop is needed.
TEST_F (ModPages, TheStripTakesClicksAndDrawsTheSelectedTabOpen)
{
    GridTrkModPanel panel (2, root, &data, &services);
    panel.setBounds (0, 0, 801, 301);
    auto& strip = panel.background;
    // The layout works on a rectangle inset by half a pixel, so 801 by 301 gives 800 by 300. The
    // strip is then 49.5 high and a tab is 160 wide, truncated to whole pixels.
    const float w = 800.0f, h = 300.0f, s = 0.165f * h, tw = (float) (int) (0.2f * w);
    EXPECT_EQ (strip.contentRect, juce::Rectangle<float> (0.5f, s + 0.5f, w, h - s));
    EXPECT_EQ (strip.tabRects[1], juce::Rectangle<float> (0.5f + tw, 0.5f, tw, s));
    // The last tab takes what the four truncated widths leave over, so the row fills the full
    // width whatever the rounding. At 800 it comes out equal to the others, 160.
    EXPECT_EQ (strip.tabRects[4].getWidth(), w - 4.0f * tw);
    EXPECT_EQ (strip.tabButtons[0].getBounds(), juce::Rectangle<float> (1.5f, 1.5f, 0.24f * (tw - 2.0f), s - 2.0f).toNearestInt());
    EXPECT_EQ (strip.tabButtons[3].getWidth(), juce::roundToInt (0.32f * (tw - 2.0f)));
    // The page margin is 1.5 % of the content height but at least 1 pixel. Here the content is
    // 250.5 high, which gives about 3.76.
    const float m = juce::jmax (0.015f * (h - s), 1.0f);
    EXPECT_EQ (panel.pages.getBounds(), juce::Rectangle<float> (0.5f + m, s + 0.5f + m, w - 2.0f * m, h - s - 2.0f * m).toNearestInt());

    // A click in the middle of tab 3 selects it; the track's panel shows and stores it.
    strip.mouseDown (mouseAt (strip, strip.tabRects[3].getCentre()));
    EXPECT_EQ (strip.currentIndex, 3);
    EXPECT_TRUE (strip.tabButtons[3].getToggleState());
    EXPECT_EQ (panel.pages.getCurrentTabIndex(), 3);
    EXPECT_EQ ((int) settings (2)["modtab"], 3);
    // The same tab again re-stores the same value: no tree change. A click below the tabs: nothing.
    ChangeCounter counter (settings (2));
    // The counter was attached after the first click, so it sees just these two. The second point
    // has y = 200, well below the tab strip that ends at 50.
    strip.mouseDown (mouseAt (strip, strip.tabRects[3].getCentre()));
    strip.mouseDown (mouseAt (strip, { 400.0f, 200.0f }));
    EXPECT_EQ (counter.changes, 0);
    EXPECT_EQ (strip.currentIndex, 3);

    // The shapes: the frame, the selected tab's outline, the four closed tabs' fills.
    EXPECT_EQ (strip.layers.getNumChildComponents(), ModBgPanel::numTabs);
    // Tab 3 is selected at this point. The fill path must therefore cover the centre of tab 0 and
    // leave out the centre of tab 3.
    EXPECT_EQ (strip.tabPaths[2].getFill().colour, juce::Colour (0xff141414));
    EXPECT_EQ (strip.tabPaths[1].getFill().colour, juce::Colour (0xff909090));
    EXPECT_TRUE (strip.tabPaths[2].getPath().contains (strip.tabRects[0].getCentre()));
    EXPECT_FALSE (strip.tabPaths[2].getPath().contains (strip.tabRects[3].getCentre())) << "the selected tab is open";
    EXPECT_TRUE (strip.tabPaths[3].getPath().isEmpty());

    // A strip narrower than 6 pixels: tab width 0, the last tab takes the whole width.
    ModBgPanel narrow;
    // A width of 5 leaves 4 after the inset, and 0.2 * 4 = 0.8 truncates to 0. The first four tabs
    // are empty and the last gets 4 - 0 = 4 pixels, so the click at x = 2 below lands in tab 4.
    narrow.setBounds (0, 0, 5, 40);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (narrow.tabRects[(size_t) i].isEmpty()) << i;
    EXPECT_EQ (narrow.tabRects[4].getWidth(), 4.0f);
    narrow.mouseDown (mouseAt (narrow, { 2.0f, 2.0f }));
    EXPECT_EQ (narrow.currentIndex, 4) << "without a track panel the strip changes only itself";
}

// Covers the level above a track's panel: choosing the track, passing a tab number on to the track
// shown, and the layout of the track sources' page.
TEST_F (ModPages, TheMainPanelShowsATracksPageAndPostsItsTab)
{
    GridModeModMainPanel main (root, &data, &services);
    main.setBounds (0, 0, 900, 320);
    EXPECT_EQ (main.pages.getNumTabs(), 16);
    EXPECT_EQ (main.pages.getBounds(), main.getLocalBounds());
    main.setCurrentTrack (3);
    EXPECT_EQ (main.pages.getCurrentContentComponent(), main.trackPanels[3].get());
    // The tab number is posted as a message rather than applied at once, so the message loop has
    // to run before the tree holds the 4.
    main.postToCurrentPage (4);
    ASSERT_TRUE (pumpUntil ([&] { return (int) settings (3)["modtab"] == 4; })) << "waited for the posted tab";
    EXPECT_EQ (main.trackPanels[3]->pages.getCurrentTabIndex(), 4);
    // A track index past the end is clamped to the last of the 16, index 15, so the page shown is
    // still a valid one.
    main.setCurrentTrack (99);
    EXPECT_EQ (main.pages.getCurrentContentComponent(), main.trackPanels[15].get());

    // The track sources' page: four drag items of sources 1 to 4, right of their names.
    auto& trackSources = main.trackPanels[0]->trackSourcePage;
    trackSources.setBounds (0, 0, 401, 201);
    const juce::StringArray ids { "ts1", "ts2", "ts3", "ts4" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (trackSources.sourceItems[(size_t) i]->sourceId, ids[i]);
        // Label and item are rounded to whole pixels separately, so their shared edge may differ
        // by one.
        EXPECT_NEAR (trackSources.sourceLabels[i].getRight(), trackSources.sourceItems[(size_t) i]->getX(), 1) << "rounded apart";
    }
    // With a height of 200, ih is 160 and a row is 36.4. Item 1 then starts at 20 + 14.4 + 36.4 +
    // 5.46 = 76.26, rounded to 76, and is 25.48 high, rounded to 25.
    const float ih = 0.8f * 200.0f, row = 0.25f * 0.91f * ih;
    EXPECT_EQ (trackSources.sourceItems[1]->getY(), juce::roundToInt (0.1f * 200.0f + 0.09f * ih + row + 0.15f * row));
    EXPECT_EQ (trackSources.sourceItems[1]->getHeight(), juce::roundToInt (0.7f * row));
}

//==================================================================================================
TEST_F (ModPages, UnitsFollowTheirPowerAndSyncSwitches)
{
    // The second argument is the slot counted from 0, while the title and the source id count from
    // 1: slot 1 reads "LFO 2" and "lfo2".
    LfoUnitPanel lfo (0, 1, root, &data, &services);
    lfo.setBounds (0, 0, 400, 150);
    EXPECT_EQ (lfo.titleLabel.getText(), "LFO 2");
    EXPECT_EQ (lfo.sourceItem.sourceId, "lfo2");
    EXPECT_EQ (lfo.titleLabel.findColour (juce::Label::textColourId), juce::Colour (0xff707070));
    EXPECT_FALSE (lfo.sliders[2].isEnabled());
    EXPECT_FALSE (lfo.display.isEnabled());
    EXPECT_FALSE (lfo.sourceItem.isVisible());
    // The free and synced rate sliders share one place and exactly one of them is visible. With
    // sync off that is slider 0, and the clock type button stays hidden.
    EXPECT_TRUE (lfo.sliders[0].isVisible());
    EXPECT_FALSE (lfo.sliders[1].isVisible());
    EXPECT_FALSE (lfo.clockTypeButton.isVisible());
    EXPECT_EQ (lfo.sliders[0].getBounds(), lfo.sliders[1].getBounds());

    // The source switched on in the tree: the unit follows.
    sources (0).setProperty ("G_A_C_a", 1, nullptr);
    EXPECT_TRUE (data.gridTracks[0].lfo[1].a.get());
    ASSERT_TRUE (pumpUntil ([&] { return lfo.sourceItem.isVisible(); })) << "waited for the power switch";
    EXPECT_EQ (lfo.titleLabel.findColour (juce::Label::textColourId), juce::Colour (0xffc0c0c0));
    EXPECT_TRUE (lfo.sliders[2].isEnabled());
    EXPECT_TRUE (lfo.waveformSelector.isEnabled());

    // Sync on: the synced rate and the clock type in the free rate's place.
    lfo.syncButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ ((int) sources (0)["G_A_C_c"], 1);
    ASSERT_TRUE (pumpUntil ([&] { return lfo.sliders[1].isVisible(); })) << "waited for the sync switch";
    EXPECT_FALSE (lfo.sliders[0].isVisible());
    EXPECT_TRUE (lfo.clockTypeButton.isVisible());
    // The text depends on the clock type as well as the value: 8 reads "1/2" with type 0 and
    // "1/2T" once the type is 1.
    EXPECT_EQ (lfo.sliders[1].getTextFromValue (8.0), "1/2");
    lfo.clockTypeButton.valueSlider.setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (lfo.sliders[1].getTextFromValue (8.0), "1/2T");
    // No expectation follows these two commands. They check that a unit takes both a number from
    // the tab range and an unrelated one without crashing.
    lfo.handleCommandMessage (1000);
    lfo.handleCommandMessage (7);

    // A shape chosen by a click reaches the tree and the display's table.
    lfo.waveformSelector.buttons[5].triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return lfo.waveformSelector.currentIndex == 5; })) << "waited for the shape";
    EXPECT_EQ ((int) sources (0)["G_A_C_b"], 5);
    EXPECT_EQ (data.gridTracks[0].lfo[1].b.get(), 5);
    EXPECT_EQ (lfo.getDisplaySettings().shape, 5);
    // A stored shape out of range changes nothing.
    lfo.waveformSelector.indexSlider.getValueObject().setValue (-1);
    lfo.waveformSelector.handleAsyncUpdate();
    EXPECT_EQ (lfo.waveformSelector.currentIndex, 5);

    // The sample-and-hold unit's two toggles sit in the first two of four slots.
    SahUnitPanel sah (4, 0, root, &data, &services);
    sah.setBounds (0, 0, 400, 150);
    // Of a row from 0 to 100 the slots use the 80 units from 20 on. The first starts at 20 + 0.045
    // * 80 = 23.6, and the gap between two slots is 0.05 * 80 = 4.
    const auto slots = ModSourceUnitBase::toggleSlots (0.0f, 100.0f, 0.0f, 10.0f);
    EXPECT_NEAR (slots[1].getX() - slots[0].getRight(), 0.05f * 80.0f, 1.0e-4f);
    EXPECT_NEAR (slots[0].getX(), 20.0f + 0.045f * 80.0f, 1.0e-4f);
    const auto row = sah.frameFor (0.38f);
    const float rowRight = row.xr + row.rc, left = (float) sah.clockTypeButton.getRight();
    // Two toggles in the first two of four slots must have their common centre left of the middle
    // of the space between the clock type button and the row's end. Spreading them over the full
    // space would bring the two centres together.
    EXPECT_LT (0.5f * (float) (sah.toggles[0].getX() + sah.toggles[1].getRight()), 0.5f * (left + rowRight))
        << "the pair sits left of the middle of the toggles' width";
    EXPECT_EQ (sah.sourceItem.sourceId, "sah1");

    // The 2D LFO carries both outputs; the envelope one item.
    TwoDLfoUnitPanel xy (4, 1, root, &data, &services);
    xy.setBounds (0, 0, 400, 150);
    EXPECT_EQ (xy.sourceItem.sourceId, "2dlfox2");
    EXPECT_EQ (xy.sourceItemY.sourceId, "2dlfoy2");
    // The extra pixel allows for both items being rounded to whole pixels separately.
    EXPECT_LT (xy.sourceItem.getRight(), xy.sourceItemY.getX() + 1);
    EnvUnitPanel env (4, 1, root, &services);
    env.setBounds (0, 0, 400, 150);
    EXPECT_EQ (env.sourceItem.sourceId, "env2");
    EXPECT_EQ (env.sliders[0].getY(), xy.sliders[2].getY()) << "the envelope's sliders start where the others' do";
}

// Works out the second unit's place and the first dash from the page size, then shrinks the page
// until neither has any height.
TEST_F (ModPages, PagesPutTheirUnitsSideBySideWithADashedLine)
{
    EnvelopePanel page (0, root, &services);
    page.setBounds (0, 0, 601, 201);
    // The page is 600 by 200 after the inset, with a margin of 10. The second unit therefore
    // starts at x = 310.5 and measures 280 by 180 before rounding.
    const float w = 600.0f, h = 200.0f, m = 0.05f * h;
    EXPECT_EQ (page.units[1].getBounds(),
               juce::Rectangle<float> (0.5f + 0.5f * w + m, 0.5f + m, 0.5f * w - 2.0f * m, h - 2.0f * m).toNearestInt());
    // A dash is 8 high and begins at y = 0.5. The point at y = 4.5 lies in its middle, and y =
    // 12.5 lies in the middle of the gap that follows.
    const float d = 0.04f * h;
    EXPECT_TRUE (page.separator.getPath().contains (0.5f + 0.5f * w + 0.4f, 0.5f + 0.5f * d));
    EXPECT_FALSE (page.separator.getPath().contains (0.5f + 0.5f * w + 0.4f, 0.5f + 1.5f * d)) << "a gap after the first dash";
    EXPECT_EQ (page.separator.getFill().colour, juce::Colour (0xff606060));

    // A height of 1 leaves 0 after the inset, so the dash length is 0 too. The separator has to
    // end up empty instead of being stepped along in dashes of no length.
    page.setBounds (0, 0, 601, 1);
    EXPECT_EQ (page.units[0].getHeight(), 0);
    EXPECT_TRUE (page.separator.getPath().isEmpty()) << "no dash on a page of height 1";
}

//==================================================================================================
TEST_F (ModPages, TheLfoDisplaysDotAndWaveFromTheirFigures)
{
    LfoWaveDispPanel display (2, 0, &data, nullptr);
    display.setBounds (0, 0, 200, 100);
    // The height of 99 loses 12 %, or 11.88, at the top and at the bottom, which leaves 75.24 for
    // the plot. The dot's radius follows from that as about 4.89.
    const float plotH = 99.0f - 2.0f * 11.88f;
    EXPECT_NEAR (display.plotRect.getHeight(), plotH, 1.0e-3f);
    EXPECT_NEAR (display.markerSize, 0.065f * plotH, 1.0e-4f);
    auto& record = data.gridTracks[2].lfo[0];

    // Writing phaseOut directly stands in for an engine. A phase of 0.25 is a quarter of the way
    // across and reads entry 32; y is flipped because a value of 1 belongs at the top.
    record.phaseOut = 0.25f;
    display.updateDot();
    const auto dot = display.markerPath.getPath().getBounds();
    EXPECT_NEAR (dot.getWidth(), 2.0f * display.markerSize, 1.0e-3f);
    EXPECT_NEAR (dot.getCentreX(), display.plotRect.getX() + 0.25f * display.plotRect.getWidth(), 1.0e-3f);
    EXPECT_NEAR (dot.getCentreY(), display.plotRect.getY() + (1.0f - display.values[32]) * plotH, 1.0e-3f);
    // A phase of 1 puts the dot on the right edge, read from the last value.
    record.phaseOut = 1.0f;
    display.updateDot();
    EXPECT_NEAR (display.markerPath.getPath().getBounds().getCentreX(), display.plotRect.getRight(), 1.0e-3f);
    EXPECT_NEAR (display.markerPath.getPath().getBounds().getCentreY(), display.plotRect.getY() + (1.0f - display.values[127]) * plotH,
                 1.0e-3f);
    // A negative phase removes the dot.
    record.phaseOut = -1.0f;
    display.updateDot();
    EXPECT_TRUE (display.markerPath.getPath().isEmpty());

    // The radius stays within 1 .. 20.
    LfoWaveDispPanel big (0, 0, nullptr, nullptr), tiny (0, 0, nullptr, nullptr);
    big.setBounds (0, 0, 2000, 1000);
    tiny.setBounds (0, 0, 20, 10);
    EXPECT_EQ (big.markerSize, 20.0f);
    EXPECT_EQ (tiny.markerSize, 1.0f);

    // Without a unit: a fresh source's sine from the bottom; disabled: no wave.
    EXPECT_NEAR (display.values[0], 0.0f, 1.0e-3f);
    EXPECT_NEAR (display.values[64], 1.0f, 2.0e-3f);
    display.setEnabled (false);
    display.updateWaveform();
    EXPECT_TRUE (display.wavePath.getPath().isEmpty());
}

TEST_F (ModPages, AnLfoUnitsDepthAndBipolarShapeItsDisplay)
{
    LfoUnitPanel unit (1, 0, root, &data, &services);
    unit.setBounds (0, 0, 400, 150);
    // The display has to be enabled before its wave is checked, and that follows the power switch
    // through the message loop.
    unit.powerButton.setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (pumpUntil ([&] { return unit.display.isEnabled(); })) << "waited for the power switch";
    unit.sliders[5].setValue (0.0, juce::sendNotificationSync);
    unit.toggles[0].setToggleState (true, juce::sendNotificationSync);
    // Redrawing by hand applies the new depth and polarity at once, so the test need not wait for
    // the display's own timer.
    unit.display.updateWaveform();
    for (float v : unit.display.values)
        ASSERT_NEAR (v, 0.5f, 1.0e-6f) << "depth 0, bipolar: flat at half height";
    EXPECT_TRUE (unit.display.centreLinePath.isVisible());
    unit.toggles[0].setToggleState (false, juce::sendNotificationSync);
    unit.display.updateWaveform();
    for (float v : unit.display.values)
        ASSERT_NEAR (v, 0.0f, 1.0e-6f) << "depth 0, unipolar: along the bottom";
    EXPECT_FALSE (unit.display.centreLinePath.isVisible());

    // Invert and phase as the unit hands them.
    unit.sliders[5].setValue (1.0, juce::sendNotificationSync);
    unit.sliders[2].setValue (0.5, juce::sendNotificationSync);
    unit.toggles[1].setToggleState (true, juce::sendNotificationSync);
    unit.display.updateWaveform();
    EXPECT_NEAR (unit.display.values[0], 0.0f, 2.0e-3f) << "the sine from its top, inverted";
    const auto s = unit.getDisplaySettings();
    EXPECT_EQ (s.invert, 1);
    EXPECT_FLOAT_EQ (s.phase, 0.5f);
}

TEST_F (ModPages, TheEnvelopeOutlineEndsWhereItsTimesSay)
{
    EnvDispPanel display;
    display.setBounds (0, 0, 201, 101);
    // For 200 by 100 the margins are 8 and 10, so the plot measures 184 by 80 and starts at (8.5,
    // 10.5).
    const float w = 200.0f, h = 100.0f, a = 0.04f * w, b = 0.1f * h;
    EXPECT_EQ (display.plotRect, juce::Rectangle<float> (0.5f + a, 0.5f + b, w - 2.0f * a, h - 2.0f * b));
    const float x0 = display.plotRect.getX(), W = display.plotRect.getWidth();

    // The fourth figure is the attack. At 0.4 it takes 0.4 * 0.3 * 184 = 22.08 pixels, and with
    // the two figures before it at 0 the outline ends there, at x = 30.58.
    display.setEnvelope (0.5f, 0.0f, 0.0f, 0.4f);
    EXPECT_NEAR (display.areaPath.getPath().getBounds().getRight(), x0 + 0.4f * 0.3f * W, 1.0e-3f) << "the attack ends at x0 + 0.3 W a";
    display.setEnvelope (0.5f, 1.0f, 1.0f, 1.0f);
    EXPECT_NEAR (display.areaPath.getPath().getBounds().getRight(), x0 + W, 1.0e-3f);
    // With all times at 0 the area has no width, yet the outline must still hold the vertical
    // stroke. The path check after the width tells that stroke from a path that is simply empty.
    display.setEnvelope (0.5f, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR (display.areaPath.getPath().getBounds().getWidth(), 0.0f, 1.0e-4f) << "a vertical stroke at x0";
    EXPECT_FALSE (display.outlinePath.getPath().isEmpty());

    // The unit hands the display its sliders 5 ms after a change, with the curve 0.5.
    EnvUnitPanel unit (0, 0, root, &services);
    unit.setBounds (0, 0, 400, 150);
    unit.sliders[0].setValue (1.0, juce::sendNotificationSync);
    // The slider change reaches the display through the unit's timer, so the test polls for the
    // new attack. The tree and data block are checked after the wait as well, to show that they
    // hold the same value.
    ASSERT_TRUE (pumpUntil ([&] { return unit.display.attack == 1.0f; })) << "waited for the unit's timer";
    EXPECT_EQ (unit.display.curve, 0.5f);
    EXPECT_FLOAT_EQ (unit.display.release, 0.5f);
    EXPECT_DOUBLE_EQ ((double) sources (0)["G_A_H_b"], 1.0);
    EXPECT_FLOAT_EQ (data.gridTracks[0].envelope[0].b.get(), 1.0f);
}

TEST_F (ModPages, TheDisplaysFollowWhatTheEnginesPublish)
{
    // An LFO of track 6, slot 1, switched on through the tree: its dot follows the phase it publishes.
    sources (6).setProperty ("G_G_C_a", 1, nullptr);
    sources (6).setProperty ("G_G_C_i", 0.9, nullptr);
    ZvLfoEngine lfo (6, 1, &data);
    renderOneBlock (lfo, 1);
    const float phase = data.gridTracks[6].lfo[1].phaseOut.get();
    EXPECT_GT (phase, 0.0f);
    LfoWaveDispPanel lfoDisplay (6, 1, &data, nullptr);
    lfoDisplay.setBounds (0, 0, 200, 100);
    // The timer callback is called directly, so the display reads the published phase without
    // being shown and without a running timer.
    lfoDisplay.timerCallback (ModDisplayTimer::dotTimer);
    EXPECT_NEAR (lfoDisplay.markerPath.getPath().getBounds().getCentreX(),
                 lfoDisplay.plotRect.getX() + phase * lfoDisplay.plotRect.getWidth(), 1.0e-3f);
    // An unchanged phase leaves the dot alone.
    lfoDisplay.markerPath.setPath ({});
    lfoDisplay.timerCallback (ModDisplayTimer::dotTimer);
    EXPECT_TRUE (lfoDisplay.markerPath.getPath().isEmpty());

    // A 2D LFO: the dot at its last point.
    sources (6).setProperty ("G_G_D_a", 1, nullptr);
    TdLfoEngine xy (6, 0, &data);
    renderOneBlock (xy, 2);
    const auto& r2 = data.gridTracks[6].lfo2d[0];
    TwoDLfoWaveDispPanel xyDisplay (6, 0, &data);
    xyDisplay.setBounds (0, 0, 201, 101);
    xyDisplay.timerCallback (ModDisplayTimer::dotTimer);
    // The plot is a square sized by the shorter side, so a component of 201 by 101 gives 100.
    const float side = xyDisplay.plotRect.getWidth();
    EXPECT_EQ (side, 100.0f);
    const auto centre = xyDisplay.markerPath.getPath().getBounds().getCentre();
    // The published point runs from -1 to 1 and is mapped to 0 to 1 across the square, with y
    // flipped. A point of (0, 0) would land in the centre, 50 pixels from either edge.
    EXPECT_NEAR (centre.x, xyDisplay.plotRect.getX() + (0.5f * r2.lastX.get() + 0.5f) * side, 1.0e-3f);
    EXPECT_NEAR (centre.y, xyDisplay.plotRect.getY() + (1.0f - (0.5f * r2.lastY.get() + 0.5f)) * side, 1.0e-3f);
    EXPECT_NEAR (xyDisplay.markerPath.getPath().getBounds().getWidth(), 2.0f * juce::jlimit (1.0f, 20.0f, 0.06f * 100.0f), 1.0e-3f);
    EXPECT_FALSE (xyDisplay.figurePath.getPath().isEmpty());
    xyDisplay.setEnabled (false);
    // Once disabled, the dot's timer clears the dot and the redraw timer clears the figure, so
    // both callbacks have to run before the two checks.
    xyDisplay.timerCallback (ModDisplayTimer::dotTimer);
    xyDisplay.timerCallback (ModDisplayTimer::redrawTimer);
    EXPECT_TRUE (xyDisplay.markerPath.getPath().isEmpty());
    EXPECT_TRUE (xyDisplay.figurePath.getPath().isEmpty());

    // A sample-and-hold source: a new published phase is a new sample; the pen steps at its value.
    sources (6).setProperty ("G_G_F_a", 1, nullptr);
    SahEngine sah (6, 0, &data);
    // A fixed seed makes the random source give the same sample on each run.
    sah.setSeed (7);
    // The display is built and sized before the engine's first block, so that the change from
    // nothing published to a first sample can be observed.
    SahWaveDispPanel sahDisplay (6, 0, &data);
    sahDisplay.setBounds (0, 0, 200, 100);
    EXPECT_FALSE (sahDisplay.active) << "nothing published yet";
    renderOneBlock (sah, 1);
    const auto& rs = data.gridTracks[6].sampleAndHold[0];
    // The first tick takes over the new sample and places the pen at the left edge. The second
    // tick, further down, moves it by one stepSize and draws a line of that width.
    sahDisplay.timerCallback (0);
    EXPECT_TRUE (sahDisplay.active);
    EXPECT_FLOAT_EQ (sahDisplay.heldValue, juce::jlimit (0.0f, 1.0f, rs.valueOut.get()));
    EXPECT_EQ (sahDisplay.traceX, 0.0f) << "the resize asked for a new trace at the left edge";
    const float y = sahDisplay.plotRect.getY() + (1.0f - sahDisplay.heldValue) * sahDisplay.plotRect.getHeight();
    EXPECT_NEAR (sahDisplay.trace.getBounds().getY(), y, 1.0e-3f);
    sahDisplay.timerCallback (0);
    EXPECT_NEAR (sahDisplay.trace.getBounds().getRight(), sahDisplay.plotRect.getX() + sahDisplay.stepSize * sahDisplay.plotRect.getWidth(),
                 1.0e-3f);
    EXPECT_FALSE (sahDisplay.tracePath.getPath().isEmpty());
    // The pen wraps when it passes 0.99.
    sahDisplay.traceX = 0.989f;
    sahDisplay.advanceTrace();
    EXPECT_EQ (sahDisplay.traceX, 0.0f);
    // The bipolar byte shows the centre line.
    sources (6).setProperty ("G_G_F_d", 1, nullptr);
    sahDisplay.advanceTrace();
    EXPECT_TRUE (sahDisplay.centreLinePath.isVisible());
}

TEST_F (ModPages, ShownDisplaysRunTheirTimersAndHiddenOnesStop)
{
    // Whether a component is showing depends on a real window, so the test is skipped on a machine
    // that has no display.
    if (! desktop_atoms::available())
        GTEST_SKIP() << "no display to show a window on";
    LfoWaveDispPanel lfo (0, 0, &data, nullptr);
    lfo.setSize (200, 100);
    {
        ShownWindow window (lfo);
        EXPECT_TRUE (lfo.showing);
        EXPECT_TRUE (lfo.isTimerRunning (ModDisplayTimer::dotTimer));
        EXPECT_TRUE (lfo.isTimerRunning (ModDisplayTimer::requestTimer));
        EXPECT_TRUE (lfo.wavePath.isVisible());
        // The display's request timer picks the flag up and clears it after drawing, so setting it
        // is enough to get a redraw.
        lfo.redrawRequested = true;
        ASSERT_TRUE (pumpUntil ([&] { return lfo.drawnOnce; })) << "waited for the requested redraw";
        EXPECT_FALSE (lfo.redrawRequested);
        // Taking the component out of the window hides it without destroying it, which is the case
        // in which its timers must stop by themselves.
        window.window.removeChildComponent (&lfo);
    }
    EXPECT_FALSE (lfo.showing);
    EXPECT_FALSE (lfo.isTimerRunning (ModDisplayTimer::dotTimer));

    SahWaveDispPanel sah (0, 0, &data);
    sah.setSize (200, 100);
    ShownWindow window (sah);
    EXPECT_TRUE (sah.isTimerRunning (0));
    EXPECT_TRUE (sah.isTimerRunning (1));
    // A pen position of 1.1 lies past the wrap limit of 0.99, so the next step begins a new trace
    // at the left edge.
    EXPECT_EQ (sah.traceX, 1.1f) << "a shown trace starts again";
    // Timer 1 acts as the watch over the drawing timer: when it finds the display disabled it
    // stops timer 0 and hides the trace.
    sah.setEnabled (false);
    sah.timerCallback (1);
    EXPECT_FALSE (sah.isTimerRunning (0));
    EXPECT_FALSE (sah.tracePath.isVisible());
}

//==================================================================================================
TEST_F (ModPages, PicturesOfTheDisplaysAndOfThePageFrame)
{
    if (! desktop_atoms::available())
        GTEST_SKIP() << "no display to show a window on";
    // Sources switched on with their shapes, the engines run once, the page frame shown.
    for (const char* key : { "G_A_B_a", "G_A_D_a", "G_A_F_a", "G_A_H_a" })
        sources (0).setProperty (key, 1, nullptr);
    sources (0).setProperty ("G_A_D_b", 2, nullptr);
    sources (0).setProperty ("G_A_D_h", 0.8, nullptr);
    sources (0).setProperty ("G_A_H_b", 0.3, nullptr);
    sources (0).setProperty ("G_A_H_c", 0.3, nullptr);
    // These engines run before the panel exists, so the record already holds a phase and a point
    // when the displays first look.
    ZvLfoEngine lfo (0, 0, &data);
    renderOneBlock (lfo, 1);
    TdLfoEngine xy (0, 0, &data);
    renderOneBlock (xy, 2);

    GridTrkModPanel panel (0, root, &data, &services);
    panel.setSize (1200, 200);
    ShownWindow window (panel);
    panel.handleCommandMessage (1001);
    auto& lfoUnit = panel.lfoPage.units[0];
    // Two things have to arrive separately, the enabled state through the message loop and the dot
    // through the display's timer. A picture taken earlier could lack the dot.
    ASSERT_TRUE (pumpUntil ([&] { return lfoUnit.display.isEnabled() && ! lfoUnit.display.markerPath.getPath().isEmpty(); }))
        << "waited for the LFO's dot";
    display_render::render (panel, "mod-page-lfo");
    const auto lfoImage = display_render::render (lfoUnit.display, "mod-lfo-display");
    const auto& ld = lfoUnit.display;
    // The pixel to test is taken from the dot's own path, because the phase after one block
    // decides where it sits.
    const int dotX = juce::roundToInt (ld.markerPath.getPath().getBounds().getCentreX());
    const int dotY = juce::roundToInt (ld.markerPath.getPath().getBounds().getCentreY());
    EXPECT_TRUE (display_render::shows (lfoImage, dotX, dotY, juce::Colour (0xfffaca55))) << "the dot";
    // The exact background colour is accepted, and so is any pixel that is not clear. The check
    // shows that something was painted there, not its precise shade.
    EXPECT_TRUE (display_render::shows (lfoImage, 3, ld.getHeight() / 2, juce::Colour (0xff161616))
                 || ! display_render::clearAt (lfoImage, 3, ld.getHeight() / 2))
        << "the background";

    panel.handleCommandMessage (1002);
    auto& xyUnit = panel.twoDLfoPage.units[0];
    ASSERT_TRUE (pumpUntil ([&] { return xyUnit.display.isEnabled() && ! xyUnit.display.figurePath.getPath().isEmpty(); }))
        << "waited for the figure";
    ASSERT_TRUE (pumpUntil ([&] { return ! xyUnit.display.markerPath.getPath().isEmpty(); })) << "waited for the 2D dot";
    display_render::render (panel, "mod-page-2dlfo");
    display_render::render (xyUnit.display, "mod-2dlfo-display");
    // In an image at four times the size, display coordinates have to be multiplied by 4. The 8
    // pixels upwards are 2 in the display, which moves the test point off the crossing of the two
    // lines.
    const auto xyImage = atFourTimes (xyUnit.display);
    const auto xc = xyUnit.display.plotRect.getCentre();
    EXPECT_TRUE (
        display_render::showsNear (xyImage, juce::roundToInt (4.0f * xc.x), juce::roundToInt (4.0f * xc.y) - 8, juce::Colour (0xff404040)))
        << "the crosshair's vertical line";

    panel.handleCommandMessage (1003);
    auto& sahUnit = panel.sahPage.units[0];
    SahEngine sah (0, 0, &data);
    // Each block is followed by one tick of the display, so the trace grows by steps between
    // samples and has some length when the picture is taken.
    for (int i = 0; i < 6; ++i)
    {
        renderOneBlock (sah, 1);
        sahUnit.display.timerCallback (0);
    }
    ASSERT_TRUE (sahUnit.display.active);
    ASSERT_TRUE (pumpUntil ([&] { return sahUnit.display.tracePath.isVisible(); })) << "waited for the trace's watch to see it shown";
    display_render::render (panel, "mod-page-sah");
    display_render::render (sahUnit.display, "mod-sah-display");

    panel.handleCommandMessage (1004);
    auto& envUnit = panel.envelopePage.units[0];
    // The stored attack is 0.3, and the threshold of 0.29 leaves room for float rounding.
    // Visibility is awaited too, because the outline is shown by a timer and not by the tab change
    // itself.
    ASSERT_TRUE (pumpUntil ([&] { return envUnit.display.attack > 0.29f && envUnit.display.outlinePath.isVisible(); }))
        << "waited for the envelope and for its watch to see it shown";
    display_render::render (panel, "mod-page-env");
    display_render::render (envUnit.display, "mod-env-display");
    const auto envImage = atFourTimes (envUnit.display);
    const auto& ed = envUnit.display;
    // An attack of 0.3 ends at 0.3 * 0.3 = 0.09 of the plot width. The hold takes another 0.3 *
    // 0.35 = 0.105, so half of that puts the test point at about 0.1425, in the middle of the flat
    // part.
    const float xa = ed.plotRect.getX() + 0.3f * 0.3f * ed.plotRect.getWidth();
    EXPECT_TRUE (display_render::shows (envImage, juce::roundToInt (4.0f * (xa + 0.5f * 0.3f * 0.35f * ed.plotRect.getWidth())),
                                        juce::roundToInt (4.0f * ed.plotTop), juce::Colour (0xffe8e8e8)))
        << "the hold line along the top";

    // Tab 0 is selected for the last picture, which makes tab 2 a closed one. The second sample is
    // moved 30 pixels to the right and stays inside the tab, whose half width is about 119.
    panel.handleCommandMessage (1000);
    const auto frame = display_render::render (panel, "mod-page-track");
    const auto open = panel.background.tabRects[0].getCentre();
    EXPECT_FALSE (display_render::shows (frame, juce::roundToInt (panel.background.tabRects[2].getCentreX()), juce::roundToInt (open.y),
                                         juce::Colour (0xff909090)));
    EXPECT_TRUE (display_render::shows (frame, juce::roundToInt (panel.background.tabRects[2].getCentreX()) + 30, juce::roundToInt (open.y),
                                        juce::Colour (0xff141414)))
        << "a closed tab's fill";
}

// Builds the panels with an invalid tree and null pointers, with odd sizes and out-of-range
// tracks, and calls their entry points. Apart from the final check there are no expectations:
// getting through without a crash is the result.
TEST_F (ModPages, EveryClassStandsAloneWithoutCollaborators)
{
    const juce::ValueTree none;
    {
        GridModeModMainPanel main (none, nullptr, nullptr);
        main.setBounds (0, 0, 900, 300);
        main.setCurrentTrack (2);
        main.postToCurrentPage (3);
        main.setStateTree (none);
        // Track 40 lies beyond the 16 tracks, and the LFO page further down uses -3, so both ends
        // of the track range are passed.
        GridTrkModPanel panel (40, none, nullptr, nullptr);
        // A size of 1 by 1 becomes 0 by 0 after the inset, so the strip and the pages are laid out
        // with nothing to divide up.
        panel.setBounds (0, 0, 1, 1);
        panel.handleCommandMessage (1003);
        panel.syncModTab();
        panel.background.timerCallback (0);
        // The strip starts its one-shot timer under id 0. Id 9 belongs to none that these tests
        // use and must be harmless.
        panel.background.timerCallback (9);
        GridModUnitPanel empty;
        empty.setBounds (0, 0, 10, 10);
        TrkModSrcPanel trackSources (nullptr);
        trackSources.setBounds (0, 0, 0, 0);
        LfoPanel lfo (-3, none, nullptr, nullptr);
        lfo.setBounds (0, 0, 500, 150);
        lfo.units[0].powerButton.setToggleState (true, juce::sendNotificationSync);
        lfo.units[0].updateEnablement();
        lfo.units[0].display.updateWaveform();
        lfo.units[0].display.updateDot();
        for (int id : { 0, 1, 2, 3, 7 })
            lfo.units[0].display.timerCallback (id);
        // The click is posted, so it may still be waiting in the queue when the panel is destroyed
        // at the end of this scope.
        lfo.units[0].waveformSelector.buttons[3].triggerClick();
        TwoDLfoPanel xy (3, none, nullptr, nullptr);
        xy.setBounds (0, 0, 500, 150);
        for (int id : { 0, 1, 2, 3 })
            xy.units[1].display.timerCallback (id);
        xy.units[1].waveformSelector.handleAsyncUpdate();
        SahPanel sah (3, none, nullptr, nullptr);
        sah.setBounds (0, 0, 500, 150);
        sah.units[0].display.timerCallback (0);
        sah.units[0].display.timerCallback (1);
        EnvelopePanel env (3, none, nullptr);
        env.setBounds (0, 0, 500, 150);
        env.units[0].timerCallback (0);
        env.units[0].timerCallback (4);
        for (int id : { 0, 1, 2, 3 })
            env.units[0].display.timerCallback (id);
        EnvDispPanel zero;
        zero.setBounds (0, 0, 0, 0);
        // The figures are at their largest while the plot has no size, so the outline has to be
        // built from zero widths.
        zero.setEnvelope (0.5f, 1.0f, 1.0f, 1.0f);
        SahWaveDispPanel flat (0, 0, nullptr);
        flat.setBounds (0, 0, 1, 1);
        flat.advanceTrace();
        // Every timer and pending update of the panels above goes with them.
    }
    // Runs after the scope has closed, so a message or timer still aimed at one of the destroyed
    // panels would be delivered here.
    EXPECT_TRUE (testwait::drainMessages());
}

} // namespace test_mod_pages

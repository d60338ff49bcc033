// A grid track's sampler page over the real default state tree and data models: the sections'
// layouts from their worked figures, the enablement that follows the grid step editor's lane
// switches, the drags of the displays reaching their sections through the real chain, the
// page frame's commands and selection, the effect-order editors, and the pictures of the
// displays and of both page frames. Every class is also built, laid out, driven and destroyed
// with no collaborators at all.

#include "tests/unit/DisplayRenderTools.h"
#include "tests/unit/FakeEditorServices.h"
#include "tests/unit/MessagePump.h"
#include "dsp/ShaperTables.h"
#include "gui/dormant/SamplerPanel.h"

#include <gtest/gtest.h>

namespace test_sampler_pages
{
using display_render::atFourTimes;
using display_render::mouseAt;
using message_pump::pumpUntil;

/** Sets lane switch `lane` (0..10) of grid track `track` in grid pattern `pattern`, creating the
    pattern's node as the step editor does. */
static void setLaneSwitch (juce::ValueTree root, int track, int pattern, int lane, bool on)
{
    using namespace StateKeys;
    auto steps = root.getChildWithName (Node::grid).getChildWithName (Node::gridSteps).getChildWithName (Node::gridTrack (track));
    auto node = steps.getChildWithName (Node::gridStepPattern (pattern));
    if (! node.isValid())
    {
        node = juce::ValueTree (Node::gridStepPattern (pattern));
        steps.appendChild (node, nullptr);
    }
    node.setProperty (Grid::stepValue ('Z', track, lane), on ? 1 : 0, nullptr);
}

/** The grid page as the sampler page sees it: it records what it is asked. */
struct RecordingHost : juce::Component, GridTrackPageHost
{
    void syncTrackPageSections (int track, int section) override
    {
        calls.add ("sync " + juce::String (track) + " " + juce::String (section));
    }
    void showTrackPage (bool show, int track, int page) override
    {
        calls.add ("show " + juce::String ((int) show) + " " + juce::String (track) + " " + juce::String (page));
    }
    juce::StringArray calls;
};

struct SamplerPages : ::testing::Test
{
    FakeEditorServices services;
    juce::ValueTree root = services.getStateRoot();
    MasterData& data = services.model;
    GridSeqData* grid = &services.model.gridData;

    juce::ValueTree parameters (int track) { return GridPages::trackParameters (root, track); }
};

//==================================================================================================
TEST_F (SamplerPages, PitchSectionBandsAndEnablementFollowTheTunePowerSwitch)
{
    SamplerPitchPanel pitch (0, root, grid, &services.thumbnails, &services);
    pitch.setBounds (0, 0, 240, 100);
    EXPECT_EQ (pitch.bands[0], juce::Rectangle<float> (0.0f, 1.0f, 240.0f, 48.0f));
    EXPECT_EQ (pitch.bands[1], juce::Rectangle<float> (0.0f, 51.0f, 240.0f, 48.0f));
    // Knob 0's cell in the top band, knob 4's in the bottom band's column 1, knob 3 unplaced.
    const float m = 3.0f, cw = 58.5f, ix = 2.925f, iy = 1.92f, w = cw - 2.0f * ix, h = 48.0f - 2.0f * iy;
    EXPECT_EQ (pitch.knobs[0].getBounds(),
               juce::Rectangle<float> (m + ix + 0.05f * w, 1.0f + iy + 0.3f * h, 0.9f * w, 0.7f * h).toNearestInt());
    EXPECT_EQ (pitch.knobs[4].getY(), juce::roundToInt (51.0f + iy + 0.3f * h));
    EXPECT_EQ (pitch.knobs[4].getX(), juce::roundToInt (m + cw + ix + 0.05f * w));
    EXPECT_TRUE (pitch.knobs[3].getBounds().isEmpty());
    EXPECT_FALSE (pitch.startEndCaption.getPath().isEmpty());
    EXPECT_FALSE (pitch.chokeCaption.getPath().isEmpty());

    // The Tune lane switched on in the current pattern: knob 0 and its label are off.
    EXPECT_TRUE (pitch.knobs[0].isEnabled());
    setLaneSwitch (root, 0, 0, GridPages::tuneLane, true);
    const auto stored =
        root.getChildWithName ("gridtree").getChildWithName ("gridsteptree").getChildWithName ("trktree1").getChildWithName ("ptrntree1");
    EXPECT_EQ ((int) stored["Y_Z_A_14"], 1) << "the Tune switch of track 1 in pattern 1";
    pitch.updateControlStates();
    EXPECT_FALSE (pitch.knobs[0].isEnabled());
    EXPECT_FALSE (pitch.labels[0].isEnabled());
    EXPECT_TRUE (pitch.knobs[2].isEnabled());
    // Trig Delay and Start Pos take knobs 2 and 4; another track's switch is not this track's.
    setLaneSwitch (root, 0, 0, GridPages::trigDelayLane, true);
    setLaneSwitch (root, 1, 0, GridPages::startPosLane, true);
    pitch.updateControlStates();
    EXPECT_FALSE (pitch.knobs[2].isEnabled());
    EXPECT_TRUE (pitch.knobs[4].isEnabled());
    // Off again: enabled at the next refresh.
    setLaneSwitch (root, 0, 0, GridPages::tuneLane, false);
    pitch.updateControlStates();
    EXPECT_TRUE (pitch.knobs[0].isEnabled());

    // The switches of the current pattern only: bank 1, slot 2 is pattern 10.
    setLaneSwitch (root, 0, 10, GridPages::tuneLane, true);
    pitch.updateControlStates();
    EXPECT_TRUE (pitch.knobs[0].isEnabled());
    grid->bank = 1;
    grid->slots[1] = 2;
    pitch.updateControlStates();
    EXPECT_FALSE (pitch.knobs[0].isEnabled());
}

TEST_F (SamplerPages, PitchSectionBindsTheTracksSoundSettingsAndTheChokeGroup)
{
    SamplerPitchPanel pitch (2, root, grid, nullptr, nullptr);
    auto p = parameters (2);
    // The base values carry the part digit 0, the rings the default tree's parts.
    EXPECT_EQ ((double) p["A_C_e0"], 0.0);
    EXPECT_TRUE (p["A_C_h0"].isVoid()) << "the pitch section binds no filter key";
    pitch.knobs[0].mainKnob.setValue (7.0, juce::sendNotificationSync);
    EXPECT_EQ ((double) p["A_C_e0"], 7.0);
    EXPECT_FLOAT_EQ (data.gridTracks[2].soundE.baseValue.get(), 7.0f) << "the grid model reads the base value";
    pitch.knobs[0].rings[0].amountKnob.setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ ((double) p["A_C_e2"], 0.5);

    // The choke menu: item "3" stores group 3; a stored group selects its item.
    EXPECT_EQ ((int) p["A_C_s"], 0);
    pitch.chokeMenu.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ ((int) p["A_C_s"], 3);
    EXPECT_EQ (data.gridTracks[2].chokeGroup.get(), 3);
    p.setProperty ("A_C_s", 8, nullptr);
    EXPECT_EQ (pitch.chokeMenu.getSelectedId(), 9);
    p.setProperty ("A_C_s", 99, nullptr);
    EXPECT_EQ (pitch.chokeMenu.getSelectedId(), 9) << "a stored group beyond 8 shows the last";
}

TEST_F (SamplerPages, TheStartEndButtonOpensTheEditorOverTheWindowAndGoesOff200MsAfterItCloses)
{
    juce::Component window;
    window.setSize (1000, 700);
    SamplerPitchPanel pitch (3, root, grid, &services.thumbnails, &services);
    window.addAndMakeVisible (pitch);
    pitch.setBounds (10, 10, 240, 100);

    // Without an editor window the button does not stay on and nothing opens.
    pitch.startEndButton.triggerClick(); // the click arrives as a message
    ASSERT_TRUE (testwait::drainMessages());
    EXPECT_FALSE (pitch.startEndButton.getToggleState());
    EXPECT_FALSE (pitch.editorOpen);
    // A close notice without an editor changes nothing.
    pitch.handleCommandMessage (SamplerPitchPanel::editorClosedCommand);
    EXPECT_FALSE (pitch.isTimerRunning());

    services.calloutParent = &window;
    pitch.startEndButton.setToggleState (true, juce::dontSendNotification);
    ASSERT_TRUE (pitch.openSampleEditor());
    EXPECT_TRUE (pitch.editorOpen);
    juce::CallOutBox* box = nullptr;
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            for (auto* c : window.getChildren())
                if ((box = dynamic_cast<juce::CallOutBox*> (c)) != nullptr)
                    return true;
            return false;
        }))
        << "waited for the call-out";
    auto* content = dynamic_cast<SampleEditMainPanel*> (box->getChildComponent (0));
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getWidth(), 800);
    EXPECT_EQ (content->getHeight(), 126);
    EXPECT_FALSE (content->editPanel.stepMode);
    EXPECT_EQ (content->editPanel.unitIndex, 3);

    box->dismiss(); // the box goes with its content: the editor posts its close notice
    ASSERT_TRUE (pumpUntil ([&] { return ! pitch.startEndButton.getToggleState(); })) << "waited for the button to go off";
    EXPECT_FALSE (pitch.editorOpen);
}

TEST_F (SamplerPages, SwitchEnvelopeAndFilterSectionsFollowTheirLanes)
{
    SamplerButtonPanel buttons (0, root, grid);
    buttons.setBounds (0, 0, 30, 100);
    EXPECT_EQ (buttons.buttons[0].getBounds(), juce::Rectangle<int> (4, 11, 23, 20));
    EXPECT_EQ (buttons.buttons[1].getBounds(), juce::Rectangle<int> (4, 40, 23, 20));
    EXPECT_TRUE (buttons.buttons[2].getBounds().isEmpty());
    buttons.buttons[0].setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE ((bool) parameters (0)["A_A_t"]);
    EXPECT_TRUE (data.gridTracks[0].flagT.get());

    SamplerEnvPanel env (0, root, grid, &services);
    env.setBounds (0, 0, 200, 100);
    EXPECT_TRUE (env.lowerKnobs[0].getY() > 50);
    EXPECT_GT (env.upperKnobs[0].getX(), 50) << "the upper row's first column stays empty";

    SamplerFilterPanel filter (0, root, &data, grid, &services);
    filter.setBounds (0, 0, 240, 100);

    setLaneSwitch (root, 0, 0, GridPages::reverseLane, true);
    setLaneSwitch (root, 0, 0, GridPages::panLane, true);
    setLaneSwitch (root, 0, 0, GridPages::cutoffLane, true);
    buttons.updateControlStates();
    env.updateControlStates();
    filter.updateControlStates();
    EXPECT_FALSE (buttons.buttons[0].isVisible());
    EXPECT_FALSE (env.upperKnobs[1].isEnabled());
    EXPECT_FALSE (env.upperLabels[1].isEnabled());
    EXPECT_TRUE (env.upperKnobs[0].isEnabled());
    EXPECT_FALSE (filter.knobs[0].isEnabled());
    EXPECT_TRUE (filter.knobs[1].isEnabled());

    // The drive knob follows its switch.
    EXPECT_FALSE (filter.knobs[2].isEnabled());
    filter.driveButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (filter.knobs[2].isEnabled());
    EXPECT_TRUE ((bool) parameters (0)["A_A_v"]);
}

TEST_F (SamplerPages, FilterDisplayTakesEachPublishedSetOnceAndDrawsTheWholeRange)
{
    juce::SharedResourcePointer<ShaperTables> shaper;
    const auto open = FilterDispPanel::designFor ({ 0.0f, 1.0f, 0 }, *shaper);
    // A cutoff of 1 is 22 kHz: near Nyquist the low-pass is flat up to the top of the range.
    juce::dsp::IIR::Coefficients<double> c (open[0], open[1], open[2], open[3], open[4], open[5]);
    EXPECT_NEAR (c.getMagnitudeForFrequency (10000.0, 44100.0), 1.0, 0.05);

    FilterDispPanel display (4, &data);
    display.setBounds (0, 0, 150, 50);
    display.setFilter ({ 0.0f, 0.5f, 0 });
    const auto before = display.curve.getPath().getBounds();
    // A line 1.2 wide, not an area: its height is the response's spread, not down to the bottom.
    display.coefficientSet = { 1.0, 0.0, 0.0, 1.0, 0.0, 0.0 };
    display.buildCurve();
    EXPECT_NEAR (display.curve.getPath().getBounds().getHeight(), 1.2f, 0.05f);
    EXPECT_NEAR (display.curve.getPath().getBounds().getCentreY(), (1.0f - 0.58332f) * 1.25f * 48.0f, 0.05f);

    auto& record = data.gridTracks[4];
    record.filterCoefficients[0] = 0.5f;
    record.filterCoefficientsReady = true;
    display.timerCallback (FilterDispPanel::copyTimer);
    EXPECT_FALSE (record.filterCoefficientsReady.get()) << "the display clears the ready byte";
    EXPECT_EQ (display.coefficientSet[0], 0.5);
    const int builds = display.curveBuilds;
    display.timerCallback (FilterDispPanel::drawTimer);
    display.timerCallback (FilterDispPanel::copyTimer);
    display.timerCallback (FilterDispPanel::drawTimer);
    EXPECT_EQ (display.curveBuilds, builds + 1) << "a set is taken once";
    EXPECT_NE (display.curve.getPath().getBounds(), before);

    // Another track's publication is not this display's.
    data.gridTracks[5].filterCoefficientsReady = true;
    display.timerCallback (FilterDispPanel::copyTimer);
    EXPECT_TRUE (data.gridTracks[5].filterCoefficientsReady.get());

    // Hidden curve and handle while disabled.
    display.setEnabled (false);
    EXPECT_FALSE (display.curve.isVisible());
    EXPECT_FALSE (display.handle.isVisible());
}

TEST_F (SamplerPages, DragsOnTheDisplaysReachTheirSectionsThroughThePageChain)
{
    SamplerPanel page (0, root, &data, nullptr, &services.thumbnails, &services);
    page.setBounds (0, 0, 1023, 115);
    auto& filter = page.mainPage.filterPanel;
    auto& display = filter.display;
    ASSERT_GT (display.getWidth(), 0);

    // Top right: cutoff and resonance 1. Bottom left: both 0.
    display.mouseDown (mouseAt (display, { (float) display.getWidth(), 0.0f }));
    ASSERT_TRUE (pumpUntil ([&] { return filter.knobs[0].mainKnob.getValue() == 1.0 && filter.knobs[1].mainKnob.getValue() == 1.0; }))
        << "waited for the drag's update";
    EXPECT_EQ ((double) parameters (0)["A_A_h0"], 1.0);
    EXPECT_TRUE (display.pressed);
    display.mouseDrag (mouseAt (display, { -20.0f, 500.0f }));
    ASSERT_TRUE (pumpUntil ([&] { return filter.knobs[0].mainKnob.getValue() == 0.0 && filter.knobs[1].mainKnob.getValue() == 0.0; }))
        << "waited for the clamped drag";
    display.mouseUp (mouseAt (display, { 0.0f, 0.0f }));
    // The handle follows the track record's values, inside the display.
    ASSERT_TRUE (pumpUntil ([&] { return data.gridTracks[0].soundH.baseValue.get() == 0.0f; }));
    display.rebuildHandle();
    EXPECT_NEAR (display.handleRect.getX(), 0.0f, 1.0e-4f);
    EXPECT_NEAR (display.handleRect.getBottom(), (float) display.getHeight(), 1.0e-3f);

    // The tilt display's drag reaches the tilt section: the left edge is centre 0.
    auto& tilt = page.fxPage.tiltPanel;
    ASSERT_GT (tilt.display.getWidth(), 0);
    tilt.display.mouseDown (mouseAt (tilt.display, { 0.0f, 0.0f }));
    ASSERT_TRUE (pumpUntil ([&] { return tilt.sliders[0].getValue() == 0.0; })) << "waited for the tilt drag";
    EXPECT_EQ (tilt.sliders[1].getValue(), 1.0);
    EXPECT_EQ ((double) parameters (0)["X_A_A_b0"], 0.0);
    tilt.display.mouseUp (mouseAt (tilt.display, { 0.0f, 0.0f }));
    ASSERT_TRUE (pumpUntil ([&] { return tilt.display.centreValue == 0.0f; })) << "waited for the display to be redrawn";

    // A filter type click redraws the curve 5 ms later with the new form.
    const int builds = display.curveBuilds;
    filter.typeButton.buttons[2].triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return display.curveBuilds > builds && display.lastSettings.type == 2; }))
        << "waited for the high-pass curve";
    EXPECT_EQ ((int) parameters (0)["A_A_j"], 2);
}

TEST_F (SamplerPages, EffectSectionsLayoutsBindingsAndSendEnablement)
{
    SamplerFxTiltPanel tilt (0, root);
    tilt.setBounds (0, 0, 100, 100);
    EXPECT_EQ (tilt.display.getBounds(), juce::Rectangle<int> (3, 3, 94, 44));
    const int labelX[] = { 8, 38, 68 };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (tilt.labels[i].getBounds(), juce::Rectangle<int> (labelX[i], 61, 28, 8)) << i;
        EXPECT_EQ (tilt.sliders[i].getBounds(), juce::Rectangle<int> (labelX[i], 73, 28, 13)) << i;
    }
    // Defaults written for the track's effect keys (base values with the part digit 0).
    auto p = parameters (0);
    for (const char* key : { "X_A_A_b0", "X_A_A_c0", "X_A_A_d0" })
        EXPECT_EQ ((double) p[key], 0.5) << key;

    SamplerFxCompPanel comp (0, root, &data);
    comp.setBounds (0, 0, 230, 110);
    EXPECT_NEAR ((double) p["X_A_B_b0"], 0.8728, 1.0e-9);
    comp.sliders[0].setValue (0.3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (data.gridTracks[0].trackFx.comp[0].baseValue.get(), 0.3f);
    EXPECT_FLOAT_EQ (comp.display.threshold, 0.3f) << "the display follows the threshold";

    SamplerFxLofiPanel lofi (0, root, &services);
    lofi.setBounds (0, 0, 260, 110);
    EXPECT_EQ ((double) p["X_A_C_e0"], 1.0);
    EXPECT_EQ ((double) p["X_A_C_c0"], 0.0);
    EXPECT_EQ ((double) p["X_A_C_d0"], 1.0);
    EXPECT_EQ ((int) p["X_A_C_b"], 0);
    p.setProperty ("X_A_C_b", 2, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return lofi.typeButton.buttons[2].getToggleState(); })) << "waited for the bit-depth selector";
    lofi.knobs[0].mainKnob.setValue (0.2, juce::sendNotificationSync);
    EXPECT_LT (lofi.display.sampleRate, 44100);
    ASSERT_TRUE (pumpUntil ([&] { return ! lofi.display.wave.getPath().isEmpty(); })) << "waited for the wave";

    SamplerFxSendPanel send (0, root, grid, &services);
    send.setBounds (0, 0, 80, 110);
    setLaneSwitch (root, 0, 0, GridPages::sendDelayLane, true);
    send.updateControlStates();
    EXPECT_FALSE (send.knobs[0].isEnabled());
    EXPECT_FALSE (send.labels[0].isEnabled());
    EXPECT_TRUE (send.knobs[1].isEnabled());
    setLaneSwitch (root, 0, 0, GridPages::sendReverbLane, true);
    send.updateControlStates();
    EXPECT_FALSE (send.knobs[1].isEnabled());

    SamplerFxRmPanel ring (0, root, &services);
    ring.setBounds (0, 0, 120, 110);
    EXPECT_EQ ((double) p["X_A_D_e0"], 1.0);
    EXPECT_TRUE (ring.caption.getBounds().isEmpty());
    ring.setEnabled (false);
    ring.setEnabled (true);
    EXPECT_TRUE (ring.knobs[0].isEnabled()) << "its enablement is its page's business: it changes none of its own";
}

TEST_F (SamplerPages, PageFrameCommandsSelectionAndTheGridPage)
{
    RecordingHost host;
    host.setSize (1100, 200);
    SamplerPanel page (6, root, &data, grid, &services.thumbnails, &services);
    host.addAndMakeVisible (page);
    page.setBounds (13, 10, 1023, 115);

    // 1000: the component property "trkname", else the default name.
    page.handleCommandMessage (SamplerPanel::refreshTrackName);
    EXPECT_EQ (page.trackNameLabel.getText(), "TRK 7");
    page.getProperties().set ("trkname", "Kick");
    page.handleCommandMessage (SamplerPanel::refreshTrackName);
    EXPECT_EQ (page.trackNameLabel.getText(), "Kick");
    page.handleCommandMessage (SamplerPanel::showModulationOn);
    EXPECT_TRUE (page.modPageButton.getToggleState());
    EXPECT_TRUE (host.calls.isEmpty()) << "1001 only turns the button on";

    // A click on the effect page's button shows it, stores it and tells the grid page.
    page.pageSelector.buttons[1].triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return page.pages.getCurrentTabIndex() == 1; })) << "waited for the click";
    EXPECT_EQ (host.calls, juce::StringArray ("sync 6 1"));
    EXPECT_EQ ((int) GridPages::trackSettings (root, 6)["smppage"], 1);
    // A click on the selected button does not select again.
    page.pageSelector.buttons[1].triggerClick();
    pumpUntil ([&] { return ! page.pageSelector.buttons[1].isMouseButtonDown(); });
    EXPECT_TRUE (testwait::drainMessages());
    EXPECT_EQ (host.calls.size(), 1);

    // Commands select without syncing the other tracks; one for the page shown does nothing.
    page.handleCommandMessage (SamplerPanel::showFxPage);
    page.handleCommandMessage (SamplerPanel::showMainPage);
    EXPECT_EQ (page.pages.getCurrentTabIndex(), 0);
    EXPECT_EQ (page.pageSelector.currentIndex, 0);
    EXPECT_TRUE (page.pageSelector.buttons[0].getToggleState());
    EXPECT_EQ (host.calls.size(), 1);

    // A stored page reaches selector and page 100 ms later.
    GridPages::trackSettings (root, 6).setProperty ("smppage", 1, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return page.pageSelector.currentIndex == 1 && page.pages.getCurrentTabIndex() == 1; }))
        << "waited for the stored page";
    GridPages::trackSettings (root, 6).setProperty ("smppage", 7, nullptr);
    EXPECT_TRUE (testwait::drainMessages());
    EXPECT_EQ (page.pageSelector.currentIndex, 1) << "a value outside 0..1 changes nothing";

    // The modulation button asks the grid page for the track's modulation page, tab 0.
    page.modPageButton.setToggleState (false, juce::dontSendNotification);
    page.modPageButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return host.calls.size() == 2; })) << "waited for the modulation button";
    EXPECT_EQ (host.calls[1], "show 1 6 0");

    // 2000 refreshes every section's controls from the switches.
    setLaneSwitch (root, 6, 0, GridPages::tuneLane, true);
    setLaneSwitch (root, 6, 0, GridPages::sendReverbLane, true);
    page.handleCommandMessage (SamplerPanel::refreshControls);
    EXPECT_FALSE (page.mainPage.pitchPanel.knobs[0].isEnabled());
    EXPECT_FALSE (page.fxPage.sendPanel.knobs[1].isEnabled());
    page.handleCommandMessage (4242); // nothing
}

TEST_F (SamplerPages, PageLayoutsAndSectionSwitches)
{
    SamplerPanel page (0, root, &data, grid, &services.thumbnails, &services);
    page.setBounds (0, 0, 1023, 115);
    const float w = 1022.0f, h = 114.0f, s = 0.055f * w;
    const float px = 0.5f + s + juce::jmin (0.05f * (w - s), juce::jmax (0.075f * h, 1.0f));
    EXPECT_EQ (page.pages.getBounds(), juce::Rectangle<float> (px, 0.0f, 0.5f + w - px, h).toNearestInt());
    EXPECT_EQ (page.background.fillLayer.getFill().colour, juce::Colour (0xff0c0c0c));
    EXPECT_EQ (page.background.outlineLayer.getFill().colour, juce::Colour (0xff909090));
    EXPECT_EQ (page.background.thirdLayer.getFill().colour, juce::Colour (0xff313131));

    // The effect page: five sections of 2.2, 2.3, 2.6, 1.8 e and the rest, each less its gap.
    auto& fx = page.fxPage;
    const float fw = (float) fx.getWidth() - 1.0f, fh = (float) fx.getHeight() - 1.0f, fs = 0.06f * fw, e = 0.1f * (fw - fs);
    const float g = juce::jmax (0.075f * fh, 1.0f);
    EXPECT_NEAR (fx.sections[0].getX(), 0.5f + fs + g, 1.0e-3f);
    EXPECT_NEAR (fx.sections[0].getWidth(), 2.2f * e - g, 1.0e-3f);
    EXPECT_NEAR (fx.sections[1].getX(), 0.5f + fs + 2.2f * e + g, 1.0e-3f);
    EXPECT_NEAR (fx.sections[4].getRight(), 0.5f + fw, 1.0e-3f);
    EXPECT_TRUE (fx.background.sectionLabels[5].getBounds().isEmpty());
    EXPECT_FALSE (fx.background.sectionLabels[4].getBounds().isEmpty()) << "the send section has a caption";
    const auto band = fx.background.powerButtons[0].getBounds();
    EXPECT_EQ (band.getWidth(), band.getHeight()) << "the switch is a square";

    // The sections follow their switches; section 4 has none.
    EXPECT_FALSE (fx.tiltPanel.isEnabled());
    fx.background.powerButtons[0].setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (fx.tiltPanel.isEnabled());
    EXPECT_TRUE ((bool) parameters (0)["X_A_A_a"]);
    parameters (0).setProperty ("X_A_C_a", 1, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return fx.lofiPanel.isEnabled(); })) << "waited for the lo-fi switch from the tree";
    fx.updateSectionEnablement (4);
    fx.updateSectionEnablement (-1);

    // The main page: the envelope section as wide as the pitch section.
    auto& main = page.mainPage;
    // The envelope piece is as wide as the pitch section's net width and loses its own gap.
    EXPECT_NEAR (main.sections[2].getWidth(), main.sections[0].getWidth() - juce::jmax (0.075f * ((float) main.getHeight() - 1.0f), 1.0f),
                 1.0e-3f);
    EXPECT_LT (main.sections[0].getRight(), main.sections[1].getX());
    EXPECT_LT (main.sections[1].getRight(), main.sections[2].getX());

    // The two frames' pictures: the strip's outline and a section's fill.
    display_render::render (page, "sampler-page-main");
    const auto mainImage = atFourTimes (page);
    EXPECT_TRUE (display_render::showsNear (mainImage, juce::roundToInt (4.0f * (0.5f + s)), 4 * 57, juce::Colour (0xff909090)))
        << "the strip's outline";
    EXPECT_TRUE (display_render::shows (mainImage, juce::roundToInt (4.0f * (0.5f + 0.5f * s)), 4 * 3, juce::Colour (0xff0c0c0c)))
        << "the strip's fill above the track name";
    const float gapX = px + main.sections[1].getX() - 0.5f * juce::jmax (0.075f * h, 1.0f);
    EXPECT_TRUE (display_render::clearAt (mainImage, juce::roundToInt (4.0f * gapX), 4 * 57)) << "the gap between two sections";
    page.selectPage (1.0f);
    display_render::render (page, "sampler-page-fx");
    const auto fxImage = atFourTimes (page);
    const auto edge = page.getLocalPoint (&fx, fx.sections[2].getPosition());
    EXPECT_TRUE (display_render::showsNear (fxImage, juce::roundToInt (4.0f * edge.x), 4 * 57, juce::Colour (0xff909090)))
        << "the lo-fi section's left edge";

    // The sections' displays alone, their sections switched on.
    for (auto& power : fx.background.powerButtons)
        power.setToggleState (true, juce::sendNotificationSync);
    fx.compPanel.sliders[0].setValue (0.5, juce::sendNotificationSync);
    fx.tiltPanel.setCentreAndTilt ({ 0.4f, 0.8f });
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            return ! fx.tiltPanel.display.curve.getPath().isEmpty() && ! fx.compPanel.display.transferCurve.getPath().isEmpty()
                   && ! fx.lofiPanel.display.wave.getPath().isEmpty();
        }))
        << "waited for the displays' curves";
    display_render::render (fx.tiltPanel.display, "sampler-tilt-display");
    display_render::render (fx.compPanel.display, "sampler-comp-display");
    display_render::render (fx.lofiPanel.display, "sampler-lofi-display");
    main.filterPanel.setCutoffAndResonance ({ 0.6f, 0.8f });
    main.filterPanel.updateDisplay();
    const auto filterImage = display_render::render (main.filterPanel.display, "sampler-filter-display");
    const auto& fd = main.filterPanel.display;
    EXPECT_TRUE (display_render::showsNear (filterImage, juce::roundToInt (0.5522684f * (float) (fd.getWidth() - 2)), fd.getHeight() / 4,
                                            juce::Colour (0xff404040)))
        << "the 1 kHz line of the grid";
}

//==================================================================================================
TEST_F (SamplerPages, TheOrderStripWritesItsTrackSettingsThroughTheToolbarsSync)
{
    SamplerPanel page (0, root, &data, grid, &services.thumbnails, &services);
    page.setBounds (0, 0, 1023, 115);
    auto& strip = page.fxPage.orderPanel;
    EXPECT_EQ (strip.toolbar.getBounds(),
               juce::Rectangle<int> (1, 2, juce::jmax (strip.getWidth() - 2, 0), juce::jmax (strip.getHeight() - 4, 0)));
    ASSERT_EQ (strip.toolbar.getNumItems(), 4);
    EXPECT_EQ (strip.toolbar.toString(), "TB:1 2 3 4");

    // A drop on the toolbar: the toolbar's own sync finds this strip first and it writes 50 ms later.
    auto* tile = strip.toolbar.getItemComponent (3);
    juce::DragAndDropTarget::SourceDetails details (juce::Toolbar::toolbarDragDescriptor, tile, { 5, 0 });
    strip.toolbar.itemDragMove (details);
    strip.toolbar.itemDropped (details);
    EXPECT_EQ (strip.getTimerInterval (FxOrderPanel2::syncTimer), 50);
    const auto settings = root.getChildWithName ("gridtree").getChildWithName ("gridtrksettingtree").getChildWithName ("trktree1");
    ASSERT_TRUE (settings.isValid());
    EXPECT_EQ (settings["fxorder"].toString(), "TB:1 2 3 4") << "the default tree's order, not yet the new one";
    ASSERT_TRUE (pumpUntil ([&] { return settings["fxorder"].toString() == "TB:4 1 2 3"; })) << "waited for the order to be written";
    EXPECT_FALSE (root.getChildWithName ("stepmodetree").hasProperty ("B_C_A_R_Z_a")) << "the step track's order is not touched";

    // A stored order shows on the next track's strip; a damaged text is bounded.
    auto second = root.getChildWithName ("gridtree").getChildWithName ("gridtrksettingtree").getChildWithName ("trktree2");
    second.setProperty ("fxorder", "TB:3 1 2 4", nullptr);
    FxOrderPanel2 other (1, root);
    EXPECT_EQ (other.toolbar.toString(), "TB:3 1 2 4");
    juce::String many ("TB:");
    for (int i = 0; i < 3000; ++i)
        many << "2 ";
    second.setProperty ("fxorder", many.trimEnd(), nullptr);
    other.refresh();
    EXPECT_EQ (other.toolbar.getNumItems(), FxOrderPanel2::maximumTiles);

    // The blink: the level steps down from 1 and turns at 0; the end leaves the editing state.
    other.startBlinking (400);
    EXPECT_TRUE (other.isTimerRunning (FxOrderPanel2::blinkTimer));
    for (int i = 0; i < 10; ++i)
        other.timerCallback (FxOrderPanel2::blinkTimer);
    EXPECT_NEAR (other.level, 0.0f, 1.0e-4f);
    EXPECT_EQ (other.blinkColour, juce::Colour (0xffffffff));
    other.timerCallback (FxOrderPanel2::blinkTimer);
    EXPECT_GT (other.level, 0.0f) << "the step has turned";
    ASSERT_TRUE (pumpUntil ([&] { return ! other.editing; })) << "waited for the end of the blink";
    EXPECT_FALSE (other.isTimerRunning (FxOrderPanel2::blinkTimer));
    EXPECT_EQ (other.level, 1.0f);
    EXPECT_EQ (other.blinkColour, juce::Colour (0xff686868));
    other.startTimer (FxOrderPanel2::idleTimer, 1);
    ASSERT_TRUE (pumpUntil ([&] { return ! other.isTimerRunning (FxOrderPanel2::idleTimer); }));

    // Without its settings node the strip writes nothing.
    juce::ValueTree bare ("mastertree");
    FxOrderPanel2 loose (5, bare);
    loose.timerCallback (FxOrderPanel2::syncTimer);
    EXPECT_EQ (bare.getNumProperties(), 0);
    EXPECT_EQ (loose.toolbar.toString(), "TB:1 2 3 4");
}

TEST_F (SamplerPages, TheOrderListMovesADroppedRowAboveOrBelowTheRowItLandsOn)
{
    FxOrderPanel list;
    list.setBounds (0, 0, 60, 100);
    EXPECT_EQ (list.rowHeight, 24);
    EXPECT_EQ (list.listBox.getRowHeight(), 24);
    EXPECT_EQ (list.listBox.getBounds(), juce::Rectangle<int> (1, 2, 58, 96));
    auto row = [&] (int r) { return dynamic_cast<DraggableListBoxItem*> (list.listBox.getComponentForRowNumber (r)); };
    ASSERT_NE (row (0), nullptr);
    ASSERT_NE (row (3), nullptr);
    EXPECT_EQ (juce::DragAndDropContainer::findParentDragContainerFor (row (0)), &list) << "the editor carries its rows' drags";
    EXPECT_TRUE (row (0)->isInterestedInDragSource ({ DraggableListBoxItem::dragDescription, row (1), { 0, 0 } }));
    EXPECT_FALSE (row (0)->isInterestedInDragSource ({ "something else", row (1), { 0, 0 } }));

    // Hovering the lower half of the last row marks its bottom edge; leaving clears it.
    juce::DragAndDropTarget::SourceDetails lower (DraggableListBoxItem::dragDescription, row (0), { 5, 20 });
    row (3)->itemDragEnter (lower);
    EXPECT_TRUE (row (3)->insertAfter);
    EXPECT_FALSE (row (3)->insertBefore);
    row (3)->itemDragExit (lower);
    EXPECT_FALSE (row (3)->insertAfter);

    // A drop there moves the first row to the end; the rows are rebuilt and the dropped-on row
    // is not touched after it goes.
    row (3)->itemDropped (lower);
    EXPECT_EQ (list.items.names, juce::StringArray ({ "COMP", "LOFI", "DRIVE", "TILT" }));
    ASSERT_NE (row (3), nullptr);
    EXPECT_EQ (row (3)->row, 3);
    EXPECT_FALSE (row (3)->insertAfter);
    // The upper half of row 1: the last row goes before it.
    juce::DragAndDropTarget::SourceDetails upper (DraggableListBoxItem::dragDescription, row (3), { 5, 3 });
    row (1)->itemDropped (upper);
    EXPECT_EQ (list.items.names, juce::StringArray ({ "COMP", "TILT", "LOFI", "DRIVE" }));
    // A drop from something that is no row, and moves out of range, change nothing.
    juce::Component stranger;
    row (0)->itemDropped ({ DraggableListBoxItem::dragDescription, &stranger, { 5, 3 } });
    list.items.moveBefore (7, 0);
    list.items.moveAfter (0, -1);
    EXPECT_EQ (list.items.names, juce::StringArray ({ "COMP", "TILT", "LOFI", "DRIVE" }));

    // The picture: four names with their side lines; a marked row shows the yellow edge.
    row (2)->itemDragMove ({ DraggableListBoxItem::dragDescription, row (0), { 5, 3 } });
    const auto image = display_render::render (list, "grid-order-list");
    EXPECT_TRUE (display_render::shows (image, 1 + 30, 2 + 48, juce::Colour (0xfffff352))) << "the insert-before line of row 2";
    EXPECT_TRUE (display_render::showsNear (image, 1, 2 + 12, juce::Colour (0xff606060))) << "a row's left line";

    // The second row form draws the same and lays out nothing.
    MyListComponent form (0, list.items, list.listBox);
    form.setBounds (0, 0, 58, 24);
    const auto formImage = display_render::render (form, "grid-order-list-row");
    EXPECT_TRUE (display_render::showsNear (formImage, 0, 12, juce::Colour (0xff606060)));
}

TEST_F (SamplerPages, EveryClassStandsAloneWithoutCollaborators)
{
    const juce::ValueTree none;
    {
        SamplerPanel page (99, none, nullptr, nullptr, nullptr, nullptr);
        for (auto size : { juce::Point<int> (1023, 115), juce::Point<int> (1, 1), juce::Point<int> (0, 0) })
        {
            page.setSize (size.x, size.y);
            for (int c : { 1000, 1001, 2000, 3000, 3001, 7 })
                page.handleCommandMessage (c);
            page.selectPage (5.0f);
            page.toggleModulationPage();
            page.updateControlStates();
        }
        EXPECT_EQ (page.trackIndex, 15);
        page.mainPage.pitchPanel.startEndButton.triggerClick();
        EXPECT_FALSE (page.mainPage.pitchPanel.openSampleEditor());
        page.mainPage.filterPanel.display.mouseDown (mouseAt (page.mainPage.filterPanel.display, { 1.0f, 1.0f }));
        page.fxPage.tiltPanel.display.mouseDown (mouseAt (page.fxPage.tiltPanel.display, { 1.0f, 1.0f }));
        page.fxPage.orderPanel.timerCallback (FxOrderPanel2::syncTimer);
        page.setStateTree (root);
    }
    {
        FilterDispPanel loose (-3, nullptr);
        loose.setBounds (0, 0, 80, 30);
        for (int id : { 0, 1, 2 })
            loose.timerCallback (id);
        loose.mouseDown (mouseAt (loose, { 3.0f, 3.0f }));
        loose.handleAsyncUpdate();
        loose.rebuildHandle();
        SampleEditMainPanel2 frame (nullptr, 40, none, nullptr);
        frame.setBounds (0, 0, 500, 100);
        EXPECT_EQ (frame.editor.getBounds(), juce::Rectangle<int> (50, 0, 400, 100));
        FilterTypeButton type;
        type.setBounds (0, 0, 20, 62);
        EXPECT_EQ (type.buttons[1].getBounds(), juce::Rectangle<int> (1, 2 + 19, 18, 19));
        type.buttons[1].triggerClick();
        SamplerFxCompPanel comp (0, none, nullptr);
        comp.setBounds (0, 0, 200, 100);
        comp.timerCallback (0);
        comp.timerCallback (3);
    }
    // Everything pending of the pages above has gone with them.
    EXPECT_TRUE (testwait::drainMessages());
}

} // namespace test_sampler_pages

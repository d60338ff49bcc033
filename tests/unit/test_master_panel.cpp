// The step editor's bottom strip built by the processor's own editor, off the desktop: the frame
// and its page selector, the mixer strip's parameters and keys, and the master effect and send
// pages built on the processor's parameters, checked against what the audio stages do.

#include "tests/unit/StepPageFixture.h"
#include "tests/support/TestWaits.h"
#include "core/Zelmo2AudioProcessor.h"
#include "dsp/MasterEq.h"
#include "gui/editor/Zelmo2AudioProcessorEditor.h"
#include "gui/lanes/LanePanels.h"
#include "gui/lanes/MasterFxPanels.h"
#include "gui/lanes/SendFxPanels.h"
#include "model/MasterData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

namespace master_panel_tests
{

/** A left-button event on `c` at `p`, for a press made at `down` (the same point by default). */
static juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> p, int clicks = 1, std::optional<juce::Point<float>> down = {})
{
    // Built for calling a component's mouse methods directly, without the desktop's own dispatch.
    // Passing `down` also marks the event as dragged, through the last argument; press and event
    // share one time stamp.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, p, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                             down.value_or (p), now, clicks, down.has_value());
}

/** Counts the gestures a host would see on one parameter. */
struct GestureWatch : juce::AudioProcessorParameter::Listener
{
    // Listens for its own lifetime only, so the parameter has to outlive the watch.
    explicit GestureWatch (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureWatch() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float) override {}
    // Begins and ends are counted apart, so a gesture left open shows as unequal counts.
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0;
};

/** The level gain (dB) the audio EQ applies to a sine of frequency f at its steady state. */
static double measuredEqGain (const std::array<float, 6>& v, double f)
{
    // Takes the six values in setParameters order: high, mid, low, each as frequency then gain.
    // The EQ runs for about two seconds, and roughly the last half second is summed, once its
    // glides and filters have settled.
    constexpr double rate = 44100.0;
    EQ3 eq;
    eq.prepare ({ rate, 512, 1 });
    eq.setParameters (v[0], v[1], v[2], v[3], v[4], v[5]);
    juce::AudioBuffer<float> buffer (1, 512);
    const int total = (int) rate * 2;
    // The window is counted in cycles of the tone: at 1 kHz it is 500 cycles, or 22050 samples.
    const int cycles = (int) (0.5 * f), window = (int) std::round (cycles * rate / f);
    double in = 0.0, out = 0.0;
    for (int start = 0; start < total; start += 512)
    {
        // The phase follows start + i, so the sine runs on without a jump from block to block.
        for (int i = 0; i < 512; ++i)
            buffer.setSample (0, i, (float) std::sin (2.0 * juce::MathConstants<double>::pi * f * (start + i) / rate));
        juce::dsp::AudioBlock<float> block (buffer);
        eq.process (juce::dsp::ProcessContextReplacing<float> (block));
        for (int i = 0; i < 512; ++i)
        {
            const int n = start + i;
            if (n >= total - window)
            {
                // The input is computed again because the EQ has overwritten the buffer.
                const double x = std::sin (2.0 * juce::MathConstants<double>::pi * f * n / rate);
                in += x * x;
                out += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
            }
        }
    }
    // Both sums are powers over the same samples, so the factor is 10 rather than 20.
    return 10.0 * std::log10 (out / in);
}

struct MasterStrip : step_page_fixture::StepPageFixture
{
    MasterStrip() : StepPageFixture (true) {}

    MasterPanel2& frame() { return page().masterPanel; }
    MixerUnitPanel& strip() { return frame().mixer.strip; }
    // A property that was never set reads as a void var, which converts to 0 or false.
    juce::var key (const char* id) { return stepTree().getProperty (id); }
    // The id has to exist: getParameter returns null for an unknown one, and the result is
    // dereferenced here.
    juce::RangedAudioParameter& parameter (const char* id) { return *processor.treeState.getParameter (id); }
    float value (const char* id) { return parameter (id).getValue(); }
    // Takes a normalised value from 0 to 1 and notifies the listeners, which is how the tests play
    // host automation.
    void setValue (const char* id, float v) { parameter (id).setValueNotifyingHost (v); }
};
}

using namespace master_panel_tests;

//==================================================================================================
TEST_F (MasterStrip, FrameSelectorAndMixerSitAtTheDesignLayout)
{
    auto& f = frame();
    ASSERT_EQ (f.getBounds(), juce::Rectangle<int> (8, 429, 1032, 182));
    EXPECT_EQ (f.selector.getBounds(), juce::Rectangle<int> (1, 28, 80, 126));
    EXPECT_EQ (f.pageTabs.getBounds(), juce::Rectangle<int> (93, 1, 938, 180));
    // With a depth of 0 the tab bar takes no room, and the selector is what switches the pages.
    EXPECT_EQ (f.pageTabs.getTabBarDepth(), 0);
    const juce::Rectangle<int> buttons[] = { { 0, 13, 79, 25 }, { 0, 50, 79, 25 }, { 0, 88, 79, 25 } };
    // The anchors have no height: each is an edge from x = 64 to 80, and they follow each other 41
    // pixels apart.
    const juce::Rectangle<int> anchors[] = { { 64, 28, 16, 0 }, { 64, 69, 16, 0 }, { 64, 110, 16, 0 } };
    const char* texts[] = { "MFX", "DELAY", "REVERB" };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (f.selector.pageButtons[i].getBounds(), buttons[i]) << i;
        EXPECT_EQ (f.anchorAreas[(size_t) i], anchors[i]) << i;
        EXPECT_EQ (f.selector.pageButtons[i].getButtonText(), texts[i]);
    }
    // Off the desktop isShowing is false even for a visible component, so isVisible is enough to
    // pass.
    EXPECT_TRUE (f.mixer.isShowing() || f.mixer.isVisible());
    // 938 / 5 gives 187 whole pixels, and 187 - 2 * 64 = 59.
    EXPECT_EQ (strip().getBounds(), juce::Rectangle<int> (64, 1, 59, 178)) << "column 0 of five less 64 pixels each side";
    EXPECT_EQ (strip().trackButton.getButtonText(), "TRK 1");

    // Below 640 pixels the margins swallow the strip's column.
    f.mixer.setSize (600, 180);
    // 600 / 5 = 120 is less than the 128 pixels of margin, so the width must stop at 0 instead of
    // going to -8.
    EXPECT_EQ (strip().getWidth(), 0);
}

TEST_F (MasterStrip, MixerSetsItsParametersAndKeys)
{
    auto& s = strip();
    // The fader: a drag is one gesture the host sees, and it moves "J_A_a".
    {
        // Scoped to this block, so that the automation further down is not counted.
        GestureWatch watch (parameter ("J_A_a"));
        const float before = value ("J_A_a");
        auto& fader = s.volumeSlider;
        const float x = (float) fader.getWidth() * 0.5f, y = (float) fader.getHeight() * 0.5f;
        fader.mouseDown (eventAt (fader, { x, y }));
        // 30 pixels up from the middle; y grows downwards, so the value has to rise. The press
        // point goes along so that the slider can tell how far the drag has come.
        fader.mouseDrag (eventAt (fader, { x, y - 30.0f }, 1, juce::Point<float> (x, y)));
        fader.mouseUp (eventAt (fader, { x, y - 30.0f }, 1, juce::Point<float> (x, y)));
        EXPECT_GT (value ("J_A_a"), before);
        EXPECT_EQ (watch.begins, 1);
        EXPECT_EQ (watch.ends, 1);
    }
    // Automation moves the fader.
    setValue ("J_A_a", 0.25f);
    settle();
    // Compared as a position along the track, because the slider's own value need not run from 0
    // to 1.
    EXPECT_NEAR (s.volumeSlider.valueToProportionOfLength (s.volumeSlider.getValue()), 0.25, 1e-3);

    // "M" and "S" toggle their parameters.
    for (auto [button, id] : { std::pair<AniButton*, const char*> { &s.muteButton, "B_C_A_Q_a" }, { &s.soloButton, "B_C_A_Q_b" } })
    {
        // triggerClick only posts the click, so the value is read after settle. The second click
        // has to bring it back to 0, which a one-way switch would fail.
        button->triggerClick();
        settle();
        EXPECT_EQ (value (id), 1.0f) << id;
        button->triggerClick();
        settle();
        EXPECT_EQ (value (id), 0.0f) << id;
    }

    // The pan writes the step tree; a double click returns it to the centre.
    s.panSlider.setValue (0.2);
    // Read without settle: the property must be written by the time setValue returns.
    EXPECT_DOUBLE_EQ ((double) key ("B_C_A_G_h"), 0.2);
    s.panSlider.mouseDoubleClick (eventAt (s.panSlider, { 5.0f, 5.0f }, 2));
    EXPECT_DOUBLE_EQ ((double) key ("B_C_A_G_h"), 0.5);
}

TEST_F (MasterStrip, TrackButtonAndTheSliceLaneEditButtonShareOneKey)
{
    auto& s = strip();
    auto& edit = page().sliceLane.units[0]->editButton;
    // The key is switched on by one button and off by the other, and each time the opposite button
    // is checked, so neither can get by on a state of its own.
    s.trackButton.triggerClick();
    settle();
    EXPECT_TRUE ((bool) key ("B_H_A_w"));
    EXPECT_TRUE (edit.getToggleState());

    edit.triggerClick();
    settle();
    EXPECT_FALSE ((bool) key ("B_H_A_w"));
    EXPECT_FALSE (s.trackButton.getToggleState());
}

TEST_F (MasterStrip, PanHidesWhileThePanLanePlaysPerStepValues)
{
    // 0 follows 1 to show that the pan comes back, and 2 shows that being non-zero is not enough
    // to hide it.
    for (auto [perStep, visible] : { std::pair<int, bool> { 1, false }, { 0, true }, { 2, false } })
    {
        stepTree().setProperty ("B_C_A_G_y", perStep, nullptr);
        // The strip is told by hand to read the property again before its visibility is checked.
        page().mixerStrip (0)->refreshPanLaneState();
        EXPECT_EQ (strip().panSlider.isVisible(), visible) << perStep;
    }
    EXPECT_EQ (page().mixerStrip (0), &strip());
    // Indices without a strip give null, negative ones included, so callers have to check the
    // result.
    EXPECT_EQ (page().mixerStrip (1), nullptr);
    EXPECT_EQ (page().mixerStrip (-1), nullptr);
}

TEST_F (MasterStrip, EachClosedPageSwitchesItsOwnButtonOff)
{
    auto& buttons = frame().selector.pageButtons;
    // Set without notification, so the buttons light up without a click being handled.
    buttons[0].setToggleState (true, juce::dontSendNotification);
    buttons[2].setToggleState (true, juce::dontSendNotification);
    // 6000 plus the page's index is the command that says the page has closed.
    frame().postCommandMessage (6000);
    frame().postCommandMessage (6002);
    // Once the commands are handled each button waits for its page's own 200 ms timer.
    bool onWhenHandled = false, timersRunning = false;
    EXPECT_TRUE (testwait::drainMessages (
        [&]
        {
            // Recorded inside the drain, when the commands have just been handled; by the time the
            // checks below run, a slow machine might have let the 200 ms pass.
            onWhenHandled = buttons[0].getToggleState() && buttons[2].getToggleState();
            timersRunning = frame().isTimerRunning (0) && frame().isTimerRunning (2);
        }));
    EXPECT_TRUE (onWhenHandled) << "not before the 200 ms";
    EXPECT_TRUE (timersRunning);
    EXPECT_TRUE (until ([&] { return ! buttons[0].getToggleState() && ! buttons[2].getToggleState(); }, "the buttons to go off"));
    // Page 1 got no command. There is one timer per button, numbered like the pages, so its timer
    // must stay idle.
    EXPECT_FALSE (frame().isTimerRunning (1));
}

TEST (MasterFrame, AButtonWhosePageCannotOpenGoesOff)
{
    // Declared first so that it is destroyed last, since the frame is given its parameter tree and
    // master data.
    Zelmo2AudioProcessor processor;
    MasterPanel2 frame (processor.treeState, &processor.masterData, LanePanels::factory());
    frame.setSize (1032, 182);
    auto& b = frame.selector.pageButtons[1];
    b.triggerClick(); // no editor around the frame
    // The click is only posted by triggerClick and is handled here. It has no page to show for it,
    // so the button must not stay lit.
    EXPECT_TRUE (testwait::drainMessages());
    EXPECT_FALSE (b.getToggleState());
    EXPECT_FALSE (frame.openPage (1));
}

//==================================================================================================
TEST_F (MasterStrip, MasterEffectPageLaysOutItsThreeSections)
{
    MasterFxPanel fx (processor.treeState, &processor.masterData, &frame(), true);
    fx.setSize (877, 165);
    // The sections stand 4 pixels apart: 6 + 287 + 4 = 297 and 297 + 287 + 4 = 588. The last one
    // takes the rest up to 877, which makes it 2 pixels wider.
    EXPECT_EQ (fx.eqPanel.getBounds(), juce::Rectangle<int> (6, 0, 287, 165));
    EXPECT_EQ (fx.compPanel.getBounds(), juce::Rectangle<int> (297, 0, 287, 165));
    EXPECT_EQ (fx.clipPanel.getBounds(), juce::Rectangle<int> (588, 0, 289, 165));
}

TEST_F (MasterStrip, EqDisplayShowsWhatTheAudioEqDoes)
{
    // Frequency values then gain values, low, mid, high.
    const std::array<float, 6> cases[] = {
        { 0.25f, 0.5f, 0.75f, 1.0f, 0.0f, 0.75f },
        { 0.3f, 0.45f, 0.6f, 0.0f, 1.0f, 0.2f },
        { 0.1f, 0.5f, 0.9f, 0.9f, 0.5f, 0.1f },
    };
    // Same order as the cases: three frequencies, then three gains.
    const char* ids[] = { "I_A_e", "I_A_f", "I_A_g", "I_A_b", "I_A_c", "I_A_d" };
    setValue ("I_A_a", 1.0f);
    for (const auto& c : cases)
    {
        for (int i = 0; i < 6; ++i)
            setValue (ids[i], c[(size_t) i]);
        // Built anew for each case after the parameters are set, so the display has to pick up
        // values that were there before it.
        MasterEqPanel eq (processor.treeState, &processor.masterData, true);
        eq.setSize (287, 165);
        ASSERT_TRUE (until ([&] { return ! eq.isTimerRunning (2); }, "the EQ page's start-up"));
        ASSERT_TRUE (eq.display.isEnabled());
        ASSERT_TRUE (eq.display.curveShape.isVisible());
        // Reorders the case for the audio side, which takes high, mid, low with each frequency
        // before its gain. The first case turns into 0.75, 0.75, 0.5, 0, 0.25, 1.
        const std::array<float, 6> audio { c[2], c[5], c[1], c[4], c[0], c[3] };
        for (int k = 0; k < 3; ++k)
        {
            // Each band is checked at its own frequency, where the neighbours' contributions count
            // as well; 0.5 gives 20 * 1000^0.5, about 632 Hz.
            const double f = 20.0 * std::pow (1000.0, (double) c[(size_t) k]);
            EXPECT_NEAR (eq.display.decibelsAt (f), measuredEqGain (audio, f), 0.1) << "band " << k << " at " << f << " Hz";
            // The handle's centre sits on the curve's frequency scale.
            const auto& handle = *eq.display.handles[(size_t) k];
            // Component bounds are whole pixels, so the centre can be off by half a pixel.
            EXPECT_NEAR (handle.getBounds().toFloat().getCentreX(), eq.display.xForNormalised (c[(size_t) k]), 0.51f);
        }
    }

    // A full mid boost peaks at the +12 dB row of the display.
    const std::array<float, 6> midBoost { 0.0f, 0.5f, 1.0f, 0.5f, 1.0f, 0.5f };
    // Low and high stay neutral at the ends of the scale, 20 Hz and 20 kHz, so the top of the
    // curve belongs to the mid band alone.
    for (int i = 0; i < 6; ++i)
        setValue (ids[i], midBoost[(size_t) i]);
    MasterEqPanel eq (processor.treeState, &processor.masterData, true);
    eq.setSize (287, 165);
    ASSERT_TRUE (until ([&] { return ! eq.isTimerRunning (2); }, "the EQ page's start-up"));
    // y grows downwards, so the top of the bounds is the peak. The bounds include the line's
    // thickness, and 0.75 leads from its outer edge to its middle.
    const float top = eq.display.curveShape.getDrawableBounds().getY();
    EXPECT_NEAR (top + 0.75f, eq.display.yForDecibels (12.0), 0.3f);
}

TEST_F (MasterStrip, EqHandleAndClipTypeWriteTheirParameters)
{
    setValue ("I_A_a", 1.0f);
    MasterEqPanel eq (processor.treeState, &processor.masterData, true);
    eq.setSize (287, 165);
    ASSERT_TRUE (until ([&] { return ! eq.isTimerRunning (2); }, "the EQ page's start-up"));
    // x is the frequency and y the gain, both normalised. Band 1 is the mid, so the point must
    // land in the mid's two parameters.
    eq.setBandFromPoint ({ 0.0, 1.0 }, 1);
    EXPECT_EQ (value ("I_A_f"), 0.0f);
    EXPECT_EQ (value ("I_A_c"), 1.0f);

    // Power off hides the curve and the handles.
    setValue ("I_A_a", 0.0f);
    settle();
    EXPECT_FALSE (eq.display.isEnabled());
    EXPECT_FALSE (eq.display.curveShape.isVisible());
    EXPECT_FALSE (eq.display.handles[0]->isVisible());

    setValue ("I_C_a", 1.0f);
    MasterClipPanel clip (processor.treeState, &processor.masterData, true);
    clip.setSize (289, 165);
    // Copied by value, since the shape's path changes with the click.
    const auto hardCurve = clip.curveShape.getPath();
    clip.typeSelector.typeButtons[2].triggerClick();
    settle();
    // The type is stored normalised: index 2 on a scale of 0 to 3 is 2/3.
    EXPECT_NEAR (value ("I_C_b"), 2.0f / 3.0f, 1e-6);
    EXPECT_EQ (clip.typeSelector.selectedType, 2);
    EXPECT_NE (clip.curveShape.getPath().getBounds(), juce::Rectangle<float>());
    EXPECT_FALSE (clip.curveShape.getPath() == hardCurve) << "the cubic curve is drawn";

    // Host automation reaches the selector 100 ms later, by the selector's own timer.
    setValue ("I_C_b", 1.0f / 3.0f);
    // Still the old type, as no message has run since the change; so far only the timer has
    // started.
    EXPECT_EQ (clip.typeSelector.selectedType, 2);
    EXPECT_TRUE (clip.typeSelector.isTimerRunning (0));
    EXPECT_TRUE (until ([&] { return clip.typeSelector.selectedType == 1; }, "the selector to follow"));
    EXPECT_TRUE (clip.typeSelector.typeButtons[1].getToggleState());
    EXPECT_FALSE (clip.typeSelector.typeButtons[2].getToggleState());
}

TEST_F (MasterStrip, CompressorKneeSitsAtTheThresholdTheTextShows)
{
    setValue ("I_B_a", 1.0f);
    MasterCompPanel comp (processor.treeState, &processor.masterData, true);
    comp.setSize (287, 165);
    // The page takes the power in 300 ms after it is built; the display redraws 10 ms later.
    ASSERT_TRUE (until ([&] { return comp.display.isEnabled() && ! comp.display.isTimerRunning (0); }, "the compressor page's start-up"));
    auto& d = comp.display;
    ASSERT_TRUE (d.isEnabled());
    const auto plot = d.plotArea;
    const float dash = juce::jmax (plot.getHeight() * 0.05f, 1.0f);

    // 0.8728^0.7 is about 60 / 66, so the last value reads 0 dB and lies at about 91 % of the
    // width.
    for (float t : { 0.3f, 0.6f, 0.8728f })
    {
        setValue ("I_B_b", t);
        // The level is taken from the text the user sees, so the check ties the drawing to the
        // readout.
        const auto dB = parameter ("I_B_b").getText (t, 32).getFloatValue();
        // Where the crosshair's vertical dash crosses the plot's first dash row.
        const auto& path = d.crosshairShape.getPath();
        // lo starts above hi; if the scan hits nothing they stay so, and the assertion below
        // fails. The scan runs 0.3 of a dash under the plot's top, inside the first dash, in steps
        // of 0.02 pixel that find both of its edges.
        float lo = 1.0e9f, hi = -1.0e9f;
        for (float x = plot.getX(); x <= plot.getRight(); x += 0.02f)
            if (path.contains (x, plot.getY() + 0.3f * dash))
            {
                lo = juce::jmin (lo, x);
                hi = juce::jmax (hi, x);
            }
        ASSERT_LT (lo, hi) << t;
        // The plot spans 66 dB from -60 at its left edge, so -20 dB would sit at 40 / 66 of the
        // width.
        EXPECT_NEAR (0.5f * (lo + hi), plot.getX() + (dB + 60.0f) / 66.0f * plot.getWidth(), 1.0f) << t << " reads " << dB;
    }

    // The meter: levels and a reduction in the record move the dot and the bar.
    {
        auto& r = processor.masterData.gridMasterChain;
        // Held only inside these braces: juce::SpinLock is not re-entrant, so it must be free
        // before the display polls the record on this same thread.
        const juce::SpinLock::ScopedLockType sl (r.lock);
        r.levelHistory.assign ({ 0.2f, 0.5f, 0.3f });
        r.historyValue = 0.4f;
    }
    d.pollMeter();
    d.updateMeter();
    // The largest of the three levels counts, not the latest, which is 0.3.
    EXPECT_FLOAT_EQ (d.peakLevel, 0.5f);
    EXPECT_FALSE (d.levelDot.getPath().isEmpty());
    EXPECT_GT (d.meterBar.getPath().getBounds().getHeight(), 0.0f);
    EXPECT_TRUE (processor.masterData.gridMasterChain.levelHistory.empty()) << "each level is taken once";

    // Not showing: the meter stops and starts again from no reduction.
    d.timerCallback (4);
    EXPECT_EQ (d.gainReduction, 0.0f);
    EXPECT_EQ (d.peakLevel, 0.0f);
}

//==================================================================================================
TEST_F (MasterStrip, SendPagesWriteTheirOwnSendKeysAndStayEnabled)
{
    SendFxDelayPanel delay (processor.treeState, &processor.masterData, &frame(), true);
    // The send levels live in the step tree rather than among the parameters, so the page gets the
    // tree before a knob is moved.
    delay.setStateTree (processor.stateRoot);
    delay.setSize (877, 165);
    auto& knob = delay.sendPanel.sendKnobs[0];
    knob.setValue (0.557);
    EXPECT_DOUBLE_EQ ((double) key ("B_C_A_J_h"), 0.557);
    // The percentage is cut, not rounded: 55.7 reads 55.
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), "55");
    EXPECT_EQ (knob.getName(), "TRK 1");
    EXPECT_FALSE (knob.getBounds().isEmpty());
    // Only the first knob is laid out here; the next exists but has empty bounds.
    EXPECT_TRUE (delay.sendPanel.sendKnobs[1].getBounds().isEmpty());

    SendFxReverbPanel reverb (processor.treeState, &processor.masterData, &frame(), true);
    reverb.setStateTree (processor.stateRoot);
    reverb.sendPanel.sendKnobs[0].setValue (0.25);
    EXPECT_DOUBLE_EQ ((double) key ("B_C_A_K_h"), 0.25);
    EXPECT_DOUBLE_EQ ((double) key ("B_C_A_J_h"), 0.557) << "the delay send is untouched";

    // The hidden power parameters change nothing the user sees: the pages stay enabled.
    for (float power : { 1.0f, 0.0f })
    {
        // Ends at 0, the value at which a page tied to its power parameter would be disabled.
        setValue ("F_C_a", power);
        setValue ("F_D_a", power);
        settle();
        for (juce::Component* c :
             std::initializer_list<juce::Component*> { &delay.delayPanel, &delay.sendPanel, &delay.delayPanel.delayKnobs[3],
                                                       &reverb.reverbPanel, &reverb.sendPanel, &reverb.reverbPanel.reverbKnobs[2] })
            EXPECT_TRUE (c->isEnabled()) << power;
    }
    // The power buttons still exist, but without any area they cannot be clicked.
    EXPECT_TRUE (delay.delayPanel.powerButton.getBounds().isEmpty());
    EXPECT_TRUE (reverb.reverbPanel.powerButton.getBounds().isEmpty());
}

TEST_F (MasterStrip, DelaySyncSwapsTheTimeKnobs)
{
    SendFxDelayPanel delay (processor.treeState, &processor.masterData, &frame(), true);
    delay.setSize (877, 165);
    auto& d = delay.delayPanel;
    // Puts the visible controls into one string, so that a wrong mix, such as both knobs at once,
    // fails with readable text.
    auto shows = [&d]
    {
        return juce::String (d.delayKnobs[0].isVisible() ? "free" : "") + (d.delayKnobs[1].isVisible() ? "sync" : "")
               + (d.syncKind.isVisible() ? "+kind" : "");
    };
    EXPECT_EQ (shows(), "sync+kind") << "sync is on by default";
    // Sync starts at 1, so one click has to write 0 and bring back the free time knob.
    d.toggleButtons[0].triggerClick();
    settle();
    EXPECT_EQ (value ("F_C_b"), 0.0f);
    EXPECT_EQ (shows(), "free");
    setValue ("F_C_b", 1.0f);
    settle();
    EXPECT_EQ (shows(), "sync+kind") << "automation of Sync swaps the knobs too";

    d.delayKnobs[3].setValue (0.9);
    settle();
    EXPECT_NEAR (value ("F_C_i"), 0.9f, 1e-6);
    // Set before the page is built, so the knob has to read the value at construction instead of
    // waiting for a change.
    setValue ("F_D_d", 0.7f);
    SendFxReverbPanel reverb (processor.treeState, &processor.masterData, &frame(), true);
    EXPECT_NEAR (reverb.reverbPanel.reverbKnobs[2].getValue(), 0.7, 1e-6) << "Decay follows F_D_d";
}

TEST_F (MasterStrip, AClickWhileAClosedPagesButtonIsStillLitOpensThePageAgain)
{
    auto& b = frame().selector.pageButtons[1];
    // Modal components are counted for the whole application, so the test relies on none being
    // open when it starts.
    auto openBoxes = [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); };
    b.setToggleState (true, juce::dontSendNotification);
    // Called directly instead of posted, so the timer is already running on the next line.
    frame().handleCommandMessage (6001); // the delay page closed: its button stays lit 200 ms
    ASSERT_TRUE (frame().isTimerRunning (1));

    // The button is lit, so a plain toggle would only switch it off. The frame has to take the
    // click as a request to open the page.
    b.triggerClick();
    EXPECT_TRUE (until ([&] { return openBoxes() == 1; }, "the delay page to open again"));
    EXPECT_TRUE (b.getToggleState());
    // Left running, the timer would switch off the button of the page that has just opened.
    EXPECT_FALSE (frame().isTimerRunning (1));
    // Destroys the frame and its buttons along with the editor, so neither `b` nor frame() may be
    // used from here on.
    editor.reset();
    settle();
    EXPECT_EQ (openBoxes(), 0);
}

TEST_F (MasterStrip, PagesTellTheFrameWhenTheyClose)
{
    auto& buttons = frame().selector.pageButtons;
    for (auto& b : buttons)
        b.setToggleState (true, juce::dontSendNotification);
    {
        // Built only to be destroyed: leaving the braces runs the three destructors, and that is
        // when the frame is told.
        MasterFxPanel fx (processor.treeState, &processor.masterData, &frame(), true);
        SendFxDelayPanel delay (processor.treeState, &processor.masterData, &frame(), true);
        SendFxReverbPanel reverb (processor.treeState, &processor.masterData, &frame(), true);
    }
    // Each page's command starts the frame's 200 ms timer for its button.
    EXPECT_TRUE (until (
        [&]
        {
            for (auto& b : buttons)
                if (b.getToggleState())
                    return false;
            return true;
        },
        "every page's button to go off"));
}

TEST_F (MasterStrip, AnOpenPageGoesWithTheEditor)
{
    ASSERT_TRUE (frame().openPage (0));
    settle();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1) << "the page's box is open";
    editor.reset();
    settle();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << "closed with the editor";
    // The page's parameters still change without reaching a control that is gone.
    setValue ("I_A_b", 0.9f);
    // Runs whatever update the change has queued; a listener left behind by the page would reach
    // for a destroyed control here.
    settle();
}

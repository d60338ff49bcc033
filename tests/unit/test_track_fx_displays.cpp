// The track-effect displays of a step track's quick page at their sizes there, over a real state
// tree and data block: the curves they build from their settings, the meters and coefficients
// they poll, and their pictures (written under display-renders/ and probed on the curve).

#include "tests/unit/DesktopAtoms.h"
#include "tests/unit/DisplayRenderTools.h"
#include "tests/unit/MessagePump.h"
#include "tests/unit/ModelTestHelpers.h"
#include "dsp/ShaperTables.h"
#include "gui/lanes/TrackFxDisplays.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace track_fx_display_tests
{
using message_pump::pump;
using message_pump::pumpUntil;

static bool haveDisplay()
{
    return desktop_atoms::available();
}

/** The y at the middle of what `path` covers in the column at x (NaN when nothing). */
static float centreOfColumn (const juce::Path& path, float x, float height)
{
    // The mean of the covered samples, taken every 0.02 px, is the middle of a single band: cover
    // from 10 to 11 gives about 10.5. If the path crosses the column twice, the result falls
    // between the two bands, so callers choose columns with one crossing. The NaN for an uncovered
    // column makes any EXPECT_NEAR on it fail.
    float sum = 0.0f;
    int n = 0;
    for (float y = 0.0f; y <= height; y += 0.02f)
        if (path.contains (x, y))
        {
            sum += y;
            ++n;
        }
    return n > 0 ? sum / (float) n : std::numeric_limits<float>::quiet_NaN();
}

/** The filter display on the desktop: a published set is drawn once, an unchanged one not
        again, and hiding stops the poll. Returns 0 when all of it holds, else says what failed. */
static int filterDisplayWhileShown()
{
    // This body runs in a child process, where an ordinary EXPECT would not fail the parent's
    // test. The checks are therefore collected here and handed back through the exit code.
    desktop_atoms::ChildChecks check;

    // Declaration order matters: the display holds a raw pointer into the block and the window
    // holds the display, so they must be destroyed in the order window, display, block.
    modeltest::BoundBlock block;
    auto& sampler = block.data->stepData.stepSampler;
    FilterDispPanel2 display (1, block.data.get());
    display.setBounds (0, 0, 150, 50);
    // The settings are resonance, cutoff and type. Starting with the cutoff fully open gives a
    // curve that the mid-range set published below is bound to change.
    display.setFilter ({ 0.0f, 1.0f, 0 });
    desktop_atoms::ShownWindow window (display);
    check (pumpUntil ([&] { return display.isShowing(); }), "waited for the window to show");
    // The watch is called by hand so that the poll's state can be checked at once, without waiting
    // for the watch timer's own tick.
    display.timerCallback (FilterDispPanel2::watchTimer);
    check (display.isTimerRunning (FilterDispPanel2::copyTimer), "the poll runs while shown");
    check (display.getTimerInterval (FilterDispPanel2::copyTimer) == 55, "the poll runs every 55 ms");

    // A low-pass at mid range as a voice publishes it: divided by a0, then 0.
    juce::SharedResourcePointer<ShaperTables> shaper;
    // The design holds six values with a0 at index 3. The published form leaves a0 out, so c[4]
    // and c[5] move down to slots 3 and 4. The display puts a 1.0 back at index 3, which is why a1
    // is looked for at index 4 of its set below.
    const auto c = FilterDispPanel2::designFor ({ 0.0f, 0.5f, 0 }, *shaper).coefficients;
    sampler.filterCoefficients[1] =
        StepSamplerData::FilterCoefficients { (float) c[0], (float) c[1], (float) c[2], (float) c[4], (float) c[5], 0.0f };
    // The flag goes up only after the whole set is stored, so a reader that goes by the flag finds
    // the new values.
    sampler.coefficientsChanged[1] = true;
    // Both baselines are read before the messages are pumped. JUCE timers fire from the message
    // loop, so no rebuild can slip in between publishing and this reading.
    const auto before = display.curve.getPath().getBounds();
    const int builds = display.curveBuilds;
    check (pumpUntil ([&] { return display.curveBuilds > builds; }), "waited for the published set to be drawn");
    check (display.curve.getPath().getBounds() != before, "the curve follows the published set");
    check (std::abs (display.coefficientSet[3] - 1.0) < 1.0e-9 && std::abs (display.coefficientSet[4] - c[4]) < 1.0e-6,
           "the set is read as b0, b1, b2, a1, a2 over a0");

    // The same set again, tick after tick: no rebuild.
    const int settled = display.curveBuilds;
    // Calling the copy and then the draw callback follows the path of the data, from block to set
    // to curve, and gives three full rounds without waiting for the 55 ms timer.
    for (int i = 0; i < 3; ++i)
    {
        display.timerCallback (FilterDispPanel2::copyTimer);
        display.timerCallback (FilterDispPanel2::drawTimer);
    }
    check (display.curveBuilds == settled, "an unchanged set does not rebuild the curve");

    window.window.setVisible (false);
    display.timerCallback (FilterDispPanel2::watchTimer);
    check (! display.isTimerRunning (FilterDispPanel2::copyTimer), "hidden, the poll stops");
    return check.failures == 0 ? 0 : 1;
}
}

namespace tfdt = track_fx_display_tests;
namespace tfdr = display_render;

//==================================================================================================
TEST (FilterDisplay, DesignAndFlatResponse)
{
    juce::SharedResourcePointer<ShaperTables> shaper;
    const auto d = FilterDispPanel2::designFor ({ 0.0f, 1.0f, 0 }, *shaper);
    EXPECT_EQ (d.q, 0.707);
    EXPECT_NEAR (d.frequency, 20512.0, 1.0); // a cutoff of 1 is drawn at 0.99 of the range

    modeltest::BoundBlock block;
    FilterDispPanel2 display (0, block.data.get());
    display.setBounds (0, 0, 150, 50);
    // With b0 = a0 = 1 and the rest 0 the transfer function is 1 at every frequency, which is 0 dB
    // throughout. Writing the set directly and calling buildCurve tests the drawing apart from the
    // filter design.
    display.coefficientSet = { 1.0, 0.0, 0.0, 1.0, 0.0, 0.0 };
    display.buildCurve();
    // The curve's height is the 50 px of the component less 2 px. The flat response lies at half
    // of it, about y = 24, so the probes below at y = 36 and y = 12 fall clearly on either side.
    const float h = 48.0f;
    EXPECT_NEAR (display.curve.getPath().getBounds().getY(), 0.500016f * h, 1.0e-3f);

    const auto image = tfdr::render (display, "filter-flat");
    EXPECT_TRUE (tfdr::shows (image, 75, 36, juce::Colour (0xffb0b0b0)));  // under the response
    EXPECT_TRUE (tfdr::clearAt (image, 75, 12));                           // above it
    EXPECT_TRUE (tfdr::shows (image, 140, 46, juce::Colour (0xffb0b0b0))); // down to the right end

    // A resonant low-pass at mid range: a peak above the flat level, nothing far above cutoff.
    display.setFilter ({ 0.6f, 0.5f, 0 });
    const auto lowPass = tfdr::render (display, "filter-lowpass");
    // Smaller y is higher on screen: the resonance peak has to rise above y = 22, at least 2 px
    // over the flat level of 24.
    EXPECT_LT (display.curve.getPath().getBounds().getY(), 0.5f * h - 2.0f);
    EXPECT_TRUE (tfdr::shows (lowPass, 10, 30, juce::Colour (0xffb0b0b0)));
    EXPECT_TRUE (tfdr::clearAt (lowPass, 140, 30));
}

// The hidden half runs in this process and needs no window. The shown half is skipped where no
// display is available, so a skip still means that the hidden checks were made.
TEST (FilterDisplay, PublishedCoefficientsWhileShownOnlyAndOnlyWhenNew)
{
    modeltest::BoundBlock block;
    FilterDispPanel2 display (1, block.data.get());
    display.setBounds (0, 0, 150, 50);
    display.setFilter ({ 0.0f, 1.0f, 0 });

    // Hidden: the watch keeps the poll stopped, so nothing published is taken.
    display.timerCallback (FilterDispPanel2::watchTimer);
    EXPECT_FALSE (display.isTimerRunning (FilterDispPanel2::copyTimer));
    EXPECT_FALSE (display.isTimerRunning (FilterDispPanel2::drawTimer));

    if (! tfdt::haveDisplay())
        GTEST_SKIP() << "the shown half needs an X server (scripts/test.sh starts one)";

    // Shown on the desktop, in a process of its own: a window leaves the toolkit's desktop and
    // pointer state changed for whatever runs after it.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // In the threadsafe style the child starts the test binary anew and runs this test from its
    // top, so the hidden half is repeated there before this statement is reached. The helper has
    // returned before std::exit is called, so its window and display are already destroyed.
    EXPECT_EXIT (std::exit (tfdt::filterDisplayWhileShown()), ::testing::ExitedWithCode (0), "");
}

//==================================================================================================
TEST (EnvelopeGraph, StagesEndWhereTheirValuesPutThem)
{
    EnvGraphComp graph;
    graph.setBounds (0, 0, 170, 46);
    const juce::Rectangle<float> g (graph.graphLeft, graph.graphTop, graph.graphWidth, graph.graphBottom - graph.graphTop);
    ASSERT_GT (g.getWidth(), 100.0f);

    // endShare is the part of the graph's width at which the last stage ends. The cases fit stages
    // of up to a third each: 0, 1 and 0.5 give 0 + 1/3 + 1/6 = 0.5.
    struct Case
    {
        float a, h, d, endShare;
    };
    for (auto c : { Case { 0.0f, 1.0f, 0.5f, 0.5f }, Case { 1.0f, 1.0f, 1.0f, 1.0f }, Case { 0.0f, 0.0f, 0.0f, 0.0f } })
    {
        const auto p = envelopePathTask (g, c.a, c.h, c.d);
        EXPECT_NEAR (p.getBounds().getRight(), g.getX() + c.endShare * g.getWidth(), 1.0e-3f) << c.a << " " << c.h << " " << c.d;
        EXPECT_NEAR (p.getBounds().getBottom(), g.getBottom(), 1.0e-3f);
    }

    graph.rebuildCurve();
    const auto image = tfdr::render (graph, "envelope");
    // A sixth of the width is the middle of the first third, where a curve without attack is still
    // holding its top. The graph's initial values must cover mid-height there and no longer do so
    // at 0.8 of the width.
    const int plateauX = juce::roundToInt (g.getX() + g.getWidth() / 6.0f);
    EXPECT_TRUE (tfdr::shows (image, plateauX, juce::roundToInt (g.getCentreY()), juce::Colour (0xffd0d0d0)));
    EXPECT_TRUE (tfdr::clearAt (image, juce::roundToInt (g.getX() + 0.8f * g.getWidth()), juce::roundToInt (g.getCentreY())));
}

//==================================================================================================
TEST (TiltDisplay, FlatAtMiddleWithTheHandleCentred)
{
    TiltEqDispPanel2 display;
    display.setBounds (0, 0, 150, 57);
    display.setValues (0.5f, 0.5f, 0.5f);
    // The curve uses the 57 px height less 2, so its middle is 27.5, while the handle is centred
    // in the whole component at 28.5. A curve 1 px thick around 27.5 fills pixel row 27, the row
    // probed below.
    const float hPrime = 55.0f;
    const auto curve = display.curve.getPath().getBounds();
    EXPECT_NEAR (curve.getCentreY(), hPrime / 2.0f, 1.0e-3f);
    EXPECT_NEAR (curve.getHeight(), 1.0f, 1.0e-3f);
    EXPECT_NEAR (display.handle.getPath().getBounds().getCentreX(), 75.0f, 0.6f);
    EXPECT_NEAR (display.handle.getPath().getBounds().getCentreY(), 28.5f, 0.6f);

    const auto image = tfdr::render (display, "tilt-flat");
    EXPECT_TRUE (tfdr::shows (image, 40, 27, juce::Colours::white));

    // Tilt 1: low end near -12 dB, high end near +12 dB; the handle touches the top edge.
    display.setValues (0.5f, 1.0f, 0.5f);
    const auto& p = display.curve.getPath();
    const float low = tfdt::centreOfColumn (p, 2.0f, 57.0f), high = tfdt::centreOfColumn (p, 140.0f, 57.0f);
    // The range from -12.9 to +12.9 dB takes the middle 90 % of the height, with 5 % left free at
    // each end. So 0 dB lies at 27.5, -12 dB at about 50.5 and +12 dB at about 4.5.
    auto yOf = [&] (double dB) { return hPrime * (float) (1.0 - ((dB + 12.9) * 0.9 / 25.8 + 0.05)); };
    EXPECT_NEAR (low, yOf (-12.0), 1.5f);
    EXPECT_NEAR (high, yOf (12.0), 1.5f);
    EXPECT_NEAR (display.handle.getPath().getBounds().getY(), 0.5f, 0.6f);
    tfdr::render (display, "tilt-up");
}

TEST (TiltDisplay, AZeroSizedOrOwnerlessDisplayIgnoresDrags)
{
    TiltEqDispPanel2 display;
    display.setBounds (0, 0, 150, 57);
    display.setValues (0.5f, 0.5f, 0.5f);
    // The bottom left corner is far from the current middle position, so a drag that took effect
    // would move both values. The update is called directly instead of being waited for.
    display.lastMouse = { 0.0f, 57.0f };
    display.handleAsyncUpdate();
    EXPECT_FLOAT_EQ (display.centreValue, 0.5f);
    EXPECT_FLOAT_EQ (display.tiltValue, 0.5f);

    display.setBounds (0, 0, 0, 57);
    // The handle was built while the display was 150 px wide. An empty path here shows that a zero
    // width clears the old handle and does not leave it standing.
    display.updateCurve();
    EXPECT_TRUE (display.handle.getPath().isEmpty());
}

//==================================================================================================
TEST (CompressorDisplay, TransferCurveFromThresholdAndRatio)
{
    modeltest::BoundBlock block;
    CompDispPanel2 display (0, block.data.get());
    display.setBounds (0, 0, 124, 62);
    const auto g = display.graphArea;
    const float t = display.thickness;

    // The arguments are threshold and ratio, both from 0 to 1. A threshold of 1 with ratio 0 is
    // the plain 1:1 diagonal, on which input and output shares are equal.
    display.setCurve (1.0f, 0.0f);
    const auto& diagonal = display.transferCurve.getPath();
    for (float share : { 0.2f, 0.5f, 0.8f })
        EXPECT_TRUE (diagonal.contains (g.getX() + share * (g.getWidth() - t / 2.0f), g.getBottom() - share * g.getHeight()))
            << "1:1 at " << share;
    EXPECT_FLOAT_EQ (display.slope, 1.0f);

    display.setCurve (0.0f, 1.0f);
    // Full ratio means a slope of about 0.1, or 10:1. With the threshold at 0 the output reaches
    // only a tenth of the height at the right edge, which is 0.9 of the height down from the top.
    EXPECT_NEAR (display.slope, 0.1f, 2.0e-4f);
    EXPECT_TRUE (display.transferCurve.getPath().contains (g.getRight() - t, g.getY() + 0.9f * g.getHeight()));
    EXPECT_FALSE (display.kneeMarker.getPath().isEmpty());

    display.setCurve (0.6f, 0.5f);
    const auto image = tfdr::render (display, "compressor");
    int onCurve = 0;
    for (int i = 1; i < 20; ++i)
    {
        // Below the threshold of 0.6 the curve is 1:1, so one share serves for x and y. The 19
        // probes run from 0.03 to 0.57, short of the knee, and two of them may miss the colour.
        const float share = 0.6f * (float) i / 20.0f;
        onCurve += tfdr::showsNear (image, juce::roundToInt (g.getX() + share * g.getWidth()),
                                    juce::roundToInt (g.getBottom() - share * g.getHeight()), juce::Colour (0xffe0e0e0))
                       ? 1
                       : 0;
    }
    EXPECT_GE (onCurve, 17) << "pixels of the first segment in the curve's colour";
}

TEST (CompressorDisplay, MeterPollEmptiesTheHistoryAndAHiddenDisplayForgetsIt)
{
    modeltest::BoundBlock block;
    auto& step = block.data->stepData;
    CompDispPanel2 display (2, block.data.get());
    display.setBounds (0, 0, 124, 62);
    display.setCurve (0.6f, 0.5f);

    {
        // The history as the audio side keeps it: room for 513 values, three of them used.
        const juce::SpinLock::ScopedLockType sl (step.lock);
        // The display was made for unit 2, so its history and value are the ones to fill. The
        // history is shared with the audio side and is touched under the step data's lock.
        auto& history = step.unitCompHistories[2];
        history.reserve (513);
        for (float v : { 0.2f, 0.5f, 0.3f })
            history.push_back (v);
    }
    step.unitCompValues[2] = 0.8f;
    display.pollMeter();
    EXPECT_TRUE (step.unitCompHistories[2].empty());
    // Emptying must keep the capacity: if it were given up, the next push_back on the audio side
    // would have to allocate.
    EXPECT_GE (step.unitCompHistories[2].capacity(), 513u);
    // The level is the largest of the three values, not the last (0.3) or their mean (0.33). The
    // 0.4 on the next line matches the unit's 0.8 times this level.
    EXPECT_FLOAT_EQ (display.level, 0.5f);
    EXPECT_FLOAT_EQ (display.value, 0.4f);

    display.rebuildMeter();
    EXPECT_FALSE (display.bar.getPath().isEmpty());
    EXPECT_FALSE (display.dot.getPath().isEmpty());
    const auto image = tfdr::render (display, "compressor-meter");
    const auto dot = display.dot.getPath().getBounds().getCentre().roundToInt();
    EXPECT_TRUE (tfdr::shows (image, dot.x, dot.y, juce::Colours::white));
    const auto bar = display.barArea;
    EXPECT_TRUE (tfdr::shows (image, juce::roundToInt (bar.getCentreX()), juce::roundToInt (bar.getY() + 2.0f), juce::Colour (0xffa0a0a0)));

    // Not showing: the watch stops the poll and clears the meter; a redraw before the first poll
    // then draws no bar.
    display.timerCallback (CompressorDisplay::watchTimer);
    EXPECT_FALSE (display.isTimerRunning (CompressorDisplay::pollTimer));
    EXPECT_EQ (display.value, 0.0f);
    EXPECT_TRUE (display.bar.getPath().isEmpty());
    display.rebuildMeter();
    EXPECT_TRUE (display.bar.getPath().isEmpty());

    // A silent unit: the level decays by 0.85 a poll.
    step.unitCompValues[2] = 0.0f;
    // The level is set by hand so that the result does not depend on what the watch left behind.
    // The history was emptied by the earlier poll, so no new peak comes in and 0.5 * 0.85 = 0.425
    // remains.
    display.level = 0.5f;
    display.pollMeter();
    EXPECT_FLOAT_EQ (display.level, 0.425f);
}

//==================================================================================================
TEST (LofiDisplay, FullRateAndDepthDrawOneSmoothPeriod)
{
    LofiDispPanel2 display;
    display.setBounds (0, 0, 124, 62);
    const float w = 122.0f, h = 60.0f, m = 6.0f;
    // The inputs carry the full component size and a pointer to the display's wave table, so the
    // display has to outlive them.
    const LofiWaveInputs in { 124.0f, 62.0f, display.thickness, &display.waveTable };
    const auto p = lofiWavePathTask (in, 512, 44100, 65535);

    // The wave's box runs from y = 7 to y = 55. As y grows downwards, the sine's positive half is
    // drawn in the lower part: u = 0.25 gives 55 and u = 0.5 gives 31.
    const float top = 1.0f + m, span = h - 2.0f * m;
    for (float u : { 0.125f, 0.25f, 0.5f, 0.75f, 0.875f })
    {
        const float expected = top + span * (0.5f + 0.5f * std::sin (juce::MathConstants<float>::twoPi * u));
        EXPECT_NEAR (tfdt::centreOfColumn (p, 1.0f + u * w, 62.0f), expected, 1.2f) << "at u = " << u;
    }

    // Level count 2: every sample quantises to 0, a flat run along the top of the box.
    const auto flat = lofiWavePathTask (in, 512, 44100, 2);
    EXPECT_NEAR (tfdt::centreOfColumn (flat, 1.0f + 0.5f * w, 62.0f), top, 1.0f);

    display.showReduction (44100, 65535);
    const auto image = tfdr::render (display, "lofi");
    EXPECT_TRUE (tfdr::shows (image, juce::roundToInt (1.0f + 0.25f * w), juce::roundToInt (top + span) - 1, juce::Colour (0xffcccccc)));

    display.showReduction (4000, 8);
    // The reduced wave is only rendered to a picture for looking at; no pixel of it is checked.
    tfdr::render (display, "lofi-reduced");
}

TEST (LofiDisplay, AReductionThatCameWhileOffIsDrawnOnceSwitchedOn)
{
    LofiDispPanel2 display;
    display.setBounds (0, 0, 124, 62);
    display.setEnabled (false);
    display.setReduction (4000, 8);
    // Once the wave timer is no longer running no draw is pending, so an empty path means that the
    // display declined to draw, not that it had yet to do so.
    ASSERT_TRUE (message_pump::pumpUntil ([&] { return ! display.isTimerRunning (LofiDisplay::waveTimer); }));
    EXPECT_TRUE (display.wave.getPath().isEmpty()) << "an off display draws no wave";
    // The reduction is not set again, so the wave that appears has to come from the values kept
    // while the display was off.
    display.setEnabled (true);
    EXPECT_TRUE (message_pump::pumpUntil ([&] { return ! display.wave.getPath().isEmpty(); })) << "waited for the wave";
}

TEST (LofiTypeSelector, StoredIndexIsClampedToTheThreeButtons)
{
    struct Case
    {
        juce::var stored;
        int button;
    };
    // An index past the end picks the last button (5 gives 2) and a negative one the first. The
    // button texts count from 1, so index 2 reads "3".
    for (auto c : { Case { 5, 2 }, Case { -1, 0 }, Case { 1, 1 } })
    {
        juce::ValueTree tree ("stepmodetree");
        tree.setProperty ("B_C_A_R_C_h", c.stored, nullptr);
        LofiTypeButton2 selector;
        selector.setBounds (0, 0, 90, 20);
        selector.attachToTree (tree, "B_C_A_R_C_h");
        EXPECT_TRUE (selector.buttons[c.button].getToggleState()) << c.stored.toString();
        EXPECT_EQ (selector.buttons[c.button].getButtonText(), juce::String (c.button + 1));
    }

    juce::ValueTree fresh ("stepmodetree");
    LofiTypeButton2 selector;
    selector.attachToTree (fresh, "B_C_A_R_C_h");
    // Attaching to a tree without the property writes the default 0 into it. A ValueTree is a
    // handle to shared data, so what the selector writes can be read through this variable.
    EXPECT_EQ ((int) fresh["B_C_A_R_C_h"], 0);
    // triggerClick only posts a message, so the tree changes once the message loop has run, hence
    // the pumping below.
    selector.buttons[2].triggerClick();
    ASSERT_TRUE (tfdt::pumpUntil ([&] { return (int) fresh["B_C_A_R_C_h"] == 2; })) << "waited for the click to reach the tree";
}

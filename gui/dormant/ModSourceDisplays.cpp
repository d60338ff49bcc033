/*
 * Draws the small pictures of the modulation sources: the LFO wave, the 2D LFO figure, the
 * sample-and-hold trace and the envelope. In each display resized() sets the plot rectangle first,
 * and curves and dots are then mapped into it. The LFO and 2D LFO displays build their curve on a
 * redraw and move a dot over it on timer ticks, reading the source records in MasterData. The
 * sample-and-hold display polls its record in the same way but runs its own timers and extends a
 * stored trace. The envelope is drawn from the four values last handed to setEnvelope.
 */
#include "gui/dormant/ModSourceDisplays.h"

#include "dsp/ModulationShapes.h"
#include "gui/dormant/ModSourceUnits.h"
#include "gui/kit/CurveShapeSet.h"
#include "gui/lanes/TrackFxDisplays.h"
#include "model/MasterData.h"

#include <cmath>

namespace mod_source_displays
{
const juce::Colour backgroundFill { 0xff161616 }, contentFill { 0xffe8e8e8 }, dotFill { 0xfffaca55 }, lineFill { 0xff505050 };

// Limits the track once, at construction, so that later reads can index gridTracks without a
// check.
static int clampedTrack (int track)
{
    return juce::jlimit (0, MasterData::numGridTracks - 1, track);
}

static int clampedSlot (int slot)
{
    return juce::jlimit (0, 1, slot);
}

static juce::Path stroked (const juce::Path& source, float thickness)
{
    juce::Path result;
    juce::PathStrokeType (thickness).createStrokedPath (result, source);
    return result;
}

/** Adds the layers to the display in the order given, each with its fill. */
static void addLayers (juce::Component& display, std::initializer_list<std::pair<juce::DrawablePath*, juce::Colour>> layers)
{
    for (const auto& [layer, fill] : layers)
    {
        layer->setFill (fill);
        // Lets clicks through to the display beneath the layers.
        layer->setInterceptsMouseClicks (false, false);
        display.addAndMakeVisible (*layer);
    }
}

static juce::Path roundedBackground (float w, float h)
{
    juce::Path p;
    p.addRoundedRectangle (0.5f, 0.5f, w, h, 4.0f);
    return p;
}

static juce::Path dotAt (juce::Point<float> centre, float radius)
{
    juce::Path p;
    p.addEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
    return p;
}

static void startUnlessRunning (juce::MultiTimer& timers, int id, int ms)
{
    // Starting a running JUCE timer resets its countdown, so repeated calls could keep putting off
    // the next tick.
    if (! timers.isTimerRunning (id))
        timers.startTimer (id, ms);
}

/** The plot area of a w x h display, inset by the shares of its width and height (a pixel at the
    least) from the half-pixel frame. */
static juce::Rectangle<float> insetPlot (float w, float h, float xShare, float yShare)
{
    // For w = 200 and h = 50 with shares 0.02 and 0.12 the insets are 4 and 6, which gives a plot
    // at (4.5, 6.5) of 192 by 38.
    const float a = juce::jmax (xShare * w, 1.0f), b = juce::jmax (yShare * h, 1.0f);
    return { 0.5f + a, 0.5f + b, juce::jmax (w - 2.0f * a, 0.0f), juce::jmax (h - 2.0f * b, 0.0f) };
}

/** A half-pixel line across the middle of the plot. */
static juce::Path centreLine (juce::Rectangle<float> plot)
{
    juce::Path centre;
    centre.addRectangle (plot.getX(), plot.getY() + 0.5f * plot.getHeight() - 0.25f, plot.getWidth(), 0.5f);
    return centre;
}
}

namespace msd = mod_source_displays;

//==================================================================================================
LfoShapeTables::LfoShapeTables()
{
    // Samples each shape over one cycle in advance, so that drawing a wave costs a table lookup
    // per point.
    for (int n = 0; n < numShapes; ++n)
        tables[(size_t) n].initialise ([n] (float phase) { return LfoWaveRenderer::value (n, phase); }, 0.0f, 1.0f, (size_t) pointCount);
}

float LfoShapeTables::read (int shape, float phase) const noexcept
{
    // An unknown shape number falls to the nearest table, and the JUCE table limits the phase to
    // 0..1 itself.
    return tables[(size_t) juce::jlimit (0, numShapes - 1, shape)].processSample (phase);
}

//==================================================================================================
ModSourceDisplayBase::~ModSourceDisplayBase()
{
    // Walks the ids from dotTimer to redrawTimer, so a new timer id must lie between them to be
    // stopped here.
    for (int id = ModDisplayTimer::dotTimer; id <= ModDisplayTimer::redrawTimer; ++id)
        stopTimer (id);
}

void ModSourceDisplayBase::showContent (bool shown)
{
    for (auto* layer : contentLayers)
        layer->setVisible (shown);
}

void ModSourceDisplayBase::updateTimerState()
{
    // Visibility alone decides here, while the show timer's tick also asks whether the display is
    // enabled. When hidden, the two polling timers stop; the show and redraw timers are left as
    // they are.
    showing = isShowing();
    showContent (showing);
    if (showing)
    {
        msd::startUnlessRunning (*this, ModDisplayTimer::dotTimer, 55);
        msd::startUnlessRunning (*this, ModDisplayTimer::requestTimer, 55);
        redraw();
    }
    else
    {
        stopTimer (ModDisplayTimer::dotTimer);
        stopTimer (ModDisplayTimer::requestTimer);
    }
}

void ModSourceDisplayBase::timerCallback (int timerId)
{
    switch (timerId)
    {
        case ModDisplayTimer::dotTimer: updateDot(); break;

        case ModDisplayTimer::requestTimer:
            if (redrawRequested)
            {
                // Requests made between two ticks merge into one redraw. The flag is cleared
                // beforehand, so a request raised during the redraw is kept for the next tick.
                redrawRequested = false;
                drawnOnce = true;
                redraw();
            }
            break;

        case ModDisplayTimer::showTimer:
            if (isShowing() && isEnabled())
            {
                showContent (true);
                msd::startUnlessRunning (*this, ModDisplayTimer::dotTimer, 55);
                msd::startUnlessRunning (*this, ModDisplayTimer::requestTimer, 55);
            }
            else
            {
                stopTimer (ModDisplayTimer::dotTimer);
                stopTimer (ModDisplayTimer::requestTimer);
            }
            break;

        case ModDisplayTimer::redrawTimer:
            // Makes this timer one-shot: a single delayed redraw for each start.
            stopTimer (ModDisplayTimer::redrawTimer);
            redraw();
            break;

        default: break;
    }
}

//==================================================================================================
LfoWaveDispPanel::LfoWaveDispPanel (int track, int slot, MasterData* data, LfoUnitPanel* owner)
    : curveTable ([] (float x) { return std::tanh (1.5f * x) / std::tanh (1.5f); }, -1.0f, 1.0f, 128),
      trackIndex (msd::clampedTrack (track)), slotIndex (msd::clampedSlot (slot)), masterData (data), unit (owner)
{
    msd::addLayers (*this, { { &backgroundPath, msd::backgroundFill },
                             { &spareLayer, msd::backgroundFill },
                             { &wavePath, msd::contentFill },
                             { &markerPath, msd::dotFill },
                             { &centreLinePath, msd::lineFill } });
    centreLinePath.setVisible (false);
    // The background and the centre line are left out, so they stay when the content is hidden.
    setContentLayers ({ &wavePath, &markerPath });
}

LfoDisplaySettings LfoWaveDispPanel::currentSettings() const
{
    return unit != nullptr ? unit->getDisplaySettings() : LfoDisplaySettings {};
}

void LfoWaveDispPanel::resized()
{
    const float w = (float) juce::jmax (getWidth() - 1, 0), h = (float) juce::jmax (getHeight() - 1, 0);
    backgroundPath.setPath (msd::roundedBackground (w, h));
    plotRect = msd::insetPlot (w, h, 0.02f, 0.12f);
    centreLinePath.setPath (msd::centreLine (plotRect));
    // A radius, not a diameter: a plot 100 high gives 6.5. The dot's position comes from plotRect
    // and the stored heights, so both are refreshed here.
    markerSize = juce::jlimit (1.0f, 20.0f, 0.065f * plotRect.getHeight());
    markerBox = { 0.0f, 0.0f, 2.0f * markerSize, 2.0f * markerSize };
    updateWaveform();
}

void LfoWaveDispPanel::updateWaveform()
{
    // A disabled or empty display loses its curve, but the heights in `values` stay as they were.
    if (plotRect.getWidth() <= 0.0f || ! isEnabled())
    {
        wavePath.setPath ({});
        return;
    }
    const auto s = currentSettings();
    wavePath.setVisible (true);
    centreLinePath.setVisible (s.bipolar != 0);
    // The offset setting 0..1 becomes -1..1, so 0.5 means no offset.
    const float offset = (s.offset - 0.5f) * 2.0f, depth = s.depth;
    // Keeps a bipolar wave centred as the depth falls: at depth 0.4 the shift is 0.3, and the wave
    // spans 0.3..0.7 instead of 0..0.4.
    const float shift = s.bipolar != 0 ? (1.0f - depth) * 0.5f : 0.0f;

    juce::Path line;
    float m = 0.0f;
    for (int i = 0; i < pointCount; ++i)
    {
        // The start phase wraps around the cycle: phase 0.75 at m = 0.5 reads the table at 0.25.
        const float f = std::fmod (s.phase + m, 1.0f);
        float v = shapeTables->read (s.shape, f);
        // The order of the three steps matters: 0.8 inverted and then squared gives 0.04, while
        // squaring first would give 0.36.
        if (s.invert != 0)
            v = 1.0f - v;
        if (s.square != 0)
            v = v * v;
        // Bends the value with a scaled tanh that leaves 0 and 1 in place and lifts 0.5 to about
        // 0.70.
        if (s.curve != 0)
            v = curveTable.processSample (v);
        // With offset 0.5, depth 0.5 and shift 0.25, a value of 0.8 becomes 1.3 * 0.5 + 0.25 =
        // 0.9. Anything beyond 0..1 is cut flat at the plot's edge.
        const float y = juce::jlimit (0.0f, 1.0f, (v + offset) * depth + shift);
        // Kept for updateDot, which places the dot on the drawn curve without working the shape
        // out again.
        values[(size_t) i] = y;
        const juce::Point<float> p (plotRect.getX() + m * plotRect.getWidth(), plotRect.getY() + (1.0f - y) * plotRect.getHeight());
        if (i == 0)
            line.startNewSubPath (p);
        else
            line.lineTo (p);
        // The step is about 1/127, so m comes to about 1, the right edge, after 127 steps; the
        // limit stops rounding from carrying it further.
        m = juce::jmin (m + 0.007874f, 1.0f);
    }
    wavePath.setPath (msd::stroked (line, 1.5f));
}

void LfoWaveDispPanel::updateDot()
{
    if (masterData == nullptr)
        return;
    const float q = masterData->gridTracks[trackIndex].lfo[slotIndex].phaseOut.get();
    // An unchanged phase leaves the marker alone and saves rebuilding its path.
    if (q == lastPhase)
        return;
    lastPhase = q;
    // A negative phase takes the dot off the display.
    if (q < 0.0f)
    {
        markerPath.setPath ({});
        return;
    }
    markerPath.setPath (runPathTask (
        [this, q]
        {
            // A phase of exactly 1 would index one past the last height, hence the limit.
            const int k = juce::jlimit (0, pointCount - 1, (int) (q * (float) pointCount));
            const juce::Point<float> centre (plotRect.getX() + q * plotRect.getWidth(),
                                             plotRect.getY() + (1.0f - values[(size_t) k]) * plotRect.getHeight());
            return msd::dotAt (centre, markerSize);
        }));
}

//==================================================================================================
TwoDLfoWaveDispPanel::TwoDLfoWaveDispPanel (int track, int slot, MasterData* data)
    : trackIndex (msd::clampedTrack (track)), slotIndex (msd::clampedSlot (slot)), masterData (data)
{
    // The crosshair under the figure and its dot.
    msd::addLayers (*this, { { &backgroundPath, msd::backgroundFill },
                             { &crosshairPath, juce::Colour (0xff404040) },
                             { &figurePath, msd::contentFill },
                             { &markerPath, msd::dotFill } });
    // The crosshair is not content, so it stays visible while the figure and the dot are hidden.
    setContentLayers ({ &figurePath, &markerPath });
}

void TwoDLfoWaveDispPanel::resized()
{
    const float w = (float) juce::jmax (getWidth() - 1, 0), h = (float) juce::jmax (getHeight() - 1, 0);
    backgroundPath.setPath (msd::roundedBackground (w, h));
    // The figure needs a square, so the full height is used as its side and centred in the width:
    // w = 200 and h = 60 put its left edge at 70.5.
    plotRect = { 0.5f + 0.5f * w - 0.5f * h, 0.5f, h, h };
    markerSize = juce::jlimit (1.0f, 20.0f, 0.06f * h);
    markerBox = { 0.0f, 0.0f, 2.0f * markerSize, 2.0f * markerSize };
    juce::Path cross;
    cross.addRectangle (plotRect.getX(), plotRect.getY() + 0.5f * h - 0.25f, h, 0.5f);
    cross.addRectangle (plotRect.getX() + 0.5f * h - 0.25f, plotRect.getY(), 0.5f, h);
    crosshairPath.setPath (cross);
    updateFigure();
}

void TwoDLfoWaveDispPanel::updateFigure()
{
    if (! isEnabled())
    {
        figurePath.setPath ({});
        return;
    }
    // Without a data block the figure is drawn from these defaults.
    int shape = 0;
    float phase = 0.0f, depth = 1.0f;
    if (masterData != nullptr)
    {
        const auto& r = masterData->gridTracks[trackIndex].lfo2d[slotIndex];
        shape = r.b.get();
        phase = r.g.get();
        depth = r.h.get();
    }
    juce::Path figure;
    addTdLfoShapeToPath (figure, shape, plotRect, phase, depth);
    // The line grows with the plot, from 1 pixel up to 2: a side of 100 gives 1.8.
    figurePath.setPath (msd::stroked (figure, juce::jlimit (1.0f, 2.0f, 0.018f * plotRect.getHeight())));
}

void TwoDLfoWaveDispPanel::updateDot()
{
    if (! isEnabled() || masterData == nullptr)
    {
        markerPath.setPath ({});
        return;
    }
    const auto& r = masterData->gridTracks[trackIndex].lfo2d[slotIndex];
    const float x = r.lastX.get(), y = r.lastY.get();
    markerPath.setPath (runPathTask (
        [this, x, y]
        {
            const float side = plotRect.getWidth();
            // Maps -1..1 to the square with y pointing up: (0, 0) is the centre, and (0.5, 0.5)
            // lies three quarters across and one quarter down.
            const juce::Point<float> centre (plotRect.getX() + (0.5f * x + 0.5f) * side,
                                             plotRect.getY() + (1.0f - (0.5f * y + 0.5f)) * side);
            return msd::dotAt (centre, markerSize);
        }));
}

//==================================================================================================
SahWaveDispPanel::SahWaveDispPanel (int track, int slot, MasterData* data)
    : trackIndex (msd::clampedTrack (track)), slotIndex (msd::clampedSlot (slot)), masterData (data)
{
    msd::addLayers (*this,
                    { { &backgroundPath, msd::backgroundFill }, { &tracePath, msd::contentFill }, { &centreLinePath, msd::lineFill } });
    centreLinePath.setVisible (false);
}

SahWaveDispPanel::~SahWaveDispPanel()
{
    // Timers 0 and 1 are the ones used here; stopping an id that is not running does nothing.
    for (int id = 0; id <= 3; ++id)
        stopTimer (id);
}

void SahWaveDispPanel::resized()
{
    const float w = (float) juce::jmax (getWidth() - 1, 0), h = (float) juce::jmax (getHeight() - 1, 0);
    backgroundPath.setPath (msd::roundedBackground (w, h));
    plotRect = msd::insetPlot (w, h, 0.02f, 0.12f);
    centreLinePath.setPath (msd::centreLine (plotRect));
    // The points of the old trace were laid out for the old plot rectangle, so a resize begins a
    // new sweep.
    restartRequested = true;
    advanceTrace();
}

void SahWaveDispPanel::advanceTrace()
{
    if (masterData != nullptr)
    {
        const auto& r = masterData->gridTracks[trackIndex].sampleAndHold[slotIndex];
        const bool recordBipolar = r.d.get();
        if (recordBipolar != bipolar)
        {
            centreLinePath.setVisible (recordBipolar);
            bipolar = recordBipolar;
        }
        const float event = r.phaseOut.get();
        // A change of the event value marks a new sample; until then the held value is drawn on at
        // the same height.
        if (event != lastEventValue)
        {
            heldValue = juce::jlimit (0.0f, 1.0f, r.valueOut.get());
            lastEventValue = juce::jlimit (1.0e-8f, 1.0f, event);
            active = true;
        }
    }
    if (restartRequested)
    {
        // Any position above 0.99 makes the next step start a fresh path at the left edge, so 2
        // forces a restart.
        traceX = 2.0f;
        restartRequested = false;
    }
    // Nothing is drawn before the first event has supplied a value to hold.
    if (! active)
        return;

    auto next = runPathTask (
        [this, previous = trace]
        {
            const float y = plotRect.getY() + (1.0f - heldValue) * plotRect.getHeight();
            // Each tick moves the pen right by one step. Past 0.99 the old sweep is dropped and a
            // new one begins at the left, at the current height; otherwise a line joins the last
            // point to the new one.
            traceX += stepSize;
            if (traceX > 0.99f)
            {
                traceX = 0.0f;
                juce::Path fresh;
                fresh.startNewSubPath (plotRect.getX(), y);
                return fresh;
            }
            auto extended = previous;
            extended.lineTo (plotRect.getX() + traceX * plotRect.getWidth(), y);
            return extended;
        });
    // The bare line is kept for the next tick to extend, and what is shown is a stroked copy.
    // Extending the stroked outline instead would spoil its shape.
    trace = next;
    tracePath.setPath (msd::stroked (trace, juce::jlimit (1.0f, 2.0f, 0.06f * plotRect.getHeight())));
}

void SahWaveDispPanel::updateTimerState()
{
    showing = isShowing();
    tracePath.setVisible (showing);
    if (showing)
    {
        if (! isTimerRunning (0))
        {
            startTimer (0, 55);
            // Starts a new sweep when the display appears again, as nothing was recorded while
            // timer 0 was stopped.
            traceX = 1.1f;
        }
        msd::startUnlessRunning (*this, 1, 1000);
    }
    else
    {
        // Timer 1 keeps running, so its check once a second can start the trace again.
        stopTimer (0);
    }
}

void SahWaveDispPanel::timerCallback (int timerId)
{
    if (timerId == 0)
    {
        advanceTrace();
    }
    else if (timerId == 1)
    {
        showing = isShowing() && isEnabled();
        tracePath.setVisible (showing);
        // Unlike updateTimerState, this restart leaves traceX alone, so the trace carries on from
        // where it stopped.
        if (showing)
            msd::startUnlessRunning (*this, 0, 55);
        else
            stopTimer (0);
    }
}

//==================================================================================================
EnvDispPanel::EnvDispPanel()
{
    // The outline over the area it closes.
    msd::addLayers (*this, { { &backgroundPath, msd::backgroundFill },
                             { &spareLayer, msd::backgroundFill },
                             { &areaPath, juce::Colour (0x33faca55) },
                             { &outlinePath, msd::contentFill },
                             { &extraLayer, msd::contentFill } });
    setContentLayers ({ &outlinePath, &areaPath, &extraLayer });
}

// The arguments do not follow the order of the stages: curve comes first and attack last. All are
// floats, so the compiler will not notice a swap.
void EnvDispPanel::setEnvelope (float newCurve, float newRelease, float newHold, float newAttack)
{
    curve = newCurve;
    release = newRelease;
    hold = newHold;
    attack = newAttack;
    updateEnvelopeCurve();
}

void EnvDispPanel::resized()
{
    const float w = (float) juce::jmax (getWidth() - 1, 0), h = (float) juce::jmax (getHeight() - 1, 0);
    backgroundPath.setPath (msd::roundedBackground (w, h));
    plotRect = msd::insetPlot (w, h, 0.04f, 0.1f);
    plotTop = plotRect.getY();
    plotBottom = plotRect.getBottom();
    updateEnvelopeCurve();
}

void EnvDispPanel::updateEnvelopeCurve()
{
    const float x0 = plotRect.getX(), W = plotRect.getWidth(), H = plotRect.getHeight();
    const float top = plotTop, bottom = plotBottom;
    // The largest shares add up to the full width (0.3 + 0.35 + 0.35). With W = 200, attack and
    // hold at 0.5 and release at 1, the stages end 30, 65 and 135 from the left.
    const float xa = x0 + attack * 0.3f * W, xh = xa + hold * 0.35f * W, xr = xh + release * 0.35f * W;
    // Places the bend within the attack and the release: curve 0 puts it about 95% along the stage
    // and curve 1 almost at its start. The small addend keeps it just above 0.
    const float k = (1.0f - curve) * 0.949999f + 0.000001f;
    juce::Path p;
    p.startNewSubPath (x0, bottom);
    p.cubicTo (x0, bottom, x0 + (xa - x0) * k, 0.5f * top, xa, top);
    p.lineTo (xh, top);
    p.cubicTo (xh, top, xh + (xr - xh) * k, bottom + 0.03f * H, xr, bottom);
    // The path starts and ends on the bottom line, so filling it closes the area along the base;
    // the outline is stroked from the same path and cannot drift from it.
    areaPath.setPath (p);
    outlinePath.setPath (msd::stroked (p, 1.5f));
}

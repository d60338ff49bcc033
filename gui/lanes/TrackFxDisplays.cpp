/*
 * Draws the graphs of the track effects: filter response, envelope, tilt equaliser, compressor and
 * bit reduction. Values come in through setters or, for the filter and the compressor, through
 * timers that poll the step data in MasterData; they are turned into paths and handed to drawable
 * child layers, which do the painting. The resized methods work out the geometry that the path
 * builders read, so a display needs its size before its curve can come out right. Slow timers
 * start and stop the polling as a display is shown or hidden, and short one-shot timers gather
 * bursts of changes into one redraw.
 */
#include "gui/lanes/TrackFxDisplays.h"

#include "dsp/CurveFilterHelpers.h"
#include "dsp/ShaperTables.h"
#include "gui/lanes/MasterFxPanels.h"
#include "gui/lanes/QuickPanel.h"
#include "gui/lanes/TrackFxPages.h"
#include "model/MasterData.h"

#include <cmath>

namespace track_fx_displays
{
// The filter designs and response evaluations here all use this rate. Half of it, 22050 Hz, is
// just above the highest frequencies drawn, 22000 and 21000 Hz.
constexpr double displayRate = 44100.0;
constexpr double pi = juce::MathConstants<double>::pi;

/** A path replaced by its outline at `thickness` (mitered joints, butt ends). */
static juce::Path outlined (const juce::Path& source, float thickness)
{
    juce::Path result;
    // The layers given such a path are painted by their fill alone, so a line has to become a
    // shape with an area of its own.
    juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (result, source);
    return result;
}

static void setFillIfChanged (juce::DrawablePath& d, juce::Colour c)
{
    if (d.getFill() != juce::FillType (c))
        d.setFill (c);
}

static int clampedUnit (int unit)
{
    // The result indexes per-unit arrays, so an index out of range falls on the nearest existing
    // unit.
    return juce::jlimit (0, StepModeData::numUnits - 1, unit);
}
}

namespace tfd = track_fx_displays;

//==================================================================================================
FilterResponseFollower::FilterResponseFollower (juce::Component& owner, MasterData* data)
    : masterData (data), frequencies ((size_t) pointCount), magnitudes ((size_t) pointCount), display (owner)
{
    // Maps 0..1 to 20..22000 Hz in equal ratios, as a logarithmic axis needs: 0.5 gives about 663
    // Hz, the geometric middle. The x of a point in buildCurve is its place in this list, so list
    // and drawing have to keep the same spacing.
    frequencyTable.initialise ([] (float x) { return std::exp (std::log (20.0f) + (std::log (22000.0f) - std::log (20.0f)) * x); }, 0.0f,
                               1.0f, 256);
    for (int i = 0; i < pointCount; ++i)
        frequencies[(size_t) i] = frequencyTable.processSample ((float) i / (float) (pointCount - 1));
    // Only the watch timer starts here; it starts the copy and draw timers once the display is
    // showing and enabled.
    startTimer (watchTimer, 600);
}

FilterResponseFollower::~FilterResponseFollower()
{
    const juce::ScopedLock sl (lock);
    for (int id : { copyTimer, drawTimer, watchTimer })
        stopTimer (id);
}

// Returns b0, b1, b2, a0, a1, a2. Type 1 is a band pass whose peak gain equals q, type 2 a high
// pass, and any other value a low pass. f has to stay below half the display rate, where the
// tangent runs away, and q must not be 0.
std::array<double, 6> FilterResponseFollower::coefficientsFor (double f, double q, int type)
{
    if (type == 1)
    {
        const double w = 2.0 * tfd::pi * f / tfd::displayRate, alpha = std::sin (w) / (2.0 * q);
        // Here a0 is 1 + alpha and not 1 as in the other two cases; the Coefficients constructor
        // in evaluateResponse divides it out.
        return { std::sin (w) * 0.5, 0.0, -std::sin (w) * 0.5, 1.0 + alpha, -2.0 * std::cos (w), 1.0 - alpha };
    }
    if (type == 2)
    {
        const double n = std::tan (tfd::pi * f / tfd::displayRate), k = 1.0 / (1.0 + n / q + n * n);
        return { k, -2.0 * k, k, 1.0, 2.0 * k * (n * n - 1.0), k * (1.0 - n / q + n * n) };
    }
    const double n = 1.0 / std::tan (tfd::pi * f / tfd::displayRate), k = 1.0 / (1.0 + n / q + n * n);
    return { k, 2.0 * k, k, 1.0, 2.0 * k * (1.0 - n * n), k * (1.0 - n / q + n * n) };
}

double FilterResponseFollower::qualityFor (float resonance, const ShaperTables& shapers)
{
    // The shaper gets the size of the resonance and the sign is put back afterwards. Resonance 0
    // gives 0.707, the flattest second-order response; a shaped value of 1 gives 0.707 + 7.293 =
    // 8.
    double g = 0.0;
    if (resonance != 0.0f)
        g = (resonance < 0.0f ? -1.0 : 1.0) * (double) shapers.shape4 (std::abs (resonance));
    return 0.707 + 7.293 * g;
}

// Turns a linear magnitude into a distance from the top, as a share of the height. 0.063096 is -24
// dB, the lowest level told apart. At 0 dB the inner term is 0.1 + 0.9 = 1, so the depth is 1 -
// 0.58332 = 0.41668; the cap of 1.69 is reached at 18.4 dB and keeps high peaks just below the
// top.
double FilterResponseFollower::depthOf (double magnitude)
{
    const double v = juce::jmin (magnitude, 23.9);
    double level = -24.0;
    if (v >= 0.063096)
        level = v > 0.0 ? juce::jmax (20.0 * std::log10 (v), -100.0) : -100.0;
    level = juce::jmax (level, -24.0);
    const double b = 0.58332 * juce::jmin (0.1 + 1.8 * (level + 24.0) / 48.0, 1.69);
    return 1.0 - b;
}

void FilterResponseFollower::evaluateResponse()
{
    // Evaluates whichever set was stored last, by setFilter or by takePublishedSet, and leaves the
    // result in magnitudes for buildCurve.
    const auto& c = coefficientSet;
    juce::dsp::IIR::Coefficients<double> filter (c[0], c[1], c[2], c[3], c[4], c[5]);
    filter.getMagnitudeForFrequencyArray (frequencies.data(), magnitudes.data(), (size_t) pointCount, tfd::displayRate);
}

void FilterResponseFollower::timerCallback (int timerId)
{
    switch (timerId)
    {
        case watchTimer:
            // Timers that already run are left alone, so their countdown is not started afresh at
            // each check.
            if (display.isShowing() && display.isEnabled())
            {
                for (int id : { copyTimer, drawTimer })
                    if (! isTimerRunning (id))
                        startTimer (id, 55);
            }
            else
            {
                for (int id : { copyTimer, drawTimer })
                    if (isTimerRunning (id))
                        stopTimer (id);
            }
            break;

        case copyTimer:
            // Taking a set and drawing it are separate ticks joined by the pending flag. Several
            // sets taken between two draws cost one rebuild, and a flag still set when the timers
            // stop is served when they start again.
            if (masterData != nullptr && takePublishedSet (*masterData))
                pending = true;
            break;

        case drawTimer:
            if (pending)
            {
                pending = false;
                buildCurve();
            }
            break;

        default: break;
    }
}

//==================================================================================================
FilterDispPanel2::FilterDispPanel2 (int unitIndex, MasterData* data)
    : FilterResponseFollower (static_cast<juce::Component&> (*this), data), unit (tfd::clampedUnit (unitIndex))
{
    // The axes are added first and so lie under the curve.
    axes.setFill (juce::Colour (0xff555555));
    curve.setFill (juce::Colour (0xffb0b0b0));
    addAndMakeVisible (axes);
    addAndMakeVisible (curve);
}

FilterDispPanel2::~FilterDispPanel2()
{
    const juce::ScopedLock sl (lock);
    cancelPendingUpdate();
}

FilterDispPanel2::Design FilterDispPanel2::designFor (const FilterDisplaySettings& s, const ShaperTables& shapers)
{
    // The cutoff stops at 0.99, about 20.5 kHz, which keeps the design clear of half the display
    // rate. The scale is the same 20..22000 Hz as the frequency table's, so the corner appears
    // where the cutoff points.
    const double f = std::exp (std::log (20.0) + (std::log (22000.0) - std::log (20.0)) * (double) juce::jmin (s.cutoff, 0.99f));
    const double q = qualityFor (s.resonance, shapers);
    return { f, q, coefficientsFor (f, q, s.type) };
}

void FilterDispPanel2::setFilter (const FilterDisplaySettings& s)
{
    // Kept because buildCurve reads the filter type from here, also when the coefficients come
    // from the published set.
    lastSettings = s;
    coefficientSet = designFor (s, *shaper).coefficients;
    buildCurve();
}

void FilterDispPanel2::buildCurve()
{
    // Evaluates the current coefficients and replaces the whole path. It reads the panel's size
    // and the last settings, so both have to be in place before the call.
    const juce::ScopedLock sl (lock);
    ++curveBuilds;
    const float w = (float) juce::jmax (getWidth() - 2, 0), h = (float) juce::jmax (getHeight() - 2, 0);
    evaluateResponse();

    // The factor 1.2 puts 0 dB at mid height: 0.41668 * 1.2 is 0.5. Levels near -24 dB come to
    // about 1.13 of the height and so vanish below the panel.
    auto pointAt = [&] (int i)
    { return juce::Point<float> (w * (float) i / (float) (pointCount - 1), (float) depthOf (magnitudes[(size_t) i]) * 1.2f * h); };

    juce::Path path;
    path.startNewSubPath (0.0f, 1.2f * h);
    // The high pass leaves out point 0 and rises straight from the bottom corner to point 1; its
    // closing edge lies one point spacing beyond the right side.
    if (lastSettings.type == 2)
    {
        for (int i = 1; i < pointCount; ++i)
            path.lineTo (pointAt (i));
        path.lineTo (w * (float) pointCount / (float) (pointCount - 1), 1.2f * h);
    }
    else
    {
        for (int i = 0; i < pointCount; ++i)
            path.lineTo (pointAt (i));
        path.lineTo (w, 1.2f * h);
    }
    // Closed along the bottom, below the visible area: the renderer fills only closed outlines,
    // and so the whole area under the response is drawn.
    path.closeSubPath();
    curve.setPath (path);
}

bool FilterDispPanel2::takePublishedSet (MasterData& data)
{
    auto& sampler = data.stepData.stepSampler;
    // The flag is read but not cleared here, so the comparison further down is what keeps an
    // unchanged set from being drawn again.
    if (! sampler.coefficientsChanged[unit])
        return false;
    // The voices publish again and again; only a set that differs from the last one taken is
    // drawn, so the curve is not rebuilt at every tick and the quick panel's settings stay in
    // view once the voices fall silent.
    const auto published = sampler.filterCoefficients[unit].load();
    if (havePublished && published == lastPublished)
        return false;
    havePublished = true;
    lastPublished = published;
    // Published sets hold five values that are already divided by a0; the 1.0 puts a0 back in the
    // place evaluateResponse expects.
    coefficientSet = { published[0], published[1], published[2], 1.0, published[3], published[4] };
    return true;
}

void FilterDispPanel2::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    juce::Path p;
    // Only the axes are redrawn here: one pixel down the left side from 4 pixels below the top,
    // and one along the bottom. The curve takes the new size when buildCurve next runs.
    p.addRectangle (0.0f, 4.0f, 1.0f, juce::jmax (H - 4.0f, 0.0f));
    p.addRectangle (0.0f, H - 1.0f, W, 1.0f);
    axes.setPath (p);
}

void FilterDispPanel2::enablementChanged()
{
    curve.setVisible (isEnabled());
}

//==================================================================================================
juce::Path envelopePathTask (juce::Rectangle<float> g, float attack, float hold, float decay)
{
    // Each stage owns up to a third of the width: in a graph 300 wide an attack of 0.5 ends 50
    // pixels in, and all three at 1 fill it. The stages follow on from each other, so a longer
    // attack shifts hold and decay right. It works from its arguments alone, which lets
    // rebuildCurve hand it to runPathTask.
    const float x0 = g.getX(), a = g.getWidth(), top = g.getY(), bottom = g.getBottom();
    const float xA = x0 + attack / 3.0f * a, xH = xA + hold / 3.0f * a, xD = xH + decay / 3.0f * a;
    juce::Path p;
    p.startNewSubPath (x0, bottom);
    p.cubicTo ({ x0, bottom }, { x0 + 0.450025f * (xA - x0), 0.5f * top }, { xA, top });
    p.lineTo (xH, top);
    p.cubicTo ({ xH, top }, { xH + 0.05f * (xD - xH), bottom - 0.9f * top }, { xD, bottom });
    return p;
}

EnvGraphComp::EnvGraphComp()
{
    addAndMakeVisible (curve);
    // The first timer waits for the component to be on screen; the second draws once more after
    // 1.5 seconds, shown or not.
    startTimer (showTimer, 60);
    startTimer (lateTimer, 1500);
}

EnvGraphComp::~EnvGraphComp()
{
    stopTimer (showTimer);
    stopTimer (lateTimer);
}

void EnvGraphComp::resized()
{
    // Insets scale with the size but keep a minimum. For 202 by 102, w is 200 and h 100: i = 3, so
    // the graph starts at 5 and is 192 wide; e = 7, r = 92 and p = 2.76, so it runs from 10.76
    // down to 97.24. The jmin and jmax calls keep tiny sizes from turning negative.
    const float w = (float) juce::jmax (getWidth() - 2, 0), h = (float) juce::jmax (getHeight() - 2, 0);
    box = { 1.0f, 1.0f, w, h };
    const float i = juce::jmax (0.015f * w, 2.0f);
    graphLeft = 2.0f + i;
    graphWidth = juce::jmax (w - 2.0f * i - 2.0f, 0.0f);
    const float e = juce::jmin (h, juce::jmax (0.07f * h, 2.0f));
    const float r = h - e - juce::jmin (h - e, 1.0f);
    const float p = 0.03f * r < 1.0f ? 1.0f : juce::jmin (8.0f, 0.03f * r);
    graphTop = 1.0f + e + p;
    graphBottom = graphTop + juce::jmax (r - 2.0f * p, 0.0f);
    // Restarting the timer at each resize merges a run of them into one rebuild, 5 ms after the
    // last.
    startTimer (showTimer, 5);
}

void EnvGraphComp::rebuildCurve()
{
    const juce::Rectangle<float> g (graphLeft, graphTop, graphWidth, graphBottom - graphTop);
    // The geometry and the three times are captured by value, so the task does not read this
    // component's fields.
    curve.setPath (runPathTask ([g, a = attack, h = hold, d = decay] { return envelopePathTask (g, a, h, d); }));
    curve.setFill (colour);
    curve.setStrokeFill (colour);
    if (curve.getStrokeType().getStrokeThickness() != 1.3f)
        curve.setStrokeType (juce::PathStrokeType (1.3f));
}

void EnvGraphComp::timerCallback (int timerId)
{
    if (timerId == showTimer)
    {
        // Not on screen yet: the timer keeps running and asks again at its next tick.
        if (! isShowing())
            return;
        stopTimer (showTimer);
        rebuildCurve();
    }
    else if (timerId == lateTimer)
    {
        stopTimer (lateTimer);
        rebuildCurve();
    }
}

//==================================================================================================
TiltEqDisplay::TiltEqDisplay (Style s) : style (std::move (s)), work (256), combined (256)
{
    // The order of adding is the order of painting: grids at the back, then the curve, the handle
    // on top.
    for (auto* layer : { &minorGrid, &majorGrid, &curve, &handle })
        addAndMakeVisible (*layer);
    minorGrid.setFill (style.minorFill);
    majorGrid.setFill (style.majorFill);
    curve.setFill (juce::Colour (0xffffffff));
    handle.setFill (juce::Colour (0xfffaca55));
    // Equal ratios from 20 Hz up: 79 * 0.0126582 is 1 to five decimals, so index 79 lands on 21000
    // Hz.
    for (int i = 0; i < frequencyCount; ++i)
        displayFrequencies[(size_t) i] = std::exp (std::log (20.0) + i * 0.0126582 * (std::log (21000.0) - std::log (20.0)));
    // Pass-through filters that exist so updateCurve has objects to assign into; it writes through
    // both pointers without testing them.
    lowShelf = new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 1.0f, 0.0f);
    highShelf = new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 1.0f, 0.0f);
    // Path::clear keeps the storage, so the rebuilds during a drag can reuse this room.
    curvePath.preallocateSpace (1024);
}

TiltEqDisplay::~TiltEqDisplay()
{
    cancelPendingUpdate();
}

void TiltEqDisplay::setValues (float q, float tilt, float centre)
{
    qValue = q;
    tiltValue = tilt;
    centreValue = centre;
    updateCurve();
}

void TiltEqDisplay::updateCurve()
{
    // The centre runs in equal ratios between its two limits, and q from 0.38 to 0.9 as its value
    // goes from 0 to 1.
    const double fc = std::exp (std::log (lowestCentre) + (std::log (highestCentre) - std::log (lowestCentre)) * centreValue);
    const double q = 0.38 + 0.52 * qValue;
    auto gainFactor = [] (double dB) { return dB <= -100.0 ? 0.0 : std::pow (10.0, dB / 20.0); };
    // The shelves move in opposite directions: a tilt of 0.5 gives 0 dB for both, 1 gives -12 dB
    // low and +12 dB high, and 0 the reverse.
    const double gL = (1.0 - tiltValue) * 24.0 - 12.0, gH = tiltValue * 24.0 - 12.0;
    using Design = juce::dsp::IIR::ArrayCoefficients<float>;
    *lowShelf = Design::makeLowShelf (tfd::displayRate, (float) juce::jmax (fc, 20.0), (float) q, (float) gainFactor (gL));
    *highShelf = Design::makeHighShelf (tfd::displayRate, (float) juce::jlimit (20.0, 22050.0, fc), (float) q, (float) gainFactor (gH));

    // The work buffer serves both shelves, so the first result is copied out before the second
    // overwrites it. The magnitudes are multiplied because filters in series multiply their gains.
    lowShelf->getMagnitudeForFrequencyArray (displayFrequencies.data(), work.data(), (size_t) frequencyCount, tfd::displayRate);
    std::copy (work.begin(), work.begin() + frequencyCount, combined.begin());
    highShelf->getMagnitudeForFrequencyArray (displayFrequencies.data(), work.data(), (size_t) frequencyCount, tfd::displayRate);
    for (int i = 0; i < frequencyCount; ++i)
        combined[(size_t) i] *= work[(size_t) i];
    rebuildCurvePath();
}

void TiltEqDisplay::rebuildCurvePath()
{
    const float w = juce::jmax (area.getWidth() - 2.0f, 0.0f), h = juce::jmax (area.getHeight() - 2.0f, 0.0f);
    curvePath.clear();
    juce::Point<float> last;
    for (int i = 0; i < frequencyCount; ++i)
    {
        const double m = combined[(size_t) i];
        const double dB = m > 0.0 ? juce::jmax (20.0 * std::log10 (m), -100.0) : -100.0;
        // The scale puts 0 dB at half height, as 12.9 * 0.9 / 25.8 + 0.05 = 0.5, and +12.9 and
        // -12.9 dB at 5 percent from the top and the bottom.
        last = { w * style.pointSpacing * (float) i, h * (float) (1.0 - ((dB + 12.9) * 0.9 / 25.8 + 0.05)) };
        if (i == 0)
            curvePath.startNewSubPath (last);
        else
            curvePath.lineTo (last);
    }
    // Carries the line on level past the last point for styles that ask for it.
    if (style.tail > 0.0f)
        curvePath.lineTo (last.x + style.tail * w, last.y);
    curve.setPath (tfd::outlined (curvePath, style.stroke));
    // Tilt and centre place the handle too, so each rebuild of the curve moves it along.
    rebuildHandle();
}

void TiltEqDisplay::rebuildHandle()
{
    const float W = area.getWidth(), H = area.getHeight();
    if (W <= 0.0f || H <= 0.0f)
    {
        handle.setPath ({});
        return;
    }
    // Position of the handle before it is kept inside the display. In an area of 200 by 100 the
    // handle is 16.5 wide, and a centre and tilt of 0.5 put its corner at 91.75, 41.75.
    handleX = W * centreValue - handleSize * 0.5f;
    handleY = (1.0f - tiltValue) * H - handleSize * 0.5f;
    // Only the drawn disc is pushed inside, so at a value of 0 or 1 it stays whole instead of
    // being cut by the edge.
    const auto r = juce::Rectangle<float> (handleX, handleY, handleSize, handleSize).constrainedWithin (area.reduced (style.handleInset));
    juce::Path disc;
    disc.addEllipse (r);
    // A full disc under the mouse or while pressed, a ring one pixel thick otherwise.
    handle.setPath (hover || pressed ? disc : tfd::outlined (disc, 1.0f));
}

void TiltEqDisplay::rebuildGrid()
{
    const float w = juce::jmax (area.getWidth() - 2.0f, 0.0f), h = juce::jmax (area.getHeight() - 2.0f, 0.0f);
    juce::Path minor, frame;
    frame.addRoundedRectangle (1.0f, 1.0f, w, h, 4.0f);
    minor = tfd::outlined (frame, 0.5f);
    for (int k : { 1, 2, 3, 5, 6, 7 })
        minor.addLineSegment ({ 1.0f, (float) k * h / 8.0f, w + 1.0f, (float) k * h / 8.0f }, 0.4f);
    // 100, 1000 and 10000 Hz are missing here since the major grid has them. The axis starts at 25
    // Hz and ends at 25 * 796 = 19900 Hz.
    for (double f : { 40.0,  50.0,  60.0,  70.0,   80.0,   90.0,   200.0,  300.0,  400.0,  500.0,  600.0,
                      700.0, 800.0, 900.0, 2000.0, 3000.0, 4000.0, 5000.0, 6000.0, 7000.0, 8000.0, 9000.0 })
    {
        // Kept on a 0..256 axis to four decimals, then scaled to the width.
        const double onAxis = std::round (256.0 * std::log10 (f / 25.0) / std::log10 (796.0) * 10000.0) / 10000.0;
        const float x = (float) onAxis * w / 256.0f;
        minor.addLineSegment ({ x, 1.0f, x, h + 1.0f }, 0.3f);
    }
    juce::Path major;
    // The places of 100, 1000 and 10000 Hz on the same axis: log10(4) / log10(796) is 0.2075 for
    // the first.
    for (float share : { 0.20755371f, 0.5522684f, 0.8969809f })
        major.addLineSegment ({ w * share, 1.0f, w * share, h + 1.0f }, 0.6f);
    major.addLineSegment ({ 1.0f, h / 2.0f + 1.0f, w + 1.0f, h / 2.0f + 1.0f }, 0.8f);

    tfd::setFillIfChanged (minorGrid, style.minorFill);
    minorGrid.setPath (minor);
    tfd::setFillIfChanged (majorGrid, style.majorFill);
    majorGrid.setPath (major);
}

void TiltEqDisplay::resized()
{
    // The area and the handle size come first, since the grid, curve and handle builders read
    // them. Only the grid is redrawn here.
    area = getLocalBounds().toFloat();
    handleSize = 0.165f * area.getHeight();
    rebuildGrid();
}

void TiltEqDisplay::enablementChanged()
{
    curve.setVisible (isEnabled());
    handle.setVisible (isEnabled());
    if (style.rebuildOnEnablement)
        rebuildCurvePath();
}

void TiltEqDisplay::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition().toFloat();
    const bool over = p.x >= handleX && p.y >= handleY && p.x < handleX + handleSize && p.y < handleY + handleSize;
    // The handle is rebuilt only when the mouse enters or leaves it, not at each move.
    if (over != hover)
    {
        hover = over;
        rebuildHandle();
    }
}

void TiltEqDisplay::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    rebuildHandle();
}

void TiltEqDisplay::mouseDown (const juce::MouseEvent& e)
{
    pressed = true;
    // Moves are handled later: only the latest position is kept, so many drag events between two
    // updates make one change. The press itself counts as the first, so the values jump to the
    // pressed point.
    lastMouse = e.position;
    triggerAsyncUpdate();
}

void TiltEqDisplay::mouseDrag (const juce::MouseEvent& e)
{
    lastMouse = e.position;
    triggerAsyncUpdate();
}

void TiltEqDisplay::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    rebuildHandle();
}

void TiltEqDisplay::handleAsyncUpdate()
{
    const float W = area.getWidth(), H = area.getHeight();
    // An empty area would mean a division by zero below, and without an owner function there is
    // nobody to tell.
    if (W <= 0.0f || H <= 0.0f || ! style.setOwnerValues)
        return;
    // The values go to the owner and are not stored here; curve and handle follow when setValues
    // is called. Height is turned over so that up is more: at 200 by 100, a mouse at 50, 25 gives
    // centre 0.25 and tilt 0.75. Positions outside the display count as its edge.
    style.setOwnerValues (*this, juce::jlimit (0.0f, 1.0f, lastMouse.x / W), 1.0f - juce::jlimit (0.0f, 1.0f, lastMouse.y / H));
}

TiltEqDispPanel2::TiltEqDispPanel2()
    : TiltEqDisplay ({ juce::Colour (0xff454545), juce::Colour (0xff656565), 0.0132f, 0.0f, 1.0f, 0.5f, true,
                       [] (juce::Component& display, float centre, float tilt)
                       {
                           // The track-effect page first, else the quick panel.
                           if (auto* page = display.findParentComponentOfClass<StepTrkFxTiltPanel>())
                           {
                               page->setCentreAndTilt (centre, tilt);
                               return true;
                           }
                           if (auto* quick = display.findParentComponentOfClass<QuickPanel>())
                           {
                               quick->setCentreAndTilt (centre, tilt);
                               return true;
                           }
                           // With neither parent found, a drag changes nothing.
                           return false;
                       } })
{}

//==================================================================================================
CompressorDisplay::CompressorDisplay (Style s) : style (std::move (s))
{
    // Colours and layers are paired by position, so the two lists must keep the same order and
    // length. The layer order is also the painting order.
    const juce::uint32 fills[] = { 0xff484848, 0xffe0e0e0, 0xffa0a0a0, 0xffcccccc, 0xffffffff };
    int i = 0;
    for (auto* layer : { &grid, &transferCurve, &bar, &kneeMarker, &dot })
    {
        layer->setFill (juce::Colour (fills[i++]));
        addAndMakeVisible (*layer);
    }
    levels.reserve (256);
    // Polling and drawing repeat, the start-up timer fires once, and the watch timer checks each
    // second whether the first two should run.
    startTimer (pollTimer, 50);
    startTimer (drawTimer, 50);
    startTimer (startUpTimer, 1500);
    startTimer (watchTimer, 1000);
}

CompressorDisplay::~CompressorDisplay()
{
    const juce::ScopedLock sl (lock);
    // Counts through the timer ids, so these have to be consecutive, with redrawTimer first and
    // watchTimer last.
    for (int id = redrawTimer; id <= watchTimer; ++id)
        stopTimer (id);
}

void CompressorDisplay::resized()
{
    // For 200 by 100: the margin is 7, leaving 186 by 86. A tenth of that width, 18.6, is cut off
    // at the right, so the graph is 167.4 wide and the strip reaches from 174.4 to 199. A quarter
    // of the strip goes as margin on each side, leaving 12.3 from 180.55, and the bar area starts
    // 12 percent down.
    const float W = (float) getWidth(), H = (float) getHeight();
    thickness = juce::jlimit (1.0f, 4.0f, 0.015f * H);
    const float p = 0.07f * H;
    graphArea = { p, p, juce::jmax (W - 2.0f * p, 0.0f), juce::jmax (H - 2.0f * p, 0.0f) };
    dotSide = style.dotSize ? style.dotSize (graphArea) : 0.0f;
    const float sw = 0.1f * graphArea.getWidth();
    // Must be read before the graph is narrowed below, since the strip starts where the narrowed
    // graph will end.
    const float left = graphArea.getRight() - sw;
    meterStrip = { juce::jmin (left, W - 1.0f), p, juce::jmax (W - 1.0f - left, 0.0f), graphArea.getHeight() };
    graphArea.setWidth (graphArea.getWidth() - sw);
    const float m = juce::jmax (0.25f * meterStrip.getWidth(), 2.0f);
    meterStrip.setX (meterStrip.getX() + m);
    meterStrip.setWidth (juce::jmax (meterStrip.getWidth() - 2.0f * m, 0.0f));
    barArea = { meterStrip.getX(), meterStrip.getY() + 0.12f * meterStrip.getHeight(), meterStrip.getWidth(),
                juce::jmax (0.88f * meterStrip.getHeight(), 0.0f) };
    rebuildGrid();
    // One redraw of dot and bar follows 100 ms after the last resize. The transfer curve is not
    // part of it and is drawn by setCurve.
    startTimer (redrawTimer, 100);
}

void CompressorDisplay::rebuildGrid()
{
    const auto g = graphArea;
    juce::Path p;
    for (int k = 1; k <= 7; ++k)
    {
        const float x = g.getX() + (float) k * g.getWidth() / 8.0f, y = g.getY() + (float) k * g.getHeight() / 8.0f;
        p.addLineSegment ({ x, g.getY(), x, g.getBottom() }, 0.5f);
        p.addLineSegment ({ g.getX(), y, g.getRight(), y }, 0.5f);
    }
    juce::Path strip;
    strip.addRectangle (meterStrip);
    p.addPath (tfd::outlined (strip, 0.5f));
    grid.setPath (p);
}

void CompressorDisplay::setCurve (float newThreshold, float ratio)
{
    threshold = newThreshold;
    const auto g = graphArea;
    // Below the threshold output equals input, so the knee lies on the diagonal: a threshold of
    // 0.5 puts it at the middle of the graph, less half the line thickness in x.
    const juce::Point<float> knee (threshold * g.getWidth() + g.getX() - thickness * 0.5f, (1.0f - threshold) * g.getHeight() + g.getY());
    // The marker is built on another thread while the two line segments are made here. Knee and
    // area are captured by value, and marker.get() at the end waits for the result.
    auto marker = std::async (std::launch::async, [knee, g] { return kneeMarkerPathTask (knee.x, knee.y, g); });

    juce::Path p;
    p.addLineSegment ({ g.getX(), g.getBottom(), knee.x, knee.y }, thickness);
    const float r = 9.0f * exponentialCurve20f (ratio) + 1.0f;
    // The slope above the knee is one over the ratio and never more than 1. With threshold 0.5 and
    // slope 0.25 full input comes out at 0.625, so the line ends 0.375 of the height below the
    // top. rebuildMeter uses the same slope to keep the dot on this line.
    slope = 1.0f / juce::jmax (r, 1.0f);
    const float end = juce::jmax (1.0f - ((1.0f - threshold) * slope + threshold), 0.0f) * g.getHeight() + g.getY();
    p.addLineSegment ({ knee.x, knee.y, g.getRight() - thickness * 0.5f, end }, thickness);
    transferCurve.setPath (p);
    kneeMarker.setPath (marker.get());
}

void CompressorDisplay::pollMeter()
{
    levels.clear();
    const float reading = style.takeMeter ? style.takeMeter (levels) : 0.0f;
    // The level rises at once and falls slowly: from 1, a tick without readings gives 0.85, and
    // one with a peak of 0.5 gives 0.05 + 0.9 = 0.95.
    float newLevel = level * 0.85f;
    if (! levels.empty())
    {
        const float peak = *std::max_element (levels.begin(), levels.end());
        newLevel = peak < level ? peak * 0.1f + level * 0.9f : peak;
    }
    // Ends the decay at exactly 0, so that a silent meter stops changing and causes no more
    // redraws.
    if (newLevel < 0.00005f)
        newLevel = 0.0f;
    // Moves halfway to the new reading at each tick: from 0 towards 1 it shows 0.5, then 0.75.
    const float newValue = (reading + value) * 0.5f;
    if (newLevel != level || newValue != value)
    {
        level = newLevel;
        value = newValue;
        dirty = true;
    }
}

void CompressorDisplay::rebuildMeter()
{
    if (! isEnabled())
        return;
    const auto g = graphArea;
    // The horizontal scale runs from -60 dB at 0 to +6 dB at 1. A level of 1 is 0 dB, so e is 60 /
    // 66 = 0.909; with threshold 0.5 and slope 0.25 the output o is 0.602. At -60 dB or less e is
    // 0 and no dot is drawn.
    const float dB = juce::jmax (20.0f * std::log10 (juce::jmax (level, 0.001f)), -100.0f);
    const float e = (dB + 60.0f) / 66.0f;
    const float o = e > threshold ? (e - threshold) * slope + threshold : e;
    juce::Path d;
    if (e > 0.0f)
        d.addEllipse (e * g.getWidth() + g.getX() - dotSide * 0.5f, (1.0f - o) * g.getHeight() + g.getY() - dotSide * 0.5f, dotSide,
                      dotSide);
    dot.setPath (d);
    juce::Path b;
    // The bar hangs from the top of its area and grows downwards with the value.
    if (value > 0.00001f)
        b.addRectangle (barArea.getX(), barArea.getY(), barArea.getWidth(), juce::jmax (value * barArea.getHeight(), 0.0f));
    bar.setPath (b);
}

void CompressorDisplay::enablementChanged()
{
    // rebuildMeter does nothing while disabled, so a redraw is asked for at each change of state
    // to catch up.
    startTimer (redrawTimer, 10);
    for (auto* layer : { &transferCurve, &bar, &kneeMarker, &dot })
        layer->setVisible (isEnabled());
}

void CompressorDisplay::timerCallback (int timerId)
{
    switch (timerId)
    {
        case redrawTimer:
        case startUpTimer:
            // These two fire once. They only mark the meter dirty and leave the drawing to the
            // draw timer.
            stopTimer (timerId);
            dirty = true;
            break;
        case pollTimer: pollMeter(); break;
        case drawTimer:
            if (dirty)
            {
                dirty = false;
                rebuildMeter();
            }
            break;
        case watchTimer:
            if (isShowing() && isEnabled())
            {
                for (int id : { pollTimer, drawTimer })
                    if (! isTimerRunning (id))
                        startTimer (id, 60);
                dot.setVisible (true);
            }
            else
            {
                for (int id : { pollTimer, drawTimer })
                    if (isTimerRunning (id))
                        stopTimer (id);
                dot.setVisible (false);
                // A hidden display forgets its meter: shown again it starts from no reduction,
                // not from a full bar left over or reset to 1.
                level = 0.0f;
                value = 0.0f;
                bar.setPath ({});
            }
            break;
        default: break;
    }
}

CompDispPanel2::CompDispPanel2 (int unitIndex, MasterData* data)
    : CompressorDisplay ({ [] (juce::Rectangle<float> g) { return juce::jmax (0.15f * g.getHeight(), 0.0f); },
                           [u = tfd::clampedUnit (unitIndex), data] (std::vector<float>& into)
                           {
                               // Without data the reading is 0 and no levels arrive, so the meter
                               // sinks to rest. The lambda holds its own clamped unit because it
                               // is made for the base class, before the unit member is set.
                               if (data == nullptr)
                                   return 0.0f;
                               auto& step = data->stepData;
                               {
                                   // Copied and cleared, never swapped: the history keeps the room
                                   // the audio side reserved for it.
                                   const juce::SpinLock::ScopedLockType sl (step.lock);
                                   // The lock is held just for the copy; the peak is searched
                                   // later in pollMeter. The target was reserved for 256 values,
                                   // so a history up to that size is copied without allocating
                                   // under the lock.
                                   auto& history = step.unitCompHistories[u];
                                   into.insert (into.end(), history.begin(), history.end());
                                   history.clear();
                               }
                               return (float) step.unitCompValues[u].getValue();
                           } }),
      unit (tfd::clampedUnit (unitIndex)), masterData (data)
{}

//==================================================================================================
juce::Path lofiWavePathTask (LofiWaveInputs in, int points, int sampleRate, int levels)
{
    const float w = juce::jmax (in.width - 2.0f, 0.0f), h = juce::jmax (in.height - 2.0f, 0.0f);
    const float margin = juce::jmax (0.1f * h, 1.0f);
    // The wave is cut into steps of 1 / q: four levels give q = 2, and a wave value of 0.7 becomes
    // floor(1.4) / 2 = 0.5. Fewer than two levels count as two.
    const float q = (float) juce::jmax (levels, 2) / 2.0f;
    // The constant is 1 / 44100, so the rate is a share of 44.1 kHz. It is squared below, which
    // makes the steps widen faster as the rate falls.
    const double rate = (double) sampleRate * 2.2675737e-05;
    const int step = (int) (rate * rate * 127.0 + 1.0);
    juce::Path p;
    p.startNewSubPath (1.0f, h / 2.0f + 1.0f);
    int counter = 0;
    float held = 0.0f;
    for (int i = 1; i <= points; ++i)
    {
        // The counter decides when a new value is taken. At 44100 the step is 128 and each point
        // takes one; at 22050 it is 32, so points 1, 4, 8, 12 and so on do and those between hold
        // the last value, which draws the stairs.
        counter -= step;
        const float u = (float) i / (float) juce::jmax (points - 1, 1);
        if (counter < 1)
        {
            const float wave = in.table != nullptr ? in.table->processSample (1.0f - u) : 0.0f;
            held = std::floor (wave * q) / q;
            counter += 128;
        }
        p.lineTo (w * u + 1.0f, h * held);
    }
    // Rounding changes how high the wave gets, so the finished path is stretched to fill the box
    // inside its margins. Without any width there is nothing to scale to.
    if (w > 0.0f)
        p.applyTransform (p.getTransformToScaleToFit ({ 1.0f, 1.0f + margin, w, juce::jmax (h - 2.0f * margin, 0.0f) }, false));
    return tfd::outlined (p, in.thickness);
}

LofiDisplay::LofiDisplay (juce::Colour fill) : gridFill (fill)
{
    addAndMakeVisible (grid);
    addAndMakeVisible (wave);
    grid.setFill (gridFill);
    wave.setFill (juce::Colour (0xffcccccc));
    // One sine period turned upside down and moved into 0..1. The path task reads it backwards,
    // from 1 down to 0.
    waveTable.initialise ([] (float x) { return 1.0f - (std::sin (juce::MathConstants<float>::twoPi * x) * 0.5f + 0.5f); }, 0.0f, 1.0f,
                          128);
}

LofiDisplay::~LofiDisplay()
{
    stopTimer (waveTimer);
}

void LofiDisplay::setReduction (int rate, int levels)
{
    sampleRate = rate;
    levelCount = levels;
    // Stores first and draws 5 ms later, so several changes in a row cost one drawing, with the
    // last values.
    startTimer (waveTimer, 5);
}

void LofiDisplay::showReduction (int rate, int levels)
{
    if (! isEnabled())
        return;
    // Size and thickness are copied, but the table is passed by address, so this display has to
    // outlive the task.
    const LofiWaveInputs in { (float) getWidth(), (float) getHeight(), thickness, &waveTable };
    wave.setPath (runPathTask ([in, rate, levels] { return lofiWavePathTask (in, pointCount, rate, levels); }));
}

void LofiDisplay::rebuildGrid()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    juce::Path p;
    for (int k = 1; k <= 19; ++k)
        p.addLineSegment ({ (float) k * 0.05f * W, 0.0f, (float) k * 0.05f * W, H }, 0.5f);
    // Twelve steps of 0.077 end at 92.4 percent of the height, while the nineteen vertical lines
    // are spaced evenly over the full width.
    for (int k = 1; k <= 12; ++k)
        p.addLineSegment ({ 0.0f, (float) k * 0.077f * H, W, (float) k * 0.077f * H }, 0.5f);
    tfd::setFillIfChanged (grid, gridFill);
    grid.setPath (p);
}

void LofiDisplay::resized()
{
    thickness = juce::jlimit (1.0f, 4.0f, 0.02f * (float) getHeight());
    rebuildGrid();
}

void LofiDisplay::enablementChanged()
{
    wave.setVisible (isEnabled());
    // A reduction that came while the display was off drew nothing: switched on, it draws it.
    if (isEnabled())
        startTimer (waveTimer, 5);
}

void LofiDisplay::timerCallback (int timerId)
{
    if (timerId != waveTimer)
        return;
    // Fires once for each start; without the stop it would redraw every 5 ms.
    stopTimer (waveTimer);
    showReduction (sampleRate, levelCount);
}

LofiDispPanel2::LofiDispPanel2() : LofiDisplay (juce::Colour (0xff454545)) {}

//==================================================================================================
ZvThreeWaySelector::Settings lofiTypeSettings (bool vertical)
{
    // Callers choose the orientation only; LofiTypeButton2 passes false for vertical.
    return {
        { "1", "2", "3" }, { "Bit depth mode 1", "Bit depth mode 2", "Bit depth mode 3" }, 0.9f, 2.0f, 0.33f, 0.33f, vertical, false, false
    };
}

LofiTypeButton2::LofiTypeButton2() : ZvThreeWaySelector (lofiTypeSettings (false))
{
    useLook (*look);
}

LofiTypeButton2::~LofiTypeButton2()
{
    // The buttons let go of the look before it can be destroyed, as a component must not be left
    // pointing at a deleted one.
    for (auto& b : buttons)
        b.setLookAndFeel (nullptr);
}

void LofiTypeButton2::attachToTree (juce::ValueTree tree, const juce::Identifier& property)
{
    bindToTree (tree, property, *binder);
}

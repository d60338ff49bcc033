#pragma once

// The small displays of a step track's quick page: the filter response, the amplitude envelope,
// the tilt EQ curve with its drag handle, the compressor's transfer curve with its level dot and
// gain-reduction bar, the lo-fi staircase and the bit-depth mode selector. None of them paints:
// each shows ordered DrawablePath children that it rebuilds when its inputs change. Paths that
// take a little computing are built by a task on a worker thread that the caller waits for at
// once (the task never takes the message-manager lock). Message thread only.
//
// The tilt, compressor and lo-fi displays are written once, for the step units and for the grid
// tracks' twins alike: what differs between the two (fills, spacing, stroke, the handle's area,
// the owner a drag reaches, the meter read) is a small style record handed to the constructor.

#include "gui/kit/ZvControlLooks.h"
#include "gui/kit/ZvKitWidgets.h"
#include "gui/kit/ZvWidgets.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <functional>
#include <future>
#include <vector>

class MasterData;
class ShaperTables;

/** Runs a path task on a worker thread and waits for its result at once. */
template <typename Task>
juce::Path runPathTask (Task&& task)
{
    return std::async (std::launch::async, std::forward<Task> (task)).get();
}

//==================================================================================================
/** What the quick panel hands the filter display: resonance and cutoff as their boxes hold them
    (0..1) and the filter type (0 low-pass, 1 band-pass, 2 high-pass). */
struct FilterDisplaySettings
{
    float resonance = 0.0f, cutoff = 1.0f;
    int type = 0;
};

/** What the filter-response displays share (a step track's FilterDispPanel2 here, a grid
    track's FilterDispPanel among the dormant sampler sections): the frequencies a response is
    evaluated at, the coefficient set shown, and the timers that follow the sets the voices
    publish. Every 600 ms the watch timer keeps the copy and draw timers running (each 55 ms)
    while the display is shown and enabled, and stops them otherwise; a copy that takes a new set
    marks it pending, and the draw timer rebuilds the curve of a pending set. */
class FilterResponseFollower : public juce::MultiTimer
{
public:
    static constexpr int copyTimer = 0, drawTimer = 1, watchTimer = 2;
    static constexpr int pointCount = 128;

    /** The coefficient set (b0, b1, b2, a0, a1, a2; a0 not divided out) at 44100 Hz of a filter
        of `type` (0 low-pass, 1 band-pass, 2 high-pass) at `frequency` Hz with quality `q`. */
    static std::array<double, 6> coefficientsFor (double frequency, double q, int type);
    /** The quality of a resonance setting (-1..1) through the smooth curve: 0.707 at 0. */
    static double qualityFor (float resonance, const ShaperTables&);
    /** How far below the top of the scale a response magnitude stands, as a share of it: 0.94
        at -24 dB and below, down to 0.014 from +18.4 dB up. */
    static double depthOf (double magnitude);

    void timerCallback (int timerId) override;

    /** The copy timer's step: takes the set its voices published, if any, into coefficientSet
        and returns whether it took one. */
    virtual bool takePublishedSet (MasterData&) = 0;
    virtual void buildCurve() = 0;

    MasterData* const masterData;
    juce::SharedResourcePointer<ShaperTables> shaper;
    juce::dsp::LookupTableTransform<float> frequencyTable;
    std::array<double, 6> coefficientSet { 1.0, 0.0, 0.0, 1.0, 0.0, 0.0 };
    std::vector<double> frequencies, magnitudes;
    FilterDisplaySettings lastSettings;
    bool pending = false;
    /** How often the curve was built (the display's own count, for its observers). */
    int curveBuilds = 0;
    juce::CriticalSection lock;

protected:
    /** Follows for `display`, which owns it (the watch timer starts at once); `data` may be null. */
    FilterResponseFollower (juce::Component& display, MasterData* data);
    ~FilterResponseFollower() override;

    /** The magnitudes of coefficientSet at the frequencies (a0 must not be 0). */
    void evaluateResponse();

private:
    juce::Component& display;
};

/** A step track's filter response, filled under its curve. It follows the quick panel's settings
    and, while shown, the coefficients the unit's playing voices publish (b0, b1, b2, a1, a2 over
    a0, then 0), rebuilt only when a published set differs from the last one taken. */
class FilterDispPanel2 : public ZvGuiBase, public FilterResponseFollower, public juce::AsyncUpdater
{
public:
    FilterDispPanel2 (int unit, MasterData* data);
    ~FilterDispPanel2() override;

    /** A filter design of the display: its cutoff (Hz), Q and six coefficients (a0 not yet
        divided out) at 44100 Hz. */
    struct Design
    {
        double frequency, q;
        std::array<double, 6> coefficients; // b0, b1, b2, a0, a1, a2
    };
    static Design designFor (const FilterDisplaySettings&, const ShaperTables&);

    void setFilter (const FilterDisplaySettings&);
    /** Evaluates the stored coefficient set and rebuilds the curve. */
    void buildCurve() override;
    bool takePublishedSet (MasterData&) override;

    void resized() override;
    void enablementChanged() override;
    void handleAsyncUpdate() override { buildCurve(); }

    const int unit;
    juce::DrawablePath axes, curve;

private:
    std::array<float, 6> lastPublished {};
    bool havePublished = false;
};

//==================================================================================================
/** The envelope path of a graph area: attack rise, hold plateau and decay fall, each up to a
    third of the width in proportion to its value (0..1). Open; its owner fills and strokes it. */
juce::Path envelopePathTask (juce::Rectangle<float> graphArea, float attack, float hold, float decay);

/** The amplitude envelope picture under the AMP boxes. The owner writes the three values and
    calls rebuildCurve. */
class EnvGraphComp : public juce::Component, public juce::MultiTimer
{
public:
    EnvGraphComp();
    ~EnvGraphComp() override;

    void rebuildCurve();
    void resized() override;
    void timerCallback (int timerId) override;

    static constexpr int showTimer = 0, lateTimer = 1;

    juce::Rectangle<float> box;
    float graphLeft = 0, graphWidth = 0, graphTop = 0, graphBottom = 0;
    float attack = 0.0f, hold = 1.0f, decay = 0.5f;
    juce::Colour colour { 0xffd0d0d0 };
    juce::DrawablePath curve;
};

//==================================================================================================
/** The tilt EQ display: the response of a low and a high shelf around one centre, tilted against
    each other, and a handle whose drag sets the owner's centre and tilt. */
class TiltEqDisplay : public juce::Component, public juce::AsyncUpdater
{
public:
    struct Style
    {
        juce::Colour minorFill, majorFill;
        float pointSpacing; // x of point i = w' x spacing x i
        float tail;         // a last horizontal run, as a share of w' (0: none)
        float stroke;       // the curve's thickness
        float handleInset;  // how far inside the bounds the handle is kept
        bool rebuildOnEnablement;
        /** Sets the owner's centre and tilt (0..1) for a drag on `display`; false without one. */
        std::function<bool (juce::Component& display, float centre, float tilt)> setOwnerValues;
    };

    explicit TiltEqDisplay (Style);
    ~TiltEqDisplay() override;

    void setValues (float q, float tilt, float centre);
    void updateCurve();
    void rebuildCurvePath();
    void rebuildHandle();
    void rebuildGrid();

    void resized() override;
    void enablementChanged() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void handleAsyncUpdate() override;

    static constexpr int frequencyCount = 80;

    const Style style;
    juce::DrawablePath minorGrid, majorGrid, curve, handle;
    float qValue = 0.5f, tiltValue = 0.5f, centreValue = 0.5f;
    static constexpr double lowestCentre = 50.0, highestCentre = 12000.0;
    std::array<double, frequencyCount> displayFrequencies {};
    juce::dsp::IIR::Coefficients<float>::Ptr lowShelf, highShelf;
    std::vector<double> work, combined;
    juce::Path curvePath;
    juce::Rectangle<float> area;
    float handleSize = 0.0f;
    float handleX = 0.0f, handleY = 0.0f;
    bool hover = false, pressed = false;
    juce::Point<float> lastMouse;
};

class TiltEqDispPanel2 : public TiltEqDisplay
{
public:
    TiltEqDispPanel2();
};

//==================================================================================================
/** The compressor display: the static transfer curve with a dashed knee marker, a level dot on
    the curve at the compressor's input level and a gain-reduction bar beside the graph. */
class CompressorDisplay : public juce::Component, public juce::MultiTimer
{
public:
    struct Style
    {
        /** The dot's side from the graph area as first laid out (before the meter strip). */
        std::function<float (juce::Rectangle<float> graph)> dotSize;
        /** Moves the source's level history into `levels` (emptying it) and returns its
            gain-reduction reading; 0 when there is no source. */
        std::function<float (std::vector<float>& levels)> takeMeter;
    };

    explicit CompressorDisplay (Style);
    ~CompressorDisplay() override;

    void setCurve (float threshold, float ratio);
    void pollMeter();
    void rebuildMeter();
    void rebuildGrid();

    void resized() override;
    void enablementChanged() override;
    void timerCallback (int timerId) override;

    static constexpr int redrawTimer = 0, pollTimer = 1, drawTimer = 2, startUpTimer = 3, watchTimer = 4;

    const Style style;
    juce::DrawablePath grid, transferCurve, bar, kneeMarker, dot;
    float level = 0.0f, value = 0.0f;
    bool dirty = false;
    float threshold = 1.0f, slope = 1.0f, thickness = 1.0f;
    std::vector<float> levels;
    juce::Rectangle<float> graphArea, meterStrip, barArea;
    float dotSide = 0.0f;
    juce::CriticalSection lock;
};

class CompDispPanel2 : public CompressorDisplay
{
public:
    CompDispPanel2 (int unit, MasterData* data);

    const int unit;
    MasterData* const masterData;
};

//==================================================================================================
/** The inputs of the lo-fi wave: the display's size and line thickness and its wave table. */
struct LofiWaveInputs
{
    float width = 0, height = 0, thickness = 1;
    const juce::dsp::LookupTableTransform<float>* table = nullptr;
};

/** One period of the test wave, sampled and held at `sampleRate` (Hz) and quantised to
    `levels` levels, over `points` points, scaled into the display's box and stroked. */
juce::Path lofiWavePathTask (LofiWaveInputs, int points, int sampleRate, int levels);

/** The lo-fi display: one period of a sine as the lo-fi effect degrades it. */
class LofiDisplay : public juce::Component, public juce::MultiTimer
{
public:
    explicit LofiDisplay (juce::Colour gridFill);
    ~LofiDisplay() override;

    void setReduction (int sampleRate, int levels);
    void showReduction (int sampleRate, int levels);
    void rebuildGrid();

    void resized() override;
    void enablementChanged() override;
    void timerCallback (int timerId) override;

    static constexpr int waveTimer = 4, pointCount = 512;

    const juce::Colour gridFill;
    juce::DrawablePath grid, wave;
    int sampleRate = 44100, levelCount = 65535;
    float thickness = 1.0f;
    juce::dsp::LookupTableTransform<float> waveTable;
};

class LofiDispPanel2 : public LofiDisplay
{
public:
    LofiDispPanel2();
};

/** The settings of the bit-depth mode selectors "1", "2", "3": stacked or side by side. */
ZvThreeWaySelector::Settings lofiTypeSettings (bool vertical);

/** The three-way bit-depth mode selector, side by side; bound to one property. */
class LofiTypeButton2 : public ZvThreeWaySelector, public juce::Button::Listener
{
public:
    LofiTypeButton2();
    ~LofiTypeButton2() override;

    void attachToTree (juce::ValueTree tree, const juce::Identifier& property);
    void buttonClicked (juce::Button* b) override { ZvThreeWaySelector::buttonClicked (b); }

    juce::SharedResourcePointer<ZvCLAF_ConnectButton> look;
    juce::SharedResourcePointer<TreeBinder> binder;
    const bool horizontal = true;
};

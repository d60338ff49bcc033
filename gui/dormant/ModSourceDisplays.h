#pragma once

// The small displays of a grid track's modulation sources: one cycle of an LFO's shaped wave with
// a dot at the engine's phase, a 2D LFO's figure with a dot at its last point, a running trace of
// a sample-and-hold output, and an envelope's attack-hold-release outline. The LFO, 2D-LFO and
// sample-and-hold displays read what the modulation engines publish in the track's record of the
// real-time block; dots and trace steps are built by tasks on a worker thread that the timer waits
// for at once. None of them paints: each shows ordered DrawablePath children. The editor builds
// none of them in this edition; the real-time block and the owning unit may be null. Message
// thread only.

#include "gui/kit/ZvKit.h"
#include "gui/kit/ZvKitWidgets.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

class MasterData;
class LfoUnitPanel;
class CurveShapeSet;

/** The eight LFO shapes as tables over the phase 0..1, read with clamping and linear
    interpolation; the values are the LFO engine's own (LfoWaveRenderer::value). One process-wide
    set, shared through juce::SharedResourcePointer, built by its constructor and never changed. */
struct LfoShapeTables
{
    static constexpr int numShapes = 8, pointCount = 1024;

    LfoShapeTables();
    /** Shape `shape` (clamped to 0..7) at `phase`. */
    float read (int shape, float phase) const noexcept;

    std::array<juce::dsp::LookupTableTransform<float>, numShapes> tables;
};

/** What an LFO unit hands its display: toggles bipolar, invert, square, curve (1 on); phase,
    offset and depth (0..1); the shape 0..7. The defaults are those of a fresh source. */
struct LfoDisplaySettings
{
    juce::uint8 bipolar = 0, invert = 0, square = 0, curve = 0;
    float phase = 0.0f, offset = 0.5f, depth = 1.0f;
    int shape = 0;
};

/** The timers of the LFO, 2D-LFO and envelope displays. */
namespace ModDisplayTimer
{
enum Id
{
    dotTimer = 0,     // the dot (LFO, 2D LFO), every 55 ms while shown
    requestTimer = 1, // a redraw when one is requested, every 55 ms while shown
    showTimer = 2,    // shows the content and starts 0 and 1 while shown and enabled
    redrawTimer = 3   // a one-shot redraw
};
}

//==================================================================================================
/** What the LFO, 2D-LFO and envelope displays share: their four timers (ModDisplayTimer) and the
    content layers that show while the display is shown. Shown, a display shows its layers, runs
    its dot and request timers and redraws; hidden, it stops the two. The show watch (timer 2,
    which its unit runs while the source is on) shows the layers again while the display is shown
    and enabled; a requested redraw (redrawRequested) is drawn at the next request tick; timer 3
    is a one-shot redraw. */
class ModSourceDisplayBase : public ZvGuiBase, public juce::MultiTimer
{
public:
    ~ModSourceDisplayBase() override;

    /** Moves the dot (timer 0's work); nothing for a display without one. */
    virtual void updateDot() {}
    void updateTimerState();

    void visibilityChanged() override { updateTimerState(); }
    void parentHierarchyChanged() override { updateTimerState(); }
    void enablementChanged() override { updateTimerState(); }
    void timerCallback (int timerId) override;

    bool redrawRequested = false, drawnOnce = false, showing = false;

protected:
    ModSourceDisplayBase() = default;
    /** The layers shown and hidden with the display, in the order they are switched. */
    void setContentLayers (std::initializer_list<juce::Component*> layers) { contentLayers = layers; }
    /** Draws the content again. */
    virtual void redraw() = 0;

private:
    void showContent (bool shown);

    std::vector<juce::Component*> contentLayers;
};

//==================================================================================================
/** One cycle of an LFO's wave as its unit's settings shape it, with a dot at the phase the LFO
    engine of grid track `track`, slot `slot` publishes (none for a negative phase). */
class LfoWaveDispPanel : public ModSourceDisplayBase
{
public:
    LfoWaveDispPanel (int track, int slot, MasterData* data, LfoUnitPanel* owner);

    /** The unit's settings, or a fresh source's without a unit. */
    LfoDisplaySettings currentSettings() const;
    void updateWaveform();
    /** Reads the published phase and moves the dot (timer 0's work). */
    void updateDot() override;

    void resized() override;

    static constexpr int pointCount = 128;

    juce::SharedResourcePointer<LfoShapeTables> shapeTables;
    juce::Rectangle<float> plotRect;
    juce::dsp::LookupTableTransform<float> curveTable;
    juce::DrawablePath backgroundPath, spareLayer, wavePath, markerPath, centreLinePath;
    float lastPhase = -2.0f;
    const int trackIndex, slotIndex;
    float markerSize = 1.0f;
    juce::Rectangle<float> markerBox;
    std::array<float, pointCount> values {};
    MasterData* const masterData;
    LfoUnitPanel* const unit;

protected:
    void redraw() override { updateWaveform(); }
};

//==================================================================================================
/** A 2D LFO's figure for the shape, phase and depth in its record, with a dot at the last point
    the 2D-LFO engine of grid track `track`, slot `slot` publishes. */
class TwoDLfoWaveDispPanel : public ModSourceDisplayBase
{
public:
    TwoDLfoWaveDispPanel (int track, int slot, MasterData* data);

    void updateFigure();
    void updateDot() override;

    void resized() override;

    juce::SharedResourcePointer<LfoShapeTables> shapeTables;
    juce::SharedResourcePointer<CurveShapeSet> curveShapes;
    juce::Rectangle<float> plotRect, markerBox;
    juce::DrawablePath backgroundPath, figurePath, markerPath, crosshairPath;
    const int trackIndex, slotIndex;
    float markerSize = 1.0f;
    MasterData* const masterData;

protected:
    void redraw() override { updateFigure(); }
};

//==================================================================================================
/** A trace of the output of the sample-and-hold engine of grid track `track`, slot `slot`: each
    change of the published phase marks a new sample, and the pen moves one step per tick at the
    height of the published output. */
class SahWaveDispPanel : public ZvGuiBase, public juce::MultiTimer
{
public:
    SahWaveDispPanel (int track, int slot, MasterData* data);
    ~SahWaveDispPanel() override;

    void advanceTrace();
    void updateTimerState();

    void resized() override;
    void visibilityChanged() override { updateTimerState(); }
    void parentHierarchyChanged() override { updateTimerState(); }
    void enablementChanged() override { updateTimerState(); }
    void timerCallback (int timerId) override;

    juce::SharedResourcePointer<LfoShapeTables> shapeTables;
    juce::Rectangle<float> plotRect;
    juce::Path trace;
    juce::DrawablePath backgroundPath, tracePath, centreLinePath;
    float lastEventValue = 0.0f;
    const int trackIndex, slotIndex;
    bool active = false, showing = false, bipolar = false;
    float heldValue = 0.0f;
    const float stepSize = 0.008f;
    float traceX = 1.1f;
    bool restartRequested = false;
    MasterData* const masterData;
};

//==================================================================================================
/** An envelope's outline: attack to the top, hold, release to the bottom, from the values its
    unit hands it. */
class EnvDispPanel : public ModSourceDisplayBase
{
public:
    EnvDispPanel();

    void setEnvelope (float curve, float release, float hold, float attack);
    void updateEnvelopeCurve();

    void resized() override;

    juce::Rectangle<float> plotRect;
    juce::DrawablePath backgroundPath, spareLayer, outlinePath, areaPath, extraLayer;
    float plotTop = 0.0f, plotBottom = 0.0f;
    float curve = 0.5f, release = 0.5f, hold = 0.0f, attack = 0.0f;

protected:
    void redraw() override { updateEnvelopeCurve(); }
};

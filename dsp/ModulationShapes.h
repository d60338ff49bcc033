#pragma once

// The shapes of the modulation sources: the eight LFO waveforms, the one-pole smoother of the
// modulation signals and the six 2D-LFO curves (the source names are in dsp/ModSourceNameTable.h;
// the drawings of the curves, as paths, in gui/kit/CurveShapeSet.h).
//
// Threads: the renderers and the smoother run on the thread that renders their source and
// allocate nothing.

#include <juce_dsp/juce_dsp.h>

/** Turns channel 0 of a block of phases (0..1) into one of eight unipolar waveforms in place;
    a shape outside 0..7 leaves the block as it is. */
struct LfoWaveRenderer
{
    static void render (juce::dsp::AudioBlock<float> block, int shape, bool invert) noexcept;
    static float value (int shape, float phase) noexcept;
};

/** A one-pole low-pass that smooths a modulation signal in place. */
class OnePoleSmoother
{
public:
    void setSampleRate (double rate) noexcept { sampleRate = (float) rate; }
    /** a = exp(-2 pi / (t x rate)); a time of at most 1 us makes the smoother inactive. */
    void setTime (float seconds) noexcept;
    bool isActive() const noexcept { return a > 0.0f; }
    void processBlock (juce::dsp::AudioBlock<float> block, int numSamples) noexcept;
    void reset() noexcept { y = 0.0f; }

    float getCoefficient() const noexcept { return a; }
    float getState() const noexcept { return y; }
    void setState (float v) noexcept { y = v; }

private:
    float sampleRate = 44100.0f;
    float a = std::exp (-6.2831855f / (0.005f * 44100.0f));
    float b = 1.0f - a;
    float y = 0.0f;
};

/** The shape scale c of 2D shape 0..5 (p = c x the shape setting); 0 outside. */
float tdLfoShapeScale (int shape) noexcept;
/** X and Y of 2D shape `shape` at phase[i] with parameter y[i] (radians), written to x[i] and
    y[i]; x may be the phase array. A shape outside 0..5 writes nothing. */
void renderTdLfoShape (int shape, float* x, float* y, const float* phase, int count) noexcept;
/** X and Y (each -1..1) of 2D shape `shape` (0..5) at `phase` (0..1) with parameter p (radians);
    another shape leaves x and y as they are. */
void tdLfoShapePoint (int shape, float phase, float p, float& x, float& y) noexcept;

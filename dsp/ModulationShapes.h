#pragma once

// The shapes of the modulation sources and the editor's tables about them: the eight LFO
// waveforms, the one-pole smoother of the modulation signals, the six 2D-LFO curves, the 40
// curve-shape drawings and the modulation-source names.
//
// Threads: the renderers and the smoother run on the thread that renders their source and
// allocate nothing; the drawings and names are built and read on the message thread.

#include <juce_dsp/juce_dsp.h>
#include <juce_graphics/juce_graphics.h>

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
/** Appends the curve of shape `shape` for the setting s as one 101-point sub-path. */
void addTdLfoShapeToPath (juce::Path& path, int shape, juce::Rectangle<float> area, float s, float size);

/** The 40 curve-shape drawings of the editor's shape selectors, each in a 100 x 100 box. Share
    it through juce::SharedResourcePointer<CurveShapeSet> on the message thread. */
class CurveShapeSet
{
public:
    static constexpr int numShapes = 40;

    CurveShapeSet();
    void build();

    float boxX = 0.0f, boxY = 0.0f, width = 100.0f, height = 100.0f;
    std::vector<juce::Path> paths;
};

/** The names of the modulation sources a modulatable knob accepts: source n (1..14) carries
    identifiers[n - 1] as its drag description and shows labels[n - 1]; 0 is no source. */
class ModSourceNameTable
{
public:
    ModSourceNameTable();

    bool contains (juce::String identifier) const { return identifiers.contains (identifier, false); }
    /** 1..14 for a known identifier, 0 otherwise. */
    int sourceOf (const juce::String& identifier) const { return identifiers.indexOf (identifier, false) + 1; }
    /** "-" for source 0 or an unknown one, else its label. */
    juce::String labelOf (int source) const;

    juce::String labels[18];
    juce::StringArray identifiers;
};

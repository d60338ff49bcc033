#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

/** The 100 playback curves of the step voices: a step plays its slice portion at
    start + curve(progress) x length instead of straight through. Curve c serves the curve-lane
    value c + 1; curves 40..99 (and 0) are the identity.

    One process-wide instance is shared through juce::SharedResourcePointer<PlaybackCurveSet>:
    the first voice builds it on the message thread, the last one frees it; it is read-only in
    between, so the audio thread reads it without a lock. */
class PlaybackCurveSet
{
public:
    static constexpr int numCurves = 100;
    static constexpr size_t numPoints = 128;

    PlaybackCurveSet();

    /** curve_c(x): x is clamped to 0..1 and read with linear interpolation; c is clamped to
        0..99. */
    double lookup (int curve, double x) const noexcept
    {
        curve = juce::jlimit (0, numCurves - 1, curve);
        return curves[(size_t) curve].processSample (x);
    }

    std::array<juce::dsp::LookupTableTransform<double>, numCurves> curves;
};

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/*  Small pieces shared by the effect cores: the exponential control curve, the logarithmic
    frequency map, the +-12 dB gain map and the two- and three-stage stereo IIR chains used by
    the tilt EQ and the master EQ (and by the editor's displays of them).                      */

/** Maps a control value 0..1 onto 0..1 along (20^x - 1) / 19, using the (4,4) Pade
    approximation of e^x; all in single precision. Not clamped: values outside 0..1
    extrapolate the curve. 0 gives exactly 0, 1 gives 0.99896 (the approximation's error). */
inline float exponentialCurve20f (float x) noexcept
{
    const float ln20 = std::log (20.0f);
    const float e = juce::dsp::FastMathApproximations::exp (ln20 * x);
    return (e - 1.0f) / 19.0f;
}

/** Logarithmic frequency map: lo * (hi / lo)^v, in single precision (logf and expf).
    The callers apply their own floor afterwards (most raise the result to at least 20 Hz). */
inline float logFrequencyMap (float v, float lo, float hi) noexcept
{
    const float logLo = std::log (lo);
    const float logHi = std::log (hi);
    return std::exp ((logHi - logLo) * v + logLo);
}

/** +-12 dB gain map: 24v - 12 dB as a linear factor (0 at -100 dB or below).
    0.5 is unity, 0 is -12 dB, 1 is +12 dB. */
inline float gainMap12dB (float v) noexcept
{
    return juce::Decibels::decibelsToGain (24.0f * v - 12.0f);
}

/** One stereo IIR stage: every channel filter refers to the stage's single coefficient
    object, so writing new coefficients into it retunes all channels at once. */
using IirFilterStage = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;

/** Writes a six-value biquad set (b0 b1 b2 a0 a1 a2, as the ArrayCoefficients makers return it)
    into a stage's shared coefficient object. Keeps the storage, so it is real-time safe. */
inline void setStageCoefficients (IirFilterStage& stage, const std::array<float, 6>& values) noexcept
{
    *stage.state = values;
}

/** Two IIR stages in a row (stage 0, stage 1), each bypassable through the chain's flags.
    Used by the tilt EQ (low shelf, high shelf). */
class IirFilterPair : public juce::dsp::ProcessorChain<IirFilterStage, IirFilterStage>
{
public:
    IirFilterPair();
    ~IirFilterPair();

    JUCE_DECLARE_NON_COPYABLE (IirFilterPair)
};

/** Three IIR stages in a row (stage 0, 1, 2), each bypassable through the chain's flags.
    Used by the master EQ (low shelf, peak, high shelf). */
class IirFilterTriple : public juce::dsp::ProcessorChain<IirFilterStage, IirFilterStage, IirFilterStage>
{
public:
    IirFilterTriple();
    ~IirFilterTriple();

    JUCE_DECLARE_NON_COPYABLE (IirFilterTriple)
};

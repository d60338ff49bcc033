#pragma once

#include "dsp/VectorClones.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/** Phase accumulator writing one phase (0..1) per sample at a rate in Hz. Rate changes glide
    linearly over rampLength samples; it can add a phase offset and can run once (one-shot).
    The owner sets sampleRate, incrementScale, rampLength, tempo and samplesPerBeat directly. */
class PhaseRamp
{
public:
    void setRate (float hz) noexcept;
    void setOffset (float x) noexcept;
    void setOneShot (float x) noexcept { oneShot = x > 0.5f; }
    void setTempo (float bpm) noexcept;

    /** Sets the sample rate and derived scale (at least 1000 Hz) and the ramp length. */
    void setSampleRate (float newRate, int newRampLength) noexcept;
    /** Increment at its target, phase 0, no ramp, finished cleared. */
    void restart() noexcept;

    bool fillBlock (juce::dsp::AudioBlock<float> block, int n) noexcept;
    /** What fillBlock() of n samples leaves behind (phase, glide, end of a one-shot), without
        the phases written. */
    void advance (int n) noexcept;

    bool oneShot = false;
    bool finished = false;
    bool hostLock = false;
    float increment = 0.0f;
    float targetIncrement = 0.0f;
    int countdown = 0;
    float stepSize = 0.0f;
    int rampLength = 0;
    float sampleRate = 48000.0f;
    float incrementScale = 1.0f / 48000.0f;
    float samplesPerBeat = 24000.0f;
    float tempo = 120.0f;
    float phase = 0.0f;
    float offset = 0.0f;
    float steadyIncrement = 0.0f;
    float oneShotLimit = 0.9999f;

private:
    template <typename Sink>
    ZV_ALWAYS_INLINE void run (int n, Sink&& out) noexcept;
};

/** a.advance (n) and b.advance (n); two steady cycling ramps jump over the steps that provably
    add the same number of units in the last place (see phase_ramp::cycleAfter). */
void advancePhaseRamps (PhaseRamp& a, PhaseRamp& b, int n) noexcept;

namespace phase_ramp
{
/** std::fmod (v, 1), without the library call where a comparison does: below 1 in magnitude v
    is its own remainder, and from 1 to 2 the remainder v - 1 is exact. */
template <typename T>
ZV_ALWAYS_INLINE T fmodOne (T v) noexcept
{
    if (v > T (-1) && v < T (1))
        return v;
    if (v >= T (1) && v < T (2))
        return v - T (1);
    return std::fmod (v, T (1));
}

/** What n steps of `v = p + inc; p = v > 1 ? v - 1 : v` in single precision leave in p, bit for
    bit, without taking them one by one where it can: while p stays within one binade, the
    rounded sum adds the same whole number of units in its last place at every step (the
    increment rounded to that unit), so a run of such steps is one multiplication; the step that
    leaves the binade or wraps is taken as it is. A cycle of the phase costs a few operations per
    binade it climbs through, instead of one step per sample. */
float cycleAfter (float p, float inc, int n) noexcept;

/** What n steps of `p = p + inc` in single precision leave in p, bit for bit, with the same
    jumps over each binade as cycleAfter() (a phase that is wrapped only at the end). */
float sumAfter (float p, float inc, int n) noexcept;
}

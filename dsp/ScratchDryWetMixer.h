#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/LinearGlide.h"
#include "dsp/Remembered.h"

/** Dry/wet blender with the mixing rules and smoothed gains of juce::dsp::DryWetMixer, whose dry
    samples wait in a block lent by its owner instead of a buffer of its own (so several cores
    that run one after another can share one scratch buffer), and whose ramp time is settable.

    Per audio block the owner pushes exactly one block of dry samples, processes the wet signal
    in place and mixes exactly one block back, so the FIFO never holds more than one block.
    Nothing is allocated after prepare except the dry delay line's own buffer in prepare. */
class ScratchDryWetMixer
{
public:
    /** Mixing rules, numbered as juce::dsp::DryWetMixingRule. */
    enum Rule
    {
        linear = 0,
        balanced,
        sin3dB,
        sin4p5dB,
        sin6dB,
        squareRoot3dB,
        squareRoot4p5dB
    };

    explicit ScratchDryWetMixer (int maximumWetLatency = 0);

    /** Takes the ProcessSpec's sample rate, prepares the dry delay line, then update and reset. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Recomputes the rule's gains for the present mix; they become the smoothers' targets. */
    void update();

    /** Sets both gain ramps to floor(rampSeconds x sampleRate) samples, snaps them to their
        targets, clears the dry delay line and empties the FIFO. */
    void reset();

    /** An unchanged mix leaves the gains' targets as they are, so it computes nothing. */
    void setWetMixProportion (float newMix)
    {
        if (! sameBits (newMix, mix))
        {
            mix = newMix;
            update();
        }
    }
    void setMixingRule (int newRule)
    {
        rule = newRule;
        update();
    }
    /** Takes effect at the next reset. */
    void setRampSeconds (double seconds) { rampSeconds = seconds; }

    /** Delay of the dry path in samples (at most the maximum wet latency), so that the dry copy
        lines up with a wet path that has latency. */
    void setDryDelay (float samples) noexcept;
    float getDryDelay() const noexcept { return dryDelay; }

    /** Lends the storage for the dry samples; its sample count is the FIFO's size. */
    void setDryBlock (juce::dsp::AudioBlock<float> block);

    void pushDrySamples (const juce::dsp::AudioBlock<const float>& drySamples);
    void mixWetSamples (juce::dsp::AudioBlock<float> inOutBlock);

    /** True while the mix is fully wet (wet gain 1, dry gain 0) and neither gain ramps: the
        mixed output is then the wet signal as it is, so an owner may call skipDrySamples in
        place of the pair pushDrySamples / mixWetSamples (the only difference: a wet -0 stays -0
        where the mix would add +0 to it). Ask after the block's settings are made. */
    bool isFullyWet() const noexcept
    {
        return ! dryVolume.isSmoothing() && ! wetVolume.isSmoothing() && dryVolume.getTargetValue() == 0.0f
               && wetVolume.getTargetValue() == 1.0f;
    }

    /** For a block that is not mixed (see isFullyWet): keeps the dry delay's history, so that a
        later mix reads the same delayed dry samples as if every block had been pushed. */
    void skipDrySamples (const juce::dsp::AudioBlock<const float>& drySamples) noexcept;

    /** True while the dry delay holds nothing but +0: from reset until dry samples are pushed
        or skipped (always, for a mixer without a dry delay). */
    bool isClear() const noexcept { return clear; }

    /** For a mixer that isClear(): pushDrySamples then mixWetSamples of numSamples of +0 over
        numChannels (the mix gives +0 then), without the samples: the gains' ramps, the FIFO and
        the dry delay's positions move as they would. */
    void pushAndMixSilence (size_t numChannels, size_t numSamples) noexcept;
    /** For a mixer that isClear(): skipDrySamples of numSamples of +0 over numChannels. */
    void skipSilence (size_t numChannels, size_t numSamples) noexcept;

    float getMix() const noexcept { return mix; }
    int getRule() const noexcept { return rule; }
    float getWetGainTarget() const noexcept { return wetVolume.getTargetValue(); }
    float getDryGainTarget() const noexcept { return dryVolume.getTargetValue(); }
    int getRampLengthInSamples() const noexcept { return rampLength; }

private:
    LinearGlide dryVolume, wetVolume;
    // The dry delay: a Thiran all-pass read of a power-of-two ring per channel (the same
    // arithmetic as juce::dsp::DelayLine<float, Thiran>, without its per-sample modulo).
    void delayDry (size_t channel, const float* src, float* dst, size_t n) noexcept;
    void keepDryHistory (size_t channel, const float* src, size_t n) noexcept;
    void rebuildAllPassState (size_t channel) noexcept;
    juce::HeapBlock<float> dryRing;
    juce::HeapBlock<int> dryRingPosition;
    juce::HeapBlock<float> dryAllPassState;
    size_t dryRingChannels = 0;
    int dryRingMask = 0;
    float dryDelay = 0.0f, dryDelayFraction = 0.0f, dryAlpha = 0.0f;
    int dryDelayWhole = 0;
    // Set while skipped blocks left the delay's all-pass state behind its ring.
    bool allPassStateStale = false;
    bool clear = true;
    juce::dsp::AudioBlock<float> dryBlock;
    float mix = 1.0f;
    int rule = linear;
    double sampleRate = 44100.0;
    double rampSeconds = 0.05;
    int rampLength = 0;

    juce::uint64 fifoSize = 0, readIndex = 0, storedCount = 0;
    int maximumWetLatency = 0;
};

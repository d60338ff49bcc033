#pragma once

#include <juce_dsp/juce_dsp.h>

/** The pan stage of the sampler voices: the pan laws of juce::dsp::Panner with each side's gain
    on its own linear smoother, so that a pan change glides over the ramp time. */
class RampedPanner
{
public:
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

    /** Stores the rate, sets the ramp lengths and snaps both gains to their targets. */
    void prepare (double newSampleRate) noexcept;

    /** Recomputes the two gain targets from rule and pan; with smooth set they glide there,
        otherwise they jump. */
    void update (bool smooth) noexcept;

    /** Copies a mono or stereo input to a two-channel output and applies the side gains sample
        by sample (unless bypassed). Other channel layouts are left alone. */
    template <typename Context>
    void process (const Context& context) noexcept
    {
        auto& in = context.getInputBlock();
        auto& out = context.getOutputBlock();
        const auto numIn = in.getNumChannels();

        if (out.getNumChannels() != 2 || numIn < 1 || numIn > 2)
            return;

        const auto n = juce::jmin (in.getNumSamples(), out.getNumSamples());

        if (numIn == 1)
        {
            out.getSingleChannelBlock (0).copyFrom (in.getSingleChannelBlock (0));
            out.getSingleChannelBlock (1).copyFrom (in.getSingleChannelBlock (0));
        }
        else if (context.usesSeparateInputAndOutputBlocks())
        {
            out.copyFrom (in);
        }

        if (context.isBypassed)
            return;

        auto* l = out.getChannelPointer (0);
        auto* r = out.getChannelPointer (1);
        for (size_t i = 0; i < n; ++i)
        {
            l[i] *= leftGain.getNextValue();
            r[i] *= rightGain.getNextValue();
        }
    }

    float getLeftGain() const noexcept { return leftGain.getCurrentValue(); }
    float getRightGain() const noexcept { return rightGain.getCurrentValue(); }

    int rule = balanced;
    float pan = 0.0f;       // -1 (left) .. 1 (right)
    float rampTime = 0.03f; // seconds
    juce::SmoothedValue<float> leftGain { 1.0f }, rightGain { 1.0f };
    double sampleRate = 44100.0;
};

//==================================================================================================
/** Two linear smoothers that always receive the same target (one per channel). */
struct SmoothedPair
{
    void reset (int rampLengthInSamples) noexcept
    {
        for (auto& s : values)
            s.reset (juce::jmax (0, rampLengthInSamples));
    }

    void setTargetValue (float x) noexcept
    {
        for (auto& s : values)
            s.setTargetValue (x); // a ramp length of 0 jumps; an unchanged target starts nothing
    }

    void setCurrentAndTargetValue (float x) noexcept
    {
        for (auto& s : values)
            s.setCurrentAndTargetValue (x);
    }

    juce::SmoothedValue<float> values[2] { juce::SmoothedValue<float> (1.0f), juce::SmoothedValue<float> (1.0f) };
};

//==================================================================================================
/** Sine waveshaper: y = sin(k x) / sin(clamp(k, 0.01, pi/2)) with k = 0.1 pi drive. Up to
    k = pi/2 a full-scale input stays at full scale; beyond it the curve folds back. */
class SineDrive
{
public:
    SineDrive() { drive.reset (0); }

    template <typename Context>
    void process (const Context& context) noexcept
    {
        auto& in = context.getInputBlock();
        auto& out = context.getOutputBlock();

        if (context.isBypassed)
        {
            if (context.usesSeparateInputAndOutputBlocks())
                out.copyFrom (in);
            return;
        }

        const auto numChannels = juce::jmin ((size_t) 2, in.getNumChannels(), out.getNumChannels());
        const auto n = juce::jmin (in.getNumSamples(), out.getNumSamples());

        for (size_t c = 0; c < numChannels; ++c)
        {
            const auto* src = in.getChannelPointer (c);
            auto* dst = out.getChannelPointer (c);
            auto& smoother = drive.values[c];

            for (size_t i = 0; i < n; ++i)
            {
                const auto k = smoother.getNextValue() * 0.1f * juce::MathConstants<float>::pi;
                const auto norm = std::sin (juce::jlimit (0.01f, juce::MathConstants<float>::halfPi, k));
                dst[i] = std::sin (k * src[i]) / norm;
            }
        }
    }

    SmoothedPair drive;
};

#pragma once

// First-order TPT filter (low-pass, high-pass or all-pass) with the interface and arithmetic of
// juce::dsp::FirstOrderTPTFilter, its per-sample step inline and its block loop specialised per
// type, so that the compiler can keep the state in a register across a block.

#include <juce_dsp/juce_dsp.h>

#include <vector>

template <typename SampleType>
class TptOnePole
{
public:
    using Type = juce::dsp::FirstOrderTPTFilterType;

    TptOnePole()                                        { update(); }

    void setType (Type newType) noexcept                { filterType = newType; }
    Type getType() const noexcept                       { return filterType; }

    void setCutoffFrequency (SampleType hz) noexcept
    {
        cutoffFrequency = hz;
        update();
    }
    SampleType getCutoffFrequency() const noexcept      { return cutoffFrequency; }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = spec.sampleRate;
        s1.resize (spec.numChannels);
        update();
        reset();
    }

    void reset() noexcept                               { reset (SampleType (0)); }
    void reset (SampleType value) noexcept              { std::fill (s1.begin(), s1.end(), value); }

    SampleType processSample (int channel, SampleType x) noexcept
    {
        return step (s1[(size_t) channel], x);
    }

    /** processSample() of one channel for n samples of the constant input x, written to out.
        Once a step leaves the state unchanged every later step returns the same value, so the
        rest is filled with it instead of stepped. */
    template <typename OutputType>
    void processConstant (int channel, SampleType x, OutputType* out, int n) noexcept
    {
        auto& s = s1[(size_t) channel];
        for (int i = 0; i < n; ++i)
        {
            const auto before = s;
            const auto y = (OutputType) step (s, x);
            out[i] = y;
            if (s == before)
            {
                std::fill (out + i + 1, out + n, y);
                return;
            }
        }
    }

    template <typename ProcessContext>
    void process (const ProcessContext& context) noexcept
    {
        const auto& input = context.getInputBlock();
        auto& output = context.getOutputBlock();
        if (context.isBypassed)
        {
            output.copyFrom (input);
            return;
        }

        const auto n = output.getNumSamples();
        for (size_t c = 0; c < output.getNumChannels(); ++c)
        {
            const auto* in = input.getChannelPointer (c);
            auto* out = output.getChannelPointer (c);
            auto s = s1[c];
            switch (filterType)
            {
                case Type::highpass: for (size_t i = 0; i < n; ++i) { const auto x = in[i]; out[i] = x - lowpassStep (s, x); } break;
                case Type::allpass:  for (size_t i = 0; i < n; ++i) { const auto x = in[i]; out[i] = 2 * lowpassStep (s, x) - x; } break;
                case Type::lowpass:
                default:             for (size_t i = 0; i < n; ++i) out[i] = lowpassStep (s, in[i]); break;
            }
            s1[c] = s;
        }
        snapToZero();
    }

    /** The low-pass step of every type with coefficient g, for owners that keep the state of
        a channel in their own loop (state() and coefficient() give it them). */
    static SampleType lowpassStep (SampleType g, SampleType& s, SampleType x) noexcept
    {
        const auto v = g * (x - s);
        const auto y = v + s;
        s = y + v;
        return y;
    }

    SampleType coefficient() const noexcept             { return G; }
    SampleType& state (int channel) noexcept            { return s1[(size_t) channel]; }

    void snapToZero() noexcept
    {
        for (auto& s : s1)
            juce::dsp::util::snapToZero (s);
    }

private:
    SampleType lowpassStep (SampleType& s, SampleType x) const noexcept   { return lowpassStep (G, s, x); }

    SampleType step (SampleType& s, SampleType x) const noexcept
    {
        const auto y = lowpassStep (s, x);
        switch (filterType)
        {
            case Type::highpass: return x - y;
            case Type::allpass:  return 2 * y - x;
            case Type::lowpass:
            default:             return y;
        }
    }

    void update() noexcept
    {
        const auto g = SampleType (std::tan (juce::MathConstants<double>::pi * cutoffFrequency / sampleRate));
        G = g / (1 + g);
    }

    SampleType G = 0;
    std::vector<SampleType> s1 = std::vector<SampleType> (2);
    double sampleRate = 44100.0;
    Type filterType = Type::lowpass;
    SampleType cutoffFrequency = 1000;
};

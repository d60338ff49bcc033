#pragma once

// First-order TPT filter (low-pass, high-pass or all-pass) with the interface and arithmetic of
// juce::dsp::FirstOrderTPTFilter, its per-sample step inline and its block loop specialised per
// type, so that the compiler can keep the state in a register across a block.

#include <juce_dsp/juce_dsp.h>

#include <type_traits>
#include <vector>

#if JUCE_USE_SSE_INTRINSICS
#include <emmintrin.h>
#endif

template <typename SampleType>
class TptOnePole
{
public:
    using Type = juce::dsp::FirstOrderTPTFilterType;

    TptOnePole() { update(); }

    void setType (Type newType) noexcept { filterType = newType; }
    Type getType() const noexcept { return filterType; }

    void setCutoffFrequency (SampleType hz) noexcept
    {
        cutoffFrequency = hz;
        update();
    }
    SampleType getCutoffFrequency() const noexcept { return cutoffFrequency; }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = spec.sampleRate;
        s1.resize (spec.numChannels);
        update();
        reset();
    }

    void reset() noexcept { reset (SampleType (0)); }
    void reset (SampleType value) noexcept { std::fill (s1.begin(), s1.end(), value); }

    SampleType processSample (int channel, SampleType x) noexcept { return step (s1[(size_t) channel], x); }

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
            // In place (a chain's replacing context) the output already is the input.
            if (context.usesSeparateInputAndOutputBlocks())
                output.copyFrom (input);
            return;
        }

        const auto n = output.getNumSamples();
        size_t first = 0;
#if JUCE_USE_SSE_INTRINSICS
        if constexpr (std::is_same_v<SampleType, float>)
        {
            if (output.getNumChannels() >= 2 && s1.size() >= 2)
            {
                processStereo (input.getChannelPointer (0), input.getChannelPointer (1), output.getChannelPointer (0),
                               output.getChannelPointer (1), n);
                first = 2;
            }
        }
#endif
        for (size_t c = first; c < output.getNumChannels(); ++c)
        {
            const auto* in = input.getChannelPointer (c);
            auto* out = output.getChannelPointer (c);
            auto s = s1[c];
            switch (filterType)
            {
                case Type::highpass:
                    for (size_t i = 0; i < n; ++i)
                    {
                        const auto x = in[i];
                        out[i] = x - lowpassStep (s, x);
                    }
                    break;
                case Type::allpass:
                    for (size_t i = 0; i < n; ++i)
                    {
                        const auto x = in[i];
                        out[i] = 2 * lowpassStep (s, x) - x;
                    }
                    break;
                case Type::lowpass:
                default:
                    for (size_t i = 0; i < n; ++i)
                        out[i] = lowpassStep (s, in[i]);
                    break;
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

    SampleType coefficient() const noexcept
    {
        return G;
    }
    SampleType& state (int channel) noexcept
    {
        return s1[(size_t) channel];
    }

    void snapToZero() noexcept
    {
        for (auto& s : s1)
            juce::dsp::util::snapToZero (s);
    }

private:
    SampleType lowpassStep (SampleType& s, SampleType x) const noexcept
    {
        return lowpassStep (G, s, x);
    }

#if JUCE_USE_SSE_INTRINSICS
    /** Channels 0 and 1 in two lanes of one SSE vector, per lane the operations of the loops
        in process(), so the values are those of running each channel alone. */
    void processStereo (const float* inA, const float* inB, float* outA, float* outB, size_t n) noexcept
    {
        const auto g = _mm_set1_ps (G), two = _mm_set1_ps (2.0f);
        auto s = _mm_setr_ps (s1[0], s1[1], 0.0f, 0.0f);
        for (size_t i = 0; i < n; ++i)
        {
            const auto x = _mm_unpacklo_ps (_mm_load_ss (inA + i), _mm_load_ss (inB + i));
            const auto v = _mm_mul_ps (g, _mm_sub_ps (x, s));
            const auto y = _mm_add_ps (v, s);
            s = _mm_add_ps (y, v);
            const auto out = filterType == Type::highpass  ? _mm_sub_ps (x, y)
                             : filterType == Type::allpass ? _mm_sub_ps (_mm_mul_ps (two, y), x)
                                                           : y;
            _mm_store_ss (outA + i, out);
            _mm_store_ss (outB + i, _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
        }
        float lanes[4];
        _mm_storeu_ps (lanes, s);
        s1[0] = lanes[0];
        s1[1] = lanes[1];
    }
#endif

    SampleType step (SampleType& s, SampleType x) const noexcept
    {
        const auto y = lowpassStep (s, x);
        switch (filterType)
        {
            case Type::highpass: return x - y;
            case Type::allpass: return 2 * y - x;
            case Type::lowpass:
            default: return y;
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

/** A high-pass then a low-pass of first-order TPT steps over two channels in place, given each
    filter's G and its two channels' states, the two channels in two lanes of one SSE vector:
    per lane the operations of TptOnePole::processSample(), so the values are those of running
    each filter on each channel. No snapping to zero. */
inline void highThenLowPassStereo (float hg, float& h0, float& h1, float lg, float& l0, float& l1, float* a, float* b, int n) noexcept
{
#if JUCE_USE_SSE_INTRINSICS
    const auto hgv = _mm_set1_ps (hg), lgv = _mm_set1_ps (lg);
    auto hs = _mm_setr_ps (h0, h1, 0.0f, 0.0f), ls = _mm_setr_ps (l0, l1, 0.0f, 0.0f);
    for (int i = 0; i < n; ++i)
    {
        const auto x = _mm_unpacklo_ps (_mm_load_ss (a + i), _mm_load_ss (b + i));
        auto v = _mm_mul_ps (hgv, _mm_sub_ps (x, hs));
        auto y = _mm_add_ps (v, hs);
        hs = _mm_add_ps (y, v);
        const auto h = _mm_sub_ps (x, y);
        v = _mm_mul_ps (lgv, _mm_sub_ps (h, ls));
        y = _mm_add_ps (v, ls);
        ls = _mm_add_ps (y, v);
        _mm_store_ss (a + i, y);
        _mm_store_ss (b + i, _mm_shuffle_ps (y, y, _MM_SHUFFLE (1, 1, 1, 1)));
    }
    float lanes[4];
    _mm_storeu_ps (lanes, hs);
    h0 = lanes[0];
    h1 = lanes[1];
    _mm_storeu_ps (lanes, ls);
    l0 = lanes[0];
    l1 = lanes[1];
#else
    using Pole = TptOnePole<float>;
    for (int i = 0; i < n; ++i)
    {
        a[i] = Pole::lowpassStep (lg, l0, a[i] - Pole::lowpassStep (hg, h0, a[i]));
        b[i] = Pole::lowpassStep (lg, l1, b[i] - Pole::lowpassStep (hg, h1, b[i]));
    }
#endif
}

/** The same for two TptOnePole filters (channels 0 and 1 of each). */
inline void highThenLowPassStereo (TptOnePole<float>& high, TptOnePole<float>& low, float* a, float* b, int n) noexcept
{
    highThenLowPassStereo (high.coefficient(), high.state (0), high.state (1), low.coefficient(), low.state (0), low.state (1), a, b, n);
}

#pragma once

// 2x oversampling by JUCE's half-band polyphase IIR design (the filters and the arithmetic of
// juce::dsp::Oversampling<float> with one filterHalfBandPolyphaseIIR stage, not of maximum
// quality, fractional latency), with the two all-pass paths of two channels run side by side in
// the four lanes of one vector: per sample one vector operation where the scalar filter takes
// four. Each lane does exactly the scalar filter's operations, so the output is bit for bit the
// same. The shorter path is padded with stages of coefficient 1, which pass their input through
// unchanged while their state stays 0.

#include "dsp/VectorClones.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class HalfBandOversampler
{
public:
    /** Lane order: channel a's direct and delayed path, channel b's direct and delayed path. */
    using Lanes = float __attribute__ ((vector_size (16)));

    static constexpr int maxStages = 8; // per path; the design gives 3 or 4 at these settings

    /** Designs the filters and allocates for `numChannels` channels of `maxBlock` samples. */
    void prepare (int numChannels, int maxBlock)
    {
        channels = juce::jmax (1, numChannels);
        up.design (0.06f, -70.0f);
        down.design (0.075f, -60.0f);
        latency = juce::dsp::Oversampling<float> ((size_t) 2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false, false)
                      .getLatencyInSamples();
        buffer.setSize (channels, 2 * juce::jmax (1, maxBlock), false, true, false);
        states.assign ((size_t) (channels + 1) / 2, Pair {});
        reset();
    }

    void reset() noexcept
    {
        for (auto& p : states)
            p = Pair {};
        buffer.clear();
    }

    float getLatencyInSamples() const noexcept { return latency; }

    /** Upsamples `input` (at most the prepared block) into the returned block of twice its length. */
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& inputIn) noexcept
    {
        return zvVectorCloned (
            [this] (const juce::dsp::AudioBlock<const float>& input) ZV_LAMBDA_ALWAYS_INLINE
            {
                const auto n = juce::jmin (input.getNumSamples(), (size_t) buffer.getNumSamples() / 2);
                const auto numChannels = juce::jmin ((int) input.getNumChannels(), channels);
                for (int c = 0; c < numChannels; c += 2)
                {
                    const auto* a = input.getChannelPointer ((size_t) c);
                    const auto* b = c + 1 < numChannels ? input.getChannelPointer ((size_t) c + 1) : nullptr;
                    auto* outA = buffer.getWritePointer (c);
                    auto* outB = c + 1 < numChannels ? buffer.getWritePointer (c + 1) : nullptr;
                    auto& s = states[(size_t) c / 2].up;
                    const auto run = [&] (auto stages) ZV_LAMBDA_ALWAYS_INLINE
                    {
                        constexpr int count = decltype (stages)::value;
                        Lanes v[(size_t) count];
                        for (int k = 0; k < count; ++k)
                            v[k] = s[(size_t) k];
                        if (b != nullptr && outB != nullptr)
                        {
                            // A pair: each channel's two output samples leave as one half of the vector.
                            for (size_t i = 0; i < n; ++i)
                            {
                                Lanes x { a[i], a[i], b[i], b[i] };
                                for (int k = 0; k < count; ++k)
                                    x = allPass (x, up.alpha[(size_t) k], v[k]);
                                storeHalves (x, outA + 2 * i, outB + 2 * i);
                            }
                        }
                        else
                            for (size_t i = 0; i < n; ++i)
                            {
                                const auto xb = b != nullptr ? b[i] : 0.0f;
                                Lanes x { a[i], a[i], xb, xb };
                                for (int k = 0; k < count; ++k)
                                    x = allPass (x, up.alpha[(size_t) k], v[k]);
                                outA[2 * i] = x[0];
                                outA[2 * i + 1] = x[1];
                                if (outB != nullptr)
                                {
                                    outB[2 * i] = x[2];
                                    outB[2 * i + 1] = x[3];
                                }
                            }
                        for (int k = 0; k < count; ++k)
                            s[(size_t) k] = v[k];
                        snapToZero<count> (s);
                    };
                    dispatch (up.count, run);
                }
                return juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) numChannels).getSubBlock (0, 2 * n);
            },
            inputIn);
    }

    /** Filters the upsampled block back down into `output`. */
    void processSamplesDown (juce::dsp::AudioBlock<float>& outputIn) noexcept
    {
        zvVectorCloned (
            [this] (juce::dsp::AudioBlock<float>& output) ZV_LAMBDA_ALWAYS_INLINE
            {
                const auto n = juce::jmin (output.getNumSamples(), (size_t) buffer.getNumSamples() / 2);
                const auto numChannels = juce::jmin ((int) output.getNumChannels(), channels);
                for (int c = 0; c < numChannels; c += 2)
                {
                    const auto* inA = buffer.getReadPointer (c);
                    const auto* inB = c + 1 < numChannels ? buffer.getReadPointer (c + 1) : nullptr;
                    auto* a = output.getChannelPointer ((size_t) c);
                    auto* b = c + 1 < numChannels ? output.getChannelPointer ((size_t) c + 1) : nullptr;
                    auto& pair = states[(size_t) c / 2];
                    auto& s = pair.down;
                    const auto run = [&] (auto stages) ZV_LAMBDA_ALWAYS_INLINE
                    {
                        constexpr int count = decltype (stages)::value;
                        Lanes v[(size_t) count];
                        for (int k = 0; k < count; ++k)
                            v[k] = s[(size_t) k];
                        auto delayA = pair.delay[0], delayB = pair.delay[1];
                        if (inB != nullptr && b != nullptr)
                        {
                            // A pair: both channels' delayed-path samples wait in lanes 0 and 2, so the
                            // sums and halvings of both run as one vector operation each.
                            Lanes delay { delayA, 0.0f, delayB, 0.0f };
                            for (size_t i = 0; i < n; ++i)
                            {
                                auto x = loadHalves (inA + 2 * i, inB + 2 * i);
                                for (int k = 0; k < count; ++k)
                                    x = allPass (x, down.alpha[(size_t) k], v[k]);
                                const Lanes y = (delay + x) * 0.5f;
                                a[i] = y[0];
                                b[i] = y[2];
                                delay = __builtin_shufflevector (x, x, 1, 1, 3, 3);
                            }
                            delayA = delay[0];
                            delayB = delay[2];
                        }
                        else
                            for (size_t i = 0; i < n; ++i)
                            {
                                Lanes x { inA[2 * i], inA[2 * i + 1], 0.0f, 0.0f };
                                if (inB != nullptr)
                                {
                                    x[2] = inB[2 * i];
                                    x[3] = inB[2 * i + 1];
                                }
                                for (int k = 0; k < count; ++k)
                                    x = allPass (x, down.alpha[(size_t) k], v[k]);
                                a[i] = (delayA + x[0]) * 0.5f;
                                delayA = x[1];
                                if (b != nullptr)
                                    b[i] = (delayB + x[2]) * 0.5f;
                                delayB = x[3];
                            }
                        pair.delay[0] = delayA;
                        pair.delay[1] = delayB;
                        for (int k = 0; k < count; ++k)
                            s[(size_t) k] = v[k];
                        snapToZero<count> (s);
                    };
                    dispatch (down.count, run);
                }
            },
            outputIn);
    }

private:
    using State = std::array<Lanes, maxStages>;

    struct Pair
    {
        State up {}, down {};
        float delay[2] {};
    };

    struct Design
    {
        std::array<Lanes, maxStages> alpha {};
        int count = 0;

        void design (float transitionWidth, float stopbandDb)
        {
            const auto s = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);
            // As the scalar stage orders them: the direct path, then the delayed path after its delay.
            juce::Array<float> direct, delayed;
            for (int i = 0; i < s.directPath.size(); ++i)
                direct.add (s.directPath.getObjectPointer (i)->coefficients[0]);
            for (int i = 1; i < s.delayedPath.size(); ++i)
                delayed.add (s.delayedPath.getObjectPointer (i)->coefficients[0]);
            // The scalar stage gives the direct path the extra stage of an odd total.
            const auto total = direct.size() + delayed.size();
            const auto directCount = total - total / 2;
            juce::Array<float> all (direct);
            all.addArray (delayed);
            count = juce::jlimit (0, maxStages, directCount);
            for (int k = 0; k < count; ++k)
            {
                const auto d = all[k];
                const auto l = k < total / 2 ? all[directCount + k] : 1.0f;
                alpha[(size_t) k] = Lanes { d, l, d, l };
            }
            jassert (directCount <= maxStages);
        }
    };

    static Lanes loadHalves (const float* lowPair, const float* highPair) noexcept
    {
#if defined(__SSE2__)
        // The pairs need only a float's alignment: the loads take any address.
        const auto* low = static_cast<const __m64*> (static_cast<const void*> (lowPair));
        const auto* high = static_cast<const __m64*> (static_cast<const void*> (highPair));
        return (Lanes) _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), low), high);
#else
        return Lanes { lowPair[0], lowPair[1], highPair[0], highPair[1] };
#endif
    }

    static void storeHalves (Lanes x, float* lowPair, float* highPair) noexcept
    {
#if defined(__SSE2__)
        _mm_storel_pi (static_cast<__m64*> (static_cast<void*> (lowPair)), (__m128) x);
        _mm_storeh_pi (static_cast<__m64*> (static_cast<void*> (highPair)), (__m128) x);
#else
        lowPair[0] = x[0];
        lowPair[1] = x[1];
        highPair[0] = x[2];
        highPair[1] = x[3];
#endif
    }

    static Lanes allPass (Lanes input, Lanes alpha, Lanes& state) noexcept
    {
        const auto output = alpha * input + state;
        state = input - alpha * output;
        return output;
    }

    /** Each lane of the first `count` stages that is not beyond +-1e-8 (a NaN, a -0 included)
        becomes +0, by a mask per vector in place of a branch per lane. The stages past the
        design's count are never run, so they hold the +0 they started with. */
    template <int count>
    ZV_ALWAYS_INLINE static void snapToZero (State& s) noexcept
    {
        using Bits = int __attribute__ ((vector_size (16)));
        for (int k = 0; k < count; ++k)
        {
            const auto v = s[(size_t) k];
            const Bits keep = (v < -1.0e-8f) | (v > 1.0e-8f);
            s[(size_t) k] = (Lanes) ((Bits) v & keep);
        }
    }

    template <typename Run>
    ZV_ALWAYS_INLINE static void dispatch (int count, Run&& run)
    {
        switch (count)
        {
            case 1: run (std::integral_constant<int, 1>()); break;
            case 2: run (std::integral_constant<int, 2>()); break;
            case 3: run (std::integral_constant<int, 3>()); break;
            case 4: run (std::integral_constant<int, 4>()); break;
            case 5: run (std::integral_constant<int, 5>()); break;
            case 6: run (std::integral_constant<int, 6>()); break;
            case 7: run (std::integral_constant<int, 7>()); break;
            case 8: run (std::integral_constant<int, 8>()); break;
            default: break;
        }
    }

    Design up, down;
    std::vector<Pair> states;
    juce::AudioBuffer<float> buffer;
    int channels = 1;
    float latency = 0.0f;
};

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

// Helpers for the DSP core tests: render test signals through a core block by block and
// measure what comes out.
namespace dsptest
{
using BlockFn = std::function<void (juce::dsp::AudioBlock<float>&)>;

inline juce::AudioBuffer<float> makeSine (int numChannels, int numSamples, double sampleRate, double frequency, float amplitude)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));
    return buffer;
}

/** A burst, then a decaying tone of `level`, on both channels with different phases. */
inline juce::AudioBuffer<float> burstThenTone (int numSamples, double rate, float level)
{
    juce::AudioBuffer<float> b (2, numSamples);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            b.setSample (c, i,
                         level * std::exp (-3.0f * (float) i / (float) rate) * (float) std::sin (0.05 * i + c) + (i < 64 ? 0.3f : 0.0f));
    return b;
}

/** Block sizes in turn: a fixed size, or a seeded mix of sizes up to `largest`. */
inline std::vector<int> blockSizes (int largest, bool irregular)
{
    if (! irregular)
        return { largest };
    std::mt19937 random (45);
    std::vector<int> sizes;
    for (int i = 0; i < 37; ++i)
        sizes.push_back (1 + (int) (random() % (unsigned) largest));
    return sizes;
}

/** Runs the buffer through fn in blocks of blockSize samples (the last one shorter). */
inline void processInBlocks (juce::AudioBuffer<float>& buffer, int blockSize, const BlockFn& fn)
{
    juce::dsp::AudioBlock<float> whole (buffer);
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        auto len = juce::jmin (blockSize, buffer.getNumSamples() - start);
        auto sub = whole.getSubBlock ((size_t) start, (size_t) len);
        fn (sub);
    }
}

inline double rms (const juce::AudioBuffer<float>& b, int channel, int start, int count)
{
    double sum = 0.0;
    for (int i = start; i < start + count; ++i)
        sum += (double) b.getSample (channel, i) * b.getSample (channel, i);
    return std::sqrt (sum / juce::jmax (1, count));
}

inline float peak (const juce::AudioBuffer<float>& b, int channel, int start, int count)
{
    float p = 0.0f;
    for (int i = start; i < start + count; ++i)
        p = juce::jmax (p, std::abs (b.getSample (channel, i)));
    return p;
}

inline bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}

/** Gain in dB of a sine at frequency through fn, measured on the last half of a 1 s render
        on channel 0 (input amplitude 0.25). */
inline double gainDbAt (double sampleRate, double frequency, int blockSize, const BlockFn& fn)
{
    const int n = (int) sampleRate;
    auto buffer = makeSine (2, n, sampleRate, frequency, 0.25f);
    const double inRms = rms (buffer, 0, n / 2, n / 2);
    processInBlocks (buffer, blockSize, fn);
    return juce::Decibels::gainToDecibels (rms (buffer, 0, n / 2, n / 2) / inRms, -200.0);
}

/** Magnitude of the frequency hz in channel ch (Goertzel over the whole buffer). */
inline double toneLevel (const juce::AudioBuffer<float>& b, int ch, double hz, double rate)
{
    const auto w = juce::MathConstants<double>::twoPi * hz / rate;
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const auto s = (double) b.getSample (ch, i) + 2.0 * std::cos (w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return std::sqrt (s1 * s1 + s2 * s2 - 2.0 * std::cos (w) * s1 * s2) * 2.0 / b.getNumSamples();
}

inline juce::dsp::ProcessSpec spec (double sampleRate, int blockSize, int channels = 2)
{
    return { sampleRate, (juce::uint32) blockSize, (juce::uint32) channels };
}

/** Where two renders first differ (by ==), as "channel c, sample n: x against y", or an empty
    string where both have the same size and every sample is equal. */
inline std::string firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return "sizes differ";
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int n = 0; n < a.getNumSamples(); ++n)
            if (! (a.getSample (c, n) == b.getSample (c, n)))
                return "channel " + std::to_string (c) + ", sample " + std::to_string (n) + ": " + std::to_string (a.getSample (c, n))
                       + " against " + std::to_string (b.getSample (c, n));
    return {};
}
}

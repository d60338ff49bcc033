/*
 * Feeds seeded noise or another signal through a send effect block by block, then compares two
 * renders sample by sample. The effect works in place, so a caller that needs the dry signal must
 * copy it before rendering. Rates and block sizes are listed here for cases to loop over.
 */
#pragma once

#include "model/MasterData.h"
#include "DspTestTools.h"

#include <memory>

// Shared pieces of the effect-chain tests: a real-time block to fill, test signals and a
// bit-exact comparison.
namespace chaintest
{
/** Runs `send` through a send effect in blocks of `block`, with `side` as the ducking side
        chain (silence when null). */
template <typename SendEffect>
void renderSend (SendEffect& effect, juce::AudioBuffer<float>& send, const juce::AudioBuffer<float>* side, int block)
{
    // One block of stereo silence serves every step, since each reads it from sample 0.
    juce::AudioBuffer<float> silence (2, block);
    silence.clear();

    juce::dsp::AudioBlock<float> whole (send);
    for (int start = 0; start < send.getNumSamples(); start += block)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 run as 512, then 488.
        const auto len = juce::jmin (block, send.getNumSamples() - start);
        auto sub = whole.getSubBlock ((size_t) start, (size_t) len);
        // A given side chain advances in step with the send, so it must be at least as long.
        juce::dsp::AudioBlock<const float> sc = side != nullptr
                                                    ? juce::dsp::AudioBlock<const float> (*side).getSubBlock ((size_t) start, (size_t) len)
                                                    : juce::dsp::AudioBlock<const float> (silence).getSubBlock (0, (size_t) len);
        effect.processStepMode (sub, sc);
    }
}

inline std::unique_ptr<MasterData> makeData()
{
    return std::make_unique<MasterData> (nullptr);
}

inline juce::AudioBuffer<float> noise (int numChannels, int numSamples, float amplitude, int seed = 1)
{
    // The fixed seed makes equal calls return equal noise; a draw of 0.75 at amplitude 0.5 gives
    // 0.25.
    juce::Random rng (seed);
    juce::AudioBuffer<float> b (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            b.setSample (c, i, amplitude * (rng.nextFloat() * 2.0f - 1.0f));
    return b;
}

inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    // Compared by value, so a NaN differs even from itself.
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (c, i) != b.getSample (c, i))
                return false;
    return true;
}

// The loops take their bounds from `a`, so `b` needs at least as many channels and samples.
inline float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start = 0)
{
    float d = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = start; i < a.getNumSamples(); ++i)
            d = juce::jmax (d, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return d;
}

constexpr double rates[] { 22050.0, 24000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
constexpr int blockSizes[] { 1, 7, 64, 512, 8192 };
}

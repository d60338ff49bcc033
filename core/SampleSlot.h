#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>

/** The audio of one slicer unit's sample slot: two channels of 16-byte aligned float data at the
    processor's sample rate. Built and freed on the message thread; the audio thread only swaps
    pointers to it and reads it through views. */
class SampleSlot
{
public:
    explicit SampleSlot (int numSamples) : length (juce::jmax (0, numSamples))
    {
        for (int c = 0; c < 2; ++c)
        {
            // Padded to a whole number of vectors; malloc on 64-bit targets is 16-byte aligned.
            data[c].calloc ((size_t) ((length + 3) & ~3) + 4);
            channels[c] = data[c].get();
        }
    }

    int getLength() const noexcept { return length; }
    float* getChannel (int c) noexcept { return channels[c & 1]; }
    const float* getChannel (int c) const noexcept { return channels[c & 1]; }

    juce::dsp::AudioBlock<float> view() noexcept { return juce::dsp::AudioBlock<float> (channels, 2, (size_t) length); }

private:
    int length;
    juce::HeapBlock<float> data[2];
    float* channels[2] {};

    JUCE_DECLARE_NON_COPYABLE (SampleSlot)
};

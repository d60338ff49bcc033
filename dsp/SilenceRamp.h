#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

/** A gain that moves between silence and full level along a raised cosine of a fixed length.

    The processor takes its output through it into the silence of a state restore and out of
    every silent stretch. The curve starts and ends flat, so the gain changes fastest halfway,
    where it is 0.5: on a sine of angular step w (radians a sample) and length N, no output step
    exceeds the sine's own largest step when pi / N <= sqrt (2) w, that is for every sine above
    about 35 Hz at a 10 ms ramp (a linear ramp exceeds it by a little at its start whatever its
    length). Audio thread; `prepare` on the thread that prepares the processor. No allocation. */
class SilenceRamp
{
public:
    void prepare (int rampLength, bool silent) noexcept
    {
        length = juce::jmax (0, rampLength);
        position = silent ? 0 : length;
        rising = ! silent;
    }

    /** Ramp towards full level (true) or towards silence (false) from where the gain is now. */
    void setRising (bool shouldRise) noexcept { rising = shouldRise; }

    void setSilent() noexcept { position = 0; }

    bool isSilent() const noexcept { return position == 0; }
    bool isFull() const noexcept { return position >= length; }

    /** Multiplies the first numSamples of every channel by the ramp, moving it on by as many
        samples. */
    void apply (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
    {
        if (rising && isFull())
            return;

        if (! rising && isSilent())
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                juce::FloatVectorOperations::clear (buffer.getWritePointer (c), numSamples);
            return;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            position = juce::jlimit (0, length, position + (rising ? 1 : -1));
            const auto g = gainAt (position);

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.getWritePointer (c)[i] *= g;
        }
    }

private:
    float gainAt (int p) const noexcept
    {
        if (p >= length)
            return 1.0f;
        if (p <= 0)
            return 0.0f;
        return 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (float) p / (float) length);
    }

    int length = 0;
    int position = 0;
    bool rising = true;
};

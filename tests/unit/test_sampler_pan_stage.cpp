#include "engine/StepMode_SamplerVoice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace test_sampler_pan_stage
{

namespace
{
    // A block of distinct values on both channels, so that a gain applied to the wrong sample
    // shows.
    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.25f + 0.001f * (float) i - 0.5f * (float) c);
    }

    bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int c = 0; c < 2; ++c)
            if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;
        return true;
    }
}

// The voices' pan stage gives the panner's own bits, block after block, while the side gains
// stand, while they glide (the glide ending inside a block) and after a jump.
TEST (SamplerPanStage, GivesThePannersBitsWhileTheGainsStandGlideOrJump)
{
    SamplerVoiceCore core;
    core.prepare (48000.0, 14);
    RampedPanner reference;
    reference.rule = RampedPanner::balanced;
    reference.prepare (48000.0);

    struct Move
    {
        float pan;
        bool smooth;
        int blockSize;
    };
    // The ramp is 1440 samples long at 48 kHz: 1000-sample blocks end it inside the second.
    const std::vector<Move> moves { { 0.0f, false, 256 }, { -0.7f, true, 1000 }, { -0.7f, true, 1000 },
                                    { 0.4f, true, 64 },   { 0.9f, false, 333 },  { 0.9f, true, 512 } };

    for (const auto& move : moves)
    {
        for (auto* panner : { &core.panner, &reference })
        {
            panner->pan = move.pan;
            panner->update (move.smooth);
        }

        juce::AudioBuffer<float> voice (2, move.blockSize), expected (2, move.blockSize);
        fill (voice);
        fill (expected);
        core.panAndDrive (juce::dsp::AudioBlock<float> (voice));
        juce::dsp::AudioBlock<float> expectedBlock (expected);
        reference.process (juce::dsp::ProcessContextReplacing<float> (expectedBlock));

        EXPECT_TRUE (sameBits (voice, expected)) << "pan " << move.pan << ", block of " << move.blockSize;
        EXPECT_EQ (core.panner.getLeftGain(), reference.getLeftGain());
        EXPECT_EQ (core.panner.getRightGain(), reference.getRightGain());
    }
}

}

/*
 * Checks the building blocks of the send delay one at a time: overdrive, ducker, log interpolation
 * and delay buffer. The overdrive tests set a drive, run silence until the ramp to it has
 * finished, then push single samples through and compare the results with fixed numbers. The
 * ducker tests share a fixture that prepares a new engine for each test, feeds it a constant side
 * chain and reads the last gain. State carries over between calls within a test, so a reset
 * separates measurements that must not influence each other.
 */
#include "dsp/SendDelayBlocks.h"

#include <gtest/gtest.h>

namespace test_send_delay_blocks
{

namespace
{
    // Runs one sample through the stage as a mono block of length 1. Processing is in place, so
    // `v` holds the result afterwards. Such a block is a chunk of its own and moves an unfinished
    // ramp on by one step, so call settle first after a drive change.
    float driveOne (ZvOverDrive& od, float x)
    {
        float v = x;
        float* ch[] = { &v };
        juce::dsp::AudioBlock<float> block (ch, 1, 1);
        od.processBlockInChunks (block);
        return v;
    }

    // Feeds 64 x 40 = 2560 zero samples, which make 40 chunks and so allow up to 40 ramp steps.
    // That covers the 22 steps a drive change takes at 44.1 kHz.
    void settle (ZvOverDrive& od)
    {
        juce::AudioBuffer<float> scratch (1, 64 * 40);
        scratch.clear();
        juce::dsp::AudioBlock<float> block (scratch);
        od.processBlockInChunks (block);
    }
}

TEST (OverDrive, FreshStageHoldsTheDriveZeroCurve)
{
    ZvOverDrive od;
    EXPECT_NEAR (od.getCurveCoefficient(), 0.32560f, 1.0e-4f);
    EXPECT_NEAR (od.getOutputGain(), 3.15651f, 1.0e-4f);
    EXPECT_NEAR (driveOne (od, 1.0f), 0.9966f, 1.0e-3f);
}

TEST (OverDrive, SmallSignalGainFollowsDriveTable)
{
    struct Row
    {
        float targetDrive, k, g;
    };
    const Row rows[] = { { 0.0f, 0.32560f, 3.15651f },
                         { 0.2f, 0.74845f, 1.67619f },
                         { 0.4f, 1.93235f, 1.03420f },
                         { 0.5f, 3.08370f, 1.00001f },
                         { 0.8f, 11.21506f, 1.0f } };

    for (const auto& row : rows)
    {
        ZvOverDrive od;
        od.prepare ({ 48000.0, 512, 2 });
        // The table lists the drive after scaling: a control value of 1.0 stands for 0.8, so the
        // row for 0.4 is set as 0.5.
        od.setDrive (row.targetDrive / 0.8f);
        settle (od);
        EXPECT_NEAR (od.getCurveCoefficient(), row.k, row.k * 1.0e-4f) << row.targetDrive;
        EXPECT_NEAR (od.getOutputGain(), row.g, 1.0e-4f) << row.targetDrive;
        // Measured on a tiny input: the small-signal gain is k x g.
        EXPECT_NEAR (driveOne (od, 1.0e-4f) / 1.0e-4f, row.k * row.g, 0.01f * row.k * row.g);
    }
}

TEST (OverDrive, FullDriveSaturatesToUnity)
{
    ZvOverDrive od;
    od.prepare ({ 44100.0, 512, 2 });
    od.setDrive (1.0f);
    settle (od);
    EXPECT_NEAR (driveOne (od, 1.0f), 1.0f, 1.0e-4f);
    // At full drive k is about 11.215 and g is 1, so an input of 0.1 reaches the curve as 1.1215
    // and comes out at about 0.827.
    EXPECT_NEAR (driveOne (od, 0.1f), ZvOverDrive::shape (1.1215f), 1.0e-3f);
    EXPECT_NEAR (driveOne (od, 0.1f), 0.827f, 2.0e-3f);
}

TEST (OverDrive, RampAdvancesOncePerChunkOf64)
{
    ZvOverDrive od;
    od.prepare ({ 44100.0, 512, 2 });
    od.setDrive (0.5f);
    EXPECT_EQ (od.getRemainingSteps(), 22);

    // Two channels of 100 samples take two steps, not four: the ramp moves once per chunk, however
    // many channels it holds.
    juce::AudioBuffer<float> buffer (2, 100);
    buffer.clear();
    juce::dsp::AudioBlock<float> block (buffer);
    od.processBlockInChunks (block);
    EXPECT_EQ (od.getRemainingSteps(), 20); // chunks of 64 and 36

    od.setDrive (0.5f); // same target: no new ramp
    EXPECT_EQ (od.getRemainingSteps(), 20);
}

TEST (OverDrive, OtherChannelCountsPassUnchanged)
{
    ZvOverDrive od;
    juce::AudioBuffer<float> buffer (3, 16);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 16; ++i)
            buffer.setSample (c, i, 0.9f);
    juce::dsp::AudioBlock<float> block (buffer);
    od.processBlockInChunks (block);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ (buffer.getSample (c, 15), 0.9f);
}

//==============================================================================
namespace
{
    struct DuckerFixture : ::testing::Test
    {
        static constexpr double rate = 48000.0;
        ZvDucker_Engine ducker;

        void SetUp() override { ducker.prepare ({ rate, 512, 2 }); }

        /** Runs `blocks` blocks of a constant side chain and returns the last gain. */
        float run (int channels, float level, int blocks)
        {
            juce::AudioBuffer<float> side (channels, 512);
            for (int c = 0; c < channels; ++c)
                juce::FloatVectorOperations::fill (side.getWritePointer (c), level, 512);
            for (int b = 0; b < blocks; ++b)
                ducker.computeGain (juce::dsp::AudioBlock<float> (side));
            // There is one gain per sample, so index 511 is the end of the last block, where the
            // envelope has had the longest time to settle.
            return ducker.getGains()[511];
        }
    };
}

TEST_F (DuckerFixture, SensitivityAndReleaseMaps)
{
    struct Row
    {
        float x;
        double ms;
    };
    // The release map is strongly curved: the middle setting gives 142.05 ms, far below the linear
    // midpoint of about 760 ms.
    for (auto row : { Row { 0.0f, 20.1 }, Row { 0.5f, 142.05 }, Row { 1.0f, 1500.0 } })
    {
        ducker.setRelease (row.x);
        EXPECT_NEAR (ducker.getReleaseMs(), row.ms, 0.01);
    }

    ducker.setSensitivity (0.0f);
    EXPECT_FLOAT_EQ (ducker.getSensitivity(), 0.0f);
    ducker.setSensitivity (1.0f);
    EXPECT_NEAR (ducker.getSensitivity(), 7.0f, 1.0e-4f);
}

TEST_F (DuckerFixture, ZeroSensitivityNeverDucks)
{
    ducker.setSensitivity (0.0f);
    EXPECT_FLOAT_EQ (run (2, 1.0f, 50), 1.0f);
}

TEST_F (DuckerFixture, LoudSideChainSilencesAndReleaseRecovers)
{
    ducker.setSensitivity (1.0f);
    ducker.setRelease (0.0f);
    EXPECT_FLOAT_EQ (run (1, 0.5f, 200), 0.0f); // envelope 0.5 x 7 > 1

    // Just below 1/7 the return is only partly ducked.
    ducker.reset();
    // The gain is 1 - 0.1 x 7 = 0.3. This also relies on reset keeping the sensitivity and release
    // set above.
    EXPECT_NEAR (run (1, 0.1f, 400), 0.3f, 0.01f);

    // After the side chain stops, the 20 ms release lets the gain climb back.
    ducker.reset();
    run (1, 0.5f, 200);
    // 20 blocks are 10240 samples, about 213 ms or ten times the release. There is no reset before
    // this call, because the recovery has to start from the fully ducked state.
    EXPECT_GT (run (1, 0.0f, 20), 0.99f);
}

TEST_F (DuckerFixture, StereoSideChainIsSummedAt707)
{
    ducker.setSensitivity (0.6f);
    // Both sides at 0.05 sum to 0.1 x 0.707 = 0.0707, the same level as the mono run's 0.05 x
    // 1.414.
    const auto stereo = run (2, 0.05f, 400);
    ducker.reset();
    const auto mono = run (1, 0.05f * 1.414f, 400);
    EXPECT_NEAR (stereo, mono, 1.0e-3f);
    // Without this check the comparison would also pass if neither run ducked at all.
    EXPECT_LT (stereo, 1.0f);
}

TEST_F (DuckerFixture, ApplyGainMultipliesEveryChannel)
{
    ducker.setSensitivity (1.0f);
    run (1, 0.1f, 400);
    juce::AudioBuffer<float> out (2, 512);
    // With every sample at 1.0, the output after applyGain is the gain curve itself.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (out.getWritePointer (c), 1.0f, 512);
    ducker.applyGain (juce::dsp::AudioBlock<float> (out));
    EXPECT_FLOAT_EQ (out.getSample (0, 511), ducker.getGains()[511]);
    EXPECT_FLOAT_EQ (out.getSample (1, 511), ducker.getGains()[511]);
}

//==============================================================================
TEST (LogInterpolateFast, ReferenceValues)
{
    // The low end comes out slightly above 0.03, and the tight tolerance pins that approximation.
    // The middle is the geometric mean, sqrt (0.03) = 0.1732, and the top end is exact.
    EXPECT_NEAR (logInterpolateFast (0.0f, 0.03f, 1.0f), 0.030134f, 2.0e-6f);
    EXPECT_NEAR (logInterpolateFast (0.5f, 0.03f, 1.0f), 0.17321f, 2.0e-5f);
    EXPECT_FLOAT_EQ (logInterpolateFast (1.0f, 0.03f, 1.0f), 1.0f);
}

TEST (StereoDelayBuffer, PrepareSizesOneSecondPlusSixteenAndBuildsWindow)
{
    StereoDelayBuffer buffer;
    buffer.prepare ({ 48000.0, 512, 2 });
    EXPECT_EQ (buffer.buffer.getNumChannels(), 2u);
    EXPECT_EQ (buffer.buffer.getNumSamples(), 48016u);
    EXPECT_NEAR (buffer.windowTable.processSample (0.0f), 0.0f, 1.0e-6f);
    // The window rises and falls twice between 0 and 1, with peaks at 0.25 and 0.75. The table
    // lookup gets a wider tolerance at its peak than the direct function.
    EXPECT_NEAR (buffer.windowTable.processSample (0.25f), 1.0f, 1.0e-3f);
    EXPECT_NEAR (StereoDelayBuffer::window (0.5f), 0.0f, 1.0e-6f);
    EXPECT_NEAR (StereoDelayBuffer::window (0.75f), 1.0f, 1.0e-6f);
}

} // namespace test_send_delay_blocks

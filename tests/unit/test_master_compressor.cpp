/*
 * Drives the master compressor with constant levels and sines and checks its static curve,
 * detection, make-up gain, output ramp, meter reports and stability. A typical test fills in the
 * settings, calls prepare, then sends a buffer through run, which passes the settings again before
 * each block. Constant input makes the settled output readable from a single late sample. Expected
 * values are mostly worked out from the threshold and ratio that the core reports.
 */
#include "dsp/MasterCompFx.h"
#include "DspTestTools.h"

#include <gtest/gtest.h>

namespace test_master_compressor
{

namespace
{
    /** Meter sink that counts what the stage reports. */
    struct CountingSink : CompressorMeterSink
    {
        int levels = 0, reductions = 0, clears = 0;
        // -1 stands for no report yet, so a check for a positive reduction fails if none arrives.
        float lastReduction = -1.0f;
        void pushLevel (float) noexcept override { ++levels; }
        void setGainReduction (float r) noexcept override
        {
            ++reductions;
            lastReduction = r;
        }
        void clearMeter() noexcept override
        {
            // Only the level count starts again; reductions keeps counting from the sink's
            // construction.
            ++clears;
            levels = 0;
        }
    };

    struct CompFixture : ::testing::Test
    {
        static constexpr int maxBlock = 8192;
        juce::AudioBuffer<float> scratch { 2, maxBlock };
        MasterCompFx comp { nullptr };
        CompressorSettings settings;

        /** Prepares and lets the 1 ms control glides (one step per block) reach the settings. */
        void prepare (double rate, int blockSize = 512)
        {
            // Settings should be in place before this call, since a setting changed later glides
            // during run instead. The reset comes last, once the controls are at rest.
            comp.prepare (dsptest::spec (rate, blockSize));
            comp.setCoreScratchBlock (juce::dsp::AudioBlock<float> (scratch));
            for (int i = 0; i < 400; ++i)
                comp.setParameters (settings);
            comp.reset();
        }

        void run (juce::AudioBuffer<float>& b, int blockSize)
        {
            dsptest::processInBlocks (b, blockSize,
                                      [this] (juce::dsp::AudioBlock<float>& block)
                                      {
                                          comp.setParameters (settings);
                                          comp.process (juce::dsp::ProcessContextReplacing<float> (block));
                                      });
        }

        static juce::AudioBuffer<float> constant (float left, float right, int n)
        {
            juce::AudioBuffer<float> b (2, n);
            juce::FloatVectorOperations::fill (b.getWritePointer (0), left, n);
            juce::FloatVectorOperations::fill (b.getWritePointer (1), right, n);
            return b;
        }

        void useMinus20dBAndFourToOne()
        {
            // Inverts the control's curve, which spans 66 dB upwards from -60 with an exponent of
            // 0.7: -20 dB lies 40 dB above the bottom, and (40/66)^(1/0.7) is about 0.489. The
            // core then reports a threshold gain of 0.1.
            settings.threshold = std::pow (40.0f / 66.0f, 1.0f / 0.7f); // -20 dB
            settings.ratio = 0.665f;                                    // about 4:1
            settings.attack = 0.0f;
            settings.release = 0.0f;
        }
    };
}

TEST_F (CompFixture, StaticCurveAboveAndBelowThreshold)
{
    useMinus20dBAndFourToOne();
    for (float level : { 0.05f, 0.2f, 0.5f, 1.0f })
    {
        prepare (48000.0);
        auto b = constant (level, level, 48000);
        run (b, 512);

        const auto& core = comp.getCore();
        const float t = core.getThresholdGain();
        // Above the threshold the excess is raised to 1/ratio: 0.5 at 4:1 gives 0.1 * 5^0.25,
        // about 0.15, while 0.05 passes unchanged. Using the core's own ratio keeps its tolerance
        // out of this check.
        const float expected = level <= t ? level : t * std::pow (level / t, 1.0f / core.getRatio());
        EXPECT_NEAR (t, 0.1f, 1.0e-3f);
        EXPECT_NEAR (core.getRatio(), 4.0f, 0.05f);
        EXPECT_NEAR (b.getSample (0, 47999), expected, expected * 0.01f) << level;
    }
}

// The right channel is silent, so a detector that took the signed maximum of both would see 0 for
// the negative input and leave it uncompressed.
TEST_F (CompFixture, OneSidedNegativePeaksAreDetected)
{
    useMinus20dBAndFourToOne();
    prepare (48000.0);
    auto positive = constant (0.8f, 0.0f, 24000);
    run (positive, 512);
    const auto positiveOut = positive.getSample (0, 23999);

    prepare (48000.0);
    auto negative = constant (-0.8f, 0.0f, 24000);
    run (negative, 512);
    EXPECT_NEAR (negative.getSample (0, 23999), -positiveOut, 1.0e-3f);
    // Without this, a stage that compressed nothing would pass too, as its outputs would also
    // mirror each other.
    EXPECT_LT (positiveOut, 0.5f); // really compressed
}

TEST_F (CompFixture, AutoMakeUpRestoresLevel)
{
    useMinus20dBAndFourToOne();
    settings.autoMakeUp = true;
    prepare (48000.0);
    auto b = constant (0.5f, 0.5f, 48000);
    run (b, 512);

    const auto& core = comp.getCore();
    // At 4:1 and a threshold of 0.1 this is 0.75 / 0.1 * 0.5 = 3.75.
    const float makeUp = (1.0f - 1.0f / core.getRatio()) / core.getThresholdGain() * 0.5f;
    EXPECT_NEAR (makeUp, 3.75f, 0.05f);
    EXPECT_NEAR (comp.getOutputGainTarget(), makeUp, 1.0e-3f);
    // 5 is the input 0.5 over the threshold 0.1; with the make-up the output settles near 0.15 *
    // 3.75 = 0.56.
    const float compressed = 0.1f * std::pow (5.0f, 1.0f / core.getRatio());
    EXPECT_NEAR (b.getSample (1, 47999), compressed * makeUp, compressed * makeUp * 0.01f);
}

TEST_F (CompFixture, OutputGainRampTakes352SamplesAt44k)
{
    prepare (44100.0, 4096);
    settings.threshold = 0.999999f; // +6 dB: nothing is compressed
    auto warm = constant (0.1f, 0.1f, 4096);
    // Settles the stage at the old gain, so that the ramp begins with the first sample of the next
    // buffer, which goes through as one block.
    run (warm, 4096);

    settings.outputGain = 1.0f; // +12 dB
    auto b = constant (0.1f, 0.1f, 4096);
    run (b, 4096);
    const float target = 0.1f * juce::Decibels::decibelsToGain (12.0f);
    // A straight ramp from 0.1 to 0.398 would be near 0.388 at sample 340, still under the 99 %
    // mark of 0.394.
    EXPECT_LT (b.getSample (0, 340), target * 0.99f);
    EXPECT_NEAR (b.getSample (0, 352), target, target * 1.0e-3f);
    EXPECT_NEAR (b.getSample (0, 4000), target, target * 1.0e-3f);
}

TEST_F (CompFixture, MeterReportsPerBlockAndGainReductionPer1024Samples)
{
    CountingSink sink;
    // Attached before prepare, so that the clear caused by its reset is counted.
    comp.setMeterSink (&sink);
    useMinus20dBAndFourToOne();
    prepare (48000.0, 256);
    EXPECT_GE (sink.clears, 1);
    EXPECT_EQ (sink.levels, 0); // the reset empties the history

    // One level per block; the gain reduction at once, then every 1024 samples.
    auto b = constant (0.5f, 0.5f, 8192);
    run (b, 256);
    // 8192 samples in blocks of 256 give 32 levels; the reductions are one at the start plus 8192
    // / 1024 = 8.
    EXPECT_EQ (sink.levels, 32);
    EXPECT_EQ (sink.reductions, 9);
    EXPECT_GT (sink.lastReduction, 0.5f);

    // Switched off (not processed), the meter receives nothing more.
    comp.setMeterSink (nullptr);
    EXPECT_EQ (sink.levels, 32);
}

TEST_F (CompFixture, MeterBufferHistoryStaysBounded)
{
    CompressorMeterBuffer meter;
    comp.setMeterSink (&meter);
    prepare (48000.0, 64);
    auto b = constant (0.5f, 0.5f, 64 * 2000);
    // 2000 blocks go through with nobody reading the levels in between, so the buffer itself has
    // to keep its history short.
    run (b, 64);
    EXPECT_LE (meter.copyLevels().size(), CompressorMeterBuffer::historyLimit + 1);
}

TEST_F (CompFixture, FiniteAcrossRatesAndBlockSizes)
{
    settings.autoMakeUp = true;
    // Puts the threshold next to -60 dB, a gain of about 0.001. By the make-up formula used above,
    // a high ratio then brings the gain close to 500, a hard case for staying finite.
    settings.threshold = 0.00001f;
    settings.ratio = 0.999999f;
    for (double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
        for (int blockSize : { 1, 256, 8192 })
        {
            prepare (rate, blockSize);
            auto b = dsptest::makeSine (2, 16384, rate, 440.0, 1.0f);
            run (b, blockSize);
            ASSERT_TRUE (dsptest::allFinite (b)) << rate << " / " << blockSize;
        }
}

} // namespace test_master_compressor

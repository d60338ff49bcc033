/*
 * Checks the curve and parameter maps against reference values, then the two- and three-stage IIR
 * chains by the level of sines passed through them. The chain tests prepare first, write shelf
 * coefficients into single stages, and compare the measured gain in decibels, where the stages'
 * gains add up.
 */
#include <gtest/gtest.h>

#include "dsp/CurveFilterHelpers.h"
#include "DspTestTools.h"

namespace test_curve_filter_helpers
{

TEST (CurveHelpers, ExponentialCurveReferenceValues)
{
    struct Case
    {
        float x, expected;
    };
    for (auto c :
         { Case { 0.0f, 0.0f }, Case { 0.25f, 0.058671f }, Case { 0.5f, 0.182744f }, Case { 0.75f, 0.445094f }, Case { 1.0f, 0.998960f } })
        EXPECT_NEAR (exponentialCurve20f (c.x), c.expected, 2e-6f) << "x = " << c.x;

    // Zero must map to exactly zero, without the tolerance used above; the top end, by contrast,
    // stops just short of 1.
    EXPECT_EQ (exponentialCurve20f (0.0f), 0.0f);
    EXPECT_GT (exponentialCurve20f (1.1f), exponentialCurve20f (1.0f)); // extrapolates, no clamp
}

TEST (CurveHelpers, FrequencyAndGainMaps)
{
    EXPECT_NEAR (logFrequencyMap (0.0f, 50.0f, 20000.0f), 50.0f, 1e-3f);
    EXPECT_NEAR (logFrequencyMap (1.0f, 50.0f, 20000.0f), 20000.0f, 0.1f);
    // The map is geometric: halfway between 50 and 20000 is 50 * sqrt(400) = 1000, not the
    // arithmetic middle.
    EXPECT_NEAR (logFrequencyMap (0.5f, 50.0f, 20000.0f), 1000.0f, 0.05f);

    EXPECT_NEAR (gainMap12dB (0.5f), 1.0f, 1e-6f);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (gainMap12dB (0.0f)), -12.0f, 1e-4f);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (gainMap12dB (1.0f)), 12.0f, 1e-4f);
    EXPECT_EQ (gainMap12dB (-4.0f), 0.0f); // -108 dB is below JUCE's -100 dB floor
}

namespace
{
    std::array<float, 6> lowShelf (double sr, float f, float gain)
    {
        // The gain is a linear factor, not decibels: 3.98107 is 10^(12/20), or +12 dB, and 0.25119
        // is -12 dB.
        return juce::dsp::IIR::ArrayCoefficients<float>::makeLowShelf (sr, f, 0.71f, gain);
    }
}

TEST (IirFilterChains, StagesRunAndBypassIndependently)
{
    const double sr = 48000.0;
    IirFilterPair pair;
    pair.prepare (dsptest::spec (sr, 512));
    // Stage 0: +12 dB below 200 Hz; stage 1: a further +12 dB below 200 Hz.
    setStageCoefficients (pair.get<0>(), lowShelf (sr, 200.0f, 3.98107f));
    setStageCoefficients (pair.get<1>(), lowShelf (sr, 200.0f, 3.98107f));

    auto run = [&] (bool contextBypassed)
    {
        // Clears the filter memory, so the tail of one measurement cannot colour the next.
        pair.reset();
        // 30 Hz lies far below the 200 Hz shelf corner, so each active stage adds nearly its full
        // 12 dB.
        return dsptest::gainDbAt (sr, 30.0, 512,
                                  [&] (juce::dsp::AudioBlock<float>& b)
                                  {
                                      juce::dsp::ProcessContextReplacing<float> ctx (b);
                                      ctx.isBypassed = contextBypassed;
                                      pair.process (ctx);
                                  });
    };

    EXPECT_NEAR (run (false), 24.0, 0.5);
    pair.setBypassed<0> (true);
    EXPECT_NEAR (run (false), 12.0, 0.5);
    pair.setBypassed<0> (false);
    pair.setBypassed<1> (true);
    EXPECT_NEAR (run (false), 12.0, 0.5);
    pair.setBypassed<1> (false);
    // Both stages are active again here, so only the context's flag can account for the unchanged
    // level.
    EXPECT_NEAR (run (true), 0.0, 1e-6);
}

TEST (IirFilterChains, FreshChainsPassAudioAndCoefficientWritesReachEveryChannel)
{
    const double sr = 44100.0;
    IirFilterTriple triple;
    triple.prepare (dsptest::spec (sr, 256));

    // Unwritten stages pass audio through unchanged.
    auto buffer = dsptest::makeSine (2, 1024, sr, 440.0, 0.5f);
    auto original = buffer;
    dsptest::processInBlocks (buffer, 256,
                              [&] (juce::dsp::AudioBlock<float>& b) { triple.process (juce::dsp::ProcessContextReplacing<float> (b)); });
    // Both channels are compared, since each has its own filter state.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1024; ++i)
            ASSERT_FLOAT_EQ (buffer.getSample (c, i), original.getSample (c, i));

    // One write into stage 1's coefficient object retunes both channel filters.
    setStageCoefficients (triple.get<1>(), lowShelf (sr, 300.0f, 0.25119f));
    auto low = dsptest::makeSine (2, (int) sr, sr, 40.0, 0.25f);
    dsptest::processInBlocks (low, 256,
                              [&] (juce::dsp::AudioBlock<float>& b) { triple.process (juce::dsp::ProcessContextReplacing<float> (b)); });
    for (int c = 0; c < 2; ++c)
    {
        // The second half of the one-second signal skips the filter's settling. Its 22050 samples
        // hold exactly 20 cycles of 40 Hz, so the unfiltered RMS is amplitude / sqrt(2), which
        // serves as the 0 dB reference.
        const double db = juce::Decibels::gainToDecibels (dsptest::rms (low, c, 22050, 22050) / (0.25 / std::sqrt (2.0)));
        EXPECT_NEAR (db, -12.0, 0.5) << "channel " << c;
    }
}

} // namespace test_curve_filter_helpers

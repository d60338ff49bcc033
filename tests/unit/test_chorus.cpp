/*
 * Runs sines and impulses through ZvChorus in place and judges it by its output and by what its
 * getters report. Each test builds its own chorus, so no delay or LFO state carries over. The
 * tests that go through runChorus set the parameters, prepare with the block size they will use,
 * and only then process. The ones that measure a sine against a reference or the other channel
 * skip the first half second, so start-up does not count.
 */
#include "dsp/ZvChorus.h"
#include "DspTestTools.h"

#include <gtest/gtest.h>

namespace test_chorus
{

namespace
{
    void runChorus (ZvChorus& chorus, juce::AudioBuffer<float>& b, int blockSize)
    {
        dsptest::processInBlocks (b, blockSize,
                                  [&chorus] (juce::dsp::AudioBlock<float>& block)
                                  { chorus.process (juce::dsp::ProcessContextReplacing<float> (block)); });
    }
}

TEST (Chorus, ToneMapsAtFortyEightKilohertz)
{
    ZvChorus chorus;
    chorus.prepare (dsptest::spec (48000.0, 512));
    chorus.setLowpass (0.5f); // tone 0.25
    EXPECT_NEAR (chorus.getLowpassCutoff(), 4000.0f, 1.0f);
    chorus.setHighpass (0.5f); // tone 0.75
    EXPECT_NEAR (chorus.getHighpassCutoff(), 141.42f, 0.05f);
    // The getters report mapped values, not the ones passed in: full mix reads back as 0.5 and
    // full depth as 0.99.
    chorus.setMix (1.0f);
    EXPECT_FLOAT_EQ (chorus.getMix(), 0.5f);
    chorus.setDepth (1.0f);
    EXPECT_FLOAT_EQ (chorus.getLfoAmount(), 0.99f);
}

TEST (Chorus, BypassLeavesAudioAndPhaseAlone)
{
    ZvChorus chorus;
    chorus.prepare (dsptest::spec (48000.0, 256));
    chorus.setRate (2.0f);
    auto b = dsptest::makeSine (2, 256, 48000.0, 440.0, 0.5f);
    const auto original = b;
    const auto phase = chorus.getLfo().phase;
    juce::dsp::AudioBlock<float> block (b);
    juce::dsp::ProcessContextReplacing<float> ctx (block);
    // runChorus never sets this flag, so the context is built by hand. An LFO that kept running
    // would show as a changed phase.
    ctx.isBypassed = true;
    chorus.process (ctx);
    EXPECT_EQ (chorus.getLfo().phase, phase);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (b.getSample (0, i), original.getSample (0, i));
}

TEST (Chorus, TinyMixIsPracticallyDry)
{
    ZvChorus chorus;
    chorus.setMix (0.00001f);
    chorus.prepare (dsptest::spec (48000.0, 512));
    auto b = dsptest::makeSine (2, 48000, 48000.0, 300.0, 0.5f);
    const auto original = b;
    runChorus (chorus, b, 512);
    for (int i = 24000; i < 48000; ++i)
        ASSERT_NEAR (b.getSample (0, i), original.getSample (0, i), 0.01f);
}

TEST (Chorus, WetEchoesSweepBetweenSevenAndEightQuarterMilliseconds)
{
    const double rate = 48000.0;
    ZvChorus chorus;
    chorus.setMix (1.0f);
    chorus.setRate (1.0f);
    chorus.prepare (dsptest::spec (rate, 512));

    const int spacing = 4800;
    juce::AudioBuffer<float> b (2, spacing * 20);
    b.clear();
    for (int k = 1; k < 20; ++k)
        b.setSample (0, k * spacing, 1.0f);
    runChorus (chorus, b, 512);

    float shortest = 1.0e9f, longest = 0.0f;
    for (int k = 2; k < 20; ++k)
    {
        // Starting 100 samples (about 2.1 ms) after the impulse passes over the dry click, and the
        // window ends well before the next impulse at 4800. With no echo at all, best would stay
        // at 2.08 ms and fail the lower bound.
        int best = k * spacing + 100;
        for (int i = k * spacing + 100; i < k * spacing + 1000; ++i)
            if (std::abs (b.getSample (0, i)) > std::abs (b.getSample (0, best)))
                best = i;
        const auto ms = (float) (best - k * spacing) / 48.0f;
        shortest = juce::jmin (shortest, ms);
        longest = juce::jmax (longest, ms);
    }
    EXPECT_GE (shortest, 6.9f);
    EXPECT_LE (longest, 8.35f);
    EXPECT_GT (longest - shortest, 0.8f); // it really sweeps
}

TEST (Chorus, SpreadOffsetsTheSecondChannel)
{
    for (float spread : { 0.0f, 1.0f })
    {
        ZvChorus chorus;
        chorus.setMix (1.0f);
        chorus.setSpread (spread);
        chorus.prepare (dsptest::spec (48000.0, 512));
        auto b = dsptest::makeSine (2, 48000, 48000.0, 500.0, 0.5f);
        runChorus (chorus, b, 512);
        // A sum over 24000 samples, so the limit of 10 asks for an average difference of only
        // about 0.0004.
        double diff = 0.0;
        for (int i = 24000; i < 48000; ++i)
            diff += std::abs (b.getSample (0, i) - b.getSample (1, i));
        if (spread == 0.0f)
            EXPECT_LT (diff, 1.0e-3);
        else
            EXPECT_GT (diff, 10.0);
    }
}

TEST (Chorus, FiniteAcrossRatesAndBlockSizes)
{
    for (double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
        for (int blockSize : { 1, 8192 })
        {
            ZvChorus chorus;
            chorus.setMix (1.0f);
            // Full feedback is the setting most likely to build up, hence the peak limit as well
            // as the finite check.
            chorus.setFeedback (1.0f);
            chorus.setDepth (1.0f);
            chorus.setRate (5.0f);
            chorus.prepare (dsptest::spec (rate, blockSize));
            auto b = dsptest::makeSine (2, 16384, rate, 1000.0, 1.0f);
            runChorus (chorus, b, blockSize);
            ASSERT_TRUE (dsptest::allFinite (b)) << rate << " / " << blockSize;
            EXPECT_LT (dsptest::peak (b, 0, 0, 16384), 20.0f);
        }
}

} // namespace test_chorus

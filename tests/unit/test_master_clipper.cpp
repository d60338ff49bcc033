/*
 * Checks the master clipper at three levels: its static curves as plain functions, the whole
 * processor on sines, and the half-band oversampler on its own. The processor tests build a clip
 * for one type, rate and block size, run a buffer through it in place and compare peaks, gain or
 * samples with the curve's known values. The hard clip's run form and the oversampler are held to
 * exact bits against a reference, the per-sample formula and JUCE's oversampler, so a faster
 * version may not change even the last digit.
 */
#include "dsp/ZvClip.h"
#include "DspTestTools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace test_master_clipper
{

namespace
{
    // Processes in place and replaces the contents of b, so a test that needs the input afterwards
    // copies it first.
    void runClip (ZvClip& clip, juce::AudioBuffer<float>& b, int blockSize)
    {
        dsptest::processInBlocks (b, blockSize,
                                  [&clip] (juce::dsp::AudioBlock<float>& block)
                                  { clip.process (juce::dsp::ProcessContextReplacing<float> (block)); });
    }

    // Type 0 is the hard clip, 1 the soft, 2 the cubic and 3 the sine curve.
    std::unique_ptr<ZvClip> makeClip (int type, double rate, int blockSize)
    {
        auto clip = std::make_unique<ZvClip>();
        clip->prepare (dsptest::spec (rate, blockSize));
        clip->setType (type);
        return clip;
    }
}

TEST (MasterClipper, StaticCurves)
{
    EXPECT_NEAR (ZvClip::cubicClip (1.5f), 0.6666f, 1.0e-4f);
    // Almost the same size as the value at 1.5: the cubic curve has practically reached its limit
    // by 0.99.
    EXPECT_NEAR (ZvClip::cubicClip (-0.99f), -0.6666f, 1.0e-4f);
    EXPECT_NEAR (ZvClip::sineClip (2.0f), 0.0f, 1.0e-4f); // folds back above 1
    EXPECT_NEAR (ZvClip::sineClip (1.0f), 0.85f, 1.0e-5f);
    // x / sqrt (x^2 + 1) at 1 is 1 / sqrt (2).
    EXPECT_NEAR (ZvClip::softClip (1.0f), 0.70711f, 1.0e-5f);
}

TEST (MasterClipper, HardClipIsContinuousThroughTheCeiling)
{
    // The averaged curve has no step where clipping begins and never leaves +-0.99.
    float previous = 0.0f, p = 0.0f;
    for (int i = 1; i <= 40000; ++i)
    {
        // Computed from the index and not summed up, so rounding errors do not build up over 40000
        // steps.
        const float x = 1.6f * (float) i / 40000.0f;
        // The result is the average of the clipped curve between the previous input p and x, so p
        // must be updated after each call. Each step moves x by 0.00004, and a slope of 1 moves y
        // by as much, 25 times less than the jump allowed below.
        const float y = ZvClip::hardClipAntiderivative (x, p);
        p = x;
        ASSERT_GE (y, previous - 1.0e-6f) << x;
        ASSERT_LT (y - previous, 1.0e-3f) << x;
        ASSERT_LE (y, 0.99f + 1.0e-6f);
        previous = y;
    }
    EXPECT_NEAR (previous, 0.99f, 1.0e-6f);
}

// The run form against the per-sample formula: the same bits for runs shorter and longer than
// its internal pieces, with the state carried from run to run, on input that crosses the
// ceiling, stays below it for long stretches, repeats samples (the near-zero step's fallback)
// and takes tiny steps.
TEST (MasterClipper, HardClipRunMatchesThePerSampleFormulaBitForBit)
{
    // A fixed seed, so a failure comes back on the next run.
    std::mt19937 random (5u);
    std::uniform_real_distribution<float> loud (-2.5f, 2.5f), quiet (-1.0f, 1.0f);
    float runState = 0.0f, p = 0.0f;
    // The lengths 127, 128 and 129 sit on either side of a piece boundary. The state is not reset
    // between runs, so each length also starts from the last sample of the one before.
    for (const size_t n : { (size_t) 1, (size_t) 127, (size_t) 128, (size_t) 129, (size_t) 700, (size_t) 3, (size_t) 900 })
    {
        auto& sample = n == 700 || n == 900 ? quiet : loud;
        std::vector<float> data (n);
        for (size_t i = 0; i < n; ++i)
        {
            // A quarter of the samples repeat the one before and a quarter add 3e-8 to it; the
            // rest are drawn afresh, as is the first, which has no predecessor. Above a magnitude
            // of 1 the addition rounds back to the same float, while near zero it gives a real but
            // tiny step.
            const auto kind = random() % 4;
            data[i] = kind == 0 && i > 0 ? data[i - 1] : kind == 1 && i > 0 ? data[i - 1] + 3.0e-8f : sample (random);
        }
        // The reference has to be worked out before the run, which overwrites data.
        std::vector<float> expected (n);
        for (size_t i = 0; i < n; ++i)
        {
            expected[i] = ZvClip::hardClipAntiderivative (data[i], p);
            p = data[i];
        }
        ZvClip::hardClipRun (data.data(), n, runState);
        // Comparing memory and not values also tells 0.0 from -0.0.
        ASSERT_EQ (std::memcmp (data.data(), expected.data(), n * sizeof (float)), 0) << n;
        // The state carried on is the last input sample, not the last output.
        ASSERT_EQ (runState, p);
    }
}

TEST (MasterClipper, HardClipOfALoudSineFollowsTheClampWithoutDips)
{
    const double rate = 48000.0;
    auto clip = makeClip (0, rate, 512);
    auto b = dsptest::makeSine (2, 48000, rate, 20.0, 1.0f);
    const auto original = b;
    runClip (*clip, b, 512);

    // The output lags the input by the oversampler's latency, rounded here to whole samples. The
    // remainder of at most half a sample hardly counts: a 20 Hz sine moves by at most 0.0026 per
    // sample, far under the 0.01 allowed.
    const int latency = (int) std::lround (clip->getLatencyInSamples());
    float worst = 0.0f;
    // Skips the first 100 ms, in which the filters settle; this also keeps i - latency from going
    // negative.
    for (int i = 4800; i < 48000; ++i)
    {
        const auto expected = juce::jlimit (-0.99f, 0.99f, original.getSample (0, i - latency));
        worst = juce::jmax (worst, std::abs (b.getSample (0, i) - expected));
    }
    EXPECT_LT (worst, 0.01f);
    EXPECT_LT (dsptest::peak (b, 0, 4800, 43200), 1.0f);
}

TEST (MasterClipper, HardClipKeepsHighsBelowTheCeiling)
{
    const double rate = 48000.0;
    auto clip = makeClip (0, rate, 512);
    const auto db = dsptest::gainDbAt (rate, 10000.0, 512,
                                       [&clip] (juce::dsp::AudioBlock<float>& block)
                                       { clip->process (juce::dsp::ProcessContextReplacing<float> (block)); });
    // Below the ceiling the averaged curve is the mean of two neighbouring samples, a low-pass
    // with gain cos (pi * f / rate). At 10 kHz this would cost 2 dB at 48 kHz but only 0.5 dB at
    // twice the rate, so the bound fails if the averaging runs without oversampling.
    EXPECT_GT (db, -1.0);
    EXPECT_LT (db, 0.1);
}

TEST (MasterClipper, CurvePeaksOnLoudInput)
{
    struct Case
    {
        int type;
        float expectedPeak;
    };
    for (auto c : { Case { 1, 0.894f }, Case { 2, 0.6666f }, Case { 3, 0.85f } })
    {
        auto clip = makeClip (c.type, 48000.0, 256);
        // The soft curve gets a peak of 2.0, for 2 / sqrt (5) = 0.894. The other two reach their
        // maximum at 1.0, and the sine curve would fold back beyond it.
        auto b = dsptest::makeSine (2, 24000, 48000.0, 50.0, c.type == 1 ? 2.0f : 1.0f);
        runClip (*clip, b, 256);
        // Reads the second channel, where the other tests here look at the first.
        EXPECT_NEAR (dsptest::peak (b, 1, 4800, 19200), c.expectedPeak, 0.01f) << c.type;
    }
}

TEST (MasterClipper, BypassedContextCopiesInput)
{
    auto clip = makeClip (0, 48000.0, 64);
    // The 1.5 peak lies above the ceiling, so any clipping would show. Samples are compared at the
    // same index, so the bypassed path may not add the latency either.
    const auto in = dsptest::makeSine (2, 64, 48000.0, 1000.0, 1.5f);
    juce::AudioBuffer<float> out (in);
    juce::dsp::AudioBlock<float> block (out);
    juce::dsp::ProcessContextReplacing<float> ctx (block);
    ctx.isBypassed = true;
    clip->process (ctx);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (out.getSample (0, i), in.getSample (0, i));
}

TEST (MasterClipper, FiniteAcrossRatesAndBlockSizes)
{
    for (double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
        for (int blockSize : { 1, 512, 8192 })
            for (int type = 0; type < 4; ++type)
            {
                auto clip = makeClip (type, rate, blockSize);
                // Four times full scale. 9000 is no multiple of 512 or 8192, so those runs end on
                // a shorter block.
                auto b = dsptest::makeSine (2, 9000, rate, 3000.0, 4.0f);
                runClip (*clip, b, blockSize);
                ASSERT_TRUE (dsptest::allFinite (b));
                // Above the curves' own limits, which leaves room for overshoot of the
                // oversampling filters.
                EXPECT_LT (dsptest::peak (b, 0, 0, 9000), 1.5f) << rate << " " << blockSize << " " << type;
            }
}

// The vector oversampler against JUCE's scalar one with the same design: every sample of the
// upsampled and of the downsampled signal has the same bits, for one, two and three channels
// (a pair and a lone channel) and blocks of changing length, with loud, quiet and silent spans
// (the states snap to zero in the silence).
TEST (MasterClipper, HalfBandOversamplerMatchesJuceBitForBit)
{
    for (const int channels : { 1, 2, 3 })
    {
        constexpr int maxBlock = 300;
        HalfBandOversampler mine;
        mine.prepare (channels, maxBlock);
        // One stage, meaning twice the rate, with polyphase IIR half-band filters, neither at
        // maximum quality nor with the latency padded to whole samples. The bits can match only
        // with these options.
        juce::dsp::Oversampling<float> juceOne ((size_t) channels, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false,
                                                false);
        juceOne.initProcessing ((size_t) maxBlock);
        EXPECT_EQ (mine.getLatencyInSamples(), juceOne.getLatencyInSamples());

        std::mt19937 random (17u + (unsigned) channels);
        std::uniform_real_distribution<float> sample (-2.0f, 2.0f);
        juce::AudioBuffer<float> a (channels, maxBlock), b (channels, maxBlock);
        for (int round = 0; round < 60; ++round)
        {
            const auto n = 1 + (int) (random() % maxBlock);
            // Every tenth round is silent, even where it is also a third one, such as round 9. The
            // filters keep their state between rounds, so the silence takes in the tail of the
            // signal before it.
            const auto level = round % 10 == 9 ? 0.0f : (round % 3 == 0 ? 1.0e-6f : 1.0f);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    a.setSample (c, i, level * sample (random));
            // Downsampling writes back into a and b, so both need the same fresh input each round.
            b.makeCopyOf (a, true);

            juce::dsp::AudioBlock<float> blockA (a.getArrayOfWritePointers(), (size_t) channels, (size_t) n);
            juce::dsp::AudioBlock<float> blockB (b.getArrayOfWritePointers(), (size_t) channels, (size_t) n);
            auto upA = mine.processSamplesUp (blockA);
            auto upB = juceOne.processSamplesUp (blockB);
            // Checked first because the comparison below reads this many samples from both.
            ASSERT_EQ (upA.getNumSamples(), upB.getNumSamples());
            for (size_t c = 0; c < (size_t) channels; ++c)
                ASSERT_EQ (std::memcmp (upA.getChannelPointer (c), upB.getChannelPointer (c), upA.getNumSamples() * sizeof (float)), 0)
                    << channels << " channels, round " << round << ", channel " << c << " up";
            // Takes the upsampled signal from the oversampler's own buffer, so it must follow the
            // matching processSamplesUp with a block of the same length.
            mine.processSamplesDown (blockA);
            juceOne.processSamplesDown (blockB);
            for (int c = 0; c < channels; ++c)
                ASSERT_EQ (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), (size_t) n * sizeof (float)), 0)
                    << channels << " channels, round " << round << ", channel " << c << " down";
        }
    }
}

} // namespace test_master_clipper

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "dsp/DriveFx.h"
#include "dsp/VectorClones.h"
#include "dsp/VectorMath.h"
#include "DspTestTools.h"

namespace test_drive
{

namespace
{
    struct DriveRig
    {
        explicit DriveRig (double sr = 48000.0, int block = 256) : scratch (2, block)
        {
            drive.prepare (dsptest::spec (sr, block));
            drive.setCoreScratchBlock (juce::dsp::AudioBlock<float> (scratch));
        }

        void render (juce::AudioBuffer<float>& buffer, const DriveSettings& s, int block = 256)
        {
            dsptest::processInBlocks (buffer, block,
                                      [&] (juce::dsp::AudioBlock<float>& b)
                                      {
                                          drive.setParameters (s);
                                          drive.process (juce::dsp::ProcessContextReplacing<float> (b));
                                      });
        }

        juce::AudioBuffer<float> scratch;
        ZvOdDist drive;
    };
}

TEST (UnitDrive, CurvesAtTheEndsOfTheAmountRange)
{
    for (int i = -100; i <= 100; ++i)
    {
        const float x = (float) i / 100.0f;
        EXPECT_NEAR (ZvOdDist::overdrive (x, 0.0f), x, 0.0002f + 0.0002f * std::abs (x)) << x; // linear within 0.02 %
        EXPECT_FLOAT_EQ (ZvOdDist::saturate (x, 0.0f), x);
        EXPECT_NEAR (ZvOdDist::saturate (x, 1.0f), x / (1.0f + x * x), 1e-6f);

        for (float b : { 0.0f, 0.2f, 0.41f, 0.7f, 1.0f })
        {
            EXPECT_LE (std::abs (ZvOdDist::overdrive (x, b)), 1.0f + 1e-5f) << "x " << x << " b " << b;
            EXPECT_LE (std::abs (ZvOdDist::saturate (x, b)), 1.0f) << "x " << x << " b " << b;
        }
    }

    EXPECT_FLOAT_EQ (ZvOdDist::saturate (3.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ (ZvOdDist::saturate (-3.0f, 0.0f), -1.0f);
    EXPECT_FLOAT_EQ (ZvOdDist::saturate (3.0f, 1.0f), 0.5f);

    // From about b = 0.41 the overdrive curve folds back beyond its peak.
    EXPECT_NEAR (ZvOdDist::overdrive (1.0f, 0.3f), 1.0f, 1e-5f);
    EXPECT_LT (ZvOdDist::overdrive (1.0f, 0.8f), ZvOdDist::overdrive (0.7f, 0.8f));
}

TEST (UnitDrive, DistortionLevelsAndBounds)
{
    DriveSettings s;
    s.type = 1;

    // Silence stays silence.
    {
        DriveRig rig;
        juce::AudioBuffer<float> silence (2, 4096);
        silence.clear();
        rig.render (silence, s);
        EXPECT_EQ (dsptest::peak (silence, 0, 0, 4096), 0.0f);
    }

    // A full-scale sine far below the 720 Hz high-pass mostly takes the clean path and comes out
    // at about 0.375 (the 0.5, 0.5 and 1.5 factors).
    {
        DriveRig rig;
        auto sine = dsptest::makeSine (2, 48000, 48000.0, 5.0, 1.0f);
        rig.render (sine, s);
        EXPECT_NEAR (dsptest::peak (sine, 0, 24000, 24000), 0.375f, 0.01f);
    }

    // Whatever the input and amount, the clamps and the 0.5, 0.5, 1.5 factors bound the output.
    for (float amount : { 0.0f, 0.5f, 1.0f })
    {
        DriveRig rig;
        s.amount = amount;
        auto loud = dsptest::makeSine (2, 48000, 48000.0, 2000.0, 4.0f);
        rig.render (loud, s);
        EXPECT_LE (dsptest::peak (loud, 0, 0, 48000), 0.525f + 1e-4f) << amount;
        EXPECT_TRUE (dsptest::allFinite (loud));
    }
}

TEST (UnitDrive, AmountGlidesOverEightMilliseconds)
{
    const double sr = 48000.0;
    DriveRig rig (sr, 1024);
    DriveSettings s;
    s.type = 2;
    s.amount = 0.0f;

    // Settle first: the output gain fades in from 0 over its 40 ms ramp after prepare.
    juce::AudioBuffer<float> dc (2, 1024);
    for (int i = 0; i < 4; ++i)
    {
        juce::FloatVectorOperations::fill (dc.getWritePointer (0), 0.8f, 1024);
        juce::FloatVectorOperations::fill (dc.getWritePointer (1), 0.8f, 1024);
        rig.render (dc, s, 1024);
    }
    EXPECT_NEAR (dc.getSample (0, 1023), 0.8f, 1e-5f);

    juce::FloatVectorOperations::fill (dc.getWritePointer (0), 0.8f, 1024);
    juce::FloatVectorOperations::fill (dc.getWritePointer (1), 0.8f, 1024);
    s.amount = 1.0f;
    rig.render (dc, s, 1024);

    const int rampSamples = (int) std::floor (sr * (double) 0.008f); // 384
    const float fullySaturated = 0.8f / (1.0f + 0.64f);
    EXPECT_GT (dc.getSample (0, rampSamples / 2), fullySaturated + 0.01f);
    EXPECT_LT (dc.getSample (0, rampSamples / 2), 0.79f);
    EXPECT_NEAR (dc.getSample (0, rampSamples + 10), fullySaturated, 1e-3f);
    EXPECT_NEAR (dc.getSample (1, 1023), fullySaturated, 1e-3f);
}

TEST (UnitDrive, OutputGainAndMix)
{
    struct Case
    {
        float output;
        double expectedDb;
    };
    for (auto c : { Case { 1.0f, 12.0 }, Case { 0.0f, -12.0 }, Case { 0.5f, 0.0 } })
    {
        DriveRig rig;
        DriveSettings s;
        s.type = 7; // unshaped: only the output gain and the mix act
        s.outputGain = c.output;
        const double db = dsptest::gainDbAt (48000.0, 1000.0, 256,
                                             [&] (juce::dsp::AudioBlock<float>& b)
                                             {
                                                 rig.drive.setParameters (s);
                                                 rig.drive.process (juce::dsp::ProcessContextReplacing<float> (b));
                                             });
        EXPECT_NEAR (db, c.expectedDb, 0.01) << c.output;
    }

    // Mix 0: after the mixer's ramp the dry input comes back unchanged.
    DriveRig rig;
    DriveSettings s;
    s.type = 0;
    s.amount = 1.0f;
    s.mix = 0.0f;
    auto buffer = dsptest::makeSine (2, 8192, 48000.0, 200.0, 0.8f);
    auto original = buffer;
    rig.render (buffer, s);
    for (int c = 0; c < 2; ++c)
        for (int i = 4096; i < 8192; ++i)
            ASSERT_EQ (buffer.getSample (c, i), original.getSample (c, i));
}

// The overdrive curve's sine against the library's: every 101st float up to 8192 and its
// negative, then arguments past that reach, infinities and NaN (the library's answer there), and
// the same value for a sample in a run's body, its tail and alone.
TEST (UnitDrive, CurveSineStaysWithinAFewUnitsInTheLastPlace)
{
    std::uint32_t lastBits;
    const float last = 8192.0f;
    std::memcpy (&lastBits, &last, sizeof (last));
    double worst = 0.0;
    float worstInput = 0.0f;
    for (std::uint32_t bits = 0; bits <= lastBits; bits += 101)
    {
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        for (auto v : { x, -x })
            if (const auto e = std::abs ((double) vectormath::sin (v) - std::sin ((double) v)); e > worst)
            {
                worst = e;
                worstInput = v;
            }
    }
    EXPECT_LT (worst, 2.5e-7) << "at " << worstInput;

    for (auto v : { 8193.0f, -1.0e6f, 3.0e38f })
        EXPECT_EQ (vectormath::sin (v), std::sin (v)) << v;
    EXPECT_TRUE (std::isnan (vectormath::sin (std::numeric_limits<float>::infinity())));
    EXPECT_TRUE (std::isnan (vectormath::sin (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE (std::signbit (vectormath::sin (-0.0f)));

    std::vector<float> input (23);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (float) i * 0.77f - 9.0f;
    input[5] = 1.0e5f; // past the reach, inside a four-sample run
    std::vector<float> whole (input.size()), wide (input.size());
    vectormath::sinScaled (input.data(), 1.3f, whole.data(), (int) input.size());
    // The eight-lane form of the AVX2 versions, past the reach inside an eight-sample run too.
    vectormath::sinScaled (vector_clones::Avx2 {}, input.data(), 1.3f, wide.data(), (int) input.size());
    for (size_t i = 0; i < input.size(); ++i)
    {
        ASSERT_EQ (vectormath::sin (1.3f * input[i]), whole[i]) << i;
        ASSERT_EQ (std::memcmp (&whole[i], &wide[i], sizeof (float)), 0) << i;
    }
}

} // namespace test_drive

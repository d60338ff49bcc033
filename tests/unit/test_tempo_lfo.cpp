/*
 * Pins down an LFO that fills a block with phase values, together with the wrap and shape-lookup
 * helpers for such phases. The fixture prepares the LFO, then each test sets its smoothed values
 * or phase directly and renders into one shared buffer. Since phase and ramps carry over from one
 * render to the next, the order of renders within a test matters. The helper tests compare raw
 * bits against std::fmod and the JUCE lookup table, switching a global AVX2 flag to cover both
 * code paths.
 */
#include "dsp/TempoLfo.h"
#include "dsp/VectorClones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace test_tempo_lfo
{

namespace
{
    struct LfoFixture : ::testing::Test
    {
        TempoLfo lfo;
        juce::AudioBuffer<float> buffer { 2, 64 };

        void prepareAt (double rate) { lfo.prepare ({ rate, 64, 2 }); }

        // Returns a view into the fixture's buffer, not a copy, so the next render overwrites what
        // an earlier block shows. At most 2 channels and 64 samples fit.
        juce::dsp::AudioBlock<float> render (int channels, int n)
        {
            juce::dsp::AudioBlock<float> block (buffer);
            auto sub = block.getSubsetChannelBlock (0, (size_t) channels).getSubBlock (0, (size_t) n);
            lfo.render (sub, n);
            return sub;
        }
    };
}

TEST_F (LfoFixture, SteadyPhaseWrapsOncePerCycleAndWritesOneAtExactWrap)
{
    prepareAt (48000.0);
    lfo.rate.setCurrentAndTargetValue (0.25f);
    lfo.phase = 0.75f;

    // The phase advances before it is written: 0.75 + 0.25 gives 1.0, which stays 1.0 in the
    // output, and the next sample is 0.25. These values are exact in binary.
    auto block = render (1, 2);
    EXPECT_FLOAT_EQ (block.getSample (0, 0), 1.0f);
    EXPECT_FLOAT_EQ (block.getSample (0, 1), 0.25f);

    lfo.phase = 0.75f;
    render (1, 1);
    EXPECT_FLOAT_EQ (lfo.phase, 0.0f); // a block ending on 1.0 stores phase 0
    EXPECT_FLOAT_EQ (lfo.steadyIncrement, 0.25f);
}

TEST_F (LfoFixture, PrepareFloorsRateAndSetsRampLengths)
{
    prepareAt (500.0);
    EXPECT_FLOAT_EQ (lfo.inverseSampleRate, 0.001f);

    prepareAt (48000.0);
    lfo.setRate (0.01f);
    // 0.0003 * 48000 = 14.4 is cut to 14 steps, so 13 samples leave one step to go.
    render (1, 13);
    EXPECT_TRUE (lfo.rate.isSmoothing());
    render (1, 1);
    EXPECT_FALSE (lfo.rate.isSmoothing()); // 0.0003 s at 48 kHz: 14 steps
    EXPECT_FLOAT_EQ (lfo.rate.getCurrentValue(), 0.01f);
}

TEST_F (LfoFixture, StereoOffsetShiftsChannelOneAndZeroTargetCopies)
{
    prepareAt (48000.0);
    lfo.rate.setCurrentAndTargetValue (0.001f);
    lfo.stereoOffset.setCurrentAndTargetValue (0.5f);

    auto block = render (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        const auto expected = std::fmod (block.getSample (0, i) + 0.5f, 1.0f);
        EXPECT_NEAR (block.getSample (1, i), expected, 1.0e-6f);
    }

    // The offset stood at 0.5, yet with a zero target the channels must match from the first
    // sample, with no glide in between.
    lfo.setStereoOffset (0.0f);
    block = render (2, 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (block.getSample (1, i), block.getSample (0, i));
}

TEST_F (LfoFixture, StandingStereoOffsetGivesTheBitsOfFmodForAnyOffset)
{
    // Sums inside 0..2 and outside it (negative, from 2 on), over a cycle and an odd length.
    for (const float offset : { 0.5f, 0.999f, 1.0f, -0.3f, 1.75f, 2.5f, -1.2f })
    {
        prepareAt (48000.0);
        lfo.rate.setCurrentAndTargetValue (0.017f);
        lfo.stereoOffset.setCurrentAndTargetValue (offset);

        auto block = render (2, 63);
        for (int i = 0; i < 63; ++i)
        {
            // fmod keeps the sign of the sum: phase 0.1 with offset -1.2 gives -1.1, which wraps
            // to -0.1, not 0.9.
            const float expected = std::fmod (block.getSample (0, i) + offset, 1.0f);
            const float actual = block.getSample (1, i);
            EXPECT_EQ (std::memcmp (&expected, &actual, sizeof (float)), 0)
                << "offset " << offset << " sample " << i << ": " << actual << " for " << expected;
        }
    }
}

TEST_F (LfoFixture, EmptyRenderAndMonoBlocksLeaveStateAlone)
{
    prepareAt (48000.0);
    lfo.setRate (0.02f);
    lfo.setStereoOffset (0.3f);
    const auto phaseBefore = lfo.phase;

    render (2, 0);
    EXPECT_EQ (lfo.phase, phaseBefore);
    EXPECT_TRUE (lfo.rate.isSmoothing());

    // A mono block has no second channel to shift, so the offset's ramp must still be at its start
    // after 32 samples.
    render (1, 32);
    EXPECT_TRUE (lfo.stereoOffset.isSmoothing());
    EXPECT_FLOAT_EQ (lfo.stereoOffset.getCurrentValue(), 0.0f);
}

// The block helpers stand in for library calls on the audio path: they must give the very bits.
TEST (PhaseHelpers, WrapPhaseGivesTheBitsOfFmod)
{
    // Comparing bytes tells -0.0 from 0.0, which == would treat as equal.
    auto sameBits = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; };
    const float edges[] = { 0.0f,       -0.0f, 1.0f,  -1.0f, 2.0f,   1.9999999f, 0.99999994f,
                            1.0000001f, -0.5f, -1.5f, 3.25f, -7.75f, 1.0e-30f,   std::numeric_limits<float>::infinity() };
    // fmod of infinity is NaN, whose bits may differ between implementations, hence the isnan
    // alternative.
    for (auto x : edges)
        EXPECT_TRUE (sameBits (wrapPhase (x), std::fmod (x, 1.0f)) || std::isnan (wrapPhase (x))) << x;

    juce::Random random (7);
    for (int i = 0; i < 100000; ++i)
    {
        // The sum lies between 0 and 1.5, so both wrapped and unwrapped phases occur.
        const auto x = random.nextFloat() + 0.5f * random.nextFloat();
        ASSERT_TRUE (sameBits (wrapPhase (x), std::fmod (x, 1.0f))) << x;
    }
}

TEST (PhaseHelpers, ShapeTableGivesTheBitsOfTheJuceTable)
{
    auto triangle = [] (float x) { return (1.0f - std::abs (std::sin (juce::MathConstants<float>::pi * x)) - 0.5f) * 2.0f; };
    auto rounded = [] (float p)
    {
        const auto t = 2.0f * p;
        // Rises to 1 at p = 0.5 and falls back to 0 at p = 1. The jmax keeps the base from going
        // negative, where a power of 1.5 would be NaN.
        return t <= 1.0f ? std::pow (t, 1.5f) : std::pow (juce::jmax (0.0f, 2.0f - t), 1.5f);
    };
    const std::function<float (float)> shapes[] = { triangle, rounded };
    for (const auto& shape : shapes)
    {
        const PhaseShapeTable table (shape);
        const juce::dsp::LookupTableTransform<float> reference (shape, 0.0f, 1.0f, 128);

        // 128 points over 0..1 lie 1/127 apart, so the last two values fall next to the end
        // points; -0.25 and 1.5 test the clamping.
        std::vector<float> x { -0.25f, -0.0f, 0.0f, 1.0f, 1.5f, 0.5f, 1.0f / 127.0f, 126.0f / 127.0f };
        juce::Random random (11);
        for (int i = 0; i < 20000; ++i)
            x.push_back (random.nextFloat());

        // Both versions: the AVX2 one reads eight lanes at a time by gathers.
        for (const bool avx2 : { vector_clones::hasAvx2, false })
        {
            vector_clones::useAvx2 = avx2;
            // The table works in place, so x keeps the inputs for the reference.
            auto y = x;
            table.apply (y.data(), (int) y.size());
            for (size_t i = 0; i < x.size(); ++i)
            {
                const auto r = reference.processSample (x[i]);
                ASSERT_EQ (std::memcmp (&y[i], &r, sizeof (float)), 0) << x[i] << (avx2 ? ", AVX2" : "");
            }

            // A NaN phase (a NaN rate or offset) reads the table's start instead of beyond its
            // ends, in the eight- and four-lane loops and alone.
            std::vector<float> nan (13, std::numeric_limits<float>::quiet_NaN());
            // 13 values split into 8 + 4 + 1, reaching each of those loops.
            table.apply (nan.data(), (int) nan.size());
            for (auto v : nan)
                EXPECT_EQ (v, reference.processSample (0.0f));
        }
        // The flag is global and outlives this test, so it returns to the detected setting.
        vector_clones::useAvx2 = vector_clones::hasAvx2;
    }
}

} // namespace test_tempo_lfo

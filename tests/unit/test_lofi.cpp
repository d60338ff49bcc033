#include <gtest/gtest.h>

#include "dsp/LofiFx.h"
#include "dsp/StereoLanes.h"
#include "DspTestTools.h"

#include <cstring>

namespace test_lofi
{

namespace
{
    juce::AudioBuffer<float> ramp (int numSamples)
    {
        juce::AudioBuffer<float> b (2, numSamples);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numSamples; ++i)
                b.setSample (c, i, (float) i);
        return b;
    }

    /** Mean length of the runs of equal samples on a channel, over the given range. */
    double meanHoldLength (const juce::AudioBuffer<float>& b, int channel, int start, int count)
    {
        int changes = 0;
        for (int i = start + 1; i < start + count; ++i)
            if (b.getSample (channel, i) != b.getSample (channel, i - 1))
                ++changes;
        return (double) count / juce::jmax (1, changes);
    }

    /** Renders a 0.9 sine through a crusher with the given type, bit-depth and level values. */
    juce::AudioBuffer<float> crush (int type, float bits, float level, float amplitude = 0.9f, double sr = 48000.0)
    {
        ZvBitCrusher crusher;
        crusher.prepare (dsptest::spec (sr, 256));
        crusher.setType (type);
        crusher.setDrive (level);
        crusher.setBits (bits);
        crusher.reset(); // bit depth and gains jump
        crusher.setDrive (level);

        auto buffer = dsptest::makeSine (2, (int) sr / 2, sr, 441.0, amplitude);
        dsptest::processInBlocks (buffer, 256,
                                  [&] (juce::dsp::AudioBlock<float>& b)
                                  {
                                      crusher.setBits (bits);
                                      crusher.process (juce::dsp::ProcessContextReplacing<float> (b));
                                  });
        return buffer;
    }

    /** True when every sample from start on is a whole multiple of step. */
    bool onGrid (const juce::AudioBuffer<float>& b, double step, int start)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = start; i < b.getNumSamples(); ++i)
            {
                const double k = b.getSample (c, i) / step;
                if (std::abs (k - std::round (k)) > 1e-3)
                    return false;
            }
        return true;
    }
}

TEST (LofiRateReducer, RateRangeAndHoldLengths)
{
    EXPECT_EQ (ZvSrr::rateForControl (1.0f), 44054);
    EXPECT_EQ (ZvSrr::rateForControl (1e-5f), 100);

    struct Case
    {
        float control;
        double expectedHold, tolerance;
    };
    for (double sr : { 44100.0, 96000.0 })
        for (auto c : { Case { 1.0f, 44100.0 / 44054.0, 0.0005 }, Case { 1e-5f, 441.0, 6.0 } })
        {
            ZvSrr srr;
            srr.prepare (dsptest::spec (sr, 512));
            auto buffer = ramp ((int) sr * 2);
            dsptest::processInBlocks (buffer, 512,
                                      [&] (juce::dsp::AudioBlock<float>& b)
                                      {
                                          srr.setRate (c.control);
                                          srr.process (juce::dsp::ProcessContextReplacing<float> (b));
                                      });
            // After the 50 ms glide every channel holds each sample for 44100 / rate samples (counted
            // over one second, so about 100 runs at rate 100).
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_NEAR (meanHoldLength (buffer, ch, (int) sr, (int) sr), c.expectedHold, c.tolerance)
                    << "sr " << sr << " control " << c.control << " channel " << ch;
        }
}

TEST (LofiBitCrusher, QuantisationSteps)
{
    // Bit-depth value 0 gives 1 bit (type 0 and 1: steps of 1, type 2: steps of 0.5); 0.5 gives
    // 8 bits; 1 gives 16 bits.
    struct Case
    {
        int type;
        float bits;
        double step;
    };
    for (auto c : { Case { 0, 1e-5f, 1.0 }, Case { 1, 1e-5f, 1.0 }, Case { 2, 1e-5f, 0.5 }, Case { 0, 0.5f, 1.0 / 128.0 },
                    Case { 2, 0.5f, 1.0 / 256.0 }, Case { 2, 1.0f, 1.0 / 65536.0 } })
    {
        auto out = crush (c.type, c.bits, 1.0f);
        EXPECT_TRUE (onGrid (out, c.step, 0)) << "type " << c.type << " bits " << c.bits;
        EXPECT_TRUE (dsptest::allFinite (out));
    }

    // At 16 bits the nearest-step quantiser tracks the input within a step.
    auto fine = crush (2, 1.0f, 1.0f);
    auto ref = dsptest::makeSine (2, fine.getNumSamples(), 48000.0, 441.0, 0.9f);
    for (int i = 0; i < fine.getNumSamples(); ++i)
        ASSERT_NEAR (fine.getSample (0, i), ref.getSample (0, i), 1.0 / 65536.0);
}

TEST (LofiBitCrusher, LevelScalesTheSignalAgainstTheSteps)
{
    // Level 0 with type 2: pre-gain 0.85, post-gain 1/0.85, so the 1-bit grid becomes 0.5/0.85.
    auto out = crush (2, 1e-5f, 1e-5f);
    EXPECT_TRUE (onGrid (out, 0.5 / 0.85, 4800)); // after the 10 ms gain ramps
}

TEST (LofiBitCrusher, QuietMaterialSurvivesAtFineDepthsAndIsGatedAtCoarseOnes)
{
    // -50 dBFS is far above the 16-bit step: the noise-shaped quantisers keep it.
    for (int type : { 0, 1 })
    {
        auto out = crush (type, 1.0f, 1.0f, 0.00316f);
        const double inRms = 0.00316 / std::sqrt (2.0);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (dsptest::rms (out, 0, 4800, 12000) / inRms), 0.0, 1.0) << "type " << type;
    }

    // At 1 bit the same signal lies below the gate and comes out silent instead of as idle tones.
    for (int type : { 0, 1 })
    {
        auto out = crush (type, 1e-5f, 1.0f, 0.00316f);
        EXPECT_EQ (dsptest::peak (out, 0, 4800, 12000), 0.0f) << "type " << type;
    }
}

TEST (LofiBitCrusher, NearestStepTypeKeepsNoState)
{
    ZvBitCrusher crusher;
    crusher.prepare (dsptest::spec (48000.0, 128));
    crusher.setType (2);
    crusher.setBits (0.3f);
    auto buffer = dsptest::makeSine (2, 128, 48000.0, 1000.0, 0.7f);
    dsptest::processInBlocks (buffer, 128,
                              [&] (juce::dsp::AudioBlock<float>& b) { crusher.process (juce::dsp::ProcessContextReplacing<float> (b)); });
    for (int c = 0; c < 2; ++c)
        for (float v : crusher.getState (c))
            EXPECT_EQ (v, 0.0f);
}

namespace
{
    double lofiGainDb (const LofiSettings& s, double sr, double frequency)
    {
        LofiFx fx;
        juce::AudioBuffer<float> scratch (2, 256);
        fx.prepare (dsptest::spec (sr, 256));
        fx.setCoreScratchBlock (juce::dsp::AudioBlock<float> (scratch));
        return dsptest::gainDbAt (sr, frequency, 256,
                                  [&] (juce::dsp::AudioBlock<float>& b)
                                  {
                                      fx.setParameters (s);
                                      fx.process (juce::dsp::ProcessContextReplacing<float> (b));
                                  });
    }

    double firstOrderDb (bool highPass, double cutoff, double f, double sr)
    {
        const double r = std::tan (juce::MathConstants<double>::pi * f / sr) / std::tan (juce::MathConstants<double>::pi * cutoff / sr);
        const double mag = highPass ? r / std::sqrt (1.0 + r * r) : 1.0 / std::sqrt (1.0 + r * r);
        return juce::Decibels::gainToDecibels (mag);
    }
}

TEST (LofiInsert, FilterRangesAndBypassAtTheEnds)
{
    const double sr = 48000.0;
    LofiSettings s;
    s.type = 3; // no quantisation: only the reducer and the filters act

    s.highPass = 0.5f; // 20 * (1500 / 20)^0.5 = 173.2 Hz
    EXPECT_NEAR (lofiGainDb (s, sr, 40.0), firstOrderDb (true, 173.205, 40.0, sr), 0.3);
    EXPECT_NEAR (lofiGainDb (s, sr, 4000.0), 0.0, 0.2);

    s.highPass = 0.0f;
    s.lowPass = 0.5f; // 100 * (20000 / 100)^0.5 = 1414 Hz at 48 kHz
    EXPECT_NEAR (lofiGainDb (s, sr, 8000.0), firstOrderDb (false, 1414.21, 8000.0, sr), 0.3);
    EXPECT_NEAR (lofiGainDb (s, sr, 100.0), 0.0, 0.2);

    // The defaults (high-pass 0, low-pass 1) end with both filters bypassed.
    LofiFx fx;
    juce::AudioBuffer<float> scratch (2, 64);
    fx.prepare (dsptest::spec (sr, 64));
    fx.setCoreScratchBlock (juce::dsp::AudioBlock<float> (scratch));
    for (int i = 0; i < 100; ++i)
        fx.setParameters (LofiSettings {});
    EXPECT_TRUE (fx.getChain().isBypassed<2>());
    EXPECT_TRUE (fx.getChain().isBypassed<3>());
}

TEST (LofiInsert, MixUsesThePowerCurveAndZeroMixIsDry)
{
    LofiFx fx;
    juce::AudioBuffer<float> scratch (2, 256);
    fx.prepare (dsptest::spec (44100.0, 256));
    fx.setCoreScratchBlock (juce::dsp::AudioBlock<float> (scratch));

    LofiSettings s;
    s.mix = 0.5f;
    fx.setParameters (s);
    EXPECT_NEAR (fx.getWetProportion(), 0.353553f, 1e-6f);

    // Crushed to 1 bit but fully dry: after the mixer's 50 ms ramp the input comes back as is.
    s.mix = 0.0f;
    s.bitDepth = 0.0f;
    auto buffer = dsptest::makeSine (2, 8192, 44100.0, 300.0, 0.6f);
    auto original = buffer;
    dsptest::processInBlocks (buffer, 256,
                              [&] (juce::dsp::AudioBlock<float>& b)
                              {
                                  fx.setParameters (s);
                                  fx.process (juce::dsp::ProcessContextReplacing<float> (b));
                              });
    for (int c = 0; c < 2; ++c)
        for (int i = 4096; i < 8192; ++i)
            ASSERT_EQ (buffer.getSample (c, i), original.getSample (c, i));
}

TEST (LofiBitCrusher, InlineDitherAndLaneFloorMatchTheLibrary)
{
    // The dither's draws: the same numbers as juce::Random, one by one and four at a time, and
    // the same seed to go on from.
    juce::Random library (20261216);
    stereolanes::RandomSequence inline_ (library.getSeed());
    std::uint32_t bits[37];
    float converted[37];
    for (int round = 0; round < 300; ++round)
    {
        for (auto& b : bits)
            b = inline_.nextBits();
        stereolanes::RandomSequence::toFloats (bits, converted, std::size (bits));
        for (auto v : converted)
        {
            const auto expected = library.nextFloat();
            ASSERT_EQ (std::memcmp (&v, &expected, sizeof v), 0) << "round " << round;
        }
        ASSERT_EQ (inline_.getSeed(), library.getSeed());
    }

    // Draws that round to 1 are held below it, in either conversion.
    const std::uint32_t top[5] { 0xffffffffu, 0xffffff80u, 0xffffff7fu, 0x80000000u, 0u };
    float topConverted[5];
    stereolanes::RandomSequence::toFloats (top, topConverted, 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_LT (topConverted[i], 1.0f);
        EXPECT_EQ (topConverted[i], stereolanes::RandomSequence::toFloat (top[i]));
    }

    // The lanes' floor against std::floor, sign of zero, the 2^23 edge and non-finite values included.
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = { 0.0f,        -0.0f, 0.5f,   -0.5f,   0.49999997f, -0.49999997f, -1.0f,
                             -1.5f,       2.5f,  1e-40f, -1e-40f, 8388607.5f,  -8388607.5f,  8388608.0f,
                             -8388609.0f, 3e9f,  -3e9f,  1e30f,   -1e30f,      inf,          -inf };
    for (auto v : values)
    {
        const auto lanes = stereolanes::floor (stereolanes::load (v, -v));
        const float got[2] { stereolanes::left (lanes), stereolanes::right (lanes) };
        const float expected[2] { std::floor (v), std::floor (-v) };
        EXPECT_EQ (std::memcmp (got, expected, sizeof got), 0) << v;
    }
    EXPECT_TRUE (std::isnan (stereolanes::left (stereolanes::floor (stereolanes::splat (std::nanf (""))))));
}

} // namespace test_lofi

#include <gtest/gtest.h>

#include "dsp/StereoLanes.h"
#include "dsp/TiltEq.h"
#include "DspTestTools.h"

#include <cstring>

namespace test_tilt_eq
{

namespace
{
    struct TiltSetting
    {
        float q, tilt, frequency;
    };

    double tiltGainDb (double sr, TiltSetting s, double frequency, int blockSize = 256)
    {
        TiltEq eq;
        eq.prepare (dsptest::spec (sr, blockSize));
        return dsptest::gainDbAt (sr, frequency, blockSize,
                                  [&] (juce::dsp::AudioBlock<float>& b)
                                  {
                                      eq.setParameters (s.q, s.tilt, s.frequency);
                                      eq.process (juce::dsp::ProcessContextReplacing<float> (b));
                                  });
    }
}

TEST (TiltEq, ShelfGainsAroundTheDefaultPivot)
{
    // Pivot 1000 Hz (frequency 0.5); far below and above it the shelves reach their full gain.
    struct Case
    {
        float tilt;
        double frequency, expectedDb, tolerance;
    };
    const Case cases[] = {
        { 0.5f, 40.0, 0.0, 0.05 },    { 0.5f, 1000.0, 0.0, 0.05 },   { 0.5f, 12000.0, 0.0, 0.05 },
        { 0.0f, 30.0, 12.0, 0.6 },    { 0.0f, 16000.0, -12.0, 0.6 }, { 1.0f, 30.0, -12.0, 0.6 },
        { 1.0f, 16000.0, 12.0, 0.6 }, { 0.25f, 30.0, 6.0, 0.4 },     { 0.25f, 16000.0, -6.0, 0.4 },
    };

    for (double sr : { 44100.0, 48000.0 })
        for (const auto& c : cases)
            EXPECT_NEAR (tiltGainDb (sr, { 0.5f, c.tilt, 0.5f }, c.frequency), c.expectedDb, c.tolerance)
                << "sr " << sr << " tilt " << c.tilt << " at " << c.frequency << " Hz";
}

TEST (TiltEq, PivotRangeFollowsTheSampleRate)
{
    // At its pivot each shelf gives half its gain, so the tilted response crosses 0 dB there.
    struct Case
    {
        double sr;
        float frequencyValue;
        double pivotHz;
    };
    for (auto c : { Case { 48000.0, 0.0f, 50.0 }, Case { 48000.0, 0.5f, 1000.0 }, Case { 48000.0, 1.0f, 20000.0 },
                    Case { 32000.0, 1.0f, 0.499 * 32000.0 } })
    {
        EXPECT_NEAR (tiltGainDb (c.sr, { 0.5f, 0.0f, c.frequencyValue }, c.pivotHz), 0.0, 0.35)
            << "sr " << c.sr << " value " << c.frequencyValue;
    }

    TiltEq eq;
    eq.prepare (dsptest::spec (32000.0, 64));
    EXPECT_NEAR (eq.getFrequencyCeiling(), 15968.0f, 0.01f);
    eq.prepare (dsptest::spec (96000.0, 64));
    EXPECT_EQ (eq.getFrequencyCeiling(), 20000.0f);
}

TEST (TiltEq, ShelfQShapesTheTransitionAndOutOfRangeValuesAreClamped)
{
    // A higher Q gives a steeper, overshooting shelf: the gain an octave below the pivot differs.
    const double lowQ = tiltGainDb (48000.0, { 0.0f, 0.0f, 0.5f }, 500.0);
    const double highQ = tiltGainDb (48000.0, { 1.0f, 0.0f, 0.5f }, 500.0);
    EXPECT_GT (std::abs (highQ - lowQ), 0.5);

    EXPECT_NEAR (tiltGainDb (48000.0, { 0.5f, -3.0f, 0.5f }, 30.0), tiltGainDb (48000.0, { 0.5f, 0.0f, 0.5f }, 30.0), 1e-3);
    EXPECT_NEAR (tiltGainDb (48000.0, { 0.5f, 7.0f, 0.5f }, 30.0), -12.0, 0.6);
}

TEST (TiltEq, FirstSettingsTakeEffectInTheFirstBlockAndThenGlide)
{
    const double sr = 44100.0;
    TiltEq eq;
    eq.prepare (dsptest::spec (sr, 32));

    // A fresh object computes its coefficients in the first setParameters: a short first block
    // comes out near flat, not silent (the placeholder shelves before that have zero gain).
    auto first = dsptest::makeSine (2, 32, sr, 1000.0, 0.5f);
    eq.setParameters (0.5f, 0.5f, 0.5f);
    dsptest::processInBlocks (first, 32,
                              [&] (juce::dsp::AudioBlock<float>& b) { eq.process (juce::dsp::ProcessContextReplacing<float> (b)); });
    auto ref = dsptest::makeSine (2, 32, sr, 1000.0, 0.5f);
    for (int i = 8; i < 32; ++i)
        EXPECT_NEAR (first.getSample (0, i), ref.getSample (0, i), 0.02f);

    // A move from flat to full tilt glides over 22 chunks of 64 samples at 44.1 kHz: the gain at
    // 30 Hz rises gradually instead of jumping.
    TiltEq gliding;
    gliding.prepare (dsptest::spec (sr, 64));
    gliding.setParameters (0.5f, 0.5f, 0.5f);
    auto settle = dsptest::makeSine (2, 4096, sr, 30.0, 0.1f);
    dsptest::processInBlocks (settle, 64,
                              [&] (juce::dsp::AudioBlock<float>& b)
                              {
                                  gliding.setParameters (0.5f, 0.5f, 0.5f);
                                  gliding.process (juce::dsp::ProcessContextReplacing<float> (b));
                              });

    // Feed a constant and watch the output: each chunk of 64 steps up the low-shelf gain.
    juce::AudioBuffer<float> dc (2, 64 * 30);
    dc.clear();
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (dc.getWritePointer (c), 0.1f, dc.getNumSamples());
    dsptest::processInBlocks (dc, 64 * 30,
                              [&] (juce::dsp::AudioBlock<float>& b)
                              {
                                  gliding.setParameters (0.5f, 0.0f, 0.5f);
                                  gliding.process (juce::dsp::ProcessContextReplacing<float> (b));
                              });
    const float after1 = dc.getSample (0, 63), after11 = dc.getSample (0, 64 * 11 - 1);
    EXPECT_LT (after1, after11);
    EXPECT_LT (after11, 0.1f * 3.98f);
}

TEST (TiltEq, ResetClearsFilterMemory)
{
    TiltEq eq;
    eq.prepare (dsptest::spec (48000.0, 512));
    auto loud = dsptest::makeSine (2, 512, 48000.0, 60.0, 0.9f);
    eq.setParameters (1.0f, 0.0f, 0.5f);
    dsptest::processInBlocks (loud, 512,
                              [&] (juce::dsp::AudioBlock<float>& b) { eq.process (juce::dsp::ProcessContextReplacing<float> (b)); });

    eq.reset();
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    eq.setParameters (1.0f, 0.0f, 0.5f);
    dsptest::processInBlocks (silence, 512,
                              [&] (juce::dsp::AudioBlock<float>& b) { eq.process (juce::dsp::ProcessContextReplacing<float> (b)); });
    EXPECT_EQ (dsptest::peak (silence, 0, 0, 512), 0.0f);
    EXPECT_EQ (dsptest::peak (silence, 1, 0, 512), 0.0f);
}

TEST (TiltEq, StereoCascadeGivesTheBitsOfJucesBiquads)
{
    // The lane loop against two of JUCE's IIR stages in a row, over pieces of every awkward
    // length, the memories carried from piece to piece.
    IirFilterPair reference;
    reference.prepare (dsptest::spec (48000.0, 1024));
    setStageCoefficients (reference.get<0>(), juce::dsp::IIR::ArrayCoefficients<float>::makeLowShelf (48000.0, 300.0f, 0.7f, 3.0f));
    setStageCoefficients (reference.get<1>(), juce::dsp::IIR::ArrayCoefficients<float>::makeHighShelf (48000.0, 3000.0f, 0.9f, 0.25f));
    const auto coefficientsOf = [&] (auto& stage, float (&out)[5]) { std::memcpy (out, stage.state->getRawCoefficients(), sizeof out); };
    float first[5], second[5];
    coefficientsOf (reference.get<0>(), first);
    coefficientsOf (reference.get<1>(), second);
    float memory[2][2][2] {};

    juce::Random random (99);
    for (int length : { 1, 2, 3, 5, 64, 100, 1, 513, 4 })
    {
        juce::AudioBuffer<float> expected (2, length), lanes (2, length);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                expected.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
        lanes.makeCopyOf (expected);

        juce::dsp::AudioBlock<float> block (expected);
        reference.process (juce::dsp::ProcessContextReplacing<float> (block));
        stereolanes::cascadeStereo (lanes.getWritePointer (0), lanes.getWritePointer (1), (size_t) length, first, second, memory);

        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (std::memcmp (expected.getReadPointer (c), lanes.getReadPointer (c), sizeof (float) * (size_t) length), 0)
                << "length " << length << " channel " << c;
    }
}

} // namespace test_tilt_eq

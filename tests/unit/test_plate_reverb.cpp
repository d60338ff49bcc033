#include "dsp/CurveFilterHelpers.h"
#include "dsp/PlateReverb.h"
#include "DspTestTools.h"

#include <gtest/gtest.h>

namespace test_plate_reverb
{

namespace
{
    /** Diffuser then tank on one stereo buffer, block by block, as the send reverb runs them. */
    struct Plate
    {
        DattoroDiffuser diffuser;
        DattoroTank tank;

        void prepare (double rate, int blockSize)
        {
            diffuser.prepare (dsptest::spec (rate, blockSize));
            tank.prepare (dsptest::spec (rate, blockSize));
        }

        void run (juce::AudioBuffer<float>& buffer, int blockSize)
        {
            dsptest::processInBlocks (buffer, blockSize,
                                      [this] (juce::dsp::AudioBlock<float>& b)
                                      {
                                          juce::dsp::ProcessContextReplacing<float> ctx (b);
                                          diffuser.process (ctx);
                                          tank.process (ctx);
                                      });
        }
    };

    int firstArrival (const juce::AudioBuffer<float>& b, int channel, float threshold = 1.0e-4f)
    {
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (std::abs (b.getSample (channel, i)) > threshold)
                return i;
        return -1;
    }

    juce::AudioBuffer<float> impulse (int channels, int length, int at = 0)
    {
        juce::AudioBuffer<float> b (channels, length);
        b.clear();
        for (int c = 0; c < channels; ++c)
            b.setSample (c, at, 1.0f);
        return b;
    }

    void runDiffuser (DattoroDiffuser& d, juce::AudioBuffer<float>& b, int blockSize)
    {
        dsptest::processInBlocks (b, blockSize,
                                  [&d] (juce::dsp::AudioBlock<float>& block)
                                  {
                                      juce::dsp::ProcessContextReplacing<float> ctx (block);
                                      d.process (ctx);
                                  });
    }
}

TEST (PlateReverb, StageLengthsAreFixedSampleCounts)
{
    DattoroDiffuser d;
    d.prepare (dsptest::spec (44100.0, 512));
    EXPECT_EQ (d.getStageLength (1), 139);
    EXPECT_EQ (d.getStageLength (2), 107);
    EXPECT_EQ (d.getStageLength (3), 379);
    EXPECT_EQ (d.getStageLength (4), 277);

    d.prepare (dsptest::spec (48000.0, 512));
    EXPECT_EQ (d.getStageLength (3), 378); // single-precision truncation of (379 / r) x r
    EXPECT_EQ (d.getStageLength (4), 277);
}

TEST (PlateReverb, DiffuserSumsToMonoAndDelaysByThePreDelay)
{
    DattoroDiffuser d;
    d.prepare (dsptest::spec (48000.0, 512));
    d.setPreDelay (0.999999f);
    d.reset(); // takes the setting at once

    auto b = impulse (2, 30000);
    runDiffuser (d, b, 512);

    const auto expected = (int) (exponentialCurve20f (0.999999f) * 0.5f * 48000.0f); // about 23975
    EXPECT_NEAR (firstArrival (b, 0), expected, 1);
    EXPECT_LT (expected, (int) (0.52 * 48000.0));
    for (int i = 0; i < b.getNumSamples(); ++i)
        ASSERT_EQ (b.getSample (0, i), b.getSample (1, i));
}

TEST (PlateReverb, MonoBlockIsProcessedWithoutSum)
{
    DattoroDiffuser d;
    d.prepare (dsptest::spec (48000.0, 64, 1));
    d.setPreDelay (0.00001f);
    d.reset();
    auto b = impulse (1, 256);
    runDiffuser (d, b, 64);
    // The 0.707 mono sum of a two-channel impulse gives 1.414 times the single channel's output.
    juce::AudioBuffer<float> two = impulse (2, 256);
    DattoroDiffuser d2;
    d2.prepare (dsptest::spec (48000.0, 64));
    d2.setPreDelay (0.00001f);
    d2.reset();
    runDiffuser (d2, two, 64);
    EXPECT_NEAR (two.getSample (0, 0), b.getSample (0, 0) * 1.414f, 1.0e-3f);
}

TEST (PlateReverb, PreDelaySurvivesResetAndReprepare)
{
    DattoroDiffuser d;
    d.prepare (dsptest::spec (48000.0, 512));
    d.setPreDelay (0.6f);

    // Let the 30 ms glide finish, then restart the transport (reset) and prepare again, each
    // time feeding the same setting as the owner does every block.
    auto silence = impulse (2, 4096);
    silence.clear();
    runDiffuser (d, silence, 512);

    for (int round = 0; round < 2; ++round)
    {
        if (round == 0)
            d.reset();
        else
            d.prepare (dsptest::spec (48000.0, 256));
        d.setPreDelay (0.6f);

        auto b = impulse (2, 20000);
        runDiffuser (d, b, 256);
        const auto expected = exponentialCurve20f (0.6f) * 0.5f * 48000.0f;
        EXPECT_NEAR (firstArrival (b, 0), expected, 1.5f) << "round " << round;
    }
}

TEST (PlateReverb, LineSpansReadWhatTheSamplesWrittenEarlierHold)
{
    // A short line whose ring (512 samples) the writes wrap several times, read as spans at a
    // fixed tap and at modulated taps, in blocks of odd lengths so that the spans cross the
    // ring's end and the reads end in a partial group of four.
    ZvModMtapDelay line;
    line.setup (300, 300, 100, 200, 0, 0.1f, 64);
    ASSERT_FLOAT_EQ (line.getDepth (0), 30.0f);
    const auto value = [] (int j) { return j < 0 ? 0.0f : std::sin (0.37f * (float) j) + 0.001f * (float) j; };

    int written = 0;
    float block[64], shift[64], out[64];
    for (int round = 0; round < 60; ++round)
    {
        const auto n = 13 + (round * 17) % 51; // 13..63
        for (int i = 0; i < n; ++i)
        {
            block[i] = value (written + i);
            // Every third round a slow sweep (four reads share their whole part), otherwise
            // fractional shifts jumping over 0.37..30, the top included.
            shift[i] = round % 3 == 2 ? 12.3f + 0.01f * (float) i : juce::jmin (30.0f, 0.37f + (float) ((round * 7 + i * 5) % 31));
        }
        line.writeBlock (block, n);

        const auto* fixed = line.spanAhead (250);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (fixed[i], value (written + i - 250)) << "round " << round << ", sample " << i;

        for (int tap : { 31, 100, 300 })
        {
            line.readModulatedAhead (tap, shift, out, n);
            for (int i = 0; i < n; ++i)
            {
                // Before the i-th write: the samples written floor(x) and floor(x) + 1 ago.
                const auto x = (float) tap - shift[i];
                const auto whole = (int) x;
                const auto a = value (written + i - whole);
                const auto b = value (written + i - whole - 1);
                ASSERT_EQ (out[i], a + (x - (float) whole) * (b - a)) << "round " << round << ", tap " << tap << ", sample " << i;
            }
        }
        line.finishBlock();
        written += n;
    }
    EXPECT_GT (written, 3 * 512);
}

TEST (PlateReverb, TankOutputsDifferAndFirstArrivalsFollowTheTaps)
{
    Plate plate;
    plate.prepare (48000.0, 512);
    plate.diffuser.setPreDelay (0.00001f);
    plate.diffuser.reset();
    plate.tank.setModulation (0.5f, 0.0f);

    auto b = impulse (2, 8192);
    plate.run (b, 512);

    // The modulated all-passes pass -g x at once, so each output's first arrival is its
    // earliest line tap: left B 263, right A 353.
    EXPECT_EQ (firstArrival (b, 0), 263);
    EXPECT_EQ (firstArrival (b, 1), 353);

    double diff = 0.0;
    for (int i = 0; i < b.getNumSamples(); ++i)
        diff += std::abs (b.getSample (0, i) - b.getSample (1, i));
    EXPECT_GT (diff, 0.1);
}

TEST (PlateReverb, TailAtMaximumDecayNeverGrows)
{
    Plate plate;
    const double rate = 48000.0;
    plate.prepare (rate, 512);
    plate.tank.setDecay (0.999999f);
    plate.tank.setDamping (0.00001f);
    plate.tank.setModulation (2.0f, 1.0f);
    plate.tank.prepare (dsptest::spec (rate, 512)); // settings at their targets from the start
    EXPECT_NEAR (plate.tank.getDecayTarget(), 0.9995f, 1.0e-4f);

    auto b = impulse (2, (int) rate * 12);
    plate.run (b, 512);
    ASSERT_TRUE (dsptest::allFinite (b));

    const int window = (int) rate;
    double previous = dsptest::rms (b, 0, window, window) + dsptest::rms (b, 1, window, window);
    for (int w = 2; w < 12; ++w)
    {
        const double now = dsptest::rms (b, 0, w * window, window) + dsptest::rms (b, 1, w * window, window);
        EXPECT_LE (now, previous * 1.02) << "second " << w;
        previous = now;
    }
    EXPECT_GT (previous, 0.0); // still ringing: decay this long is meant to
}

TEST (PlateReverb, DampingFollowsTheSettingAfterReprepare)
{
    DattoroTank tank;
    tank.prepare (dsptest::spec (48000.0, 512));
    tank.setDamping (0.999999f);
    juce::AudioBuffer<float> b (2, 512);
    b.clear();
    for (int i = 0; i < 40; ++i)
    {
        juce::dsp::AudioBlock<float> block (b);
        tank.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
    EXPECT_NEAR (tank.getDampingCutoff(), 2000.0f, 1.0f);

    tank.prepare (dsptest::spec (48000.0, 256));
    tank.setDamping (0.999999f);
    EXPECT_NEAR (tank.getDampingCutoff(), 2000.0f, 1.0f);

    tank.setDamping (0.00001f);
    tank.prepare (dsptest::spec (44100.0, 256));
    EXPECT_NEAR (tank.getDampingCutoff(), 14000.0f, 2.0f);
}

TEST (PlateReverb, OutputStaysFiniteAcrossRatesAndBlockSizes)
{
    for (double rate : { 22050.0, 24000.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (int blockSize : { 1, 64, 8192 })
        {
            Plate plate;
            plate.prepare (rate, blockSize);
            plate.diffuser.setPreDelay (0.3f);
            plate.tank.setDecay (0.999999f);
            plate.tank.setDamping (0.00001f);
            plate.tank.setModulation (5.0f, 1.0f);

            juce::AudioBuffer<float> b (2, (int) (rate * 0.5));
            juce::Random random (42);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < b.getNumSamples(); ++i)
                    b.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

            plate.run (b, blockSize);
            ASSERT_TRUE (dsptest::allFinite (b)) << rate << " Hz, block " << blockSize;
            EXPECT_LT (dsptest::peak (b, 0, 0, b.getNumSamples()), 20.0f) << rate << " Hz, block " << blockSize;
            EXPECT_LT (plate.diffuser.getBandLimit(), 0.49f * (float) rate + 0.01f);
        }
    }
}

} // namespace test_plate_reverb

/*
 * Drives the compressor insert and its core with constant signals and checks gain, meter and
 * control values against figures worked out by hand. Constant input makes the steady output a
 * direct reading of the static curve, and an input of 1.0 makes each output sample equal to the
 * gain applied to it. The order in most tests is prepare, then a scratch block for the insert,
 * then repeated setParameters calls so that the gliding controls settle, and only then a reading.
 * Two last groups check the meter path and that earlier settings leave no trace.
 */
#include <gtest/gtest.h>

#include "dsp/CompressorFx.h"
#include "DspTestTools.h"

namespace test_unit_compressor
{

namespace
{
    // Control positions, not dB or ratio values: the mapping test ties 0.4890 to about -20 dB and
    // 0.665 to about 4:1. The expected levels in the other tests are worked out from those two
    // figures, so a change to either constant means recomputing them.
    constexpr float thresholdMinus20 = 0.4890f;
    constexpr float ratio4 = 0.665f;

    // Keeps the reported values in call order, so a test can count the updates as well as read
    // them. An empty list after a call shows that this call cleared the meter.
    struct RecordingSink : CompressorMeterSink
    {
        std::vector<float> levels;
        std::vector<float> reductions;
        // Not zeroed by clearMeter, so clears can still be counted after the lists have been
        // emptied.
        int clears = 0;

        void pushLevel (float level) noexcept override { levels.push_back (level); }
        void setGainReduction (float reduction) noexcept override { reductions.push_back (reduction); }
        void clearMeter() noexcept override
        {
            ++clears;
            levels.clear();
            reductions.clear();
        }
    };

    juce::AudioBuffer<float> constant (float left, float right, int n)
    {
        juce::AudioBuffer<float> b (2, n);
        juce::FloatVectorOperations::fill (b.getWritePointer (0), left, n);
        juce::FloatVectorOperations::fill (b.getWritePointer (1), right, n);
        return b;
    }

    /** Steady output level in dB of a constant input through the insert. */
    double steadyOutputDb (CompressorSettings s, float left, float right, double sr = 48000.0)
    {
        CompressorFx fx (nullptr, 0);
        // The AudioBlock handed over below is only a view of this buffer, so the buffer has to
        // stay alive while the insert processes. Its 512 samples match the prepared block size.
        juce::AudioBuffer<float> scratch (2, 512);
        fx.prepare (dsptest::spec (sr, 512));
        fx.setCoreScratchBlock (juce::dsp::AudioBlock<float> (scratch));

        // One second of signal, so that the control glide and the attack have settled when the
        // last sample is read. At 48000 Hz this makes 94 blocks, the last one of 384 samples.
        auto buffer = constant (left, right, (int) sr);
        dsptest::processInBlocks (buffer, 512,
                                  [&] (juce::dsp::AudioBlock<float>& b)
                                  {
                                      // Set before each block because the controls advance by one
                                      // step per call; one call before the loop would leave them
                                      // part of the way.
                                      fx.setParameters (s);
                                      fx.process (juce::dsp::ProcessContextReplacing<float> (b));
                                  });
        // The louder channel counts, by magnitude, so negative inputs and sources on one side can
        // be compared with the same expected level.
        const float out = juce::jmax (std::abs (buffer.getSample (0, (int) sr - 1)), std::abs (buffer.getSample (1, (int) sr - 1)));
        return juce::Decibels::gainToDecibels (out, -200.0f);
    }
}

TEST (UnitCompressor, ControlMappingsMatchTheDefaults)
{
    ZvCompressor core;
    core.prepare (dsptest::spec (48000.0, 256));
    // Repeated calls let the glide run out before the getters are read.
    for (int i = 0; i < 200; ++i)
        core.setParameters (0.8728f, 0.552f, 0.15f, 0.43f);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (core.getThresholdGain()), 0.0f, 0.02f);
    EXPECT_NEAR (core.getRatio(), 3.0f, 0.01f);

    for (int i = 0; i < 200; ++i)
        core.setParameters (thresholdMinus20, ratio4, 0.15f, 0.43f);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (core.getThresholdGain()), -20.0f, 0.02f);
    EXPECT_NEAR (core.getRatio(), 4.0f, 0.02f);
}

TEST (UnitCompressor, StaticCurveIsAHardKnee)
{
    // Threshold -20 dB, ratio 4:1: above the threshold the output rises 1 dB per 4 dB of input.
    CompressorSettings s;
    s.threshold = thresholdMinus20;
    s.ratio = ratio4;

    struct Case
    {
        // Above the threshold the output is T + (in - T) / R. For -12 dB that is -20 + 8 / 4 = -18
        // dB, for -6 dB it is -20 + 14 / 4 = -16.5 dB. The inputs -30 and -24 dB lie below the
        // threshold and come out unchanged.
        double inDb, outDb;
    };
    for (auto c : { Case { -30.0, -30.0 }, Case { -24.0, -24.0 }, Case { -12.0, -18.0 }, Case { -6.0, -16.5 }, Case { 0.0, -15.0 } })
    {
        const float level = juce::Decibels::decibelsToGain ((float) c.inDb);
        EXPECT_NEAR (steadyOutputDb (s, level, level), c.outDb, 0.1) << "input " << c.inDb << " dB";
    }

    // Ratio control 0 is 1:1: no compression even far above the threshold.
    s.ratio = 0.0f;
    // 0.9 is about -0.9 dB, some 19 dB above the threshold, so any ratio other than 1:1 would show
    // clearly here.
    EXPECT_NEAR (steadyOutputDb (s, 0.9f, 0.9f), juce::Decibels::gainToDecibels (0.9), 0.02);
}

TEST (UnitCompressor, DetectorFollowsTheLargerMagnitudeOfEitherChannel)
{
    EXPECT_FLOAT_EQ (ZvCompressor::detectorValue (-0.9f, 0.1f), 0.9f);
    EXPECT_FLOAT_EQ (ZvCompressor::detectorValue (0.2f, -0.3f), 0.3f);

    // The louder channel is at 0.5 in each case below, which is -6 dB, so the expected -16.5 dB is
    // the same point as in the static curve.
    CompressorSettings s;
    s.threshold = thresholdMinus20;
    s.ratio = ratio4;
    // A negative level, and a source panned to one side, compress as much as a positive centre one.
    EXPECT_NEAR (steadyOutputDb (s, -0.5f, -0.5f), -16.5, 0.1);
    EXPECT_NEAR (steadyOutputDb (s, -0.5f, 0.1f), -16.5, 0.1);
    // With the left channel silent, a detector that read only the left one would leave the right
    // at -6 dB.
    EXPECT_NEAR (steadyOutputDb (s, 0.0f, -0.5f), -16.5, 0.1);

    // A mono block is detected from its one channel.
    ZvCompressor core;
    // The third argument makes this a one-channel spec, matching the mono buffer below.
    core.prepare (dsptest::spec (48000.0, 512, 1));
    for (int i = 0; i < 100; ++i)
        core.setParameters (thresholdMinus20, ratio4, 0.15f, 0.43f);
    juce::AudioBuffer<float> mono (1, 48000);
    juce::FloatVectorOperations::fill (mono.getWritePointer (0), -0.5f, 48000);
    dsptest::processInBlocks (mono, 512,
                              [&] (juce::dsp::AudioBlock<float>& b) { core.process (juce::dsp::ProcessContextReplacing<float> (b)); });
    EXPECT_NEAR (juce::Decibels::gainToDecibels (std::abs (mono.getSample (0, 47999))), -16.5f, 0.1f);
}

TEST (UnitCompressor, AttackCoversTwoThirdsOfTheStepInTheAttackTime)
{
    // Default attack 0.15 is 15.9 ms. A step far above the threshold: after that time the gain
    // has moved 63.3 % of the way to its target.
    const double sr = 48000.0;
    ZvCompressor core;
    core.prepare (dsptest::spec (sr, 8192));
    // Ratio control 1.0 gives 10:1, which places the target gain far below unity and makes the
    // movement easy to measure.
    for (int i = 0; i < 100; ++i)
        core.setParameters (thresholdMinus20, 1.0f, 0.15f, 0.43f);

    // 0.0159 * 48000 = 763.2, rounded to 763 samples; the gain is then read at index 762, the
    // 763rd sample.
    const int attackSamples = (int) std::round (0.0159 * sr);
    auto buffer = constant (1.0f, 1.0f, 4096);
    // The whole buffer goes through as one block, so the block peak and block maximum gain read
    // afterwards cover the step from its first sample.
    dsptest::processInBlocks (buffer, 4096,
                              [&] (juce::dsp::AudioBlock<float>& b) { core.process (juce::dsp::ProcessContextReplacing<float> (b)); });

    // With T = 0.1 and R = 10 this is 10^-0.9, about 0.126. The input is 1.0, so the output can be
    // compared with this gain directly.
    const float target = std::pow (10.0f, (1.0f / core.getRatio() - 1.0f)); // (1 / T)^(1/R - 1)
    const float g = buffer.getSample (0, attackSamples - 1);
    // The share of the way still to go. An exponential approach leaves 1/e, about 0.368, after one
    // time constant.
    EXPECT_NEAR ((g - target) / (1.0f - target), 0.367f, 0.01f);
    EXPECT_NEAR (core.getBlockInputPeak(), 1.0f, 1e-6f);
    // The first step is about 0.874 / 763 = 0.0011, which the tolerance of 0.002 has to admit.
    EXPECT_NEAR (core.getBlockMaximumGain(), 1.0f, 2e-3f); // the first sample already falls
}

TEST (UnitCompressor, AutoMakeUpAndMixLimits)
{
    struct Case
    {
        float threshold, ratio;
        bool autoMakeUp;
        float expected;
    };
    const Case cases[] = {
        { thresholdMinus20, ratio4, true, 3.75f }, // (1 - 1/4) / 0.1 / 2
        { 0.8728f, 0.552f, true, 1.0f },           // (1 - 1/3) / 1 / 2 is below 1
        { 0.0f, 1.0f, true, 20.0f },               // -60 dB, 10:1 is capped
        { thresholdMinus20, ratio4, false, 1.0f },
    };

    for (const auto& c : cases)
    {
        CompressorFx fx (nullptr, 0);
        fx.prepare (dsptest::spec (48000.0, 64));
        CompressorSettings s;
        s.threshold = c.threshold;
        s.ratio = c.ratio;
        s.autoMakeUp = c.autoMakeUp;
        for (int i = 0; i < 200; ++i)
            fx.setParameters (s);
        // The tolerance is one percent of the expected gain, since the cases span 1 to 20. The
        // capped case would otherwise reach (1 - 1/10) / 0.001 / 2 = 450.
        EXPECT_NEAR (fx.getOutputGainTarget(), c.expected, c.expected * 0.01f) << c.threshold << " " << c.ratio;
    }

    CompressorFx fx (nullptr, 0);
    fx.prepare (dsptest::spec (48000.0, 64));
    CompressorSettings s;
    s.mix = 0.0f;
    fx.setParameters (s);
    // The wet proportion stops just short of 0 and 1 at the ends of the mix control, and a single
    // setParameters call is enough to see it.
    EXPECT_FLOAT_EQ (fx.getWetProportion(), 1e-7f);
    s.mix = 1.0f;
    fx.setParameters (s);
    EXPECT_FLOAT_EQ (fx.getWetProportion(), 0.9999999f);
    s.outputGain = 1.0f;
    fx.setParameters (s);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (fx.getOutputGainTarget()), 12.0f, 1e-3f);
}

TEST (UnitCompressor, MeterFeed)
{
    // Declared before the insert, so it is destroyed after it; the insert is given only a pointer
    // to it.
    RecordingSink sink;
    CompressorFx fx (nullptr, 0);
    fx.setStepUnitRole (true);
    fx.setMeterSink (&sink);
    juce::AudioBuffer<float> scratch (2, 256);
    fx.prepare (dsptest::spec (48000.0, 256));
    fx.setCoreScratchBlock (juce::dsp::AudioBlock<float> (scratch));
    // Clearing has already happened by the end of the setup, and no level may be reported before
    // audio has been processed.
    EXPECT_GE (sink.clears, 1);
    EXPECT_TRUE (sink.levels.empty());

    CompressorSettings s;
    s.threshold = thresholdMinus20;
    s.ratio = ratio4;
    for (int i = 0; i < 100; ++i) // the controls glide one step per block over 1 ms
        fx.setParameters (s);
    // Nine blocks of 256 samples. The right channel has the larger magnitude, so the levels must
    // follow 0.8 and not 0.5.
    auto buffer = constant (0.5f, -0.8f, 256 * 9);
    dsptest::processInBlocks (buffer, 256,
                              [&] (juce::dsp::AudioBlock<float>& b)
                              {
                                  fx.setParameters (s);
                                  fx.process (juce::dsp::ProcessContextReplacing<float> (b));
                              });

    ASSERT_EQ (sink.levels.size(), 9u);
    // One level arrives per block, scaled by 0.65: 0.8 * 0.65 = 0.52.
    for (float level : sink.levels)
        EXPECT_NEAR (level, 0.8f * 0.65f, 1e-6f);

    // One gain-reduction update per 1024 samples: after blocks 1, 4 and 8.
    ASSERT_EQ (sink.reductions.size(), 3u);
    EXPECT_GT (sink.reductions.back(), 0.5f);

    fx.reset();
    EXPECT_TRUE (sink.levels.empty());
    EXPECT_TRUE (sink.reductions.empty());
}

TEST (UnitCompressor, MeterBufferKeepsAtMost513Values)
{
    CompressorMeterBuffer meter;
    // The values count upwards, so the last one kept tells which end was dropped: 599 must survive
    // while at least the 87 oldest go.
    for (int i = 0; i < 600; ++i)
        meter.pushLevel ((float) i);
    const auto levels = meter.copyLevels();
    ASSERT_FALSE (levels.empty());
    EXPECT_LE (levels.size(), 513u);
    EXPECT_EQ (levels.back(), 599.0f);

    meter.setGainReduction (0.25f);
    EXPECT_EQ (meter.getGainReduction(), 0.25f);
    meter.clearMeter();
    EXPECT_EQ (meter.getGainReduction(), 0.0f);
    EXPECT_TRUE (meter.copyLevels().empty());
}

TEST (UnitCompressor, ResetForcesThresholdAndRatioToBeRecomputed)
{
    ZvCompressor core;
    core.prepare (dsptest::spec (44100.0, 64));
    for (int i = 0; i < 100; ++i)
        core.setParameters (thresholdMinus20, ratio4, 0.15f, 0.43f);

    // Reset takes the threshold gain back to unity. If the core still took the controls as
    // unchanged afterwards, the next call would leave it there.
    core.reset();
    EXPECT_EQ (core.getThresholdGain(), 1.0f);
    // One call must be enough here: the threshold and ratio arrive at once after a reset instead
    // of gliding.
    core.setParameters (thresholdMinus20, ratio4, 0.15f, 0.43f); // unchanged controls
    EXPECT_NEAR (juce::Decibels::gainToDecibels (core.getThresholdGain()), -20.0f, 0.02f);
    EXPECT_NEAR (core.getRatio(), 4.0f, 0.02f);
}

TEST (UnitCompressor, EachSettingAppliesAfterSettingsThatStood)
{
    // Settings that stood for many blocks, then one of them moved: the insert must end where
    // one given the moved settings from the start ends, bit for bit (the same output of the burst
    // that follows), whichever setting it was.
    CompressorSettings base;
    base.threshold = thresholdMinus20;
    base.ratio = ratio4;
    using Change = void (*) (CompressorSettings&);
    // Each entry moves one setting away from the base, so a failure points to the setting whose
    // update was missed. The lambdas capture nothing and therefore convert to plain function
    // pointers.
    const Change changes[] = {
        [] (CompressorSettings& c) { c.autoMakeUp = true; }, [] (CompressorSettings& c) { c.mix = 0.4f; },
        [] (CompressorSettings& c) { c.outputGain = 0.8f; }, [] (CompressorSettings& c) { c.release = 0.9f; },
        [] (CompressorSettings& c) { c.attack = 0.7f; },     [] (CompressorSettings& c) { c.ratio = 0.9f; },
        [] (CompressorSettings& c) { c.threshold = 0.2f; },
    };
    const auto burst = [] (CompressorFx& fx, const CompressorSettings& s)
    {
        // Loud, then quiet: the attack acts on the first half and the release on the second.
        auto buffer = constant (0.9f, -0.7f, 4096);
        // 0.9 * 0.05 = 0.045 is about -27 dB, below the base threshold of -20 dB, so the gain
        // recovers in this half.
        buffer.applyGain (2048, 2048, 0.05f);
        dsptest::processInBlocks (buffer, 256,
                                  [&] (juce::dsp::AudioBlock<float>& b)
                                  {
                                      fx.setParameters (s);
                                      fx.process (juce::dsp::ProcessContextReplacing<float> (b));
                                  });
        return buffer;
    };

    for (size_t i = 0; i < std::size (changes); ++i)
    {
        // Adds the index into the changes to each failure message of this round.
        SCOPED_TRACE (i);
        auto moved = base;
        changes[i](moved);
        CompressorFx fx (nullptr, 0), fresh (nullptr, 0);
        // Each insert gets its own scratch memory, so neither can affect the other's result.
        juce::AudioBuffer<float> scratch (2, 256), freshScratch (2, 256);
        for (auto* f : { &fx, &fresh })
            f->prepare (dsptest::spec (48000.0, 256));
        fx.setCoreScratchBlock (juce::dsp::AudioBlock<float> (scratch));
        fresh.setCoreScratchBlock (juce::dsp::AudioBlock<float> (freshScratch));

        // Silent blocks carry both through the glides, so that both arrive where they settle.
        for (int b = 0; b < 200; ++b)
        {
            // Only the first insert sees the base settings; the fresh one stays untouched until
            // the moved settings arrive.
            fx.setParameters (base);
            fx.processSilence (2, 256);
        }
        // 200 blocks of 256 samples are a little over a second at 48000 Hz.
        for (int b = 0; b < 200; ++b)
            for (auto* f : { &fx, &fresh })
            {
                f->setParameters (moved);
                f->processSilence (2, 256);
            }
        // Exact equality is meant: a tolerance would hide a setting that stops just short of its
        // final value.
        EXPECT_EQ (fx.getOutputGainTarget(), fresh.getOutputGainTarget());
        EXPECT_EQ (fx.getWetProportion(), fresh.getWetProportion());
        const auto a = burst (fx, moved), b = burst (fresh, moved);
        EXPECT_EQ (dsptest::firstDifference (a, b), "");
    }
}

} // namespace test_unit_compressor

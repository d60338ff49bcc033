/*
 * Runs the clipper stage offline on generated sines and checks its low-pass, drive, dry/wet mix,
 * ceiling and stability. The fixture holds the four settings and a scratch buffer lent to the
 * stage; prepare hands over the format and the scratch, and blockFn then sets the parameters and
 * processes once per block. gainDb builds on these to turn one second of sine into a level change.
 * The first test works without the fixture, comparing two clippers that reach the same settings by
 * different routes.
 */
#include "dsp/ClipperFx.h"
#include "DspTestTools.h"

#include <gtest/gtest.h>

namespace test_master_clipper_stage
{

namespace
{
    struct ClipperFixture : ::testing::Test
    {
        juce::AudioBuffer<float> scratch { 2, 8192 };
        ClipperFx clipper;
        float mix = 1.0f, tone = 0.5f, drive = 0.0f;
        int type = 0;

        // Has to come before blockFn's function or gainDb processes anything. The scratch holds
        // 8192 samples per channel, which is also the largest block these tests prepare.
        void prepare (double rate, int blockSize = 512)
        {
            clipper.prepare (dsptest::spec (rate, blockSize));
            clipper.setCoreScratchBlock (juce::dsp::AudioBlock<float> (scratch));
        }

        // The lambda reads the fixture's fields when a block runs, so a test may change mix, tone,
        // drive or type after prepare. It keeps a pointer to the fixture and must not outlive it.
        dsptest::BlockFn blockFn()
        {
            return [this] (juce::dsp::AudioBlock<float>& block)
            {
                clipper.setParameters (mix, tone, drive, type);
                clipper.process (juce::dsp::ProcessContextReplacing<float> (block));
            };
        }

        // Compares only the second half of the run, so that glides and filter states have half a
        // second to settle; at 48000 Hz that is samples 24000 to 47999 of channel 0. The input
        // level is taken first because the buffer is processed in place.
        double gainDb (double rate, double hz, float amplitude = 0.25f)
        {
            const int n = (int) rate;
            auto b = dsptest::makeSine (2, n, rate, hz, amplitude);
            const auto in = dsptest::rms (b, 0, n / 2, n / 2);
            dsptest::processInBlocks (b, 512, blockFn());
            return juce::Decibels::gainToDecibels (dsptest::rms (b, 0, n / 2, n / 2) / in);
        }
    };
}

TEST (ClipperStage, EachSettingAppliesAfterSettingsThatStood)
{
    // Settings given twice a block for many blocks (as the master chain gives them), then one of
    // them moved: the stage must end as one given the moved settings from the start, bit for bit
    // on the burst that follows, whichever setting it was.
    struct Settings
    {
        float mix = 0.5f, tone = 0.5f, drive = 0.2f;
        int type = 0;
    };
    using Change = void (*) (Settings&);
    const Change changes[] = { [] (Settings& s) { s.mix = 0.9f; }, [] (Settings& s) { s.tone = 0.9f; },
                               [] (Settings& s) { s.drive = 0.8f; }, [] (Settings& s) { s.type = 1; } };
    const auto burst = [] (ClipperFx& c, const Settings& s)
    {
        auto b = dsptest::makeSine (2, 2048, 48000.0, 997.0, 0.9);
        dsptest::processInBlocks (b, 256,
                                  [&] (juce::dsp::AudioBlock<float>& block)
                                  {
                                      c.setParameters (s.mix, s.tone, s.drive, s.type);
                                      c.process (juce::dsp::ProcessContextReplacing<float> (block));
                                  });
        return b;
    };
    for (size_t i = 0; i < std::size (changes); ++i)
    {
        SCOPED_TRACE (i);
        Settings base, moved;
        changes[i](moved);
        ClipperFx clipper, fresh;
        juce::AudioBuffer<float> scratch (2, 256), freshScratch (2, 256);
        for (auto* c : { &clipper, &fresh })
            c->prepare (dsptest::spec (48000.0, 256));
        clipper.setCoreScratchBlock (juce::dsp::AudioBlock<float> (scratch));
        fresh.setCoreScratchBlock (juce::dsp::AudioBlock<float> (freshScratch));
        // Silent blocks carry both through the glides, so that both arrive where they settle;
        // the burst then shows every setting, the curve's type included.
        for (int block = 0; block < 50; ++block)
        {
            for (int twice = 0; twice < 2; ++twice)
                clipper.setParameters (base.mix, base.tone, base.drive, base.type);
            clipper.processSilence (2, 256);
        }
        // The clipper now leaves the base settings while the fresh one meets the moved ones for
        // the first time. Fifty blocks of 256 are 12800 samples, about 267 ms, for both to come to
        // rest.
        for (int block = 0; block < 50; ++block)
            for (auto* c : { &clipper, &fresh })
            {
                for (int twice = 0; twice < 2; ++twice)
                    c->setParameters (moved.mix, moved.tone, moved.drive, moved.type);
                c->processSilence (2, 256);
            }
        // Exact equality is meant: a glide that stopped short in one of the two shows here before
        // any audio is compared.
        EXPECT_EQ (clipper.getToneCutoff(), fresh.getToneCutoff());
        EXPECT_EQ (clipper.getWetProportion(), fresh.getWetProportion());
        const auto a = burst (clipper, moved), b = burst (fresh, moved);
        EXPECT_EQ (dsptest::firstDifference (a, b), "");
    }
}

TEST_F (ClipperFixture, ToneHalfPutsTheLowPassNear1449Hz)
{
    prepare (44100.0);
    // A low-pass is about 3 dB down at its cutoff. The cutoff itself is read after this call,
    // because setParameters first runs inside it.
    EXPECT_NEAR (gainDb (44100.0, 1449.0), -3.0, 0.3);
    EXPECT_NEAR (clipper.getToneCutoff(), 1449.0f, 5.0f);
    prepare (44100.0);
    EXPECT_NEAR (gainDb (44100.0, 60.0), 0.0, 0.1);
}

TEST_F (ClipperFixture, ToneOneOpensToTheUpperBound)
{
    tone = 1.0f;
    prepare (48000.0);
    // The result is dropped: the run is there to carry the cutoff up to its target.
    gainDb (48000.0, 1000.0);
    EXPECT_NEAR (clipper.getToneCutoff(), 21000.0f, 1.0f);
    EXPECT_NEAR (clipper.getToneUpperBound(), 21000.0f, 0.01f);
    // At 48000 Hz, 0.49 times the rate would be 23520, so 21000 is the limit; at 22050 Hz the same
    // factor gives 10804.5 and takes over.
    prepare (22050.0);
    EXPECT_NEAR (clipper.getToneUpperBound(), 0.49f * 22050.0f, 0.01f);
}

TEST_F (ClipperFixture, DriveAddsTwelveDecibelsBeforeTheCurve)
{
    tone = 1.0f;
    drive = 1.0f;
    type = 1; // soft clip: unity slope for small signals
    prepare (48000.0);
    // 12 dB is a factor of about 3.98, so 0.005 reaches the curve at about 0.02, still in its
    // straight part.
    EXPECT_NEAR (gainDb (48000.0, 200.0, 0.005f), 12.0, 0.2);
}

TEST_F (ClipperFixture, DryAndWetStayAlignedAtHalfMix)
{
    tone = 1.0f;
    mix = 0.5f; // wet proportion 0.3536 by the 1.5 power
    prepare (48000.0);
    // Wet and dry add in phase with square-root weights: 0.595 + 0.804 = 1.399, or about +2.9 dB.
    const float wet = std::pow (0.5f, 1.5f);
    const double expected = juce::Decibels::gainToDecibels (std::sqrt (wet) + std::sqrt (1.0f - wet));
    EXPECT_NEAR (gainDb (48000.0, 1000.0), expected, 0.2);
    // At 48000 Hz an 8 kHz sine has a period of six samples, so an offset of only three would put
    // the dry path in opposite phase.
    prepare (48000.0);
    // A dry path without the oversampler's delay would comb-cancel here.
    EXPECT_NEAR (gainDb (48000.0, 8000.0), expected, 1.5);
    EXPECT_EQ (clipper.getDryDelay(), (float) (int) clipper.getClip().getLatencyInSamples());
}

TEST_F (ClipperFixture, LoudInputIsHeldAtTheCeiling)
{
    tone = 1.0f;
    drive = 1.0f;
    prepare (48000.0);
    auto b = dsptest::makeSine (2, 48000, 48000.0, 100.0, 1.0f);
    dsptest::processInBlocks (b, 512, blockFn());
    // Full drive takes the sine to about 4 before the curve. The first 100 ms are left out, and
    // the lower bound makes sure that the output really reaches the ceiling and is not merely
    // quiet.
    EXPECT_LT (dsptest::peak (b, 0, 4800, 43200), 1.02f);
    EXPECT_GT (dsptest::peak (b, 0, 4800, 43200), 0.95f);
}

TEST_F (ClipperFixture, FiniteAcrossRatesAndBlockSizes)
{
    drive = 1.0f;
    tone = 0.0f;
    for (double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
        for (int blockSize : { 1, 8192 })
        {
            prepare (rate, blockSize);
            auto b = dsptest::makeSine (2, 16384, rate, 5000.0, 3.0f);
            dsptest::processInBlocks (b, blockSize, blockFn());
            ASSERT_TRUE (dsptest::allFinite (b)) << rate << " / " << blockSize;
        }
}

} // namespace test_master_clipper_stage

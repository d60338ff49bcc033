/*
 * Drives the reverb core directly with noise or impulses and checks gain, filter cutoffs,
 * pre-delay, ducking and the stability of the tail. A test edits the shared settings, calls
 * prepare to get a new core, then calls run, which hands the settings over again before every
 * block. A change made between two runs therefore reaches a core that is already playing. The side
 * chain is one block long, is repeated for every block and stays silent unless a test fills it.
 */
#include "dsp/CurveFilterHelpers.h"
#include "dsp/SendReverb.h"
#include "DspTestTools.h"

#include <gtest/gtest.h>

namespace test_send_reverb
{

namespace
{
    struct ReverbFixture : ::testing::Test
    {
        double rate = 48000.0;
        int blockSize = 512;
        std::unique_ptr<SendReverbCore> reverb;
        SendReverbSettings settings;
        juce::AudioBuffer<float> side;

        // Builds a new core, so no tail or smoothed value survives from an earlier case, while
        // `settings` keeps its values. The side chain is resized and cleared here: set `blockSize`
        // before this call and fill `side` after it.
        void prepare()
        {
            reverb = std::make_unique<SendReverbCore>();
            reverb->setSettings (settings);
            reverb->prepare (dsptest::spec (rate, blockSize));
            side.setSize (2, blockSize);
            side.clear();
        }

        void run (juce::AudioBuffer<float>& b)
        {
            dsptest::processInBlocks (b, blockSize,
                                      [this] (juce::dsp::AudioBlock<float>& block)
                                      {
                                          reverb->setSettings (settings);
                                          juce::dsp::AudioBlock<const float> sc (side);
                                          // The last block can be shorter than `blockSize`, so the
                                          // side chain is cut to the same length.
                                          reverb->processStepMode (block, sc.getSubBlock (0, block.getNumSamples()));
                                      });
        }

        juce::AudioBuffer<float> noise (int length, int seed = 3)
        {
            juce::AudioBuffer<float> b (2, length);
            juce::Random random (seed);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < length; ++i)
                    b.setSample (c, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
            return b;
        }
    };
}

TEST_F (ReverbFixture, OutputGainSettingScalesTheWetSignal)
{
    struct Case
    {
        float gain;
        double factor;
    };
    prepare();
    auto reference = noise (24000);
    run (reference);
    const auto referenceRms = dsptest::rms (reference, 0, 12000, 12000);

    // The factors are -12 dB and +12 dB: 10^(-12/20) = 0.2512 and 10^(12/20) = 3.981. The noise
    // has a fixed seed, so the gain is the only difference from the reference run.
    for (auto c : { Case { 0.0f, 0.2512 }, Case { 1.0f, 3.981 } })
    {
        settings.gain = c.gain;
        prepare();
        auto b = noise (24000);
        run (b);
        EXPECT_NEAR (dsptest::rms (b, 0, 12000, 12000) / referenceRms, c.factor, c.factor * 0.01) << c.gain;
        settings.gain = 0.5f;
    }
}

TEST_F (ReverbFixture, FiltersFollowTheirSettingsFromTheFirstBlock)
{
    settings.highPass = 0.1f; // the control's initial value: must still reach the filter
    prepare();
    EXPECT_NEAR (reverb->getHighPassCutoff(), 20.0f * std::pow (65.0f, 0.1f), 0.1f); // 30.4 Hz
    EXPECT_NEAR (reverb->getLowPassCutoff(), 300.0f * std::pow (20000.0f / 300.0f, 0.99f), 1.0f);

    settings.highPass = 1.0f;
    settings.lowPass = 1.0f;
    // One second of signal gives the cutoffs time to arrive at the settings changed after prepare.
    // The high-pass then ends at 20 x 65 = 1300 Hz.
    auto b = noise (48000);
    run (b);
    EXPECT_NEAR (reverb->getHighPassCutoff(), 1300.0f, 0.5f);
    EXPECT_NEAR (reverb->getLowPassCutoff(), 20000.0f, 2.0f);

    rate = 32000.0;
    prepare();
    auto c = noise (32000);
    run (c);
    // The setting asks for 20 kHz, which is above half of this sample rate, so the cutoff is held
    // at 0.49 x 32000 = 15680 Hz.
    EXPECT_NEAR (reverb->getLowPassCutoff(), 0.49f * 32000.0f, 1.0f);
}

TEST_F (ReverbFixture, PreDelayDelaysTheFirstArrival)
{
    settings.preDelay = 0.5f;
    settings.highPass = 0.0f;
    prepare();
    juce::AudioBuffer<float> b (2, 16000);
    b.clear();
    b.setSample (0, 0, 1.0f);
    b.setSample (1, 0, 1.0f);
    run (b);

    // Stays -1 when no sample passes the threshold, which then fails the lower bound below.
    int first = -1;
    for (int i = 0; i < b.getNumSamples() && first < 0; ++i)
        if (std::abs (b.getSample (0, i)) > 1.0e-4f)
            first = i;
    const int preDelay = (int) (exponentialCurve20f (0.5f) * 0.5f * (float) rate);
    // The first arrival may lie between 261 and 303 samples after the pre-delay.
    EXPECT_GE (first, preDelay + 263 - 2);
    EXPECT_LE (first, preDelay + 263 + 40);
}

TEST_F (ReverbFixture, DuckingStartsOneBlockLateAndSilencesTheReturn)
{
    prepare();
    auto warm = noise (48000);
    run (warm);

    settings.duckSensitivity = 1.0f;
    settings.duckRelease = 0.0f;
    juce::FloatVectorOperations::fill (side.getWritePointer (0), 0.5f, blockSize);
    juce::FloatVectorOperations::fill (side.getWritePointer (1), 0.5f, blockSize);

    // Exactly one block long, so it only sees the gain that was in force before the new
    // sensitivity took effect.
    auto firstBlock = noise (blockSize, 9);
    run (firstBlock);
    EXPECT_GT (dsptest::rms (firstBlock, 0, 0, blockSize), 0.01); // previous sensitivity 0

    auto later = noise (48000, 10);
    run (later);
    EXPECT_LT (dsptest::peak (later, 0, 24000, 24000), 1.0e-6f);
}

TEST_F (ReverbFixture, TailAtFullDecayNeverGrows)
{
    settings.decay = 1.0f;
    settings.damping = 0.0f;
    settings.modDepth = 1.0f;
    settings.modRate = 1.0f;
    prepare();
    juce::AudioBuffer<float> b (2, (int) rate * 10);
    b.clear();
    b.setSample (0, 0, 1.0f);
    b.setSample (1, 0, 1.0f);
    run (b);
    ASSERT_TRUE (dsptest::allFinite (b));

    // The loop starts at the third second, and the second one is its first reference. The opening
    // second is left out because it contains the onset.
    const int window = (int) rate;
    double previous = dsptest::rms (b, 0, window, window);
    for (int w = 2; w < 10; ++w)
    {
        const double now = dsptest::rms (b, 0, w * window, window);
        EXPECT_LE (now, previous * 1.05) << "second " << w;
        previous = now;
    }
}

TEST_F (ReverbFixture, FiniteAcrossRatesAndBlockSizes)
{
    // The values are positional and follow the member order of SendReverbSettings; reordering
    // those members would silently change what this test sets.
    settings = { 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.5f };
    for (double r : { 22050.0, 24000.0, 44100.0, 96000.0, 192000.0 })
        for (int bs : { 1, 8192 })
        {
            rate = r;
            blockSize = bs;
            prepare();
            // At 22050 Hz this is 11025 samples, so a block size of 8192 also exercises a short
            // final block of 2833.
            auto b = noise ((int) (r * 0.5));
            run (b);
            ASSERT_TRUE (dsptest::allFinite (b)) << r << " / " << bs;
            EXPECT_LT (dsptest::peak (b, 0, 0, b.getNumSamples()), 20.0f) << r << " / " << bs;
        }
}

} // namespace test_send_reverb

// The ladder-filter slot engine, which no slot builds: prepared and processed here as a slot
// would, and measured on its output.

#include "AllocationCounter.h"
#include "DspTestTools.h"
#include "dsp/ZvLadderEngine.h"
#include "engine/StepMode_StepFx.h"
#include "tests/support/TestWaits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace test_ladder_engine
{

namespace
{
    /** The engine on slot 0, pattern 0, with the slot's scratch blocks. */
    struct LadderRig
    {
        MasterData data { nullptr };
        std::unique_ptr<ZvLadderEngine> engine = std::make_unique<ZvLadderEngine> (0, &data);
        juce::AudioBuffer<float> scratch[2];
        StepFxSettingsRow& row = data.stepData.stepFxSettings[0][0];
        StepFxSlotState& state = data.stepData.stepFxSlotStates[0];

        LadderRig (double rate, int maxBlock)
        {
            data.stepData.playingPattern = 0;
            prepare (rate, maxBlock);
        }

        void prepare (double rate, int maxBlock)
        {
            for (auto& s : scratch)
                s.setSize (2, maxBlock);
            engine->prepare ({ rate, (juce::uint32) maxBlock, 2 });
            engine->setScratchBlocks (juce::dsp::AudioBlock<float> (scratch[0]), juce::dsp::AudioBlock<float> (scratch[1]));
        }

        void setSettings (float cutoff, float resonance, float drive)
        {
            row.params[0] = cutoff;
            row.params[1] = resonance;
            row.params[2] = drive;
        }

        /** The slot on or off from the first sample of the next block. */
        void setOn (bool on)
        {
            state.stepOn = on;
            state.sampleOffset = 0;
        }

        /** The buffer through the engine in blocks; no new step after the first one. */
        void render (juce::AudioBuffer<float>& b, int block)
        {
            dsptest::processInBlocks (b, block,
                                      [this] (juce::dsp::AudioBlock<float>& x)
                                      {
                                          engine->process (juce::dsp::ProcessContextReplacing<float> (x));
                                          state.sampleOffset = -1;
                                      });
        }
    };

    /** Different noise on each channel. */
    juce::AudioBuffer<float> noise (int n, float level, int seed)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> b (2, n);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                b.setSample (c, i, level * (random.nextFloat() * 2.0f - 1.0f));
        return b;
    }

    /** The frequency of the largest of 1/48-octave bands over lo..hi Hz, in samples from..end of a
        channel (a DFT at each band centre under a Hann window). */
    double peakFrequency (const juce::AudioBuffer<float>& b, int channel, int from, double rate, double lo, double hi)
    {
        const auto n = b.getNumSamples() - from;
        std::vector<double> windowed ((size_t) n);
        for (int i = 0; i < n; ++i)
            windowed[(size_t) i] =
                (double) b.getSample (channel, from + i) * (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (n - 1)));

        double best = 0.0, bestHz = 0.0;
        for (double hz = lo; hz <= hi; hz *= std::pow (2.0, 1.0 / 48.0))
        {
            const auto turn = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / rate);
            std::complex<double> phasor (1.0, 0.0), sum;
            for (const auto x : windowed)
            {
                sum += x * phasor;
                phasor *= turn;
            }
            if (std::abs (sum) > best)
            {
                best = std::abs (sum);
                bestHz = hz;
            }
        }
        return bestHz;
    }

}

TEST (LadderEngine, EveryRateAndBlockSizeGivesFiniteOutputThroughPrepareProcessAndReset)
{
    juce::Random random (23);
    for (const auto rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        for (const auto blockSize : { 1, 2, 3, 64, 511, 4096 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (blockSize));
            LadderRig rig (rate, blockSize);
            const auto blocks = juce::jmax (6, 16384 / blockSize);
            juce::AudioBuffer<float> b (2, blockSize);
            for (int k = 0; k < blocks; ++k)
            {
                if (k % 5 == 0)
                {
                    // Settings beyond 0..1 too, the slot switched at any offset, beyond the block.
                    rig.setSettings (random.nextFloat() * 4.0f - 1.5f, random.nextFloat() * 4.0f - 1.5f, random.nextFloat() * 4.0f - 1.5f);
                    rig.state.stepOn = random.nextBool();
                    rig.state.sampleOffset = random.nextInt ({ -1, blockSize + 8 });
                    rig.data.stepData.playingPattern = random.nextInt ({ -3, 40 });
                }
                if (k == blocks / 2)
                    rig.engine->reset();
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                        b.setSample (c, i, random.nextFloat() * 4.0f - 2.0f);
                rig.render (b, blockSize);
                ASSERT_TRUE (dsptest::allFinite (b)) << "block " << k;
            }
        }
}

TEST (LadderEngine, WithTheSlotOffTheOutputIsTheInputDelayedByTheReportedLatency)
{
    for (const auto rate : { 44100.0, 96000.0, 192000.0 })
        for (const auto blockSize : { 1, 512 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (blockSize));
            LadderRig rig (rate, blockSize);
            rig.setSettings (0.3f, 0.95f, 1.0f); // a resonant, driven filter: none of it may sound
            rig.setOn (false);

            // The latency is the oversampler's, truncated.
            juce::dsp::Oversampling<float> same (2);
            same.addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, 0.06f, -70.0f, 0.075f, -60.0f);
            const auto latency = rig.engine->getLatencyInSamples();
            EXPECT_EQ (latency, (int) same.getLatencyInSamples());
            ASSERT_GT (latency, 0);

            const auto input = noise (8192, 0.8f, 3);
            auto output = input;
            rig.render (output, blockSize);

            // After the slot's 0.5 ms gain ramp from the first block, sample for sample.
            const auto settled = (int) std::ceil (rate * 0.0005) + latency + 1;
            for (int c = 0; c < 2; ++c)
                for (int i = settled; i < output.getNumSamples(); ++i)
                    ASSERT_EQ (output.getSample (c, i), input.getSample (c, i - latency)) << "channel " << c << " at " << i;
        }
}

TEST (LadderEngine, AResonantLadderPeaksAtTheCutoffItsValueNames)
{
    // The ladder runs at twice the host rate: its coefficients must be made for that rate, or
    // the peak lands an octave away from the cutoff the value names.
    struct Case
    {
        double rate;
        float cutoff;
    };
    for (const auto& c : { Case { 44100.0, 0.4f }, Case { 48000.0, 0.6f }, Case { 96000.0, 0.5f }, Case { 192000.0, 0.4f } })
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, cutoff " + juce::String (c.cutoff));
        LadderRig rig (c.rate, 512);
        rig.setSettings (c.cutoff, 0.9f, 0.0f);
        rig.setOn (true);
        EXPECT_EQ (rig.engine->getFilterRate(), 2.0 * c.rate);

        const auto named = (double) rig.engine->cutoffAt (c.cutoff);
        const auto n = (int) (c.rate * 0.75);
        auto b = noise (n, 0.05f, 9);
        rig.render (b, 512);
        ASSERT_TRUE (dsptest::allFinite (b));

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto peak = peakFrequency (b, ch, n / 3, c.rate, named / 4.0, named * 4.0);
            EXPECT_NEAR (std::log2 (peak / named), 0.0, 1.0 / 6.0)
                << "channel " << ch << ": peak at " << peak << " Hz, the value names " << named << " Hz";
        }
    }
}

TEST (LadderEngine, ChangedSettingsRaiseANoticeThatTheMessageThreadTakes)
{
    LadderRig rig (48000.0, 256);
    rig.setSettings (0.5f, 0.5f, 0.5f);
    auto b = noise (256, 0.5f, 4);
    rig.render (b, 256);
    ASSERT_TRUE (testwait::pumpUntil ([&] { return ! rig.engine->isChangeNoticePending(); }, "the timer to take the first notice"));

    // The same settings again: no notice. Another cutoff: a notice, taken by the timer.
    rig.render (b, 256);
    EXPECT_FALSE (rig.engine->isChangeNoticePending());
    rig.row.params[0] = 0.25f;
    rig.render (b, 256);
    EXPECT_TRUE (rig.engine->isChangeNoticePending());
    EXPECT_TRUE (
        testwait::pumpUntil ([&] { return ! rig.engine->isChangeNoticePending(); }, "the timer to take the notice of the new cutoff"));
}

TEST (LadderEngine, ProcessAndResetAllocateNothing)
{
    LadderRig rig (48000.0, 512);
    rig.setSettings (0.5f, 0.8f, 0.5f);
    rig.setOn (true);
    auto b = noise (512, 0.5f, 6);
    rig.render (b, 512);

    alloccount::start();
    for (int k = 0; k < 200; ++k)
    {
        rig.row.params[0] = (float) (k % 10) * 0.1f; // a new cutoff, and a change notice, every block
        rig.state.stepOn = k % 3 != 0;
        rig.state.sampleOffset = k % 7 == 0 ? 100 : -1;
        juce::dsp::AudioBlock<float> block (b);
        rig.engine->process (juce::dsp::ProcessContextReplacing<float> (block));
        if (k % 50 == 0)
            rig.engine->reset();
    }
    EXPECT_EQ (alloccount::stop(), 0u);
}

TEST (LadderEngine, ABlockOfOneSampleStartsTheSlotsRampsAtItsOnlySample)
{
    // An offset beyond a one-sample block is taken as 0: the ramps move from that sample on.
    LadderRig rig (48000.0, 1);
    juce::AudioBuffer<float> b (2, 1);
    b.clear();
    rig.render (b, 1);
    ASSERT_EQ (rig.engine->getEngageGain(), 0.0f);

    rig.state.stepOn = true;
    rig.state.sampleOffset = 7;
    juce::dsp::AudioBlock<float> one (b);
    rig.engine->process (juce::dsp::ProcessContextReplacing<float> (one));
    EXPECT_GT (rig.engine->getEngageGain(), 0.0f);
}

TEST (LadderEngine, OnceItsRampHasSettledTheDriveSetsTheInputGainWithinItsBounds)
{
    // Drive 0 and 1 (and values beyond them) are held inside 1e-5 .. 0.999999: gains 1.00004 and
    // 4.999996 once the drive ramp has settled.
    struct Case
    {
        float drive, gain;
    };
    for (const auto& c : { Case { 0.0f, 1.00004f }, Case { -3.0f, 1.00004f }, Case { 1.0f, 4.999996f }, Case { 7.0f, 4.999996f } })
    {
        SCOPED_TRACE (juce::String (c.drive));
        LadderRig rig (48000.0, 256);
        rig.setSettings (0.5f, 0.5f, c.drive);
        rig.setOn (true);
        auto b = noise (4096, 0.1f, 5);
        rig.render (b, 256);
        EXPECT_NEAR (rig.engine->getFilter().inputGain, c.gain, 2.0e-6f);
    }
}

TEST (LadderEngine, NoSlotBuildsIt)
{
    MasterData data (nullptr);
    for (int effectCase = -1; effectCase <= 20; ++effectCase)
    {
        auto engine = createSlotEngine (effectCase, 0, &data);
        EXPECT_EQ (dynamic_cast<ZvLadderEngine*> (engine.get()), nullptr) << "case " << effectCase;
    }
}

} // namespace test_ladder_engine

/*
 * Runs test signals through the master chain of EQ, compressor and clipper and checks what comes
 * out: gain, peaks, bit-exact pass-through, metering and allocations. Settings go in by parameter
 * id through MasterData, whose records the chain works from, so a test can change them before or
 * between runs. The usual order is to set values, prepare for a rate and block size, then process
 * a buffer in place. The fixture's chain uses the step-mode record; one test adds a second chain
 * on the grid record.
 */
#include <gtest/gtest.h>

#include "engine/MasterChain.h"
#include "AllocationCounter.h"
#include "ChainTestTools.h"

namespace test_master_chain
{

namespace
{
    using namespace chaintest;

    // Normalised parameter values, named after the frequency, threshold in dB and ratio they stand
    // for.
    constexpr float mid1kHz = 0.5663f;
    constexpr float thresholdMinus20 = 0.4890f;
    constexpr float ratio4 = 0.665f;

    // googletest builds a new fixture for each test, so settings and stage states do not pass from
    // one test to the next.
    struct MasterChainFixture : ::testing::Test
    {
        // The order of these three members matters: the chain is built from a pointer to the data
        // and a block that refers to the scratch memory without owning it. Both must exist before
        // the chain and outlive it.
        std::unique_ptr<MasterData> data = makeData();
        juce::AudioBuffer<float> scratch { 6, 8192 };
        MasterChain chain { data.get(), juce::dsp::AudioBlock<float> (scratch), true };

        CompMeterRecord& settings() { return data->stepData.masterChain; }

        void set (const char* id, float value) { data->hostParameterChanged (id, value); }

        void prepare (double sr = 48000.0, int block = 512) { chain.prepare (dsptest::spec (sr, block)); }

        // The returned function holds the chain by reference, so the chain must outlive it.
        dsptest::BlockFn processor (MasterChain& c)
        {
            return [&c] (juce::dsp::AudioBlock<float>& b) { c.process (b); };
        }

        /** Every stage given settings that would show, all switched off. */
        void setExtremeSettings()
        {
            // The three switches, I_A_a, I_B_a and I_C_a, are not touched here; a test turns on
            // the ones it needs afterwards.
            set ("I_A_c", 1.0f); // mid gain +12 dB
            set ("I_A_f", mid1kHz);
            set ("I_B_b", thresholdMinus20);
            set ("I_B_c", ratio4);
            set ("I_C_b", 1.0f); // soft clip
            set ("I_C_c", 1.0f); // drive +12 dB
            set ("I_C_d", 1.0f); // tone fully open
        }

        /** Steady gain in dB of a sine through the chain, over the last quarter of 2 s. */
        double steadyGainDb (double frequency, float amplitude, double sr = 48000.0, int block = 512)
        {
            // The first 1.5 s let filters, envelopes and ramps settle. Rate and block size must be
            // the ones given to prepare.
            const int n = (int) (2 * sr);
            auto b = dsptest::makeSine (2, n, sr, frequency, amplitude);
            // Measured before processing, which overwrites the buffer.
            const auto inRms = dsptest::rms (b, 0, n * 3 / 4, n / 4);
            dsptest::processInBlocks (b, block, processor (chain));
            return juce::Decibels::gainToDecibels (dsptest::rms (b, 0, n * 3 / 4, n / 4) / inRms, -200.0);
        }
    };
}

TEST_F (MasterChainFixture, AllSwitchesOffPassesAudioBitExact)
{
    setExtremeSettings();

    for (const int channels : { 2, 6 })
    {
        prepare();
        // 5000 samples go through in one call although the chain is prepared for 512, in stereo
        // and with six channels.
        auto input = noise (channels, 5000, 0.9f);
        auto output = input;
        chain.process (output);
        EXPECT_TRUE (identical (input, output)) << channels << " channels";
    }
}

TEST_F (MasterChainFixture, EachStageActsOnlyWhenSwitchedOn)
{
    setExtremeSettings();

    // The loud figures follow from the 0.5 sine. Its peak of -6 dB lies 14 dB over the threshold;
    // at 4:1 3.5 dB of that remain, a gain of -10.5 dB. The clipper drives it to about 2.0, where
    // x / sqrt (x^2 + 1) gives an RMS of 0.74 against 0.354 at the input, or +6.5 dB. The EQ is
    // linear, so its gain is the same at both levels.
    struct Case
    {
        const char* switchId;
        double low, mid, loudMid;
    };
    // Expected gains in dB: a quiet sine at 100 Hz and 1 kHz, a loud sine at 1 kHz.
    const Case cases[] {
        { "I_A_a", 0.0, 12.0, 12.0 }, // EQ: the 1 kHz peak only
        { "I_B_a", 0.0, 0.0, -10.5 }, // compressor: only what passes -20 dB, at 4:1
        { "I_C_a", 12.0, 12.0, 6.5 }, // clipper: +12 dB drive, loud peaks held below 1
    };

    for (const auto& c : cases)
    {
        // Writes all three switches each time, so the stage of the previous case goes off again.
        for (const auto* id : { "I_A_a", "I_B_a", "I_C_a" })
            set (id, std::strcmp (id, c.switchId) == 0 ? 1.0f : 0.0f);

        prepare();
        EXPECT_NEAR (steadyGainDb (100.0, 0.01f), c.low, 1.5) << c.switchId;
        prepare();
        EXPECT_NEAR (steadyGainDb (1000.0, 0.01f), c.mid, 1.5) << c.switchId;
        prepare();
        EXPECT_NEAR (steadyGainDb (1000.0, 0.5f), c.loudMid, 2.5) << c.switchId;
    }
}

TEST_F (MasterChainFixture, ClipperHoldsDrivenPeaksBelowFullScale)
{
    setExtremeSettings();
    set ("I_C_a", 1.0f);
    prepare();

    auto b = dsptest::makeSine (2, 48000, 48000.0, 200.0, 0.5f);
    dsptest::processInBlocks (b, 512, processor (chain));
    const auto p = dsptest::peak (b, 0, 24000, 24000);
    EXPECT_LT (p, 0.97f); // x / sqrt (x^2 + 1) of 2.0 is 0.894
    // The lower bound shows that the peak is held by clipping and not just turned down.
    EXPECT_GT (p, 0.8f);
}

TEST_F (MasterChainFixture, ModeSelectsTheRecordAndTheMeterAlwaysGoesToTheMasterRecord)
{
    // Shares the scratch memory with the fixture's chain, which works because the two run one
    // after the other.
    MasterChain grid (data.get(), juce::dsp::AudioBlock<float> (scratch), false);
    EXPECT_EQ (grid.getSettingsRecord(), &data->gridMasterChain);
    EXPECT_EQ (chain.getSettingsRecord(), &data->stepData.masterChain);

    set ("I_B_a", 1.0f); // step-mode compressor on
    set ("I_B_b", thresholdMinus20);
    grid.prepare (dsptest::spec (48000.0, 512));
    prepare();

    auto input = dsptest::makeSine (2, 48000, 48000.0, 300.0, 0.8f);
    auto gridOut = input;
    dsptest::processInBlocks (gridOut, 512, processor (grid));
    // The compressor was switched on in the step record only, so the grid chain must still pass
    // the input unchanged.
    EXPECT_TRUE (identical (input, gridOut));

    // Both histories are emptied after the grid run, so what they hold below comes from the step
    // chain alone.
    data->gridMasterChain.levelHistory.clear();
    data->stepData.masterChain.levelHistory.clear();
    auto stepOut = input;
    dsptest::processInBlocks (stepOut, 512, processor (chain));
    EXPECT_FALSE (identical (input, stepOut));
    EXPECT_FALSE (data->gridMasterChain.levelHistory.empty());
    EXPECT_TRUE (data->stepData.masterChain.levelHistory.empty());

    // Processing only fills the history; publish makes the value in the record from it.
    chain.getMeterSink()->publish();
    EXPECT_GT ((float) data->gridMasterChain.historyValue.getValue(), 0.1f);
}

TEST_F (MasterChainFixture, CompressorSwitchedOnAgainContinuesFromItsState)
{
    set ("I_B_b", thresholdMinus20);
    set ("I_B_c", ratio4);
    prepare();
    auto loud = [] { return dsptest::makeSine (2, 48000, 48000.0, 500.0, 0.9f); };

    set ("I_B_a", 1.0f);
    auto warm = loud();
    dsptest::processInBlocks (warm, 512, processor (chain));

    set ("I_B_a", 0.0f);
    auto pause = loud();
    dsptest::processInBlocks (pause, 512, processor (chain));
    // While off, the compressor leaves the 0.9 peak alone.
    EXPECT_NEAR (dsptest::peak (pause, 0, 0, 48000), 0.9f, 1e-4f);

    set ("I_B_a", 1.0f);
    auto resumed = loud();
    dsptest::processInBlocks (resumed, 512, processor (chain));
    // Looks at 4 to 24 ms after the restart. A peak under 0.35 means over 8 dB of reduction is
    // already there, carried over from the warm run; a compressor starting from rest would have to
    // build it up first.
    EXPECT_LT (dsptest::peak (resumed, 0, 192, 960), 0.35f);
}

TEST_F (MasterChainFixture, EqTracksTheSampleRateAcrossReprepareAndReset)
{
    set ("I_A_a", 1.0f);
    set ("I_A_c", 1.0f);
    set ("I_A_f", mid1kHz);

    prepare (44100.0);
    EXPECT_NEAR (steadyGainDb (1000.0, 0.05f, 44100.0), 12.0, 1.0);

    // Same settings at a new rate: the peak stays at 1 kHz instead of moving with the ratio of
    // the rates (to 2.18 kHz).
    prepare (96000.0);
    const auto at1k = steadyGainDb (1000.0, 0.05f, 96000.0);
    const auto at2k = steadyGainDb (2177.0, 0.05f, 96000.0);
    EXPECT_NEAR (at1k, 12.0, 1.0);
    // 2177 Hz is 1000 * 96000 / 44100, where coefficients kept from the old rate would put the
    // peak.
    EXPECT_GT (at1k, at2k + 2.0);

    // No prepare follows, so the reset itself must keep the 96 kHz tuning.
    chain.reset();
    EXPECT_NEAR (steadyGainDb (1000.0, 0.05f, 96000.0), 12.0, 1.0);
}

TEST_F (MasterChainFixture, AllStagesOnStayFiniteAtEveryRateAndBlockSize)
{
    setExtremeSettings();
    set ("I_A_a", 1.0f);
    set ("I_B_a", 1.0f);
    set ("I_B_h", 1.0f);
    set ("I_C_a", 1.0f);

    for (const double sr : rates)
        for (const int block : blockSizes)
        {
            prepare (sr, block);
            // At least two blocks even at the largest size, so state carried between blocks is
            // covered too.
            auto b = noise (2, juce::jmax (8192, 2 * block), 1.0f);
            dsptest::processInBlocks (b, block, processor (chain));
            EXPECT_TRUE (dsptest::allFinite (b)) << sr << " / " << block;
            EXPECT_LT (dsptest::peak (b, 0, 0, b.getNumSamples()), 4.0f);
        }
}

TEST_F (MasterChainFixture, SteadyStateProcessingAllocatesNothing)
{
    setExtremeSettings();
    set ("I_A_a", 1.0f);
    set ("I_B_a", 1.0f);
    set ("I_C_a", 1.0f);
    prepare (48000.0, 512);

    const auto input = noise (2, 512, 0.5f);
    auto b = input;
    auto run = [&] (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            // Processing overwrites b, so the input is copied in afresh; otherwise each block
            // would run through the gains again and again.
            for (int c = 0; c < 2; ++c)
                b.copyFrom (c, 0, input, c, 0, 512);
            chain.process (b);
        }
    };
    // Whatever is set up on the first blocks happens before the counting starts.
    run (20);

    alloccount::start();
    // About 21 s of audio at 48 kHz. Nothing calls publish meanwhile, so the meter's history has
    // to get by without allocating as well.
    run (2000);
    EXPECT_EQ (alloccount::stop(), 0u);
}

} // namespace test_master_chain

#include <gtest/gtest.h>

#include "engine/StepMode_UnitFx.h"
#include "AllocationCounter.h"
#include "ChainTestTools.h"

#include <atomic>
#include <thread>

namespace test_unit_insert_chain
{

namespace
{
    using namespace chaintest;

    struct UnitChainFixture : ::testing::Test
    {
        std::unique_ptr<MasterData> data = makeData();
        StepMode_UnitFx chain { data.get(), 0 };

        SamplerFxData& fx (int pattern = 0) { return data->stepData.stepSampler.record (0, pattern).unitFx; }

        void prepare (double sr = 48000.0, int block = 512) { chain.prepare (dsptest::spec (sr, block)); }

        void render (juce::AudioBuffer<float>& buffer, int block = 512)
        {
            dsptest::processInBlocks (
                buffer, block, [this] (juce::dsp::AudioBlock<float>& b) { chain.process (juce::dsp::ProcessContextReplacing<float> (b)); });
        }

        /** Lo-fi at one bit with rounding: every sample it puts out is a multiple of 0.5. */
        void setCoarseLofi (int pattern = 0)
        {
            auto& f = fx (pattern);
            f.lofiOn = true;
            f.lofiInt = 2;
            f.lofi[1].baseValue = 0.0f; // bit depth
        }

        /** A strong tilt: +12 dB below the pivot, -12 dB above it. */
        void setStrongTilt (int pattern = 0)
        {
            auto& f = fx (pattern);
            f.tiltOn = true;
            f.tilt[1].baseValue = 0.0f;
        }

        void setHeavyDrive (int pattern = 0)
        {
            auto& f = fx (pattern);
            f.driveOn = true;
            f.drive[0].baseValue = 1.0f;
        }

        /** Share of samples in the second half that lie off the 0.5 grid. */
        static double offGridShare (const juce::AudioBuffer<float>& b)
        {
            int off = 0, total = 0;
            for (int c = 0; c < b.getNumChannels(); ++c)
                for (int i = b.getNumSamples() / 2; i < b.getNumSamples(); ++i, ++total)
                {
                    const auto x = b.getSample (c, i);
                    if (std::abs (x * 2.0f - std::round (x * 2.0f)) > 0.01f)
                        ++off;
                }
            return (double) off / total;
        }
    };
}

TEST_F (UnitChainFixture, EveryStageOffPassesAudioBitExact)
{
    // Extreme settings on stages that are switched off must not reach the audio.
    auto& f = fx();
    f.tilt[1].baseValue = 0.0f;
    f.drive[0].baseValue = 1.0f;
    f.lofi[1].baseValue = 0.0f;
    f.comp[0].baseValue = 0.1f;

    for (const int block : { 1, 64, 1000 })
    {
        prepare (48000.0, block);
        auto input = noise (2, 9000, 0.8f);
        auto output = input;
        render (output, block);
        EXPECT_TRUE (identical (input, output)) << "block " << block;
    }
}

TEST_F (UnitChainFixture, StageOrderDecidesWhichStageShapesTheOutput)
{
    setCoarseLofi();
    setStrongTilt();
    prepare();

    // Default order: tilt, compressor, lo-fi, drive. The lo-fi runs after the tilt, so the
    // output sits on its 0.5 grid.
    auto defaultOrder = dsptest::makeSine (2, 24000, 48000.0, 220.0, 0.9f);
    render (defaultOrder);
    EXPECT_LT (offGridShare (defaultOrder), 0.01);

    // Reversed: the tilt EQ runs last and moves the quantised samples off the grid.
    MasterData::applyEffectOrderText (fx(), "TB:4 3 2 1");
    EXPECT_EQ (fx().order.load()[0], 3);
    EXPECT_EQ (fx().order.load()[3], 0);

    auto reversed = dsptest::makeSine (2, 24000, 48000.0, 220.0, 0.9f);
    render (reversed);
    EXPECT_GT (offGridShare (reversed), 0.5);
}

TEST_F (UnitChainFixture, OrderTextsRunEachInsertOnceInTheDecodedOrder)
{
    // All four inserts on, each a transform that does not commute with the others. The chain's
    // output must equal the input passed through one single-insert chain after another in the
    // order the text gives: so every insert runs, once, in that place.
    using U = StepMode_UnitFx;
    auto switchOn = [] (SamplerFxData& f, int stage)
    {
        switch (stage)
        {
            case U::tiltStage:
                f.tiltOn = true;
                f.tilt[1].baseValue = 0.0f;
                break;
            case U::compressorStage:
                f.compOn = true;
                f.comp[0].baseValue = 0.4890f;
                f.comp[1].baseValue = 0.665f;
                break;
            case U::lofiStage:
                f.lofiOn = true;
                f.lofiInt = 2;
                f.lofi[1].baseValue = 0.0f;
                break;
            default:
                f.driveOn = true;
                f.drive[0].baseValue = 1.0f;
                break;
        }
    };

    auto renderThrough = [] (StepMode_UnitFx& c, juce::AudioBuffer<float>& b)
    {
        c.prepare (dsptest::spec (48000.0, 512));
        c.getLofi().getChain().get<1>().setNoiseSeed (7);
        dsptest::processInBlocks (b, 512,
                                  [&c] (juce::dsp::AudioBlock<float>& x) { c.process (juce::dsp::ProcessContextReplacing<float> (x)); });
    };

    auto input = dsptest::makeSine (2, 24000, 48000.0, 220.0, 0.6f);
    const auto hiss = noise (2, 24000, 0.2f, 5);
    for (int c = 0; c < 2; ++c)
        input.addFrom (c, 0, hiss, c, 0, 24000);

    auto oneAfterAnother = [&] (std::array<int, 4> stages)
    {
        auto b = input;
        for (const auto stage : stages)
        {
            auto single = makeData();
            switchOn (single->stepData.stepSampler.record (0, 0).unitFx, stage);
            StepMode_UnitFx chainOfOne (single.get(), 0);
            renderThrough (chainOfOne, b);
        }
        return b;
    };

    const std::array<int, 4> standard { U::tiltStage, U::compressorStage, U::lofiStage, U::driveStage };
    const std::array<int, 4> permuted { U::compressorStage, U::driveStage, U::tiltStage, U::lofiStage };
    ASSERT_GT (maxDifference (oneAfterAnother (standard), oneAfterAnother (permuted)), 0.05f) << "the inserts must tell the orders apart";

    struct Case
    {
        const char* text;
        std::array<int, 4> stages;
    };
    const Case cases[] {
        { "TB:2 4 1 3", permuted }, { "TB:3 3 3", standard }, { "TB:7 1 2 3", standard },
        { "TB:2", standard },       { "TB:", standard },      { "", standard },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        for (int stage = 0; stage < U::numStages; ++stage)
            switchOn (fx(), stage);
        MasterData::applyEffectOrderText (fx(), c.text);
        EXPECT_EQ (fx().orderText, c.text);

        StepMode_UnitFx fresh (data.get(), 0); // its inserts start from their defaults, as in each chain of one
        auto output = input;
        renderThrough (fresh, output);
        EXPECT_TRUE (identical (output, oneAfterAnother (c.stages)));
    }
}

TEST_F (UnitChainFixture, OrderCodesOutsideTheStagesAreSkippedAndRepeatsRunTwice)
{
    setHeavyDrive();
    // Only unknown codes: nothing runs even though the drive is on.
    fx().applyOrder ({ 7, 7, 7, 7 });
    prepare();
    auto input = noise (2, 4800, 0.5f);
    auto skipped = input;
    render (skipped);
    EXPECT_TRUE (identical (input, skipped));

    auto renderWithOrder = [&] (std::initializer_list<int> codes)
    {
        int order[4] {};
        int i = 0;
        for (auto c : codes)
            order[i++] = c;
        fx().applyOrder (order);
        prepare();
        auto b = dsptest::makeSine (2, 24000, 48000.0, 200.0, 0.3f);
        render (b);
        return b;
    };

    const auto once = renderWithOrder ({ 3, 9, -1, 5 });
    const auto twice = renderWithOrder ({ 3, 3, 9, 9 });

    // A second pass through the folding overdrive changes the waveform markedly.
    EXPECT_GT (maxDifference (once, twice, 12000), 0.05f);
}

TEST_F (UnitChainFixture, SettingsComeFromTheClampedPlayingPattern)
{
    setHeavyDrive (0);
    setHeavyDrive (31);
    prepare();

    struct Case
    {
        int playing;
        bool changed;
    };
    for (const auto& c : { Case { -1, true }, Case { 0, true }, Case { 5, false }, Case { 99, true } })
    {
        data->stepData.playingPattern = c.playing;
        auto input = noise (2, 2048, 0.4f);
        auto output = input;
        render (output);
        EXPECT_EQ (! identical (input, output), c.changed) << "playing pattern " << c.playing;
    }

    data->stepData.playingPattern = -1;
    EXPECT_EQ (chain.getSettingsPattern(), 0);
    data->stepData.playingPattern = 40;
    EXPECT_EQ (chain.getSettingsPattern(), 31);
}

TEST_F (UnitChainFixture, StageSwitchedOffKeepsItsStateAndResetTouchesOnlyTheTilt)
{
    auto& f = fx();
    f.comp[0].baseValue = 0.4890f; // -20 dB threshold
    f.comp[1].baseValue = 0.665f;  // about 4:1
    prepare();

    auto loud = [] { return dsptest::makeSine (2, 48000, 48000.0, 500.0, 0.9f); };

    // Build up gain reduction (the settings glide in over the first half second), then pause
    // the compressor and reset the chain.
    f.compOn = true;
    auto warm = loud();
    render (warm);

    f.compOn = false;
    auto paused = loud();
    auto pausedIn = paused;
    render (paused);
    EXPECT_TRUE (identical (paused, pausedIn));
    chain.reset();

    // Switched on again, it compresses from its first samples.
    f.compOn = true;
    auto resumed = loud();
    render (resumed);

    // A fresh chain starts from unity gain and needs its attack time to pull down.
    StepMode_UnitFx fresh (data.get(), 0);
    fresh.prepare (dsptest::spec (48000.0, 512));
    auto first = loud();
    dsptest::processInBlocks (first, 512,
                              [&] (juce::dsp::AudioBlock<float>& b) { fresh.process (juce::dsp::ProcessContextReplacing<float> (b)); });

    const auto resumedPeak = dsptest::peak (resumed, 0, 192, 960);
    const auto freshPeak = dsptest::peak (first, 0, 192, 960);
    EXPECT_LT (resumedPeak, 0.3f);
    EXPECT_GT (freshPeak, 0.8f);
}

TEST_F (UnitChainFixture, TiltSettingsHoldAcrossReprepareAtAnotherRate)
{
    setStrongTilt();

    for (const double sr : { 44100.0, 96000.0, 48000.0 })
    {
        prepare (sr, 256);
        auto fn = [this] (juce::dsp::AudioBlock<float>& b) { chain.process (juce::dsp::ProcessContextReplacing<float> (b)); };
        EXPECT_GT (dsptest::gainDbAt (sr, 60.0, 256, fn), 8.0) << sr;
        EXPECT_LT (dsptest::gainDbAt (sr, 10000.0, 256, fn), -8.0) << sr;
    }
}

TEST_F (UnitChainFixture, AllStagesOnStayFiniteAtEveryRateAndBlockSize)
{
    setStrongTilt();
    setCoarseLofi();
    setHeavyDrive();
    fx().compOn = true;
    fx().compFlag = true;

    for (const double sr : rates)
        for (const int block : blockSizes)
        {
            prepare (sr, block);
            auto b = noise (2, juce::jmax (8192, block * 2), 1.0f);
            render (b, block);
            EXPECT_TRUE (dsptest::allFinite (b)) << sr << " / " << block;
            EXPECT_LT (dsptest::peak (b, 0, 0, b.getNumSamples()), 20.0f);
        }
}

TEST_F (UnitChainFixture, SteadyStateProcessingAllocatesNothing)
{
    setStrongTilt();
    setCoarseLofi();
    setHeavyDrive();
    fx().compOn = true;
    prepare (48000.0, 512);

    const auto input = noise (2, 512, 0.5f);
    auto b = input;
    juce::dsp::AudioBlock<float> block (b);
    auto run = [&] (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            for (int c = 0; c < 2; ++c)
                b.copyFrom (c, 0, input, c, 0, 512);
            chain.process (juce::dsp::ProcessContextReplacing<float> (block));
        }
    };
    run (20);

    alloccount::start();
    run (2000);
    EXPECT_EQ (alloccount::stop(), 0u);
}

TEST_F (UnitChainFixture, CompressorMeterFillsTheUnitRecordWithoutWaitingForTheEditor)
{
    auto& f = fx();
    f.compOn = true;
    f.comp[0].baseValue = 0.4890f;
    prepare (48000.0, 256);

    auto& history = data->stepData.unitCompHistories[0];
    const auto room = history.capacity();
    EXPECT_GE (room, (size_t) RecordMeterSink::historyRoom);

    const auto sine = dsptest::makeSine (2, 256, 48000.0, 375.0, 0.9f);
    auto b = sine;
    juce::dsp::AudioBlock<float> block (b);
    for (int i = 0; i < 1500; ++i)
    {
        for (int c = 0; c < 2; ++c)
            b.copyFrom (c, 0, sine, c, 0, 256);
        chain.process (juce::dsp::ProcessContextReplacing<float> (block));
        ASSERT_LE (history.size(), (size_t) RecordMeterSink::historyRoom);
    }
    EXPECT_FALSE (history.empty());
    EXPECT_EQ (history.capacity(), room);

    // The gain reduction reaches the record's value on the message thread.
    ASSERT_NE (chain.getMeterSink(), nullptr);
    chain.getMeterSink()->publish();
    EXPECT_GT ((float) data->stepData.unitCompValues[0].getValue(), 0.1f);

    // While the editor holds the lock the level of the block is dropped, not waited for.
    history.clear();
    std::atomic<bool> held { false }, release { false };
    std::thread editor (
        [&]
        {
            const juce::SpinLock::ScopedLockType sl (data->stepData.lock);
            held = true;
            while (! release)
                std::this_thread::yield();
        });
    while (! held)
        std::this_thread::yield();

    chain.process (juce::dsp::ProcessContextReplacing<float> (block));
    release = true;
    editor.join();
    EXPECT_TRUE (history.empty());

    chain.process (juce::dsp::ProcessContextReplacing<float> (block));
    EXPECT_EQ (history.size(), 1u);
}

} // namespace test_unit_insert_chain

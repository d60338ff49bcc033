#include <gtest/gtest.h>

#include "engine/SendFX_Delay.h"
#include "AllocationCounter.h"
#include "ChainTestTools.h"

namespace test_send_delay_chain
{

namespace
{
    using namespace chaintest;

    /** A 10 ms Hann-windowed 1 kHz burst, peaking at sample `at`; both filters in the loop pass
        1 kHz practically unchanged, so echo peaks compare directly. */
    void addBurst (juce::AudioBuffer<float>& b, int channel, int at, float amplitude, double sr)
    {
        const int half = (int) (0.005 * sr);
        for (int i = -half; i <= half; ++i)
        {
            const auto w = 0.5 * (1.0 + std::cos (juce::MathConstants<double>::pi * i / half));
            const auto x = amplitude * w * std::cos (juce::MathConstants<double>::twoPi * 1000.0 * i / sr);
            b.addSample (channel, at + i, (float) x);
        }
    }

    struct Echo
    {
        int position;
        float value;
    };

    /** The largest sample of a channel within [from, to). */
    Echo findEcho (const juce::AudioBuffer<float>& b, int channel, int from, int to)
    {
        Echo e { from, 0.0f };
        for (int i = juce::jmax (0, from); i < juce::jmin (to, b.getNumSamples()); ++i)
            if (std::abs (b.getSample (channel, i)) > std::abs (e.value))
                e = { i, b.getSample (channel, i) };
        return e;
    }

    struct SendDelayFixture : ::testing::Test
    {
        std::unique_ptr<MasterData> data = makeData();
        SendFX_Delay delay { data.get(), true };
        double sr = 48000.0;
        int block = 512;

        void set (const char* id, float value) { data->hostParameterChanged (id, value); }

        void setSyncedDefaults()
        {
            set ("F_C_b", 1.0f); // sync on
            set ("F_C_c", 2.0f); // dotted
            set ("F_C_g", 4.0f); // 1/8
        }

        void prepare (double rate = 48000.0, int blockSize = 512)
        {
            sr = rate;
            block = blockSize;
            delay.prepare (dsptest::spec (sr, block));
        }

        /** Runs the send buffer through the delay, with the side chain when one is given. */
        void render (juce::AudioBuffer<float>& send, const juce::AudioBuffer<float>* side = nullptr)
        {
            chaintest::renderSend (delay, send, side, block);
        }

        /** Burst at `at` on the given channels of a buffer of `length` seconds, rendered. */
        juce::AudioBuffer<float> renderBurst (double seconds, int at, bool left = true, bool right = true, float amplitude = 0.1f)
        {
            juce::AudioBuffer<float> b (2, (int) (seconds * sr));
            b.clear();
            if (left)
                addBurst (b, 0, at, amplitude, sr);
            if (right)
                addBurst (b, 1, at, amplitude, sr);
            render (b);
            return b;
        }
    };
}

TEST_F (SendDelayFixture, SyncedDefaultsAt120BpmEchoEveryDottedEighthAtHalfLevelAlternatingInSign)
{
    setSyncedDefaults();
    prepare();

    // Let the input fade-in and the feedback ramp settle before the burst.
    const int at = 48000;
    auto b = renderBurst (3.0, at);

    constexpr int period = 18000; // 0.375 s at 48 kHz
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_LT (findEcho (b, ch, at + 1000, at + period - 1000).value, 1e-4f);

        Echo echoes[3];
        for (int k = 0; k < 3; ++k)
        {
            const int expected = at + (k + 1) * period;
            echoes[k] = findEcho (b, ch, expected - 2000, expected + 2000);
            EXPECT_NEAR (echoes[k].position, expected, 2) << "channel " << ch << " echo " << k;
        }

        EXPECT_NEAR (std::abs (echoes[0].value), 0.1f, 0.01f);
        EXPECT_NEAR (echoes[1].value / echoes[0].value, -0.5f, 0.02f);
        EXPECT_NEAR (echoes[2].value / echoes[1].value, -0.5f, 0.02f);
    }
}

TEST_F (SendDelayFixture, EchoTimesPerSideFollowSyncFreeTimeAndStereoOffset)
{
    struct Case
    {
        bool sync;
        int type;
        int index;
        float freeTime;
        float offset;
        double left, right;
    };
    const Case cases[] {
        { true, 0, 4, 0.5f, 0.5f, 0.25, 0.25 },          { true, 2, 4, 0.5f, 0.5f, 0.375, 0.375 },
        { true, 1, 4, 0.5f, 0.5f, 0.166667, 0.166667 },  { true, 0, 9, 0.5f, 0.5f, 2.0, 2.0 }, // index clamped to a whole note
        { false, 0, 4, 0.0f, 0.5f, 0.030134, 0.030134 }, { false, 0, 4, 1.0f, 0.5f, 1.0, 1.0 },
        { true, 0, 4, 0.5f, 0.0f, 0.25, 0.25 * 0.67 },   { true, 0, 4, 0.5f, 1.0f, 0.25, 0.25 * 1.3333334 },
    };

    set ("F_C_i", 0.0f); // no repeats

    for (const auto& c : cases)
    {
        set ("F_C_b", c.sync ? 1.0f : 0.0f);
        set ("F_C_c", (float) c.type);
        set ("F_C_g", (float) c.index);
        set ("F_C_f", c.freeTime);
        set ("F_C_h", c.offset);
        prepare();

        // After a prepare both sides start at the left time; give a right-hand offset time to
        // glide home before the burst.
        const int at = (int) (5.0 * sr);
        auto b = renderBurst (5.0 + c.right + 0.2, at);

        const int expectedLeft = at + (int) std::lround (c.left * sr);
        const int expectedRight = at + (int) std::lround (c.right * sr);
        EXPECT_NEAR (findEcho (b, 0, at + 400, b.getNumSamples()).position, expectedLeft, 2) << c.left;
        EXPECT_NEAR (findEcho (b, 1, at + 400, b.getNumSamples()).position, expectedRight, 2) << c.right;
    }
}

TEST_F (SendDelayFixture, TimeChangeWhilePlayingGlidesAllTheWayToTheNewTime)
{
    set ("F_C_b", 1.0f);
    set ("F_C_g", 7.0f); // a whole note: 2 s
    set ("F_C_i", 0.0f);
    prepare();

    juce::AudioBuffer<float> lead (2, 48000);
    lead.clear();
    render (lead);

    // Down to a quarter note (0.5 s) without a reset: the time glides over a few seconds and
    // must end on the new time, not short of it.
    set ("F_C_g", 5.0f);
    const int at = 8 * 48000;
    auto b = renderBurst (8.7, at);
    EXPECT_NEAR (findEcho (b, 0, at + 4800, b.getNumSamples()).position, at + 24000, 2);
}

TEST_F (SendDelayFixture, PingPongStartsLeftThenCrossesRightAndReturnsLeft)
{
    setSyncedDefaults();
    set ("F_C_d", 1.0f);
    prepare();

    const int at = 48000;
    constexpr int t = 18000;
    auto b = renderBurst (3.0, at);

    const auto left1 = findEcho (b, 0, at + t - 2000, at + t + 2000);
    const auto right1 = findEcho (b, 1, at + 2 * t - 2000, at + 2 * t + 2000);
    const auto left2 = findEcho (b, 0, at + 3 * t - 2000, at + 3 * t + 2000);

    EXPECT_NEAR (left1.position, at + t, 2);
    EXPECT_NEAR (right1.position, at + 2 * t, 2);
    EXPECT_NEAR (left2.position, at + 3 * t, 2);

    // Mono sum of both sides, then the right echo repeats the left one; the recirculation
    // returns to the left at half level and inverted.
    EXPECT_NEAR (std::abs (left1.value), 0.2f * 0.707f, 0.015f);
    EXPECT_NEAR (right1.value / left1.value, 1.0f, 0.02f);
    EXPECT_NEAR (left2.value / right1.value, -0.5f, 0.02f);

    EXPECT_LT (std::abs (findEcho (b, 1, at + t - 2000, at + t + 2000).value), 1e-4f);
    EXPECT_LT (std::abs (findEcho (b, 0, at + 2 * t - 2000, at + 2 * t + 2000).value), 1e-4f);
}

TEST_F (SendDelayFixture, DucksTheReturnAgainstTheDrySignalOnlyWhenSensitive)
{
    setSyncedDefaults();
    const int n = 96000;
    const auto tone = dsptest::makeSine (2, n, 48000.0, 500.0, 0.3f);
    const auto loudDry = dsptest::makeSine (2, n, 48000.0, 200.0, 0.5f);

    auto returnLevel = [&] (float sensitivity, bool withDry)
    {
        set ("F_C_o", sensitivity);
        prepare();
        auto b = tone;
        juce::AudioBuffer<float> quiet (2, n);
        quiet.clear();
        render (b, withDry ? &loudDry : &quiet);
        return dsptest::rms (b, 0, n / 2, n / 2);
    };

    const auto open = returnLevel (0.0f, true);
    EXPECT_GT (open, 0.1);
    EXPECT_NEAR (returnLevel (1.0f, false), open, open * 0.01);
    EXPECT_LT (returnLevel (1.0f, true), open * 0.001);
}

TEST_F (SendDelayFixture, FullFeedbackStaysBounded)
{
    set ("F_C_i", 1.0f);
    set ("F_C_l", 1.0f);
    prepare();

    auto b = noise (2, 48000 * 6, 1.0f);
    for (int c = 0; c < 2; ++c)
        b.clear (c, 48000, b.getNumSamples() - 48000);
    render (b);

    EXPECT_TRUE (dsptest::allFinite (b));
    EXPECT_LT (dsptest::peak (b, 0, 0, b.getNumSamples()), 2.5f);
    EXPECT_LT (dsptest::peak (b, 0, 5 * 48000, 48000), 2.5f);
}

TEST_F (SendDelayFixture, SlowTempoAfterTransportRestartGetsItsLineFromTheMessageThreadAndPlaysItsFullTime)
{
    set ("F_C_b", 1.0f);
    set ("F_C_c", 2.0f);
    set ("F_C_g", 7.0f); // dotted whole note
    set ("F_C_i", 0.0f);
    data->beatLength = 1.0f / 120.0f;
    prepare (22050.0);
    const auto capacity = delay.getCore().getLineCapacity();
    EXPECT_LT (capacity, 6 * 22050) << "the line holds what 120 BPM reaches (4.5 s), not the slowest tempo's";

    // The transport restarts at 40 BPM: the dotted whole note is 9 s, beyond the 4.5 s limit
    // of 120 BPM. The restart's reset allocates nothing; the first block asks for a longer line,
    // which the message thread's turn makes and the next block takes up.
    data->beatLength = 1.0f / 40.0f;
    alloccount::start();
    delay.reset();
    juce::AudioBuffer<float> silence (2, block);
    silence.clear();
    render (silence);
    EXPECT_EQ (alloccount::stop(), 0u);
    EXPECT_EQ (delay.getCore().getLineCapacity(), capacity);

    EXPECT_GE (delay.getCore().serviceMemory(), (int) (13.5 * 22050)) << "540 / 40 BPM = 13.5 s";
    delay.reset();
    const int at = 22050;
    auto b = renderBurst (10.5, at);
    EXPECT_GE (delay.getCore().getLineCapacity(), (int) (13.5 * 22050));
    EXPECT_NEAR (findEcho (b, 0, at + 1000, b.getNumSamples()).position, at + 9 * 22050, 2);
}

TEST_F (SendDelayFixture, SettingsHoldAcrossResetAndReprepare)
{
    setSyncedDefaults();
    set ("F_C_i", 0.0f);
    prepare();
    auto first = renderBurst (1.0, 4800);

    // A new time set while playing lands at once after the transport restart's reset.
    set ("F_C_c", 0.0f);
    delay.reset();
    auto afterReset = renderBurst (1.0, 4800);
    EXPECT_NEAR (findEcho (afterReset, 0, 6000, 48000).position, 4800 + 12000, 2);

    // At a new rate the time in seconds stays.
    prepare (96000.0, 256);
    auto afterPrepare = renderBurst (1.0, 9600);
    EXPECT_NEAR (findEcho (afterPrepare, 0, 12000, 96000).position, 9600 + 24000, 2);
}

TEST_F (SendDelayFixture, EachModePlaysTheLiveElementOfItsOwnRecords)
{
    SendFX_Delay grid (data.get(), false);
    EXPECT_EQ (delay.getSettingsRecord(), &data->stepData.sendFx[0]);
    EXPECT_EQ (grid.getSettingsRecord(), &data->gridSendFx[0]);

    // The grid parameters and another pattern's stored settings leave the step delay alone.
    set ("F_C_b", 1.0f);
    set ("F_C_c", 0.0f);
    set ("F_C_g", 4.0f);
    set ("F_C_i", 0.0f);
    set ("F_A_g", 7.0f);
    data->stepData.sendFx[3].delaySyncTime = 6;
    prepare();
    auto b = renderBurst (1.0, 4800);
    EXPECT_NEAR (findEcho (b, 0, 6000, b.getNumSamples()).position, 4800 + 12000, 2);
}

TEST_F (SendDelayFixture, EverythingOnStaysFiniteAtEveryRateAndBlockSize)
{
    setSyncedDefaults();
    for (const auto* id : { "F_C_d", "F_C_i", "F_C_l", "F_C_n" })
        set (id, 1.0f);
    set ("F_C_m", 0.7f);
    set ("F_C_o", 0.5f);
    set ("F_C_j", 0.5f);
    set ("F_C_k", 0.5f);

    for (const double rate : rates)
        for (const int bs : blockSizes)
        {
            prepare (rate, bs);
            auto b = noise (2, juce::jmax (16384, 2 * bs), 1.0f);
            const auto side = noise (2, b.getNumSamples(), 0.3f, 7);
            render (b, &side);
            EXPECT_TRUE (dsptest::allFinite (b)) << rate << " / " << bs;
        }
}

TEST_F (SendDelayFixture, SteadyStateProcessingAllocatesNothing)
{
    setSyncedDefaults();
    set ("F_C_d", 1.0f);
    set ("F_C_n", 1.0f);
    set ("F_C_o", 0.5f);
    prepare (48000.0, 512);

    auto b = noise (2, 512, 0.3f);
    const auto side = noise (2, 512, 0.3f, 3);
    juce::dsp::AudioBlock<float> blk (b);
    const juce::dsp::AudioBlock<const float> sc (side);
    for (int i = 0; i < 20; ++i)
        delay.processStepMode (blk, sc);

    alloccount::start();
    for (int i = 0; i < 2000; ++i)
        delay.processStepMode (blk, sc);
    EXPECT_EQ (alloccount::stop(), 0u);
}

} // namespace test_send_delay_chain

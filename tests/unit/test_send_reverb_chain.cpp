/*
 * Tests the reverb as the engine uses it: parameters are set by id on the master data, and the
 * effect reads them from its own settings record. Most tests set parameters, prepare, render an
 * impulse or noise in place and measure arrival time, energy or level. The effect keeps its tail
 * and smoothed values between renders, so prepare or reset comes before measurements that need a
 * fresh start. Other tests check that settings survive those two calls, that the two modes stay
 * separate and that steady processing does not allocate.
 */
#include <gtest/gtest.h>

#include "engine/SendFX_Reverb.h"
#include "AllocationCounter.h"
#include "ChainTestTools.h"

namespace test_send_reverb_chain
{

namespace
{
    using namespace chaintest;

    struct SendReverbFixture : ::testing::Test
    {
        // Must be declared before `reverb`, which receives this pointer in its constructor.
        // Members are built in declaration order and destroyed in reverse, so the data also
        // outlives the effect.
        std::unique_ptr<MasterData> data = makeData();
        SendFX_Reverb reverb { data.get(), true };
        double sr = 48000.0;
        int block = 512;

        void set (const char* id, float value) { data->hostParameterChanged (id, value); }

        void prepare (double rate = 48000.0, int blockSize = 512)
        {
            sr = rate;
            block = blockSize;
            reverb.prepare (dsptest::spec (sr, block));
        }

        void render (juce::AudioBuffer<float>& send, const juce::AudioBuffer<float>* side = nullptr)
        {
            chaintest::renderSend (reverb, send, side, block);
        }

        /** A unit impulse on both channels at `at` in a buffer of `seconds`, rendered. */
        juce::AudioBuffer<float> renderImpulse (double seconds, int at)
        {
            juce::AudioBuffer<float> b (2, (int) (seconds * sr));
            b.clear();
            b.setSample (0, at, 1.0f);
            b.setSample (1, at, 1.0f);
            render (b);
            return b;
        }

        /** First sample after `from` whose magnitude reaches 1 % of the channel's peak. */
        static int firstArrival (const juce::AudioBuffer<float>& b, int from)
        {
            // The threshold is relative to the peak, so the result does not depend on the output
            // level. In a silent buffer it becomes 0 and the very first sample matches, giving 0
            // rather than -1; callers therefore check that a plain arrival is greater than 0.
            const auto threshold = 0.01f * dsptest::peak (b, 0, from, b.getNumSamples() - from);
            for (int i = from; i < b.getNumSamples(); ++i)
                if (std::abs (b.getSample (0, i)) >= threshold)
                    return i - from;
            return -1;
        }

        // Sums the squares of both channels without dividing by the length, so only windows of
        // equal size can be compared. The range must lie inside the buffer.
        static double energy (const juce::AudioBuffer<float>& b, int start, int count)
        {
            double e = 0.0;
            for (int c = 0; c < 2; ++c)
                for (int i = start; i < start + count; ++i)
                    e += (double) b.getSample (c, i) * b.getSample (c, i);
            return e;
        }
    };
}

TEST_F (SendReverbFixture, PreDelayMovesTheFirstArrivalAndSurvivesResetAndReprepare)
{
    const int at = 4800; // after the pre-delay's glide
    prepare();
    // The delay that the reverb has with the initial settings. Subtracting it from later arrivals
    // leaves only the added pre-delay.
    const auto direct = firstArrival (renderImpulse (1.0, at), at);
    ASSERT_GT (direct, 0);

    set ("F_D_b", 1.0f); // the longest pre-delay: about half a second
    constexpr int longest = 23975;

    // Clears the tail of the previous render, which would otherwise be picked up as the first
    // arrival.
    reverb.reset();
    EXPECT_NEAR (firstArrival (renderImpulse (1.5, at), at) - direct, longest, 3);

    // A transport restart resets the reverb: the unchanged setting must still apply.
    reverb.reset();
    // With the impulse at sample 0 there is no time for a glide, so this passes only if reset puts
    // the pre-delay straight on its target.
    EXPECT_NEAR (firstArrival (renderImpulse (1.5, 0), 0) - direct, longest, 3);

    // And so after a host's re-prepare.
    prepare();
    EXPECT_NEAR (firstArrival (renderImpulse (1.5, 0), 0) - direct, longest, 3);
}

TEST_F (SendReverbFixture, TailNeverGrowsAtAnyRate)
{
    for (const float decay : { 0.3f, 1.0f })
    {
        set ("F_D_d", decay);
        set ("F_D_h", 1.0f); // full modulation depth

        for (const double rate : rates)
        {
            prepare (rate, 512);
            auto b = renderImpulse (6.0, 0);
            ASSERT_TRUE (dsptest::allFinite (b)) << rate;

            const int window = (int) (0.25 * rate);
            // Starts with the window from 0.25 to 0.5 s, leaving out the onset.
            double loudest = energy (b, window, window);
            for (int start = 2 * window; start + window <= b.getNumSamples(); start += window)
            {
                const auto e = energy (b, start, window);
                // Each window may exceed the loudest one so far by 10 %, which leaves room for
                // fluctuation from the modulation. The small constant keeps the comparison
                // meaningful once the energy is close to zero.
                EXPECT_LE (e, loudest * 1.1 + 1e-12) << "decay " << decay << " at " << rate << ", " << start / rate << " s";
                loudest = juce::jmax (loudest, e);
            }

            // The limit above would still accept a tail that holds its level, so the last quarter
            // second must also be weaker than the first one measured.
            EXPECT_LT (energy (b, b.getNumSamples() - window, window), energy (b, window, window)) << rate;
        }
    }
}

TEST_F (SendReverbFixture, ShortDecayDiesAway)
{
    prepare();
    auto b = renderImpulse (3.0, 0);
    EXPECT_GT (energy (b, 4800, 24000), 1e-3);
    // Compares 2.5 to 3.0 s with 0.1 to 0.6 s. An energy ratio of 1e-4 is a drop of 40 dB.
    EXPECT_LT (energy (b, 120000, 24000), energy (b, 4800, 24000) * 1e-4);
}

TEST_F (SendReverbFixture, OutputGainSpansMinus12ToPlus12Decibels)
{
    auto level = [this] (float gain)
    {
        set ("F_D_i", gain);
        prepare();
        auto b = noise (2, 48000, 0.2f);
        render (b);
        return dsptest::rms (b, 0, 24000, 24000);
    };

    // The middle setting is the 0 dB reference. The check after it ensures that the ratios below
    // are not divided by near silence.
    const auto unity = level (0.5f);
    ASSERT_GT (unity, 1e-3);
    EXPECT_NEAR (level (0.0f) / unity, 0.2512, 0.005);
    EXPECT_NEAR (level (1.0f) / unity, 3.981, 0.05);
}

TEST_F (SendReverbFixture, DucksAgainstTheDrySignalOnlyWhenSensitive)
{
    const int n = 96000;
    const auto send = noise (2, n, 0.2f);
    const auto loudDry = dsptest::makeSine (2, n, 48000.0, 200.0, 0.5f);
    juce::AudioBuffer<float> quiet (2, n);
    quiet.clear();

    auto returnLevel = [&] (float sensitivity, const juce::AudioBuffer<float>& side)
    {
        set ("F_D_j", sensitivity);
        prepare();
        // Rendering overwrites its buffer, so each run gets its own copy of the same input.
        auto b = send;
        render (b, &side);
        return dsptest::rms (b, 0, n / 2, n / 2);
    };

    // The three runs separate the two conditions: a loud dry signal without sensitivity and full
    // sensitivity with a silent one both leave the return open. Only the two together push it down
    // by more than 60 dB.
    const auto open = returnLevel (0.0f, loudDry);
    EXPECT_GT (open, 1e-3);
    EXPECT_NEAR (returnLevel (1.0f, quiet), open, open * 0.01);
    EXPECT_LT (returnLevel (1.0f, loudDry), open * 0.001);
}

TEST_F (SendReverbFixture, DampingHoldsAcrossReprepare)
{
    // Share of the tail's energy in its sample-to-sample differences: high for a bright tail.
    auto brightness = [this] (double rate)
    {
        prepare (rate, 512);
        const int at = (int) (0.5 * rate); // after the damping's glide
        auto b = renderImpulse (1.5, at);
        // Skips the first 0.2 s after the impulse, so the measurement covers the tail and not the
        // early response. It also keeps the index `i - 1` below valid.
        const int from = at + (int) (0.2 * rate);
        double diff = 0.0;
        for (int i = from; i < b.getNumSamples(); ++i)
        {
            const auto d = b.getSample (0, i) - b.getSample (0, i - 1);
            diff += (double) d * d;
        }
        return diff / energy (b, from, b.getNumSamples() - from);
    };

    set ("F_D_c", 0.0f);
    const auto bright = brightness (48000.0);

    set ("F_D_c", 1.0f);
    const auto dark = brightness (48000.0);
    EXPECT_LT (dark, 0.5 * bright);

    // A second prepare with the setting unchanged keeps the dark tail.
    EXPECT_NEAR (brightness (48000.0), dark, dark * 0.05);
    // The measure depends on the rate, since samples further apart differ more for the same sound.
    // The result is therefore held against half the bright value and not against `dark` with its 5
    // % margin.
    EXPECT_LT (brightness (44100.0), 0.5 * bright);
}

TEST_F (SendReverbFixture, EachModePlaysTheLiveElementOfItsOwnRecords)
{
    SendFX_Reverb grid (data.get(), false);
    // The constructor flag selects the record: true plays the first step-mode element, false the
    // first grid element.
    EXPECT_EQ (reverb.getSettingsRecord(), &data->stepData.sendFx[0]);
    EXPECT_EQ (grid.getSettingsRecord(), &data->gridSendFx[0]);

    // A grid-mode gain of -12 dB must not reach the step-mode reverb.
    prepare();
    // Both renders use the same generated noise and start from a fresh prepare, so a leak of the
    // grid gain would show as a level far outside the 2 % margin.
    auto reference = noise (2, 24000, 0.2f);
    render (reference);

    set ("F_B_i", 0.0f);
    prepare();
    auto b = noise (2, 24000, 0.2f);
    render (b);
    const auto ref = dsptest::rms (reference, 0, 12000, 12000);
    EXPECT_NEAR (dsptest::rms (b, 0, 12000, 12000), ref, ref * 0.02);
}

TEST_F (SendReverbFixture, EverythingOnStaysFiniteAtEveryRateAndBlockSize)
{
    for (const auto* id : { "F_D_b", "F_D_d", "F_D_g", "F_D_h", "F_D_i" })
        set (id, 1.0f);
    set ("F_D_e", 0.5f);
    set ("F_D_f", 0.5f);
    set ("F_D_j", 0.5f);

    for (const double rate : rates)
        for (const int bs : blockSizes)
        {
            prepare (rate, bs);
            // At least two full blocks for every size: a block of 512 gets 16384 samples, while
            // one of 16384 would get 32768.
            auto b = noise (2, juce::jmax (16384, 2 * bs), 1.0f);
            const auto side = noise (2, b.getNumSamples(), 0.3f, 5);
            render (b, &side);
            EXPECT_TRUE (dsptest::allFinite (b)) << rate << " / " << bs;
            EXPECT_LT (dsptest::peak (b, 0, 0, b.getNumSamples()), 50.0f) << rate << " / " << bs;
        }
}

TEST_F (SendReverbFixture, SteadyStateProcessingAllocatesNothing)
{
    set ("F_D_h", 1.0f);
    set ("F_D_j", 0.5f);
    prepare (48000.0, 512);

    auto b = noise (2, 512, 0.3f);
    const auto side = noise (2, 512, 0.3f, 3);
    juce::dsp::AudioBlock<float> blk (b);
    const juce::dsp::AudioBlock<const float> sc (side);
    // These first blocks run before counting starts, so one-time work after prepare is not
    // counted. The buffers are created earlier for the same reason, as making them allocates.
    for (int i = 0; i < 20; ++i)
        reverb.processStepMode (blk, sc);

    alloccount::start();
    // The same block is processed in place again and again, so each call takes the previous output
    // as its input.
    for (int i = 0; i < 2000; ++i)
        reverb.processStepMode (blk, sc);
    EXPECT_EQ (alloccount::stop(), 0u);
}

} // namespace test_send_reverb_chain

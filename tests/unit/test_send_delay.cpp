#include "dsp/SendDelay.h"
#include "dsp/VectorClones.h"
#include "dsp/VectorMath.h"
#include "DspTestTools.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace test_send_delay
{

namespace
{
    struct DelayFixture : ::testing::Test
    {
        double rate = 48000.0;
        int blockSize = 512;
        std::unique_ptr<SendDelayCore> delay;
        SendDelaySettings settings;
        juce::AudioBuffer<float> side;

        DelayFixture()
        {
            settings.feedback = 0.0f;
            settings.modDepth = 0.0f;
        }

        void prepare (double warmSeconds = 1.5)
        {
            delay = std::make_unique<SendDelayCore>();
            delay->setSettings (settings);
            delay->prepare (dsptest::spec (rate, blockSize));
            delay->reset();
            side.setSize (2, blockSize);
            side.clear();
            // Let the input fade-in and the per-block control glides reach their targets.
            juce::AudioBuffer<float> silence (2, blockSize);
            for (int i = 0; i < (int) (warmSeconds * rate) / blockSize; ++i)
            {
                silence.clear();
                run (silence);
            }
        }

        void run (juce::AudioBuffer<float>& b)
        {
            dsptest::processInBlocks (b, blockSize,
                                      [this] (juce::dsp::AudioBlock<float>& block)
                                      {
                                          delay->setSettings (settings);
                                          juce::dsp::AudioBlock<const float> sc (side);
                                          delay->processStepMode (block, sc.getSubBlock (0, block.getNumSamples()));
                                      });
        }

        juce::AudioBuffer<float> impulseResponse (int length, float amplitude = 0.01f, bool bothChannels = true)
        {
            juce::AudioBuffer<float> b (2, length);
            b.clear();
            b.setSample (0, 0, amplitude);
            if (bothChannels)
                b.setSample (1, 0, amplitude);
            run (b);
            return b;
        }

        static int peakIndex (const juce::AudioBuffer<float>& b, int channel, int from, int to)
        {
            int best = from;
            for (int i = from; i < to; ++i)
                if (std::abs (b.getSample (channel, i)) > std::abs (b.getSample (channel, best)))
                    best = i;
            return best;
        }

        static double sumAround (const juce::AudioBuffer<float>& b, int channel, int centre, int halfWidth = 24)
        {
            double s = 0.0;
            for (int i = centre - halfWidth; i <= centre + halfWidth; ++i)
                s += b.getSample (channel, i);
            return s;
        }
    };
}

TEST_F (DelayFixture, LowPassTopFollowsTheRateItWasPreparedAtLast)
{
    // The low pass's range ends below the Nyquist frequency of the rate prepared last, also
    // when the same line was prepared at a higher rate before.
    settings.lowPass = 1.0f;
    settings.highPass = 0.0f;
    prepare();
    const auto top48 = delay->getLowPassCutoff();
    rate = 16000.0;
    delay->prepare (dsptest::spec (rate, blockSize));
    delay->reset();
    juce::AudioBuffer<float> silence (2, blockSize);
    for (int i = 0; i < (int) (1.5 * rate) / blockSize; ++i)
    {
        silence.clear();
        run (silence);
    }
    EXPECT_GT (top48, 19000.0f);
    EXPECT_NEAR (delay->getLowPassCutoff(), 0.49f * 16000.0f, 1.0f);
    EXPECT_NEAR (delay->getHighPassCutoff(), SendDelayCore::highPassRange[0], 0.1f);
}

TEST_F (DelayFixture, LongestDelayFollowsTheRateItWasPreparedAtLast)
{
    // A line prepared again at another rate, at the same tempo, reaches as far as one prepared
    // at that rate alone, and asks for the same memory.
    prepare (0.1);
    const auto longest48 = delay->getMaximumDelaySamples();
    const auto reused = std::move (delay);
    rate = 16000.0;
    prepare (0.1);
    reused->prepare (dsptest::spec (rate, blockSize));
    reused->reset();
    juce::AudioBuffer<float> b (2, blockSize);
    juce::dsp::AudioBlock<const float> sc (side);
    for (auto* d : { reused.get(), delay.get() })
    {
        b.clear();
        juce::dsp::AudioBlock<float> block (b);
        d->setSettings (settings);
        d->processStepMode (block, sc);
    }
    EXPECT_GT (longest48, 4.0f * 48000.0f);
    EXPECT_EQ (reused->getMaximumDelaySamples(), delay->getMaximumDelaySamples());
    EXPECT_EQ (reused->serviceMemory(), delay->serviceMemory());
}

TEST_F (DelayFixture, FreeTimeEchoArrivesAtTheMappedTime)
{
    settings.freeTime = 0.5f; // 173.21 ms
    prepare();
    auto b = impulseResponse (12000);
    const int expected = (int) std::lround (0.17321 * rate);
    EXPECT_NEAR (peakIndex (b, 0, 0, 12000), expected, 1);
    EXPECT_NEAR (peakIndex (b, 1, 0, 12000), expected, 1);
    EXPECT_NEAR (delay->getLeftTime(), 0.17321f, 1.0e-4f);
}

TEST_F (DelayFixture, SyncedTimesFollowTheTempo)
{
    struct Case
    {
        int index, type;
        float seconds;
    };
    settings.sync = true;
    for (auto c : { Case { 4, 0, 0.25f }, Case { 4, 2, 0.375f }, Case { 4, 1, 0.16667f }, Case { 9, 0, 2.0f } })
    {
        settings.syncIndex = c.index;
        settings.syncType = c.type;
        prepare();
        EXPECT_NEAR (delay->getLeftTime(), c.seconds, 1.0e-4f) << c.index << "/" << c.type;
    }

    settings.syncIndex = 4;
    settings.syncType = 0;
    prepare();
    auto b = impulseResponse (14000);
    EXPECT_NEAR (peakIndex (b, 0, 0, 14000), 12000, 1);
}

TEST_F (DelayFixture, LongSyncedTimeFollowsATempoChangeOnceTheLongerLineArrives)
{
    settings.sync = true;
    settings.syncIndex = 7;
    settings.syncType = 2; // dotted whole note
    prepare();             // at 120 BPM: 3 s, within the 4.5 s the line holds
    const auto capacity = delay->getLineCapacity();
    EXPECT_GE (capacity, (int) (4.5 * rate));
    EXPECT_LT (capacity, (int) (6.0 * rate));

    // At 30 BPM the note is 12 s: the time follows at once, the reads stay within the line
    // until the message thread's turn has made it long enough; a reset keeps what it got.
    settings.tempoReciprocal = 1.0f / 30.0f;
    juce::AudioBuffer<float> b (2, blockSize);
    b.clear();
    run (b);
    EXPECT_NEAR (delay->getLeftTime(), 12.0f, 1.0e-3f);
    EXPECT_LE (delay->getMaximumDelaySamples(), (float) capacity);
    EXPECT_GE (delay->serviceMemory(), (int) (18.0 * rate));
    delay->reset();
    b.clear();
    run (b);
    EXPECT_GE (delay->getMaximumDelaySamples(), (float) (18.0 * rate - 16.0));
}

TEST_F (DelayFixture, StereoOffsetScalesTheRightTime)
{
    struct Case
    {
        float offset, factor;
    };
    settings.freeTime = 0.3f;
    for (auto c : { Case { 0.5f, 1.0f }, Case { 0.0f, 0.67f }, Case { 1.0f, 1.33333f } })
    {
        settings.timeOffset = c.offset;
        prepare (8.0); // the right side glides from the left time to its own (0.35 Hz one-pole)
        auto b = impulseResponse (16000);
        const auto left = peakIndex (b, 0, 0, 16000);
        const auto right = peakIndex (b, 1, 0, 16000);
        EXPECT_NEAR ((double) right / left, c.factor, 0.002) << c.offset;
    }
}

TEST_F (DelayFixture, FeedbackRepeatsAlternateInSignAtTheSetRatio)
{
    settings.freeTime = 0.2f;
    settings.feedback = 0.5f; // loop gain 0.6
    prepare();

    // A 1 kHz burst, where the loop's 20 Hz high-pass and 20 kHz low-pass are transparent;
    // each repeat is projected on the one before to get a signed ratio.
    const int burst = 480;
    juce::AudioBuffer<float> b (2, 40000);
    b.clear();
    for (int i = 0; i < burst; ++i)
    {
        const auto w = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) burst);
        b.setSample (0, i, 0.01f * w * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * (float) i / (float) rate));
    }
    run (b);

    const int t = (int) std::lround (delay->getLeftTime() * rate);
    auto projection = [&b] (int a, int c, int len)
    {
        double ab = 0.0, aa = 0.0;
        for (int i = 0; i < len; ++i)
        {
            ab += (double) b.getSample (0, a + i) * b.getSample (0, c + i);
            aa += (double) b.getSample (0, a + i) * b.getSample (0, a + i);
        }
        return ab / aa;
    };
    EXPECT_NEAR (projection (t, 2 * t, burst + 64), -0.6, 0.01);
    EXPECT_NEAR (projection (2 * t, 3 * t, burst + 64), -0.6, 0.01);
}

TEST_F (DelayFixture, PingPongAlternatesSides)
{
    settings.freeTime = 0.2f;
    settings.pingPong = true;
    settings.feedback = 0.5f;
    prepare();
    auto b = impulseResponse (30000);
    const int t = (int) std::lround (delay->getLeftTime() * rate);

    EXPECT_NEAR (peakIndex (b, 0, 0, t + t / 2), t, 1);                     // left after the left time
    EXPECT_LT (dsptest::peak (b, 1, 0, t + t / 2), 1.0e-6f);                // nothing on the right yet
    EXPECT_NEAR (peakIndex (b, 1, t + t / 2, 2 * t + t / 2), 2 * t, 1);     // right a right time later
    EXPECT_NEAR (peakIndex (b, 0, 2 * t + t / 2, 3 * t + t / 2), 3 * t, 3); // back to the left
    EXPECT_LT (sumAround (b, 0, 3 * t) * sumAround (b, 0, t), 0.0);         // sign flipped by the loop
    EXPECT_NEAR (sumAround (b, 0, t), 0.01 * 2 * 0.707 * 1.028, 0.002);     // mono sum of both inputs
}

TEST_F (DelayFixture, DuckingSilencesTheReturnUnderALoudDrySignal)
{
    settings.freeTime = 0.2f;
    settings.duckSensitivity = 1.0f;
    settings.duckRelease = 0.0f;
    prepare();
    juce::FloatVectorOperations::fill (side.getWritePointer (0), 0.5f, blockSize);
    juce::FloatVectorOperations::fill (side.getWritePointer (1), 0.5f, blockSize);
    juce::AudioBuffer<float> warm (2, 48000);
    warm.clear();
    run (warm);
    auto ducked = impulseResponse (12000, 0.5f);
    EXPECT_LT (dsptest::peak (ducked, 0, 0, 12000), 1.0e-6f);

    side.clear();
    settings.duckSensitivity = 0.0f;
    auto open = impulseResponse (12000, 0.5f);
    EXPECT_GT (dsptest::peak (open, 0, 0, 12000), 0.2f);
}

TEST_F (DelayFixture, FullFeedbackCannotRunAway)
{
    settings.freeTime = 0.05f;
    settings.feedback = 1.0f;
    settings.drive = 1.0f;
    prepare();
    juce::AudioBuffer<float> b (2, (int) rate * 4);
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    run (b);
    ASSERT_TRUE (dsptest::allFinite (b));
    EXPECT_LT (dsptest::peak (b, 0, 0, b.getNumSamples()), 4.0f);
}

TEST_F (DelayFixture, FiniteAcrossRatesAndBlockSizes)
{
    settings.pingPong = true;
    settings.feedback = 1.0f;
    settings.modDepth = 1.0f;
    settings.modRate = 1.0f;
    settings.duckSensitivity = 0.5f;
    for (double r : { 22050.0, 44100.0, 96000.0, 192000.0 })
        for (int bs : { 1, 8192 })
        {
            rate = r;
            blockSize = bs;
            prepare();
            auto b = dsptest::makeSine (2, 16384, rate, 3000.0, 1.0f);
            run (b);
            ASSERT_TRUE (dsptest::allFinite (b)) << r << " / " << bs;
            EXPECT_LT (delay->getLowPassCutoff(), 0.5f * (float) r);
        }
}

// A line whose length follows the offers against one of the longest length, fed the same samples
// in pieces of varying size by both ways of pushing (one at a time, and the cursor's spans with
// reads before them): wherever the changing line may read (within its length and what it has
// written) it reads what the long line reads, and it comes to the length on offer without a
// sample moving; the pages of a length it has left go back to the system.
TEST (SendDelayLineLength, ReadsWhatALongLineReadsWhileItsLengthFollowsTheOffers)
{
    constexpr int longest = 1 << 17;
    SendDelayLine full, elastic;
    full.allocate (2, longest);
    elastic.reserve (2, longest, 5000);
    EXPECT_EQ (elastic.getCapacity(), 5000);

    std::mt19937 random (45);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    int compared = 0;
    const auto feed = [&] (int samples)
    {
        for (int done = 0; done < samples;)
        {
            elastic.takeOffer();
            const auto n = juce::jmin (samples - done, 1 + (int) (random() % 256));
            float x[2][256];
            for (auto& channel : x)
                for (int i = 0; i < n; ++i)
                    channel[i] = sample (random);

            if (random() % 2 == 0)
            {
                for (int i = 0; i < n; ++i)
                    for (int c = 0; c < 2; ++c)
                    {
                        full.push (c, x[c][i]);
                        elastic.push (c, x[c][i]);
                    }
            }
            else
            {
                // A chunk's reads (delays of at least its length) come before its pushes.
                for (int c = 0; c < 2; ++c)
                {
                    auto a = full.cursor (c);
                    auto b = elastic.cursor (c);
                    const auto d = (float) n + 0.25f + (float) (random() % 4000);
                    if (d < (float) elastic.getCapacity() - 1.0f && elastic.readsOnlyWritten (c, d))
                    {
                        ASSERT_EQ (a.readAhead (1, d), b.readAhead (1, d)) << "chunk read of " << d;
                        ++compared;
                    }
                    a.pushSpan (x[c], n);
                    b.pushSpan (x[c], n);
                    full.commit (c, a);
                    elastic.commit (c, b);
                }
            }
            done += n;

            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < 8; ++k)
                {
                    const auto d = (float) (random() % (unsigned) (elastic.getCapacity() - 2)) + 0.5f;
                    if (elastic.readsOnlyWritten (c, d))
                    {
                        ASSERT_EQ (full.read (c, d), elastic.read (c, d)) << "read of " << d << " at length " << elastic.getCapacity();
                        ++compared;
                    }
                }
        }
    };

    for (const auto offer : { 12000, 3000, 40000, 2500, longest, 8192, 70000 })
    {
        SCOPED_TRACE (offer);
        EXPECT_GE (elastic.provide (offer), offer);
        feed (longest + 3000); // more than any ring, so every ring passes its boundary
        EXPECT_EQ (elastic.getCapacity(), offer);
        elastic.takeOffer();
        EXPECT_EQ (elastic.provide (offer), offer) << "the samples held in memory";
    }
    EXPECT_GT (compared, 10000);
}

// The feedback saturation's tanh against the library's, over every 97th float from 0 to 12 and its
// negative, and at the values where a shortcut could go wrong.
TEST (FeedbackSaturation, TanhStaysWithinAFewUnitsInTheLastPlace)
{
    float worstInput = 0.0f;
    double worst = 0.0;
    std::uint32_t lastBits;
    const float last = 12.0f;
    std::memcpy (&lastBits, &last, sizeof (last));
    for (std::uint32_t bits = 0; bits <= lastBits; bits += 97)
    {
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        for (auto v : { x, -x })
        {
            const auto error = std::abs ((double) vectormath::tanh (v) - std::tanh ((double) v));
            if (error > worst)
            {
                worst = error;
                worstInput = v;
            }
        }
    }
    EXPECT_LT (worst, 2.5e-7) << "at " << worstInput;

    EXPECT_TRUE (std::isnan (vectormath::tanh (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ (vectormath::tanh (std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ (vectormath::tanh (-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_EQ (vectormath::tanh (1.0e30f), 1.0f);
    EXPECT_TRUE (std::signbit (vectormath::tanh (-0.0f)));
    EXPECT_FALSE (std::signbit (vectormath::tanh (0.0f)));
}

// A sample's saturated value is the same in a run's four-sample body, its tail and alone, so
// the delay's output does not depend on how a block is cut.
TEST (FeedbackSaturation, RunsGiveEachSampleTheSameValueWhereverItFalls)
{
    std::vector<float> input (67);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin ((float) i * 0.37f) * 3.0f;

    std::vector<float> whole (input.size());
    vectormath::tanhScaled (input.data(), 0.9f, whole.data(), (int) input.size());
    for (int length : { 1, 2, 3, 5 })
        for (size_t start = 0; start + (size_t) length <= input.size(); start += (size_t) length)
        {
            std::vector<float> part ((size_t) length);
            vectormath::tanhScaled (input.data() + start, 0.9f, part.data(), length);
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (part[(size_t) i], whole[start + (size_t) i]) << length << " at " << start + (size_t) i;
        }
    // The eight-lane form of the AVX2 versions.
    std::vector<float> wide (input.size());
    vectormath::tanhScaled (vector_clones::Avx2 {}, input.data(), 0.9f, wide.data(), (int) input.size());
    for (size_t i = 0; i < input.size(); ++i)
    {
        ASSERT_EQ (vectormath::tanh (0.9f * input[i]), whole[i]) << i;
        ASSERT_EQ (std::memcmp (&whole[i], &wide[i], sizeof (float)), 0) << i;
    }
}

} // namespace test_send_delay

/*
 * Runs the onset detector over synthetic blocks with known answers and mostly compares exact
 * sample positions. TestBlock turns a wanted mono signal into two channels, detectOnsets processes
 * that block at a given rate, and positionsOf reads the result back in the detector's own order.
 * Channel 0 decides whether refinement moves a point, so the same two clicks serve for both
 * unrefined and refined positions. Further cases cover input that yields no onsets, reuse of one
 * detector, non-finite samples, and the static search for the quietest index.
 */
#include "core/OnsetDetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace test_onset_detector
{

namespace
{
    // A two-channel test block whose detector mono mix is exactly `signal`, while channel 0 is
    // either a constant 1.0 (every three-sample level is 1.0, so the refinement leaves points
    // alone unless the filtered signal is loud) or silent (the forward search moves points onto
    // the last quiet candidate).
    struct TestBlock
    {
        TestBlock (const std::vector<float>& signal, bool loudChannel0) : buffer (2, (int) signal.size())
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto c0 = loudChannel0 ? 1.0f : 0.0f;
                buffer.setSample (0, i, c0);
                // With c0 at 1.0 and a wanted 0.6, channel 1 becomes 0.2, and averaging 1.0 and
                // 0.2 gives 0.6 again.
                buffer.setSample (1, i, 2.0f * signal[(size_t) i] - c0);
            }
        }

        // The returned block only points into buffer, so the TestBlock must outlive it.
        juce::dsp::AudioBlock<float> block() { return juce::dsp::AudioBlock<float> (buffer); }

        juce::AudioBuffer<float> buffer;
    };

    // Clicks at 200 samples into frames 2 (0.6) and 3 (1.0): both frames rise in spectral
    // magnitude, frame 2 the more.
    std::vector<float> twoClicks (int n)
    {
        // n must be above 1736, the index of the second click, because the writes below are
        // unchecked.
        std::vector<float> s ((size_t) n, 0.0f);
        s[2 * 512 + 200] = 0.6f;
        s[3 * 512 + 200] = 1.0f;
        return s;
    }

    std::vector<int> positionsOf (const OnsetDetector& d)
    {
        std::vector<int> p;
        for (const auto& o : d.getOnsets())
            p.push_back (o.position);
        return p;
    }
}

//==================================================================================================
TEST (OnsetDetectorPositions, FramesTwoAndThreeLandOn1074And1585AtBothRates)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        // The block is 6144 samples long, so a spacing of 3.3 % is about 203 samples and two
        // points 511 apart both survive.
        TestBlock t (twoClicks (12 * 512), true);
        OnsetDetector d;
        d.detectOnsets (t.block(), rate);
        EXPECT_EQ (positionsOf (d), (std::vector<int> { 1074, 1585 }));
    }
}

TEST (OnsetDetectorPositions, ForwardRefinementMovesOntoTheLastQuietSample)
{
    // Channel 0 silent: the forward search (1 ms) returns its highest candidate at once.
    for (const auto& [rate, forward] : { std::pair<double, int> { 44100.0, 44 }, { 48000.0, 48 } })
    {
        SCOPED_TRACE (rate);
        TestBlock t (twoClicks (12 * 512), false);
        OnsetDetector d;
        d.detectOnsets (t.block(), rate);
        // The search excludes its end, so the last candidate lies forward - 1 past the point: 1074
        // + 43 = 1117 at 44100 Hz, 1074 + 47 = 1121 at 48000 Hz.
        EXPECT_EQ (positionsOf (d), (std::vector<int> { 1074 + forward - 1, 1585 + forward - 1 }));
    }
}

TEST (OnsetDetectorPositions, OnsetsStayOneSpacingApartBeforeRefinement)
{
    // A click in every frame with rising level: each frame's flux rises, but points closer than
    // 3.3 % of the length (1455 samples for 44100) are merged.
    const int n = 44100;
    std::vector<float> s ((size_t) n, 0.0f);
    // Stepping by 7 modulo 11 varies the click levels from frame to frame: 0.05, 0.68, 0.32, 0.95
    // and so on, repeating after 11 frames.
    for (int f = 0; f * 512 + 200 < n; ++f)
        s[(size_t) (f * 512 + 200)] = 0.05f + 0.9f * (float) ((f * 7) % 11) / 10.0f;

    TestBlock t (s, true);
    OnsetDetector d;
    d.detectOnsets (t.block(), 44100.0);

    const auto p = positionsOf (d);
    // With fewer than two points the spacing loop below would check nothing.
    ASSERT_GE (p.size(), 2u);
    // Thirty gaps of 1455 samples take 43650 and still fit into 44100; a thirty-first would not,
    // so 31 points is the limit.
    EXPECT_LE (p.size(), 31u);
    for (size_t i = 1; i < p.size(); ++i)
        EXPECT_GE (p[i] - p[i - 1], 1455) << "between points " << i - 1 << " and " << i;
}

TEST (OnsetDetectorPositions, SortedPositionsAscendAfterBackwardRefinementCrossesPoints)
{
    // Frame 2 holds a strong click; frame 3 starts a tone, so the filtered signal at the second
    // point is loud and the backward search (20 ms) moves it before the first point.
    const int n = 12 * 512;
    std::vector<float> s ((size_t) n, 0.0f);
    s[2 * 512 + 200] = 1.0f;
    // The 20 ms search covers 882 samples at this rate, more than the 511 between the unrefined
    // points, so the second can pass the first.
    for (int i = 3 * 512; i < n; ++i)
        s[(size_t) i] = 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 3000.0f * (float) i / 44100.0f);

    TestBlock t (s, true);
    OnsetDetector d;
    d.detectOnsets (t.block(), 44100.0);

    const auto raw = positionsOf (d);
    ASSERT_EQ (raw.size(), 2u);
    EXPECT_GT (raw[0], raw[1]) << "the detector's own list keeps the refined order";

    const auto sorted = d.getSortedPositions();
    EXPECT_EQ (sorted, (std::vector<int> { raw[1], raw[0] }));
}

//==================================================================================================
TEST (OnsetDetectorNoOnsets, SilenceEmptyAndShortBlocks)
{
    struct Case
    {
        const char* name;
        int n;
        bool click;
    };
    const Case cases[] = {
        { "silence of 3 s", 3 * 44100, false },
        { "empty block", 0, false },
        { "one frame with a click", 400, true },
        { "two frames with a click", 700, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The buffer keeps at least one sample so that its channel pointers are usable, while the
        // block built below still gets the true length, 0 for the empty case.
        juce::AudioBuffer<float> b (2, juce::jmax (1, c.n));
        b.clear();
        if (c.click)
            b.setSample (0, c.n - 1, 1.0f);

        OnsetDetector d;
        d.detectOnsets (juce::dsp::AudioBlock<float> (b.getArrayOfWritePointers(), 2, (size_t) c.n), 44100.0);
        EXPECT_TRUE (d.getOnsets().empty());
    }
}

TEST (OnsetDetectorNoOnsets, DetectionsDoNotCarryOver)
{
    TestBlock clicks (twoClicks (12 * 512), true);
    juce::AudioBuffer<float> silence (2, 12 * 512);
    silence.clear();

    OnsetDetector d;
    d.detectOnsets (clicks.block(), 44100.0);
    ASSERT_FALSE (d.getOnsets().empty());
    d.detectOnsets (juce::dsp::AudioBlock<float> (silence), 44100.0);
    EXPECT_TRUE (d.getOnsets().empty());
    // The first result must come back unchanged, so neither the earlier clicks nor the silence may
    // leave state behind in the detector.
    d.detectOnsets (clicks.block(), 44100.0);
    EXPECT_EQ (positionsOf (d), (std::vector<int> { 1074, 1585 }));
}

TEST (OnsetDetectorNoOnsets, NonFiniteSamplesGivePositionsInsideTheBlock)
{
    const int n = 20 * 512;
    juce::AudioBuffer<float> b (1, n);
    b.clear();
    b.setSample (0, 3 * 512 + 10, std::numeric_limits<float>::quiet_NaN());
    b.setSample (0, 6 * 512 + 10, std::numeric_limits<float>::infinity());
    b.setSample (0, 9 * 512 + 10, 1.0f);
    b.setSample (0, 12 * 512 + 10, -std::numeric_limits<float>::infinity());

    OnsetDetector d;
    d.detectOnsets (juce::dsp::AudioBlock<float> (b), 44100.0);
    // The number of onsets is left open, and an empty list passes too; only positions outside 0 to
    // n - 1 fail.
    for (const auto& o : d.getOnsets())
        EXPECT_TRUE (juce::isPositiveAndBelow (o.position, n)) << o.position;
}

//==================================================================================================
TEST (OnsetDetectorQuietestIndex, ChoosesTheHighestQuietOrTheQuietestCandidate)
{
    //                      0     1     2     3     4     5     6     7     8     9
    const float x[] = { 0.9f, 0.9f, 0.0f, 0.0f, 0.0f, 0.0f, 0.9f, 0.9f, 0.9f, 0.9f };
    const float loud[] = { 1.0f, 1.5f, 2.0f, 1.0f, 1.0f, 1.0f };
    const float tie[] = { 0.5f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.5f };

    struct Case
    {
        const char* name;
        const float* data;
        int count, start, end, expected;
    };
    // A candidate's level covers its own sample and the next two, and end itself is no candidate.
    // In tie, indices 1 and 2 both read three times 0.2, so 2 wins; index 3 would tie but is
    // excluded. In loud, index 3 reads three times 1.0, less than start does, yet start stays
    // because a level must be below 1.0 to replace it.
    const Case cases[] = {
        { "empty range gives start", x, 10, 5, 5, 5 },
        { "reversed range gives start", x, 10, 6, 2, 6 },
        { "highest candidate at or below 0.001", x, 10, 0, 9, 3 },
        { "all levels at least 1.0 give start", loud, 6, 1, 5, 1 },
        { "equal levels: the higher index", tie, 7, 0, 3, 2 },
        { "indices past the end repeat the last sample", x, 10, 8, 10, 9 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (OnsetDetector::findQuietestIndex (c.start, c.end, c.data, c.count), c.expected);
    }
}

} // namespace test_onset_detector

/*
 * Pins the contents of three sets of lookup tables: shaper curves, step orders on a 4 by 4 grid,
 * and playback curves. The tests reach them through juce::SharedResourcePointer, which builds the
 * object for its first holder and deletes it with the last, so no test depends on another having
 * run. Values read from interpolated tables are compared with a tolerance, while symmetry,
 * clamping and curves that share a shape are mostly compared exactly.
 */
#include "dsp/ShaperTables.h"
#include "dsp/StepOrderTable.h"
#include "engine/VoicePlaybackCurves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace test_shared_tables
{

TEST (ShaperTables, KnownValuesOfTheSixCurves)
{
    juce::SharedResourcePointer<ShaperTables> tables;
    // Expected outputs for inputs 0.25 and 0.5. For table1 these are the cubes (0.0156 and 0.125),
    // for table2 the fourth powers (0.0039 and 0.0625).
    const struct
    {
        const juce::dsp::LookupTableTransform<float>* t;
        float at25, at50;
    } rows[] {
        { &tables->table0, 0.1031f, 0.4061f }, { &tables->table1, 0.0156f, 0.125f },  { &tables->table2, 0.0039f, 0.0625f },
        { &tables->table3, 0.2547f, 0.6107f }, { &tables->table4, 0.0329f, 0.2547f }, { &tables->table5, 0.0118f, 0.0588f },
    };
    for (const auto& r : rows)
    {
        // 0.25 and 0.5 fall between table points: interpolation error stays below 2e-3
        EXPECT_NEAR (r.t->processSample (0.25f), r.at25, 2.0e-3f);
        EXPECT_NEAR (r.t->processSample (0.5f), r.at50, 2.0e-3f);
    }
}

TEST (ShaperTables, ShapersAreOddAndSaturate)
{
    juce::SharedResourcePointer<ShaperTables> t;
    const std::function<float (float)> shapers[] {
        [&] (float x) { return t->shape0 (x); }, [&] (float x) { return t->shape1 (x); }, [&] (float x) { return t->shape2 (x); },
        [&] (float x) { return t->shape3 (x); }, [&] (float x) { return t->shape4 (x); }, [&] (float x) { return t->shape5 (x); },
    };
    for (const auto& s : shapers)
    {
        EXPECT_EQ (s (0.0f), 0.0f);
        EXPECT_NEAR (s (1.0f), 1.0f, 1.0e-6f);
        EXPECT_NEAR (s (-1.0f), -1.0f, 1.0e-6f);
        // Exact on purpose: input beyond 1 must give the same float as 1 itself, and the negative
        // side must mirror it without rounding differences.
        EXPECT_EQ (s (2.5f), s (1.0f));
        EXPECT_EQ (s (-7.0f), -s (1.0f));
        EXPECT_EQ (s (-0.3f), -s (0.3f));
    }
    EXPECT_NEAR (t->shape5 (-0.5f), -0.0588f, 1.0e-3f);
    EXPECT_NEAR (t->resonanceToQ (0.0f), 0.707f, 1.0e-6f);
    EXPECT_NEAR (t->resonanceToQ (1.0f), 8.0f, 1.0e-4f);
}

TEST (ShaperTables, OneSharedInstanceWhileAnyHolderExists)
{
    const ShaperTables* first = nullptr;
    {
        juce::SharedResourcePointer<ShaperTables> a;
        first = &a.get();
        // Held by pointer so that this holder can be released before the scope ends.
        auto b = std::make_unique<juce::SharedResourcePointer<ShaperTables>>();
        EXPECT_EQ (&b->get(), first);
        juce::SharedResourcePointer<ShaperTables> c;
        b.reset();
        EXPECT_EQ (&c.get(), first);
        // a and c remain after b has gone.
        EXPECT_EQ (c.getReferenceCount(), 2);
    }
    juce::SharedResourcePointer<ShaperTables> fresh;
    // A count of 1 shows that the block above left no holder behind. Addresses aren't compared
    // here, since the allocator may reuse the old one.
    EXPECT_EQ (fresh.getReferenceCount(), 1);
}

TEST (StepOrderTable, EachOrderVisitsEveryStepOnceStartingInACorner)
{
    juce::SharedResourcePointer<StepOrderTable> table;
    const int starts[] { 0, 3, 0, 3 };
    for (int o = 0; o < StepOrderTable::numOrders; ++o)
    {
        auto order = table->orders[(size_t) o];
        // Read before the sort below, which loses the order. Sorted, the 16 entries must be 0 to
        // 15, so no step is missing or doubled.
        EXPECT_EQ (order[0], starts[o]);
        std::sort (order.begin(), order.end());
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (order[(size_t) i], i);

        // a spiral moves to a grid neighbour at every step
        for (int i = 1; i < 16; ++i)
        {
            const auto a = table->stepAt (o, i - 1), b = table->stepAt (o, i);
            // Row distance plus column distance. Going from 3 to 7 gives 1 + 0 and passes; from 3
            // to 4 gives 1 + 3 and fails, although the numbers are consecutive.
            EXPECT_EQ (std::abs (a / 4 - b / 4) + std::abs (a % 4 - b % 4), 1) << o << ":" << i;
        }
    }
    // 9 is row 2, column 1 and 5 is row 1, column 1: both spirals end in the inner four cells.
    EXPECT_EQ (table->stepAt (0, 15), 9);
    EXPECT_EQ (table->stepAt (3, 15), 5);
}

TEST (PlaybackCurves, IdentityCurvesAndClampedInput)
{
    juce::SharedResourcePointer<PlaybackCurveSet> set;
    for (int c : { 0, 40, 63, 99 })
        for (double x : { 0.0, 0.1, 0.37, 0.5, 0.99, 1.0 })
            EXPECT_NEAR (set->lookup (c, x), x, 1.0e-12) << c;

    // Positions outside 0 to 1 are held at the nearer end.
    EXPECT_EQ (set->lookup (5, -3.0), set->lookup (5, 0.0));
    EXPECT_EQ (set->lookup (5, 4.0), set->lookup (5, 1.0));
}

TEST (PlaybackCurves, ShapesAtTheirDefiningPoints)
{
    juce::SharedResourcePointer<PlaybackCurveSet> set;
    const auto at = [&] (int c, double x) { return set->lookup (c, x); };

    // triangle: forwards to the end of the portion and back to its start
    EXPECT_NEAR (at (12, 0.5), 1.0, 1.0e-2);
    EXPECT_NEAR (at (12, 0.0), 0.0, 1.0e-12);
    EXPECT_NEAR (at (12, 1.0), 0.0, 1.0e-12);
    EXPECT_EQ (at (19, 0.3), at (11, 0.3));
    EXPECT_EQ (at (33, 0.8), at (21, 0.8));

    // soft hump: zero ends, halved neighbours
    const auto halved = 0.5 * std::pow (std::sin (juce::MathConstants<double>::pi / 127.0), 50.0 / 141.0);
    EXPECT_EQ (at (16, 0.0), 0.0);
    EXPECT_EQ (at (16, 1.0), 0.0);
    EXPECT_NEAR (at (16, 1.0 / 127.0), halved, 1.0e-9);
    EXPECT_NEAR (at (16, 126.0 / 127.0), halved, 1.0e-9);
    // Worked out: sin(pi / 127) is about 0.0247, to the power 50/141 about 0.269, and half of that
    // 0.1347.
    EXPECT_NEAR (halved, 0.1347, 1.0e-4);

    // cubic Bezier runs backwards in the middle
    EXPECT_NEAR (at (10, 0.254), 0.595, 5.0e-3);
    // Mirrors the point above about the middle: 0.254 + 0.746 and 0.595 + 0.405 both make 1.
    EXPECT_NEAR (at (10, 0.746), 0.405, 5.0e-3);
    EXPECT_NEAR (at (10, 1.0), 1.0, 1.0e-5);
    EXPECT_GT (at (10, 0.254), at (10, 0.5));

    // two-slope curves meet at the middle and end at 1
    for (int c = 1; c <= 4; ++c)
    {
        EXPECT_NEAR (at (c, 1.0), 1.0, 1.0e-9) << c;
        EXPECT_EQ (at (c, 0.0), 0.0) << c;
    }
    // Curve 1 rises with slope 0.6 to 0.3 at the middle, then with 1.4: 0.3 + 0.25 * 1.4 = 0.65.
    // Curve 4 rises with 1.8 to 0.9, then with 0.2 to 0.95.
    EXPECT_NEAR (at (1, 0.25), 0.15, 1.0e-9);
    EXPECT_NEAR (at (1, 0.75), 0.65, 1.0e-9);
    EXPECT_NEAR (at (4, 0.25), 0.45, 1.0e-9);
    EXPECT_NEAR (at (4, 0.75), 0.95, 1.0e-9);

    // curves 6 and 7 are monotonic Bezier bends between (0,0) and (1,1)
    for (int c : { 6, 7, 8, 9 })
    {
        EXPECT_NEAR (at (c, 0.0), 0.0, 1.0e-9) << c;
        EXPECT_NEAR (at (c, 1.0), 1.0, 1.0e-9) << c;
        for (double x = 0.01; x <= 1.0; x += 0.01)
            EXPECT_GE (at (c, x), at (c, x - 0.01) - 1.0e-12) << c << " " << x;
    }
    EXPECT_LT (at (6, 0.5), 0.5);
    EXPECT_GT (at (7, 0.5), 0.5);

    // two bumps, and the half-height variants
    EXPECT_NEAR (at (26, 0.25), 1.0, 1.0e-3);
    EXPECT_NEAR (at (26, 0.75), 1.0, 1.0e-3);
    EXPECT_NEAR (at (25, 0.25), 0.5, 1.0e-3);
    // Each half of curve 29 holds a hump, so its quarter point matches the middle of curve 16.
    EXPECT_NEAR (at (29, 0.25), at (16, 0.5), 1.0e-3);

    // sin(pi cos(x)^2) at x = 0 is sin(pi) = 0
    EXPECT_NEAR (at (36, 0.0), 0.0, 1.0e-6);
    for (int c = 36; c <= 39; ++c)
        for (double x = 0.0; x <= 1.0; x += 0.05)
        {
            // No tolerance here, so rounding near sin(pi) must not slip below 0.
            EXPECT_GE (at (c, x), 0.0);
            EXPECT_LE (at (c, x), 1.0);
        }
}

} // namespace test_shared_tables

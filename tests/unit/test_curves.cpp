/*
 * Pins the curve functions to known values, then checks the sampled tables against those
 * functions, and ends with the division names, the tempo conversions and the effect parameter
 * table. SyncCurves::evaluate links the first two parts: its spot values are tested on their own,
 * and the table test then takes it as the reference for each sampled point. The tables are reached
 * through juce::SharedResourcePointer, so an instance exists only while some holder does. One test
 * counts those holders, so a pointer kept alive elsewhere in the process would make it fail.
 */
#include "dsp/CurveFunctions.h"
#include "dsp/FxParamLabelTable.h"
#include "dsp/SyncDivisionTable.h"

#include <gtest/gtest.h>

namespace test_curves
{

TEST (ExponentialCurve, SpotValuesInBothPrecisions)
{
    struct Case
    {
        double x, expected, tolerance;
    };
    const Case cases[] = {
        { 0.0, 0.0, 0.0 }, { 0.25, 0.0587, 5e-5 }, { 0.5, 0.1827, 5e-5 }, { 0.75, 0.4451, 5e-5 }, { 1.0, 0.99896, 5e-6 }
    };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (exponentialCurve20 (c.x), c.expected, c.tolerance) << c.x;
        // The float version is held against the double one rather than the listed value, which
        // allows 1e-6 where the rounded spot values need up to 5e-5.
        EXPECT_NEAR (exponentialCurve20f ((float) c.x), exponentialCurve20 (c.x), 1e-6) << c.x;
    }

    // The rational approximation, not 20^x: the top falls short of 1.
    EXPECT_LT (exponentialCurve20 (1.0), 0.999);
}

TEST (SyncCurves, SpotValuesOfTheFunctions)
{
    struct Case
    {
        int slot;
        float x, expected, tolerance;
    };
    // A tolerance of 0 demands the exact value; the others grow with the size of the output, from
    // 1e-8 around 0.0001 to 1 around 44054. Slot 11 takes inputs from -1 to 1, and its rows fit
    // 0.5 + 0.5 * x * |x|: 0.5 gives 0.5 + 0.125 = 0.625. Slot 13 is exactly 1 at 0.5 but about
    // 0.67 just to either side, so its three middle rows pin a single-point peak.
    const Case cases[] = {
        { 0, 0.0f, 0.01f, 1e-6f },    { 0, 1.0f, 20.0f, 1e-4f },      { 1, 1.0f, 10.0f, 1e-4f },       { 2, 1.0f, 64.0f, 1e-3f },
        { 3, 0.0f, 0.0001f, 1e-8f },  { 3, 1.0f, 0.5f, 1e-5f },       { 4, 0.0f, 0.005f, 1e-7f },      { 4, 1.0f, 1.0f, 1e-5f },
        { 5, 0.25f, 0.75f, 0.0f },    { 6, 0.0f, 1.0f, 1e-6f },       { 6, 1.0f, 0.0f, 1e-6f },        { 7, 0.0f, 1.0f, 1e-6f },
        { 7, 1.0f, 0.0f, 1e-6f },     { 9, 0.0f, 0.0f, 1e-6f },       { 9, 1.0f, 1.0f, 1e-6f },        { 10, 1.0f, 1.0f, 1e-6f },
        { 11, 0.0f, 0.5f, 0.0f },     { 11, 1.0f, 1.0f, 0.0f },       { 11, -1.0f, 0.0f, 0.0f },       { 11, 0.5f, 0.625f, 0.0f },
        { 11, -0.5f, 0.375f, 0.0f },  { 12, 0.25f, 0.5f, 1e-7f },     { 13, 0.0f, 1.3333333f, 1e-6f }, { 13, 1.0f, 1.3333333f, 1e-6f },
        { 13, 0.5f, 1.0f, 0.0f },     { 13, 0.5001f, 0.67f, 1e-5f },  { 13, 0.4999f, 0.67f, 1e-3f },   { 14, 1.0f, 1.0f, 0.0f },
        { 15, 0.5f, 0.5f, 1e-7f },    { 16, 1.0f, 1.0f, 1e-5f },      { 17, 1.0f, 0.99896f, 5e-6f },   { 18, 0.0f, 0.005f, 1e-7f },
        { 18, 1.0f, 0.38f, 1e-5f },   { 19, 0.00005f, 0.0f, 0.0f },   { 19, 0.7f, 1.0003f, 1e-5f },    { 19, 1.0f, 2.0f, 1e-6f },
        { 20, 0.0f, 20.0f, 1e-3f },   { 20, 1.0f, 22000.0f, 0.5f },   { 21, 0.0f, 0.0f, 0.0f },        { 21, 1.0f, 0.99998f, 1e-7f },
        { 24, 0.5f, 1.0f, 1e-6f },    { 24, 0.0f, 0.0f, 1e-6f },      { 25, 0.5f, 1.0f, 1e-6f },       { 26, 0.0f, 2.0f, 0.0f },
        { 26, 1.0f, 65536.0f, 0.0f }, { 27, 0.0f, 100.0f, 0.0f },     { 27, 1.0f, 44054.2f, 1.0f },    { 28, 0.0005f, 0.0f, 0.0f },
        { 28, 0.7f, 1.0003f, 1e-5f }, { 28, 1.0f, 1.995262f, 1e-5f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (SyncCurves::evaluate (c.slot, c.x), c.expected, c.tolerance) << "slot " << c.slot << " x " << c.x;
}

TEST (SyncCurves, PowersOfTwoAndTailSteps)
{
    for (int i = 0; i <= 1000; ++i)
    {
        const auto x = (float) i / 1000.0f;
        const auto p = SyncCurves::evaluate (26, x);
        // Rounding the exponent gives p back only if p is already a power of two: 3 has log2 of
        // about 1.58, which rounds to 2 and yields 4.
        EXPECT_EQ (p, std::exp2 (std::round (std::log2 (p)))) << x;

        // Slot 23 stays at 1 below 0.9 and must be 0 once 256 * x reaches 255. On this grid that
        // starts at 0.997 (255.2), while 0.996 (254.98) still truncates to 254. In between only
        // the range is checked, not the shape.
        const auto steps = SyncCurves::evaluate (23, x);
        if (x < 0.9f)
            EXPECT_EQ (steps, 1.0f) << x;
        else if ((int) (256.0f * x) >= 255)
            EXPECT_EQ (steps, 0.0f) << x;
        else
            EXPECT_TRUE (steps >= 0.0f && steps <= 1.0f) << x;
    }
}

TEST (SyncCurves, EdgeWindowIsContinuousAndClosesAtBothEnds)
{
    // The window's edges are raised cosines: no jump anywhere, 0 at both ends, 1 in between.
    EXPECT_NEAR (SyncCurves::evaluate (22, 0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR (SyncCurves::evaluate (22, 1.0f), 0.0f, 1e-6f);
    EXPECT_EQ (SyncCurves::evaluate (22, 0.5f), 1.0f);

    float previous = SyncCurves::evaluate (22, 0.0f);
    for (int i = 1; i <= 10000; ++i)
    {
        const auto value = SyncCurves::evaluate (22, (float) i / 10000.0f);
        // Neighbours are 0.0001 apart, so a difference under 0.002 allows a slope of up to 20,
        // while a jump of 0.002 or more fails.
        EXPECT_LT (std::abs (value - previous), 0.002f) << "at " << i / 10000.0;
        EXPECT_TRUE (value >= 0.0f && value <= 1.0f);
        previous = value;
    }

    // The fall mirrors the rise.
    for (float x : { 0.02f, 0.05f, 0.08f })
        EXPECT_NEAR (SyncCurves::evaluate (22, 1.0f - x), SyncCurves::evaluate (22, x), 1e-5f) << x;
}

//==============================================================================
TEST (SyncDivisionTable, TablesSampleTheirCurves)
{
    const juce::SharedResourcePointer<SyncDivisionTable> table;

    for (int slot = 0; slot < SyncDivisionTable::numTables; ++slot)
    {
        const auto shape = SyncCurves::shapeOf (slot);
        const auto n = shape.numPoints;
        EXPECT_TRUE (n == 128 || n == 256);
        // Both sides are booleans, so this fails in either direction: slots 20 and 22 to 25 must
        // have 256 points, and no other slot may.
        EXPECT_EQ (n == 256, slot == 20 || (slot >= 22 && slot <= 25)) << slot;

        for (int i = 0; i < n; ++i)
        {
            // Dividing by n - 1 puts point 0 on minInput and the last point on maxInput. The
            // inputs thus fall on the stored points, where interpolation adds no error of its own.
            const auto x = juce::jmap ((float) i, 0.0f, (float) (n - 1), shape.minInput, shape.maxInput);
            const auto expected = SyncCurves::evaluate (slot, x);
            // The tolerance is absolute up to a magnitude of 1 and relative above it: 1e-5 for
            // 0.5, but 0.22 for 22000, where a float cannot hold 1e-5.
            EXPECT_NEAR (table->lookup (slot, x), expected, 1e-5f * juce::jmax (1.0f, std::abs (expected)))
                << "slot " << slot << " point " << i;
        }

        // Clamped outside the range.
        EXPECT_EQ (table->lookup (slot, shape.maxInput + 5.0f), table->lookup (slot, shape.maxInput));
        EXPECT_EQ (table->lookup (slot, shape.minInput - 5.0f), table->lookup (slot, shape.minInput));
    }

    EXPECT_EQ (SyncCurves::shapeOf (11).minInput, -1.0f);
    // With an even 128 points on a range centred on 0, the input 0 falls halfway between two of
    // them. The result is interpolated, hence the wider 1e-4.
    EXPECT_NEAR (table->lookup (11, 0.0f), 0.5f, 1e-4f);
    EXPECT_NEAR (table->lookup (11, 0.5f), 0.625f, 1e-4f);
    EXPECT_NEAR (table->lookup (28, 1.0f), 1.995262f, 1e-5f);
    EXPECT_EQ (table->lookup (26, 1.0f), 65536.0f);
    EXPECT_EQ (table->lookup (23, 0.5f), 1.0f);
    EXPECT_EQ (table->lookup (23, 1.0f), 0.0f);

    // Linear between points.
    const auto a = table->lookup (0, 10.0f / 127.0f);
    // Slot 0 has 128 points and so 127 intervals; 10/127 and 11/127 are neighbours, and 10.5/127
    // must give their mean.
    const auto b = table->lookup (0, 11.0f / 127.0f);
    EXPECT_NEAR (table->lookup (0, 10.5f / 127.0f), 0.5f * (a + b), 1e-5f);
}

TEST (SyncDivisionTable, SharedByAllHoldersAndFreedWithTheLast)
{
    // Held on the heap so that the delete below decides when the last holder goes.
    auto* first = new juce::SharedResourcePointer<SyncDivisionTable>();
    // Kept only to compare addresses while first is alive; it dangles after the delete.
    const SyncDivisionTable* instance = &first->get();
    {
        const juce::SharedResourcePointer<SyncDivisionTable> second;
        EXPECT_EQ (&second.get(), instance);
        EXPECT_EQ (second.getReferenceCount(), 2);
    }
    EXPECT_EQ (first->getReferenceCount(), 1);
    delete first;

    // The count starts again at 1. The address is not compared with the old one, because the
    // allocator may hand out the same memory again.
    const juce::SharedResourcePointer<SyncDivisionTable> fresh;
    EXPECT_EQ (fresh.getReferenceCount(), 1);
}

TEST (SyncDivisionTable, DivisionNames)
{
    const juce::SharedResourcePointer<SyncDivisionTable> table;
    const juce::StringArray expected { "128/1", "64/1", "32/1", "16/1", "8/1",  "4/1",  "2/1",
                                       "1/1",   "1/2",  "1/4",  "1/8",  "1/16", "1/32", "1/64" };

    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (table->divisionNames[(size_t) i], expected[i]);

    // The second argument selects the suffix: 0 none, 1 "T", 2 "D". An index outside the list is
    // clamped, so -4 reads the first name and 99 the last.
    EXPECT_EQ (table->divisionName (11, 0), "1/16");
    EXPECT_EQ (table->divisionName (11, 1), "1/16T");
    EXPECT_EQ (table->divisionName (9, 2), "1/4D");
    EXPECT_EQ (table->divisionName (-4, 0), "128/1");
    EXPECT_EQ (table->divisionName (99, 0), "1/64");
}

TEST (SyncDivisionTable, DivisionToHzAndTime)
{
    // At 120 beats per minute four beats last 2 s, hence 0.5 Hz at index 7. Each index up doubles
    // the rate, so 14 gives 0.5 * 128 = 64 and 0 gives 0.5 / 128. Variant 1 multiplies by 1.5 and
    // variant 2 divides by it. Indices outside 0 to 14 return 1.
    EXPECT_FLOAT_EQ (syncDivisionToHz (7, 0, 120.0f), 0.5f);
    EXPECT_NEAR (syncDivisionToHz (7, 1, 120.0f), 0.75f, 1e-5f);
    EXPECT_NEAR (syncDivisionToHz (7, 2, 120.0f), 0.5f / 1.5f, 1e-6f);
    EXPECT_FLOAT_EQ (syncDivisionToHz (14, 0, 120.0f), 64.0f);
    EXPECT_FLOAT_EQ (syncDivisionToHz (0, 0, 120.0f), 0.5f / 128.0f);
    EXPECT_EQ (syncDivisionToHz (15, 0, 120.0f), 1.0f);
    EXPECT_EQ (syncDivisionToHz (-1, 0, 120.0f), 1.0f);

    // The last argument is the reciprocal of the tempo, and here a higher index means a longer
    // time: index 5 is one beat, 60 / 120 = 0.5 s, and index 9 is 16 beats, 8 s. The variants act
    // the other way round from the rate: 1 shortens to two thirds, 2 lengthens by half. Indices
    // outside 0 to 9 return 0.
    EXPECT_FLOAT_EQ (syncDivisionToTime (5, 0, 1.0f / 120.0f), 0.5f);
    EXPECT_FLOAT_EQ (syncDivisionToTime (0, 0, 1.0f / 120.0f), 1.875f / 120.0f);
    EXPECT_FLOAT_EQ (syncDivisionToTime (9, 0, 1.0f / 120.0f), 8.0f);
    EXPECT_NEAR (syncDivisionToTime (5, 1, 1.0f / 120.0f), 0.5f * 0.666667f, 1e-6f);
    EXPECT_FLOAT_EQ (syncDivisionToTime (5, 2, 1.0f / 120.0f), 0.75f);
    EXPECT_EQ (syncDivisionToTime (10, 0, 1.0f / 120.0f), 0.0f);
    EXPECT_EQ (syncDivisionToTime (-1, 0, 1.0f / 120.0f), 0.0f);
}

//==============================================================================
TEST (FxParamLabelTable, LabelsDefaultsAndFormattersByRow)
{
    const juce::SharedResourcePointer<FxParamLabelTable> table;

    // Labels are compared letter for letter, so changing one in the table, even its spelling,
    // means changing it here too. The -1 defaults lie outside the 0 to 1 range of the other
    // defaults checked here and cannot be mistaken for a setting.
    EXPECT_EQ (table->knobLabels[0][0], "--");
    EXPECT_EQ (table->mixDefaults[0], -1.0f);
    EXPECT_EQ (table->knobLabels[5][1], "Depath");
    EXPECT_EQ (table->knobLabels[12][2], "LR Offset");
    EXPECT_EQ (table->knobLabels[13][2], "Dump");
    EXPECT_EQ (table->knobLabels[15][1], "Play Spd");
    EXPECT_EQ (table->switchLabels[1][0], "Sync");
    EXPECT_EQ (table->switchLabels[1][1], "PPong");
    EXPECT_EQ (table->switchDefaults[1][0], 1);
    EXPECT_EQ (table->switchLabels[4][2], "XFB");
    EXPECT_EQ (table->switchLabels[4][3], "--");
    EXPECT_EQ (table->switchDefaults[4][3], -1);
    EXPECT_EQ (table->switchDefaults[14][0], 0);
    EXPECT_EQ (table->knobDefaults[9][2], -1.0f);
    EXPECT_EQ (table->knobDefaults[1][0], 0.6f);
    EXPECT_EQ (table->knobBipolar[12][0], 1);
    EXPECT_EQ (table->knobBipolar[11][0], 0);
    EXPECT_EQ (table->mixDefaults[1], 0.3f);
    EXPECT_EQ (table->mixDefaults[13], 0.3f);
    EXPECT_EQ (table->mixDefaults[4], 0.5f);

    // Which formatter each slot holds, probed by a position that tells them apart.
    struct Case
    {
        int row, knob;
        double x;
        const char* expected;
    };
    // Several formatters may agree at 0.5, so many rows probe elsewhere. At 0.75 a centred one
    // shows half of its upper side, (0.75 - 0.5) / 0.5, as in "+50%" and "HP 50", while the ends
    // bring out limits such as "x0.25" and "x4".
    const Case cases[] = {
        { 0, 0, 0.5, "50" },      { 1, 0, 0.5, "50" },     { 1, 1, 0.0, "-30%" },       { 1, 3, 0.5, "-" },
        { 2, 0, 0.5, "0.64 Hz" }, { 2, 3, 0.0, "LP 100" }, { 3, 0, 0.0, "0.05 Hz" },    { 3, 3, 0.5, "50" },
        { 4, 3, 0.75, "HP 50" },  { 5, 3, 0.75, "+6 dB" }, { 6, 2, 0.25, "LP50|BP50" }, { 7, 0, 0.6, "O" },
        { 7, 1, 0.4, "Women" },   { 7, 3, 0.5, "50" },     { 8, 0, 0.5, "8 Bit" },      { 8, 1, 1.0, "44.1 kHz" },
        { 8, 3, 0.5, "-" },       { 9, 1, 0.0, "-12 dB" }, { 9, 3, 0.5, "-" },          { 10, 3, 0.5, "-" },
        { 11, 0, 1.0, "10 kHz" }, { 11, 1, 0.75, "+50%" }, { 11, 2, 0.5, "50" },        { 12, 0, 0.6, "+44.19Hz" },
        { 12, 1, 1.0, "+50 Hz" }, { 12, 2, 0.75, "+50%" }, { 13, 3, 0.75, "+6 dB" },    { 14, 0, 0.5, "50" },
        { 15, 1, 0.0, "x0.25" },  { 15, 3, 0.5, "-" },     { 16, 1, 1.0, "x4" },        { 16, 3, 0.0, "LP 100" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (table->knobText[(size_t) c.row][(size_t) c.knob](c.x), juce::String (c.expected))
            << "row " << c.row << " knob " << c.knob;
}

} // namespace test_curves

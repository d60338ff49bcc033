// The process-wide tables the widget kit draws from: the forty curve pictures of the shape
// pickers and the modulation-source names of the modulatable knobs.

#include "dsp/ModSourceNameTable.h"
#include "gui/kit/CurveShapeSet.h"

#include <gtest/gtest.h>

namespace kit_tables_tests
{
static int countPoints (const juce::Path& p, int& quadratics)
{
    int points = 0;
    quadratics = 0;
    for (juce::Path::Iterator it (p); it.next();)
    {
        if (it.elementType == juce::Path::Iterator::quadraticTo)
            ++quadratics;
        if (it.elementType != juce::Path::Iterator::closePath)
            ++points;
    }
    return points;
}

/** The end of the curve itself: its first sub-path (a top mark may follow it). */
static juce::Point<float> curveEnd (const juce::Path& p)
{
    juce::Point<float> end;
    int subPaths = 0;
    for (juce::Path::Iterator it (p); it.next();)
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath && ++subPaths > 1)
            break;
        end = { it.x1, it.y1 };
    }
    return end;
}
}

TEST (CurveShapeSet, FortyOpenLinesFromTheLowerEdgeInTheBox)
{
    juce::SharedResourcePointer<CurveShapeSet> set;
    ASSERT_EQ ((int) set->paths.size(), 40);
    EXPECT_EQ (juce::Rectangle<float> (set->x, set->y, set->width, set->height), juce::Rectangle<float> (0, 0, 100, 100));

    for (int i = 0; i < 40; ++i)
    {
        const auto& p = set->paths[(size_t) i];
        const auto b = p.getBounds();
        EXPECT_GE (b.getX(), -0.01f) << i;
        EXPECT_LE (b.getRight(), 100.01f) << i;
        EXPECT_GE (b.getY(), -0.01f) << i;
        EXPECT_NEAR (b.getBottom(), 100.0f, 0.01f) << i;
        EXPECT_TRUE (p.isUsingNonZeroWinding()) << i;
        juce::Path::Iterator it (p);
        ASSERT_TRUE (it.next()) << i;
        EXPECT_EQ (juce::Point<float> (it.x1, it.y1), juce::Point<float> (0, 100)) << i << " starts at the lower left";
    }

    int quadratics = 0;
    EXPECT_EQ (kit_tables_tests::countPoints (set->paths[0], quadratics), 2) << "path 0 is a single line";
    for (int i : { 6, 7, 10 })
    {
        kit_tables_tests::countPoints (set->paths[(size_t) i], quadratics);
        EXPECT_GT (quadratics, 0) << i << " is made of quadratic segments";
    }

    // The half-height curves keep their bounds up to the top through their top mark.
    for (int i : { 11, 13, 15, 17, 19, 21, 24, 27, 30, 33 })
        EXPECT_NEAR (set->paths[(size_t) i].getBounds().getY(), 0.0f, 0.01f) << i;

    // Path 15 ends back on the lower edge; path 36 ends near 0.81 of the height.
    EXPECT_NEAR (kit_tables_tests::curveEnd (set->paths[15]).y, 100.0f, 0.01f);
    EXPECT_NEAR (kit_tables_tests::curveEnd (set->paths[36]).y, 100.0f * (1.0f - 0.81f), 1.5f);
    EXPECT_GT (kit_tables_tests::curveEnd (set->paths[39]).y, 90.0f) << "path 39 returns to nearly 0";

    // Readers clamp the index.
    EXPECT_EQ (&set->shape (-3), &set->paths[0]);
    EXPECT_EQ (&set->shape (57), &set->paths[39]);
}

TEST (ModSourceNameTable, AcceptsExactlyTheSourceIdentifiers)
{
    const ModSourceNameTable table;
    ASSERT_EQ (table.identifiers.size(), 14);
    EXPECT_EQ (table.identifiers.indexOf ("2dlfoy1"), 7) << "source 8";
    EXPECT_EQ (table.labels[7], "y1");
    EXPECT_EQ (table.labels[10], "1") << "sah1 shows as 1";
    EXPECT_EQ (table.labels[0], "V");
    EXPECT_TRUE (table.labels[14].isEmpty());

    for (const char* yes : { "lfo2", "ts1", "sah1", "env2", "2dlfox2" })
        EXPECT_TRUE (table.contains (yes)) << yes;
    for (const char* no : { "lfo", "lfo3", "ts5", "LFO2", "", "env" })
        EXPECT_FALSE (table.contains (no)) << no;
}

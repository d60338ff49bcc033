// The layers under and over the grid mode's step grid: the background's two fills in groups of
// four steps, and the LED row that lights the step each track plays, only while it is shown, and
// whatever step values the record holds.

#include "tests/unit/DisplayRenderTools.h"
#include "tests/unit/GridPageTestSupport.h"
#include "tests/unit/MessagePump.h"

#include "gui/dormant/GridBgLedPanels.h"

#include <gtest/gtest.h>

#include <limits>

namespace test_grid_bg_led
{
using message_pump::pumpUntil;

constexpr float cellW = 25.0f, cellH = 27.0f;
const juce::Rectangle<int> area (235, 31, 807, 445);

/** The grid's cells in the page's coordinates, and the two layers over the grid's area of a shown page. */
struct GridLayers : ::testing::Test
{
    GridLayers()
    {
        page.setSize (1050, 500);
        page.addAndMakeVisible (background);
        page.addAndMakeVisible (leds);
        background.setBounds (area);
        leds.setBounds (area);
        background.buildFromCells (area.toFloat(), rows);
        leds.setCellRects (area.getPosition().toFloat(), rows);
    }
    ~GridLayers() override { page.removeFromDesktop(); }

    void show()
    {
        page.setVisible (true);
        page.addToDesktop (0);
    }
    /** The centre of a cell in the layers' own coordinates. */
    static juce::Point<float> centre (int row, int step) { return { ((float) step + 0.5f) * cellW, ((float) row + 0.5f) * cellH }; }
    void play (std::initializer_list<std::pair<int, int>> tracksAtSteps)
    {
        for (auto& s : record.currentSteps)
            s = -1;
        for (auto [track, step] : tracksAtSteps)
            record.currentSteps[track] = step;
        record.newStep = true;
    }
    juce::Path lit() const { return leds.leds.getPath(); }

    std::array<juce::Array<juce::Rectangle<float>>, 16> rows =
        grid_page_test::cells ((float) area.getX(), (float) area.getY(), cellW, cellH);
    GridStepDisplayRecord record;
    juce::Component page;
    GridBgPanel background;
    GridLedPanel leds { &record };
};

TEST_F (GridLayers, TheLedsLightThePlayedCellsWhileTheGridIsShown)
{
    show();
    play ({ { 0, 0 }, { 1, 5 }, { 2, -1 } });
    ASSERT_TRUE (pumpUntil ([this] { return ! lit().isEmpty(); })) << "the first lit step";
    EXPECT_FALSE (record.newStep.get());
    EXPECT_TRUE (lit().contains (centre (0, 0)));
    EXPECT_TRUE (lit().contains (centre (1, 5)));
    EXPECT_EQ (lit().getBounds(), juce::Rectangle<float> (1.0f, 1.0f, 5.0f * cellW + cellW - 2.0f, 2.0f * cellH - 2.0f));

    // Hidden, the row goes dark at the watch's next tick and stops polling.
    page.setVisible (false);
    ASSERT_TRUE (pumpUntil ([this] { return lit().isEmpty(); })) << "the LEDs cleared after hiding";
    EXPECT_FALSE (leds.isTimerRunning (GridLedPanel::pollTimer));
    play ({ { 4, 4 } });
    page.setVisible (true);
    ASSERT_TRUE (pumpUntil ([this] { return lit().contains (centre (4, 4)); })) << "lit again once shown";

    // The LEDs never take the pointer.
    EXPECT_EQ (page.getComponentAt (area.getPosition() + centre (4, 4).toInt()), &background);
}

TEST_F (GridLayers, StepValuesOutsideTheRowLightTheLastCellOrNothing)
{
    struct Case
    {
        int step;
        int litStep; // -1: nothing lit
    };
    const Case cases[] = { { 0, 0 },   { 31, 31 },
                           { 40, 31 }, { std::numeric_limits<int>::max(), 31 },
                           { -1, -1 }, { std::numeric_limits<int>::min(), -1 } };
    for (const auto& c : cases)
    {
        std::array<int, 16> steps;
        steps.fill (-1);
        steps[7] = c.step;
        const auto path = GridLedPanel::buildLedPath (leds.cells, steps);
        if (c.litStep < 0)
            EXPECT_TRUE (path.isEmpty()) << c.step;
        else
            EXPECT_TRUE (path.contains (centre (7, c.litStep))) << c.step;
    }

    // A row shorter than 32 cells lights nothing visible for a step past its end.
    auto shortRows = leds.cells;
    shortRows[3].removeRange (10, 22);
    std::array<int, 16> steps;
    steps.fill (-1);
    steps[3] = 20;
    const auto path = GridLedPanel::buildLedPath (shortRows, steps);
    EXPECT_TRUE (path.getBounds().isEmpty());

    // Until row 0 holds its 32 cells the row leaves the record's flag alone.
    show();
    leds.cells[0].removeLast();
    play ({ { 0, 3 } });
    leds.timerCallback (GridLedPanel::pollTimer);
    EXPECT_TRUE (record.newStep.get());
    EXPECT_TRUE (lit().isEmpty());
}

TEST_F (GridLayers, ARowWithoutARecordLightsNothingAndStopsItsTimers)
{
    auto loose = std::make_unique<GridLedPanel>();
    page.addAndMakeVisible (*loose);
    loose->setBounds (area);
    loose->setCellRects (area.getPosition().toFloat(), rows);
    show();
    ASSERT_TRUE (pumpUntil ([&loose] { return loose->isTimerRunning (GridLedPanel::pollTimer); })) << "the poll started";
    loose->timerCallback (GridLedPanel::pollTimer);
    EXPECT_TRUE (loose->leds.getPath().isEmpty());
    loose.reset();
}

TEST_F (GridLayers, TheBackgroundAlternatesInGroupsOfFourSteps)
{
    play ({ { 0, 2 }, { 9, 13 } });
    show();
    ASSERT_TRUE (pumpUntil ([this] { return ! lit().isEmpty(); })) << "the lit steps";
    const auto image = display_render::render (background, "grid-background");

    const juce::Colour darker (0xff1d1d1d), lighter (0xff252525);
    for (int step = 0; step < 32; ++step)
        for (int row : { 0, 7, 15 })
        {
            const auto c = centre (row, step).toInt();
            EXPECT_TRUE (display_render::shows (image, c.x, c.y, step % 8 < 4 ? darker : lighter)) << "row " << row << " step " << step;
        }
    // Between the cells the panel's own colour, and a thin dark outline on each cell's edge.
    EXPECT_TRUE (display_render::shows (image, 0, 13, juce::Colour (0xff121212)));
    EXPECT_TRUE (display_render::shows (image, 100, 13, juce::Colour (0xff121212)));
    EXPECT_TRUE (display_render::shows (image, 12, 0, juce::Colour (0xff121212)));
    EXPECT_EQ (background.outlines.getFill().colour, juce::Colour (0xff060606));
    EXPECT_EQ (background.outlines.getPath().getBounds().getSmallestIntegerContainer(), juce::Rectangle<int> (0, 0, 800, 432));
    // Past the 32 steps nothing but the panel.
    EXPECT_TRUE (display_render::shows (image, 803, 13, juce::Colour (0xff121212)));

    // The lit cells over it.
    const auto both = display_render::render (page, "grid-background-leds").getClippedImage (area);
    const auto ledOverDark = darker.overlaidWith (juce::Colour (GridLedPanel::ledColour));
    EXPECT_TRUE (display_render::shows (both, (int) centre (0, 2).x, (int) centre (0, 2).y, ledOverDark));
    EXPECT_TRUE (display_render::shows (both, (int) centre (9, 13).x, (int) centre (9, 13).y,
                                        lighter.overlaidWith (juce::Colour (GridLedPanel::ledColour))));
    EXPECT_TRUE (display_render::shows (both, (int) centre (9, 11).x, (int) centre (9, 11).y, darker));
}
}

/*
 * Turns rows of cell rectangles into drawable paths for two stacked layers. The background is
 * rebuilt whole each time it is handed cells: the old children are detached, three paths are
 * filled and added back. The LED layer keeps its own shifted copy of the cells and works from two
 * timers, where the slow one starts and stops the fast one. The fast one uses up the record's
 * newStep flag and swaps in one new path, so cells must have been set before anything can light.
 */
#include "gui/dormant/GridBgLedPanels.h"

#include <future>

//==================================================================================================
GridBgPanel::GridBgPanel()
{
    addAndMakeVisible (composite);
    composite.setInterceptsMouseClicks (false, false);
    outlines.setFill (juce::Colour (0xff060606));
}

void GridBgPanel::paint (juce::Graphics& g)
{
    g.fillAll (palette->background);
}

void GridBgPanel::resized()
{
    composite.setBounds (getLocalBounds());
}

void GridBgPanel::buildFromCells (juce::Rectangle<float> area, const std::array<juce::Array<juce::Rectangle<float>>, 16>& rows)
{
    const auto origin = area.getPosition();
    // The three drawables are members, so this only detaches them; they are added again below in
    // drawing order.
    while (composite.getNumChildComponents() > 0)
        composite.removeChildComponent (composite.getNumChildComponents() - 1);

    juce::Path a, b;
    for (const auto& row : rows)
        for (int j = 0; j < row.size(); ++j)
        {
            const auto cell = row.getReference (j) - origin;
            // Columns 0 to 3 go to a, 4 to 7 to b, and column 8 starts again with a.
            auto& target = j % 8 < 4 ? a : b;
            // Each cell shrinks by one unit on every side, so a 30 wide cell draws 28 wide; one
            // narrower than 2 gets width 0, not a negative one.
            target.addRectangle (cell.getX() + 1.0f, cell.getY() + 1.0f, juce::jmax (cell.getWidth() - 2.0f, 0.0f),
                                 juce::jmax (cell.getHeight() - 2.0f, 0.0f));
        }

    const auto fillA = palette->background.brighter (0.05f), fillB = palette->background.brighter (0.09f);
    if (groupA.getFill().colour != fillA)
    {
        groupA.setFill (fillA);
        groupA.repaint();
    }
    if (groupB.getFill().colour != fillB)
    {
        groupB.setFill (fillB);
        groupB.repaint();
    }
    groupA.setPath (a);
    groupB.setPath (b);

    juce::Path both (a);
    both.addPath (b);
    juce::Path stroked;
    // The stroke is turned into a closed shape 0.5 thick, which is why the outlines take their
    // colour from setFill.
    juce::PathStrokeType (0.5f, juce::PathStrokeType::curved, juce::PathStrokeType::butt).createStrokedPath (stroked, both);
    outlines.setPath (stroked);

    for (auto* d : { &groupA, &groupB, &outlines })
    {
        // addChildComponent leaves visibility as it is, so it is set here. The outlines go in last
        // and lie over both fills.
        d->setVisible (true);
        composite.addChildComponent (d);
    }
}

//==================================================================================================
GridLedPanel::GridLedPanel (GridStepDisplayRecord* r) : record (r)
{
    setInterceptsMouseClicks (false, false);
    addAndMakeVisible (leds);
    leds.setFill (juce::Colour (ledColour));
    // Only the watch starts here; it starts the poll once the panel is showing, up to half a
    // second later.
    startTimer (watchTimer, watchMs);
}

GridLedPanel::~GridLedPanel()
{
    stopTimer (pollTimer);
    stopTimer (watchTimer);
}

void GridLedPanel::setCellRects (juce::Point<float> corner, const std::array<juce::Array<juce::Rectangle<float>>, 16>& rows)
{
    // The shift works on a copy, leaving the owner's rows alone. With corner (100, 50), a cell at
    // (110, 60) ends at (10, 10).
    cells = rows;
    for (auto& row : cells)
        for (auto& cell : row)
            cell -= corner;
}

juce::Path GridLedPanel::buildLedPath (const std::array<juce::Array<juce::Rectangle<float>>, 16>& rows, const std::array<int, 16>& steps)
{
    juce::Path p;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (steps[i] < 0)
            continue;
        const int s = juce::jmin (steps[i], 31);
        // A row too short for the step gives an empty rectangle, which adds a shape of no size.
        const auto cell = s < rows[i].size() ? rows[i].getReference (s) : juce::Rectangle<float>();
        p.addRectangle (cell.getX() + 1.0f, cell.getY() + 1.0f, juce::jmax (cell.getWidth() - 2.0f, 0.0f),
                        juce::jmax (cell.getHeight() - 2.0f, 0.0f));
    }
    return p;
}

void GridLedPanel::timerCallback (int timerId)
{
    if (timerId == watchTimer)
    {
        if (isShowing())
        {
            if (! isTimerRunning (pollTimer))
                startTimer (pollTimer, pollMs);
        }
        else if (isTimerRunning (pollTimer))
        {
            stopTimer (pollTimer);
            // Without this, the last lit cells would show again when the panel reappears.
            leds.setPath ({});
        }
        return;
    }

    // Leaving before the flag is cleared keeps a new step pending until the cells have arrived.
    if (timerId != pollTimer || record == nullptr || ! record->newStep.get() || cells[0].size() != 32)
        return;

    // Clearing comes before copying, so a flag raised during the copy survives for the next poll.
    record->newStep = false;
    std::array<int, 16> steps {};
    for (size_t i = 0; i < steps.size(); ++i)
        steps[i] = record->currentSteps[i].get();

    // The task reads only the copied steps and the cells, which stay unchanged until it is done.
    auto task = std::async (std::launch::async, [this, steps] { return buildLedPath (cells, steps); });
    leds.setPath (task.get());
}

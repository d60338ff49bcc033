#pragma once

// The two layers under and over the grid mode's step grid, on the same cells: the background of
// 16 x 32 cells in alternating groups of four steps, and the LED row that lights the cell each
// grid track plays. The grid page owns both and gives them their cells; the editor builds neither
// in this edition. Message thread only.

#include "gui/kit/ZvKit.h"
#include "model/GridRecords.h"

#include <array>

class GridBgPanel : public ZvGuiBase
{
public:
    GridBgPanel();

    /** The background of `rows` (in the owner's coordinates) inside `area` (also the owner's). */
    void buildFromCells (juce::Rectangle<float> area, const std::array<juce::Array<juce::Rectangle<float>>, 16>& rows);
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::DrawableComposite composite;
    /** A: steps 0..3 of every eight; B: steps 4..7; C: the cell outlines. */
    juce::DrawablePath groupA, groupB, outlines;
};

class GridLedPanel : public ZvGuiBase, public juce::MultiTimer
{
public:
    /** Polls `record` (none: nothing lights). The LED row never takes the pointer. */
    explicit GridLedPanel (GridStepDisplayRecord* record = nullptr);
    ~GridLedPanel() override;

    /** The cells, given in the owner's coordinates, moved into this panel's by minus `corner`. */
    void setCellRects (juce::Point<float> corner, const std::array<juce::Array<juce::Rectangle<float>>, 16>& rows);
    void timerCallback (int timerId) override;

    /** The lit cells of the 16 steps (a step below 0 lights nothing, one above 31 cell 31). */
    static juce::Path buildLedPath (const std::array<juce::Array<juce::Rectangle<float>>, 16>& rows, const std::array<int, 16>& steps);

    /** Timers: the 45 ms poll of the record, and the watch that runs it only while shown. */
    enum TimerId
    {
        pollTimer = 0,
        watchTimer = 1
    };
    static constexpr int pollMs = 45, watchMs = 500;

    std::array<juce::Array<juce::Rectangle<float>>, 16> cells;
    juce::DrawablePath leds;
    GridStepDisplayRecord* record = nullptr;
    static constexpr juce::uint32 ledColour = 0xb3e8e8e8;
};

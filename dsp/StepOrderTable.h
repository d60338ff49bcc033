#pragma once

#include <array>
#include <cstddef>

/** The four spiral orders in which the 16 steps of a pattern, laid out as a 4 x 4 grid
    (step = row x 4 + column), can be visited. One process-wide instance is shared through
    juce::SharedResourcePointer<StepOrderTable>; it is read-only once constructed. */
class StepOrderTable
{
public:
    static constexpr int numOrders = 4;
    static constexpr int numSteps = 16;

    StepOrderTable() = default;

    /** Step visited at position `index` (0..15) of `order` (0..3); both are clamped. */
    int stepAt (int order, int index) const noexcept
    {
        order = order < 0 ? 0 : (order >= numOrders ? numOrders - 1 : order);
        index = index < 0 ? 0 : (index >= numSteps ? numSteps - 1 : index);
        return orders[(size_t) order][(size_t) index];
    }

    const std::array<std::array<int, numSteps>, numOrders> orders { {
        // top left, clockwise along the top row
        { { 0, 1, 2, 3, 7, 11, 15, 14, 13, 12, 8, 4, 5, 6, 10, 9 } },
        // top right, anticlockwise along the top row
        { { 3, 2, 1, 0, 4, 8, 12, 13, 14, 15, 11, 7, 6, 5, 9, 10 } },
        // top left, down the left column
        { { 0, 4, 8, 12, 13, 14, 15, 11, 7, 3, 2, 1, 5, 9, 10, 6 } },
        // top right, down the right column
        { { 3, 7, 11, 15, 14, 13, 12, 8, 4, 0, 1, 2, 6, 10, 9, 5 } },
    } };
};

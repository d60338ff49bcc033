#pragma once

#include <cstring>

/** Whether two floats hold the same bits: +0 and -0 apart, a NaN the same as itself. The test
    of a setting against the last one it had, where a setting that stands saves work. */
inline bool sameBits (float a, float b) noexcept
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

/** The value of a function of one float, computed again only when its argument changes: for
    the maps (powers, exponentials) that the settings go through once per block and that mostly
    see the same setting block after block. Compared bit for bit, so that it gives exactly what
    calling the function every time would, -0, +0 and NaN included. */
class Remembered
{
public:
    template <typename Function>
    float operator() (float argument, Function&& function) noexcept
    {
        if (! known || ! sameBits (argument, lastArgument))
        {
            lastArgument = argument;
            known = true;
            value = function (argument);
        }
        return value;
    }

private:
    float lastArgument = 0.0f;
    bool known = false;
    float value = 0.0f;
};

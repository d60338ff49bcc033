#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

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
        std::uint32_t bits;
        std::memcpy (&bits, &argument, sizeof bits);
        if (! known || bits != lastBits)
        {
            lastBits = bits;
            known = true;
            value = function (argument);
        }
        return value;
    }

private:
    std::uint32_t lastBits = 0;
    bool known = false;
    float value = 0.0f;
};

#pragma once

#include <juce_core/juce_core.h>

#include <charconv>
#include <cmath>

/*  Number-to-text helpers for the value texts of parameters and effect knobs.

    They reproduce the C formats %g (precision 6) and %.nf character for character, but never
    consult the C locale: a host that sets LC_NUMERIC to a comma locale must still see "0.35",
    not "0,35". std::to_chars is specified as printf in the "C" locale, so it is used here.    */
namespace NumberText
{
/** The shortest text with at most 6 significant digits, as %g with precision 6:
        no trailing zeros, no decimal point for whole numbers (0.35, 632.6, 20000, 12). */
inline juce::String general (double value)
{
    char buffer[64];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, 6);
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

/** Exactly `decimals` digits after the point, to the nearest, as %.nf (0.00, -6.02). */
inline juce::String fixed (double value, int decimals)
{
    char buffer[400]; // %.nf of the largest double needs 309 digits before the point
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return general (value);

    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

/** The decimal integer, "-" for negatives. */
inline juce::String integer (int value)
{
    return juce::String (value);
}

/** Appends blanks until the text is `width` characters long (none if it is already). */
inline juce::String padRight (juce::String text, int width)
{
    while (text.length() < width)
        text << ' ';

    return text;
}
}

#pragma once

#include "model/StateKeys.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cmath>
#include <limits>

/** Readers of state-tree properties for the data models. Every value is converted by the
    reader itself; a missing node or property yields the given default.

    A stored state is outside input: its text may read as NaN, as an infinity or as a number no
    record can hold ("nan", "inf", "-1e39"). Such a number takes the key's default, as a missing
    key does, and no stored number becomes an int or an index without the checks below (a
    float-to-int conversion of NaN or of a value beyond the int range is undefined). */
namespace TreeRead
{
/** Whether a stored number is one the records can hold: finite and within the float range
        (every record field is a float or an int). */
inline bool isUsable (double v) noexcept
{
    return std::abs (v) <= (double) std::numeric_limits<float>::max();
}

/** `v`, or `fallback` when it is NaN, an infinity or beyond the float range. */
inline double usableOr (double v, double fallback) noexcept
{
    return isUsable (v) ? v : fallback;
}

/** The ints a stored number becomes are limited to +-1,000,000,000: far beyond every
        setting's range, and far enough inside the int range that an index or a count the
        engines derive from one with a small offset cannot overflow. */
constexpr int storedIntLimit = 1000000000;

/** A stored number as an int, truncated as a cast would: NaN and infinities give `fallback`,
        numbers beyond storedIntLimit its nearer end. */
inline int toInt (double v, int fallback = 0) noexcept
{
    if (std::isnan (v) || std::isinf (v))
        return fallback;
    return (int) juce::jlimit ((double) -storedIntLimit, (double) storedIntLimit, v);
}

/** Text read as a decimal integer the way juce::String::getIntValue reads it (leading
        spaces, an optional minus, the digits up to the first other character; no digits read
        0), but limited to storedIntLimit where the digits go beyond it. */
inline int parseInteger (const juce::String& text) noexcept
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;

    int magnitude = 0;
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        magnitude = magnitude > storedIntLimit / 10 ? storedIntLimit : juce::jmin (storedIntLimit, magnitude * 10 + (int) (c - '0'));

    return negative ? -magnitude : magnitude;
}

/** The property as text parsed as a decimal number (text that is no number reads 0; a number
        isUsable refuses reads `fallback`). */
inline double number (const juce::ValueTree& node, const juce::Identifier& id, double fallback)
{
    if (const auto* v = node.getPropertyPointer (id))
        return usableOr (v->toString().getDoubleValue(), fallback);

    return fallback;
}

/** The property as text parsed as a decimal integer (see parseInteger). */
inline int integer (const juce::ValueTree& node, const juce::Identifier& id, int fallback)
{
    if (const auto* v = node.getPropertyPointer (id))
        return parseInteger (v->toString());

    return fallback;
}

inline juce::String text (const juce::ValueTree& node, const juce::Identifier& id, const juce::String& fallback)
{
    if (const auto* v = node.getPropertyPointer (id))
        return v->toString();

    return fallback;
}

/** The property's own numeric conversion (a var holding a number keeps its precision); a
        number isUsable refuses reads `fallback`. */
inline double varNumber (const juce::ValueTree& node, const juce::Identifier& id, double fallback)
{
    if (const auto* v = node.getPropertyPointer (id))
        return usableOr ((double) *v, fallback);

    return fallback;
}

/** As varNumber, as an int: text as `integer` reads it, a number through toInt. */
inline int varInt (const juce::ValueTree& node, const juce::Identifier& id, int fallback)
{
    if (const auto* v = node.getPropertyPointer (id))
        return v->isString() ? parseInteger (v->toString()) : toInt ((double) *v, fallback);

    return fallback;
}

/** A stored value as a widget may show it: `fallback` when it is a number, or text reading
        as one, that isUsable refuses; anything else (other text included) as it is. */
inline juce::var usableVar (const juce::var& v, const juce::var& fallback)
{
    if (v.isString())
        return isUsable (v.toString().getDoubleValue()) ? v : fallback;
    if (v.isDouble())
        return isUsable ((double) v) ? v : fallback;
    return v;
}

/** The stored copy of step pattern n under "stepmodetree" (StateKeys::Node::stepPattern). */
inline juce::ValueTree patternNode (const juce::ValueTree& stepModeTree, int n)
{
    return stepModeTree.getChildWithName (StateKeys::Node::stepPattern (n));
}
}

#pragma once

#include <juce_core/juce_core.h>

/** A property identifier held as plain characters, so that the decoders can classify it by
    single characters at fixed positions without building substrings or allocating.

    Positions beyond the identifier's length read as '\0'. Identifiers longer than maxLength
    characters keep only their first maxLength characters and are flagged as truncated;
    decoders treat a truncated identifier as one that matches nothing. */
class PropertyId
{
public:
    static constexpr int maxLength = 47;

    explicit PropertyId (const juce::String& text) noexcept
    {
        auto p = text.getCharPointer();

        while (! p.isEmpty())
        {
            const auto c = p.getAndAdvance();

            if (length == maxLength)
            {
                truncated = true;
                break;
            }

            chars[length++] = (c > 0 && c < 128) ? (char) c : '?';
        }

        chars[length] = '\0';
    }

    explicit PropertyId (const char* text) noexcept
    {
        for (; text != nullptr && *text != 0; ++text)
        {
            if (length == maxLength)
            {
                truncated = true;
                break;
            }

            const auto c = (unsigned char) *text;
            chars[length++] = c < 128 ? (char) c : '?';
        }

        chars[length] = '\0';
    }

    int size() const noexcept { return length; }
    bool isTruncated() const noexcept { return truncated; }

    /** The character at position k, or '\0' when k lies outside the identifier. */
    char operator[] (int k) const noexcept { return (k >= 0 && k < length) ? chars[k] : '\0'; }

    char last() const noexcept { return (*this)[length - 1]; }

    /** The trailing digit that selects a part of a modulated value: 0..9, or -1 when the last
        character is not a digit. */
    int lastDigit() const noexcept
    {
        const auto c = last();
        return (c >= '0' && c <= '9') ? c - '0' : -1;
    }

    /** The integer value of the last two characters read as a decimal number (leading digits
        only, as a text-to-int conversion does): "25" is 25, "5x" is 5, "x5" is 0. */
    int lastTwoDigitsValue() const noexcept { return length < 2 ? leadingNumberAt (0) : leadingNumberAt (length - 2); }

    /** True when the last two characters are both decimal digits. */
    bool hasTwoDigitNumber() const noexcept { return length >= 2 && isDigit ((*this)[length - 2]) && isDigit ((*this)[length - 1]); }

    /** The decimal number starting at position pos up to the first non-digit; -1 when no digit
        stands at pos. At most nine digits are taken. */
    int numberFrom (int pos) const noexcept
    {
        if (! isDigit ((*this)[pos]))
            return -1;

        return leadingNumberAt (pos);
    }

    bool equals (const char* text) const noexcept
    {
        for (int i = 0;; ++i)
        {
            if ((*this)[i] != text[i])
                return false;

            if (text[i] == '\0')
                return i == length;
        }
    }

    const char* c_str() const noexcept { return chars; }

private:
    static bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    int leadingNumberAt (int pos) const noexcept
    {
        int value = 0;

        for (int i = 0; i < 9 && isDigit ((*this)[pos + i]); ++i)
            value = value * 10 + ((*this)[pos + i] - '0');

        return value;
    }

    char chars[maxLength + 1] {};
    int length = 0;
    bool truncated = false;
};

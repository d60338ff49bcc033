#pragma once

/** Steps a glide (a juce::SmoothedValue) as n calls of getNextValue() would: JUCE's own skip()
    takes a shortcut whose value can differ in the last bits. For a stage's silent step, which
    must leave its glides where processing would. */
template <typename Glide>
inline void advanceGlide (Glide& glide, int n) noexcept
{
    for (int i = 0; i < n && glide.isSmoothing(); ++i)
        glide.getNextValue();
}

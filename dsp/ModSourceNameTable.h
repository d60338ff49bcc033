#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The modulation sources a modulatable knob accepts: a short display label per source and the
    identifier a dragged source carries. Source number n (1..14) names entry n - 1 of both lists;
    0 means no source. The identifiers follow the processor's own list of source identifiers. */
struct ModSourceNameTable
{
    std::array<juce::String, 18> labels { "V", "R1", "R2", "A", "1", "2", "x1", "y1", "x2", "y2", "1", "2", "1", "2" };
    const juce::StringArray identifiers { "ts1",     "ts2",     "ts3",     "ts4",  "lfo1", "lfo2", "2dlfox1",
                                          "2dlfoy1", "2dlfox2", "2dlfoy2", "sah1", "sah2", "env1", "env2" };

    /** True when the text is one of the identifiers (exact, case-sensitive). */
    bool contains (juce::String text) const { return identifiers.contains (text, false); }
    /** 1..14 for a known identifier, 0 otherwise. */
    int sourceOf (const juce::String& identifier) const { return identifiers.indexOf (identifier, false) + 1; }
    /** "-" for source 0 or an unknown one, else its label. */
    juce::String labelOf (int source) const
    {
        return source > 0 && source <= identifiers.size() ? labels[(size_t) (source - 1)] : juce::String ("-");
    }
};

#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The state tree as a new processor starts with it: the slicer units, the grid tracks with
    their settings and modulation defaults, and the empty step trees. */
namespace DefaultStateTree
{
/** Builds a fresh "mastertree" with every default node and property, in their stored order
        (the keys are model/StateKeys.h's). */
juce::ValueTree build();
}

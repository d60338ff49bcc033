#pragma once

#include "model/StateKeys.h"

#include <juce_data_structures/juce_data_structures.h>

/** Readers of state-tree properties for the data models. Every value is converted by the
    reader itself; a missing node or property yields the given default. */
namespace TreeRead
{
    /** The property as text parsed as a decimal number (text that is no number reads 0). */
    inline double number (const juce::ValueTree& node, const juce::Identifier& id, double fallback)
    {
        if (const auto* v = node.getPropertyPointer (id))
            return v->toString().getDoubleValue();

        return fallback;
    }

    /** The property as text parsed as a decimal integer. */
    inline int integer (const juce::ValueTree& node, const juce::Identifier& id, int fallback)
    {
        if (const auto* v = node.getPropertyPointer (id))
            return v->toString().getIntValue();

        return fallback;
    }

    inline juce::String text (const juce::ValueTree& node, const juce::Identifier& id, const juce::String& fallback)
    {
        if (const auto* v = node.getPropertyPointer (id))
            return v->toString();

        return fallback;
    }

    /** The property's own numeric conversion (a var holding a number keeps its precision). */
    inline double varNumber (const juce::ValueTree& node, const juce::Identifier& id, double fallback)
    {
        if (const auto* v = node.getPropertyPointer (id))
            return (double) *v;

        return fallback;
    }

    inline int varInt (const juce::ValueTree& node, const juce::Identifier& id, int fallback)
    {
        if (const auto* v = node.getPropertyPointer (id))
            return (int) *v;

        return fallback;
    }

    /** The stored copy of step pattern n under "stepmodetree" (StateKeys::Node::stepPattern). */
    inline juce::ValueTree patternNode (const juce::ValueTree& stepModeTree, int n)
    {
        return stepModeTree.getChildWithName (StateKeys::Node::stepPattern (n));
    }
}

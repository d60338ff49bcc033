#pragma once

#include "model/MasterData.h"

#include <memory>

namespace modeltest
{
    /** A block bound to a fresh state root with an empty "stepmodetree" and "gridtree". */
    struct BoundBlock
    {
        BoundBlock()
        {
            root.appendChild (juce::ValueTree ("gridtree"), nullptr);
            root.appendChild (stepTree, nullptr);
            data->referToState (root);
        }

        juce::ValueTree root { "mastertree" };
        juce::ValueTree stepTree { "stepmodetree" };
        std::unique_ptr<MasterData> data = std::make_unique<MasterData> (nullptr);

        StepPatternRecord& rec (int unit = 0, int pattern = 0) { return data->stepData.stepSampler.record (unit, pattern); }

        juce::ValueTree addPatternNode (int n)
        {
            juce::ValueTree node ("ptrn" + juce::String (n));
            stepTree.appendChild (node, nullptr);
            return node;
        }
    };
}

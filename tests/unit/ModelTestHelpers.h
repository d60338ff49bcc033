/*
 * Sets up a model on a minimal state tree, counts property changes and turns a step record into
 * text. BoundBlock builds the tree and binds the model; a test then edits the tree through
 * stepTree or addPatternNode(), or the record through rec(). describeRecord() only reads, so texts
 * taken before and after an operation show what it altered.
 */
#pragma once

#include "model/MasterData.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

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
        /* Both children are in place before the model binds. stepTree is a handle to the node now
           under root, so later edits through it reach the bound tree. */
        data->referToState (root);
    }

    juce::ValueTree root { "mastertree" };
    juce::ValueTree stepTree { "stepmodetree" };
    std::unique_ptr<MasterData> data = std::make_unique<MasterData> (nullptr);

    StepPatternRecord& rec (int unit = 0, int pattern = 0) { return data->stepData.stepSampler.record (unit, pattern); }

    /* A repeated number is not refused: it adds a second child of the same name, and
       getChildWithName() finds the first. */
    juce::ValueTree addPatternNode (int n)
    {
        juce::ValueTree node ("ptrn" + juce::String (n));
        stepTree.appendChild (node, nullptr);
        return node;
    }
};

/** Counts the property changes reported under a tree. */
struct ChangeCounter : juce::ValueTree::Listener
{
    /* JUCE keeps listeners on the ValueTree handle, not the shared node, so registration is made
       on the member, which lives as long as the counter. */
    explicit ChangeCounter (juce::ValueTree t) : tree (t) { tree.addListener (this); }
    ~ChangeCounter() override { tree.removeListener (this); }
    /* Setting a property to the value it already has sends no change, and added or removed
       children are not counted. */
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }

    juce::ValueTree tree;
    int changes = 0;
};

/** A unit's record as text, one field a line, so that two records compare with the
        differing fields named; `withSteps` adds the 16 step entries. */
inline juce::String describeRecord (const StepPatternRecord& r, bool withSteps = true)
{
    juce::StringArray out;
    /* Taking a double gives flags, integers and floats one format: a true flag reads 1.0000000.
       Differences beyond seven decimals do not show. */
    auto add = [&out] (const char* name, double v) { out.add (juce::String (name) + " " + juce::String (v, 7)); };

    add ("mute", r.mute);
    add ("solo", r.solo);
    add ("mono", r.mono);
    add ("lastStep", r.lastStep);
    add ("direction", r.playDirection);
    add ("division", r.clockDivision);
    add ("ampLevel", r.ampLevel);
    add ("chance", r.triggerChance);
    add ("reverseOn", r.reverseOn);
    add ("reverse", r.reverseAmount);
    add ("transpose", r.tuneTranspose);
    add ("detune", r.tuneDetune);
    add ("pan", r.pan);
    add ("filterKind", r.filterKind);
    add ("cutoff", r.filterCutoff);
    add ("resonance", r.filterResonance);
    add ("drive", r.filterDrive);
    add ("attack", r.ampAttack);
    add ("hold", r.ampHold);
    add ("decay", r.ampDecay);
    add ("sendDelay", r.sendDelay);
    add ("sendReverb", r.sendReverb);
    add ("volume", r.trackVolume);

    for (int s = 0; s < 16; ++s)
    {
        const auto e = r.steps[s].load();
        out.add ("switch " + juce::String (s) + " " + juce::String ((int) r.stepSwitches[s]));
        if (withSteps)
            out.add ("step " + juce::String (s) + " " + juce::String (e.sliceStart, 7) + " - " + juce::String (e.sliceEnd, 7) + " slot "
                     + juce::String (e.sampleSlot) + " a " + juce::String (e.valueA, 7) + " b " + juce::String (e.valueB, 7));
    }

    /* Row 0 is left out and the letters start at row 1, so row 3 is lane C. */
    for (int row = 1; row < StepPatternValues::numLaneRows; ++row)
    {
        const auto& lane = r.laneRows[row];
        const auto name = "lane " + juce::String::charToString ((juce::juce_wchar) ('A' + row - 1));
        out.add (name + " on " + juce::String ((int) lane.laneOn));

        for (int s = 0; s < 16; ++s)
            out.add (name + " step " + juce::String (s) + " " + juce::String (lane.getValue (s), 7) + " / "
                     + juce::String (lane.getIntValue (s)) + ", " + juce::String (lane.getSecondValue (s)));
    }

    const auto& fx = r.unitFx;
    add ("tiltOn", fx.tiltOn);
    add ("compOn", fx.compOn);
    add ("compFlag", fx.compFlag);
    add ("lofiOn", fx.lofiOn);
    add ("lofiInt", fx.lofiInt);
    add ("driveOn", fx.driveOn);
    add ("driveInt", fx.driveInt);
    /* Values of a group share one label, so only their position tells them apart. */
    for (auto& v : fx.tilt)
        add ("tilt", v.baseValue);
    for (auto& v : fx.comp)
        add ("comp", v.baseValue);
    for (auto& v : fx.lofi)
        add ("lofi", v.baseValue);
    for (auto& v : fx.drive)
        add ("drive", v.baseValue);
    /* The decode runs on a timer, so the stages can lag behind a new text; printing both shows it.
       Stages 2, 0, 1, 3 read "as 2013". */
    const auto stages = fx.order.load();
    out.add ("order " + fx.orderText + " as " + juce::String (stages[0]) + juce::String (stages[1]) + juce::String (stages[2])
             + juce::String (stages[3]));
    return out.joinIntoString ("\n");
}
}

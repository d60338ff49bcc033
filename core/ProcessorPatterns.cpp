#include "core/Zelmo2AudioProcessor.h"

#include "core/EditorCommands.h"
#include "core/PatternPropertySet.h"
#include "model/StateKeys.h"
#include "model/TreeRead.h"

#include <algorithm>

// The step-pattern operations: bank switch, clear, copy, grid copy, the slice lane's reset and
// the lane rotation. They run on the message thread and change the state tree and the real-time
// records together. Tree writes notify listeners only when a value changes, so wherever a write
// can leave a record untouched that must follow it, the records are brought up to date here.

namespace
{
juce::Identifier patternNodeType (int pattern)
{
    return StateKeys::Node::stepPattern (pattern);
}

/** The child of the given type; created and appended when missing (left detached when the
        parent itself is missing). */
juce::ValueTree findOrAppend (juce::ValueTree& parent, const juce::Identifier& type)
{
    auto node = parent.getChildWithName (type);

    if (! node.isValid())
    {
        node = juce::ValueTree (type);

        if (parent.isValid())
            parent.appendChild (node, nullptr);
    }

    return node;
}

void removeChildOfType (juce::ValueTree& parent, const juce::Identifier& type)
{
    auto child = parent.getChildWithName (type);

    if (child.isValid())
        parent.removeChild (child, nullptr);
}

/** Makes node `to` of `parent` hold exactly the properties of node `from` (children of `to`
        stay); a missing `from` removes `to`. A missing parent does nothing. */
void copyGridNode (juce::ValueTree parent, const juce::Identifier& from, const juce::Identifier& to)
{
    if (! parent.isValid())
        return;

    auto target = findOrAppend (parent, to);
    const auto source = parent.getChildWithName (from);

    if (! source.isValid())
    {
        parent.removeChild (target, nullptr);
        return;
    }

    if (source == target)
        return;

    for (int i = target.getNumProperties(); --i >= 0;)
    {
        const auto name = target.getPropertyName (i);

        if (! source.hasProperty (name))
            target.removeProperty (name, nullptr);
    }

    for (int i = 0; i < source.getNumProperties(); ++i)
    {
        const auto name = source.getPropertyName (i);
        target.setProperty (name, source.getProperty (name), nullptr);
    }
}

//==============================================================================================
// The 19 properties of one step that the lane rotation moves, with their values when missing.
constexpr int numRotatedFields = 19;

std::array<juce::Identifier, numRotatedFields> rotatedFieldNames (int unit, int step)
{
    using namespace StateKeys;
    std::array<juce::Identifier, numRotatedFields> names;
    names[0] = Step::sliceStart (unit, step);
    names[1] = Step::sliceEnd (unit, step);
    names[2] = Step::trimStart (unit, step);
    names[3] = Step::trimEnd (unit, step);
    names[4] = Step::sliceUnit (unit, step);
    names[5] = Step::stepSwitch (unit, step);
    names[6] = Step::lock (step);

    for (int lane = 0; lane < 11; ++lane)
        names[(size_t) (7 + lane)] = Lane::value (unit, (char) ('A' + lane), step);

    names[18] = Lane::second (unit, Lane::reverse, step);
    return names;
}

const std::array<juce::var, numRotatedFields>& rotatedFieldDefaults()
{
    static const std::array<juce::var, numRotatedFields> defaults {
        juce::var (-1.0), juce::var (-1.0), juce::var (0.0), juce::var (1.0),
        juce::var (-1),   juce::var (1),    juce::var (0),   juce::var ((double) 0.6667f),
        juce::var (1.0),  juce::var (1.0),  juce::var (1.0), juce::var (0.0),
        juce::var (0.0),  juce::var (0.0),  juce::var (1.0), juce::var (1.0),
        juce::var (0.0),  juce::var (0.0),  juce::var (0)
    };
    return defaults;
}
}

//==================================================================================================
namespace
{
/** What a record plays for one of the four parameter-backed entries, in the parameter's
        own units. */
float playedTrackValue (const StepPatternRecord& r, int parameterIndex)
{
    switch (parameterIndex)
    {
        case PatternPropertySet::muteParameter: return r.mute ? 1.0f : 0.0f;
        case PatternPropertySet::soloParameter: return r.solo ? 1.0f : 0.0f;
        case PatternPropertySet::monoParameter: return r.mono ? 1.0f : 0.0f;
        default: return r.trackVolume;
    }
}
}

void Zelmo2AudioProcessor::switchStepPattern (int newIndex, int previousIndex)
{
    const bool valid = StepSamplerData::isValidPattern (newIndex) && StepSamplerData::isValidPattern (previousIndex);
    auto& stepData = masterData.stepData;

    // The audio thread plays the new pattern from the block that carried the bank or slot
    // change, and the records of both patterns already hold what they play. This only moves the
    // tree along: each write reaches the records of the pattern whose node it lands on, with
    // the values they hold, so however late it runs it changes nothing that sounds.
    if (valid && newIndex != previousIndex)
    {
        auto stepTree = stateRoot.getChildWithName (StateKeys::Node::stepMode);
        auto newNode = findOrAppend (stepTree, patternNodeType (newIndex));
        auto previousNode = findOrAppend (stepTree, patternNodeType (previousIndex));
        const auto& set = PatternPropertySet::entries();
        auto& sampler = stepData.stepSampler;

        // Save the working set. The four track values are taken as the previous pattern plays
        // them: the parameters may already hold what the host set for the new one.
        const auto& previousRecord = sampler.record (0, previousIndex);

        for (const auto& e : set)
        {
            if (e.isParameter())
                previousNode.setProperty (e.id, (double) playedTrackValue (previousRecord, e.parameterIndex), nullptr);
            else
                previousNode.setProperty (e.id, stepTree.getProperty (e.id, e.defaultValue), nullptr);
        }

        // From here on the working set holds the new pattern: its edits belong to it.
        stepData.workingPattern = newIndex;

        // Load the new pattern. Its four track parameters come to show what its record plays;
        // those writes are no edits and reach no record.
        auto& newRecord = sampler.record (0, newIndex);
        masterData.ignoreOwnParameterWrites (true);

        for (const auto& e : set)
        {
            if (e.isParameter())
            {
                // Only a value that differs is written: each write goes to the host, which hands it
                // back to the audio thread a block or more later, where it could undo what the host
                // automated meanwhile.
                const auto played = playedTrackValue (newRecord, e.parameterIndex);
                if (getParameterValue (e.parameterIndex) != played)
                    setParameterValue (e.parameterIndex, played);
                continue;
            }

            const auto value = newNode.getProperty (e.id, e.defaultValue);

            if (stepTree.isValid())
                stepTree.setProperty (e.id, value, nullptr);

            // Handed over even when the tree value did not change.
            if (e.id == PatternPropertySet::fxOrderId())
                newRecord.unitFx.setFxOrder (value.toString());
        }

        masterData.ignoreOwnParameterWrites (false);

        // A write that leaves a value as it was notifies nobody, so a record that held something
        // else than its tree would keep it: read unit A of the new pattern wholesale (its track
        // values stay as it plays them).
        if (newIndex == stepData.getCurrentPattern())
        {
            masterData.readStepPattern (newIndex, true);
            sampler.loadPatternFromTree (0, newIndex);
            readLockFlagsFromTree();
        }
    }

    // From now on the working set holds the new pattern: a bank or slot change arriving before
    // the pending-switch flag is lowered must save into this one.
    if (valid)
    {
        stepData.previousPattern = newIndex;
        stepData.workingPattern = newIndex;
    }

    postCommandToEditor (EditorCommands::stepPatternSwitched);
}

//==================================================================================================
void Zelmo2AudioProcessor::clearStepPattern (int pattern)
{
    if (! StepSamplerData::isValidPattern (pattern))
        return;

    auto stepTree = stateRoot.getChildWithName (StateKeys::Node::stepMode);
    // The pattern the working set holds; it differs from bank x 8 + slot while a bank or slot
    // change waits for its switch.
    const bool isCurrent = (pattern == masterData.stepData.workingPattern);

    removeChildOfType (stepTree, patternNodeType (pattern));

    if (isCurrent)
    {
        if (stepTree.isValid())
        {
            // The parameters show the defaults that the record takes below.
            masterData.ignoreOwnParameterWrites (true);

            for (const auto& e : PatternPropertySet::entries())
            {
                if (e.isParameter())
                    setParameterValue (e.parameterIndex, (float) e.parameterDefault);
                else
                    stepTree.setProperty (e.id, e.defaultValue, nullptr);
            }

            masterData.ignoreOwnParameterWrites (false);
        }

        postCommandToEditor (EditorCommands::stepPatternSwitched);
    }

    masterData.stepData.resetPattern (pattern);
    resetUnitAPatternExtras (pattern);

    if (isCurrent)
        readLockFlagsFromTree();
}

void Zelmo2AudioProcessor::resetUnitAPatternExtras (int pattern)
{
    // The cleared pattern's tree now reads as the defaults for unit A. Its record must play
    // what the tree says, or a later switch that reads it again would change the sound
    // whenever it happens to run: the lane switches and unit effects that the reset leaves,
    // and the lane values and track values it sets its own way, are read from the tree.
    if (! StepSamplerData::isValidPattern (pattern))
        return;

    auto& r = masterData.stepData.stepSampler.record (0, pattern);

    for (auto& lane : r.laneRows)
        lane.laneOn = false;

    static_cast<SamplerFxSettings&> (r.unitFx) = SamplerFxSettings();
    masterData.readUnitARecord (pattern, false);
}

void Zelmo2AudioProcessor::readLockFlagsFromTree()
{
    // The lock row is shared by all units and held in "stepmodetree" (read as the decoder does).
    const auto stepTree = stateRoot.getChildWithName (StateKeys::Node::stepMode);
    auto& flags = masterData.stepData.stepSampler.lockFlags;

    for (int s = 0; s < StepSamplerData::numSteps; ++s)
        flags[s] = TreeRead::number (stepTree, StateKeys::Step::lock (s), StateKeys::Step::lockDefault) > 0.5;
}

//==================================================================================================
void Zelmo2AudioProcessor::copyStepPattern (int source, int target)
{
    if (! StepSamplerData::isValidPattern (source) || ! StepSamplerData::isValidPattern (target))
        return;

    // The tree writes below reach the records of the nodes they land on; the parameter writes
    // show what the copied records play, and reach no record themselves.
    masterData.ignoreOwnParameterWrites (true);

    const int current = masterData.stepData.workingPattern;

    if (source != target)
    {
        auto stepTree = stateRoot.getChildWithName (StateKeys::Node::stepMode);

        auto nodeOf = [&stepTree, current] (int pattern)
        { return pattern == current ? stepTree : stepTree.getChildWithName (patternNodeType (pattern)); };

        auto targetNode = nodeOf (target);

        if (! targetNode.isValid())
            targetNode = findOrAppend (stepTree, patternNodeType (target));

        auto sourceNode = nodeOf (source);

        if (! sourceNode.isValid())
            sourceNode = findOrAppend (stepTree, patternNodeType (source));

        for (const auto& e : PatternPropertySet::entries())
        {
            if (e.isParameter())
            {
                const double number = source == current ? (double) getParameterValue (e.parameterIndex)
                                                        : TreeRead::number (sourceNode, e.id, e.parameterDefault);

                targetNode.setProperty (e.id, number, nullptr);

                if (target == current)
                    setParameterValue (e.parameterIndex, (float) number);
            }
            else
            {
                targetNode.setProperty (e.id, sourceNode.getProperty (e.id, e.defaultValue), nullptr);
            }
        }
    }

    if (target == current)
        postCommandToEditor (EditorCommands::stepPatternSwitched);

    // Copies steps, step switches and mono too, so that the records agree with the copied tree.
    masterData.stepData.copyPattern (source, target);
    masterData.ignoreOwnParameterWrites (false);

    if (target == current && source != target)
        readLockFlagsFromTree();
}

//==================================================================================================
void Zelmo2AudioProcessor::copyGridPattern (int source, int target)
{
    if (! StepSamplerData::isValidPattern (source) || ! StepSamplerData::isValidPattern (target))
        return;

    namespace Node = StateKeys::Node;
    const auto grid = stateRoot.getChildWithName (Node::grid);
    const auto steps = grid.getChildWithName (Node::gridSteps);
    const auto patterns = grid.getChildWithName (Node::gridPatterns);

    for (int track = 0; track < MasterData::numGridTracks; ++track)
        copyGridNode (steps.getChildWithName (Node::gridTrack (track)), Node::gridTrackPattern (source), Node::gridTrackPattern (target));

    copyGridNode (patterns, Node::gridPattern (source), Node::gridPattern (target));

    for (int track = 0; track < MasterData::numGridTracks; ++track)
        copyGridNode (steps.getChildWithName (Node::gridTrack (track)), Node::gridStepPattern (source), Node::gridStepPattern (target));

    masterData.gridData.readGridData();
    masterData.loadGridStepSettings();
    startTimer (gridCopiedJob, 50);
}

//==================================================================================================
void Zelmo2AudioProcessor::clearUnsetSteps (int unit, const juce::uint8* keep)
{
    // The steps the editor shows: those of the working set.
    const int pattern = masterData.stepData.workingPattern;

    if (keep == nullptr || ! StepSamplerData::isValidUnit (unit) || ! StepSamplerData::isValidPattern (pattern))
        return;

    masterData.stepData.stepSampler.clearUnsetSteps (unit, keep, pattern);
}

//==================================================================================================
void Zelmo2AudioProcessor::rotateUnitSteps (int unit, int direction)
{
    if (! StepSamplerData::isValidUnit (unit))
        return;

    lastRotatedUnit = unit;

    auto stepTree = stateRoot.getChildWithName (StateKeys::Node::stepMode);

    if (stepTree.isValid())
    {
        constexpr int numSteps = StepSamplerData::numSteps;
        const auto& defaults = rotatedFieldDefaults();
        std::array<std::array<juce::var, numRotatedFields>, numSteps> rows;

        for (int s = 0; s < numSteps; ++s)
        {
            const auto names = rotatedFieldNames (unit, s);

            for (int k = 0; k < numRotatedFields; ++k)
                rows[(size_t) s][(size_t) k] = stepTree.getProperty (names[(size_t) k], defaults[(size_t) k]);
        }

        // Values move with their types; the names stay with the steps.
        if (direction == 0)
            std::rotate (rows.begin(), rows.begin() + 1, rows.end()); // step k takes step k + 1
        else if (direction == 1)
            std::rotate (rows.begin(), rows.begin() + (numSteps - 1), rows.end()); // step k takes step k - 1

        for (int s = 0; s < numSteps; ++s)
        {
            const auto names = rotatedFieldNames (unit, s);

            for (int k = 0; k < numRotatedFields; ++k)
                stepTree.setProperty (names[(size_t) k], rows[(size_t) s][(size_t) k], nullptr);
        }
    }

    // The rotated steps are those of the working set, whatever pattern a pending switch goes to.
    const int pattern = masterData.stepData.workingPattern;

    if (StepSamplerData::isValidPattern (pattern))
        masterData.stepData.stepSampler.loadPatternFromTree (unit, pattern);

    postCommandToEditor (EditorCommands::unitStepsRotated);
}

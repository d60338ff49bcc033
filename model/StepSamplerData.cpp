/*
 * Keeps the step records of all units and patterns in line with the value tree. A full load reads
 * each pattern from the node that homeOf picks, while loadPatternFromTree reads the working set
 * alone. Later edits are deferred: markStepDirty sets a bit, startRereadTimer starts the timer,
 * and timerCallback takes the bits and re-reads just those steps. dataReady is false during a full
 * load and true after it or after a timer pass.
 */
#include "model/StepSamplerData.h"

#include "model/StateKeys.h"
#include "model/StepModeData.h"
#include "model/TreeRead.h"

namespace
{
constexpr StepSamplerData::FilterCoefficients defaultCoefficients { 0.401206f, 0.802413f, 0.401206f, 0.785053f, -0.180228f, 0.0f };

struct StepKeys
{
    // The order must match the brace list in keysOf; valueA and valueB take the trimStart and
    // trimEnd keys, and sampleSlot takes the sliceUnit key.
    juce::Identifier sliceStart, sliceEnd, sampleSlot, valueA, valueB, stepSwitch;
};

/** The keys of every step of every unit, built once: a restore reads them for all 32 patterns. */
const StepKeys& keysOf (int unit, int step)
{
    using Table = std::array<std::array<StepKeys, StepSamplerData::numSteps>, StepSamplerData::numUnits>;
    // A function-local static is built on the first call, under the language's own guard against
    // concurrent initialisation, and the returned references stay valid until the program exits.
    static const Table table = []
    {
        namespace Step = StateKeys::Step;
        Table t;
        for (int u = 0; u < StepSamplerData::numUnits; ++u)
            for (int k = 0; k < StepSamplerData::numSteps; ++k)
                t[(size_t) u][(size_t) k] = { Step::sliceStart (u, k), Step::sliceEnd (u, k), Step::sliceUnit (u, k),
                                              Step::trimStart (u, k),  Step::trimEnd (u, k),  Step::stepSwitch (u, k) };
        return t;
    }();
    // The clamp keeps the lookup inside the table: unit 7 would get the keys of unit 4.
    return table[(size_t) juce::jlimit (0, StepSamplerData::numUnits - 1, unit)]
                [(size_t) juce::jlimit (0, StepSamplerData::numSteps - 1, step)];
}
}

// StepModeData constructs this member from *this before its later members, workingPattern among
// them, exist. The constructor may therefore bind the reference but must not read through it.
StepSamplerData::StepSamplerData (StepModeData& ownerData) : owner (ownerData)
{
    for (auto& unitRecords : records)
        for (auto& r : unitRecords)
            r.initialiseSteps();

    for (auto& set : filterCoefficients)
        set = defaultCoefficients;
}

StepSamplerData::~StepSamplerData()
{
    // Stopped here, while the records still exist, so that no callback can run on members already
    // being destroyed.
    stopTimer();
}

juce::ValueTree StepSamplerData::stepModeTree() const
{
    // The cast is needed because CachedValue::getValueTree is not const. The result is a handle to
    // the shared node, not a copy, and it is invalid when the child does not exist.
    return const_cast<juce::CachedValue<float>&> (rootReference).getValueTree().getChildWithName (StateKeys::Node::stepMode);
}

juce::ValueTree StepSamplerData::homeOf (int pattern) const
{
    const auto stepTree = stepModeTree();
    // Compares with workingPattern rather than bank x 8 + slot. With bank 1 and slot 2 selected
    // but pattern 3 still in the working set, pattern 3 maps to the step tree itself and pattern
    // 10 to its stored node.
    return pattern == owner.workingPattern ? stepTree : TreeRead::patternNode (stepTree, pattern);
}

// Fills a plain entry, which the callers then assign to the record as a whole; each property has
// its own default.
void StepSamplerData::readStep (const juce::ValueTree& node, int unit, int step, StepEntry& entry)
{
    const auto& keys = keysOf (unit, step);
    using namespace StateKeys::Step;
    entry.valueB = (float) TreeRead::varNumber (node, keys.valueB, trimEndDefault);
    entry.valueA = (float) TreeRead::varNumber (node, keys.valueA, trimStartDefault);
    entry.sliceEnd = (float) TreeRead::varNumber (node, keys.sliceEnd, sliceEndDefault);
    entry.sliceStart = (float) TreeRead::varNumber (node, keys.sliceStart, sliceStartDefault);
    entry.sampleSlot = TreeRead::varInt (node, keys.sampleSlot, sliceUnitDefault);
}

//==================================================================================================
void StepSamplerData::loadAllFromTree()
{
    // Cleared before the first record changes and set again after the last, so code that tests the
    // flag can tell that a reload is under way.
    dataReady = false;

    for (int p = 0; p < numPatterns; ++p)
    {
        const auto node = homeOf (p);

        for (int u = 0; u < numUnits; ++u)
        {
            auto& r = records[u][p];

            for (int s = 0; s < numSteps; ++s)
            {
                auto entry = StepEntry::empty();

                if (node.isValid())
                    readStep (node, u, s, entry);

                r.steps[s] = entry;
            }
        }
    }

    dataReady = true;
}

void StepSamplerData::loadPatternFromTree (int unit, int pattern)
{
    if (! isValidUnit (unit) || ! isValidPattern (pattern))
        return;

    // Reads the working set whatever pattern is passed, so the caller must name the pattern whose
    // values are there now; another number would receive the wrong pattern's steps.
    const auto node = stepModeTree();
    auto& r = records[unit][pattern];

    for (int s = 0; s < numSteps; ++s)
    {
        if (node.isValid())
        {
            StepEntry entry;
            readStep (node, unit, s, entry);
            r.steps[s] = entry;
            r.stepSwitches[s] = TreeRead::integer (node, keysOf (unit, s).stepSwitch, StateKeys::Step::stepSwitchDefault) >= 1;
        }
        else
        {
            r.steps[s] = StepEntry::empty();
            r.stepSwitches[s] = true;
        }
    }
}

// keep must point to at least 16 bytes, one per step; a null pointer leaves the record unchanged.
void StepSamplerData::clearUnsetSteps (int unit, const juce::uint8* keep, int pattern)
{
    if (keep == nullptr || ! isValidUnit (unit) || ! isValidPattern (pattern))
        return;

    auto& r = records[unit][pattern];

    for (int s = 0; s < numSteps; ++s)
    {
        if (keep[s] == 0)
        {
            r.steps[s] = StepEntry::empty();
            r.stepSwitches[s] = true;
        }
    }
}

void StepSamplerData::resetPattern (int pattern)
{
    if (! isValidPattern (pattern))
        return;

    for (int u = 0; u < numUnits; ++u)
    {
        auto& r = records[u][pattern];

        for (int s = 0; s < numSteps; ++s)
        {
            r.steps[s] = StepEntry::reset();
            r.stepSwitches[s] = true;
        }

        // mono and unitFx are not among the values written here, so they survive a reset, while
        // copyPattern carries both over.
        r.mute = false;
        r.solo = false;
        r.playDirection = 1;
        r.lastStep = 15;
        r.clockDivision = 1;
        r.ampLevel = 1.0f;
        r.triggerChance = 1.0f;
        r.reverseOn = false;
        r.reverseAmount = 1.0f;
        r.tuneTranspose = 0.0f;
        r.tuneDetune = 0.0f;
        r.pan = 0.5f;
        r.filterKind = 0;
        r.filterCutoff = 1.0f;
        r.filterResonance = 0.0f;
        r.filterDrive = 0.0f;
        r.ampAttack = 0.0f;
        r.ampHold = 1.0f;
        r.ampDecay = 0.5f;
        r.sendDelay = 0.0f;
        r.sendReverb = 0.0f;
        r.trackVolume = 0.69999897f;

        for (int row = 0; row < StepPatternValues::numLaneRows; ++row)
        {
            r.laneRows[row].fillValues (StepPatternValues::initialLaneValue (row));
            r.laneRows[row].fillSecondValues (0);
        }
    }
}

void StepSamplerData::copyPattern (int src, int dst)
{
    if (! isValidPattern (src) || ! isValidPattern (dst) || src == dst)
        return;

    for (int u = 0; u < numUnits; ++u)
    {
        auto& from = records[u][src];
        auto& to = records[u][dst];

        // The record itself cannot be copied, so only its StepPatternValues part is assigned, and
        // the effect settings follow in a call of their own.
        static_cast<StepPatternValues&> (to) = static_cast<const StepPatternValues&> (from);
        to.unitFx.copySettingsFrom (from.unitFx);
    }
}

//==================================================================================================
void StepSamplerData::markStepDirty (int unit, int step, int pattern) noexcept
{
    if (! isValidUnit (unit) || ! isValidStep (step) || ! isValidPattern (pattern))
        return;

    // These two hold just the latest mark; the re-read works from the bit masks instead.
    pendingUnit = unit;
    pendingStep = step;
    // One bit per step: step 5 sets 0x20. The atomic OR keeps marks made by other threads at the
    // same time, and marking a step twice has no further effect.
    dirtySteps[unit][pattern].fetch_or (1u << step);
}

// Looks at the masks one after another, so a mark set during the scan may be missed.
bool StepSamplerData::hasDirtySteps() const noexcept
{
    for (const auto& unitSteps : dirtySteps)
        for (const auto& d : unitSteps)
            if (d.load() != 0)
                return true;

    return false;
}

void StepSamplerData::timerCallback()
{
    // A JUCE timer repeats until stopped, so this makes each start a single pass; later marks need
    // another startRereadTimer.
    stopTimer();

    for (int p = 0; p < numPatterns; ++p)
    {
        juce::ValueTree node;
        bool nodeTaken = false;

        for (int u = 0; u < numUnits; ++u)
        {
            // Takes and clears the mask in one operation before the tree is read. A mark that
            // arrives during the read stays set for the next pass; clearing afterwards would lose
            // it.
            const auto mask = dirtySteps[u][p].exchange (0);

            if (mask == 0)
                continue;

            // Where the pattern's values are now: the working set, or the stored node that a
            // switch away from it saved them into.
            if (! nodeTaken)
            {
                // Looked up once per pattern, at the first unit with dirty steps, and shared by
                // the remaining units.
                node = homeOf (p);
                nodeTaken = true;
            }

            for (int s = 0; s < numSteps; ++s)
            {
                // A mask of 0x21 lets steps 0 and 5 through.
                if ((mask & (1u << s)) == 0)
                    continue;

                const auto& keys = keysOf (u, s);
                using namespace StateKeys::Step;
                StepEntry entry;
                entry.valueB = (float) TreeRead::number (node, keys.valueB, trimEndDefault);
                entry.valueA = (float) TreeRead::number (node, keys.valueA, trimStartDefault);
                entry.sliceEnd = (float) TreeRead::number (node, keys.sliceEnd, sliceEndDefault);
                entry.sliceStart = (float) TreeRead::number (node, keys.sliceStart, sliceStartDefault);
                entry.sampleSlot = TreeRead::integer (node, keys.sampleSlot, sliceUnitDefault);
                // Replaces the slice fields only; the step's switch keeps its value.
                records[u][p].steps[s] = entry;
            }
        }
    }

    // Set after every pass, even one that found no dirty steps.
    dataReady = true;
}

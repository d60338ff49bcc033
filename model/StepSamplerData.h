#pragma once

// The step sampler's records (5 units x 32 patterns) and the state around them: the data-ready
// flag for the engine, the steps waiting to be re-read from the tree, the lock row and the
// display filter coefficients of the five units.

#include "model/StepPatternRecord.h"

#include <array>
#include <atomic>
#include <cstdint>

class StepModeData;

class StepSamplerData : public juce::Timer
{
public:
    static constexpr int numUnits = 5;
    static constexpr int numPatterns = 32;
    static constexpr int numSteps = 16;

    explicit StepSamplerData (StepModeData& owner);
    ~StepSamplerData() override;

    static bool isValidUnit (int unit) noexcept { return unit >= 0 && unit < numUnits; }
    static bool isValidPattern (int pattern) noexcept { return pattern >= 0 && pattern < numPatterns; }
    static bool isValidStep (int step) noexcept { return step >= 0 && step < numSteps; }

    StepPatternRecord& record (int unit, int pattern) noexcept { return records[unit][pattern]; }
    const StepPatternRecord& record (int unit, int pattern) const noexcept { return records[unit][pattern]; }

    //==============================================================================================
    /** Every unit, every pattern: the 16 steps of each record from the tree ("stepmodetree"
        for the working pattern, "ptrn" + n for the others; a missing node gives empty steps).
        Step switches are not read. Message thread. */
    void loadAllFromTree();

    /** One unit of one pattern: steps and step switches from "stepmodetree" itself. */
    void loadPatternFromTree (int unit, int pattern);

    /** Steps whose keep byte is 0 become empty steps with their switch on. */
    void clearUnsetSteps (int unit, const juce::uint8* keep, int pattern);

    /** The pattern's record of all five units to the reset values. */
    void resetPattern (int pattern);

    /** The pattern's record of all five units from src to dst, step switches and mono
        included, so that the records agree with the copied tree. */
    void copyPattern (int src, int dst);

    //==============================================================================================
    /** The node pattern `pattern` lives in now: "stepmodetree" for the working pattern, its
        "ptrn" child for the others (invalid when missing). Message thread. */
    juce::ValueTree homeOf (int pattern) const;

    /** Marks a step of `pattern` whose slice fields changed in the tree; any thread, lock-free. */
    void markStepDirty (int unit, int step, int pattern) noexcept;

    /** Starts the 50 ms re-read of the dirty steps; message thread. */
    void startRereadTimer() { startTimer (50); }

    bool hasDirtySteps() const noexcept;

    /** Re-reads every dirty step from the node its pattern lives in then. */
    void timerCallback() override;

    //==============================================================================================
    std::atomic<bool> dataReady { false };
    StepPatternRecord records[numUnits][numPatterns];
    using FilterCoefficients = std::array<float, 6>;

    RelaxedAtomic<int> pendingUnit = 0;
    RelaxedAtomic<int> pendingStep = 0;
    RelaxedAtomic<bool> lockFlags[numSteps] {};
    HandOver<FilterCoefficients> filterCoefficients[numUnits];
    RelaxedAtomic<bool> coefficientsChanged[numUnits] {};
    juce::CachedValue<float> rootReference;
    StepModeData& owner;

private:
    juce::ValueTree stepModeTree() const;
    static void readStep (const juce::ValueTree& node, int unit, int step, StepEntry& entry);

    std::atomic<std::uint32_t> dirtySteps[numUnits][numPatterns] {};

    JUCE_DECLARE_NON_COPYABLE (StepSamplerData)
};

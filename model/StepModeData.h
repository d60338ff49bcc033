#pragma once

// All step-mode data of the real-time block: the step sampler's records, the step-effect rows,
// the send and master-chain settings, the clock and pattern chainer, and the fields the step
// clock writes on the audio thread (current steps, playing pattern, slot states).

#include "model/StateKeys.h"
#include "model/StepSamplerData.h"

#include <atomic>
#include <vector>

class StepModeData
{
public:
    static constexpr int numUnits = StepSamplerData::numUnits;
    static constexpr int numPatterns = StepSamplerData::numPatterns;
    static constexpr int numFxSlots = 4;

    StepModeData();

    /** The pattern the editor and the decoders work on: bank x 8 + slot, not clamped. */
    int getCurrentPattern() const noexcept { return bank * 8 + slot; }

    //==============================================================================================
    /** The step-effect slot setting B_C_{M}_{f} (field letter at position 6). */
    void setStepFxSlotField (int fxSlot, const PropertyId& id, float value, int pattern) noexcept;

    void resetPatternSettings (int pattern);
    void copyPatternSettings (int src, int dst);

    /** Resets one pattern's step records and step-effect rows. The send settings that the
        send effects play (element 0) stay with the host parameters. */
    void resetPattern (int pattern);

    /** Copies one pattern's step records, step-effect rows and send settings onto another;
        element 0 of the send settings stays with the host parameters. */
    void copyPattern (int src, int dst);

    /** The settings a reset writes into a step-effect slot's row. */
    static StepFxSettingsRow defaultSettingsRow (int fxSlot) noexcept;

    //==============================================================================================
    RelaxedAtomic<bool> shownPattern = false;
    RelaxedAtomic<bool> chainMoved = false;
    RelaxedAtomic<int> currentStep[numUnits] { -1, -1, -1, -1, -1 };

    StepSamplerData stepSampler { *this };

    StepFxSettingsRow stepFxSettings[numFxSlots][numPatterns];
    StepFxClockRow stepFxClocks[numPatterns];
    StepFxSlotState stepFxSlotStates[numFxSlots];
    RelaxedAtomic<int> stepFxSlotTypes[numFxSlots] { 6, 7, 4, 8 };
    RelaxedAtomic<bool> slotTypeChanged[numFxSlots] {};
    RelaxedAtomic<int> stepFxCurrentStep = -1;

    SendFxRecord sendFx[numPatterns];
    CompMeterRecord masterChain;
    juce::Identifier fxOrderKeys[numUnits] { StateKeys::UnitFx::order (0), StateKeys::UnitFx::order (1), StateKeys::UnitFx::order (2),
                                             StateKeys::UnitFx::order (3), StateKeys::UnitFx::order (4) };

    RelaxedAtomic<bool> clockPower = true;    // "B_Z_a"
    RelaxedAtomic<int> clockFieldB = 0;       // "B_Z_b"
    RelaxedAtomic<int> clockSpeed = 4;        // "B_Z_c"
    RelaxedAtomic<int> clockType = 0;         // "B_Z_d"
    RelaxedAtomic<float> clockShuffle = 0.0f; // "B_Z_f"
    RelaxedAtomic<bool> reservedFlag = true;

    /** The pattern whose values "stepmodetree" holds when the pending switch runs. */
    RelaxedAtomic<int> previousPattern = 0;
    /** The pattern whose values the working set of "stepmodetree" holds now, and so the one its
        edits belong to; it differs from bank x 8 + slot while a switch waits to run. Written by
        the pattern switch (between its save and its load) and by a restore, on the message
        thread. */
    RelaxedAtomic<int> workingPattern = 0;
    RelaxedAtomic<int> bank = 0;           // "W_k"
    RelaxedAtomic<int> slot = 0;           // "W_l"
    RelaxedAtomic<bool> chainerOn = false; // "W_p"
    RelaxedAtomic<int> chainerStepIncrement = 0;
    RelaxedAtomic<int> chainerStepSize = 3;
    RelaxedAtomic<int> chainerPosition = -1;
    RelaxedAtomic<int> chainPatterns[16] {};
    RelaxedAtomic<int> chainRepeats[16] {};

    std::vector<float> unitCompHistories[numUnits];
    juce::Value unitCompValues[numUnits];

    RelaxedAtomic<int> playingPattern = -1;
    /** Guards the five unit compressor histories; a spin lock for the reason the master meter's
        is one (CompMeterRecord). */
    juce::SpinLock lock;

    /** Set while a bank or slot change waits for its pattern switch; while it is set, further
        bank or slot changes keep the recorded previous pattern. */
    std::atomic<bool> patternSwitchPending { false };

private:
    JUCE_DECLARE_NON_COPYABLE (StepModeData)
};

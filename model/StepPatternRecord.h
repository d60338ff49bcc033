#pragma once

#include "model/SamplerFxData.h"

/** The copyable values of one unit's step pattern (everything except its unit effects). */
struct StepPatternValues
{
    static constexpr int numSteps = 16;
    static constexpr int numLaneRows = 12;

    SharedStep steps[numSteps] {};
    RelaxedAtomic<bool> stepSwitches[numSteps] {};
    RelaxedAtomic<bool> mute = false;
    RelaxedAtomic<bool> solo = false;
    RelaxedAtomic<bool> mono = true;
    RelaxedAtomic<int> playDirection = 1;
    RelaxedAtomic<int> lastStep = 15;
    RelaxedAtomic<int> clockDivision = 1;

    RelaxedAtomic<float> ampLevel = 1.0f;        // B_C_{U}_A_h
    RelaxedAtomic<float> triggerChance = 1.0f;   // B_C_{U}_B_h
    RelaxedAtomic<bool> reverseOn = false;       // B_C_{U}_C_i
    RelaxedAtomic<float> reverseAmount = 1.0f;   // B_C_{U}_C_h
    RelaxedAtomic<float> tuneTranspose = 0.0f;   // B_C_{U}_F_h
    RelaxedAtomic<float> tuneDetune = 0.0f;      // B_C_{U}_F_i
    RelaxedAtomic<float> pan = 0.5f;             // B_C_{U}_G_h
    RelaxedAtomic<int> filterKind = 0;           // B_C_{U}_H_k
    RelaxedAtomic<float> filterCutoff = 1.0f;    // B_C_{U}_H_h
    RelaxedAtomic<float> filterResonance = 0.0f; // B_C_{U}_H_i
    RelaxedAtomic<float> filterDrive = 0.0f;     // B_C_{U}_H_j
    RelaxedAtomic<float> ampAttack = 0.0f;       // B_C_{U}_I_h
    RelaxedAtomic<float> ampHold = 1.0f;         // B_C_{U}_I_i
    RelaxedAtomic<float> ampDecay = 0.5f;        // B_C_{U}_I_j
    RelaxedAtomic<float> sendDelay = 0.0f;       // B_C_{U}_J_h
    RelaxedAtomic<float> sendReverb = 0.0f;      // B_C_{U}_K_h

    RelaxedAtomic<float> trackVolume = 0.699999f; // J_{U}_a

    /** Row 0 is unused; rows 1..11 are the lanes A..K. */
    StepLaneRow laneRows[numLaneRows] {};

    /** The step value every lane row holds after construction and after a reset. */
    static float initialLaneValue (int row) noexcept;

    /** Row numbers of the lanes by letter. */
    enum Lane
    {
        laneA = 1,
        laneB,
        laneC,
        laneD,
        laneE,
        laneF,
        laneG,
        laneH,
        laneI,
        laneJ,
        laneK
    };
};

/** One unit's step pattern: the values above and the unit-effect chain. */
struct StepPatternRecord : public StepPatternValues
{
    StepPatternRecord() = default;

    /** Writes the values that the step model sets after constructing each record: empty slots
        and zero values in every step, all switches on, the lane step values. */
    void initialiseSteps() noexcept;

    SamplerFxData unitFx;

    JUCE_DECLARE_NON_COPYABLE (StepPatternRecord)
};

#pragma once

// Shared records of the real-time block. The audio thread reads them without locks: each field
// that stands alone is a relaxed atomic, and a step's fields are handed over whole (see
// model/RelaxedAtomic.h). Only the level histories are guarded, by the lock of the record or
// model that holds them.

#include "model/PropertyId.h"
#include "model/RelaxedAtomic.h"
#include "model/TreeRead.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <vector>

//==================================================================================================
/** A setting that up to two modulation sources can move. Identifiers address its parts by a
    trailing digit: 0 base value, 1 first source, 2 first amount, 3 second source,
    4 second amount. */
struct ModulatedValue
{
    ModulatedValue() = default;
    explicit ModulatedValue (float initialBase) noexcept : baseValue (initialBase) {}

    RelaxedAtomic<float> baseValue = 0.0f;
    RelaxedAtomic<float> amount1 = 0.0f;
    RelaxedAtomic<float> amount2 = 0.0f;
    RelaxedAtomic<int> source1 = 0;
    RelaxedAtomic<int> source2 = 0;
    RelaxedAtomic<bool> modulated = false;

    /** Stores value into the part selected by digit (sources truncated to int); after a source
        or amount change recomputes the modulated flag. A digit outside 0..4 changes nothing. */
    void set (int digit, float value) noexcept
    {
        switch (digit)
        {
            case 0: baseValue = value; return;
            case 1: source1 = TreeRead::toInt (value); break;
            case 2: amount1 = value; break;
            case 3: source2 = TreeRead::toInt (value); break;
            case 4: amount2 = value; break;
            default: return;
        }

        updateFlag();
    }

    /** Takes the identifier's last character as the part digit. */
    void set (const PropertyId& id, float value) noexcept { set (id.lastDigit(), value); }

    void updateFlag() noexcept { modulated = (source1 > 0 && amount1 != 0.0f) || (source2 > 0 && amount2 != 0.0f); }
};

//==================================================================================================
/** One step of a step pattern: values "b" and "a", slice end, slice start and sample slot. */
struct StepEntry
{
    float valueB = 0.0f;
    float valueA = 0.0f;
    float sliceEnd = 0.0f;
    float sliceStart = 0.0f;
    int sampleSlot = -1;

    static StepEntry empty() noexcept { return { 1.0f, 0.0f, -1.0f, -1.0f, -1 }; }
    static StepEntry reset() noexcept { return { 0.0f, 0.0f, 0.0f, 0.0f, -1 }; }

    // A friend, so that a handed-over step compares with a value as it is.
    friend bool operator== (const StepEntry& x, const StepEntry& o) noexcept
    {
        return x.valueB == o.valueB && x.valueA == o.valueA && x.sliceEnd == o.sliceEnd && x.sliceStart == o.sliceStart
               && x.sampleSlot == o.sampleSlot;
    }
};

/** A step as the records keep it: its five fields handed over whole. */
using SharedStep = HandOver<StepEntry>;

//==================================================================================================
/** A 32-bit lane value slot; whether it holds an int or a float depends on the lane. A copy
    takes the bits. */
union LaneSlot
{
    RelaxedAtomic<float> asFloat;
    RelaxedAtomic<int> asInt;

    LaneSlot() noexcept : asInt (0) {}
    LaneSlot (const LaneSlot& other) noexcept : asInt (other.asInt.get()) {}
    LaneSlot& operator= (const LaneSlot& other) noexcept
    {
        asInt.set (other.asInt.get());
        return *this;
    }
};

/** One lane of one unit in one pattern. */
struct StepLaneRow
{
    static constexpr int numSteps = 16;

    RelaxedAtomic<bool> laneOn = false;
    LaneSlot values[numSteps] {};
    LaneSlot secondValues[numSteps] {};

    float getValue (int step) const noexcept { return values[step].asFloat; }
    int getIntValue (int step) const noexcept { return values[step].asInt; }
    int getSecondValue (int step) const noexcept { return secondValues[step].asInt; }

    void fillValues (float v) noexcept
    {
        for (auto& s : values)
            s.asFloat = v;
    }
    void fillIntValues (int v) noexcept
    {
        for (auto& s : values)
            s.asInt = v;
    }
    void fillSecondValues (int v) noexcept
    {
        for (auto& s : secondValues)
            s.asInt = v;
    }

    /** Writers for the per-step identifiers ..._a{nn} and ..._b{nn}; the step number is clamped
        to 10..25. setValue stores "a" values as float, setIntValue as int. */
    void setValue (const PropertyId& id, float value) noexcept { write (id, value, false); }
    void setIntValue (const PropertyId& id, float value) noexcept { write (id, value, true); }

private:
    void write (const PropertyId& id, float value, bool asInt) noexcept
    {
        const auto step = juce::jlimit (0, numSteps - 1, id.lastTwoDigitsValue() - 10);

        if (id[8] == 'a')
        {
            if (asInt)
                values[step].asInt = TreeRead::toInt (value);
            else
                values[step].asFloat = value;
        }
        else if (id[8] == 'b')
        {
            secondValues[step].asInt = TreeRead::toInt (value);
        }
    }
};

//==================================================================================================
/** Send delay and send reverb settings of one pattern. */
struct SendFxRecord
{
    RelaxedAtomic<bool> delayReserved = false;
    RelaxedAtomic<bool> delaySync = true;
    RelaxedAtomic<int> delaySyncType = 0;
    RelaxedAtomic<bool> delayPingPong = false;
    RelaxedAtomic<bool> delayReverse = false;
    RelaxedAtomic<float> delayFreeTime = 0.5f;
    RelaxedAtomic<int> delaySyncTime = 5;
    RelaxedAtomic<float> delayTimeOffset = 0.5f;
    RelaxedAtomic<float> delayFeedback = 0.41666666f;
    RelaxedAtomic<float> delayHighPass = 0.0f;
    RelaxedAtomic<float> delayLowPass = 1.0f;
    RelaxedAtomic<float> delayModRate = 0.3f;
    RelaxedAtomic<float> delayModDepth = 0.0f;
    RelaxedAtomic<float> delayDrive = 0.0f;
    RelaxedAtomic<float> delayDuckSensitivity = 0.0f;
    RelaxedAtomic<float> delayDuckRelease = 0.5f;

    RelaxedAtomic<bool> reverbReserved = false;
    RelaxedAtomic<float> reverbPreDelay = 0.0f;
    RelaxedAtomic<float> reverbDamping = 0.5f;
    RelaxedAtomic<float> reverbDecay = 0.3f;
    RelaxedAtomic<float> reverbHighPass = 0.0f;
    RelaxedAtomic<float> reverbLowPass = 1.0f;
    RelaxedAtomic<float> reverbModRate = 0.3f;
    RelaxedAtomic<float> reverbModDepth = 0.0f;
    RelaxedAtomic<float> reverbGain = 0.5f;
    RelaxedAtomic<float> reverbDuckSensitivity = 0.0f;
    RelaxedAtomic<float> reverbDuckRelease = 0.5f;

    /** Delay field letters b..p (A and C sections); "a" and unknown letters change nothing. */
    void setDelayField (char f, float v) noexcept;
    /** Reverb field letters b..k (B and D sections). */
    void setReverbField (char f, float v) noexcept;

    /** The values a pattern reset writes: construction values with both reserved flags on. */
    static SendFxRecord resetValues() noexcept
    {
        SendFxRecord r;
        r.delayReserved = true;
        r.reverbReserved = true;
        return r;
    }
};

/** Writes the construction values into each of the 32 records. */
void initSendFxRecords (SendFxRecord* records, int count = 32) noexcept;

//==================================================================================================
/** The settings of one master chain (EQ, compressor, clipper) and the master compressor's
    level history, which is guarded by the record's lock. */
struct CompMeterRecord
{
    RelaxedAtomic<bool> eqOn = false;
    RelaxedAtomic<float> eqLowFreq = 0.5f;
    RelaxedAtomic<float> eqLowGain = 0.5f;
    RelaxedAtomic<float> eqMidFreq = 0.5f;
    RelaxedAtomic<float> eqMidGain = 0.5f;
    RelaxedAtomic<float> eqHighFreq = 0.5f;
    RelaxedAtomic<float> eqHighGain = 0.5f;

    RelaxedAtomic<bool> compOn = false;
    RelaxedAtomic<bool> compMakeup = false;
    RelaxedAtomic<float> compThreshold = 0.8728f;
    RelaxedAtomic<float> compRatio = 0.552f;
    RelaxedAtomic<float> compAttack = 0.15f;
    RelaxedAtomic<float> compRelease = 0.43f;
    RelaxedAtomic<float> compGain = 0.5f;
    RelaxedAtomic<float> compMix = 1.0f;

    RelaxedAtomic<bool> clipOn = false;
    RelaxedAtomic<int> clipType = 0;
    RelaxedAtomic<float> clipDrive = 0.0f;
    RelaxedAtomic<float> clipColour = 0.5f;
    RelaxedAtomic<float> clipMix = 1.0f;

    std::vector<float> levelHistory;
    juce::Value historyValue;
    /** A spin lock, not a mutex: the audio thread only tries it and releases it with a store,
        so a reader waiting on it never costs the audio thread a system call. */
    juce::SpinLock lock;

    CompMeterRecord() = default;

    /** Part A (EQ), B (compressor) or C (clipper) with its field letter. */
    void setField (char part, char f, float v) noexcept;

    JUCE_DECLARE_NON_COPYABLE (CompMeterRecord)
};

//==================================================================================================
/** One step-effect slot in one pattern. */
struct StepFxSettingsRow
{
    RelaxedAtomic<float> params[4] {};       // "g", "h", "i", "j"
    RelaxedAtomic<bool> flags[4] {};         // "c", "d", "e", "f"
    RelaxedAtomic<float> paramK = 1.0f;      // "k"
    RelaxedAtomic<bool> stepSwitches[16] {}; // "l10".."l25"
};

/** Clock settings of the step-effect lanes in one pattern. */
struct StepFxClockRow
{
    RelaxedAtomic<int> playDirection = 1;                              // "B_I_b"
    RelaxedAtomic<int> lastStep = 15;                                  // "B_I_a"
    RelaxedAtomic<int> clockDivision = 1;                              // "B_I_c"
    RelaxedAtomic<bool> unitFlags[5] { true, true, true, true, true }; // "B_H_A_v".."B_H_E_v"
};

/** One step-effect slot's state, written by the step clock each block. */
struct StepFxSlotState
{
    RelaxedAtomic<int> sampleOffset = -1;
    RelaxedAtomic<bool> stepOn = false;
};

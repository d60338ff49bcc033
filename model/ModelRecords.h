#pragma once

// Shared records of the real-time block. The audio thread reads them without locks; writers
// store one aligned byte, int or float at a time. Only the level histories are guarded, by
// the lock of the record or model that holds them.

#include "model/PropertyId.h"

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

    float baseValue = 0.0f;
    float amount1 = 0.0f;
    float amount2 = 0.0f;
    int source1 = 0;
    int source2 = 0;
    bool modulated = false;

    /** Stores value into the part selected by digit (sources truncated to int); after a source
        or amount change recomputes the modulated flag. A digit outside 0..4 changes nothing. */
    void set (int digit, float value) noexcept
    {
        switch (digit)
        {
            case 0: baseValue = value; return;
            case 1: source1 = (int) value; break;
            case 2: amount1 = value; break;
            case 3: source2 = (int) value; break;
            case 4: amount2 = value; break;
            default: return;
        }

        updateFlag();
    }

    /** Takes the identifier's last character as the part digit. */
    void set (const PropertyId& id, float value) noexcept { set (id.lastDigit(), value); }

    void updateFlag() noexcept
    {
        modulated = (source1 > 0 && amount1 != 0.0f) || (source2 > 0 && amount2 != 0.0f);
    }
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

    static StepEntry empty() noexcept  { return { 1.0f, 0.0f, -1.0f, -1.0f, -1 }; }
    static StepEntry reset() noexcept  { return { 0.0f, 0.0f, 0.0f, 0.0f, -1 }; }

    bool operator== (const StepEntry& o) const noexcept
    {
        return valueB == o.valueB && valueA == o.valueA && sliceEnd == o.sliceEnd
            && sliceStart == o.sliceStart && sampleSlot == o.sampleSlot;
    }
};

//==================================================================================================
/** A 32-bit lane value slot; whether it holds an int or a float depends on the lane. */
union LaneSlot
{
    float asFloat;
    int asInt;
};

/** One lane of one unit in one pattern. */
struct StepLaneRow
{
    static constexpr int numSteps = 16;

    bool laneOn = false;
    LaneSlot values[numSteps] {};
    LaneSlot secondValues[numSteps] {};

    float getValue (int step) const noexcept        { return values[step].asFloat; }
    int getIntValue (int step) const noexcept       { return values[step].asInt; }
    int getSecondValue (int step) const noexcept    { return secondValues[step].asInt; }

    void fillValues (float v) noexcept              { for (auto& s : values) s.asFloat = v; }
    void fillIntValues (int v) noexcept             { for (auto& s : values) s.asInt = v; }
    void fillSecondValues (int v) noexcept          { for (auto& s : secondValues) s.asInt = v; }

    /** Writers for the per-step identifiers ..._a{nn} and ..._b{nn}; the step number is clamped
        to 10..25. setValue stores "a" values as float, setIntValue as int. */
    void setValue (const PropertyId& id, float value) noexcept     { write (id, value, false); }
    void setIntValue (const PropertyId& id, float value) noexcept  { write (id, value, true); }

private:
    void write (const PropertyId& id, float value, bool asInt) noexcept
    {
        const auto step = juce::jlimit (0, numSteps - 1, id.lastTwoDigitsValue() - 10);

        if (id[8] == 'a')
        {
            if (asInt)
                values[step].asInt = (int) value;
            else
                values[step].asFloat = value;
        }
        else if (id[8] == 'b')
        {
            secondValues[step].asInt = (int) value;
        }
    }
};

//==================================================================================================
/** Send delay and send reverb settings of one pattern. */
struct SendFxRecord
{
    bool delayReserved = false;
    bool delaySync = true;
    int delaySyncType = 0;
    bool delayPingPong = false;
    bool delayReverse = false;
    float delayFreeTime = 0.5f;
    int delaySyncTime = 5;
    float delayTimeOffset = 0.5f;
    float delayFeedback = 0.41666666f;
    float delayHighPass = 0.0f;
    float delayLowPass = 1.0f;
    float delayModRate = 0.3f;
    float delayModDepth = 0.0f;
    float delayDrive = 0.0f;
    float delayDuckSensitivity = 0.0f;
    float delayDuckRelease = 0.5f;

    bool reverbReserved = false;
    float reverbPreDelay = 0.0f;
    float reverbDamping = 0.5f;
    float reverbDecay = 0.3f;
    float reverbHighPass = 0.0f;
    float reverbLowPass = 1.0f;
    float reverbModRate = 0.3f;
    float reverbModDepth = 0.0f;
    float reverbGain = 0.5f;
    float reverbDuckSensitivity = 0.0f;
    float reverbDuckRelease = 0.5f;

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
    bool eqOn = false;
    float eqLowFreq = 0.5f;
    float eqLowGain = 0.5f;
    float eqMidFreq = 0.5f;
    float eqMidGain = 0.5f;
    float eqHighFreq = 0.5f;
    float eqHighGain = 0.5f;

    bool compOn = false;
    bool compMakeup = false;
    float compThreshold = 0.8728f;
    float compRatio = 0.552f;
    float compAttack = 0.15f;
    float compRelease = 0.43f;
    float compGain = 0.5f;
    float compMix = 1.0f;

    bool clipOn = false;
    int clipType = 0;
    float clipDrive = 0.0f;
    float clipColour = 0.5f;
    float clipMix = 1.0f;

    std::vector<float> levelHistory;
    juce::Value historyValue;
    juce::CriticalSection lock;

    CompMeterRecord() = default;

    /** Part A (EQ), B (compressor) or C (clipper) with its field letter. */
    void setField (char part, char f, float v) noexcept;

    JUCE_DECLARE_NON_COPYABLE (CompMeterRecord)
};

//==================================================================================================
/** One step-effect slot in one pattern. */
struct StepFxSettingsRow
{
    float params[4] {};           // "g", "h", "i", "j"
    bool flags[4] {};             // "c", "d", "e", "f"
    float paramK = 1.0f;          // "k"
    bool stepSwitches[16] {};     // "l10".."l25"
};

/** Clock settings of the step-effect lanes in one pattern. */
struct StepFxClockRow
{
    int playDirection = 1;        // "B_I_b"
    int lastStep = 15;            // "B_I_a"
    int clockDivision = 1;        // "B_I_c"
    bool unitFlags[5] { true, true, true, true, true }; // "B_H_A_v".."B_H_E_v"
};

/** One step-effect slot's state, written by the step clock each block. */
struct StepFxSlotState
{
    int sampleOffset = -1;
    bool stepOn = false;
};

/*
 * Builds the 95 host parameters row by row, keeping identifier, name, range, default and text rule
 * under one shared index. The constructor copies two literal tables into parallel arrays,
 * generates the chainer and track rows that lie between them, and installs the text rules that
 * need a choice list or the compressor curve. Rows with whole-number values are also noted in an
 * index list, which isDiscrete searches later. The curve is sampled last and read only when a
 * compressor text is requested, so those texts depend on construction having finished.
 */
#include "core/ParameterTable.h"

#include "core/ParamTexts.h"
#include "dsp/CurveFunctions.h"
#include "model/StateKeys.h"

namespace
{
using namespace ParamTexts;

/** One row as written in the table below. */
struct RowSpec
{
    const char* id;
    const char* name;
    float start, end, interval;
    float defaultValue;
    // Null where the rule needs more than the value itself. The constructor must then install a
    // function for that row, because a null pointer becomes an empty std::function, and calling
    // one throws.
    juce::String (*text) (float, int);
};

constexpr float continuous = 0.0f; // the interval of a continuous range
constexpr float stepped = 1.0f;    // and of a whole-number one

// Rows 0..55; the chainer step rows 56..87 and the track rows 88..90 are built in code.
const RowSpec leadingRows[] = {
    { StateKeys::Param::slicerUnit, "Slicer Unit", 0, 7, stepped, 0.0f, oneBasedText },
    { "Z_e", "Step Master Panel", 0, 3, stepped, 0.0f, oneBasedText },
    { StateKeys::Param::masterVolume, "Master Volume", 0, 1, continuous, 1.0f, volumeDbText },
    { "I_A_a", "Master EQ On/Off", 0, 1, stepped, 0.0f, onOffText },
    { "I_A_b", "Master EQ Lo Gain", 0, 1, continuous, 0.5f, eqGainText },
    { "I_A_c", "Master EQ Mid Gain", 0, 1, continuous, 0.5f, eqGainText },
    { "I_A_d", "Master EQ Hi Gain", 0, 1, continuous, 0.5f, eqGainText },
    { "I_A_e", "Master EQ Lo Freq", 0, 1, continuous, 0.25f, eqLowFreqText },
    { "I_A_f", "Master EQ Mid Freq", 0, 1, continuous, 0.5f, eqFreqText },
    { "I_A_g", "Master EQ Hi Freq", 0, 1, continuous, 0.75f, eqFreqText },
    { "I_B_a", "Master Comp On/Off", 0, 1, stepped, 0.0f, onOffText },
    { "I_B_b", "Master Comp Thresh", 0, 1, continuous, 0.8728f, compThresholdText },
    { "I_B_c", "Master Comp Ratio", 0, 1, continuous, 0.552f, nullptr }, // compressor texts
    { "I_B_d", "Master Comp Atk", 0, 1, continuous, 0.15f, nullptr },    // read the table's
    { "I_B_e", "Master Comp Rel", 0, 1, continuous, 0.43f, nullptr },    // compCurveLookup
    { "I_B_f", "Master Comp Gain", 0, 1, continuous, 0.5f, gainCentiDbText },
    { "I_B_g", "Master Comp Mix", 0, 1, continuous, 1.0f, percentRoundedText },
    { "I_B_h", "Master Comp Makeup", 0, 1, stepped, 0.0f, onOffText },
    { "I_C_a", "Master Clip On/Off", 0, 1, stepped, 0.0f, onOffText },
    { "I_C_b", "Master Clip Type", 0, 3, stepped, 0.0f, integerText },
    { "I_C_c", "Master Clip Drive", 0, 1, continuous, 0.0f, hundredthsText },
    { "I_C_d", "Master Clip Color", 0, 1, continuous, 1.0f, hundredthsText },
    { "I_C_e", "Master Clip Mix", 0, 1, continuous, 1.0f, percentRoundedText },
    { "F_C_a", "Unused", 0, 1, stepped, 0.0f, onOffText },
    { "F_C_b", "STEP SndDelay Sync", 0, 1, stepped, 1.0f, onOffText },
    { "F_C_c", "STEP SndDelay SyncType", 0, 2, stepped, 2.0f, oneBasedText },
    { "F_C_d", "STEP SndDelay PPong", 0, 1, stepped, 0.0f, onOffText },
    { "F_C_e", "STEP SndDelay Reverse", 0, 1, stepped, 0.0f, onOffText },
    { "F_C_f", "STEP SndDelay Free Time", 0, 1, continuous, 0.5f, delayTimeText },
    { "F_C_g", "STEP SndDelay Sync Time", 0, 7, stepped, 4.0f, nullptr }, // choice list
    { "F_C_h", "STEP SndDelay Time Offset", 0, 1, continuous, 0.5f, timeOffsetText },
    { "F_C_i", "STEP SndDelay Feedback", 0, 1, continuous, 0.416666f, feedbackText },
    { "F_C_j", "STEP SndDelay HP", 0, 1, continuous, 0.0f, delayHighPassText },
    { "F_C_k", "STEP SndDelay LP", 0, 1, continuous, 1.0f, delayLowPassText },
    { "F_C_l", "STEP SndDelay Drive", 0, 1, continuous, 0.0f, hundredthsText },
    { "F_C_m", "STEP SndDelay Mod Rate", 0, 1, continuous, 0.3f, modRateText },
    { "F_C_n", "STEP SndDelay Mod Dep", 0, 1, continuous, 0.0f, percentText },
    { "F_C_o", "STEP SndDelay Duck Sens", 0, 1, continuous, 0.0f, hundredthsText },
    { "F_C_p", "STEP SndDelay Duck Release", 0, 1, continuous, 0.5f, duckReleaseText },
    { "F_D_a", "Unused", 0, 1, stepped, 0.0f, onOffText },
    { "F_D_b", "Step SndRvrb PreDelay", 0, 1, continuous, 0.0f, preDelayText },
    { "F_D_c", "Step SndRvrb Damp", 0, 1, continuous, 0.5f, hundredthsText },
    { "F_D_d", "Step SndRvrb Decay", 0, 1, continuous, 0.3f, hundredthsText },
    { "F_D_e", "Step SndRvrb HP", 0, 1, continuous, 0.0f, reverbHighPassText },
    { "F_D_f", "Step SndRvrb LP", 0, 1, continuous, 1.0f, reverbLowPassText },
    { "F_D_g", "Step SndRvrb Mod Rate", 0, 1, continuous, 0.3f, reverbModRateText },
    { "F_D_h", "Step SndRvrb Mod Dep", 0, 1, continuous, 0.0f, percentText },
    { "F_D_i", "Step SndRvrb Gain", 0, 1, continuous, 0.5f, gainCentiDbText },
    { "F_D_j", "Step SndRvrb Duck Sens", 0, 1, continuous, 0.0f, hundredthsText },
    { "F_D_k", "Step SndRvrb Duck Release", 0, 1, continuous, 0.5f, duckReleaseText },
    { "J_A_a", "StepTrk1 Vol", 0, 1, continuous, 0.7f, trackVolumeText },
    { StateKeys::Param::patternBank, "Step Pattern Bank", 0, 3, stepped, 0.0f, patternBankText },
    { StateKeys::Param::patternSlot, "Step Bank ", 0, 7, stepped, 0.0f, patternSlotText },
    { StateKeys::Param::chainerOn, "Step Chainer On/Off", 0, 1, stepped, 0.0f, onOffText },
    { StateKeys::Param::chainerPeriod, "Step Chainer Step Inc", 0, 3, stepped, 0.0f, chainerIncText },
    { StateKeys::Param::chainerLength, "Step Chainer Step size", 0, 15, stepped, 3.0f, oneBasedText },
};

// These rows follow the track rows, so the first entry is parameter 91 and the last is 94.
const RowSpec trailingRows[] = {
    { StateKeys::Param::clockPower, "Master Clock Power", 0, 1, stepped, 1.0f, onOffText },
    { StateKeys::Param::clockSpeed, "Master Clock Speed", 0, 6, stepped, 4.0f, nullptr }, // choice list
    { StateKeys::Param::clockType, "Master Clock Type", 0, 2, stepped, 0.0f, nullptr },   // choice list
    { StateKeys::Param::clockShuffle, "Master Clock Shuffle", -1, 1, continuous, 0.0f, percentText },
};

constexpr int numChainerSteps = 16;
// Each block starts where the previous one ends: 56 + 16 = 72, 72 + 16 = 88, and three track rows
// lead to 91. Inserting a row shifts everything after it, including the literal indices used in
// the constructor and the parameter constants in PatternPropertySet.h.
constexpr int firstChainerPatternRow = 56;
constexpr int firstChainerRepeatRow = 72;
constexpr int firstTrackRow = 88;
constexpr int firstTrailingRow = 91;

// Stops the build if a leading row is added or removed without moving the blocks; the copy loop
// would otherwise read past the table or skip its last rows.
static_assert (std::size (leadingRows) == firstChainerPatternRow);
// 91 + 4 = 95, so the last trailing row fills the last array slot.
static_assert (firstTrailingRow + (int) std::size (trailingRows) == ParameterTable::numParameters);
}

ParameterTable::ParameterTable()
{
    // Writes one slot in each parallel array. It runs once per index: a second call for a
    // whole-number row would list that index twice in discreteIndices.
    auto setRow = [this] (int index, const juce::String& id, const juce::String& name, float start, float end, float interval,
                          float defaultValue, ValueToText text)
    {
        const auto i = (size_t) index;
        parameterIds[i] = id;
        parameterNames[i] = name;
        // Labels stay empty because the text rules write the unit into the text themselves, as in
        // "-6.02 dB".
        parameterLabels[i] = {};
        // The skew of 1 keeps the mapping linear, and an interval of 0 means that values are not
        // snapped.
        ranges[i] = juce::NormalisableRange<float> (start, end, interval, 1.0f);
        defaultValues[i] = defaultValue;
        valueToTextFunctions[i] = std::move (text);

        // The interval alone decides whether a row counts as discrete. Rows are set in ascending
        // order, so the list ends up sorted.
        if (interval > 0.0f)
            discreteIndices.push_back (index);
    };

    auto setSpecRow = [&setRow] (int index, const RowSpec& row)
    { setRow (index, row.id, row.name, row.start, row.end, row.interval, row.defaultValue, row.text); };

    for (int i = 0; i < firstChainerPatternRow; ++i)
        setSpecRow (i, leadingRows[i]);

    // These replacements must come after the loop above, which stores empty functions for the same
    // rows. They capture this, so they are valid only while the table stays alive at its address.
    valueToTextFunctions[12] = [this] (float v, int) { return compRatioText (*this, v); };
    valueToTextFunctions[13] = [this] (float v, int) { return compAttackText (*this, v); };
    valueToTextFunctions[14] = [this] (float v, int) { return compReleaseText (*this, v); };
    // Entry 4, the row's default, reads "1/8".
    valueToTextFunctions[29] = choiceText ({ "1/128", "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1/1" });

    for (int k = 1; k <= numChainerSteps; ++k)
    {
        // Names count steps from 1 while the state keys count from 0, so row 56 is "Step Chainer
        // Step1 Ptrn" with the key of step 0.
        const auto stepName = "Step Chainer Step" + juce::String (k);
        setRow (firstChainerPatternRow + k - 1, StateKeys::Param::chainPattern (k - 1), stepName + " Ptrn", 0, 32, stepped, 0.0f,
                chainerPatternText);
    }

    for (int k = 1; k <= numChainerSteps; ++k)
    {
        const auto stepName = "Step Chainer Step" + juce::String (k);
        // The stored value is one less than the repeats shown: 7 reads "x 8".
        setRow (firstChainerRepeatRow + k - 1, StateKeys::Param::chainRepeat (k - 1), stepName + " Repeat", 0, 7, stepped, 0.0f,
                chainerRepeatText);
    }

    // The track rows of step unit A, which double as properties of its stored patterns.
    const juce::String trackName = "Track" + juce::String (1);
    // The order Mono, Mute, Solo gives the indices 88, 89 and 90, which PatternPropertySet.h
    // repeats as constants; the two must change together.
    setRow (firstTrackRow + 0, StateKeys::Param::trackSetting (0, 'f'), trackName + " Mono", 0, 1, stepped, 1.0f, onOffText);
    setRow (firstTrackRow + 1, StateKeys::Param::trackSetting (0, 'a'), trackName + " Mute", 0, 1, stepped, 0.0f, onOffText);
    setRow (firstTrackRow + 2, StateKeys::Param::trackSetting (0, 'b'), trackName + " Solo", 0, 1, stepped, 0.0f, onOffText);

    for (int i = 0; i < (int) std::size (trailingRows); ++i)
        setSpecRow (firstTrailingRow + i, trailingRows[i]);

    // The clock speed's default of 4 picks "1/16". This list runs from long to short, the reverse
    // of the delay's list.
    valueToTextFunctions[92] = choiceText ({ "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64" });
    valueToTextFunctions[93] = choiceText ({ "Normal", "Triplet", "Dotted" });

    // 19 leading rows, 32 chainer rows, 3 track rows and 3 trailing rows make 57. Changing a row
    // between stepped and continuous changes this count.
    jassert (discreteIndices.size() == 57);

    // Dividing by 127 rather than 128 puts the last of the 128 samples at exactly 1.0, which
    // matches the scaling in compCurve.
    compCurveLookup.initialise ([] (size_t i) { return exponentialCurve20 ((double) i / 127.0); }, 128);
}

// An input of 0.5 becomes position 63.5, so the result is the mean of samples 63 and 64.
double ParameterTable::compCurve (double x) const
{
    // Clamped to 0..1 and scaled by 127; the table's guard point repeats the last sample,
    // so the input 1 lands exactly on it.
    return compCurveLookup.get (juce::jlimit (0.0, 1.0, x) * 127.0);
}

// A linear search through the list; an index outside the table simply gives false.
bool ParameterTable::isDiscrete (int index) const
{
    return std::find (discreteIndices.begin(), discreteIndices.end(), index) != discreteIndices.end();
}

// Compares whole identifiers, case included. Display names would not work as keys, since rows 23
// and 39 are both called "Unused".
int ParameterTable::indexOf (const juce::String& id) const
{
    for (int i = 0; i < numParameters; ++i)
        if (parameterIds[(size_t) i] == id)
            return i;

    // Callers must test for -1 before using a row accessor, because the accessors index the arrays
    // unchecked.
    return -1;
}

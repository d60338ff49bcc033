// The value texts of the quick panel's boxes and of the parameter lanes' steps: a table of
// values and the texts they show, the range ends and the places where a rule changes its steps;
// the compressor's texts are the host parameters' own, read from the panel's curve table.

#include "core/ParamTexts.h"
#include "core/ParameterTable.h"
#include "dsp/CurveFunctions.h"
#include "gui/lanes/LaneValueTexts.h"

#include <gtest/gtest.h>

namespace test_lane_value_texts
{
using namespace LaneValueTexts;

// One row of the table: a text function, the value it gets and the exact text it must return.
struct TextCase
{
    // A plain function pointer, so a row can hold only functions of one double. The compressor's
    // ratio, attack and release texts also take a curve table and are therefore checked in a test
    // of their own.
    juce::String (*text) (double);
    double value;
    const char* expected;
};

// Several rows pin down whether a text rounds or cuts off. The low-pass runs from 100.1 to 21001
// Hz on a logarithmic scale, so 0.5 is sqrt (100.1 * 21001) = 1449.9 Hz and must read 1449Hz: cut,
// not rounded. The high-pass middle, sqrt (20.1 * 1500) = 173.6 Hz, reads 173Hz in the same way.
// The mix percentage does round, 33.5 to 34 %. Spaces, plus signs and line breaks are part of the
// compared text.
const TextCase boxCases[] = {
    { hundredValueText, 1.5, "150" },
    { hundredValueText, 0.0, "0" },
    { hundredValueText, 0.5, "50" },
    { lofiRateValueText, 1.0, "44.1 kHz" },
    { lofiRateValueText, 0.0, "100 Hz" },
    { lofiRateValueText, 0.3, "621.3 Hz" },
    { bitDepthValueText, 1.0, "16 Bit" },
    { bitDepthValueText, 0.0, "1 Bit" },
    { driveGainValueText, 0.5, "0 dB" },
    { driveGainValueText, 1.0, "+12 dB" },
    { driveGainValueText, 0.0, "-12 dB" },
    { driveGainValueText, 0.25, "-6 dB" },
    { semitoneValueText, 0.0, "0 st" },
    { semitoneValueText, 3.0, "+3 st" },
    { semitoneValueText, -24.0, "-24 st" },
    { centValueText, 0.5, "+50 ct" },
    { centValueText, 0.0, "0 ct" },
    { centValueText, -1.0, "-100 ct" },
    { percentValueText, 1.0, "100%" },
    { percentValueText, 0.25, "25%" },
    { panValueText, 0.5, "C" },
    { panValueText, 0.75, "R: 50" },
    { panValueText, 0.25, "L: 50" },
    { panValueText, 1.0, "R: 100" },
    { cutoffValueText, 0.0, "20 Hz" },
    { cutoffValueText, 1.0, "22 kHz" },
    { tiltCenterValueText, 0.5, "600.5 Hz" },
    { tiltCenterValueText, 0.0, "30.05 Hz" },
    { tiltValueText, 0.5, "0 dB" },
    { tiltValueText, 0.75, "Hi +6\nLo -6" },
    { tiltValueText, 0.0, "Hi -12\nLo +12" },
    { tiltValueText, 1.0, "Hi +12\nLo -12" },
    { tiltQValueText, 0.5, "0.64" },
    { tiltQValueText, 0.0, "0.38" },
    { tiltQValueText, 1.0, "0.9" },
    { compThresholdValueText, 0.8728, "0 dB" },
    { compThresholdValueText, 0.0, "-60 dB" },
    { compGainValueText, 0.5, "0 dB" },
    { compGainValueText, 0.3, "-4.8 dB" },
    { mixPercentValueText, 1.0, "100 %" },
    { mixPercentValueText, 0.335, "34 %" },
    { roundedHundredValueText, 1.0, "100" },
    { roundedHundredValueText, 0.004, "0" },
    { truncatedHundredValueText, 0.999, "99" },
    { truncatedHundredValueText, 1.0, "100" },
    { highpassValueText, 1.0, "1500Hz" },
    { highpassValueText, 0.5, "173Hz" },
    { lowpassValueText, 0.5, "1449Hz" },
    { lowpassValueText, 0.0, "100Hz" }, // 100.1 Hz: whole hertz from 100 on
    { lowpassValueText, 0.01, "105Hz" },
    { highpassValueText, 0.9, "974Hz" },
    { highpassValueText, 0.2, "47.6Hz" },
};

TEST (LaneValueTexts, BoxTextsShowTheirRulesAtTheEndsAndTheMiddle)
{
    // A failed row does not end the loop, so one run reports all wrong texts, each with its value.
    for (const auto& c : boxCases)
        EXPECT_EQ (c.text (c.value), juce::String (c.expected)) << c.value << " -> " << c.expected;

    // The ends whose last digit a rounding of the logarithm decides read within their step.
    EXPECT_TRUE (highpassValueText (0.0) == "20.1Hz" || highpassValueText (0.0) == "20Hz") << highpassValueText (0.0);
    EXPECT_TRUE (lowpassValueText (1.0) == "21001Hz" || lowpassValueText (1.0) == "21000Hz") << lowpassValueText (1.0);

    // Where a frequency text changes its steps: tenths of a hertz below 1 kHz, hundredths of a
    // kilohertz from it.
    const double belowKilohertz = std::log (999.97 / 20.05) / std::log (22001.0 / 20.05);
    // Both positions invert the cutoff's logarithmic scale, which turns a frequency in hertz back
    // into the 0 to 1 value that yields it.
    const double twelveKilohertz = std::log (12345.6 / 20.05) / std::log (22001.0 / 20.05);
    // Rounding to tenths would give 1000.0 here; cutting keeps the text below the switch to
    // kilohertz.
    EXPECT_EQ (cutoffValueText (belowKilohertz), "999.9 Hz");
    // 12.3456 kHz would round to 12.35, so this text too must cut off.
    EXPECT_EQ (cutoffValueText (twelveKilohertz), "12.34 kHz");
}

TEST (LaneValueTexts, TheCompressorTextsAreTheHostParametersRules)
{
    // The lookup table interpolates between 128 points, so its values can differ slightly from the
    // exact curve. The digits expected below are those read through this table.
    juce::dsp::LookupTableTransform<float> curve ([] (float x) { return (float) exponentialCurve20 ((double) x); }, 0.0f, 1.0f, 128);
    const ParameterTable table;
    // The values include those of the fixed texts below, which tie the two sides to known numbers
    // and not just to each other.
    for (double v : { 0.0, 0.15, 0.25, 0.43, 0.5, 0.552, 0.9 })
    {
        EXPECT_EQ (compRatioValueText (curve, v), ParamTexts::compRatioText (table, (float) v)) << v;
        EXPECT_EQ (compAttackValueText (curve, v), ParamTexts::compAttackText (table, (float) v)) << v;
        EXPECT_EQ (compReleaseValueText (curve, v), ParamTexts::compReleaseText (table, (float) v)) << v;
    }
    EXPECT_EQ (compRatioValueText (curve, 0.552), "3.00  :  1");
    EXPECT_EQ (compAttackValueText (curve, 0.15), "15.91 ms");
    EXPECT_EQ (compReleaseValueText (curve, 0.43), "173.2 ms");
    EXPECT_EQ (compRatioValueText (curve, 0.0), "1.00  :  1");
    EXPECT_EQ (compRatioValueText (curve, -3.0), "1.00  :  1") << "the curve's input is clamped";
    // Above the range the input is held at 1, as it is held at 0 below it.
    EXPECT_EQ (compRatioValueText (curve, 7.0), compRatioValueText (curve, 1.0));
}

// One row for the lanes: the lane kind picks the text function, which then gets the value.
struct StepCase
{
    int kind;
    double value;
    const char* expected;
};

// The same value reads differently by kind: 1.0 is 150 for kind 0, 100 for kind 1 and 2 for kind
// 4. Kind 4 shows the value plus one, 3 as 4, but 0 as a dash. Kind 6 turns the sign into a side,
// -37 into L37, and its zero counts as left.
const StepCase stepCases[] = {
    { 0, 1.0, "150" },   { 0, 0.6667, "100" }, { 1, 1.0, "100" }, { 2, 0.25, "25" },   { 3, 1.0, "100" },
    { 4, 0.0, "-" },     { 4, 3.0, "4" },      { 4, 1.0, "2" },   { 4, 7.0, "8" },     { 5, 0.0, "0" },
    { 5, 7.0, "+7" },    { 5, -3.0, "-3" },    { 6, 0.0, "L0" },  { 6, -37.0, "L37" }, { 6, 37.0, "R37" },
    { 7, 0.0, "20 Hz" }, { 7, 1.0, "22 kHz" }, { 8, 1.0, "100" }, { 9, 0.0, "0" },     { 10, 0.5, "50" },
};

TEST (LaneValueTexts, StepTextsByLaneKind)
{
    for (const auto& c : stepCases)
    {
        const auto text = stepValueText (c.kind);
        // Ends the test on a null pointer, since the next line calls through it.
        ASSERT_TRUE (text != nullptr) << c.kind;
        EXPECT_EQ (text (c.value), juce::String (c.expected)) << "kind " << c.kind << ", " << c.value;
    }
    // Kinds 11 and 12 yield no function, so a caller has to test the result before calling it.
    EXPECT_TRUE (stepValueText (11) == nullptr);
    EXPECT_TRUE (stepValueText (12) == nullptr);
    EXPECT_EQ (filterStepTextUnbound (1.0), "100") << "the filter lane before it is bound";
}
}

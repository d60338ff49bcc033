/*
 * Checks the texts shown for parameter and effect knob values, character for character. Host
 * parameter texts are reached through the function list of a ParameterTable, indexed by row, and
 * are compared both with literal examples and with the named rules in ParamTexts. Effect knob
 * texts come from plain formatter functions in FxTexts that take a position as a double. The
 * remaining tests cover what these texts rest on: number formatting, unit switching, index
 * clamping, and independence from the process locale.
 */
#include "core/ParamTexts.h"
#include "core/ParameterTable.h"
#include "dsp/FxParamLabelTable.h"
#include "dsp/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <set>
#include <cstdio>

namespace test_value_texts
{

namespace
{
    struct HostTextCase
    {
        // Index into the table's function list. Inserting or moving a parameter row shifts these
        // numbers, here and in the rule lists below.
        int row;
        // The real value in the parameter's own range, not the normalised host value: choice rows
        // use whole indices such as 7, and row 94 goes down to -1.
        float value;
        const char* expected;
    };

    // Every text example of the parameter rows, by table row and real value.
    const HostTextCase hostTextCases[] = {
        { 0, 0.0f, "1" },
        { 0, 7.0f, "8" },
        { 1, 0.0f, "1" },
        { 1, 3.0f, "4" },
        { 2, 1.0f, "0.00 dB" },
        { 2, 0.5f, "-6.02 dB" },
        { 2, 0.0f, "-inf dB" },
        { 3, 0.5f, "Off" },
        { 3, 1.0f, "ON" },
        { 3, 0.0f, "Off" },
        { 4, 0.5f, "0.0 dB" },
        { 5, 0.75f, "+6.0 dB" },
        { 6, 0.3f, "-4.8 dB" },
        { 7, 0.25f, "112.5 Hz" },
        { 7, 1.0f, "20000 Hz" },
        { 8, 0.5f, "632.6 Hz" },
        { 8, 0.9f, "10.02 kHz" },
        { 9, 0.75f, "3.55 kHz" },
        { 11, 0.8728f, "0 dB" },
        { 11, 0.5f, "-19.38 dB" },
        { 12, 0.552f, "3.00  :  1" },
        { 12, 0.25f, "1.53  :  1" },
        { 13, 0.15f, "15.91 ms" },
        { 13, 0.5f, "92.3 ms" },
        { 14, 0.43f, "173.2 ms" },
        { 14, 0.9f, "875 ms" },
        { 14, 0.0f, "8.5 ms" },
        { 15, 0.5f, "0 dB" },
        { 15, 0.3f, "-4.8 dB" },
        { 16, 1.0f, "100 %" },
        { 16, 0.335f, "34 %" },
        { 19, 3.0f, "3" },
        { 20, 0.25f, "25" },
        { 21, 1.0f, "100" },
        { 22, 1.0f, "100 %" },
        { 23, 0.0f, "Off" },
        { 24, 1.0f, "ON" },
        { 25, 2.0f, "3" },
        { 28, 0.5f, "173 ms" },
        { 28, 0.25f, "72 ms" },
        { 28, 0.0f, "30 ms" },
        { 29, 4.0f, "1/8" },
        { 29, 0.0f, "1/128" },
        { 29, 7.0f, "1/1" },
        { 30, 0.5f, "0.0%" },
        { 30, 0.25f, "-16.4%" },
        { 31, 0.416666f, "49" },
        { 32, 0.0f, "20 Hz" },
        { 32, 0.5f, "173.2 Hz" },
        { 32, 1.0f, "1.5 kHz" },
        { 33, 1.0f, "20 kHz" },
        { 33, 0.5f, "2 kHz" },
        { 33, 0.0f, "200 Hz" },
        { 35, 0.3f, "0.35 Hz" },
        { 35, 0.9f, "11.3 Hz" },
        { 35, 1.0f, "20.01Hz" },
        { 36, 0.0f, "0%" },
        { 38, 0.5f, "45.2ms" },
        { 38, 0.25f, "15.3ms" },
        { 38, 1.0f, "477.5ms" },
        { 38, 0.0f, "6.4ms" },
        { 40, 0.0f, "0 ms" },
        { 40, 0.5f, "91 ms" },
        { 40, 1.0f, "499 ms" },
        { 41, 0.5f, "50" },
        { 42, 0.3f, "30" },
        { 43, 1.0f, "1.3 kHz" },
        { 43, 0.5f, "161.2 Hz" },
        { 44, 0.0f, "300 Hz" },
        { 44, 1.0f, "20 kHz" },
        { 45, 0.0f, "0.05 Hz" },
        { 45, 1.0f, "5.00 Hz" },
        { 47, 0.5f, "0 dB" },
        { 49, 0.5f, "45.2ms" },
        { 50, 0.7f, "0.0 dB" },
        { 50, 1.0f, "6.0 dB" },
        { 50, 0.35f, "-6.0 dB" },
        { 50, 0.0f, "-inf dB" },
        { 51, 0.0f, "Step Pattern 1" },
        { 51, 3.0f, "Step Pattern 4" },
        { 52, 0.0f, "Bank1" },
        { 52, 7.0f, "Bank8" },
        { 54, 0.0f, "Every 16 pulses" },
        { 54, 1.0f, "Every 32 pulses" },
        { 54, 2.0f, "Every 64 pulses" },
        { 54, 3.0f, "Every 128 pulses" },
        { 55, 3.0f, "4" },
        { 56, 0.0f, "----" },
        { 56, 1.0f, "Pattern 1" },
        { 71, 32.0f, "Pattern 32" },
        { 72, 0.0f, "x 1" },
        { 87, 7.0f, "x 8" },
        { 88, 1.0f, "ON" },
        { 91, 1.0f, "ON" },
        { 92, 4.0f, "1/16" },
        { 92, 0.0f, "1/1" },
        { 92, 6.0f, "1/64" },
        { 93, 0.0f, "Normal" },
        { 93, 1.0f, "Triplet" },
        { 93, 2.0f, "Dotted" },
        { 94, 0.0f, "0%" },
        { 94, -1.0f, "-100%" },
        { 94, 1.0f, "100%" },
    };

    // Calls the function as stored in the table, so a row wired to the wrong rule is noticed. The
    // row is not checked here and has to be a valid index. The second argument has no effect on
    // the text: the rule test passes 0 to the rules and expects the same result.
    juce::String hostText (const ParameterTable& table, int row, float value)
    {
        return table.valueToTextFunctions[(size_t) row](value, 1024);
    }
}

TEST (HostParameterTexts, EveryRowExampleMatchesCharacterForCharacter)
{
    const ParameterTable table;

    for (const auto& c : hostTextCases)
        EXPECT_EQ (hostText (table, c.row, c.value), juce::String (c.expected)) << "row " << c.row << " value " << c.value;
}

// Compares each listed row with its rule over the row's whole range, then checks that no row was
// forgotten. A new parameter has to be added to a rule here or to the exceptions at the end,
// otherwise the last loop fails.
TEST (HostParameterTexts, EachRowUsesItsNamedRule)
{
    using namespace ParamTexts;
    const ParameterTable table;

    struct RuleRows
    {
        juce::String (*rule) (float, int);
        // A rule may serve several rows whose ranges differ, so the sweep asks the table for the
        // range of each row.
        std::vector<int> rows;
    };
    std::vector<RuleRows> rules = {
        { onOffText, { 3, 10, 17, 18, 23, 24, 26, 27, 39, 53, 88, 89, 90, 91 } },
        { oneBasedText, { 0, 1, 25, 55 } },
        { integerText, { 19 } },
        { hundredthsText, { 20, 21, 34, 37, 41, 42, 48 } },
        { percentText, { 36, 46, 94 } },
        { percentRoundedText, { 16, 22 } },
        { feedbackText, { 31 } },
        { volumeDbText, { 2 } },
        { trackVolumeText, { 50 } },
        { eqGainText, { 4, 5, 6 } },
        { gainCentiDbText, { 15, 47 } },
        { eqLowFreqText, { 7 } },
        { eqFreqText, { 8, 9 } },
        { delayHighPassText, { 32 } },
        { delayLowPassText, { 33 } },
        { reverbHighPassText, { 43 } },
        { reverbLowPassText, { 44 } },
        { compThresholdText, { 11 } },
        { delayTimeText, { 28 } },
        { preDelayText, { 40 } },
        { timeOffsetText, { 30 } },
        { modRateText, { 35 } },
        { reverbModRateText, { 45 } },
        { duckReleaseText, { 38, 49 } },
        { patternBankText, { 51 } },
        { patternSlotText, { 52 } },
        { chainerIncText, { 54 } },
    };

    // The chainer has 16 slots with consecutive rows: 56 to 71 hold the patterns and 72 to 87 the
    // repeats.
    std::vector<int> patternRows, repeatRows;
    for (int k = 0; k < 16; ++k)
    {
        patternRows.push_back (56 + k);
        repeatRows.push_back (72 + k);
    }
    rules.push_back ({ chainerPatternText, patternRows });
    rules.push_back ({ chainerRepeatText, repeatRows });

    // Collects the rows that have been swept, for the completeness check below.
    std::set<int> covered;
    for (const auto& r : rules)
    {
        for (auto row : r.rows)
        {
            covered.insert (row);
            const auto range = table.getRange (row);
            // 201 evenly spaced positions, with both ends of the range included, where special
            // texts such as "-inf dB" occur.
            for (int i = 0; i <= 200; ++i)
            {
                const auto v = range.convertFrom0to1 ((float) i / 200.0f);
                // Table and rule receive the same float, so the texts must be identical and no
                // rounding allowance is needed.
                EXPECT_EQ (hostText (table, row, v), r.rule (v, 0)) << "row " << row << " value " << v;
            }
        }
    }

    // The rest are the three compressor texts and the three choice lists.
    for (int row = 0; row < ParameterTable::numParameters; ++row)
    {
        if (covered.count (row) == 0)
        {
            // These six rows have no named rule in the list above. Their texts are covered by the
            // literal examples and, for the choice lists, by the clamping test.
            EXPECT_TRUE (row == 12 || row == 13 || row == 14 || row == 29 || row == 92 || row == 93) << row;
        }
    }
}

// Calls the rules directly, which also allows values that lie outside a parameter's range.
TEST (HostParameterTexts, RuleExamplesOnPlainValues)
{
    using namespace ParamTexts;

    struct Case
    {
        juce::String (*rule) (float, int);
        float value;
        const char* expected;
    };
    // The gain rules map 0 to 1 onto -12 to +12 dB: 0.3 * 24 - 12 = -4.8. eqGainText writes a plus
    // sign and one decimal, gainCentiDbText neither. The volume rules give "-inf dB" at exactly
    // zero, but negative and tiny inputs stop at -100: 1.0e-9 would be -180 dB. The ends of
    // timeOffsetText are not symmetric, +33.3% against -33.0%.
    const Case cases[] = {
        { hundredthsText, 0.25f, "25" },
        { percentText, 0.25f, "25%" },
        { percentText, -1.0f, "-100%" },
        { percentRoundedText, 0.335f, "34 %" },
        { percentRoundedText, 0.345f, "34 %" }, // tie goes to the even neighbour
        { percentRoundedText, 0.0f, "0 %" },
        { feedbackText, 0.416666f, "49" },
        { volumeDbText, -0.5f, "-100.00 dB" },
        { volumeDbText, 1.0e-9f, "-100.00 dB" },
        { trackVolumeText, -0.1f, "-100.0 dB" },
        { eqGainText, 0.75f, "+6.0 dB" },
        { eqGainText, 0.3f, "-4.8 dB" },
        { eqGainText, 1.0f, "+12.0 dB" },
        { eqGainText, 0.0f, "-12.0 dB" },
        { gainCentiDbText, 0.3f, "-4.8 dB" },
        { gainCentiDbText, 1.0f, "12 dB" },
        { timeOffsetText, 1.0f, "+33.3%" },
        { timeOffsetText, 0.0f, "-33.0%" },
        { modRateText, 0.0f, "0.05 Hz" },
        { delayTimeText, 0.0f, "30 ms" },
        { chainerRepeatText, 7.0f, "x 8" },
        { integerText, 3.0f, "3" },
        { oneBasedText, 0.0f, "1" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.rule (c.value, 0), juce::String (c.expected)) << "value " << c.value;
}

// Checks the printed number together with its unit, so a value that rounds up to 1000 while still
// carrying Hz would fail.
TEST (HostParameterTexts, HertzSwitchesToKilohertzAtOneThousandExceptOnTheLowEqBand)
{
    using namespace ParamTexts;

    // Sweep finely: below the switch point the unit is Hz, from it kHz; the low band never.
    for (int i = 0; i <= 1000; ++i)
    {
        const auto v = (float) i / 1000.0f;
        // The low band keeps Hz up to its top, where the table example reads "20000 Hz".
        EXPECT_TRUE (eqLowFreqText (v, 0).endsWith (" Hz"));

        for (auto rule : { eqFreqText, delayHighPassText, delayLowPassText, reverbHighPassText, reverbLowPassText })
        {
            const auto text = rule (v, 0);
            // Reads the leading number and ignores the unit after it.
            const auto number = text.getDoubleValue();
            // The leading space keeps the two endings apart: a text ending in " kHz" does not end
            // in " Hz".
            EXPECT_TRUE (text.endsWith (" Hz") || text.endsWith (" kHz")) << text;

            if (text.endsWith (" kHz"))
                EXPECT_GE (number, 1.0) << text;
            else
                EXPECT_LT (number, 1000.0) << text;
        }
    }
}

// Out-of-range indices give the first or last entry instead of reading past the list. Fractions
// are cut off, not rounded: 1.7 selects entry 1, "Triplet", where rounding would give "Dotted".
TEST (HostParameterTexts, ChoiceListsClampTheirIndex)
{
    const ParameterTable table;

    EXPECT_EQ (hostText (table, 29, -3.0f), "1/128");
    EXPECT_EQ (hostText (table, 29, 99.0f), "1/1");
    EXPECT_EQ (hostText (table, 92, 6.9f), "1/64");
    EXPECT_EQ (hostText (table, 93, 1.7f), "Triplet");
    EXPECT_EQ (hostText (table, 93, 5.0f), "Dotted");
}

TEST (HostParameterTexts, TextsIgnoreTheNumericLocale)
{
    // A host may switch LC_NUMERIC to a comma locale; the texts must keep their points.
    const char* chosen = nullptr;
    // setlocale returns null for a locale that is not installed, so the names are tried until one
    // is accepted. The last one uses a decimal point and serves only as a fallback.
    for (auto name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8" })
        if ((chosen = std::setlocale (LC_NUMERIC, name)) != nullptr)
            break;

    char printed[16];
    // printf formatting follows LC_NUMERIC, so this shows whether a comma locale is really active.
    // Without one the test still runs and only logs that it proves less.
    std::snprintf (printed, sizeof (printed), "%.1f", 0.5);
    if (juce::String (printed) != "0,5")
        GTEST_LOG_ (INFO) << "no comma locale installed; the texts are checked in the C locale only";

    // Built after the locale switch, so its construction runs under the chosen locale as well.
    const ParameterTable table;
    EXPECT_EQ (hostText (table, 2, 0.5f), "-6.02 dB");
    EXPECT_EQ (hostText (table, 8, 0.5f), "632.6 Hz");
    EXPECT_EQ (hostText (table, 35, 0.3f), "0.35 Hz");
    EXPECT_EQ (FxTexts::shiftHzText (0.6), "+44.19Hz");

    // The locale belongs to the whole process and would carry over into later tests. The checks
    // above are EXPECT and not ASSERT, so a failure does not skip this line.
    std::setlocale (LC_NUMERIC, "C");
}

// Six significant digits without trailing zeros, as with %g. The exponent form starts at a million
// and below 0.0001, hence "1.23457e+06" and "1e-05" while 0.0001 stays plain.
TEST (HostParameterTexts, GeneralFormatMatchesPrintfPrecisionSix)
{
    struct Case
    {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        { 0.35, "0.35" },
        { 632.6, "632.6" },
        { 20000.0, "20000" },
        { 12.0, "12" },
        { 1234567.0, "1.23457e+06" },
        { 0.0001, "0.0001" },
        { 0.00001, "1e-05" },
        { -4.8, "-4.8" },
        { 112.50000000000001, "112.5" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (NumberText::general (c.value), juce::String (c.expected));

    // The second argument is the number of decimals, and trailing zeros are kept, unlike in the
    // general format.
    EXPECT_EQ (NumberText::fixed (-6.0206, 2), "-6.02");
    EXPECT_EQ (NumberText::fixed (0.0, 1), "0.0");
    // 301 digits before the point, the point itself and one decimal make 303 characters, so a long
    // result must not be cut to a short buffer.
    EXPECT_EQ (NumberText::fixed (1.0e300, 1).length(), 303);
}

//==============================================================================
TEST (EffectKnobTexts, FormatterExamples)
{
    using namespace FxTexts;

    struct Case
    {
        juce::String (*formatter) (double);
        // The knob position, normally 0 to 1. The vowel and voice rows also pass negative
        // positions, which must give the first entry.
        double x;
        const char* expected;
    };
    // Several formatters change their form at the centre. toneText shows the distance from 0.5
    // times 200, so 0.49 gives "LP 2" and 0.75 gives "HP 50", with "-" at the centre.
    // speedFactorText runs from 0.25 at 0 to 1 at 0.5 in a straight line: at 0.25 it is 0.25 +
    // 0.75 / 2 = 0.625, shown as "x0.62". The bipolar percentage is 200 * x - 100.
    const Case cases[] = {
        { knobPercentText, 0.5, "50" },
        { knobPercentText, 1.0, "100" },
        { offsetPercentText, 0.0, "-30%" },
        { offsetPercentText, 1.0, "+30%" },
        { offsetPercentText, 0.5, "0%" },
        { bipolarPercentText, 0.75, "+50%" },
        { bipolarPercentText, 0.5, "0%" },
        { toneText, 0.5, "-" },
        { toneText, 0.0, "LP 100" },
        { toneText, 0.75, "HP 50" },
        { toneText, 0.49, "LP 2" },
        { toneText, 0.51, "HP 2" },
        { gainDbText, 0.75, "+6 dB" },
        { gainDbText, 0.0, "-12 dB" },
        { gainDbText, 0.5, "0 dB" },
        { chorusRateText, 0.5, "0.64 Hz" },
        { flangerRateText, 0.0, "0.05 Hz" },
        { flangerRateText, 0.95, "7.53 Hz" },
        { filterMorphText, 0.25, "LP50|BP50" },
        { filterMorphText, 0.75, "HP 50|BP 50" },
        { filterMorphText, 0.0, "LP100|BP0" },
        { filterMorphText, 0.5, "HP 0|BP 100" },
        { vowelText, 0.6, "O" },
        { vowelText, 0.0, "A" },
        { vowelText, 1.0, "U" },
        { vowelText, -0.5, "A" },
        { voiceText, 0.4, "Women" },
        { voiceText, 0.0, "Men" },
        { voiceText, 1.0, "Children" },
        { voiceText, -1.0, "Men" },
        { bitDepthText, 0.5, "8 Bit" },
        { bitDepthText, 1.0, "16 Bit" },
        { sampleRateText, 0.25, "458.2 Hz" },
        { sampleRateText, 1.0, "44.1 kHz" },
        { sampleRateText, 0.0, "100 Hz" },
        { frequencyText, 0.5, "115.1 Hz" },
        { frequencyText, 1.0, "10 kHz" },
        { detuneHzText, 1.0, "+50 Hz" },
        { detuneHzText, 0.5, "0 Hz" },
        { detuneHzText, 0.0, "-50 Hz" },
        { shiftHzText, 0.6, "+44.19Hz" },
        { shiftHzText, 0.25, "-183.7Hz" },
        { shiftHzText, 1.0, "+1kHz" },
        { shiftHzText, 0.5, "0 Hz" },
        { speedFactorText, 0.0, "x0.25" },
        { speedFactorText, 0.25, "x0.62" },
        { speedFactorText, 0.5, "x1.0" },
        { speedFactorText, 1.0, "x4" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.formatter (c.x), juce::String (c.expected)) << "x = " << c.x;
}

// The number takes at least five characters before "Hz", so "0.64" is followed by one space and
// the whole text has seven characters.
TEST (EffectKnobTexts, RateTextsPadTheNumberToFiveCharacters)
{
    using namespace FxTexts;

    for (int i = 0; i <= 100; ++i)
    {
        for (auto formatter : { chorusRateText, flangerRateText })
        {
            const auto text = formatter (i / 100.0);
            // ASSERT, because the number check below removes the last two characters on the
            // assumption that they are the unit.
            ASSERT_TRUE (text.endsWith ("Hz")) << text;
            EXPECT_GE (text.length(), 7) << text;
            // Removing the unit and the padding must leave a readable number above zero, even at
            // position 0, where the flanger shows 0.05.
            EXPECT_EQ (text.dropLastCharacters (2).trimEnd().getDoubleValue() > 0.0, true) << text;
        }
    }
}

// The setters write into the caller's slot and return a reference to that same slot. Comparing
// addresses shows that no copy is returned, and calling the slot shows that the earlier formatter
// is gone.
TEST (EffectKnobTexts, SetterFunctionsReplaceTheSlotAndReturnIt)
{
    FxTexts::Formatter slot = FxTexts::knobPercentText;

    auto& tone = FxTexts::setToneTextFunction (slot);
    EXPECT_EQ (&tone, &slot);
    // knobPercentText would give "50" at this position, so "-" proves the replacement.
    EXPECT_EQ (slot (0.5), "-");

    auto& gain = FxTexts::setGainDbTextFunction (slot);
    EXPECT_EQ (&gain, &slot);
    EXPECT_EQ (slot (0.75), "+6 dB");
}

} // namespace test_value_texts

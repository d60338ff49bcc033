/*
 * Turns knob positions into the texts shown for them and fills the per-effect table that pairs
 * each knob with its label, default and text function. The text functions scale the position,
 * round it down to the shown precision and add a sign or unit. The constructor copies the constant
 * rows below, gives every knob the plain percentage, then replaces chosen entries, so the
 * replacements have to come last.
 */
#include "dsp/FxParamLabelTable.h"

#include "dsp/CurveFunctions.h"
#include "dsp/NumberText.h"

#include <cmath>

using NumberText::general;

namespace
{
// Supplies just the plus sign; a minus comes with the number itself, and the exact centre has
// neither.
juce::String plusAboveHalf (double x)
{
    return x > 0.5 ? "+" : "";
}

/** Hz with two decimals below 100 and one below 1000, kHz with two decimals from 1000. */
juce::String hertzText (double c, const char* hzUnit, const char* kHzUnit)
{
    // The range is picked before rounding, so 999.97 shows as 999.9 and does not move up to kHz.
    if (c < 1000.0)
        return general (c < 100.0 ? std::floor (c * 100.0) * 0.01 : std::floor (c * 10.0) * 0.1) + hzUnit;

    // Dropping the last digit first leaves hundredths of a kHz: 1234.5 becomes 123, then 1.23.
    return general (std::floor (c * 0.1) * 0.01) + kHzUnit;
}

/** A rate number padded with blanks to five characters, then "Hz" ("0.35 Hz", "20.01Hz"). */
juce::String paddedRateText (double rate)
{
    return NumberText::padRight (general (rate), 5) + "Hz";
}
}

namespace FxTexts
{
juce::String knobPercentText (double x)
{
    return general (std::floor (x * 100.0));
}

juce::String offsetPercentText (double x)
{
    // Rounding goes towards minus infinity, so the two sides differ near the centre: 0.51 gives
    // "+0%" but 0.49 gives "-1%".
    return plusAboveHalf (x) + general (std::floor (x * 60.0 - 30.0)) + "%";
}

juce::String bipolarPercentText (double x)
{
    return plusAboveHalf (x) + general (std::floor (x * 200.0 - 100.0)) + "%";
}

juce::String toneText (double x)
{
    // Matches the exact centre alone; 0.502 already shows "HP 0" and 0.498 "LP 0".
    if (x == 0.5)
        return "-";

    if (x > 0.5)
        return "HP " + general (std::floor ((x - 0.5) * 200.0));

    return "LP " + general (std::floor (100.0 - x * 200.0));
}

juce::String gainDbText (double x)
{
    // The step is the single-precision 0.1 widened to double, as the knob always had it.
    const double step = (double) 0.1f;
    // 240x - 120 counts tenths of a decibel, so the rounding falls on 0.1 dB: 0.499 gives -0.24,
    // then -1 step, "-0.1 dB".
    return plusAboveHalf (x) + general (std::floor (x * 240.0 - 120.0) * step) + " dB";
}

juce::String chorusRateText (double x)
{
    // The exponential runs from 0 to 1 and is scaled to hundredths of a hertz, 0.1 to 5.01 Hz. At
    // 0.5 it is 7 / 63, giving 64.56 and so 0.64.
    return paddedRateText (std::floor ((std::pow (64.0, x) - 1.0) / 63.0 * 491.0 + 10.0) * 0.01);
}

juce::String flangerRateText (double x)
{
    // Same shape with a steeper base, from 0.05 to 10.01 Hz; the middle position gives 0.59 Hz.
    return paddedRateText (std::floor ((std::pow (300.0, x) - 1.0) / 299.0 * 996.0 + 5.0) * 0.01);
}

juce::String filterMorphText (double x)
{
    if (x < 0.5)
    {
        // The second share is what the first leaves of 100, so the two add up despite the
        // rounding: 0.126 gives 74 and 26. The exact centre falls to the other branch as "HP 0|BP
        // 100".
        const auto a = std::floor ((1.0 - 2.0 * x) * 100.0);
        return "LP" + general (a) + "|BP" + general (100.0 - a);
    }

    const auto a = std::floor ((x - 0.5) * 200.0);
    return "HP " + general (a) + "|BP " + general (100.0 - a);
}

juce::String vowelText (double x)
{
    static const char* const vowels[] = { "A", "E", "I", "O", "U" };
    const auto scaled = x * 5.0;

    if (! (scaled > 0.0)) // below 0, and NaN, give the first vowel
        return vowels[0];

    // Each vowel covers a fifth of the range. The comparison comes before the cast, so 1 (scaled
    // to 5) stays inside the array and a huge value is not converted to int.
    return vowels[scaled >= 4.0 ? 4 : (int) scaled];
}

juce::String voiceText (double x)
{
    // Thirds of the range, tested from the top; a NaN fails both tests and gives "Men".
    const auto scaled = x * 3.0;

    if (scaled >= 2.0)
        return "Children";

    if (scaled >= 1.0)
        return "Women";

    return "Men";
}

juce::String bitDepthText (double x)
{
    // The extra half step gives the top value some travel: 1 reaches 16.5, and 16 shows from about
    // 0.968 upwards.
    return general (std::floor (x * 15.5 + 1.0)) + " Bit";
}

juce::String sampleRateText (double x)
{
    // Interpolates the logarithms, so equal knob steps are equal frequency ratios. The end is
    // 44101 because a result just under 44100 would be rounded down to 44.09 kHz.
    const auto c = std::exp ((std::log (44101.0) - std::log (100.0)) * x + std::log (100.0));
    return hertzText (c, " Hz", " kHz");
}

juce::String frequencyText (double x)
{
    // Runs from 1 to 10001 Hz; the 1 on top keeps the full position at "10 kHz" after rounding
    // down.
    const auto b = (std::pow (7500.0, x) - 1.0) / 7499.0 * 10000.0 + 1.0;

    if (b < 1000.0)
        return general (std::floor (b * 10.0) * 0.1) + " Hz";

    return general (std::floor (b * 0.1) * 0.01) + " kHz";
}

juce::String detuneHzText (double x)
{
    if (x == 0.5)
        return "0 Hz";

    // The distance from the centre is rounded and the sign put in front, so both sides mirror each
    // other: 0.25 gives "-25 Hz" and 0.75 "+25 Hz".
    return juce::String (x > 0.5 ? "+" : "-") + general (std::floor (std::abs (2.0 * x - 1.0) * 50.15)) + " Hz";
}

juce::String shiftHzText (double x)
{
    if (x == 0.5)
        return "0 Hz";

    // The curve ends at 0.99896, not 1; the factor 1000.1 and the added 1 lift the end to about
    // 1000.06, enough for "1kHz". Just off the centre the shift therefore reads 1 Hz, not 0.
    const auto b = exponentialCurve20 (std::abs (2.0 * x - 1.0)) * 1000.1 + 1.0;
    return juce::String (x > 0.5 ? "+" : "-") + hertzText (b, "Hz", "kHz");
}

juce::String speedFactorText (double x)
{
    if (x == 0.5)
        return "x1.0";

    // Both slopes meet at 1 in the centre but differ in steepness: 0.75 gives x2.5, while 0.25
    // gives 62.5 hundredths, shown as x0.62.
    if (x > 0.5)
        return "x" + general (std::floor ((x - 0.5) * 600.0 + 100.0) * 0.01);

    return "x" + general (std::floor (x * 150.0 + 25.0) * 0.01);
}

Formatter& setToneTextFunction (Formatter& slot)
{
    slot = toneText;
    return slot;
}

Formatter& setGainDbTextFunction (Formatter& slot)
{
    slot = gainDbText;
    return slot;
}
} // namespace FxTexts

//==============================================================================
namespace
{
// One effect's four knobs as parallel arrays: the same index is the same knob in all three.
struct KnobRow
{
    const char* labels[4];
    float defaults[4];
    int bipolar[4];
};

struct SwitchRow
{
    const char* labels[4];
    int defaults[4];
};

// Row = effect case - 1.
const KnobRow knobRows[FxParamLabelTable::numTypes] = {
    { { "--", "--", "--", "--" }, { -1.0f, -1.0f, -1.0f, -1.0f }, { 0, 0, 0, 0 } },            // bypass
    { { "Time", "Offset", "FDBK", "Tone" }, { 0.6f, 0.5f, 0.3f, 0.5f }, { 0, 1, 0, 1 } },      // sample delay
    { { "Rate", "Depth", "Stereo", "Tone" }, { 0.3f, 0.4f, 0.5f, 0.5f }, { 0, 0, 0, 1 } },     // chorus
    { { "Rate", "Depth", "Stereo", "FDBK" }, { 0.3f, 0.8f, 0.0f, 0.5f }, { 0, 0, 0, 0 } },     // flanger
    { { "Delay1", "Delay2", "FDBK", "Tone" }, { 0.3f, 0.3f, 0.5f, 0.5f }, { 0, 0, 0, 1 } },    // dual comb
    { { "Rate", "Depath", "Stereo", "Gain" }, { 0.5f, 1.0f, 0.0f, 0.5f }, { 0, 0, 0, 1 } },    // tremolo-pan
    { { "CF", "Reso", "Morph", "Drive" }, { 1.0f, 0.0f, 0.0f, 0.0f }, { 0, 0, 0, 0 } },        // filter
    { { "Vowel", "Char", "Smooth", "Gain" }, { 0.0f, 0.0f, 0.5f, 0.5f }, { 0, 0, 0, 1 } },     // vowel
    { { "Bit", "SR", "Mode", "Tone" }, { 1.0f, 1.0f, 0.0f, 0.5f }, { 0, 0, 0, 1 } },           // lo-fi
    { { "Drive", "Gain", "--", "Tone" }, { 0.0f, 0.5f, -1.0f, 0.5f }, { 0, 1, 0, 1 } },        // wavefolder
    { { "PW", "Train", "Amp", "Gain" }, { 0.5f, 0.5f, 0.8f, 0.5f }, { 0, 0, 0, 1 } },          // pulse modulator
    { { "Freq", "Fine", "Gain", "--" }, { 0.5f, 0.5f, 0.5f, -1.0f }, { 0, 1, 1, 0 } },         // ring modulator
    { { "Freq", "Fine", "LR Offset", "--" }, { 0.5f, 0.5f, 0.5f, -1.0f }, { 1, 1, 1, 0 } },    // frequency shifter
    { { "Pre", "Decay", "Dump", "Gain" }, { 0.0f, 0.5f, 0.5f, 0.5f }, { 0, 0, 0, 1 } },        // reverb
    { { "Time", "--", "--", "--" }, { 0.5f, -1.0f, -1.0f, -1.0f }, { 0, 0, 0, 0 } },           // tape stop
    { { "Duration", "Play Spd", "Vol", "Tone" }, { 0.5f, 0.0f, 0.5f, 0.5f }, { 0, 0, 0, 1 } }, // reverse
    { { "Duration", "Play Spd", "Vol", "Tone" }, { 0.5f, 0.0f, 0.5f, 0.5f }, { 0, 0, 0, 1 } }, // repeat
};

// Two rows stand on each line, read left to right, so the third line holds rows 4 and 5.
const SwitchRow switchRows[FxParamLabelTable::numTypes] = {
    { { "--", "--", "--", "--" }, { -1, -1, -1, -1 } },   { { "Sync", "PPong", "--", "--" }, { 1, 0, -1, -1 } },
    { { "--", "--", "--", "--" }, { -1, -1, -1, -1 } },   { { "--", "--", "--", "--" }, { -1, -1, -1, -1 } },
    { { "Long", "Long", "XFB", "--" }, { 0, 0, 0, -1 } }, { { "Sync", "--", "--", "--" }, { 1, -1, -1, -1 } },
    { { "--", "--", "--", "--" }, { -1, -1, -1, -1 } },   { { "--", "--", "--", "--" }, { -1, -1, -1, -1 } },
    { { "--", "--", "--", "--" }, { -1, -1, -1, -1 } },   { { "--", "--", "--", "--" }, { -1, -1, -1, -1 } },
    { { "--", "--", "--", "--" }, { -1, -1, -1, -1 } },   { { "--", "--", "--", "--" }, { -1, -1, -1, -1 } },
    { { "--", "--", "--", "--" }, { -1, -1, -1, -1 } },   { { "--", "--", "--", "--" }, { -1, -1, -1, -1 } },
    { { "Sync", "--", "--", "--" }, { 0, -1, -1, -1 } },  { { "Sync", "--", "--", "--" }, { 0, -1, -1, -1 } },
    { { "Sync", "--", "--", "--" }, { 0, -1, -1, -1 } },
};

// In the same row order; rows 0, 5, 6 and 14 hold -1.
constexpr float mixRow[FxParamLabelTable::numTypes] = { -1.0f, 0.3f, 1.0f, 1.0f, 0.5f, -1.0f, -1.0f, 1.0f, 1.0f,
                                                        1.0f,  1.0f, 1.0f, 1.0f, 0.3f, -1.0f, 1.0f,  1.0f };
}

FxParamLabelTable::FxParamLabelTable()
{
    using namespace FxTexts;

    for (size_t row = 0; row < (size_t) numTypes; ++row)
    {
        for (size_t k = 0; k < (size_t) numKnobs; ++k)
        {
            knobLabels[row][k] = knobRows[row].labels[k];
            knobDefaults[row][k] = knobRows[row].defaults[k];
            knobBipolar[row][k] = knobRows[row].bipolar[k];
            // Knobs labelled "--" get a function too, since calling an empty std::function throws.
            knobText[row][k] = knobPercentText;
        }

        for (size_t s = 0; s < (size_t) numSwitches; ++s)
        {
            switchLabels[row][s] = switchRows[row].labels[s];
            switchDefaults[row][s] = switchRows[row].defaults[s];
        }

        mixDefaults[row] = mixRow[row];
    }

    // Knob texts other than the plain percentage, by [effect row][knob].
    knobText[1][1] = offsetPercentText;
    knobText[11][1] = bipolarPercentText;
    knobText[12][2] = bipolarPercentText;

    for (auto row : { 1, 2, 4, 8, 9, 10, 15, 16 })
        setToneTextFunction (knobText[(size_t) row][3]);

    setGainDbTextFunction (knobText[5][3]);
    setGainDbTextFunction (knobText[9][1]);
    setGainDbTextFunction (knobText[13][3]);

    knobText[2][0] = chorusRateText;
    knobText[3][0] = flangerRateText;
    knobText[6][2] = filterMorphText;
    knobText[7][0] = vowelText;
    knobText[7][1] = voiceText;
    knobText[8][0] = bitDepthText;
    // With the row's defaults of 1, these two knobs start at "16 Bit" and "44.1 kHz".
    knobText[8][1] = sampleRateText;
    knobText[11][0] = frequencyText;
    knobText[12][0] = shiftHzText;
    knobText[12][1] = detuneHzText;
    // The default of 0 on this knob reads "x0.25", the slowest speed; the centre would be "x1.0".
    knobText[15][1] = speedFactorText;
    knobText[16][1] = speedFactorText;
}

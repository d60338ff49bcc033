/*
 * Turns control values into display text. Most functions map the value to its unit, cut it with
 * floor to the digits wanted and let NumberText::general drop what is not needed; the compressor
 * texts go through ParamTexts instead. stepValueText() picks one of these rules, or a small
 * lambda, by lane kind. Cutting means a result a hair under a round number shows the step below,
 * which the range ends below allow for.
 */
#include "gui/lanes/LaneValueTexts.h"

#include "core/ParamTexts.h"
#include "dsp/NumberText.h"

#include <cmath>

namespace lane_value_texts
{
using NumberText::general;

/** "+" when x is above the middle, else nothing (a negative number carries its own minus). */
static juce::String signAbove (double x, double middle)
{
    return x > middle ? "+" : "";
}

/** An int of x rounded toward zero, held within int range (NaN gives 0). */
static int truncated (double x)
{
    // NaN is the one value that differs from itself.
    if (! (x == x))
        return 0;
    // Converting a double outside int's range is undefined, so it is limited first; 2.0e9 lies
    // just inside.
    return (int) juce::jlimit (-2.0e9, 2.0e9, x);
}

/** exp (ln lo + (ln hi - ln lo) x): the logarithmic map of a frequency control. */
static double logMap (double lo, double hi, double x)
{
    // x = 0 gives lo, 1 gives hi and 0.5 their geometric mean. Both ends must be above 0 for the
    // logarithm.
    const double a = std::log (lo);
    return std::exp (a + (std::log (hi) - a) * x);
}

/** Below 1 kHz tenths of a hertz, from 1 kHz hundredths of a kilohertz, both cut down. */
static juce::String hertzOrKilohertz (double f)
{
    // 2345 Hz becomes floor (234.5) * 0.01, "2.34 kHz".
    if (f < 1000.0)
        return general (std::floor (f * 10.0) * 0.1) + " Hz";
    return general (std::floor (f * 0.1) * 0.01) + " kHz";
}

/** Below 100 one decimal, from 100 none, both cut down, then "Hz" without a blank. */
static juce::String passCutoff (double f)
{
    return general (f < 100.0 ? std::floor (f * 10.0) * 0.1 : std::floor (f)) + "Hz";
}

static double curveAt (const juce::dsp::LookupTableTransform<float>& curve, double x)
{
    return (double) curve.processSample ((float) juce::jlimit (0.0, 1.0, x));
}
}

namespace lvt = lane_value_texts;

namespace LaneValueTexts
{
using NumberText::general;
using NumberText::integer;

juce::String hundredValueText (double x)
{
    return general (std::floor (x * 100.0));
}

juce::String lofiRateValueText (double x)
{
    // The top is 44101, not 44100, so that a rounding error in exp and log cannot pull the cut
    // text down to 44.09 kHz.
    const double f = lvt::logMap (100.0, 44101.0, x);
    // The map starts at 100, so this is reached only by x below 0 or by rounding at 0.
    if (f < 100.0)
        return general (std::floor (f * 100.0) * 0.01) + " Hz";
    return lvt::hertzOrKilohertz (f);
}

juce::String bitDepthValueText (double x)
{
    // 0.5 gives floor (8.75), "8 Bit". The factor 15.5 lets 16 appear from about 0.968 on, not
    // just at the very end.
    return general (std::floor (x * 15.5 + 1.0)) + " Bit";
}

juce::String driveGainValueText (double x)
{
    // Counts in tenths of a decibel: 0.75 gives 60, "+6 dB". The sign follows x and not the cut
    // number, so 0.501 reads "+0 dB".
    return lvt::signAbove (x, 0.5) + general (std::floor (x * 240.0 - 120.0) * 0.1) + " dB";
}

juce::String semitoneValueText (double x)
{
    return lvt::signAbove (x, 0.0) + general (std::floor (x)) + " st";
}

juce::String centValueText (double x)
{
    return lvt::signAbove (x, 0.0) + general (std::floor (x * 100.0)) + " ct";
}

juce::String percentValueText (double x)
{
    return general (std::floor (x * 100.0)) + "%";
}

juce::String panValueText (double x)
{
    if (x == 0.5)
        return "C";
    // The cut comes after abs, so both sides shrink toward the middle: 0.25 gives "L: 50".
    return juce::String (x > 0.5 ? "R: " : "L: ") + general (std::floor (std::abs (x * 200.0 - 100.0)));
}

juce::String cutoffValueText (double x)
{
    return lvt::hertzOrKilohertz (lvt::logMap (20.05, 22001.0, x));
}

juce::String tiltCenterValueText (double x)
{
    const double f = lvt::logMap (30.05, 12000.1, x);
    return general (f < 100.0 ? std::floor (f * 100.0) * 0.01 : std::floor (f * 10.0) * 0.1) + " Hz";
}

juce::String tiltValueText (double x)
{
    if (x == 0.5)
        return "0 dB";
    if (x > 0.5)
    {
        // d is a size without sign, so the signs are written out: 0.75 gives "Hi +6" over "Lo -6".
        const auto d = general (std::floor (x * 240.0 - 120.0) * 0.1);
        return "Hi +" + d + "\nLo -" + d;
    }
    // The difference is turned round to stay positive, so floor cuts the size just as on the other
    // side.
    const auto d = general (std::floor (120.0 - 240.0 * x) * 0.1);
    return "Hi -" + d + "\nLo +" + d;
}

juce::String tiltQValueText (double x)
{
    // Maps 0..1 to 0.38..0.9, with two decimals.
    return general (std::floor ((x * 0.52 + 0.38) * 100.0) * 0.01);
}

juce::String compThresholdValueText (double x)
{
    return ParamTexts::compThresholdText ((float) x, 0);
}

juce::String compGainValueText (double x)
{
    return ParamTexts::gainCentiDbText ((float) x, 0);
}

juce::String mixPercentValueText (double x)
{
    return ParamTexts::percentRoundedText ((float) x, 0);
}

juce::String roundedHundredValueText (double x)
{
    // Ties go to the even neighbour (the default rounding mode).
    return integer (lvt::truncated (std::nearbyint (x * 100.0)));
}

juce::String truncatedHundredValueText (double x)
{
    // Cuts toward zero where hundredValueText() goes down: -0.015 gives -1 here and -2 there.
    return integer (lvt::truncated (x * 100.0));
}

juce::String highpassValueText (double x)
{
    return lvt::passCutoff (lvt::logMap (20.1, 1500.1, x));
}

juce::String lowpassValueText (double x)
{
    // Starting just above 100 keeps passCutoff() on its whole-hertz branch over 0..1.
    return lvt::passCutoff (lvt::logMap (100.1, 21001.0, x));
}

juce::String compRatioValueText (const juce::dsp::LookupTableTransform<float>& curve, double x)
{
    return ParamTexts::compRatioFromCurve (lvt::curveAt (curve, x));
}

juce::String compAttackValueText (const juce::dsp::LookupTableTransform<float>& curve, double x)
{
    return ParamTexts::compAttackFromCurve (lvt::curveAt (curve, x));
}

juce::String compReleaseValueText (const juce::dsp::LookupTableTransform<float>& curve, double x)
{
    return ParamTexts::compReleaseFromCurve (lvt::curveAt (curve, x));
}

juce::String filterStepTextUnbound (double v)
{
    return hundredValueText (v);
}

TextFunction stepValueText (int laneKind)
{
    // Callers must test the result before using it: calling an empty std::function throws.
    switch (laneKind)
    {
        case 0: return [] (double v) { return general (std::floor (v * 150.0)); };
        case 1:
        case 2:
        case 3:
        case 8:
        case 9:
        case 10: return hundredValueText;
        // Zero means no choice and shows "-"; other values show one more than their whole part, so
        // 1 gives "2".
        case 4: return [] (double v) { return v == 0.0 ? juce::String ("-") : integer (lvt::truncated (v) + 1); };
        case 5: return [] (double v) { return lvt::signAbove (v, 0.0) + general (std::floor (v)); };
        // The letter carries the side, so the sign is dropped: -20 gives "L20", and 0 counts as
        // left, "L0".
        case 6: return [] (double v) { return juce::String (v > 0.0 ? "R" : "L") + general (std::abs (v)); };
        case 7: return cutoffValueText;
        default: return {};
    }
}
}

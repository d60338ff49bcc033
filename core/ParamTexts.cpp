#include "core/ParamTexts.h"

#include "core/ParameterTable.h"
#include "dsp/CompressorFx.h"
#include "dsp/CurveFunctions.h"
#include "dsp/NumberText.h"
#include "dsp/SendDelay.h"
#include "dsp/SendReverb.h"

#include <cmath>

using NumberText::fixed;
using NumberText::general;
using NumberText::integer;

namespace
{
juce::String plusAboveHalf (float v)
{
    return v > 0.5f ? "+" : "";
}

/** Truncation toward zero to an int, kept within int range for any float (NaN gives 0). */
int truncToInt (float v)
{
    if (! (v == v))
        return 0;

    return (int) juce::jlimit (-2.0e9f, 2.0e9f, v);
}

/** base^v in single precision as exp (ln (base) v): the last step at the range ends
        depends on it. */
float powViaExp (float base, float v)
{
    return std::exp (std::log (base) * v);
}

/** Cut to hundredths below 100, to tenths from 100 (Hz or ms). */
double fineSteps (double c)
{
    return c < 100.0 ? std::floor (c * 100.0) * 0.01 : std::floor (c * 10.0) * 0.1;
}

double eqCurveHz (float v)
{
    const double lo = std::log (20.01);
    const double hi = std::log (20000.05);
    return std::exp ((hi - lo) * (double) v + lo);
}

/** The cut-off of a control on its filter's logarithmic range (the map the filter itself
        uses), to the nearest tenth of a hertz below 1 kHz and ten hertz from it. */
juce::String cutoffText (float v, const float (&range)[2])
{
    const float lo = std::log (range[0]);
    const float hi = std::log (range[1]);
    const double c = std::exp (lo + v * (hi - lo));
    const double tenths = std::nearbyint (c * 10.0) * 0.1;

    if (tenths < 1000.0)
        return general (tenths) + " Hz";

    return general (std::nearbyint (c * 0.1) * 0.01) + " kHz";
}

/** Milliseconds below one second (to the nearest tenth), seconds from it (to the nearest
        hundredth), with no blank before the unit. */
juce::String shortTimeText (double seconds)
{
    if (std::nearbyint (seconds * 10000.0) < 10000.0)
        return general (std::nearbyint (seconds * 10000.0) * 0.1) + "ms";

    return general (std::nearbyint (seconds * 100.0) * 0.01) + "s";
}
}

namespace ParamTexts
{
juce::String onOffText (float v, int)
{
    return v > 0.5f ? "ON" : "Off";
}
juce::String oneBasedText (float v, int)
{
    return integer (truncToInt (v) + 1);
}
juce::String integerText (float v, int)
{
    return general (std::floor (v));
}
juce::String hundredthsText (float v, int)
{
    return general (std::floor (v * 100.0f));
}
juce::String percentText (float v, int)
{
    return general (std::floor (v * 100.0f)) + "%";
}
juce::String feedbackText (float v, int)
{
    return general (std::floor (v * 120.0f));
}

juce::String percentRoundedText (float v, int)
{
    // Ties go to the even neighbour (the default rounding mode), not away from zero.
    return integer (truncToInt (std::nearbyint (v * 100.0f))) + " %";
}

juce::String volumeDbText (float v, int)
{
    if (v == 0.0f)
        return "-inf dB";

    const float d = v < 0.0f ? -100.0f : juce::jmax (-100.0f, 20.0f * std::log10 (v));
    return fixed (d, 2) + " dB";
}

juce::String trackVolumeText (float v, int)
{
    if (v == 0.0f)
        return "-inf dB";

    const float g = v <= 0.7f ? v * 1.429f : (v - 0.7f) / 0.3f + 1.0f;
    const float d = g > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (g)) : -100.0f;
    return fixed (d, 1) + " dB";
}

juce::String eqGainText (float v, int)
{
    return plusAboveHalf (v) + fixed ((double) v * 24.0 - 12.0, 1) + " dB";
}

juce::String gainCentiDbText (float v, int)
{
    return general (std::floor ((double) v * 2400.0 - 1200.0) * 0.01) + " dB";
}

juce::String eqLowFreqText (float v, int)
{
    return general (fineSteps (eqCurveHz (v))) + " Hz";
}

juce::String eqFreqText (float v, int)
{
    const auto c = eqCurveHz (v);

    if (c < 1000.0)
        return general (fineSteps (c)) + " Hz";

    return general (std::floor (c * 0.1) * 0.01) + " kHz";
}

juce::String delayHighPassText (float v, int)
{
    return cutoffText (v, SendDelayCore::highPassRange);
}
juce::String delayLowPassText (float v, int)
{
    return cutoffText (v, SendDelayCore::lowPassRange);
}
juce::String reverbHighPassText (float v, int)
{
    return cutoffText (v, SendReverbCore::highPassRange);
}
juce::String reverbLowPassText (float v, int)
{
    return cutoffText (v, SendReverbCore::lowPassRange);
}

juce::String compThresholdText (float v, int)
{
    return general (std::floor (std::pow ((double) v, 0.7) * 6600.0 - 6000.0) * 0.01) + " dB";
}

juce::String delayTimeText (float v, int)
{
    return general (std::nearbyint ((double) SendDelayCore::freeTimeSeconds (v) * 1000.0)) + " ms";
}

juce::String preDelayText (float v, int)
{
    return general (std::nearbyint ((double) DattoroDiffuser::preDelaySeconds (v) * 1000.0)) + " ms";
}

juce::String timeOffsetText (float v, int)
{
    // How much longer (or shorter) the right side's time is than the left's.
    return plusAboveHalf (v) + fixed (((double) SendDelayCore::rightTimeFactor (v) - 1.0) * 100.0, 1) + "%";
}

juce::String modRateText (float v, int)
{
    const float r = std::floor ((powViaExp (300.0f, v) - 1.0f) / 299.0f * 1996.0f + 5.0f) * 0.01f;
    return NumberText::padRight (general (r), 5) + "Hz";
}

juce::String reverbModRateText (float v, int)
{
    return fixed ((double) SendReverbCore::modulationRateHz (v), 2) + " Hz";
}

juce::String duckReleaseText (float v, int)
{
    return shortTimeText (ZvDucker_Engine::releaseTimeConstant (v));
}

juce::String patternBankText (float v, int)
{
    return "Step Pattern " + integer (truncToInt (v) + 1);
}
juce::String patternSlotText (float v, int)
{
    return "Bank" + integer (truncToInt (v) + 1);
}

juce::String chainerIncText (float v, int)
{
    return "Every " + integer (truncToInt (std::exp2 (v + 4.0f))) + " pulses";
}

juce::String chainerPatternText (float v, int)
{
    if (v == 0.0f)
        return "----";

    return "Pattern " + integer (truncToInt (v));
}

juce::String chainerRepeatText (float v, int)
{
    return "x " + integer (truncToInt (v) + 1);
}

ValueToText choiceText (juce::StringArray choices)
{
    jassert (! choices.isEmpty());

    return [choices] (float v, int) -> juce::String
    {
        if (choices.isEmpty())
            return {};

        return choices[juce::jlimit (0, choices.size() - 1, truncToInt (v))];
    };
}

juce::String compRatioFromCurve (double c)
{
    return fixed (c * 9.01 + 1.0, 2) + "  :  1";
}

juce::String compAttackFromCurve (double c)
{
    return general (fineSteps (c * 499.6 + 1.0)) + " ms"; // same steps: hundredths below 100, tenths above
}

juce::String compReleaseFromCurve (double c)
{
    const double d = c * ZvCompressor::releaseSpanMs + ZvCompressor::shortestReleaseMs;

    if (d < 1000.0)
        return general (fineSteps (d)) + " ms";

    return general (std::floor (d)) + " ms";
}

juce::String compRatioText (const ParameterTable& table, float v)
{
    return compRatioFromCurve (table.compCurve (v));
}

juce::String compAttackText (const ParameterTable& table, float v)
{
    return compAttackFromCurve (table.compCurve (v));
}

juce::String compReleaseText (const ParameterTable& table, float v)
{
    return compReleaseFromCurve (table.compCurve (v));
}
} // namespace ParamTexts

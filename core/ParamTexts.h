#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class ParameterTable;

/** The value-to-text rules of the host parameters. Each takes the parameter's real value (in
    its own range, not normalised) and a maximum length that no rule reads, and returns the
    text that hosts show in their parameter lists and automation lanes. Re-entrant: they read
    only their arguments and immutable data, and may run on any thread. Formatting never
    depends on the C locale. */
namespace ParamTexts
{
using ValueToText = std::function<juce::String (float value, int maximumLength)>;

juce::String onOffText (float v, int);          // "ON" above 0.5, else "Off"
juce::String oneBasedText (float v, int);       // 0 -> "1"
juce::String integerText (float v, int);        // 3 -> "3"
juce::String hundredthsText (float v, int);     // 0.25 -> "25"
juce::String percentText (float v, int);        // 0.25 -> "25%", -1 -> "-100%"
juce::String percentRoundedText (float v, int); // 0.335 -> "34 %"
juce::String feedbackText (float v, int);       // 0.416666 -> "49"
juce::String volumeDbText (float v, int);       // 0.5 -> "-6.02 dB", 0 -> "-inf dB"
juce::String trackVolumeText (float v, int);    // 0.7 -> "0.0 dB", 1 -> "6.0 dB"
juce::String eqGainText (float v, int);         // 0.75 -> "+6.0 dB"
juce::String gainCentiDbText (float v, int);    // 0.3 -> "-4.8 dB"
juce::String eqLowFreqText (float v, int);      // 0.25 -> "112.5 Hz", 1 -> "20000 Hz"
juce::String eqFreqText (float v, int);         // 0.5 -> "632.6 Hz", 0.9 -> "10.02 kHz"
juce::String compThresholdText (float v, int);  // 0.8728 -> "0 dB"
juce::String modRateText (float v, int);        // 0.3 -> "0.35 Hz"

// The send effects' texts: each shows what its effect's own map gives for the value.
juce::String delayHighPassText (float v, int);  // 0.5 -> "173.2 Hz", 1 -> "1.5 kHz"
juce::String delayLowPassText (float v, int);   // 0.5 -> "2 kHz", 1 -> "20 kHz"
juce::String reverbHighPassText (float v, int); // 0.5 -> "161.2 Hz", 1 -> "1.3 kHz"
juce::String reverbLowPassText (float v, int);  // 0 -> "300 Hz", 0.5 -> "2.45 kHz"
juce::String delayTimeText (float v, int);      // 0.5 -> "173 ms", 0 -> "30 ms"
juce::String preDelayText (float v, int);       // 0 -> "0 ms", 0.5 -> "91 ms"
juce::String timeOffsetText (float v, int);     // 0 -> "-33.0%", 0.25 -> "-16.4%"
juce::String reverbModRateText (float v, int);  // 0.3 -> "0.13 Hz", 1 -> "5.00 Hz"
juce::String duckReleaseText (float v, int);    // 0.5 -> "45.2ms", 1 -> "477.5ms"
juce::String patternBankText (float v, int);    // 3 -> "Step Pattern 4"
juce::String patternSlotText (float v, int);    // 0 -> "Bank1"
juce::String chainerIncText (float v, int);     // 0 -> "Every 16 pulses"
juce::String chainerPatternText (float v, int); // 0 -> "----", 1 -> "Pattern 1"
juce::String chainerRepeatText (float v, int);  // 7 -> "x 8"

/** Entry trunc(v) of `choices` (its own copy), the index clamped to the list. */
ValueToText choiceText (juce::StringArray choices);

/** The compressor texts read the table's compCurveLookup; the functions returned keep a
        reference to `table`, which must outlive them. */
juce::String compRatioText (const ParameterTable& table, float v);   // 0.552 -> "3.00  :  1"
juce::String compAttackText (const ParameterTable& table, float v);  // 0.15 -> "15.91 ms"
juce::String compReleaseText (const ParameterTable& table, float v); // 0.43 -> "173.2 ms"

/** The same three rules from the compressor curve's value c (0..1) at the control's value, for
        every compressor control that reads the curve from a table of its own (the step units'
        compressors on the quick panel show what the same compressor plays). */
juce::String compRatioFromCurve (double c);   // 0.1406 -> "2.27  :  1"
juce::String compAttackFromCurve (double c);  // 0 -> "1 ms"
juce::String compReleaseFromCurve (double c); // 1 -> "1200 ms"
}

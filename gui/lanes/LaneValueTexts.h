#pragma once

// The value texts of the quick panel's boxes and of the parameter lanes' step sliders and knobs:
// each turns a control's value (in the control's own range) into the text it shows. Numbers are
// the shortest text of at most six significant digits (NumberText::general), never in the C
// locale's form. The compressor's texts are the host parameters' own rules (ParamTexts), read
// from the curve table of the panel that shows them. Pure functions, any thread.

#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>

#include <functional>

namespace LaneValueTexts
{
using TextFunction = std::function<juce::String (double)>;

// The boxes of the quick panel (and the lanes' knobs where they share the rule).
juce::String hundredValueText (double x);          // floor (100 x): 1.5 -> "150"
juce::String lofiRateValueText (double x);         // 1 -> "44.1 kHz"
juce::String bitDepthValueText (double x);         // 1 -> "16 Bit", 0 -> "1 Bit"
juce::String driveGainValueText (double x);        // 0.5 -> "0 dB", 1 -> "+12 dB"
juce::String semitoneValueText (double x);         // 3 -> "+3 st", 0 -> "0 st"
juce::String centValueText (double x);             // 0.5 -> "+50 ct"
juce::String percentValueText (double x);          // 0.25 -> "25%"
juce::String panValueText (double x);              // 0.5 -> "C", 0.75 -> "R: 50"
juce::String cutoffValueText (double x);           // 0 -> "20 Hz", 1 -> "22 kHz"
juce::String tiltCenterValueText (double x);       // 0.5 -> "600.5 Hz"
juce::String tiltValueText (double x);             // 0.5 -> "0 dB", 1 -> "Hi +12\nLo -12"
juce::String tiltQValueText (double x);            // 0.5 -> "0.64"
juce::String compThresholdValueText (double x);    // 0.8728 -> "0 dB"
juce::String compGainValueText (double x);         // 0.5 -> "0 dB"
juce::String mixPercentValueText (double x);       // 1 -> "100 %"
juce::String roundedHundredValueText (double x);   // 0.335 -> "34"
juce::String truncatedHundredValueText (double x); // 0.999 -> "99"
juce::String highpassValueText (double x);         // 1 -> "1500Hz"
juce::String lowpassValueText (double x);          // 0.5 -> "1449Hz"

/** The compressor's ratio, attack and release texts from the panel's curve table (the
        exponential curve sampled at 128 points over 0..1; the value is clamped to 0..1). */
juce::String compRatioValueText (const juce::dsp::LookupTableTransform<float>& curve, double x);   // 0.552 -> "3.00  :  1"
juce::String compAttackValueText (const juce::dsp::LookupTableTransform<float>& curve, double x);  // 0.15 -> "15.91 ms"
juce::String compReleaseValueText (const juce::dsp::LookupTableTransform<float>& curve, double x); // 0.43 -> "173.2 ms"

/** The text of one step value of a parameter lane of kind 0..10 (the filter lane, kind 7, as
        it shows once bound: the cutoff); an empty function for any other kind. */
TextFunction stepValueText (int laneKind);
/** The step text of the filter lane before it is bound: floor (100 v). */
juce::String filterStepTextUnbound (double v);
}

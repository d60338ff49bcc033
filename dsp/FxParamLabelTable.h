#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <functional>

/** Value texts of the step-effect knobs: each takes the knob position (0..1) and returns the
    text the editor shows. Re-entrant; they read only their argument. */
namespace FxTexts
{
using Formatter = std::function<juce::String (double)>;

juce::String knobPercentText (double x);    // 0.5 -> "50"
juce::String offsetPercentText (double x);  // 0 -> "-30%", 1 -> "+30%"
juce::String bipolarPercentText (double x); // 0.75 -> "+50%"
juce::String toneText (double x);           // 0 -> "LP 100", 0.5 -> "-", 0.75 -> "HP 50"
juce::String gainDbText (double x);         // 0 -> "-12 dB", 0.75 -> "+6 dB"
juce::String chorusRateText (double x);     // 0.5 -> "0.64 Hz"
juce::String flangerRateText (double x);    // 0 -> "0.05 Hz"
juce::String filterMorphText (double x);    // 0.25 -> "LP50|BP50", 0.75 -> "HP 50|BP 50"
juce::String vowelText (double x);          // 0.6 -> "O"
juce::String voiceText (double x);          // 0.4 -> "Women"
juce::String bitDepthText (double x);       // 0.5 -> "8 Bit"
juce::String sampleRateText (double x);     // 0.25 -> "458.2 Hz", 1 -> "44.1 kHz"
juce::String frequencyText (double x);      // 0.5 -> "115.1 Hz", 1 -> "10 kHz"
juce::String detuneHzText (double x);       // 0.5 -> "0 Hz", 1 -> "+50 Hz"
juce::String shiftHzText (double x);        // 0.6 -> "+44.19Hz", 1 -> "+1kHz"
juce::String speedFactorText (double x);    // 0 -> "x0.25", 0.5 -> "x1.0", 1 -> "x4"

/** Replace what the slot holds with toneText / gainDbText and return the slot. */
Formatter& setToneTextFunction (Formatter& slot);
Formatter& setGainDbTextFunction (Formatter& slot);
}

/** The process-wide description of the seventeen step-effect types as the editor shows them:
    per type (row = effect case - 1; row 0 is the bypass engine) the labels of its four knobs
    and four switches, the knob, switch and mix defaults, which knobs are centred, and one
    value text per knob. Take it through juce::SharedResourcePointer<FxParamLabelTable>; it is
    built by the first holder, freed with the last and read-only in between. */
class FxParamLabelTable
{
public:
    static constexpr int numTypes = 17;
    static constexpr int numKnobs = 4;
    static constexpr int numSwitches = 4;

    FxParamLabelTable();

    /** Default state of each switch; -1 where the row has no such switch. */
    std::array<std::array<int, numSwitches>, numTypes> switchDefaults;
    /** Default position 0..1 of each knob; -1 where the row has no such knob. */
    std::array<std::array<float, numKnobs>, numTypes> knobDefaults;
    /** 1 for a knob whose neutral position is the centre, else 0. */
    std::array<std::array<int, numKnobs>, numTypes> knobBipolar;
    /** Default of the slot's mix knob; -1 where the type has no mix knob. */
    std::array<float, numTypes> mixDefaults;
    /** "--" where there is no switch. */
    std::array<std::array<juce::String, numSwitches>, numTypes> switchLabels;
    /** "--" where there is no knob. */
    std::array<std::array<juce::String, numKnobs>, numTypes> knobLabels;
    std::array<std::array<FxTexts::Formatter, numKnobs>, numTypes> knobText;

    JUCE_DECLARE_NON_COPYABLE (FxParamLabelTable)
};

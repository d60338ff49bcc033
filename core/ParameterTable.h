#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <functional>
#include <vector>

/** The single definition of the plug-in's host parameters: one row per parameter, in host
    index order. The row index is the parameter's index everywhere in the system. */
class ParameterTable
{
public:
    static constexpr int numParameters = 95;

    using ValueToText = std::function<juce::String (float value, int maximumLength)>;

    ParameterTable();

    std::array<juce::String, numParameters> parameterIds;
    std::array<juce::String, numParameters> parameterNames;
    std::array<juce::String, numParameters> parameterLabels;
    std::array<juce::NormalisableRange<float>, numParameters> ranges;
    std::array<float, numParameters> defaultValues {};
    std::array<ValueToText, numParameters> valueToTextFunctions;
    std::vector<int> nonAutomatableIndices;
    std::vector<int> discreteIndices;

    /** exponentialCurve20 sampled at 128 points over 0..1; read by the compressor texts. */
    juce::dsp::LookupTable<double> compCurveLookup;

    /** Reads compCurveLookup: input clamped to 0..1, linear interpolation between points. */
    double compCurve (double x) const;

    bool isDiscrete (int index) const;
    int indexOf (const juce::String& id) const;

    // Row accessors; the index is not checked (callers pass 0..94).
    juce::String getParameterId (int index) const { return parameterIds[(size_t) index]; }
    juce::String getParameterName (int index) const { return parameterNames[(size_t) index]; }
    juce::String getParameterLabel (int index) const { return parameterLabels[(size_t) index]; }
    juce::NormalisableRange<float> getRange (int index) const { return ranges[(size_t) index]; }
    float getDefaultValue (int index) const { return defaultValues[(size_t) index]; }

    // The compressor texts keep a reference to this table, so it is never copied.
    JUCE_DECLARE_NON_COPYABLE (ParameterTable)
};

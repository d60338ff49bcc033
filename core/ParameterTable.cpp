#include "core/ParameterTable.h"

// Placeholder rows until the full table lands.
ParameterTable::ParameterTable()
{
    for (int i = 0; i < numParameters; ++i)
    {
        parameterIds[(size_t) i] = "p" + juce::String (i);
        parameterNames[(size_t) i] = "Param " + juce::String (i);
        ranges[(size_t) i] = juce::NormalisableRange<float> (0.0f, 1.0f);
        defaultValues[(size_t) i] = 0.0f;
        valueToTextFunctions[(size_t) i] = [] (float v, int) { return juce::String (v, 2); };
    }
    compCurveLookup.initialise ([] (size_t i) { return (double) i / 127.0; }, 128);
}

double ParameterTable::compCurve (double x) const { return compCurveLookup.get (juce::jlimit (0.0, 1.0, x) * 127.0); }

bool ParameterTable::isDiscrete (int index) const
{
    return std::find (discreteIndices.begin(), discreteIndices.end(), index) != discreteIndices.end();
}

int ParameterTable::indexOf (const juce::String& id) const
{
    for (int i = 0; i < numParameters; ++i)
        if (parameterIds[(size_t) i] == id)
            return i;
    return -1;
}

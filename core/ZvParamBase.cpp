/*
 * Builds the host parameters from the parameter table and gives access to them by table index. The
 * constructor has the layout built first, then looks each parameter up once by id and keeps two
 * pointers to it. Writes go through the parameter object, so the host hears of them, while reads
 * load the atomic real value without a lock. A separate helper turns dotted version text into a
 * number that can be compared.
 */
#include "core/ZvParamBase.h"

#include <cmath>

// The layout is built in the initialiser list and reads parameterTable, so that member must stay
// declared before treeState.
ZvParamBase::ZvParamBase (juce::AudioProcessor& owner) : treeState (owner, &undoManager, "ZELMO2", createParameterLayout())
{
    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        const auto& id = parameterTable.parameterIds[(size_t) i];
        parameters[(size_t) i] = treeState.getParameter (id);
        rawValues[(size_t) i] = treeState.getRawParameterValue (id);
        jassert (parameters[(size_t) i] != nullptr && rawValues[(size_t) i] != nullptr);
    }

    undoManager.clearUndoHistory();
    random1.setSeedRandomly();
    auxValue3 = false;
}

juce::AudioProcessorValueTreeState::ParameterLayout ZvParamBase::createParameterLayout()
{
    auto group = std::make_unique<juce::AudioProcessorParameterGroup> ("global", "Global", " | ");

    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        const auto index = (size_t) i;
        // A search that ends at end() means the index is not listed, so the host may automate the
        // parameter.
        const auto automatable = std::find (parameterTable.nonAutomatableIndices.begin(), parameterTable.nonAutomatableIndices.end(), i)
                                 == parameterTable.nonAutomatableIndices.end();

        auto attributes = juce::AudioProcessorValueTreeStateParameterAttributes()
                              .withStringFromValueFunction (parameterTable.valueToTextFunctions[index])
                              .withDiscrete (parameterTable.isDiscrete (i))
                              .withAutomatable (automatable)
                              .withMeta (false)
                              .withInverted (false)
                              .withCategory (juce::AudioProcessorParameter::genericParameter)
                              .withLabel (parameterTable.parameterLabels[index]);

        group->addChild (std::make_unique<juce::AudioProcessorValueTreeState::Parameter> (
            juce::ParameterID { parameterTable.parameterIds[index], 1 }, parameterTable.parameterNames[index], parameterTable.ranges[index],
            parameterTable.defaultValues[index], attributes));
    }

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::move (group));
    return layout;
}

void ZvParamBase::setParameterValue (int index, float value)
{
    // A NaN or an infinity (a damaged stored value) never reaches a parameter, which a host
    // would read back and automate.
    if (! juce::isPositiveAndBelow (index, ParameterTable::numParameters) || ! std::isfinite (value))
        return;

    // The host side works in 0..1, so the real value is first snapped to the parameter's range and
    // normalised.
    if (auto* p = parameters[(size_t) index])
        p->setValueNotifyingHost (p->convertTo0to1 (value));
}

float ZvParamBase::getParameterValue (int index) const
{
    if (! juce::isPositiveAndBelow (index, ParameterTable::numParameters))
        return 0.0f;

    return rawValues[(size_t) index]->load();
}

double ZvParamBase::versionToNumber (const juce::String& text)
{
    juce::StringArray parts;
    parts.addTokens (text, ".", "\"");

    auto fraction = [] (const juce::String& digits)
    {
        // The extra power of ten puts the last part below the tenths: "3" gives 0.03 and "12"
        // gives 0.012, so "1.2.3" becomes 1 + 0.2 + 0.03 = 1.23.
        const auto n = juce::jmax (1, digits.length());
        return digits.getDoubleValue() / std::pow (10.0, (double) (n + 1));
    };

    if (parts.size() == 3)
        return parts[0].getDoubleValue() + parts[1].getDoubleValue() * 0.1 + fraction (parts[2]);

    if (parts.size() == 2)
        return parts[0].getDoubleValue() + fraction (parts[1]);

    // Text with any other number of parts, empty text included, counts as 1.0.
    return 1.0;
}

#include "core/Zelmo2AudioProcessor.h"

std::unique_ptr<juce::XmlElement> Zelmo2AudioProcessor::writeStateXml()
{
    auto xml = std::make_unique<juce::XmlElement> (stateRootTag);
    xml->setAttribute ("pluginVersion", versionToNumber ("1.0.5"));
    for (int i = 0; i < parameterIdList.size(); ++i)
        xml->setAttribute (parameterIdList[i], (double) getParameterValue (i));
    if (auto child = stateRoot.createXml())
        xml->addChildElement (child.release());
    return xml;
}

std::unique_ptr<juce::XmlElement> Zelmo2AudioProcessor::createPresetXml (bool, const juce::File&)
{
    return writeStateXml();
}

void Zelmo2AudioProcessor::restoreStateFromXml (const juce::XmlElement&, const juce::String&) {}

void Zelmo2AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = writeStateXml())
        copyXmlToBinary (*xml, destData);
}

void Zelmo2AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    juce::ignoreUnused (data, sizeInBytes);
}

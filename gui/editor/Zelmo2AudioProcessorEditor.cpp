#include "gui/editor/Zelmo2AudioProcessorEditor.h"

#include "core/Zelmo2AudioProcessor.h"

Zelmo2AudioProcessorEditor::Zelmo2AudioProcessorEditor (Zelmo2AudioProcessor& processor)
    : juce::AudioProcessorEditor (processor), owner (processor)
{
    setSize (1000, 640);
}

void Zelmo2AudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff20242a));
    g.setColour (juce::Colours::white);
    g.setFont (24.0f);
    g.drawFittedText (owner.getName(), getLocalBounds(), juce::Justification::centred, 1);
}

void Zelmo2AudioProcessorEditor::handleCommandMessage (int commandId)
{
    juce::ignoreUnused (commandId);
}

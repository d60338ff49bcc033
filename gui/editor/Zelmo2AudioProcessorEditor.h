#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class Zelmo2AudioProcessor;

/** The plug-in's editor window. */
class Zelmo2AudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit Zelmo2AudioProcessorEditor (Zelmo2AudioProcessor& processor);
    ~Zelmo2AudioProcessorEditor() override = default;

    void paint (juce::Graphics& g) override;
    void handleCommandMessage (int commandId) override;

private:
    Zelmo2AudioProcessor& owner;
};

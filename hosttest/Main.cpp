#include <juce_audio_processors/juce_audio_processors.h>

int main (int argc, char** argv)
{
    juce::ignoreUnused (argc, argv);
    juce::ScopedJuceInitialiser_GUI init;
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    std::printf ("formats: %d\n", formats.getNumFormats());
    return 0;
}

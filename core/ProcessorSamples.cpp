#include "core/Zelmo2AudioProcessor.h"

bool Zelmo2AudioProcessor::readAudioFile (const juce::File& file, juce::AudioBuffer<float>& destination)
{
    juce::ignoreUnused (file, destination);
    return false;
}

void Zelmo2AudioProcessor::importSampleToUnit (const juce::File&, int, bool) {}

void Zelmo2AudioProcessor::reloadUnitSamples() {}

bool Zelmo2AudioProcessor::copySampleSlot (int slot, juce::AudioBuffer<float>& destination, double& sampleRate)
{
    juce::ignoreUnused (slot, destination);
    sampleRate = processSpec.sampleRate;
    return true;
}

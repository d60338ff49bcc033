#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

/** The waveform of one sample slot. The sample import resets and fills it; the editor draws it. */
class MyAudioThumbnail : public juce::AudioThumbnail
{
public:
    MyAudioThumbnail (juce::AudioFormatManager& formats, juce::AudioThumbnailCache& cache)
        : juce::AudioThumbnail (512, formats, cache)
    {
    }
};

#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

/** The waveform of one sample slot: JUCE's thumbnail at 4 source samples per thumbnail sample,
    drawn mirrored about the centre line (each column's half-height is its larger excursion). The
    sample import resets and fills it; the editor draws it. Drawing and queries take the
    thumbnail's lock (through JUCE's own queries). */
class MyAudioThumbnail : public juce::AudioThumbnail
{
public:
    static constexpr int samplesPerThumbSample = 4;

    MyAudioThumbnail (juce::AudioFormatManager& formats, juce::AudioThumbnailCache& thumbCache)
        : juce::AudioThumbnail (samplesPerThumbSample, formats, thumbCache)
    {}

    void drawChannel (juce::Graphics&, const juce::Rectangle<int>& area, double startTime, double endTime, int channelNum,
                      float verticalZoomFactor) override;
    void drawChannels (juce::Graphics&, const juce::Rectangle<int>& area, double startTime, double endTime,
                       float verticalZoomFactor) override;

    /** Channel 0 only, as one-pixel bars with one-pixel gaps: the first column of the visible
        area and then every second one. */
    void drawChannelStriped (juce::Graphics&, const juce::Rectangle<int>& area, double startTime, double endTime, float verticalZoomFactor);

    /** The vertical span of one column whose levels (-128..127) are minLevel and maxLevel, in an
        area from top to bottom: centred on the middle, half-height max(|min|, |max|) x scale
        + 0.3 with scale = height x zoom / 256, clipped to the area. Empty when there is no data
        (min >= max) or nothing is left after clipping. */
    static juce::Range<float> mirroredColumn (int minLevel, int maxLevel, float top, float bottom, float verticalZoomFactor);

private:
    void drawColumns (juce::Graphics&, const juce::Rectangle<int>& area, double startTime, double endTime, int channelNum,
                      float verticalZoomFactor, int columnStep);
};

/*
 * Draws a sample's waveform as one-pixel bars, mirrored about the middle of their area. The
 * channel drawing methods end in drawColumns, which walks the clipped pixel columns, asks the
 * thumbnail for the lowest and highest level in each column's time span, has mirroredColumn turn
 * them into a vertical span and fills the collected bars in one call. A column step of 1 gives a
 * solid waveform, a step of 2 the striped one.
 */
#include "gui/editor/MyAudioThumbnail.h"

#include <cmath>

juce::Range<float> MyAudioThumbnail::mirroredColumn (int minLevel, int maxLevel, float top, float bottom, float verticalZoomFactor)
{
    // Equal levels count as no data, so a column of pure silence (0 and 0) draws no centre line.
    if (maxLevel <= minLevel)
        return {};

    const auto mid = (top + bottom) * 0.5f;
    const auto scale = (bottom - top) * verticalZoomFactor * 0.00390625f;
    // For levels -64 and 32, an area from 0 to 100 and zoom 1, scale is 0.390625 and half is 64 x
    // 0.390625 = 25, so the bar runs from 24.7 to 75.3.
    const auto half = (float) juce::jmax (std::abs (minLevel), std::abs (maxLevel)) * scale;
    const auto from = juce::jmax (top, mid - half - 0.3f);
    const auto to = juce::jmin (bottom, mid + half + 0.3f);
    return to > from ? juce::Range<float> (from, to) : juce::Range<float>();
}

void MyAudioThumbnail::drawColumns (juce::Graphics& g, const juce::Rectangle<int>& area, double startTime, double endTime, int channelNum,
                                    float verticalZoomFactor, int columnStep)
{
    const auto width = area.getWidth();
    // Must come before timePerColumn, which divides by width.
    if (width <= 0 || endTime <= startTime || ! juce::isPositiveAndBelow (channelNum, getNumChannels()))
        return;

    const auto clip = g.getClipBounds().getIntersection (area);
    if (clip.isEmpty())
        return;

    const auto top = (float) area.getY(), bottom = (float) area.getBottom();
    const auto timePerColumn = (endTime - startTime) / width;

    juce::RectangleList<float> waveform;
    waveform.ensureStorageAllocated (clip.getWidth() / columnStep + 1);

    for (int x = clip.getX(); x < clip.getRight(); x += columnStep)
    {
        // The levels of the column's time span, as the thumbnail stores them (level x 127 in a
        // signed byte; JUCE's query returns them divided by 128).
        const auto column = x - area.getX();
        float low = 0.0f, high = 0.0f;
        getApproximateMinMax (startTime + timePerColumn * column, startTime + timePerColumn * (column + 1), channelNum, low, high);
        const auto span =
            mirroredColumn ((int) std::lround (low * 128.0f), (int) std::lround (high * 128.0f), top, bottom, verticalZoomFactor);
        if (! span.isEmpty())
            waveform.addWithoutMerging ({ (float) x, span.getStart(), 1.0f, span.getLength() });
    }

    g.fillRectList (waveform);
}

void MyAudioThumbnail::drawChannel (juce::Graphics& g, const juce::Rectangle<int>& area, double startTime, double endTime, int channelNum,
                                    float verticalZoomFactor)
{
    drawColumns (g, area, startTime, endTime, channelNum, verticalZoomFactor, 1);
}

void MyAudioThumbnail::drawChannels (juce::Graphics& g, const juce::Rectangle<int>& area, double startTime, double endTime,
                                     float verticalZoomFactor)
{
    const auto n = getNumChannels();
    for (int i = 0; i < n; ++i)
    {
        // Both edges come from the full height, so rounding leaves no gap between channels: 101
        // pixels and two channels give 0 to 50 and 50 to 101.
        const auto y0 = area.getY() + (area.getHeight() * i) / n;
        const auto y1 = area.getY() + (area.getHeight() * (i + 1)) / n;
        drawChannel (g, { area.getX(), y0, area.getWidth(), y1 - y0 }, startTime, endTime, i, verticalZoomFactor);
    }
}

void MyAudioThumbnail::drawChannelStriped (juce::Graphics& g, const juce::Rectangle<int>& area, double startTime, double endTime,
                                           float verticalZoomFactor)
{
    drawColumns (g, area, startTime, endTime, 0, verticalZoomFactor, 2);
}

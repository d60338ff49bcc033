/*
 * Turns a sample into a list of onset positions. detectOnsets() filters a rectified mono mix, sums
 * how much each frame's spectrum rises over the one before, and keeps frames that stand out from
 * their neighbourhood. It then thins out crowded points and shifts the rest to quiet samples.
 * Filters, work buffers and the result list are members that each run overwrites, so runs must not
 * overlap, and getSortedPositions() reflects the latest one.
 */
#include "core/OnsetDetector.h"

#include <algorithm>
#include <cmath>

// The arithmetic below is deliberately single precision throughout: the onset positions and the
// thresholds depend on it (for example frame 3 lands on 1585, not 1586).

void OnsetDetector::OnePoleFilter::setup (double rate, float twoPiCutoff, float cutoffHz) noexcept
{
    sampleRate = juce::jmax (1000.0f, (float) rate);
    reciprocalRate = 1.0f / sampleRate;
    state[0] = state[1] = 0.0f;
    cutoff = cutoffHz;

    // The rate factors cancel on paper, leaving tan (twoPiCutoff / (2 * rate)), but they still
    // take part in the rounding. For 150 Hz at 44100 Hz, g is about 0.01069 and G about 0.01057.
    const float g = sampleRate * 2.0f * std::tan (twoPiCutoff * reciprocalRate * 0.5f) * reciprocalRate * 0.5f;
    G = g / (g + 1.0f);
}

void OnsetDetector::OnePoleFilter::process (float* data, int n, bool highPassOutput) noexcept
{
    float s = state[0];

    for (int i = 0; i < n; ++i)
    {
        const float x = data[i];
        const float v = (x - s) * G;
        const float lp = s + v;
        s = lp + v;
        data[i] = highPassOutput ? x - lp : lp;
    }

    if (std::abs (s) <= 1.0e-8f)
        s = 0.0f;

    state[0] = s;
}

//==================================================================================================
OnsetDetector::OnsetDetector()
{
    transformBuffer.clear();
    previousMagnitudes.clear();
    frameBuffer.clear();
}

int OnsetDetector::findQuietestIndex (int start, int end, const float* x, int count) noexcept
{
    if (end <= start || x == nullptr || count <= 0)
        return start;

    // Clamping is needed because the mean reads two samples beyond its candidate: a range of
    // 100..103 reads up to 105.
    const auto at = [x, count] (int i) { return std::abs (x[juce::jlimit (0, count - 1, i)]); };

    float best = 1.0f;
    int result = start;

    for (int c = end - 1; c >= start; --c)
    {
        const float level = ((at (c) + at (c + 1)) + at (c + 2)) * 0.33333334f;

        if (level < best)
        {
            result = c;
            best = level;

            if (level <= 0.001f)
                return c;
        }
    }

    return result;
}

void OnsetDetector::detectOnsets (const juce::dsp::AudioBlock<float>& block, const double& sampleRate)
{
    const double sr = sampleRate;

    // The second argument is 2 pi times the third. Only the second shapes the filter, so change
    // both together.
    highPass.setup (sr, 942.47784f, 150.0f);
    lowPass.setup (sr, 62831.855f, 10000.0f);

    // Cleared before the early return, so an empty block leaves an empty list rather than the
    // previous result.
    onsets.clear();

    const auto numChannels = (int) block.getNumChannels();
    const auto n = (int) juce::jmin (block.getNumSamples(), (size_t) std::numeric_limits<int>::max());

    if (n <= 0 || numChannels <= 0)
        return;

    const auto minSpacing = (int) ((float) n * 0.033f);

    // Mono mix, half-wave rectified.
    std::vector<float> mono ((size_t) n);
    {
        const float w = numChannels == 1 ? 1.0f : 0.5f;
        const float* c0 = block.getChannelPointer (0);
        const float* c1 = numChannels == 2 ? block.getChannelPointer (1) : nullptr;

        for (int i = 0; i < n; ++i)
        {
            float m = w * c0[i];
            if (c1 != nullptr)
                m += 0.5f * c1[i];
            // The comparison is false for NaN, so a NaN sample becomes 0 instead of spreading
            // through the filter state.
            mono[(size_t) i] = m > 0.0f ? m : 0.0f;
        }
    }

    highPass.process (mono.data(), n, true);
    lowPass.process (mono.data(), n, false);

    // Spectral flux per frame.
    const int numFrames = (int) (((juce::int64) n + frameSize - 1) / frameSize);
    std::vector<float> flux ((size_t) numFrames);

    auto* buffer = transformBuffer.getWritePointer (0);
    auto* previous = previousMagnitudes.getWritePointer (0);
    auto* frame = frameBuffer.getWritePointer (0);
    transformBuffer.clear();
    previousMagnitudes.clear();

    for (int i = 0; i < numFrames; ++i)
    {
        // The buffer still holds the last frame's magnitudes here, so they must be saved before
        // the new frame overwrites them.
        if (i > 0)
            std::copy (buffer, buffer + frameSize, previous);

        const int first = i * frameSize;
        const int count = juce::jmin (frameSize, n - first);
        std::fill (frame, frame + frameSize, 0.0f);
        std::copy (mono.data() + first, mono.data() + first + count, frame);

        std::copy (frame, frame + frameSize, buffer);
        std::fill (buffer + frameSize, buffer + 2 * frameSize, 0.0f);
        window.multiplyWithWindowingTable (buffer, (size_t) frameSize);

        fft.performRealOnlyForwardTransform (buffer, false);

        // Working in place is possible because j ascends and never passes the pair being read: j =
        // 3 reads 6 and 7.
        for (int j = 0; j < frameSize; ++j)
            buffer[j] = std::hypot (buffer[2 * j], buffer[2 * j + 1]);
        std::fill (buffer + frameSize, buffer + 2 * frameSize, 0.0f);

        float sum = 0.0f;
        for (int k = 0; k < 2 * frameSize; ++k)
            sum += juce::jmax (std::abs (buffer[k]) - std::abs (previous[k]), 0.0f);

        flux[(size_t) i] = std::isnan (sum) ? 0.0f : sum;
    }

    // Adaptive threshold, residual and peaks.
    std::vector<float> residual ((size_t) numFrames);
    for (int f = 0; f < numFrames; ++f)
    {
        const int lo = juce::jmax (0, f - 30);
        const int hi = juce::jmin (f + 30, numFrames - 1);

        float sum = 0.0f;
        for (int k = lo; k <= hi; ++k)
            sum += flux[(size_t) k];

        // A steady flux of 1 gives 1.8 * 61 / 60 = 1.83 away from the ends. A single frame divides
        // by zero, and the isfinite test then makes its residual 0.
        const float threshold = 1.8f * sum / (float) (hi - lo);
        const float value = flux[(size_t) f];
        residual[(size_t) f] = (std::isfinite (threshold) && value >= threshold) ? value - threshold : 0.0f;
    }

    const float srf = (float) sr;

    // Only the following frame is compared, so residuals 0, 5, 3, 0 yield two candidates, 5 and 3,
    // which the spacing rule below can merge. The last frame has no follower and yields none.
    for (int f = 0; f + 1 < numFrames; ++f)
    {
        const float peak = residual[(size_t) f] > residual[(size_t) f + 1] ? residual[(size_t) f] : 0.0f;
        if (! (peak > 0.0f))
            continue;

        int position = 0;
        if (f > 0)
        {
            // Where rounding leaves frame 3 just short of -1536, truncation gives -1535 and the
            // position becomes 50 + 1535 = 1585.
            const float secondsPerFrame = -512.0f / srf;
            const float seconds = secondsPerFrame * (float) f;
            const float samples = seconds * srf;
            const float truncated = std::trunc (samples);
            position = std::isfinite (truncated) ? 50 - (int) juce::jlimit (-2.0e9f, 2.0e9f, truncated) : 0;
        }
        position = juce::jmin (juce::jmax (0, position), n - 1);

        onsets.push_back ({ peak, position });

        const auto size = onsets.size();
        // Checking one neighbour is enough: positions never descend here, so replacing the older
        // point only widens the gap to the one before. On equal strength the later point stays.
        if (size >= 2 && onsets[size - 1].position - onsets[size - 2].position < minSpacing)
        {
            if (! (onsets[size - 2].strength > onsets[size - 1].strength))
                onsets.erase (onsets.end() - 2);
            else
                onsets.pop_back();
        }
    }

    std::stable_sort (onsets.begin(), onsets.end(), [] (const OnsetPoint& a, const OnsetPoint& b) { return a.position < b.position; });

    // Move each point onto a quiet sample: first within the next millisecond, then, when the
    // filtered signal is still loud there, back within the preceding 20 ms.
    const int back = (int) (srf * 20.0f * 0.001f);
    const int forward = (int) (srf * 0.001f);
    const float* channel0 = block.getChannelPointer (0);

    for (auto& p : onsets)
        if ((juce::int64) p.position + forward < n)
            p.position = findQuietestIndex (p.position, p.position + forward, channel0, n);

    // Loudness is judged on the filtered mix, but the search reads the unfiltered channel 0. A
    // point at 1585 with back = 882 searches 703 to 1584.
    for (auto& p : onsets)
        if (std::abs (mono[(size_t) p.position]) > 0.01f && p.position - back > 0)
            p.position = findQuietestIndex (p.position - back, p.position, channel0, n);
}

std::vector<int> OnsetDetector::getSortedPositions() const
{
    std::vector<int> positions;
    positions.reserve (onsets.size());
    for (const auto& p : onsets)
        positions.push_back (p.position);

    // Sorting has to come first, since unique removes only adjacent repeats: 900, 700, 900 becomes
    // 700, 900.
    std::sort (positions.begin(), positions.end());
    positions.erase (std::unique (positions.begin(), positions.end()), positions.end());
    return positions;
}

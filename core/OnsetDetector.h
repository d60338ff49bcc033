#pragma once

// Threads: message thread only (sample import). The detector's buffers are its own.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

/** One transient found by the detector. */
struct OnsetPoint
{
    float strength = 0.0f; // the peak value of the onset's frame
    int position = 0;      // sample index in the analysed block
};

/** Finds the transients of a sample by spectral flux over 512-sample frames, merges onsets that
    lie closer than 3.3 % of the sample's length and moves each onset to a quiet sample just
    before its transient, so that a slice starts cleanly. */
class OnsetDetector
{
public:
    static constexpr int fftOrder = 9;
    static constexpr int frameSize = 1 << fftOrder;

    OnsetDetector();

    /** Replaces the onset list with the onsets of `block` (1 or more channels). */
    void detectOnsets (const juce::dsp::AudioBlock<float>& block, const double& sampleRate);

    /** The result of the last detection, in the detector's own order. */
    const std::vector<OnsetPoint>& getOnsets() const noexcept { return onsets; }

    /** The positions of the last detection in ascending order, each once: the refinement can
        move neighbouring points past or onto each other, and slice points must ascend. */
    std::vector<int> getSortedPositions() const;

    /** The candidate in start..end-1 whose three-sample mean level is lowest, scanning
        downwards: the highest candidate at or below 0.001 wins at once, a tie goes to the
        higher index, and a range whose levels are all at least 1.0 gives start. */
    static int findQuietestIndex (int start, int end, const float* samples, int count) noexcept;

private:
    /** First-order TPT filter; high-pass or low-pass output of the same stage. */
    struct OnePoleFilter
    {
        float sampleRate = 44100.0f;
        float reciprocalRate = 1.0f / 44100.0f;
        float state[2] {};
        float G = 0.0f;
        float cutoff = 0.0f;

        void setup (double rate, float twoPiCutoff, float cutoffHz) noexcept;
        void process (float* data, int n, bool highPass) noexcept;
    };

    juce::dsp::FFT fft { fftOrder };
    juce::AudioBuffer<float> transformBuffer { 1, 2 * frameSize };
    juce::AudioBuffer<float> previousMagnitudes { 1, 2 * frameSize };
    juce::AudioBuffer<float> frameBuffer { 1, frameSize };
    std::vector<OnsetPoint> onsets;
    OnePoleFilter highPass, lowPass;
    juce::dsp::WindowingFunction<float> window { (size_t) frameSize, juce::dsp::WindowingFunction<float>::kaiser, true, 0.0f };

    JUCE_DECLARE_NON_COPYABLE (OnsetDetector)
};

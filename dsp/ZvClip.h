#pragma once

#include "dsp/HalfBandOversampler.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/** Clip core: one of four clipping curves applied at twice the sample rate.
    Types: 0 "Hard Clip", 1 "Soft Clip", 2 "Cubic", 3 "Sine". */
class ZvClip : public juce::dsp::ProcessorBase
{
public:
    ZvClip() = default;
    ~ZvClip() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    void setType (int newType) noexcept { type = newType; }
    int getType() const noexcept { return type; }
    /** Latency of the oversampler in samples at the host rate (0 before prepare). */
    float getLatencyInSamples() const noexcept { return prepared ? oversampler.getLatencyInSamples() : 0.0f; }

    static constexpr float hardCeiling = 0.99f;

    /** Hard clip in first-order antiderivative form between the previous input p and x. */
    static float hardClipAntiderivative (float x, float p) noexcept;
    /** hardClipAntiderivative over a run of samples in place, bit for bit the same as calling it
        per sample; previous is the sample before the run and becomes the run's last input. */
    static void hardClipRun (float* data, size_t n, float& previous) noexcept;
    static float softClip (float x) noexcept { return x / std::sqrt (x * x + 1.0f); }
    static float cubicClip (float x) noexcept
    {
        const auto c = juce::jlimit (-hardCeiling, hardCeiling, x);
        return c - c * c * c / 3.0f;
    }
    static float sineClip (float x) noexcept { return 0.85f * std::sin (juce::jlimit (-3.236068f, 3.236068f, 1.570796f * x)); }

private:
    float sampleRate = 44100.0f;
    float previous[2] {};
    int type = 0;
    HalfBandOversampler oversampler;
    bool prepared = false;
};

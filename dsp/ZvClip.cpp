#include "dsp/ZvClip.h"

#include <cmath>

namespace
{
    // Antiderivative of the hard clip at +-c: v^2/2 inside, c|v| - c^2/2 outside. It is
    // continuous at +-c, so the averaged curve below has no jump where the clipping starts.
    inline double hardClipIntegral (double v) noexcept
    {
        constexpr double c = ZvClip::hardCeiling;
        if (v > c)   return c * v - 0.5f * c * c;
        if (v < -c)  return -c * v - 0.5f * c * c;
        return 0.5f * v * v;
    }
}

float ZvClip::hardClipAntiderivative (float x, float p) noexcept
{
    // In double precision: the difference quotient cancels badly in float for small steps.
    const auto dx = (double) x - (double) p;
    if (std::abs (dx) < 1.0e-7)
        return juce::jlimit (-hardCeiling, hardCeiling, 0.5f * (x + p));
    return (float) ((hardClipIntegral (x) - hardClipIntegral (p)) / dx);
}

void ZvClip::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = juce::jmax ((float) spec.sampleRate, 8000.0f);
    oversampler.prepare ((int) juce::jmax (1u, spec.numChannels), (int) juce::jmax (1u, spec.maximumBlockSize));
    prepared = true;
    reset();
}

void ZvClip::reset()
{
    previous[0] = previous[1] = 0.0f;
    oversampler.reset();
}

void ZvClip::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    const auto& input = context.getInputBlock();
    auto output = context.getOutputBlock();

    if (context.isBypassed || ! prepared)
    {
        if (input != output)
            output.copyFrom (input);
        return;
    }

    auto up = oversampler.processSamplesUp (input);
    const auto n = up.getNumSamples();

    for (size_t ch = 0; ch < up.getNumChannels(); ++ch)
    {
        auto* d = up.getChannelPointer (ch);

        switch (type)
        {
            case 0:
            {
                // The state is the previous input: the antiderivative form then averages the
                // curve over each input step (a half-sample FIR), not over its own output.
                float p = ch < 2 ? previous[ch] : 0.0f;
                for (size_t i = 0; i < n; ++i)
                {
                    const auto x = d[i];
                    d[i] = hardClipAntiderivative (x, p);
                    p = x;
                }
                if (ch < 2)
                    previous[ch] = p;
                break;
            }
            case 1:  for (size_t i = 0; i < n; ++i) d[i] = softClip (d[i]);  break;
            case 2:  for (size_t i = 0; i < n; ++i) d[i] = cubicClip (d[i]); break;
            case 3:  for (size_t i = 0; i < n; ++i) d[i] = sineClip (d[i]);  break;
            default: break;
        }
    }

    oversampler.processSamplesDown (output);
}

/*
 * Turns a pan position and a pan law into one gain per side and hands the pair to two smoothers.
 * The gains are computed only here, on a pan or rule change; the per-sample loop in process merely
 * steps the smoothers. New values of the public fields therefore take effect at the next update,
 * and a new ramp time at the next prepare.
 */
#include "engine/RampedPanner.h"

#include <cmath>

void RampedPanner::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // Rounds down to whole samples: the default 0.03f at 44100 Hz gives 1322, as the float lies
    // just below 0.03.
    const auto steps = (int) std::floor ((double) rampTime * sampleRate);
    leftGain.reset (juce::jmax (0, steps));
    rightGain.reset (juce::jmax (0, steps));
    update (false);
}

void RampedPanner::update (bool smooth) noexcept
{
    const auto p = (juce::jlimit (-1.0f, 1.0f, pan) + 1.0f) * 0.5f;
    const auto halfPi = juce::MathConstants<float>::halfPi;
    float left = 1.0f, right = 1.0f, boost = 1.0f;

    // Each boost is the reciprocal of its law's centre weight, so pan 0 gives unity gain: linear
    // has 0.5 x 2 = 1.
    switch (rule)
    {
        case linear:
            left = 1.0f - p;
            right = p;
            boost = 2.0f;
            break;
        case sin3dB:
            left = std::sin (halfPi * (1.0f - p));
            right = std::sin (halfPi * p);
            boost = juce::MathConstants<float>::sqrt2;
            break;
        case sin4p5dB:
            left = std::pow (std::sin (halfPi * (1.0f - p)), 1.5f);
            right = std::pow (std::sin (halfPi * p), 1.5f);
            boost = std::pow (2.0f, 0.75f);
            break;
        case sin6dB:
            left = std::pow (std::sin (halfPi * (1.0f - p)), 2.0f);
            right = std::pow (std::sin (halfPi * p), 2.0f);
            boost = 2.0f;
            break;
        case squareRoot3dB:
            left = std::sqrt (1.0f - p);
            right = std::sqrt (p);
            boost = juce::MathConstants<float>::sqrt2;
            break;
        case squareRoot4p5dB:
            left = std::pow (std::sqrt (1.0f - p), 1.5f);
            right = std::pow (std::sqrt (p), 1.5f);
            boost = std::pow (2.0f, 0.75f);
            break;
        case balanced:
        default:
            // Only the far side drops: pan 0.5 gives p = 0.75, so left is 0.25 x 2 = 0.5 and right
            // stays 1.
            left = juce::jmin (0.5f, 1.0f - p);
            right = juce::jmin (0.5f, p);
            boost = 2.0f;
            break;
    }

    if (smooth)
    {
        leftGain.setTargetValue (left * boost);
        rightGain.setTargetValue (right * boost);
    }
    else
    {
        leftGain.setCurrentAndTargetValue (left * boost);
        rightGain.setCurrentAndTargetValue (right * boost);
    }
}

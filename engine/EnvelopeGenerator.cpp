#include "engine/EnvelopeGenerator.h"

#include <cmath>

namespace
{
    constexpr float attackTop = 1.0f - 1.2e-7f;

    float segmentCoefficient (float seconds, double sampleRate, float ratio) noexcept
    {
        const auto n = (float) ((double) seconds * sampleRate);
        if (n <= 0.0f)
            return 0.0f;
        return std::exp (-std::log ((1.0f + ratio) / ratio) / n);
    }
}

EnvelopeGenerator::EnvelopeGenerator() noexcept
{
    updateCoefficients();
}

void EnvelopeGenerator::updateCoefficients() noexcept
{
    attackCoeff = segmentCoefficient (attackTime, sampleRate, targetRatio);
    attackBase = (1.0f - attackCoeff) * (1.0f + targetRatio);

    decayCoeff = segmentCoefficient (decayTime, sampleRate, targetRatio);
    decayBase = (1.0f - decayCoeff) * (0.0f - targetRatio);

    releaseRate = releaseTime > 0.0f ? (float) (level / ((double) releaseTime * sampleRate)) : -1.0f;

    // A state whose segment can no longer run is left at once.
    switch (state)
    {
        case attack:  if (attackCoeff <= 0.0f) advanceStage(); break;
        case hold:    if (holdCounter <= 0) advanceStage(); break;
        case decay:   if (decayCoeff <= 0.0f || level >= output) advanceStage(); break;
        case release: if (releaseRate <= 0.0f) advanceStage(); break;
        default: break;
    }
}

float EnvelopeGenerator::getNextSample() noexcept
{
    switch (state)
    {
        case idle:
            return 0.0f;

        case attack:
            output = attackCoeff * output + attackBase;
            // In single precision the recurrence can settle an ulp or two below 1 (with the
            // default ratio it never reaches 1 at all), so the top counts from there.
            if (output >= attackTop)
            {
                output = 1.0f;
                advanceStage();
            }
            break;

        case decay:
            output = decayCoeff * output + decayBase;
            if (output - 0.00011f <= 0.0f)
            {
                output = level;
                advanceStage();
            }
            break;

        case hold:
            if (--holdCounter <= 0)
                advanceStage();
            break;

        case sustain:
            output = level;
            break;

        case release:
            // A release time of 0 or less gives a negative rate, which would count upwards for
            // ever; such a release ends at once instead.
            output = releaseRate > 0.0f ? output - releaseRate : 0.0f;
            if (output <= 0.0f)
                advanceStage();
            break;

        default:
            break;
    }

    return output;
}

void EnvelopeGenerator::advanceStage() noexcept
{
    switch (state)
    {
        case attack:
            state = holdCounter > 0 ? hold : (decayCoeff > 0.0f ? decay : release);
            break;
        case hold:
            state = decay;
            break;
        case decay:
        case sustain:
            state = release;
            break;
        case release:
            state = idle;
            output = 0.0f;
            holdCounter = 0;
            break;
        default:
            break;
    }
}

void EnvelopeGenerator::noteOff() noexcept
{
    holdCounter = 0;
    if (isIdle())
        return;
    if (releaseTime > 0.0f)
    {
        state = release;
        releaseRate = (float) (output / ((double) releaseTime * sampleRate));
    }
    else
    {
        output = 0.0f;
        state = idle;
    }
}

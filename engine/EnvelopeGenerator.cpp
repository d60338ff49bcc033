/*
 * Turns the envelope's times into per-sample factors and starts the release when a note ends. The
 * attack and decay factors follow a changed time, ratio or sample rate only once
 * updateCoefficients() has run again.
 */
#include "engine/EnvelopeGenerator.h"

#include <cmath>

namespace
{
// The attack begins 1 + ratio from its target and ends ratio from it, so the factor is the n-th
// root of ratio / (1 + ratio). For 0.1 s at 44100 Hz and ratio 1e-8, n is 4410 and the factor
// about 0.99583.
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
        case attack:
            if (attackCoeff <= 0.0f)
                advanceStage();
            break;
        case hold:
            if (holdCounter <= 0)
                advanceStage();
            break;
        case decay:
            if (decayCoeff <= 0.0f || level >= output)
                advanceStage();
            break;
        case release:
            if (releaseRate <= 0.0f)
                advanceStage();
            break;
        default: break;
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
        // Measured from the present output, not from level, so a note let go early still fades
        // over the whole release time: 0.5 over 4410 samples drops about 0.000113 a sample.
        releaseRate = (float) (output / ((double) releaseTime * sampleRate));
    }
    else
    {
        output = 0.0f;
        state = idle;
    }
}

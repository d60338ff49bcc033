#pragma once

/** Per-sample envelope of the sampler voices and the envelope modulation source: exponential
    attack and decay aimed past their end values by the target ratio r (the attack at 1 + r, the
    decay at -r) so that each reaches its end after its set time, a hold counted in samples, a
    sustain level and a linear release.

    The holder sets the public fields directly and then calls updateCoefficients(). */
class EnvelopeGenerator
{
public:
    enum State
    {
        idle = 0,
        attack = 1,
        decay = 2,
        hold = 3,
        sustain = 4,
        release = 5
    };

    EnvelopeGenerator() noexcept;

    void updateCoefficients() noexcept;
    float getNextSample() noexcept;
    void advanceStage() noexcept;
    /** A note's end: hold over; a running envelope falls linearly from its present output over
        the release time (at once to idle when that time is 0 or less). */
    void noteOff() noexcept;

    bool isIdle() const noexcept { return state == idle; }

    int state = idle;
    float attackTime = 0.1f;   // seconds
    float decayTime = 0.1f;    // seconds
    float level = 1.0f;        // sustain level; also where a finished decay lands
    float releaseTime = 0.1f;  // seconds
    double sampleRate = 44100.0;
    float output = 0.0f;
    float attackCoeff = 0.0f;
    float decayCoeff = 0.0f;
    float releaseRate = -1.0f; // per-sample decrement; -1 when the release time is 0 or less
    float attackBase = 0.0f;
    float decayBase = 0.0f;
    int holdCounter = 0;       // samples left in the hold state
    float targetRatio = 1.0e-8f;
};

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

    // The per-sample step and the stage change are defined here so that they inline into the
    // voices' sample loops, where a copy of the envelope then lives in registers (the step
    // voice's loop has several instances, so the step is inlined by force).
    [[gnu::always_inline]] inline float getNextSample() noexcept
    {
        // The hold and the decay, where a voice spends most of its samples, are tested first:
        // a comparison each, where the switch below takes a jump through a table.
        if (state == hold)
        {
            if (--holdCounter <= 0)
                advanceStage();
            return output;
        }
        if (state == decay)
        {
            output = decayCoeff * output + decayBase;
            if (output - 0.00011f <= 0.0f)
            {
                output = level;
                advanceStage();
            }
            return output;
        }

        switch (state)
        {
            case idle: return 0.0f;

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

            case sustain: output = level; break;

            case release:
                // A release time of 0 or less gives a negative rate, which would count upwards for
                // ever; such a release ends at once instead.
                output = releaseRate > 0.0f ? output - releaseRate : 0.0f;
                if (output <= 0.0f)
                    advanceStage();
                break;

            default: break;
        }

        return output;
    }

    // Inlined by force too: a call would take the address of the loops' copy of the envelope,
    // which then lives in memory instead of registers.
    [[gnu::always_inline]] inline void advanceStage() noexcept
    {
        switch (state)
        {
            case attack: state = holdCounter > 0 ? hold : (decayCoeff > 0.0f ? decay : release); break;
            case hold: state = decay; break;
            case decay:
            case sustain: state = release; break;
            case release:
                state = idle;
                output = 0.0f;
                holdCounter = 0;
                break;
            default: break;
        }
    }

    /** A note's end: hold over; a running envelope falls linearly from its present output over
        the release time (at once to idle when that time is 0 or less). */
    void noteOff() noexcept;

    bool isIdle() const noexcept { return state == idle; }

    int state = idle;
    float attackTime = 0.1f;  // seconds
    float decayTime = 0.1f;   // seconds
    float level = 1.0f;       // sustain level; also where a finished decay lands
    float releaseTime = 0.1f; // seconds
    double sampleRate = 44100.0;
    float output = 0.0f;
    float attackCoeff = 0.0f;
    float decayCoeff = 0.0f;
    float releaseRate = -1.0f; // per-sample decrement; -1 when the release time is 0 or less
    float attackBase = 0.0f;
    float decayBase = 0.0f;
    int holdCounter = 0; // samples left in the hold state
    float targetRatio = 1.0e-8f;

private:
    static constexpr float attackTop = 1.0f - 1.2e-7f;
};

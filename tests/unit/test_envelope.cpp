#include "engine/EnvelopeGenerator.h"

#include <gtest/gtest.h>

namespace test_envelope
{

namespace
{
    // The step voice's settings: attack, hold, decay to 0, ratio 0.5, level 0, release 5 ms.
    EnvelopeGenerator makeVoiceEnvelope (double rate, float attack, int holdSamples, float decay)
    {
        EnvelopeGenerator env;
        env.sampleRate = rate;
        env.attackTime = attack;
        env.decayTime = decay;
        env.level = 0.0f;
        env.releaseTime = 0.005f;
        env.targetRatio = 0.5f;
        env.holdCounter = holdSamples;
        env.output = 0.0f;
        env.state = EnvelopeGenerator::attack;
        env.updateCoefficients();
        return env;
    }

    int samplesUntilIdle (EnvelopeGenerator& env, int limit = 1000000)
    {
        for (int i = 1; i <= limit; ++i)
        {
            env.getNextSample();
            if (env.isIdle())
                return i;
        }
        return -1;
    }
}

TEST (Envelope, RatioHalfReachesOneAfterAttackSamplesThenHoldsThenDecaysToZero)
{
    auto env = makeVoiceEnvelope (1000.0, 0.01f, 5, 0.02f); // 10, 5, 20 samples

    for (int i = 0; i < 9; ++i)
        EXPECT_LT (env.getNextSample(), 1.0f) << "sample " << i;
    EXPECT_EQ (env.getNextSample(), 1.0f);
    EXPECT_EQ (env.state, EnvelopeGenerator::hold);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (env.getNextSample(), 1.0f);
    EXPECT_EQ (env.state, EnvelopeGenerator::decay);

    // Decay lands on the level (0) within its 20 samples; with level 0 the release ends on its
    // first sample.
    int decaySamples = 0;
    while (env.state == EnvelopeGenerator::decay && decaySamples < 100)
    {
        env.getNextSample();
        ++decaySamples;
    }
    EXPECT_LE (decaySamples, 20);
    EXPECT_GE (decaySamples, 19);
    EXPECT_EQ (env.state, EnvelopeGenerator::release);
    EXPECT_EQ (env.getNextSample(), 0.0f);
    EXPECT_TRUE (env.isIdle());
}

TEST (Envelope, DefaultRatioCurvesAttackStrongly)
{
    auto env = makeVoiceEnvelope (1000.0, 0.1f, 0, 0.1f);
    env.targetRatio = 1.0e-8f;
    env.updateCoefficients();

    float halfway = 0.0f;
    int n = 0;
    while (env.state == EnvelopeGenerator::attack && n < 1000)
    {
        const auto v = env.getNextSample();
        if (++n == 50)
            halfway = v;
    }
    EXPECT_GT (halfway, 0.9f); // exponential: near the top long before the end
    EXPECT_LE (n, 101);
}

TEST (Envelope, ZeroTimesSkipTheirSegments)
{
    // attack 0 leaves at once; no hold, so decay
    auto env = makeVoiceEnvelope (48000.0, 0.0f, 0, 0.01f);
    EXPECT_EQ (env.state, EnvelopeGenerator::decay);

    // attack then decay 0: straight from attack to release
    auto env2 = makeVoiceEnvelope (1000.0, 0.005f, 0, 0.0f);
    while (env2.state == EnvelopeGenerator::attack)
        env2.getNextSample();
    EXPECT_EQ (env2.state, EnvelopeGenerator::release);

    // hold counter 1 lasts one sample
    auto env3 = makeVoiceEnvelope (1000.0, 0.0f, 1, 0.01f);
    EXPECT_EQ (env3.state, EnvelopeGenerator::hold);
    env3.getNextSample();
    EXPECT_EQ (env3.state, EnvelopeGenerator::decay);
}

TEST (Envelope, ReleaseFromSustainIsLinearAndNonPositiveReleaseTimeEnds)
{
    EnvelopeGenerator env;
    env.sampleRate = 1000.0;
    env.level = 0.5f;
    env.releaseTime = 0.01f; // 0.05 per sample
    env.state = EnvelopeGenerator::sustain;
    env.updateCoefficients();
    EXPECT_EQ (env.getNextSample(), 0.5f);

    env.advanceStage();
    EXPECT_EQ (env.state, EnvelopeGenerator::release);
    EXPECT_EQ (samplesUntilIdle (env), 10);
    EXPECT_EQ (env.output, 0.0f);

    // A release time of 0 gives rate -1: updateCoefficients leaves a release at once, and a
    // release reached by the decay ends at once instead of counting upwards.
    env.releaseTime = 0.0f;
    env.state = EnvelopeGenerator::release;
    env.updateCoefficients();
    EXPECT_EQ (env.releaseRate, -1.0f);
    EXPECT_TRUE (env.isIdle());

    auto env2 = makeVoiceEnvelope (1000.0, 0.0f, 0, 0.01f);
    env2.level = 0.3f;
    env2.releaseTime = -1.0f;
    env2.updateCoefficients();
    EXPECT_EQ (env2.state, EnvelopeGenerator::release); // level 0.3 >= output 0 leaves the decay
    EXPECT_EQ (samplesUntilIdle (env2, 10), 1);
}

TEST (Envelope, IdleReturnsZeroWithoutTouchingOutput)
{
    EnvelopeGenerator env;
    env.output = 0.7f;
    EXPECT_EQ (env.getNextSample(), 0.0f);
    EXPECT_EQ (env.output, 0.7f);
    env.advanceStage();
    EXPECT_TRUE (env.isIdle());
}

} // namespace test_envelope

#include "dsp/MasterEq.h"
#include "DspTestTools.h"

#include <gtest/gtest.h>

namespace test_master_eq
{

namespace
{
    struct EqSettings
    {
        float highFreq = 0.75f, highGain = 0.5f, midFreq = 0.5f, midGain = 0.5f, lowFreq = 0.25f, lowGain = 0.5f;
    };

    /** Gain in dB at `hz` through an EQ that receives `s` every block, as the master chain does. */
    double measure (EQ3& eq, const EqSettings& s, double rate, double hz, int blockSize = 512)
    {
        return dsptest::gainDbAt (rate, hz, blockSize, [&] (juce::dsp::AudioBlock<float>& b)
        {
            eq.setParameters (s.highFreq, s.highGain, s.midFreq, s.midGain, s.lowFreq, s.lowGain);
            eq.process (juce::dsp::ProcessContextReplacing<float> (b));
        });
    }
}

TEST (MasterEq, NeutralGainsAreFlat)
{
    for (double hz : { 40.0, 1000.0, 12000.0 })
    {
        EQ3 eq;
        eq.prepare (dsptest::spec (48000.0, 512));
        EXPECT_NEAR (measure (eq, {}, 48000.0, hz), 0.0, 0.02) << hz;
    }
}

TEST (MasterEq, BandGainsMeasuredAtTheirFrequencies)
{
    struct Case { const char* name; EqSettings s; double hz; double expectedDb; double tolerance; };
    EqSettings lowBoost;  lowBoost.lowGain = 1.0f;                              // shelf at 112.5 Hz
    EqSettings lowCut;    lowCut.lowGain = 0.0f;
    EqSettings midBoost;  midBoost.midFreq = 0.5663f; midBoost.midGain = 1.0f;   // peak at 1 kHz
    EqSettings highCut;   highCut.highGain = 0.0f;                               // shelf at 3.56 kHz
    EqSettings highBoost; highBoost.highGain = 1.0f;

    const Case cases[] = {
        { "low +12 below",   lowBoost,  25.0,    12.0, 0.6 },
        { "low +12 above",   lowBoost,  5000.0,   0.0, 0.1 },
        { "low -12 below",   lowCut,    25.0,   -12.0, 0.6 },
        { "mid +12 centre",  midBoost,  1000.0,  12.0, 0.1 },
        { "mid +12 far",     midBoost,  30.0,     0.0, 0.3 },
        { "high -12 above",  highCut,   18000.0, -12.0, 0.6 },
        { "high -12 below",  highCut,   100.0,    0.0, 0.1 },
        { "high +12 above",  highBoost, 18000.0, 12.0, 0.6 },
    };

    for (const auto& c : cases)
    {
        EQ3 eq;
        eq.prepare (dsptest::spec (48000.0, 512));
        EXPECT_NEAR (measure (eq, c.s, 48000.0, c.hz), c.expectedDb, c.tolerance) << c.name;
    }
}

TEST (MasterEq, FirstSettingsGlideInFromZeroInChunks)
{
    EQ3 eq;
    eq.prepare (dsptest::spec (44100.0, 512));
    EXPECT_EQ (eq.getMode(), 0);
    eq.setParameters (0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ (eq.getMode(), 1);
}

TEST (MasterEq, BandsAreRetunedForANewSampleRate)
{
    EqSettings midBoost;
    midBoost.midFreq = 0.5663f;
    midBoost.midGain = 1.0f;

    EQ3 eq;
    eq.prepare (dsptest::spec (44100.0, 512));
    EXPECT_NEAR (measure (eq, midBoost, 44100.0, 1000.0), 12.0, 0.1);

    // The host switches to 96 kHz with unchanged settings: the boost must stay at 1 kHz.
    eq.prepare (dsptest::spec (96000.0, 512));
    eq.reset();
    EXPECT_NEAR (measure (eq, midBoost, 96000.0, 1000.0), 12.0, 0.15);
    EXPECT_NEAR (measure (eq, midBoost, 96000.0, 2180.0), 5.0, 2.5); // not the old 2.18x higher peak
}

TEST (MasterEq, ExtremeSettingsStayFiniteAcrossRatesAndBlockSizes)
{
    EqSettings extreme { 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f };
    for (double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
        for (int blockSize : { 1, 8192 })
        {
            EQ3 eq;
            eq.prepare (dsptest::spec (rate, blockSize));
            juce::AudioBuffer<float> b = dsptest::makeSine (2, (int) (rate * 0.25), rate, 0.45 * rate, 0.5f);
            dsptest::processInBlocks (b, blockSize, [&] (juce::dsp::AudioBlock<float>& block)
            {
                eq.setParameters (extreme.highFreq, extreme.highGain, extreme.midFreq, extreme.midGain,
                                  extreme.lowFreq, extreme.lowGain);
                eq.process (juce::dsp::ProcessContextReplacing<float> (block));
            });
            EXPECT_TRUE (dsptest::allFinite (b)) << rate << " / " << blockSize;
            const int half = b.getNumSamples() / 2;
            EXPECT_LT (dsptest::peak (b, 0, half, half), 10.0f) << rate << " / " << blockSize;
        }
}

} // namespace test_master_eq

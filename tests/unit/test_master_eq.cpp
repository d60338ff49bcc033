/*
 * Measures the three-band master EQ with sines and noise: band gains, retuning at a new rate,
 * stability, bit equality with JUCE's filters and independence from earlier settings. Normalised
 * values go in through setParameters before each block, because the EQ glides to new settings over
 * time; measure does this for one sine and returns the gain. The last two tests first let the
 * glides end during silence, so that the filter states stay at rest until the signal they compare.
 */
#include "dsp/MasterEq.h"
#include "DspTestTools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace test_master_eq
{

namespace
{
    struct EqSettings
    {
        // The order is that of setParameters, and positional initialisers further down rely on it.
        // A gain of 0.5 is neutral, with 0 and 1 giving -12 and +12 dB; a frequency value v stands
        // for 20 * 1000^v Hz, so 0.25 gives 112.5 Hz.
        float highFreq = 0.75f, highGain = 0.5f, midFreq = 0.5f, midGain = 0.5f, lowFreq = 0.25f, lowGain = 0.5f;
    };

    /** Gain in dB at `hz` through an EQ that receives `s` every block, as the master chain does. */
    double measure (EQ3& eq, const EqSettings& s, double rate, double hz, int blockSize = 512)
    {
        // The EQ comes in by reference and keeps its state between calls, so a test that needs a
        // fresh start has to make a new EQ or prepare and reset the old one.
        return dsptest::gainDbAt (rate, hz, blockSize,
                                  [&] (juce::dsp::AudioBlock<float>& b)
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
        // A new EQ for each frequency, so that no measurement starts from what the last one left
        // behind.
        EQ3 eq;
        eq.prepare (dsptest::spec (48000.0, 512));
        EXPECT_NEAR (measure (eq, {}, 48000.0, hz), 0.0, 0.02) << hz;
    }
}

TEST (MasterEq, BandGainsMeasuredAtTheirFrequencies)
{
    struct Case
    {
        const char* name;
        EqSettings s;
        double hz;
        double expectedDb;
        double tolerance;
    };
    EqSettings lowBoost;
    lowBoost.lowGain = 1.0f; // shelf at 112.5 Hz
    EqSettings lowCut;
    lowCut.lowGain = 0.0f;
    EqSettings midBoost;
    // 20 * 1000^0.5663 is about 1000 Hz.
    midBoost.midFreq = 0.5663f;
    midBoost.midGain = 1.0f; // peak at 1 kHz
    EqSettings highCut;
    highCut.highGain = 0.0f; // shelf at 3.56 kHz
    EqSettings highBoost;
    highBoost.highGain = 1.0f;

    // Shelves are measured more than two octaves from their corner, 25 Hz against 112.5 Hz and 18
    // kHz against 3.56 kHz, and get 0.6 dB of tolerance because a shelf only approaches its full
    // gain. A peak filter has its full gain at the centre, hence 0.1 dB there.
    const Case cases[] = {
        { "low +12 below", lowBoost, 25.0, 12.0, 0.6 }, { "low +12 above", lowBoost, 5000.0, 0.0, 0.1 },
        { "low -12 below", lowCut, 25.0, -12.0, 0.6 },  { "mid +12 centre", midBoost, 1000.0, 12.0, 0.1 },
        { "mid +12 far", midBoost, 30.0, 0.0, 0.3 },    { "high -12 above", highCut, 18000.0, -12.0, 0.6 },
        { "high -12 below", highCut, 100.0, 0.0, 0.1 }, { "high +12 above", highBoost, 18000.0, 12.0, 0.6 },
    };

    for (const auto& c : cases)
    {
        EQ3 eq;
        eq.prepare (dsptest::spec (48000.0, 512));
        EXPECT_NEAR (measure (eq, c.s, 48000.0, c.hz), c.expectedDb, c.tolerance) << c.name;
    }
}

// The mode changes with the first settings even though all three gains are neutral, so a glide is
// under way although the target is a flat response.
TEST (MasterEq, FirstSettingsGlideInFromZeroInChunks)
{
    EQ3 eq;
    eq.prepare (dsptest::spec (44100.0, 512));
    EXPECT_EQ (eq.getMode(), 0);
    eq.setParameters (0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ (eq.getMode(), 1);
}

// Filter coefficients hold a frequency as a fraction of the sample rate. An EQ that skipped the
// work because its settings had not changed would keep the 44.1 kHz coefficients, and the peak
// would sit 96 / 44.1 = 2.18 times too high.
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
    // With the old coefficients this would read about 12 dB, well outside the accepted 2.5 to 7.5.
    EXPECT_NEAR (measure (eq, midBoost, 96000.0, 2180.0), 5.0, 2.5); // not the old 2.18x higher peak
}

TEST (MasterEq, ExtremeSettingsStayFiniteAcrossRatesAndBlockSizes)
{
    // High and mid sit at the top, 20 kHz, low at the bottom, and all gains are at +12 dB. At a
    // rate of 22050 Hz the top lies beyond the Nyquist frequency of 11025 Hz, where careless
    // coefficients could turn unstable.
    EqSettings extreme { 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f };
    for (double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
        for (int blockSize : { 1, 8192 })
        {
            EQ3 eq;
            eq.prepare (dsptest::spec (rate, blockSize));
            juce::AudioBuffer<float> b = dsptest::makeSine (2, (int) (rate * 0.25), rate, 0.45 * rate, 0.5f);
            dsptest::processInBlocks (b, blockSize,
                                      [&] (juce::dsp::AudioBlock<float>& block)
                                      {
                                          eq.setParameters (extreme.highFreq, extreme.highGain, extreme.midFreq, extreme.midGain,
                                                            extreme.lowFreq, extreme.lowGain);
                                          eq.process (juce::dsp::ProcessContextReplacing<float> (block));
                                      });
            EXPECT_TRUE (dsptest::allFinite (b)) << rate << " / " << blockSize;
            const int half = b.getNumSamples() / 2;
            // The high and mid boosts together give about 24 dB at most, a factor of 15.8, which
            // takes 0.5 to 7.9; a peak of 10 would mean that the filters ring up. The first half
            // is skipped as start-up.
            EXPECT_LT (dsptest::peak (b, 0, half, half), 10.0f) << rate << " / " << blockSize;
        }
}

// The EQ's own biquad loop against JUCE's IIR filters with the EQ's coefficients, fed the same
// 64-sample pieces: every sample has the same bits, on two channels and on a lone third one, in
// blocks of changing length, through loud, quiet and silent spans (the states snap to zero).
TEST (MasterEq, OwnLoopMatchesJuceFiltersBitForBit)
{
    constexpr int channels = 3;
    EQ3 eq;
    eq.prepare ({ 48000.0, 700, (juce::uint32) channels });
    const EqSettings s { 0.8f, 0.9f, 0.4f, 0.2f, 0.3f, 1.0f };

    // Silence while the first settings glide in, so that both sides start from zero states.
    juce::AudioBuffer<float> a (channels, 700), b (channels, 700);
    a.clear();
    juce::dsp::AudioBlock<float> whole (a);
    for (int i = 0; i < 8; ++i)
    {
        eq.setParameters (s.highFreq, s.highGain, s.midFreq, s.midGain, s.lowFreq, s.lowGain);
        eq.process (juce::dsp::ProcessContextReplacing<float> (whole));
    }

    // Copied after the glide, so the reference stays on the final coefficients. The filters are
    // stored channel by channel with their three stages together, hence the index 3 * c + k below.
    std::vector<juce::dsp::IIR::Filter<float>> reference;
    for (int c = 0; c < channels; ++c)
        for (auto* stage : { &eq.getFilters().get<0>(), &eq.getFilters().get<1>(), &eq.getFilters().get<2>() })
            reference.emplace_back (new juce::dsp::IIR::Coefficients<float> (*stage->state));

    // The fixed seed repeats the same lengths and samples on each run.
    std::mt19937 random (11u);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    for (int round = 0; round < 40; ++round)
    {
        const auto n = 1 + (int) (random() % 700);
        // Every tenth round is silent, and this wins where the round is also a multiple of three,
        // as 9 and 39 are. Other multiples of three run at 1e-7 and the rest at full level. States
        // carry over between rounds, so quiet spans also test how loud ones die away.
        const auto level = round % 10 == 9 ? 0.0f : (round % 3 == 0 ? 1.0e-7f : 1.0f);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                a.setSample (c, i, level * sample (random));
        // Taken before the EQ runs, since it works in place. Passing true avoids a reallocation;
        // samples past n are leftovers and are not compared.
        b.makeCopyOf (a, true);

        eq.setParameters (s.highFreq, s.highGain, s.midFreq, s.midGain, s.lowFreq, s.lowGain);
        auto blockA = whole.getSubBlock (0, (size_t) n);
        eq.process (juce::dsp::ProcessContextReplacing<float> (blockA));

        for (int c = 0; c < channels; ++c)
            for (int pos = 0; pos < n; pos += EQ3::chunkSize)
                for (int k = 0; k < 3; ++k)
                {
                    // The piece length matters because JUCE's filter snaps its states at the end
                    // of each process call, so other cuts could give other bits. A round of 150
                    // samples goes through as 64, 64 and 22, each piece passing all three stages
                    // before the next.
                    float* piece[] = { b.getWritePointer (c) + pos };
                    juce::dsp::AudioBlock<float> block (piece, 1, (size_t) juce::jmin (EQ3::chunkSize, n - pos));
                    reference[(size_t) (3 * c + k)].process (juce::dsp::ProcessContextReplacing<float> (block));
                }

        // Comparing bytes is stricter than comparing values: 0.0 and -0.0 count as different.
        for (int c = 0; c < channels; ++c)
            ASSERT_EQ (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), (size_t) n * sizeof (float)), 0)
                << "round " << round << ", channel " << c;
    }
}

TEST (MasterEq, EachControlMovesTheEqAfterSettingsThatStood)
{
    // Settings given block after block (twice a block, as the master chain gives them), then one
    // control moved: the EQ must end as one given the moved settings from the start, bit for bit
    // on the burst that follows, whichever control it was.
    const auto apply = [] (EQ3& eq, const EqSettings& s)
    { eq.setParameters (s.highFreq, s.highGain, s.midFreq, s.midGain, s.lowFreq, s.lowGain); };
    // The generator is seeded anew in each call, so both EQs get the same noise, and noise has
    // energy in every band.
    const auto burst = [&] (EQ3& eq, const EqSettings& s)
    {
        juce::AudioBuffer<float> b (2, 1024);
        std::mt19937 random (45);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (c, i, noise (random));
        dsptest::processInBlocks (b, 256,
                                  [&] (juce::dsp::AudioBlock<float>& block)
                                  {
                                      apply (eq, s);
                                      eq.process (juce::dsp::ProcessContextReplacing<float> (block));
                                  });
        return b;
    };
    for (int control = 0; control < 6; ++control)
    {
        SCOPED_TRACE (control);
        EqSettings base, moved;
        // Same order as the arguments of setParameters. 0.9 differs from each of the six defaults,
        // so whichever field is picked really moves.
        float* fields[] = { &moved.highFreq, &moved.highGain, &moved.midFreq, &moved.midGain, &moved.lowFreq, &moved.lowGain };
        *fields[control] = 0.9f;
        EQ3 eq, fresh;
        for (auto* e : { &eq, &fresh })
            e->prepare (dsptest::spec (48000.0, 256));
        // Only the first EQ stands on the base settings; the fresh one has received nothing yet.
        for (int block = 0; block < 50; ++block)
        {
            for (int twice = 0; twice < 2; ++twice)
                apply (eq, base);
            eq.processSilence (256);
        }
        // Fifty blocks of 256 samples, about 267 ms, bring both to rest, so a difference in the
        // burst can only come from the settings they arrived at.
        for (int block = 0; block < 50; ++block)
        {
            apply (eq, moved);
            eq.processSilence (256);
            apply (fresh, moved);
            fresh.processSilence (256);
        }
        const auto a = burst (eq, moved), b = burst (fresh, moved);
        EXPECT_EQ (dsptest::firstDifference (a, b), "");
    }
}

} // namespace test_master_eq

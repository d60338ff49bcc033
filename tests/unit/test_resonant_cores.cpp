// The ladder filter core and the tuned resonator, measured on the classes.

#include "DspTestTools.h"
#include "dsp/ResonantCores.h"

#include <gtest/gtest.h>

#include <cmath>

namespace test_resonant_cores
{
constexpr double rate = 48000.0;

// The cutoff, spread and limits are set before prepare and reset, so a test can read the
// coefficient target straight afterwards without processing a block.
static void makeLowPass (SpreadLadderFilter& f, float cutoff, float spread)
{
    f.cutoff = cutoff;
    f.spread = spread;
    f.maxCutoff = 20000.0f;
    f.minCutoff = 20.0f;
    f.prepare (rate);
    f.reset();
}

// Measures the steady-state gain as output RMS over input RMS, both taken from the second half of
// a one-second sine so that the settling at the start doesn't count. The input level has to be
// read first because the buffer is processed in place. The reset makes repeated calls on one
// filter independent.
static double ladderGainDb (SpreadLadderFilter& f, double hz, int channel)
{
    const int n = (int) rate;
    auto buffer = dsptest::makeSine (2, n, rate, hz, 0.1f);
    const auto in = dsptest::rms (buffer, channel, n / 2, n / 2);
    f.reset();
    dsptest::processInBlocks (buffer, 256,
                              [&] (juce::dsp::AudioBlock<float>& b) { f.process (juce::dsp::ProcessContextReplacing<float> (b)); });
    return juce::Decibels::gainToDecibels (dsptest::rms (buffer, channel, n / 2, n / 2) / in, -200.0);
}
}

using namespace test_resonant_cores;

TEST (LadderFilter, LastPoleTapIsAFourPoleLowPassAndSpreadMovesTheSecondChannel)
{
    // Spread 0: both channels alike; well below the cutoff flat, three octaves above -60 dB or less.
    SpreadLadderFilter flat;
    makeLowPass (flat, 500.0f, 0.0f);
    EXPECT_NEAR (ladderGainDb (flat, 50.0, 0), 0.0, 0.5);
    // Four equal poles fall by about 72 dB at eight times the cutoff, so the limit leaves some 12
    // dB of margin.
    EXPECT_LT (ladderGainDb (flat, 4000.0, 0), -60.0);
    EXPECT_NEAR (ladderGainDb (flat, 1000.0, 0), ladderGainDb (flat, 1000.0, 1), 1.0e-6);

    // Spread +1: the second channel's cutoff an octave higher, so it lets through more.
    SpreadLadderFilter spread;
    makeLowPass (spread, 500.0f, 1.0f);
    EXPECT_FLOAT_EQ (spread.spreadPoleCoefficient.getTargetValue(), std::exp (1000.0f * spread.radiansPerHz));
    // With four equal poles, 1000 Hz is about 28 dB down for a 500 Hz cutoff and 12 dB down for
    // 1000 Hz: roughly 16 dB apart.
    EXPECT_GT (ladderGainDb (spread, 1000.0, 1) - ladderGainDb (spread, 1000.0, 0), 10.0);

    // The spread cutoff stays within the range; a negative spread goes down.
    SpreadLadderFilter high;
    makeLowPass (high, 15000.0f, 1.0f);
    // 15000 Hz raised an octave would be 30000 Hz, so maxCutoff applies.
    EXPECT_FLOAT_EQ (high.spreadPoleCoefficient.getTargetValue(), std::exp (20000.0f * high.radiansPerHz));
    SpreadLadderFilter low;
    makeLowPass (low, 1000.0f, -2.0f);
    // Two octaves down from 1000 Hz is 250 Hz, still above minCutoff.
    EXPECT_FLOAT_EQ (low.spreadPoleCoefficient.getTargetValue(), std::exp (250.0f * low.radiansPerHz));
}

TEST (LadderFilter, DisabledPassesTheBlockAndResonanceRings)
{
    SpreadLadderFilter f;
    makeLowPass (f, 1000.0f, 0.0f);
    f.enabled = false;
    auto signal = dsptest::makeSine (2, 1024, rate, 440.0, 0.5f);
    const auto copy = signal;
    juce::dsp::AudioBlock<float> block (signal);
    f.process (juce::dsp::ProcessContextReplacing<float> (block));
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (signal.getSample (0, i), copy.getSample (0, i));

    // Resonance near self-oscillation lifts the cutoff region above the plain low-pass.
    SpreadLadderFilter resonant;
    makeLowPass (resonant, 1000.0f, 0.0f);
    // Sets the current value along with the target, so the measurement doesn't include a ramp up
    // from the old resonance.
    resonant.resonance.setCurrentAndTargetValue (0.9f);
    const auto peak = ladderGainDb (resonant, 1000.0, 0);
    SpreadLadderFilter plain;
    makeLowPass (plain, 1000.0f, 0.0f);
    EXPECT_GT (peak, ladderGainDb (plain, 1000.0, 0) + 6.0);
    EXPECT_TRUE (std::isfinite (peak));
}

TEST (TunedResonator, NoteDelayAndLoopGain)
{
    TunedResonator r;
    r.prepare (dsptest::spec (rate, 256));
    // Before any setNote call the resonator is at note 0, and notes count in semitones from there.
    EXPECT_NEAR (r.getFrequency(), 130.81f, 0.01f);
    // The delay is one sample shorter than the period: 366.94 - 1 = 365.94 samples.
    EXPECT_NEAR (r.getDelaySamples(), 48000.0f / 130.81f - 1.0f, 0.05f);
    // A fall of 60 dB in one second takes 130.81 passes of the loop, so each pass keeps
    // 0.001^(1/130.81), about 0.9486.
    EXPECT_NEAR (r.getFeedbackGain(), 0.9486f, 0.0005f); // a 1 s decay
    r.setNote (12.0f);
    // Twelve semitones halve the period to about 183.47 samples; the added 1 restores the full
    // period before comparing.
    EXPECT_NEAR (r.getDelaySamples() + 1.0f, (48000.0f / 130.81f) * 0.5f, 0.05f);
    r.setDecaySeconds (0.0f);
    EXPECT_EQ (r.getFeedbackGain(), 0.0f);
}

TEST (TunedResonator, AnImpulseRingsAtTheNoteAndFallsOverTheDecay)
{
    TunedResonator r;
    r.prepare (dsptest::spec (rate, 256));
    r.setNote (21.0f); // 440 Hz
    r.setDecaySeconds (0.5f);
    r.reset();

    juce::AudioBuffer<float> signal (2, 24000);
    signal.clear();
    signal.setSample (0, 0, 1.0f);
    signal.setSample (1, 0, 1.0f);
    dsptest::processInBlocks (signal, 256,
                              [&] (juce::dsp::AudioBlock<float>& b) { r.process (juce::dsp::ProcessContextReplacing<float> (b)); });
    ASSERT_TRUE (dsptest::allFinite (signal));

    juce::AudioBuffer<float> early (2, 4800);
    // Takes 0.05 s to 0.15 s, after the impulse itself, so only the ringing is compared at the
    // note and at 370 Hz, about three semitones below.
    early.copyFrom (0, 0, signal, 0, 2400, 4800);
    EXPECT_GT (dsptest::toneLevel (early, 0, 440.0, rate), 4.0 * dsptest::toneLevel (early, 0, 370.0, rate));

    // 60 dB over 0.5 s: about 24 dB between 0.05 s and 0.25 s.
    const auto fall = juce::Decibels::gainToDecibels (dsptest::rms (signal, 0, 12000, 2400) / dsptest::rms (signal, 0, 2400, 2400));
    // Both windows last 0.05 s, so averaging over the decay affects them alike and cancels in the
    // ratio.
    EXPECT_NEAR (fall, -24.0, 6.0);
}

/*
 * Runs two recursive filters sample by sample on at most two channels, with state carried from one
 * sample to the next. The ladder turns its cutoff into pole coefficients ahead of time, and
 * process() hands them with the next resonance value to processSample(). The resonator turns note
 * and decay into a delay and a loop gain, then circulates the signal through them. Both need
 * prepare() first, since coefficients and delay depend on the sample rate.
 */
#include "dsp/ResonantCores.h"

#include <cmath>

SpreadLadderFilter::SpreadLadderFilter() : shaper ([] (float x) { return std::tanh (x); }, -5.0f, 5.0f, 256) {}

void SpreadLadderFilter::prepare (double sampleRate)
{
    radiansPerHz = (float) (-6.2831855 / sampleRate);
    for (auto* s : { &poleCoefficient, &spreadPoleCoefficient })
    {
        s->reset (0);
        s->setCurrentAndTargetValue (s->getTargetValue());
    }
    resonance.reset ((int) std::floor (sampleRate * 0.05));
    resonance.setCurrentAndTargetValue (resonance.getTargetValue());
    updateCutoff();
}

void SpreadLadderFilter::updateCutoff() noexcept
{
    // radiansPerHz is negative, so the coefficient falls as the cutoff rises: 1000 Hz at 44100
    // gives exp (-0.1425), about 0.867.
    const auto a = std::exp (cutoff * radiansPerHz);
    poleCoefficient.setTargetValue (a);
    if (spread != 0.0f)
    {
        // Both forms equal 2 to the power spread: 1 doubles the cutoff, -1 halves it. Only this
        // shifted cutoff is clamped; the inner jmax keeps the limits in order if maxCutoff lies
        // below minCutoff.
        const auto f = juce::jlimit (minCutoff, juce::jmax (minCutoff, maxCutoff),
                                     cutoff * (spread > 0.0f ? std::pow (2.0f, spread) : std::pow (0.5f, -spread)));
        spreadPoleCoefficient.setTargetValue (std::exp (f * radiansPerHz));
    }
    else
    {
        spreadPoleCoefficient.setTargetValue (a);
    }
}

void SpreadLadderFilter::reset() noexcept
{
    for (auto& s : stageStates)
        s.fill (0.0f);
    poleCoefficient.setCurrentAndTargetValue (poleCoefficient.getTargetValue());
    spreadPoleCoefficient.setCurrentAndTargetValue (spreadPoleCoefficient.getTargetValue());
    resonance.setCurrentAndTargetValue (resonance.getTargetValue());
}

// Reads channelCoefficients and resonanceNow, which process() fills for each sample beforehand;
// channel must be 0 or 1.
float SpreadLadderFilter::processSample (float x, int channel) noexcept
{
    auto& s = stageStates[(size_t) channel];
    const auto a = channelCoefficients[(size_t) channel];
    const auto k = resonanceNow;

    auto m = shaper (x * inputGain) * inputLevel;
    // s[4] is still the last pole's output from the previous sample, so the feedback loop needs no
    // solving. A positive feedbackCompensation adds input back in proportion to the resonance.
    const auto f = shaper (s[4] * feedbackGain) * feedbackLevel - m * feedbackCompensation;
    m = m - 4.0f * k * f;

    // The two weights add up to 1 - a, so each pole passes a constant input at unity gain.
    const auto u = (1.0f - a) * 0.23076923f, v = (1.0f - a) * 0.7692308f;
    const auto p1 = a * s[1] + u * s[0] + v * m;
    const auto p2 = a * s[2] + u * s[1] + v * p1;
    const auto p3 = a * s[3] + u * s[2] + v * p2;
    const auto p4 = a * s[4] + u * s[3] + v * p3;
    s = { m, p1, p2, p3, p4 };

    return tapWeights[0] * m + tapWeights[1] * p1 + tapWeights[2] * p2 + tapWeights[3] * p3 + tapWeights[4] * p4;
}

void SpreadLadderFilter::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& out = context.getOutputBlock();
    const auto& in = context.getInputBlock();
    if (! enabled || context.isBypassed)
    {
        if (context.usesSeparateInputAndOutputBlocks())
            out.copyFrom (in);
        return;
    }

    const auto channels = juce::jmin ((size_t) 2, out.getNumChannels());
    for (size_t i = 0; i < out.getNumSamples(); ++i)
    {
        channelCoefficients = { poleCoefficient.getTargetValue(), spreadPoleCoefficient.getTargetValue() };
        resonanceNow = resonance.getNextValue();
        for (size_t c = 0; c < channels; ++c)
            out.setSample ((int) c, (int) i, processSample (in.getSample ((int) c, (int) i), (int) c));
    }
}

//==================================================================================================
void TunedResonator::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const juce::dsp::ProcessSpec lines { spec.sampleRate, spec.maximumBlockSize, juce::jlimit (1u, 2u, spec.numChannels) };
    delayLine.setMaximumDelayInSamples (juce::roundToInt (1.5 * spec.sampleRate));
    delayLine.prepare (lines);
    pitchSmoother.prepare (lines);
    toneFilter.prepare (lines);
    loopFilter.prepare (lines);
    pitchSmoother.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
    pitchSmoother.setCutoffFrequency (120.0);
    toneFilter.setCutoffFrequency (juce::jmin (22000.0f, 0.49f * (float) spec.sampleRate));
    loopFilter.setType (juce::dsp::FirstOrderTPTFilterType::highpass); // keeps the loop free of DC
    loopFilter.setCutoffFrequency (50.0f);

    const auto steps = (int) std::floor (spec.sampleRate * 0.001);
    feedbackSmoother.reset (steps);
    dampingSmoother.reset (steps);

    // Either way the note ends up as 0, so a note chosen earlier must be set again after
    // prepare(). Clearing noteIsSet gets setNote() past its early return; if note 0 already
    // stands, only the delay has to follow the new sample rate.
    if (! (noteIsSet && note == 0.0f))
    {
        noteIsSet = false;
        setNote (0.0f);
    }
    else
    {
        delaySamples = (float) spec.sampleRate / frequency - 1.0f;
    }
    reset();
}

void TunedResonator::setNote (float newNote)
{
    if (noteIsSet && newNote == note)
        return;

    noteIsSet = true;
    note = newNote;
    frequency = 440.0f * std::pow (2.0f, (note - 21.0f) / 12.0f);
    // One sample less than the period, because loopState comes back a sample later: 440 Hz at
    // 44100 has a period of 100.23 samples and a delay of 99.23.
    delaySamples = (float) spec.sampleRate / frequency - 1.0f;
    updateFeedback();
}

void TunedResonator::setDecaySeconds (float seconds)
{
    decaySeconds = juce::jmax (0.0f, seconds);
    updateFeedback();
}

void TunedResonator::setDamping (float amount)
{
    dampingSmoother.setTargetValue (juce::jlimit (0.0f, 0.999f, amount));
}

void TunedResonator::updateFeedback()
{
    // exp (-6.9077554) is 0.001, or -60 dB, shared among decaySeconds * frequency trips round the
    // loop: 1 s at 440 Hz gives about 0.9844 a trip. The floor avoids a division by zero, and a
    // decay of 0 gives a gain of 0.
    feedbackGain = std::exp (-6.9077554f / juce::jmax (decaySeconds * frequency, 0.000001f));
    feedbackSmoother.setTargetValue (feedbackGain);
}

void TunedResonator::reset()
{
    delayLine.reset();
    pitchSmoother.reset();
    toneFilter.reset();
    loopFilter.reset();
    loopState.fill (0.0f);
    feedbackSmoother.setCurrentAndTargetValue (feedbackSmoother.getTargetValue());
    dampingSmoother.setCurrentAndTargetValue (dampingSmoother.getTargetValue());
}

void TunedResonator::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    // Taken once per call, so gain and damping hold still within a block and are the same for both
    // channels.
    const auto g = feedbackSmoother.getNextValue();
    const auto e = dampingSmoother.getNextValue();
    const auto channels = (int) juce::jmin ((size_t) 2, block.getNumChannels());
    const auto maxDelay = (double) delayLine.getMaximumDelayInSamples();

    for (int c = 0; c < channels; ++c)
    {
        delayTarget[(size_t) c] = delaySamples;
        auto* x = block.getChannelPointer ((size_t) c);
        auto& h = loopState[(size_t) c];
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            const auto l = loopFilter.processSample (c, h);
            const auto d = pitchSmoother.processSample (c, delayTarget[(size_t) c]);
            delayLine.pushSample (c, l + x[i]);
            delayLine.setDelay ((float) juce::jlimit (0.0, maxDelay, d));
            const auto y = delayLine.popSample (c);
            x[i] = y;
            // A one-pole low-pass on the scaled echo, read by the loop filter at the next sample.
            // setDamping() stops e at 0.999, so some of the echo still enters.
            h = e * h + (1.0f - e) * g * y;
        }
    }
}

#include "dsp/ZvLadderEngine.h"

#include "dsp/ZvFxEngines.h"

#include <cmath>

namespace ladder_engine
{
/** A settings value within lo..hi; a value that is not a number reads as lo. */
static float bounded (float v, float lo, float hi) noexcept
{
    return std::isfinite (v) ? juce::jlimit (lo, hi, v) : lo;
}

/** The make-up that keeps the level of a driven saturation stage about even. */
static float makeUpOf (float gain) noexcept
{
    return std::pow (gain, -2.642f) * 0.6103f + 0.3903f;
}
}

ZvLadderEngine::ZvLadderEngine (int slot, MasterData* d)
    : ZvFxEngineBase (slot, ladderTypeCode, d),
      // 20 Hz .. 20 kHz, equal steps per octave.
      cutoffTable ([] (float x) { return 20.0f * std::pow (1000.0f, x); }, 0.0f, 1.0f, 128)
{
    // An odd point count puts 0 on a table point, so silence stays exactly silent.
    filter.shaper.initialise ([] (float x) { return std::tanh (x); }, -4.0f, 4.0f, 257);
    filter.minCutoff = 20.0f;
    filter.enabled = true;
    startTimer (noticePollMs);
}

ZvLadderEngine::~ZvLadderEngine()
{
    stopTimer();
}

int ZvLadderEngine::getLatencyInSamples() const
{
    return oversampler != nullptr ? (int) oversampler->getLatencyInSamples() : 0;
}

void ZvLadderEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    prepareSmoothing();

    dryDelay.prepare (slotStereoSpec (spec));
    dryDelay.setMaximumDelayInSamples (64);

    const auto channels = (size_t) juce::jlimit (1u, 2u, spec.numChannels);
    oversampler = makeSlotOversampler (spec, channels);
    // Whole samples, as reported: with the slot off the output is the input exactly that late.
    dryDelay.setDelay ((float) getLatencyInSamples());

    // The ladder runs on the oversampled signal, so its coefficients are made for that rate.
    filterRate = 2.0 * spec.sampleRate;
    filter.maxCutoff = (float) juce::jmin (spec.sampleRate * 0.5, 22000.0);
    filter.prepare (filterRate);
    filter.reset();

    reset();
    prepared = true;
}

void ZvLadderEngine::reset()
{
    ZvFxEngineBase::reset();
    filter.reset();

    resonanceRamp.reset ((int) std::floor (spec.sampleRate * 0.0005));
    driveRamp.reset ((int) std::floor (spec.sampleRate * 0.0002));
    driveRamp.setCurrentAndTargetValue (1.0f);

    if (oversampler != nullptr)
        oversampler->reset();
    snapParameters = true;
}

void ZvLadderEngine::readParameters() noexcept
{
    using ladder_engine::bounded;
    if (data == nullptr)
        return;

    const auto& row = settingsRow();

    cutoffTarget = bounded (row.params[0], 1.0e-5f, 0.999999f);
    notedValues[0] = cutoffTarget;

    const auto r = bounded (row.params[1], 1.0e-5f, 0.999999f);
    notedValues[1] = r;
    resonanceRamp.setTargetValue (juce::jlimit (1.0e-7f, 0.9999999f, shapers->shape4 (r)));

    driveRamp.setTargetValue (bounded (row.params[2], 1.0e-5f, 0.999999f) * 4.0f + 1.0f);
    const auto u = driveRamp.getNextValue();
    filter.inputGain = u;
    filter.inputLevel = ladder_engine::makeUpOf (u);
    const auto g = u * 0.04f + 0.96f;
    filter.feedbackGain = g;
    filter.feedbackLevel = ladder_engine::makeUpOf (g);

    notedValues[3] = 0.0f;

    if (filter.mode != 3)
    {
        // The low-pass: the fourth pole alone, lifted a little.
        filter.tapWeights = { 0.0f, 0.0f, 0.0f, 0.0f, 1.2f };
        filter.feedbackCompensation = 0.5f;
        filter.mode = 3;
        filter.reset();
    }
}

void ZvLadderEngine::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    const auto n = block.getNumSamples();
    if (oversampler == nullptr || data == nullptr || n == 0 || n > (size_t) spec.maximumBlockSize)
        return;

    // The slot's gains from its offset (at most n - 2, at least 0), then the dry copy delayed as
    // the oversampled path is.
    gateInput (block);
    delayDryCopy (dryDelay, juce::jmin (n, dryBlock.getNumSamples()));

    readParameters();

    auto io = block.getSubsetChannelBlock (0, juce::jmin (block.getNumChannels(), oversampler->numChannels));
    auto up = oversampler->processSamplesUp (io);

    for (size_t start = 0; start < up.getNumSamples(); start += (size_t) chunkSize)
    {
        const auto len = juce::jmin ((size_t) chunkSize, up.getNumSamples() - start);

        smoothedCutoff += (cutoffTarget - smoothedCutoff) * cutoffSmoothing;
        filter.cutoff = cutoffTable (juce::jlimit (1.0e-5f, 1.0f, smoothedCutoff));
        filter.spread = 0.0f;
        filter.updateCutoff();
        filter.resonance.setTargetValue (0.1f + 0.9f * resonanceRamp.getNextValue());

        auto chunk = up.getSubBlock (start, len);
        filter.process (juce::dsp::ProcessContextReplacing<float> (chunk));
    }

    oversampler->processSamplesDown (io);
    addDry (block);

    // The change notice: raised here, taken by the message thread's timer.
    if ((notedValues != lastNotedValues || snapParameters) && ! timerBusy.load())
    {
        snapParameters = false;
        lastNotedValues = notedValues;
        changeNotice.store (true);
    }
}

void ZvLadderEngine::timerCallback()
{
    timerBusy.store (true);
    changeNotice.store (false);
    timerBusy.store (false);
}

#include "CompressorFx.h"

namespace
{
    float padeExp (float x) noexcept { return juce::dsp::FastMathApproximations::exp (x); }
}

//==============================================================================
ZvCompressor::ZvCompressor()
{
    curveTable.initialise ([] (float x) { return exponentialCurve20f (x); }, 0.0f, 1.0f, 128);
}

void ZvCompressor::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) juce::jmax (spec.sampleRate, 8000.0);

    const auto maxBlock = (size_t) juce::jmax ((juce::uint32) 1, spec.maximumBlockSize);
    detectorBlock = juce::dsp::AudioBlock<float> (detectorStorage, 2, maxBlock);

    const int rampLength = (int) std::floor ((double) sampleRate * (double) 0.001f);
    for (auto* s : { &thresholdValue, &attackValue, &releaseValue, &ratioValue })
        s->reset (rampLength);

    reset();
}

void ZvCompressor::reset()
{
    thresholdGain = 1.0f;
    thresholdForced = true;
    detectorBlock.clear();

    for (auto* s : { &thresholdValue, &attackValue, &releaseValue, &ratioValue })
        s->setCurrentAndTargetValue (s->getTargetValue());

    computeRatio (ratioValue.getTargetValue());
    computeAttack (attackValue.getTargetValue());
    computeRelease (releaseValue.getTargetValue());
    envelope = 0.0f;
    gain = 1.0f;
}

void ZvCompressor::computeThreshold (float v)
{
    const float db = std::pow (v, 0.7f) * 66.0f - 60.0f;
    thresholdGain = juce::Decibels::decibelsToGain (db);
}

void ZvCompressor::computeRatio (float v)
{
    ratio = 1.0f + 9.0f * curveTable.processSample (v);
    inverseRatio = 1.0f / juce::jmax (ratio, 1.0f);
    exponent = inverseRatio - 1.0f;
    thresholdFactor = std::pow (thresholdGain, 1.0f - inverseRatio);
}

void ZvCompressor::computeAttack (float v)
{
    const float ms = 1.0f + 499.0f * curveTable.processSample (v);
    const float n = juce::jmax (1.0f, ms * 0.001f * sampleRate);
    attackCoefficient = padeExp (timeConstant / n);
}

void ZvCompressor::computeRelease (float v)
{
    const float ms = 8.5f + 1191.5f * curveTable.processSample (v);
    releaseCoefficient = padeExp (timeConstant / (ms * 0.001f * sampleRate));
    fastReleaseCoefficient = padeExp (timeConstant / (ms * 0.25f * 0.001f * sampleRate));
}

void ZvCompressor::setParameters (float threshold, float ratioControl, float attack, float release)
{
    thresholdValue.setTargetValue (threshold);
    const bool thresholdChanged = thresholdValue.isSmoothing() || thresholdForced;
    if (thresholdChanged)
        computeThreshold (thresholdValue.getNextValue());

    ratioValue.setTargetValue (ratioControl);
    if (ratioValue.isSmoothing() || thresholdChanged)
        computeRatio (ratioValue.getNextValue());

    attackValue.setTargetValue (attack);
    if (attackValue.isSmoothing())
        computeAttack (attackValue.getNextValue());

    releaseValue.setTargetValue (release);
    if (releaseValue.isSmoothing())
        computeRelease (releaseValue.getNextValue());

    thresholdForced = false;
}

void ZvCompressor::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (context.isBypassed)
        return; // in place: the block already holds the input

    auto block = context.getOutputBlock();
    const size_t numSamples = block.getNumSamples();
    const size_t chunk = juce::jmax ((size_t) 1, detectorBlock.getNumSamples());

    blockInputPeak = 0.0f;
    blockMaximumGain = 0.0f;

    // Blocks longer than the prepared maximum are processed in pieces of the detector's size.
    for (size_t start = 0; start < numSamples; start += chunk)
    {
        auto piece = block.getSubBlock (start, juce::jmin (chunk, numSamples - start));
        processChunk (piece);
    }

    if (std::abs (envelope) <= 1e-8f)
        envelope = 0.0f;
}

void ZvCompressor::processChunk (juce::dsp::AudioBlock<float>& block)
{
    const size_t n = block.getNumSamples();
    const size_t numChannels = block.getNumChannels();
    if (n == 0 || numChannels == 0 || detectorBlock.getNumSamples() == 0)
        return;

    auto* detector = detectorBlock.getChannelPointer (0);
    auto* gainCurve = detectorBlock.getChannelPointer (1);

    // The detector follows the larger magnitude of the channels, so negative peaks and either
    // side of a panned source count alike.
    std::fill (detector, detector + n, 0.0f);
    for (size_t c = 0; c < numChannels; ++c)
    {
        const auto* x = block.getChannelPointer (c);
        for (size_t i = 0; i < n; ++i)
            detector[i] = juce::jmax (detector[i], std::abs (x[i]));
    }

    for (size_t i = 0; i < n; ++i)
        blockInputPeak = juce::jmax (blockInputPeak, detector[i]);

    for (size_t i = 0; i < n; ++i)
    {
        const float d = detector[i];
        envelope = d >= envelope ? d : d + (envelope - d) * fastReleaseCoefficient;

        const float target = envelope > thresholdGain ? std::pow (envelope, exponent) * thresholdFactor : 1.0f;
        gain = target + (gain - target) * (gain > target ? attackCoefficient : releaseCoefficient);
        gainCurve[i] = gain;
        blockMaximumGain = juce::jmax (blockMaximumGain, std::abs (gain));
    }

    for (size_t c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::multiply (block.getChannelPointer (c), gainCurve, (int) n);
}

//==============================================================================
CompressorFx::CompressorFx (MasterData* dataIn, int indexIn, double outputRampSeconds)
    : index (indexIn), outputRamp (outputRampSeconds), data (dataIn)
{
    mixer.setMixingRule (ScratchDryWetMixer::squareRoot3dB);
    mixer.setRampSeconds (0.05);
    chain.setBypassed<0> (false);
    chain.setBypassed<1> (false);
}

void CompressorFx::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    chain.get<0>().prepare (spec);

    auto& output = chain.get<1>();
    output.prepare (spec);
    output.reset();

    mixer.prepare (spec);

    if (meterSink != nullptr)
        meterSink->pushLevel (0.0f);

    output.setRampDurationSeconds (outputRamp);
    reset();
}

void CompressorFx::reset()
{
    chain.get<0>().reset();
    chain.get<1>().reset(); // jumps to the target gain
    mixer.reset();

    if (meterSink != nullptr)
        meterSink->clearMeter();
}

void CompressorFx::setParameters (const CompressorSettings& s)
{
    auto& core = chain.get<0>();
    core.setParameters (juce::jlimit (1e-5f, 0.999999f, s.threshold),
                        juce::jlimit (1e-5f, 0.999999f, s.ratio),
                        s.attack, s.release);

    mixer.setWetMixProportion (s.mix < 1e-7f ? 1e-7f : juce::jmin (s.mix, 0.9999999f));

    float makeUp = 1.0f;
    if (s.autoMakeUp)
    {
        const float m = (1.0f - 1.0f / core.getRatio()) * (1.0f / core.getThresholdGain()) * 0.5f;
        makeUp = m < 1.0f ? 1.0f : juce::jmin (m, 20.0f);
    }

    outputGainTarget = gainMap12dB (juce::jlimit (1e-8f, 1.0f, s.outputGain)) * makeUp;
    chain.get<1>().setGainLinear (outputGainTarget);
}

void CompressorFx::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (context.isBypassed)
        return; // in place: the block already holds the input

    auto block = context.getOutputBlock();
    const int n = (int) block.getNumSamples();

    mixer.pushDrySamples (block);
    chain.process (context);
    mixer.mixWetSamples (block);

    const auto& core = chain.get<0>();
    if (meterSink != nullptr)
        meterSink->pushLevel (core.getBlockInputPeak() * 0.65f);

    meterCountdown -= n;
    if (meterCountdown <= 0)
    {
        meterCountdown += meterPeriod;
        if (meterSink != nullptr)
            meterSink->setGainReduction (1.0f - core.getBlockMaximumGain());
    }
}

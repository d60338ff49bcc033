#include "dsp/SendDelayBlocks.h"

#include <cmath>

//==============================================================================
ZvOverDrive::ZvOverDrive()
{
    updateDriveCurve();
}

void ZvOverDrive::prepare (const juce::dsp::ProcessSpec& spec)
{
    rampLength = (int) std::floor (spec.sampleRate * 0.0005);
    remainingSteps = 0;
    currentDrive = targetDrive;
}

void ZvOverDrive::reset()
{
    currentDrive = targetDrive;
    remainingSteps = 0;
}

void ZvOverDrive::setDrive (float x)
{
    const auto newTarget = 0.8f * x;

    if (newTarget == targetDrive)
        return;

    targetDrive = newTarget;

    if (rampLength > 0)
    {
        remainingSteps = rampLength;
        step = (targetDrive - currentDrive) / (float) rampLength;
    }
    else
    {
        currentDrive = targetDrive;
        remainingSteps = 0;
    }

    if (remainingSteps == 0)
        updateDriveCurve();
}

void ZvOverDrive::updateDriveCurve()
{
    float d;

    if (remainingSteps > 0)
    {
        --remainingSteps;
        currentDrive = remainingSteps == 0 ? targetDrive : currentDrive + step;
        d = currentDrive;
    }
    else
    {
        d = targetDrive;
    }

    const float c = 0.52f * d + 0.48f;
    const float c2 = c * c;
    const float c5x24 = 24.0f * (c2 * c2 * c);
    k = (float) (((double) c5x24 - 0.5 * (double) c) * (double) c2 + 0.5 * (double) c);
    const float cp = (2.0f - c) * c * (k - 0.33f) + 0.33f;
    g = 1.0f / shape (cp);
}

void ZvOverDrive::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (context.isBypassed)
        return;

    processBlockInChunks (context.getOutputBlock());
}

void ZvOverDrive::shapeRange (juce::dsp::AudioBlock<float>& block, size_t start, size_t num) noexcept
{
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        auto* d = block.getChannelPointer (ch) + start;
        for (size_t i = 0; i < num; ++i)
            d[i] = shape (k * d[i]) * g;
    }
}

void ZvOverDrive::processBlockInChunks (juce::dsp::AudioBlock<float> block)
{
    const auto numChannels = block.getNumChannels();
    if (numChannels != 1 && numChannels != 2)
        return;

    const auto n = block.getNumSamples();

    if (remainingSteps > 0)
    {
        for (size_t pos = 0; pos < n; pos += 64)
        {
            updateDriveCurve();
            shapeRange (block, pos, juce::jmin ((size_t) 64, n - pos));
        }
    }
    else
    {
        shapeRange (block, 0, n);
    }
}

//==============================================================================
ZvDucker_Engine::ZvDucker_Engine()
    : sensitivityCurve ([] (float x) { return std::pow (x, 1.3f); }, 0.0f, 1.0f, 128)
{
    follower.setLevelCalculationType (juce::dsp::BallisticsFilterLevelCalculationType::RMS);
}

void ZvDucker_Engine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    follower.prepare ({ spec.sampleRate, spec.maximumBlockSize, 1 });
    follower.setAttackTime (100.0f);
    releaseMs = 500.0;
    follower.setReleaseTime ((float) releaseMs);
    gainBlock = juce::dsp::AudioBlock<float> (gainStorage, 1, juce::jmax ((size_t) 1, (size_t) spec.maximumBlockSize));
    gainBlock.clear();
}

void ZvDucker_Engine::reset()
{
    follower.reset();
    gainBlock.clear();
}

void ZvDucker_Engine::setSensitivity (float x)
{
    sensitivity = sensitivityCurve.processSample (juce::jlimit (0.0f, 1.0f, x)) * 7.0f;
}

void ZvDucker_Engine::setRelease (float x)
{
    releaseMs = (std::pow (124.0, (double) x) - 1.0) / 123.0 * 1479.9 + 20.1;
    follower.setReleaseTime ((float) releaseMs);
}

void ZvDucker_Engine::computeGain (const juce::dsp::AudioBlock<const float>& sideChain)
{
    if (gainBlock.getNumChannels() == 0 || sideChain.getNumChannels() == 0)
        return;

    const auto n = juce::jmin (sideChain.getNumSamples(), gainBlock.getNumSamples());
    auto* s = gainBlock.getChannelPointer (0);

    if (sideChain.getNumChannels() == 2)
    {
        juce::FloatVectorOperations::add (s, sideChain.getChannelPointer (0), sideChain.getChannelPointer (1), (int) n);
        juce::FloatVectorOperations::multiply (s, 0.707f, (int) n);
    }
    else
    {
        juce::FloatVectorOperations::copy (s, sideChain.getChannelPointer (0), (int) n);
    }

    juce::FloatVectorOperations::abs (s, s, (int) n);

    for (size_t i = 0; i < n; ++i)
        s[i] = follower.processSample (0, s[i]);

    juce::FloatVectorOperations::multiply (s, sensitivity, (int) n);
    juce::FloatVectorOperations::clip (s, s, 0.0f, 1.0f, (int) n);
    juce::FloatVectorOperations::negate (s, s, (int) n);
    juce::FloatVectorOperations::add (s, 1.0f, (int) n);
}

void ZvDucker_Engine::applyGain (juce::dsp::AudioBlock<float> block) const noexcept
{
    if (gainBlock.getNumChannels() == 0)
        return;

    const auto n = (int) juce::jmin (block.getNumSamples(), gainBlock.getNumSamples());
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        juce::FloatVectorOperations::multiply (block.getChannelPointer (ch), gainBlock.getChannelPointer (0), n);
}

//==============================================================================
StereoDelayBuffer::StereoDelayBuffer()
    : buffer (storage, 2, (size_t) 44100 + 16)
{
    buffer.clear();
}

float StereoDelayBuffer::window (float x) noexcept
{
    const auto f = std::fmod (x + 0.5f, 1.0f);
    return 1.0f - std::pow (std::abs (2.0f * std::abs (2.0f * f - 1.0f) - 1.0f), 25.0f);
}

void StereoDelayBuffer::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    inverseSampleRate = 1.0f / juce::jmax (sampleRate, 8000.0f);
    integerSampleRate = (int) sampleRate;
    buffer = juce::dsp::AudioBlock<float> (storage, 2, (size_t) juce::jmax (integerSampleRate, 0) + 16);
    windowTable.initialise ([] (float x) { return window (x); }, 0.0f, 1.0f, 256);
    reset();
}

void StereoDelayBuffer::reset()
{
    buffer.clear();
    writePosition = 0;
    for (int i = 1; i < 4; ++i)
        state[i] = { 0.0f, 0.0f };
}

#include "CompressorFx.h"
#include "dsp/VectorClones.h"
#include "SendDelayBlocks.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#endif

namespace
{
float padeExp (float x) noexcept
{
    return juce::dsp::FastMathApproximations::exp (x);
}
}

namespace compressor_fx
{
/** detector[i] = the largest magnitude of the channels at sample i, where a NaN counts as
        nothing (jmax keeps its first operand then); returns the largest of them. */
static ZV_ALWAYS_INLINE float fillDetector (const juce::dsp::AudioBlock<float>& block, float* detector, size_t n) noexcept
{
    const size_t numChannels = block.getNumChannels();
    size_t done = 0;
    float peak = 0.0f;

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
    if (numChannels == 2)
    {
        // jmax (jmax (0, |l|), |r|) four at a time: maxps (a, b) gives b where a is a NaN, as
        // jmax (b, a) does. No detector value is a NaN or -0, so the lanes' maxima fold in
        // any order.
        const auto* l = block.getChannelPointer (0);
        const auto* r = block.getChannelPointer (1);
        const auto magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        const auto zero = _mm_setzero_ps();
        auto peaks = zero;
        for (; done + 4 <= n; done += 4)
        {
            const auto left = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (l + done), magnitude), zero);
            const auto d = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (r + done), magnitude), left);
            _mm_storeu_ps (detector + done, d);
            peaks = _mm_max_ps (peaks, d);
        }
        peaks = _mm_max_ps (peaks, _mm_movehl_ps (peaks, peaks));
        peaks = _mm_max_ss (peaks, _mm_shuffle_ps (peaks, peaks, _MM_SHUFFLE (1, 1, 1, 1)));
        peak = _mm_cvtss_f32 (peaks);
    }
#endif

    std::fill (detector + done, detector + n, 0.0f);
    for (size_t c = 0; c < numChannels; ++c)
    {
        const auto* x = block.getChannelPointer (c);
        for (size_t i = done; i < n; ++i)
            detector[i] = juce::jmax (detector[i], std::abs (x[i]));
    }

    for (size_t i = done; i < n; ++i)
        peak = juce::jmax (peak, detector[i]);

    return peak;
}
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
    const float ms = shortestReleaseMs + releaseSpanMs * curveTable.processSample (v);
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

void ZvCompressor::processSilence (size_t numChannels, size_t numSamples) noexcept
{
    jassert (isClear());
    blockInputPeak = 0.0f;
    blockMaximumGain = numSamples > 0 && numChannels > 0 && detectorBlock.getNumSamples() > 0 ? 1.0f : 0.0f;
}

void ZvCompressor::processChunk (juce::dsp::AudioBlock<float>& blockIn)
{
    zvVectorCloned (
        [this] (juce::dsp::AudioBlock<float>& block) ZV_LAMBDA_ALWAYS_INLINE
        {
            const size_t n = block.getNumSamples();
            const size_t numChannels = block.getNumChannels();
            if (n == 0 || numChannels == 0 || detectorBlock.getNumSamples() == 0)
                return;

            auto* detector = detectorBlock.getChannelPointer (0);
            auto* gainCurve = detectorBlock.getChannelPointer (1);

            blockInputPeak = juce::jmax (blockInputPeak, compressor_fx::fillDetector (block, detector, n));

            // The envelope, written over the detector values it follows. Its largest value tells whether
            // any gain target of the chunk can be other than 1.
            //
            // d >= env ? d : d + (env - d) c, without a branch: with c > 0 the release value is at most
            // d when d >= env and at least d when d < env, so the larger of the two is the one chosen.
            // Where it is a NaN (d and env both infinite) the select gives d, as the comparison does.
            const float fastRelease = fastReleaseCoefficient;
            float env = envelope;
            float envelopePeak = 0.0f;
            forEachSampleUnrolled (n,
                                   [&] (size_t i)
                                   {
                                       const float d = detector[i];
                                       const float released = d + (env - d) * fastRelease;
                                       env = released > d ? released : d;
                                       detector[i] = env;
                                       envelopePeak = envelopePeak > env ? envelopePeak : env;
                                   });
            envelope = env;

            // The gain is never negative (it moves from a non-negative value towards a non-negative
            // target by a fraction of at most 1), so it is its own magnitude for the meter's maximum.
            float g = gain;
            float maximumGain = blockMaximumGain;
            const bool belowThreshold = ! (envelopePeak > thresholdGain);

            if (belowThreshold && g == 1.0f)
            {
                // Every target is 1 and the gain stands on it: it stays there (1 + 0 x c), and a
                // multiplication by 1 leaves every sample as it is.
                blockMaximumGain = juce::jmax (maximumGain, 1.0f);
                return;
            }

            // c = (g > target ? attack : release) by the sign of g - target (where it is 0 so is the step).
            const ConstantBySign coefficient { { attackCoefficient, releaseCoefficient } };
            if (belowThreshold)
            {
                forEachSampleUnrolled (n,
                                       [&] (size_t i)
                                       {
                                           const float difference = g - 1.0f;
                                           g = 1.0f + difference * coefficient (difference);
                                           gainCurve[i] = g;
                                           maximumGain = maximumGain > g ? maximumGain : g;
                                       });
            }
            else
            {
                const float threshold = thresholdGain, power = exponent, factor = thresholdFactor;
                for (size_t i = 0; i < n; ++i)
                {
                    const float e = detector[i];
                    const float target = e > threshold ? std::pow (e, power) * factor : 1.0f;
                    const float difference = g - target;
                    g = target + difference * coefficient (difference);
                    gainCurve[i] = g;
                    maximumGain = maximumGain > g ? maximumGain : g;
                }
            }
            gain = g;
            blockMaximumGain = maximumGain;

            for (size_t c = 0; c < numChannels; ++c)
                juce::FloatVectorOperations::multiply (block.getChannelPointer (c), gainCurve, (int) n);
        },
        blockIn);
}

//==============================================================================
CompressorFx::CompressorFx (MasterData*, int indexIn, double outputRampSeconds) : index (indexIn), outputRamp (outputRampSeconds)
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
    appliedKnown = false;
    chain.get<0>().reset();
    chain.get<1>().reset(); // jumps to the target gain
    mixer.reset();

    if (meterSink != nullptr)
        meterSink->clearMeter();
}

void CompressorFx::setParameters (const CompressorSettings& s)
{
    auto& core = chain.get<0>();

    // Settings equal to those applied last (by ==, as the glides' targets compare them), with
    // the core settled, set every target to what it holds and compute the same output gain:
    // the block-by-block call of a stage whose settings stand does nothing.
    if (appliedKnown && core.isSettled() && s.autoMakeUp == applied.autoMakeUp && s.mix == applied.mix && s.outputGain == applied.outputGain
        && s.release == applied.release && s.attack == applied.attack && s.ratio == applied.ratio && s.threshold == applied.threshold)
        return;
    applied = s;
    appliedKnown = true;

    core.setParameters (juce::jlimit (1e-5f, 0.999999f, s.threshold), juce::jlimit (1e-5f, 0.999999f, s.ratio), s.attack, s.release);

    mixer.setWetMixProportion (s.mix < 1e-7f ? 1e-7f : juce::jmin (s.mix, 0.9999999f));

    float makeUp = 1.0f;
    if (s.autoMakeUp)
    {
        const float m = (1.0f - 1.0f / core.getRatio()) * (1.0f / core.getThresholdGain()) * 0.5f;
        makeUp = m < 1.0f ? 1.0f : juce::jmin (m, 20.0f);
    }

    outputGainTarget = outputLevel (juce::jlimit (1e-8f, 1.0f, s.outputGain), [] (float v) { return gainMap12dB (v); }) * makeUp;
    chain.get<1>().setGainLinear (outputGainTarget);
}

void CompressorFx::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (context.isBypassed)
        return; // in place: the block already holds the input

    auto block = context.getOutputBlock();
    const int n = (int) block.getNumSamples();

    mixer.pushDrySamples (block);
    // The chain's own process() would hand each stage a copy of the context marked bypassed
    // where the stage is: neither ever is, and the context is not, so each takes this one.
    chain.get<0>().process (context);
    chain.get<1>().process (context);
    mixer.mixWetSamples (block);
    feedMeters (n);
}

void CompressorFx::processSilence (size_t numChannels, size_t numSamples) noexcept
{
    mixer.pushAndMixSilence (numChannels, numSamples);
    chain.get<0>().processSilence (numChannels, numSamples);
    chain.get<1>().advanceSilent (numSamples);
    feedMeters ((int) numSamples);
}

void CompressorFx::feedMeters (int n) noexcept
{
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

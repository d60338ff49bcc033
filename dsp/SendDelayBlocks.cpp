#include "dsp/SendDelayBlocks.h"
#include "dsp/PhaseRamp.h"
#include "dsp/SpanOps.h"
#include "dsp/VectorClones.h"

#include <cmath>

#if JUCE_USE_SSE_INTRINSICS
#include <emmintrin.h>
#endif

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

void ZvOverDrive::shapeRange (juce::dsp::AudioBlock<float>& blockIn, size_t startIn, size_t numIn) noexcept
{
    zvVectorCloned (
        [this] (juce::dsp::AudioBlock<float>& block, size_t start, size_t num) ZV_LAMBDA_ALWAYS_INLINE
        {
            for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
            {
                // shape() four samples at a time with its two limits as selects after the curve (the
                // same value for every input: the curve of a limited input is simply not used).
                auto* d = block.getChannelPointer (ch) + start;
                size_t i = 0;
#if JUCE_USE_SSE_INTRINSICS
                const auto kk = _mm_set1_ps (k), gg = _mm_set1_ps (g);
                const auto c27 = _mm_set1_ps (27.0f), c9 = _mm_set1_ps (9.0f);
                const auto plus3 = _mm_set1_ps (3.0f), minus3 = _mm_set1_ps (-3.0f);
                const auto plus1 = _mm_set1_ps (1.0f), minus1 = _mm_set1_ps (-1.0f);
                for (; i + 4 <= num; i += 4)
                {
                    const auto v = _mm_mul_ps (kk, _mm_loadu_ps (d + i));
                    const auto v2 = _mm_mul_ps (v, v);
                    auto y = _mm_div_ps (_mm_mul_ps (v, _mm_add_ps (v2, c27)), _mm_add_ps (_mm_mul_ps (c9, v2), c27));
                    const auto low = _mm_cmplt_ps (v, minus3), high = _mm_cmpgt_ps (v, plus3);
                    y = _mm_or_ps (_mm_and_ps (low, minus1), _mm_andnot_ps (low, y));
                    y = _mm_or_ps (_mm_and_ps (high, plus1), _mm_andnot_ps (high, y));
                    _mm_storeu_ps (d + i, _mm_mul_ps (y, gg));
                }
#endif
                for (; i < num; ++i)
                    d[i] = shape (k * d[i]) * g;
            }
        },
        blockIn, startIn, numIn);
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

void ZvOverDrive::advance (size_t numSamples) noexcept
{
    // processBlockInChunks' curve updates, less the shaping.
    if (remainingSteps > 0)
        for (size_t pos = 0; pos < numSamples; pos += 64)
            updateDriveCurve();
}

//==============================================================================
namespace ducker_engine
{
// The ducker's element-wise loops, their spans declared apart so that the loops need no check
// of overlap before they start (the gain block is the ducker's own; the side chain and the
// output are other blocks).

/** s[i] = ((a[i] + b[i]) x 0.707)^2. */
static ZV_ALWAYS_INLINE void squaredMidLevel (const float* __restrict a, const float* __restrict b, float* __restrict s, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const auto v = (a[i] + b[i]) * 0.707f;
        s[i] = v * v;
    }
}

/** s[i] = a[i]^2. */
static ZV_ALWAYS_INLINE void squaredLevel (const float* __restrict a, float* __restrict s, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        s[i] = a[i] * a[i];
}

/** a[i] *= g[i] and b[i] *= g[i], the two channels in one pass. */
static ZV_ALWAYS_INLINE void multiplyPair (float* __restrict a, float* __restrict b, const float* __restrict g, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        a[i] *= g[i];
        b[i] *= g[i];
    }
}
}

//==============================================================================
ZvDucker_Engine::ZvDucker_Engine() : sensitivityCurve ([] (float x) { return std::pow (x, 1.3f); }, 0.0f, 1.0f, 128) {}

float ZvDucker_Engine::timeConstant (float ms) const noexcept
{
    return ms < 1.0e-3f ? 0.0f : (float) std::exp (expFactor / ms);
}

void ZvDucker_Engine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    expFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / spec.sampleRate;
    attackConstant = timeConstant (100.0f);
    releaseMs = 500.0;
    releaseConstant = timeConstant ((float) releaseMs);
    lastReleaseControl = -1.0f;
    meanSquare = 0.0f;
    gainBlock = juce::dsp::AudioBlock<float> (gainStorage, 1, juce::jmax ((size_t) 1, (size_t) spec.maximumBlockSize));
    gainBlock.clear();
}

void ZvDucker_Engine::reset()
{
    meanSquare = 0.0f;
    gainBlock.clear();
}

void ZvDucker_Engine::setSensitivity (float x)
{
    // Holders set it every block: the curve is read only when the control moves.
    sensitivity = sensitivityMap (x, [this] (float v) { return sensitivityCurve.processSample (juce::jlimit (0.0f, 1.0f, v)) * 7.0f; });
}

void ZvDucker_Engine::setRelease (float x)
{
    // Holders set it every block: the map and its exponential only run when it moves.
    if (x == lastReleaseControl)
        return;

    lastReleaseControl = x;
    releaseMs = releaseMilliseconds (x);
    releaseConstant = timeConstant ((float) releaseMs);
}

void ZvDucker_Engine::computeGain (const juce::dsp::AudioBlock<const float>& sideChainIn)
{
    zvVectorCloned (
        [this] (const juce::dsp::AudioBlock<const float>& sideChain) ZV_LAMBDA_ALWAYS_INLINE
        {
            if (gainBlock.getNumChannels() == 0 || sideChain.getNumChannels() == 0)
                return;

            const auto n = (int) juce::jmin (sideChain.getNumSamples(), gainBlock.getNumSamples());
            auto* s = gainBlock.getChannelPointer (0);

            // The squared level of the side chain (its two channels summed at 0.707). The square of
            // |x| and of x are the same number, so no absolute value is taken.
            const auto* a = sideChain.getChannelPointer (0);
            if (sideChain.getNumChannels() == 2)
                ducker_engine::squaredMidLevel (a, sideChain.getChannelPointer (1), s, n);
            else
                ducker_engine::squaredLevel (a, s, n);

            // y = x + (x > y ? attack : release) (y - x), the constant picked by the sign of y - x:
            // negative exactly where x > y; where it is a NaN the result is one whichever is picked.
            auto y = meanSquare;
            const ConstantBySign constant { { releaseConstant, attackConstant } };
            forEachSampleUnrolled (n,
                                   [&] (int j)
                                   {
                                       const auto x = s[j];
                                       const auto difference = y - x;
                                       y = x + constant (difference) * difference;
                                       s[j] = y;
                                   });
            meanSquare = y;

            // Gain = 1 - clip (sensitivity x RMS, 0, 1).
            int i = 0;
#if JUCE_USE_SSE_INTRINSICS
            const auto k = _mm_set1_ps (sensitivity), zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f);
            for (; i + 4 <= n; i += 4)
            {
                const auto v = _mm_mul_ps (_mm_sqrt_ps (_mm_loadu_ps (s + i)), k);
                _mm_storeu_ps (s + i, _mm_sub_ps (one, _mm_max_ps (_mm_min_ps (v, one), zero)));
            }
#endif
            for (; i < n; ++i)
                s[i] = 1.0f - juce::jmax (juce::jmin (std::sqrt (s[i]) * sensitivity, 1.0f), 0.0f);
        },
        sideChainIn);
}

void ZvDucker_Engine::applyGain (juce::dsp::AudioBlock<float> blockIn) const noexcept
{
    zvVectorCloned (
        [this] (juce::dsp::AudioBlock<float> block) ZV_LAMBDA_ALWAYS_INLINE
        {
            if (gainBlock.getNumChannels() == 0)
                return;

            const auto n = (int) juce::jmin (block.getNumSamples(), gainBlock.getNumSamples());
            const auto* gains = gainBlock.getChannelPointer (0);
            // (Two channels over the same samples take the gain twice, one after the other.)
            if (block.getNumChannels() == 2 && block.getChannelPointer (0) != block.getChannelPointer (1))
            {
                ducker_engine::multiplyPair (block.getChannelPointer (0), block.getChannelPointer (1), gains, n);
                return;
            }
            for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
                spanops::multiply (block.getChannelPointer (ch), gains, n);
        },
        blockIn);
}

//==============================================================================
StereoDelayBuffer::StereoDelayBuffer() : buffer (storage, 2, (size_t) 44100 + 16)
{
    buffer.clear();
}

float StereoDelayBuffer::window (float x) noexcept
{
    const auto f = phase_ramp::fmodOne (x + 0.5f);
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

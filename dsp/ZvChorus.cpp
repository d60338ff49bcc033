#include "dsp/ZvChorus.h"
#include "dsp/VectorClones.h"

#include <algorithm>
#include <cmath>

#if JUCE_USE_SSE_INTRINSICS
#include <emmintrin.h>
#endif

ZvChorus::ZvChorus()
    : lfoShape (
        [] (float p)
        {
            const auto t = 2.0f * p;
            return t <= 1.0f ? std::pow (t, 1.5f) : std::pow (juce::jmax (0.0f, 2.0f - t), 1.5f);
        })
{
    mixer.setMixingRule (ScratchDryWetMixer::squareRoot3dB);
    lowpass.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
    highpass.setType (juce::dsp::FirstOrderTPTFilterType::highpass);
}

bool ZvChorus::alreadyApplied (float value, float setting) const noexcept
{
    // applyParameters() after every change of a setting has given each glide the target it would
    // give it again, which leaves it as it is (setTargetValue returns at once on its own target,
    // the mixer compares the mix itself); not so a NaN, which never equals a target and restarts
    // its glide at every call.
    return targetsAreNumbers && sameBits (value, setting);
}

void ZvChorus::setRate (float hz)
{
    if (alreadyApplied (hz, rateHz))
        return;
    rateHz = hz;
    applyParameters();
}
void ZvChorus::setDepth (float value)
{
    lfoAmount = 0.98f * value + 0.01f;
    applyParameters();
}
void ZvChorus::setFeedback (float value)
{
    feedback = 0.9f * value * value;
    applyParameters();
}
void ZvChorus::setMix (float value)
{
    const auto m = juce::jlimit (0.0f, 0.5f, 0.5f * value);
    if (alreadyApplied (m, mix))
        return;
    mix = m;
    applyParameters();
}
void ZvChorus::setSpread (float value)
{
    lfo.setStereoOffset (0.5f * value);
}

void ZvChorus::setLowpass (float value)
{
    const auto hz = std::exp (std::log (800.0f) + value * (std::log (lowpassMaxHz) - std::log (800.0f)));
    lowpass.setCutoffFrequency (juce::jmin (hz, 0.49f * (float) sampleRate));
}

void ZvChorus::setHighpass (float value)
{
    const auto hz = std::exp (std::log (20.0f) + value * (std::log (1000.0f) - std::log (20.0f)));
    highpass.setCutoffFrequency (juce::jmin (hz, 0.49f * (float) sampleRate));
}

void ZvChorus::applyParameters()
{
    const auto increment = std::abs (rateHz) * lfo.inverseSampleRate, amount = lfoAmount * 0.99999f;
    const auto wet = juce::jlimit (0.0f, 1.0f, mix), fb = invertFeedback ? -feedback : feedback;
    targetsAreNumbers =
        ! (std::isnan (increment) || std::isnan (amount) || std::isnan (wet) || std::isnan (centreDelayMs) || std::isnan (fb));

    lfo.setRate (increment);
    lfoAmountSmoother.setTargetValue (amount);
    mixer.setWetMixProportion (wet);
    for (auto& s : centreDelaySmoothers)
        s.setTargetValue (centreDelayMs);
    for (auto& s : feedbackSmoothers)
        s.setTargetValue (fb);
}

void ZvChorus::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    lowpassMaxHz = juce::jmin (0.49f * (float) sampleRate, 20000.0f);
    samplesPerMs = (float) (sampleRate / 1000.0);

    lfo.prepare (spec);
    lfo.rateRampSeconds = 0.04f;
    lfo.rate.reset ((int) std::floor (lfo.sampleRate * 0.04f));

    highpass.prepare (spec);
    highpass.setCutoffFrequency (20.0f);
    lowpass.prepare (spec);
    lowpass.setCutoffFrequency (lowpassMaxHz);

    delayLine.prepare ((int) spec.numChannels, maxDelaySamples);
    mixer.prepare (spec);
    mixer.setDryBlock (
        juce::dsp::AudioBlock<float> (dryStorage, juce::jmax (1u, spec.numChannels), juce::jmax (1u, spec.maximumBlockSize)));

    feedbackSmoothers.resize (spec.numChannels);
    feedbackState.resize (spec.numChannels, 0.0f);
    lfoBuffer.setSize (2, (int) juce::jmax (1u, spec.maximumBlockSize), false, false, true);

    applyParameters();
    reset();
}

void ZvChorus::reset()
{
    delayLine.reset();
    resetSilent();
}

void ZvChorus::resetSilent()
{
    std::fill (feedbackState.begin(), feedbackState.end(), 0.0f);
    mixer.reset(); // its gains stand at their targets
    lfo.reset();

    const auto steps = (int) std::floor (sampleRate * 0.05);
    for (auto& s : centreDelaySmoothers)
        s.reset (steps);
    lfoAmountSmoother.reset (steps);
    for (auto& s : feedbackSmoothers)
        s.reset (steps);

    highpass.reset();
    lowpass.reset();
}

void ZvChorus::readChunk (const float* ringIn, int maskIn, int posIn, const float* delaysIn, float* outIn, int lenIn,
                          float longestIn) noexcept
{
    zvVectorCloned (
        [] (const float* ring, int mask, int pos, const float* delays, float* out, int len, float longest) ZV_LAMBDA_ALWAYS_INLINE
        {
            // Sample j of the chunk will be pushed at pos + 1 + j; its read is `delays[j]` behind that,
            // interpolated between the two slots around it.
            int j = 0;
#if defined(__SSE2__) || defined(_M_X64)
            // When no read of the chunk reaches across the ring's end, each one's two slots are
            // neighbours, four reads at a time with the arithmetic below.
            if (pos >= (int) longest && pos + len <= mask + 1)
                j = readUnwrappedFours (ring, pos, delays, out, len);
#else
            juce::ignoreUnused (longest);
#endif
            for (; j < len; ++j)
            {
                const auto p = pos + 1 + j;
                const auto delay = delays[j];
                const auto whole = (int) delay;
                const auto a = ring[(p - whole) & mask];
                out[j] = a + (delay - (float) whole) * (ring[(p - (whole + 1)) & mask] - a);
            }
        },
        ringIn, maskIn, posIn, delaysIn, outIn, lenIn, longestIn);
}

void ZvChorus::process (const juce::dsp::ProcessContextReplacing<float>& contextIn)
{
    zvVectorCloned (
        [this] (const juce::dsp::ProcessContextReplacing<float>& context) ZV_LAMBDA_ALWAYS_INLINE
        {
            const auto& input = context.getInputBlock();
            auto output = context.getOutputBlock();

            if (context.isBypassed)
            {
                if (input != output)
                    output.copyFrom (input);
                return;
            }

            const auto numChannels = juce::jmin (output.getNumChannels(), (size_t) 2, feedbackState.size());
            const auto n = (int) juce::jmin (output.getNumSamples(), (size_t) lfoBuffer.getNumSamples());
            if (numChannels == 0 || n <= 0)
                return;

            if (input != output)
                output.copyFrom (input);

            auto block = output.getSubsetChannelBlock (0, numChannels).getSubBlock (0, (size_t) n);
            mixer.pushDrySamples (block);

            if (numChannels == 2)
            {
                highThenLowPassStereo (highpass, lowpass, block.getChannelPointer (0), block.getChannelPointer (1), n);
                highpass.snapToZero();
                lowpass.snapToZero();
            }
            else
            {
                juce::dsp::ProcessContextReplacing<float> filterContext (block);
                highpass.process (filterContext);
                lowpass.process (filterContext);
            }

            juce::dsp::AudioBlock<float> lfoBlock (lfoBuffer);
            lfoBlock = lfoBlock.getSubBlock (0, (size_t) n);
            lfo.render (lfoBlock, n);

            auto* l0 = lfoBuffer.getWritePointer (0);
            auto* l1 = lfoBuffer.getWritePointer (1);
            for (size_t c = 0; c < numChannels; ++c)
                lfoShape.apply (lfoBuffer.getWritePointer ((int) c), n);

            scaleByGlidingAmount (lfoAmountSmoother, l0, l1, n);

            // Delays in samples; the block's shortest and longest decide whether the read's clamp can
            // bind at all (it cannot at the usual settings: 1..12 ms within a 5000-sample line).
            float shortest = delayLine.getMaximum(), longest = 0.0f;
            for (size_t c = 0; c < numChannels; ++c)
            {
                auto* l = lfoBuffer.getWritePointer ((int) c);
                auto& centre = centreDelaySmoothers[c];
                const auto depth = depthMs, perMs = samplesPerMs;
                if (centre.isSmoothing())
                {
                    for (int j = 0; j < n; ++j)
                        l[j] = juce::jmax (depth * l[j] + centre.getNextValue(), 1.0f) * perMs;
                }
                else
                {
                    const auto centreMs = centre.getTargetValue();
                    int j = 0;
#if JUCE_USE_SSE_INTRINSICS
                    // maxps (1, v) is jmax (v, 1), NaN included.
                    const auto vDepth = _mm_set1_ps (depth), vCentre = _mm_set1_ps (centreMs);
                    const auto vPerMs = _mm_set1_ps (perMs), one = _mm_set1_ps (1.0f);
                    for (; j + 4 <= n; j += 4)
                        _mm_storeu_ps (
                            l + j, _mm_mul_ps (_mm_max_ps (one, _mm_add_ps (_mm_mul_ps (vDepth, _mm_loadu_ps (l + j)), vCentre)), vPerMs));
#endif
                    for (; j < n; ++j)
                        l[j] = juce::jmax (depth * l[j] + centreMs, 1.0f) * perMs;
                }

                widenDelayRange (l, n, shortest, longest);
            }

            const auto clampFree = shortest >= 0.0f && longest <= delayLine.getMaximum();
            for (size_t c = 0; c < numChannels; ++c)
            {
                auto* d = block.getChannelPointer (c);
                const auto* delays = lfoBuffer.getReadPointer ((int) c);
                auto& fbSmoother = feedbackSmoothers[c];

                // A delay under one sample reads the sample it pushes: no chunk can go ahead of it.
                if (fbSmoother.isSmoothing() || ! clampFree || shortest < 1.0f)
                {
                    auto& fbState = feedbackState[c];
                    for (int j = 0; j < n; ++j)
                    {
                        const auto x = d[j];
                        delayLine.push ((int) c, x - fbState);
                        const auto y = delayLine.read ((int) c, delays[j]);
                        d[j] = (1.15f * y + 0.15f * x) * 1.3f;
                        fbState = fbSmoother.getNextValue() * y;
                    }
                    continue;
                }

                // RingDelay's push and read with the position in a register and no clamp, a chunk at a
                // time: no delay is shorter than `chunk` samples, so a chunk's reads reach only samples
                // pushed before it and can all be made before its pushes. Each sample's operations are
                // those of a push then a read per sample, so the bits are the same.
                auto* ring = delayLine.channelRing ((int) c);
                const auto mask = delayLine.getMask();
                const auto k = fbSmoother.getTargetValue();
                const auto chunk = juce::jmin (maxChunk, (int) shortest);
                auto pos = delayLine.position ((int) c);
                auto fbState = feedbackState[c];

                float y[maxChunk], pushed[maxChunk];
                for (int start = 0; start < n; start += chunk)
                {
                    const auto len = juce::jmin (chunk, n - start);
                    auto* x = d + start;
                    readChunk (ring, mask, pos, delays + start, y, len, longest);

                    pushed[0] = x[0] - fbState;
                    for (int j = 1; j < len; ++j)
                        pushed[j] = x[j] - k * y[j - 1];
                    const auto first = (pos + 1) & mask;
                    const auto untilWrap = juce::jmin (len, mask + 1 - first);
                    std::copy (pushed, pushed + untilWrap, ring + first);
                    std::copy (pushed + untilWrap, pushed + len, ring);

                    for (int j = 0; j < len; ++j)
                        x[j] = (1.15f * y[j] + 0.15f * x[j]) * 1.3f;

                    pos = (pos + len) & mask;
                    fbState = k * y[len - 1];
                }
                delayLine.position ((int) c) = pos;
                feedbackState[c] = fbState;
            }

            // The blend's gain of 1.3 is taken in the loops above, sample by sample as a pass over
            // the block would.
            mixer.mixWetSamples (block);
        },
        contextIn);
}

void ZvChorus::advanceSilent (int numSamples, int channels) noexcept
{
    // process() less the samples: the filters, the line and the blend turn +0 into +0 and the
    // line takes +0 where +0 stands; the feedback state becomes the feedback gain times +0.
    const auto numChannels = juce::jmin ((size_t) channels, (size_t) 2, feedbackState.size());
    const auto n = (int) juce::jmin ((size_t) juce::jmax (0, numSamples), (size_t) lfoBuffer.getNumSamples());
    if (numChannels == 0 || n <= 0)
        return;

    mixer.pushAndMixSilence (numChannels, (size_t) n);

    lfo.advance (n, lfoBuffer.getNumChannels());
    advanceGlide (lfoAmountSmoother, n);
    for (size_t c = 0; c < numChannels; ++c)
    {
        advanceGlide (centreDelaySmoothers[c], n);
        advanceGlide (feedbackSmoothers[c], n);
        feedbackState[c] = feedbackSmoothers[c].getCurrentValue() * 0.0f;
        delayLine.position ((int) c) = (delayLine.position ((int) c) + n) & delayLine.getMask();
    }
}

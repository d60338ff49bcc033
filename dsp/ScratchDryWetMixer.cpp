#include "ScratchDryWetMixer.h"
#include "dsp/SpanOps.h"
#include "dsp/VectorClones.h"

ScratchDryWetMixer::ScratchDryWetMixer (int maximumWetLatencyIn) : maximumWetLatency (juce::jmax (0, maximumWetLatencyIn))
{
    setDryDelay (0.0f);
    update();
    reset();
}

void ScratchDryWetMixer::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    if (maximumWetLatency > 0)
    {
        // Reads reach maximumWetLatency + 1 samples back.
        dryRingChannels = (size_t) juce::jmax (1u, spec.numChannels);
        const auto size = juce::nextPowerOfTwo (maximumWetLatency + 2);
        dryRingMask = size - 1;
        dryRing.calloc (dryRingChannels * (size_t) size);
        dryRingPosition.calloc (dryRingChannels);
        dryAllPassState.calloc (dryRingChannels);
    }
    update();
    reset();
}

void ScratchDryWetMixer::setDryDelay (float samples) noexcept
{
    dryDelay = juce::jlimit (0.0f, (float) maximumWetLatency, samples);
    dryDelayWhole = (int) std::floor (dryDelay);
    dryDelayFraction = dryDelay - (float) dryDelayWhole;
    if (dryDelayFraction < 0.618f && dryDelayWhole >= 1)
    {
        ++dryDelayFraction;
        --dryDelayWhole;
    }
    dryAlpha = (1.0f - dryDelayFraction) / (1.0f + dryDelayFraction);
}

void ScratchDryWetMixer::keepDryHistory (size_t channel, const float* src, size_t n) noexcept
{
    // The ring's write as in delayDry: the last (at most ring size) samples at their positions,
    // sample i of the block at slot position + 1 + i, as two contiguous copies.
    auto* ring = dryRing.get() + channel * (size_t) (dryRingMask + 1);
    const auto position = dryRingPosition[channel];
    const auto mask = dryRingMask;
    const auto size = (size_t) mask + 1;
    const auto count = juce::jmin (n, size);
    const auto* from = src + (n - count);
    const auto first = (size_t) ((position + 1 + (int) (n - count)) & mask);
    const auto run = juce::jmin (count, size - first);
    std::copy (from, from + run, ring + first);
    std::copy (from + run, from + count, ring);
    dryRingPosition[channel] = (position + (int) n) & mask;
}

void ScratchDryWetMixer::rebuildAllPassState (size_t channel) noexcept
{
    // The all-pass forgets its past by a factor |alpha| <= 0.24 per sample, so running it over
    // the ring's span from zero ends on the state that the skipped samples would have left.
    const auto* ring = dryRing.get() + channel * (size_t) (dryRingMask + 1);
    const auto size = dryRingMask + 1;
    const auto position = dryRingPosition[channel];
    float v = 0.0f;
    for (int back = size - 2 - dryDelayWhole; back >= 0; --back)
    {
        const auto at = position - back;
        v = ring[(at - dryDelayWhole - 1) & dryRingMask] + dryAlpha * (ring[(at - dryDelayWhole) & dryRingMask] - v);
    }
    dryAllPassState[channel] = v;
}

void ScratchDryWetMixer::delayDry (size_t channel, const float* src, float* dst, size_t n) noexcept
{
    if (channel >= dryRingChannels)
    {
        std::copy (src, src + n, dst);
        return;
    }

    if (dryDelayFraction == 0.0f)
    {
        // No delay (a whole delay of 1 or more reads through the all-pass with a fraction of 1):
        // the dry samples pass as they are, and the ring keeps them for a later delay.
        std::copy (src, src + n, dst);
        keepDryHistory (channel, src, n);
        if (n > 0)
            dryAllPassState[channel] = src[n - 1];
        return;
    }

    // v = x[t - whole - 1] + alpha (x[t - whole] - v): the first samples read the ring, the rest
    // the block itself; the ring then takes the block's last samples.
    const auto* ring = dryRing.get() + channel * (size_t) (dryRingMask + 1);
    const auto position = dryRingPosition[channel];
    const auto mask = dryRingMask;
    const auto whole = (size_t) dryDelayWhole;
    const auto alpha = dryAlpha;
    const auto at = [&] (size_t i) noexcept
    {
        // input sample i - back of this block (back 0..whole+1), from the block or the ring
        return [=] (size_t back) noexcept { return i >= back ? src[i - back] : ring[(position + 1 + (int) i - (int) back) & mask]; };
    };
    auto v = dryAllPassState[channel];
    const auto head = juce::jmin (n, whole + 1);
    for (size_t i = 0; i < head; ++i)
    {
        const auto x = at (i);
        v = x (whole + 1) + alpha * (x (whole) - v);
        dst[i] = v;
    }
    for (size_t i = head; i < n; ++i)
    {
        v = src[i - whole - 1] + alpha * (src[i - whole] - v);
        dst[i] = v;
    }
    dryAllPassState[channel] = v;
    keepDryHistory (channel, src, n);
}

void ScratchDryWetMixer::skipDrySamples (const juce::dsp::AudioBlock<const float>& drySamples) noexcept
{
    if (fifoSize == 0 || maximumWetLatency == 0)
        return;

    clear = clear && drySamples.getNumSamples() == 0;

    // As many samples as pushDrySamples() would take in, so that the dry history is the same.
    const auto numChannels = juce::jmin (drySamples.getNumChannels(), dryBlock.getNumChannels(), dryRingChannels);
    const auto n = (size_t) juce::jmin ((juce::uint64) drySamples.getNumSamples(), fifoSize - storedCount);
    for (size_t c = 0; c < numChannels; ++c)
    {
        const auto* src = drySamples.getChannelPointer (c);
        keepDryHistory (c, src, n);
        if (dryDelayFraction == 0.0f && n > 0)
            dryAllPassState[c] = src[n - 1];
    }
    if (dryDelayFraction != 0.0f && n > 0)
        allPassStateStale = true;
}

void ScratchDryWetMixer::update()
{
    const double m = (double) mix;
    double dry, wet;

    switch (rule)
    {
        case balanced:
            dry = 2.0 * juce::jmin (0.5, 1.0 - m);
            wet = 2.0 * juce::jmin (0.5, m);
            break;
        case linear:
            dry = 1.0 - m;
            wet = m;
            break;
        case sin3dB:
            dry = std::sin (0.5 * juce::MathConstants<double>::pi * (1.0 - m));
            wet = std::sin (0.5 * juce::MathConstants<double>::pi * m);
            break;
        case sin4p5dB:
            dry = std::pow (std::sin (0.5 * juce::MathConstants<double>::pi * (1.0 - m)), 1.5);
            wet = std::pow (std::sin (0.5 * juce::MathConstants<double>::pi * m), 1.5);
            break;
        case sin6dB:
            dry = std::pow (std::sin (0.5 * juce::MathConstants<double>::pi * (1.0 - m)), 2.0);
            wet = std::pow (std::sin (0.5 * juce::MathConstants<double>::pi * m), 2.0);
            break;
        case squareRoot3dB:
            dry = std::sqrt (1.0 - m);
            wet = std::sqrt (m);
            break;
        case squareRoot4p5dB:
            dry = std::pow (std::sqrt (1.0 - m), 1.5);
            wet = std::pow (std::sqrt (m), 1.5);
            break;
        default:
            dry = juce::jmin (0.5, 1.0 - m);
            wet = juce::jmin (0.5, m);
            break;
    }

    dryVolume.setTargetValue ((float) dry);
    wetVolume.setTargetValue ((float) wet);
}

void ScratchDryWetMixer::reset()
{
    rampLength = (int) std::floor (rampSeconds * sampleRate);
    dryVolume.reset (rampLength);
    wetVolume.reset (rampLength);
    if (dryRing != nullptr)
    {
        std::fill (dryRing.get(), dryRing.get() + dryRingChannels * (size_t) (dryRingMask + 1), 0.0f);
        std::fill (dryRingPosition.get(), dryRingPosition.get() + dryRingChannels, 0);
        std::fill (dryAllPassState.get(), dryAllPassState.get() + dryRingChannels, 0.0f);
    }
    allPassStateStale = false;
    clear = true;
    readIndex = 0;
    storedCount = 0;
}

void ScratchDryWetMixer::pushAndMixSilence (size_t numChannels, size_t numSamples) noexcept
{
    jassert (clear);
    const auto steady = ! wetVolume.isSmoothing() && ! dryVolume.isSmoothing();
    if (fifoSize == 0)
    {
        wetVolume.advance (numSamples);
        return;
    }

    // The push: a ring of +0 and an all-pass state of +0 (a rebuilt one as well) stay as they
    // are; only the write positions move.
    allPassStateStale = false;
    const auto pushed = (size_t) juce::jmin ((juce::uint64) numSamples, fifoSize - storedCount);
    if (maximumWetLatency > 0)
        for (size_t c = 0; c < juce::jmin (numChannels, dryBlock.getNumChannels(), dryRingChannels); ++c)
            dryRingPosition[c] = (dryRingPosition[c] + (int) pushed) & dryRingMask;
    storedCount += pushed;

    // The mix: +0 times a gain of 0 or more, plus +0, is +0.
    const auto toRead = juce::jmin ((juce::uint64) numSamples, storedCount);
    if (! steady)
    {
        wetVolume.advance (numSamples);
        dryVolume.advance ((size_t) toRead);
    }
    storedCount -= toRead;
    // As mixWetSamples: an emptied FIFO starts again at the front. readIndex and toRead are each
    // below the size (or equal to it), so one wrap at most.
    const auto next = readIndex + toRead;
    readIndex = storedCount == 0 ? 0 : next >= fifoSize ? next - fifoSize : next;
}

void ScratchDryWetMixer::skipSilence (size_t numChannels, size_t numSamples) noexcept
{
    jassert (clear);
    if (fifoSize == 0 || maximumWetLatency == 0)
        return;

    const auto n = (size_t) juce::jmin ((juce::uint64) numSamples, fifoSize - storedCount);
    for (size_t c = 0; c < juce::jmin (numChannels, dryBlock.getNumChannels(), dryRingChannels); ++c)
        dryRingPosition[c] = (dryRingPosition[c] + (int) n) & dryRingMask;
    if (dryDelayFraction != 0.0f && n > 0)
        allPassStateStale = true;
}

void ScratchDryWetMixer::setDryBlock (juce::dsp::AudioBlock<float> block)
{
    dryBlock = block;
    fifoSize = (juce::uint64) block.getNumSamples();
    readIndex = 0;
    storedCount = 0;
}

void ScratchDryWetMixer::pushDrySamples (const juce::dsp::AudioBlock<const float>& drySamplesIn)
{
    zvVectorCloned (
        [this] (const juce::dsp::AudioBlock<const float>& drySamples) ZV_LAMBDA_ALWAYS_INLINE
        {
            const auto size = fifoSize;
            if (size == 0)
                return;

            clear = clear && (drySamples.getNumSamples() == 0 || maximumWetLatency == 0);
            if (allPassStateStale)
            {
                for (size_t c = 0; c < dryRingChannels; ++c)
                    rebuildAllPassState (c);
                allPassStateStale = false;
            }

            const auto numChannels = juce::jmin (drySamples.getNumChannels(), dryBlock.getNumChannels());
            const auto toWrite = juce::jmin ((juce::uint64) drySamples.getNumSamples(), size - storedCount);
            // readIndex is below the size and storedCount at most the size: one wrap at most.
            auto writePos = readIndex + storedCount;
            if (writePos >= size)
                writePos -= size;
            storedCount += toWrite;

            for (juce::uint64 offset = 0; offset < toWrite;)
            {
                const auto run = juce::jmin (toWrite - offset, size - writePos);

                for (size_t c = 0; c < numChannels; ++c)
                {
                    const auto* src = drySamples.getChannelPointer (c) + offset;
                    auto* dst = dryBlock.getChannelPointer (c) + writePos;

                    if (maximumWetLatency == 0)
                        std::copy (src, src + run, dst);
                    else
                        delayDry (c, src, dst, (size_t) run);
                }

                offset += run;
                writePos = writePos + run == size ? 0 : writePos + run;
            }
        },
        drySamplesIn);
}

namespace scratch_dry_wet_mixer
{
/** out[i] = out[i] * wetGain + dry[i] * dryGain over spans that do not overlap (the dry samples
    wait in the lent block, never in the wet one), so the loop needs no check for overlap. */
static ZV_ALWAYS_INLINE void mixSteady (float* __restrict out, const float* __restrict dry, float wetGain, float dryGain, size_t n) noexcept
{
    for (size_t i = 0; i < n; ++i)
        out[i] = out[i] * wetGain + dry[i] * dryGain;
}
}

void ScratchDryWetMixer::mixWetSamples (juce::dsp::AudioBlock<float> inOutBlockIn)
{
    zvVectorCloned (
        [this] (juce::dsp::AudioBlock<float> inOutBlock) ZV_LAMBDA_ALWAYS_INLINE
        {
            const auto steady = ! wetVolume.isSmoothing() && ! dryVolume.isSmoothing();
            const auto size = fifoSize;
            if (! steady || size == 0)
                wetVolume.applyTo (inOutBlock);

            if (size == 0)
                return;

            const auto numChannels = juce::jmin (inOutBlock.getNumChannels(), dryBlock.getNumChannels());
            const auto toRead = juce::jmin ((juce::uint64) inOutBlock.getNumSamples(), storedCount);
            const auto wetGain = wetVolume.getTargetValue(), dryGain = dryVolume.getTargetValue();

            if (steady)
            {
                // Without ramps in one pass: out * wet + dry * dry gain, the products and the sum of the
                // multiply-then-add below. Channels without dry samples and samples past them only scale.
                const auto length = (int) inOutBlock.getNumSamples();
                for (auto c = numChannels; c < inOutBlock.getNumChannels(); ++c)
                    spanops::multiply (inOutBlock.getChannelPointer (c), wetGain, length);
                if (toRead < inOutBlock.getNumSamples())
                    for (size_t c = 0; c < numChannels; ++c)
                        spanops::multiply (inOutBlock.getChannelPointer (c) + toRead, wetGain, length - (int) toRead);
            }

            auto position = readIndex;
            for (juce::uint64 offset = 0; offset < toRead;)
            {
                const auto run = juce::jmin (toRead - offset, size - position);
                if (steady)
                {
                    for (size_t c = 0; c < numChannels; ++c)
                        scratch_dry_wet_mixer::mixSteady (inOutBlock.getChannelPointer (c) + offset,
                                                          dryBlock.getChannelPointer (c) + position, wetGain, dryGain, (size_t) run);
                }
                else
                {
                    auto dry = dryBlock.getSubsetChannelBlock (0, numChannels).getSubBlock ((size_t) position, (size_t) run);
                    dryVolume.applyTo (dry);
                    inOutBlock.getSubsetChannelBlock (0, numChannels).getSubBlock ((size_t) offset, (size_t) run).add (dry);
                }

                offset += run;
                position = position + run == size ? 0 : position + run;
            }

            // An emptied FIFO starts again at the front of the lent block (no stored sample moves),
            // so that the next push and mix are one run each.
            storedCount -= toRead;
            readIndex = storedCount == 0 ? 0 : position;
        },
        inOutBlockIn);
}

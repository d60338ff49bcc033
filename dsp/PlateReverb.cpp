#include "dsp/PlateReverb.h"
#include "dsp/CurveFilterHelpers.h"
#include "dsp/SendDelayBlocks.h"
#include "dsp/TempoLfo.h"

#include <cmath>
#include <initializer_list>

namespace
{
    // A first-order TPT low-pass is stable only below Nyquist; every fixed or mapped cut-off of
    // the reverb is kept below 0.49 of the sample rate so that low host rates stay finite.
    float safeCutoff (float hz, float sampleRate) noexcept
    {
        return juce::jlimit (1.0f, 0.49f * sampleRate, hz);
    }
}

//==============================================================================
APF_For_Reverb::APF_For_Reverb()
{
    resize();
}

void APF_For_Reverb::resize()
{
    length = juce::jmax (1, (int) (delayTime * sampleRate));
    mask = juce::nextPowerOfTwo (length + 1) - 1;
    data.calloc ((size_t) mask + 1);
    position = 0;
}

void APF_For_Reverb::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto rate = (float) spec.sampleRate;
    if (rate != sampleRate || (int) (delayTime * rate) != length)
    {
        sampleRate = rate;
        resize();
    }
    reset();
}

void APF_For_Reverb::reset()
{
    std::fill (data.get(), data.get() + mask + 1, 0.0f);
    position = 0;
}

void APF_For_Reverb::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    if (context.isBypassed || block.getNumChannels() == 0)
        return;

    processBlock (block.getChannelPointer (0), (int) block.getNumSamples());
}

void APF_For_Reverb::processBlock (float* samples, int n) noexcept
{
    const auto size = mask + 1;
    const auto g = gain;
    for (int done = 0; done < n;)
    {
        // A run wraps neither the read nor the write position and stays within one delay
        // length, so its writes never reach its reads.
        const auto writeAt = (position + 1) & mask;
        const auto readAt = (writeAt - length) & mask;
        const auto run = juce::jmin (n - done, length, juce::jmin (size - writeAt, size - readAt));
        const float* __restrict u = data.get() + readAt;
        float* __restrict w = data.get() + writeAt;
        float* __restrict x = samples + done;
        for (int i = 0; i < run; ++i)
        {
            const auto wi = x[i] - g * u[i];
            w[i] = wi;
            x[i] = g * wi + u[i];
        }
        position = (position + run) & mask;
        done += run;
    }
}

//==============================================================================
ModulatedAPF_For_Reverb::ModulatedAPF_For_Reverb()
    : modulationTable ([] (float x)
                       {
                           return 0.46f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * x)
                                        + 0.04f * std::cos (2.0f * juce::MathConstants<float>::twoPi * x);
                       },
                       0.0f, 1.0f, 128)
{
    resize();
}

void ModulatedAPF_For_Reverb::resize()
{
    const auto r = juce::jmax (sampleRate, 1000.0f);
    length = juce::jmax (1, (int) (r * delayTime));
    excursion = 16.0f / r;
    baseTime = delayTime - 16.0f / r;
    // Two spare samples: the read at `whole + 1` never reaches past the ring.
    ringSize = length + 2;
    mask = juce::nextPowerOfTwo (ringSize) - 1;
    data.calloc ((size_t) mask + 1);
    writePosition = 0;
}

void ModulatedAPF_For_Reverb::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto rate = (float) spec.sampleRate;
    if (rate != sampleRate || (int) (juce::jmax (rate, 1000.0f) * delayTime) != length)
    {
        sampleRate = rate;
        lfoIncrement = 0.1f / juce::jmax (rate, 1.0f);
        resize();
    }
    reset();
}

void ModulatedAPF_For_Reverb::reset()
{
    std::fill (data.get(), data.get() + mask + 1, 0.0f);
    lfoPhase = 0.0f;
    updateCounter = 0;
}

void ModulatedAPF_For_Reverb::updateReadPosition() noexcept
{
    updateCounter = 64;
    lastModulation = modulationTable.processSample (lfoPhase);
    const auto d = (lastModulation * excursion + baseTime) * sampleRate;
    const auto fl = std::floor (d);
    whole = juce::jlimit (1, ringSize - 1, (int) fl);
    fraction = juce::jmin (d - fl, 1.0f);
}

float ModulatedAPF_For_Reverb::processSample (float x) noexcept
{
    advancePhase();
    if (--updateCounter <= 0)
        updateReadPosition();

    const auto a = data[(writePosition - whole) & mask];
    const auto b = data[(writePosition - whole - 1) & mask];
    const auto v = a + fraction * (b - a);
    const auto w = x + gain * v;
    data[writePosition] = w;
    writePosition = (writePosition + 1) & mask;
    return v - gain * w;
}

void ModulatedAPF_For_Reverb::processBlock (float* samples, int n) noexcept
{
    const auto size = mask + 1;
    const auto g = gain;
    for (int done = 0; done < n;)
    {
        advancePhase();
        if (--updateCounter <= 0)
            updateReadPosition();

        // This sample and the ones before the next move of the read position share it.
        const auto span = juce::jmin (updateCounter, n - done);
        for (int i = 1; i < span; ++i)
            advancePhase();
        updateCounter -= span - 1;

        const auto f = fraction;
        for (int end = done + span; done < end;)
        {
            // A run wraps none of the three positions; it is shorter than the delay (at most
            // 64 samples), so its writes never reach its reads.
            const auto readA = (writePosition - whole) & mask;
            const auto readB = (writePosition - whole - 1) & mask;
            const auto run = juce::jmin (end - done, whole, juce::jmin (size - writePosition, size - readA, size - readB));
            const float* __restrict a = data.get() + readA;
            const float* __restrict b = data.get() + readB;
            float* __restrict w = data.get() + writePosition;
            float* __restrict x = samples + done;
            for (int i = 0; i < run; ++i)
            {
                const auto v = a[i] + f * (b[i] - a[i]);
                const auto wi = x[i] + g * v;
                w[i] = wi;
                x[i] = v - g * wi;
            }
            writePosition = (writePosition + run) & mask;
            done += run;
        }
    }
}

void ModulatedAPF_For_Reverb::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    if (context.isBypassed || block.getNumChannels() == 0)
        return;

    processBlock (block.getChannelPointer (0), (int) block.getNumSamples());
}

//==============================================================================
void ZvNoFbMtapDelay::setup (int newLength, int t0, int t1, int t2, int t3, int ahead)
{
    length = juce::jmax (1, newLength);
    ringSize = length + 1;
    mask = juce::nextPowerOfTwo (ringSize + juce::jmax (0, ahead)) - 1;
    data.calloc ((size_t) mask + 1);
    writePosition = 0;
    pending = 0;
    taps[0] = t0; taps[1] = t1; taps[2] = t2; taps[3] = t3;
}

void ZvNoFbMtapDelay::reset()
{
    if (data != nullptr)
        std::fill (data.get(), data.get() + mask + 1, 0.0f);
}

void ZvModMtapDelay::setup (int newLength, int t0, int t1, int t2, int t3, float depthFactor, int ahead)
{
    ZvNoFbMtapDelay::setup (newLength, t0, t1, t2, t3, ahead);
    const int t[4] { t0, t1, t2, t3 };
    for (int i = 0; i < 4; ++i)
    {
        tapPositions[i] = (float) t[i];
        depths[i] = (float) length * depthFactor;
    }
}

//==============================================================================
DattoroDiffuser::DattoroDiffuser()
{
    stage1.setGain (0.75f);
    stage2.setGain (0.75f);
    stage3.setGain (0.625f);
    stage4.setGain (0.625f);
    bandLimiter.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
    preDelay.setCurrentAndTargetValue (0.0f);
}

int DattoroDiffuser::getStageLength (int stage) const noexcept
{
    switch (stage)
    {
        case 1:  return stage1.getDelayLength();
        case 2:  return stage2.getDelayLength();
        case 3:  return stage3.getDelayLength();
        default: return stage4.getDelayLength();
    }
}

void DattoroDiffuser::prepare (const juce::dsp::ProcessSpec& spec)
{
    const juce::dsp::ProcessSpec mono { spec.sampleRate, spec.maximumBlockSize, 1 };
    const auto r = (float) spec.sampleRate;
    sampleRate = r;

    bandLimiter.prepare (mono);
    bandLimiter.setCutoffFrequency (safeCutoff (12000.0f, r));

    stage1.setDelayTime (139.0f / r);
    stage2.setDelayTime (107.0f / r);
    stage3.setDelayTime (379.0f / r);
    stage4.setDelayTime (277.0f / r);
    stage1.prepare (mono);
    stage2.prepare (mono);
    stage3.prepare (mono);
    stage4.prepare (mono);

    preDelayLine.prepare (1, juce::jmax (4, (int) (0.52f * r)));
    prepared = true;

    reset();
}

float DattoroDiffuser::preDelayInSamples (float setting) const noexcept
{
    return exponentialCurve20f (setting) * 0.5f * sampleRate;
}

void DattoroDiffuser::reset()
{
    bandLimiter.reset();
    stage1.reset();
    stage2.reset();
    stage3.reset();
    stage4.reset();

    // After a reset the pre-delay sits at the stored setting at once, so that an unchanged
    // setting keeps its time across transport restarts and re-prepares.
    preDelay.reset ((int) std::floor (sampleRate * 0.03f));
    preDelay.setCurrentAndTargetValue (preDelayInSamples (preDelaySetting));
}

void DattoroDiffuser::setPreDelay (float x)
{
    if (x == preDelaySetting)
        return;

    preDelaySetting = x;
    preDelay.setTargetValue (preDelayInSamples (x));
}

void DattoroDiffuser::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    const auto numChannels = block.getNumChannels();
    const auto n = block.getNumSamples();

    if (context.isBypassed || numChannels == 0 || ! prepared)
        return;

    auto* d = block.getChannelPointer (0);

    if (numChannels >= 2)
    {
        juce::FloatVectorOperations::add (d, block.getChannelPointer (1), (int) n);
        juce::FloatVectorOperations::multiply (d, 0.707f, (int) n);
    }

    if (! preDelay.isSmoothing())
    {
        const auto delay = preDelay.getTargetValue();
        for (size_t i = 0; i < n; ++i)
        {
            preDelayLine.push (0, d[i]);
            d[i] = preDelayLine.read (0, delay);
        }
    }
    else
    {
        for (size_t i = 0; i < n; ++i)
        {
            preDelayLine.push (0, d[i]);
            d[i] = preDelayLine.read (0, preDelay.getNextValue());
        }
    }

    for (size_t i = 0; i < n; ++i)
        d[i] = bandLimiter.processSample (0, d[i]);
    for (auto* stage : { &stage1, &stage2, &stage3, &stage4 })
        stage->processBlock (d, (int) n);

    if (numChannels >= 2)
        juce::FloatVectorOperations::copy (block.getChannelPointer (1), d, (int) n);
}

//==============================================================================
DattoroTank::DattoroTank()
    : modulationTable ([] (float x) { return std::abs (std::cos (juce::MathConstants<float>::pi * x)); },
                       0.0f, 1.0f, 128)
{
    allPassLeft.setGain (0.51f);
    allPassRight.setGain (0.51f);
    modAllPassLeft.setGain (0.7f);
    modAllPassRight.setGain (0.7f);
    damping.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);

    decay.setCurrentAndTargetValue (0.7421f);
    dampingAmount.setCurrentAndTargetValue (0.5f);
    modulationRate.setCurrentAndTargetValue (0.5f);
    modulationDepth.setCurrentAndTargetValue (0.1f);
}

float DattoroTank::getDampingTop() const noexcept
{
    return juce::jmin (0.49f * (float) spec.sampleRate, 14000.0f);
}

void DattoroTank::updateDampingCutoff (float s) noexcept
{
    const auto top = getDampingTop();
    damping.setCutoffFrequency (safeCutoff (2000.0f + s * (top - 2000.0f), (float) spec.sampleRate));
}

void DattoroTank::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const auto r = (float) spec.sampleRate;
    const auto maxBlock = juce::jmax ((size_t) 1, (size_t) spec.maximumBlockSize);

    modulationBlock = juce::dsp::AudioBlock<float> (modulationStorage, 2, maxBlock);
    modulationBlock.clear();

    const auto rampRate = juce::jmax (r, 1000.0f);
    for (auto* ramp : { &ramp1, &ramp2 })
    {
        ramp->setSampleRate (rampRate, (int) std::floor (0.005f * rampRate));
        ramp->phase = 0.0f;
        ramp->offset = 0.375f;
        ramp->countdown = 0;
    }
    ramp1.increment = ramp1.targetIncrement = 1.08f * ramp1.incrementScale;
    ramp2.increment = ramp2.targetIncrement = 0.73f * ramp2.incrementScale;

    const juce::dsp::ProcessSpec mono { spec.sampleRate, spec.maximumBlockSize, 1 };
    modAllPassLeft.setDelayTime (683.0f / r);
    modAllPassRight.setDelayTime (929.0f / r);
    modAllPassLeft.prepare (mono);
    modAllPassRight.prepare (mono);
    allPassLeft.setDelayTime (1801.0f / r);
    allPassRight.setDelayTime (2657.0f / r);
    allPassLeft.prepare (mono);
    allPassRight.prepare (mono);

    lineA.setup (4451, 4451, 353, 3623, 1987, piece);
    lineB.setup (4217, 4217, 263, 2971, 2111, piece);
    lineC.setup (3719, 3719, 1063, 2671, 0, 0.03f, piece);
    lineD.setup (3163, 3163, 127, 1997, 0, 0.03f, piece);

    damping.prepare ({ spec.sampleRate, spec.maximumBlockSize, juce::jmax (2u, spec.numChannels) });

    decay.reset ((int) std::floor (0.0007f * r));
    dampingAmount.reset ((int) std::floor (0.0004f * r));
    modulationRate.reset ((int) std::floor (0.0005f * r));
    modulationDepth.reset ((int) std::floor (0.005f * r));

    // The damping filter follows the present setting at once (also after a re-prepare, when
    // the smoother already sits at its target and would never recompute it).
    updateDampingCutoff (dampingAmount.getTargetValue());

    reset();
}

void DattoroTank::reset()
{
    crossFeedLeft = crossFeedRight = 0.0f;
    allPassLeft.reset();
    allPassRight.reset();
    modAllPassLeft.reset();
    modAllPassRight.reset();
    lineA.reset();
    lineB.reset();
    lineC.reset();
    lineD.reset();
    damping.reset();
}

void DattoroTank::setDamping (float x)
{
    dampingAmount.setTargetValue ((zvFastExp (std::log (8.0f) * (1.0f - x)) - 1.0f) / 7.0f);
}

void DattoroTank::setDecay (float x)
{
    decay.setTargetValue (std::pow (x, 0.4f) * 0.8895f + 0.11f);
}

void DattoroTank::setModulation (float rateHz, float depth)
{
    modulationRate.setTargetValue (rateHz);
    modulationDepth.setTargetValue (depth);
}

void DattoroTank::restartModulation() noexcept
{
    ramp1.restart();
    ramp2.restart();
}

void DattoroTank::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    if (context.isBypassed || block.getNumChannels() != 2 || modulationBlock.getNumChannels() != 2)
        return;

    const auto n = (int) juce::jmin (block.getNumSamples(), modulationBlock.getNumSamples());
    if (n <= 0)
        return;

    if (dampingAmount.isSmoothing())
        updateDampingCutoff (dampingAmount.getNextValue());

    const auto q = modulationRate.getNextValue();
    ramp1.setRate (q);
    ramp2.setRate (0.7f * q);

    auto* m1 = modulationBlock.getChannelPointer (0);
    auto* m2 = modulationBlock.getChannelPointer (1);
    ramp1.fillBlock (modulationBlock.getSingleChannelBlock (0), n);
    ramp2.fillBlock (modulationBlock.getSingleChannelBlock (1), n);

    for (int i = 0; i < n; ++i)
    {
        m1[i] = modulationTable.processSample (m1[i]);
        m2[i] = modulationTable.processSample (m2[i]);
    }
    scaleByGlidingAmount (modulationDepth, m1, m2, n);

    const auto k = decay.getNextValue();
    const auto depthC = lineC.getDepth (0);
    const auto depthD = lineD.getDepth (0);

    auto* left = block.getChannelPointer (0);
    auto* right = block.getChannelPointer (1);

    // Per sample the loop reads each line before writing it. Every read that feeds the loop
    // back (the cross feeds from lines C and D, the damped taps of lines A and B, the all-pass
    // rings) reaches further back than a piece is long, so over a piece each stage can run to
    // its end before the next: the arithmetic and its order per sample stay those of the
    // sample-by-sample loop.
    for (int start = 0; start < n; start += piece)
    {
        const auto len = juce::jmin (piece, n - start);
        auto* l = left + start;
        auto* r = right + start;
        const auto* mc = m1 + start;
        const auto* md = m2 + start;

        // The cross feeds: the first from the last piece, the others from this piece's reads.
        for (int i = 0; i < len; ++i)
        {
            const auto c0 = lineC.readAtAhead (i, 3719.0f - depthC * mc[i]);
            const auto d0 = lineD.readAtAhead (i, 3163.0f - depthD * md[i]);
            feedA[i] = l[i] + crossFeedLeft;
            feedB[i] = r[i] + crossFeedRight;
            crossFeedRight = k * c0;
            crossFeedLeft = k * d0;
        }

        modAllPassLeft.processBlock (feedA, len);
        modAllPassRight.processBlock (feedB, len);
        lineA.writeBlock (feedA, len);
        lineB.writeBlock (feedB, len);

        for (int i = 0; i < len; ++i)
        {
            lineInA[i] = k * damping.processSample (0, lineA.readFixedTapAhead (i, 4451));
            lineInB[i] = k * damping.processSample (1, lineB.readFixedTapAhead (i, 4217));
        }
        allPassLeft.processBlock (lineInA, len);
        allPassRight.processBlock (lineInB, len);
        lineC.writeBlock (lineInA, len);
        lineD.writeBlock (lineInB, len);

        for (int i = 0; i < len; ++i)
        {
            const auto a1 = lineA.readFixedTapAhead (i, 353), a2 = lineA.readFixedTapAhead (i, 3623), a3 = lineA.readFixedTapAhead (i, 1987);
            const auto b1 = lineB.readFixedTapAhead (i, 263), b2 = lineB.readFixedTapAhead (i, 2971), b3 = lineB.readFixedTapAhead (i, 2111);
            const auto shiftC = depthC * mc[i];
            const auto c1 = lineC.readAtAhead (i, 1063.0f - shiftC);
            const auto c2 = lineC.readAtAhead (i, 2671.0f - shiftC);
            const auto shiftD = depthD * md[i];
            const auto d1 = lineD.readAtAhead (i, 127.0f - shiftD);
            const auto d2 = lineD.readAtAhead (i, 1997.0f - shiftD);
            l[i] = 0.6f * (b1 + b2 + d2 - a3 - c1);
            r[i] = 0.6f * (a1 + a2 + c2 - b3 - d1);
        }

        for (auto* line : std::initializer_list<ZvNoFbMtapDelay*> { &lineA, &lineB, &lineC, &lineD })
            line->finishBlock();
    }

    if (std::abs (crossFeedLeft) <= 1.0e-8f)  crossFeedLeft = 0.0f;
    if (std::abs (crossFeedRight) <= 1.0e-8f) crossFeedRight = 0.0f;
}

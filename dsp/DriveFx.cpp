/*
 * Runs a block in place through one of three waveshapers, then an output gain, then a dry/wet mix.
 * prepare sizes the buffers and ends in reset, setParameters moves the glide targets once per
 * block, and process takes the dry copy before shapeChunk overwrites the samples. While the gain
 * stands still it is multiplied in during shaping, otherwise it runs as its own pass afterwards.
 * processSilence repeats the decisions of process without samples, so both have to change together
 * or the glides and the mixer drift apart.
 */
#include "DriveFx.h"
#include "dsp/VectorClones.h"
#include "dsp/VectorMath.h"

ZvOdDist::ZvOdDist()
{
    highPass.setType (juce::dsp::FirstOrderTPTFilterType::highpass);
    lowPass.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
    outputGain.setRampDurationSeconds ((double) 0.04f);
    mixer.setMixingRule (ScratchDryWetMixer::squareRoot3dB);
    mixer.setRampSeconds (0.05);
}

ZvOdDist::~ZvOdDist() = default;

void ZvOdDist::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) juce::jmax (spec.sampleRate, 8000.0);

    highPass.prepare (spec);
    lowPass.prepare (spec);
    highPass.setCutoffFrequency (720.484f);
    lowPass.setCutoffFrequency (723.431f);

    // Channels 0 and 1 take the unfiltered copy for type 1, channels 2 and 3 the high-passed one.
    // The length also sets the piece size in process, hence at least one sample.
    workBuffer.setSize (4, (int) juce::jmax ((juce::uint32) 1, spec.maximumBlockSize));
    workBuffer.clear();

    // Eight milliseconds in whole samples, rounded down: 384 steps at 48000 Hz, 352 at 44100 Hz.
    const int rampLength = (int) std::floor (spec.sampleRate * (double) 0.008f);
    for (auto& a : amount)
        a.reset (rampLength);

    mixer.prepare (spec);

    outputGain.prepare (spec);
    outputGain.setRampDurationSeconds ((double) 0.04f);
    reset();
}

void ZvOdDist::reset()
{
    // Ends a running glide at its target, so the last amount set survives a reset and the next
    // block starts without a ramp.
    for (auto& a : amount)
        a.setCurrentAndTargetValue (a.getTargetValue());

    highPass.reset();
    lowPass.reset();
    outputGain.reset();
    clear = true;
}

void ZvOdDist::setParameters (const DriveSettings& s)
{
    type = s.type;
    for (auto& a : amount)
        a.setTargetValue (s.amount);

    // Maps 0..1 linearly to decibels: 0 gives -12 dB, 0.5 gives 0 dB and 1 gives +12 dB.
    outputGain.setGainDecibels (24.0f * s.outputGain - 12.0f);
    mixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, s.mix));
}

// At b = 0, w is about 0.031 and the curve is almost a straight line; at b = 1 it is about 3.8, so
// loud input folds back. Dividing by sin (w) brings an input of 1 to 1 until w reaches half pi,
// near b = 0.41; from there the divisor stays 1. The lower limit keeps the divisor off zero for a
// b below 0.
ZvOdDist::OverdriveCurve::OverdriveCurve (float b) noexcept
    : w ((12.0f * b + 0.1f) * 0.1f * juce::MathConstants<float>::pi),
      divisor (std::sin (juce::jlimit (0.01f, juce::MathConstants<float>::halfPi, w)))
{}

ZvOdDist::OverdriveCurve::OverdriveCurve (float b, Remembered& sine) noexcept
    : w ((12.0f * b + 0.1f) * 0.1f * juce::MathConstants<float>::pi),
      divisor (sine (juce::jlimit (0.01f, juce::MathConstants<float>::halfPi, w), [] (float v) { return std::sin (v); }))
{}

float ZvOdDist::overdrive (float x, float b) noexcept
{
    const OverdriveCurve curve (b);
    return vectormath::sin (curve.w * x) / curve.divisor;
}

// The magnitude passes unchanged up to the threshold t = 1 - b, bends up to 1 and is constant
// beyond. With b = 0.5, 0.75 gives 0.5 + 0.25 / 1.25 = 0.7, and -2 gives -0.75. The pieces meet at
// 1, where both give (t + 1) / 2. With b = 0 the threshold is 1, so the middle branch and its
// division by 1 - t are not reached.
float ZvOdDist::saturate (float x, float b) noexcept
{
    const float t = juce::jmin (1.0f - b, 1.0f);
    const float a = std::abs (x);
    float y;

    if (a > 1.0f)
        y = (t + 1.0f) * 0.5f;
    else if (a > t)
    {
        const float over = (a - t) / (1.0f - t);
        y = t + (a - t) / (1.0f + over * over);
    }
    else
        y = a;

    return x < 0.0f ? -y : y;
}

void ZvOdDist::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    // A bypassed block leaves the glides, the filters and the clear flag as they were.
    if (context.isBypassed)
        return;

    clear = false;
    auto block = context.getOutputBlock();
    const size_t numSamples = block.getNumSamples();

    // Fully wet with a gain above 0 the mix would leave every sample as it is: no shaper makes a
    // negative zero from a positive input (the curves are odd or keep the sign, the low-pass
    // memory never turns -0), so the dry copy and the mix are left out.
    const bool gainStill = ! outputGain.isSmoothing();
    const float gain = outputGain.getGainLinear();
    const bool mixing = ! (gainStill && gain > 0.0f && mixer.isFullyWet());
    if (mixing)
        mixer.pushDrySamples (block);
    else
        mixer.skipDrySamples (block);

    // Blocks longer than the prepared maximum are shaped in pieces of the work buffer's size.
    const size_t chunk = (size_t) workBuffer.getNumSamples();
    // The glides and filters carry their state from piece to piece: 1000 samples with a prepared
    // 512 run as 512 and 488. The test of chunk keeps an empty work buffer from looping forever.
    for (size_t start = 0; start < numSamples && chunk > 0; start += chunk)
    {
        auto piece = block.getSubBlock (start, juce::jmin (chunk, numSamples - start));
        shapeChunk (piece, gainStill ? &gain : nullptr);
    }

    // A gliding gain runs here once over the whole block; shapeChunk was given nullptr in that
    // case, so the gain is not applied twice.
    if (! gainStill)
        outputGain.process (context);

    if (mixing)
        mixer.mixWetSamples (block);
}

void ZvOdDist::processSilence (size_t numChannels, size_t numSamples) noexcept
{
    // The filters are left alone and the flag stays set, so silent blocks can follow one another.
    jassert (isClear());
    const bool gainStill = ! outputGain.isSmoothing();
    const bool mixing = ! (gainStill && outputGain.getGainLinear() > 0.0f && mixer.isFullyWet());
    if (mixing)
        mixer.pushAndMixSilence (numChannels, numSamples);
    else
        mixer.skipSilence (numChannels, numSamples);

    // The shapers draw one amount per sample of each of the first two channels while it glides.
    if (type >= 0 && type <= 2 && workBuffer.getNumSamples() > 0)
        for (size_t c = 0; c < juce::jmin (numChannels, (size_t) 2); ++c)
            amount[c].advance (numSamples);

    if (! gainStill)
        outputGain.advanceSilent (numSamples);
}

void ZvOdDist::shapeChunk (juce::dsp::AudioBlock<float>& blockIn, const float* gainIn)
{
    zvVectorClonedTagged (
        [this] (auto tag, juce::dsp::AudioBlock<float>& block, const float* gain) ZV_LAMBDA_ALWAYS_INLINE
        {
            const size_t n = block.getNumSamples();
            // There are two amount glides, so two channels at most are shaped; further channels
            // get just the gain.
            const size_t numChannels = juce::jmin (block.getNumChannels(), (size_t) 2);

            // Writes y (times the gain when it is fused in); the compiler keeps the two loops apart.
            const auto shapeEach = [&] (float* x, auto&& shape)
            {
                if (gain != nullptr)
                {
                    const float g = *gain;
                    for (size_t i = 0; i < n; ++i)
                        x[i] = shape (x[i]) * g;
                }
                else
                {
                    for (size_t i = 0; i < n; ++i)
                        x[i] = shape (x[i]);
                }
            };

            if (type == 0 || type == 2)
            {
                for (size_t c = 0; c < numChannels; ++c)
                {
                    auto* x = block.getChannelPointer (c);
                    // Each channel steps its own glide towards the same target. One shared glide
                    // would run on from the first channel into the second and give them different
                    // amounts.
                    auto& b = amount[c];

                    if (b.isSmoothing())
                    {
                        if (type == 0)
                            shapeEach (x, [&b] (float v) { return overdrive (v, b.getNextValue()); });
                        else
                            shapeEach (x, [&b] (float v) { return saturate (v, b.getNextValue()); });
                    }
                    else if (type == 0)
                    {
                        // The amount stands still: the curve's divisor once per piece.
                        const OverdriveCurve curve (b.getTargetValue(), overdriveSine[c]);
                        // Together with the division below this is the formula of overdrive(),
                        // split so that the sine runs over the whole piece at once.
                        vectormath::sinScaled (tag, x, curve.w, x, (int) n);
                        shapeEach (x, [curve] (float v) { return v / curve.divisor; });
                    }
                    else
                    {
                        const float bStill = b.getTargetValue();
                        shapeEach (x, [bStill] (float v) { return saturate (v, bStill); });
                    }
                }

                // shapeEach has multiplied the shaped channels already, so the gain goes to the
                // remaining ones here.
                if (gain != nullptr && block.getNumChannels() > numChannels)
                    block.getSubsetChannelBlock (numChannels, block.getNumChannels() - numChannels).multiplyBy (*gain);
            }
            else if (type == 1)
            {
                juce::dsp::AudioBlock<float> work (workBuffer);
                auto clean = work.getSubsetChannelBlock (0, numChannels).getSubBlock (0, n);
                auto drive = work.getSubsetChannelBlock (2, numChannels).getSubBlock (0, n);
                auto input = block.getSubsetChannelBlock (0, numChannels);

                clean.copyFrom (input);
                drive.copyFrom (input);
                highPass.process (juce::dsp::ProcessContextReplacing<float> (drive));

                for (size_t c = 0; c < numChannels; ++c)
                {
                    const auto* x = clean.getChannelPointer (c);
                    auto* d = drive.getChannelPointer (c);
                    auto& b = amount[c];

                    // Clips the driven high-passed sample to +-1, rounds it with a cubic, adds the
                    // unfiltered sample, limits the sum to +-1.4 and halves it. A fully clipped
                    // sample gives about 0.957; with a dry 0.5 the sum 1.457 is cut to 1.4 and
                    // leaves as 0.7.
                    const auto distort = [] (float k, float dry, float wet)
                    {
                        const float u = juce::jlimit (-1.0f, 1.0f, k * wet);
                        const float h = 1.0416666f * u;
                        const float v = juce::jlimit (-1.4f, 1.4f, 0.96f * (1.5f * h - 0.5f * h * h * h) + dry);
                        return 0.5f * v;
                    };

                    if (b.isSmoothing())
                    {
                        for (size_t i = 0; i < n; ++i)
                            d[i] = distort (106.383f * b.getNextValue() + 11.851f, x[i], d[i]);
                    }
                    else
                    {
                        // The drive runs from 11.851 at amount 0 to 118.234 at 1, so even at 0 a
                        // high-passed sample beyond about 0.084 clips.
                        const float k = 106.383f * b.getTargetValue() + 11.851f;
                        for (size_t i = 0; i < n; ++i)
                            d[i] = distort (k, x[i], d[i]);
                    }
                }

                input.copyFrom (drive);
                // The factors before and after the low-pass make 0.75 together: a steady 0.7
                // settles at 0.525 before the output gain.
                input.multiplyBy (0.5f);
                lowPass.process (juce::dsp::ProcessContextReplacing<float> (input));
                input.multiplyBy (1.5f);
                // Covers the whole block, so channels past the second get the gain here too.
                if (gain != nullptr)
                    block.multiplyBy (*gain);
            }
            else if (gain != nullptr)
            {
                block.multiplyBy (*gain);
            }
        },
        blockIn, gainIn);
}

/*
 * Degrades audio in place: it holds samples, requantises them, then applies a high-pass and a
 * low-pass, and finally blends the result with the dry signal. prepare() must run before
 * process(), because it sizes the noise buffer and sets the upper end of the low-pass range.
 * setParameters() passes the controls to the stages and moves both filter glides on by one step,
 * so those glides advance per call and not per sample. process() takes the dry copy before the
 * chain overwrites the block. The hold and the noise shaper carry their state from one block to
 * the next.
 */
#include "LofiFx.h"
#include "dsp/VectorClones.h"

namespace
{
// The amount one held sample is worth: each incoming sample uses up the current rate, and a new
// value is taken when the count runs out. At a rate of 11025 that is every fourth sample, whatever
// the real sample rate.
constexpr int holdBase = 44100;
}

//==============================================================================
void ZvSrr::IntSmoother::setTarget (int newTarget) noexcept
{
    // setRate() passes its target on at each call, so an unchanged one must return here; otherwise
    // the ramp would start over and not arrive while the calls keep coming.
    if (newTarget == target)
        return;

    target = newTarget;

    if (rampLength > 0)
    {
        // Integer division drops the remainder. From 2 to 44100 in 2205 steps gives 44098 / 2205 =
        // 19, and a distance shorter than the ramp gives a step of 0.
        step = (target - current) / rampLength;
        remaining = rampLength;
    }
    else
    {
        jump();
    }
}

int ZvSrr::IntSmoother::next() noexcept
{
    if (remaining > 0)
    {
        --remaining;
        // The last step sets the target itself and so makes up what the truncated division lost:
        // in the example above, 2204 steps of 19 reach 41878, and the last one lands on 44100.
        current = remaining == 0 ? target : current + step;
    }

    return current;
}

ZvSrr::ZvSrr()
{
    rates.resize (1);
    rates[0].current = rates[0].target = 2;
}

void ZvSrr::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) juce::jmax (spec.sampleRate, 8000.0);
    rates.resize (juce::jmax ((size_t) 1, (size_t) spec.numChannels));
    reset();
}

void ZvSrr::reset()
{
    // The length is in samples, as next() is called once per sample: 0.05 s at 48 kHz is 2400
    // steps.
    const int rampLength = (int) std::floor ((double) sampleRate * (double) 0.05f);
    for (auto& r : rates)
    {
        r.rampLength = rampLength;
        r.jump();
    }

    held = {};
}

void ZvSrr::setRate (float x)
{
    const int rate = rateForControl (x);
    for (auto& r : rates)
        r.setTarget (rate);
}

void ZvSrr::process (const juce::dsp::ProcessContextReplacing<float>& contextIn)
{
    zvVectorCloned (
        [this] (const juce::dsp::ProcessContextReplacing<float>& context) ZV_LAMBDA_ALWAYS_INLINE
        {
            if (context.isBypassed)
                return;

            auto block = context.getOutputBlock();
            // Channels beyond the smoothers or the held values are left as they came in.
            const size_t numChannels = juce::jmin (block.getNumChannels(), rates.size(), held.size());
            const size_t n = block.getNumSamples();

            for (size_t c = 0; c < numChannels; ++c)
            {
                auto* x = block.getChannelPointer (c);
                auto& rate = rates[c];
                auto counter = holdCounter;
                auto h = held[c];
                // Works on local copies of the counter and the held value, which go back to the
                // members after the channel's last sample.
                const auto hold = [&] (size_t i, int step)
                {
                    counter -= step;
                    if (counter <= 0)
                    {
                        // Adding the base, rather than setting the counter to it, carries the
                        // overshoot along, so uneven ratios come out right on average. At a rate
                        // of 30000, a counter of 14100 falls to -15900 and goes on from 28200,
                        // which makes the holds a mix of one and two samples.
                        counter += holdBase;
                        h = x[i];
                    }

                    x[i] = h;
                };

                size_t i = 0;
                for (; i < n && rate.remaining > 0; ++i)
                    hold (i, rate.next());

                // The glide has run out: next() would return the same rate for the rest.
                for (const int step = rate.current; i < n; ++i)
                    hold (i, step);

                held[c] = h;
                holdCounter = counter;
            }
        },
        contextIn);
}

//==============================================================================
ZvBitCrusher::ZvBitCrusher()
{
    noiseGenerator.setSeedRandomly();
    // Steps per unit of amplitude, doubling with each whole bit: 1 at x = 0, 128 at x = 0.5 and
    // 32768 at x = 1. Types 0 and 1 multiply by it.
    stepTableA.initialise ([] (float x) { return std::pow (2.0f, std::floor (15.5f * x + 1.0f) - 1.0f); }, 0.0f, 1.0f, 128);
    // The size of one step, for type 2: 0.5 at x = 0, halving down to 2^-16 at x = 1.
    stepTableB.initialise ([] (float x) { return std::pow (0.5f, std::floor (15.5f * x + 1.0f)); }, 0.0f, 1.0f, 128);
}

void ZvBitCrusher::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    noiseSize = (size_t) juce::jmax ((juce::uint32) 1, spec.maximumBlockSize);
    // Allocates, so the size is settled here; process() cuts longer blocks to fit.
    noiseStorage.calloc (noiseSize);

    for (auto* g : { &preGain, &postGain })
    {
        g->prepare (spec);
        g->setRampDurationSeconds ((double) 0.01f);
    }

    reset();
}

void ZvBitCrusher::reset()
{
    // Counted from the sample rate but used up once per process() call: at 48 kHz this is 4 steps,
    // so a new bit depth takes four blocks to arrive.
    bitDepth.reset ((int) std::floor ((double) sampleRate * (double) 0.0001f));
    for (auto* g : { &preGain, &postGain })
    {
        // Set before the reset, which ends the glide on this target; the other way round, the gain
        // would still glide to 1.
        g->setGainLinear (1.0f);
        g->reset();
    }
}

void ZvBitCrusher::setDrive (float x)
{
    const float h = driveCurve (x, [] (float v) { return std::pow (juce::jlimit (1e-6f, 1.0f, v), 1.5f); });
    const float o = type == 2 ? 0.85f : 0.33f;
    // The two gains are reciprocal, so drive changes the signal's size against the quantiser's
    // steps and not the overall level. With type 0 and h = 0.5, m is 0.665 and the gain afterwards
    // about 1.5. The lower limit of 0.2 keeps that gain at 5 or less.
    const float m = juce::jmax (0.2f, h * (1.0f - o) + o);
    preGain.setGainLinear (m);
    postGain.setGainLinear (1.0f / m);
}

void ZvBitCrusher::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (context.isBypassed)
        return;

    const float a = juce::jlimit (0.0f, 1.0f, bitDepth.getNextValue()); // one step per block

    auto block = context.getOutputBlock();
    const size_t numSamples = block.getNumSamples();

    // Blocks longer than the prepared maximum are processed in pieces of the noise block's size.
    for (size_t start = 0; start < numSamples && noiseSize > 0; start += noiseSize)
    {
        auto piece = block.getSubBlock (start, juce::jmin (noiseSize, numSamples - start));
        processChunk (piece, a);
    }

    for (int c = 0; c < 2; ++c)
    {
        // Clears tiny leftovers, so that the feedback state does not linger at vanishing values.
        for (auto* v : { &s1[c], &s2[c], &y[c] })
            if (std::abs (*v) <= 1e-8f)
                *v = 0.0f;

        // With a quiet last output the integrators leak a little, once per process() call and not
        // per piece, so that an old remainder fades away.
        if (std::abs (y[c]) < 0.01f)
        {
            s1[c] *= type == 0 ? 0.98f : 0.9f;
            s2[c] *= 0.9f;
        }
    }

    // Type 2 has no feedback; clearing the state lets a later change to type 0 or 1 start from
    // zero.
    if (type == 2)
        for (int c = 0; c < 2; ++c)
            s1[c] = s2[c] = y[c] = 0.0f;
}

void ZvBitCrusher::processChunk (juce::dsp::AudioBlock<float>& blockIn, float aIn)
{
    zvVectorClonedTagged (
        [this] (auto tag, juce::dsp::AudioBlock<float>& block, float a) ZV_LAMBDA_ALWAYS_INLINE
        {
            const size_t n = block.getNumSamples();
            const size_t numChannels = block.getNumChannels();

            // Type 1 uses no noise, so it draws none and leaves the generator where it stands.
            if (type != 1)
            {
                // nextFloat() stays below 1 by its own limit, so a draw never needs holding below 1.
                // The draws run in pieces: first the integer steps, then the conversion and the scaling
                // four at a time.
                stereolanes::RandomSequence random (noiseGenerator.getSeed());
                float* noise = noiseStorage.get();
                constexpr size_t piece = 64;
                std::uint32_t bits[piece];
                for (size_t start = 0; start < n; start += piece)
                {
                    const auto m = juce::jmin (piece, n - start);
                    for (size_t k = 0; k < m; ++k)
                        bits[k] = random.nextBits();
                    stereolanes::RandomSequence::toFloats (bits, noise + start, m);
                }
                for (size_t i = 0; i < n; ++i)
                    noise[i] = (noise[i] - 0.5f) * 2.0f * 1.526e-5f;
                // Hands the advanced seed back, so that the next piece continues the sequence
                // instead of repeating it.
                noiseGenerator.setSeed (random.getSeed());
            }

            // A gain that stands still multiplies inside the quantiser's loop; a gliding one runs on its
            // own before or after it, and the loop multiplies by 1 in its place.
            juce::dsp::ProcessContextReplacing<float> ctx (block);
            // Both flags are read before any gain runs. A glide can end inside process(), and
            // asking afterwards would apply the gain a second time in the loop.
            const bool preStill = ! preGain.isSmoothing();
            const bool postStill = ! postGain.isSmoothing();
            if (! preStill)
                preGain.process (ctx);
            const float pre = preStill ? preGain.getGainLinear() : 1.0f;
            const float post = postStill ? postGain.getGainLinear() : 1.0f;

            if (numChannels >= 2)
                quantise<true> (tag, block, a, pre, post);
            else if (numChannels == 1)
                quantise<false> (tag, block, a, pre, post);

            // Channels beyond the first two take the gains alone.
            for (size_t c = 2; c < numChannels; ++c)
            {
                auto* x = block.getChannelPointer (c);
                for (size_t i = 0; i < n; ++i)
                    x[i] = x[i] * pre * post;
            }

            if (! postStill)
                postGain.process (ctx);
        },
        blockIn, aIn);
}

template <bool stereo, typename Tag>
void ZvBitCrusher::quantise (Tag tag, juce::dsp::AudioBlock<float>& block, float a, float preFactor, float postFactor) noexcept
{
    using namespace stereolanes;

    const size_t n = block.getNumSamples();
    float* l = block.getChannelPointer (0);
    float* r = stereo ? block.getChannelPointer (1) : nullptr;
    const float* noise = noiseStorage.get();

    // Both channels go through the arithmetic as one pair; a mono block fills the right side with
    // 0.
    const auto loadAt = [=] (size_t i) { return load (l[i], stereo ? r[i] : 0.0f); };
    const auto storeAt = [=] (size_t i, Pair p)
    {
        l[i] = left (p);
        if constexpr (stereo)
            r[i] = right (p);
    };
    const auto pre = splat (preFactor);
    const auto post = splat (postFactor);
    const auto half = splat (0.5f);

    if (type == 0 || type == 1)
    {
        // At f = 32768 the gate below is 0.5 / 32768, about 0.000015; at f = 1 the fixed 0.005 or
        // 0.009 is the smaller value and applies.
        const float f = stepTableA.processSample (a);

        // Input below the gate enters the quantiser as silence, so that the noise shaper does not
        // turn near-silence into idle tones. The gate never reaches above half a quantisation
        // step: at fine bit depths it would otherwise cut quiet material that the steps resolve.
        const auto gate = splat (juce::jmin (type == 0 ? 0.005f : 0.009f, 0.5f / f));
        const auto step = splat (f);
        auto i1 = load (s1[0], s1[1]);
        auto i2 = load (s2[0], s2[1]);
        auto out = load (y[0], y[1]);

        if (type == 0)
        {
            for (size_t i = 0; i < n; ++i)
            {
                const auto x = loadAt (i) * pre;
                const auto gated = absLess (x, gate);
                // A gated left sample silences the noise sample that both channels share.
                const auto dither = zeroWhere (orLeft (gated), splat (noise[i]));
                // Sums the difference between the input and the previous output, so that rounding
                // errors are made good by later samples. With f = 1, a steady 0.25 and no dither,
                // the outputs run 0, 1, 0, 0, 0, 1: one in four, which averages 0.25. The feedback
                // takes the output before the gain that follows.
                i1 = i1 + (zeroWhere (gated, x) - out);
                out = floor (tag, (i1 + dither) * step + half) / step;
                storeAt (i, out * post);
            }
        }
        else
        {
            for (size_t i = 0; i < n; ++i)
            {
                const auto x = loadAt (i) * pre;
                i1 = i1 + (zeroWhere (absLess (x, gate), x) - out);
                // A second sum over the first one's result, less the same previous output, pushes
                // more of the rounding error towards high frequencies than type 0 does.
                i2 = i2 + (i1 - out);
                out = floor (tag, i2 * step + half) / step;
                storeAt (i, out * post);
            }
        }

        s1[0] = left (i1);
        s2[0] = left (i2);
        y[0] = left (out);
        if constexpr (stereo)
        {
            // A mono block leaves the second channel's state untouched.
            s1[1] = right (i1);
            s2[1] = right (i2);
            y[1] = right (out);
        }
    }
    else if (type == 2)
    {
        const auto step = splat (stepTableB.processSample (a));
        // Plain rounding to the nearest step: with a step of 0.25, an input of 0.3 becomes floor
        // (1.2 + 0.5) = 1 and comes out as 0.25. The noise is added after the division, so here it
        // is a fraction of a step, while type 0 adds it in signal units.
        for (size_t i = 0; i < n; ++i)
            storeAt (i, floor (tag, loadAt (i) * pre / step + half + splat (noise[i])) * step * post);
    }
    else
    {
        for (size_t i = 0; i < n; ++i)
            storeAt (i, loadAt (i) * pre * post);
    }
}

//==============================================================================
LofiChain::LofiChain()
{
    get<2>().setType (juce::dsp::FirstOrderTPTFilterType::highpass);
    get<3>().setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
}

//==============================================================================
LofiFx::LofiFx()
{
    mixer.setMixingRule (ScratchDryWetMixer::squareRoot3dB);
    mixer.setRampSeconds (0.05);
}

void LofiFx::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    chain.prepare (spec);
    // Keeps the top cutoff below half the sample rate: 15680 Hz at 32 kHz, and 20000 Hz at 44.1
    // kHz. It has to be set before the low-pass is configured from it.
    lowPassRange[1] = (float) juce::jmin (0.49 * spec.sampleRate, 20000.0);
    configureLowPass (lowPassValue.getNextValue());
    mixer.prepare (spec);
    reset();
}

void LofiFx::reset()
{
    chain.reset();
    // Steps here are calls of setParameters(): 19 of them at 48 kHz.
    const int rampLength = (int) std::floor (spec.sampleRate * (double) 0.0004f);
    highPassValue.reset (rampLength);
    lowPassValue.reset (rampLength);
}

void LofiFx::configureHighPass (float v)
{
    auto& hp = chain.get<2>();
    // The exact comparison works because a linear glide ends on its target itself. On the way to 0
    // the filter keeps running with a falling cutoff, and is bypassed only on arrival.
    if (v != 0.0f)
    {
        chain.setBypassed<2> (false);
        const float cutoff = juce::jmax (20.0f, logFrequencyMap (v, highPassRange[0], highPassRange[1]));
        if (cutoff != hp.getCutoffFrequency())
            hp.setCutoffFrequency (cutoff);
    }
    else if (! chain.isBypassed<2>())
    {
        // A bypassed filter is not run, so its state stays as this reset leaves it.
        hp.reset();
        chain.setBypassed<2> (true);
    }
}

void LofiFx::configureLowPass (float v)
{
    auto& lp = chain.get<3>();
    // The mirror of the high-pass: fully open is 1, and there the filter drops out.
    if (v != 1.0f)
    {
        chain.setBypassed<3> (false);
        const float cutoff = juce::jmax (20.0f, logFrequencyMap (v, lowPassRange[0], lowPassRange[1]));
        if (cutoff != lp.getCutoffFrequency())
            lp.setCutoffFrequency (cutoff);
    }
    else if (! chain.isBypassed<3>())
    {
        // A bypassed filter is not run, so its state stays as this reset leaves it.
        lp.reset();
        chain.setBypassed<3> (true);
    }
}

void LofiFx::setParameters (const LofiSettings& s)
{
    highPassValue.setTargetValue (s.highPass);
    configureHighPass (highPassValue.isSmoothing() ? highPassValue.getNextValue() : highPassValue.getCurrentValue());

    lowPassValue.setTargetValue (s.lowPass);
    configureLowPass (lowPassValue.isSmoothing() ? lowPassValue.getNextValue() : lowPassValue.getCurrentValue());

    auto& crusher = chain.get<1>();
    // Comes before setDrive(), which picks its gain offset by type.
    crusher.setType (s.type);
    chain.get<0>().setRate (juce::jlimit (1e-5f, 1.0f, s.rate));
    crusher.setDrive (juce::jlimit (1e-5f, 1.0f, s.crusherLevel));
    crusher.setBits (juce::jlimit (1e-5f, 1.0f, s.bitDepth));

    const float wet = wetShare (s.mix, [] (float m) { return std::pow (juce::jlimit (0.0f, 1.0f, m), 1.5f); });
    mixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, wet));
}

void LofiFx::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (context.isBypassed)
        return;

    auto block = context.getOutputBlock();

    // Fully wet the mix would leave every sample as it is while the crusher quantises: its
    // steps make no negative zero, and neither do the filters after it.
    const auto crusherType = chain.get<1>().getType();
    // Other crusher types only multiply, so a negative zero can pass through them; for those the
    // mix runs even when fully wet.
    const bool mixing = ! (crusherType >= 0 && crusherType <= 2 && mixer.isFullyWet());
    if (mixing)
        mixer.pushDrySamples (block);
    else
        mixer.skipDrySamples (block);

    chain.process (context);

    if (mixing)
        mixer.mixWetSamples (block);
}

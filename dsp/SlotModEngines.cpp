// The modulating slot engines: frequency shifter (case 13), ring modulator (12), pulse
// modulator (11), tremolo and auto-pan (6), flanger (4) and chorus (3), with the quadrature
// all-pass network and the carrier phase that the shifter and the ring modulator share.

#include "dsp/ZvFxEngines.h"
#include "dsp/PhaseRamp.h"

#include "dsp/CurveFilterHelpers.h"

#include <cmath>

namespace slot_mod_engines
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

/** A gated block over the channels and samples it has, at most two channels. */
static juce::dsp::AudioBlock<float> stereoPart (juce::dsp::AudioBlock<float>& block) noexcept
{
    return block.getSubsetChannelBlock (0, juce::jmin ((size_t) 2, block.getNumChannels()));
}

// Sets the ramp length first, then jumps to the value without a ramp. The length is cut to whole
// steps: 0.0003 s at 48 kHz is 14.4, so 14 steps. Where an engine calls getNextValue() once per
// block, those steps are spread over 14 blocks, not 14 samples.
static void prepareSmoother (juce::SmoothedValue<float>& s, double rate, double seconds, float value)
{
    s.reset ((int) std::floor (rate * seconds));
    s.setCurrentAndTargetValue (value);
}
}

//==================================================================================================
HilbertAllpassPair::HilbertAllpassPair()
{
    // Each row holds a section's two denominator coefficients. The section's numerator is the same
    // pair in reverse order with 1 as the last term, which gives unity gain at every frequency and
    // changes phase alone. Altering one number without its mirror would colour the sound.
    const float a[4][2] { { -1.94632f, 0.94657f }, { -0.83774f, 0.06338f }, { 0.02569f, -0.260502f }, { -1.8685f, 0.870686f } };
    for (size_t i = 0; i < sections.size(); ++i)
        sections[i] = { a[i][1], a[i][0], 1.0f, a[i][0], a[i][1] };
}

// Second-order section in transposed direct form II, worked in place. The state is kept per
// channel for at most two channels, and is copied to locals for the loop and written back at the
// end of the block.
void HilbertAllpassPair::Section::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    for (size_t c = 0; c < juce::jmin ((size_t) 2, block.getNumChannels()); ++c)
    {
        auto* x = block.getChannelPointer (c);
        auto s1 = z1[c], s2 = z2[c];
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            const auto in = x[i];
            const auto y = b0 * in + s1;
            // s1 takes the old s2, so it has to be updated before s2 is overwritten on the next
            // line.
            s1 = b1 * in - a1 * y + s2;
            s2 = b2 * in - a2 * y;
            x[i] = y;
        }
        // State that has decayed to 1e-8 or less is set to zero between blocks, so a silent input
        // doesn't leave the filter circling on ever smaller, slow denormal numbers.
        z1[c] = std::abs (s1) <= 1.0e-8f ? 0.0f : s1;
        z2[c] = std::abs (s2) <= 1.0e-8f ? 0.0f : s2;
    }
}

// Runs the input through sections 0 and 1 into outA, and through sections 2 and 3 into outB. The
// io block is the work buffer: on return it holds branch B, not the input, so callers have to push
// their dry signal beforehand and write io afresh afterwards.
void HilbertAllpassPair::process (juce::dsp::AudioBlock<float>& io, juce::dsp::AudioBlock<float> outA,
                                  juce::dsp::AudioBlock<float> outB) noexcept
{
    // The smallest of the three sizes counts, so a block larger than the branch buffers is worked
    // only as far as they reach.
    const auto n = juce::jmin (io.getNumSamples(), outA.getNumSamples(), outB.getNumSamples());
    const auto c = juce::jmin (io.getNumChannels(), outA.getNumChannels(), outB.getNumChannels());
    auto in = io.getSubsetChannelBlock (0, c).getSubBlock (0, n);
    auto a = outA.getSubsetChannelBlock (0, c).getSubBlock (0, n);
    auto b = outB.getSubsetChannelBlock (0, c).getSubBlock (0, n);
    // outB keeps a copy of the input while the first pair of sections overwrites io; the copy is
    // taken back before the second pair runs.
    b.copyFrom (in);
    sections[0].process (in);
    sections[1].process (in);
    a.copyFrom (in);
    in.copyFrom (b);
    sections[2].process (in);
    sections[3].process (in);
    b.copyFrom (in);
}

void HilbertAllpassPair::reset() noexcept
{
    for (auto& s : sections)
        s.z1[0] = s.z1[1] = s.z2[0] = s.z2[1] = 0.0f;
}

//==================================================================================================
void CarrierPhase::prepare (float rate)
{
    // The step is worked out again from the stored frequency, so one set before a rate change
    // keeps its pitch. The inverse rate is floored at 1000 Hz, which also avoids a division by
    // zero. The glide lasts 10 ms, 480 samples at 48 kHz.
    sampleRate = rate;
    inverseSampleRate = 1.0f / juce::jmax (rate, 1000.0f);
    magnitude.reset ((int) std::floor (sampleRate * 0.01f));
    increment = std::abs (frequency) * inverseSampleRate;
}

// The sign is stored apart from the magnitude, and only the magnitude glides. Going from +5 to -5
// Hz therefore reverses the direction at once and starts no ramp, while 5 to 50 Hz ramps over 10
// ms.
void CarrierPhase::setFrequency (float hz)
{
    frequency = hz;
    negative = hz < 0.0f;
    if (std::abs (hz) != magnitude.getTargetValue())
        magnitude.setTargetValue (std::abs (hz));
    increment = std::abs (hz) * inverseSampleRate;
}

// Writes the phase in cycles, not radians, and stores each value before advancing, so the next
// block continues exactly where this one stopped.
void CarrierPhase::renderPhase (float* out, int n) noexcept
{
    // Tested once per block. If the ramp ends inside the block, getNextValue() goes on returning
    // the target, which gives the same step as the fixed increment.
    const bool ramping = magnitude.isSmoothing();
    for (int i = 0; i < n; ++i)
    {
        const auto d = ramping ? magnitude.getNextValue() * inverseSampleRate : increment;
        out[i] = phase;
        phase += negative ? -d : d;
        // Loops rather than a single subtraction, because a frequency above the sample rate steps
        // more than one cycle at a time. A phase of exactly 1 is left as it is; for sine and
        // cosine it equals 0.
        while (phase > 1.0f)
            phase -= 1.0f;
        while (phase < 0.0f)
            phase += 1.0f;
    }
}

void CarrierPhase::reset()
{
    phase = 0.0f;
    magnitude.setCurrentAndTargetValue (magnitude.getTargetValue());
}

//==================================================================================================
ZvFreqShifterEngine::ZvFreqShifterEngine (int slot, int code, MasterData* d) : ZvFxEngineBase (slot, code, d)
{
    mixer.setMixingRule (ScratchDryWetMixer::squareRoot3dB);
}

float ZvFreqShifterEngine::shiftHz (float d, float f) noexcept
{
    const auto c = d == 0.5f ? 0.0f : std::copysign (exponentialCurve20f (std::abs (2.0f * d - 1.0f)) * 1000.1f + 1.0f, d - 0.5f);
    const auto fineHz = f == 0.5f ? 0.0f : std::copysign (std::floor (std::abs (2.0f * f - 1.0f) * 100.0f), f - 0.5f);
    return c + fineHz;
}

void ZvFreqShifterEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    prepareSmoothing();
    sampleRate = (float) spec.sampleRate;
    carrierLeft.prepare (sampleRate);
    carrierRight.prepare (sampleRate);
    // A reported block size of zero still gives buffers of one sample.
    const auto maxBlock = (int) juce::jmax (1u, spec.maximumBlockSize);
    for (auto* b : { &phaseBlock, &branchA, &branchB })
        b->setSize (2, maxBlock);
    mixer.prepare (slotStereoSpec (spec));
    // Has to follow the buffer allocation and the sampleRate assignment, since reset() clears
    // those buffers and derives the ramp lengths from that rate.
    reset();
    prepared = true;
}

void ZvFreqShifterEngine::reset()
{
    ZvFxEngineBase::reset();
    carrierLeft.reset();
    carrierRight.reset();
    hilbert.reset();
    for (auto* b : { &phaseBlock, &branchA, &branchB })
        b->clear();
    // 0.5 is the neutral position of all three knobs, so after a reset the shift starts from 0 Hz
    // and glides to the stored settings.
    for (auto* s : { &coarse, &fine, &lrOffset })
        slot_mod_engines::prepareSmoother (*s, sampleRate, 0.0003, 0.5f);
    mixer.reset();
}

// Computes one shift per block, renders a carrier phase per channel, splits the input into two
// branches and recombines them into a single sideband written back to the block.
void ZvFreqShifterEngine::processCore (juce::dsp::AudioBlock<float>& block)
{
    const auto n = (int) juce::jmin (block.getNumSamples(), (size_t) branchA.getNumSamples());
    const auto d = coarse.getNextValue(), f = fine.getNextValue(), m = lrOffset.getNextValue();
    const auto s = shiftHz (d, f);
    auto* p0 = phaseBlock.getWritePointer (0);
    auto* p1 = phaseBlock.getWritePointer (1);
    // A glide that is just passing 0.5 keeps using two carriers, so the path doesn't flip for a
    // single block in the middle of a ramp.
    if (lrOffset.isSmoothing() || m != 0.5f)
    {
        // Spreads the channels by up to 25 Hz each way. At m = 0.6 the offset is 0.2 x 25 = 5 Hz,
        // so the left carrier runs at s + 5 and the right at s - 5.
        const auto o = (2.0f * m - 1.0f) * 25.0f;
        carrierLeft.setFrequency (s + o);
        carrierRight.setFrequency (s - o);
        carrierLeft.renderPhase (p0, n);
        carrierRight.renderPhase (p1, n);
    }
    else
    {
        carrierLeft.setFrequency (s);
        carrierRight.setFrequency (s);
        carrierLeft.renderPhase (p0, n);
        // Without an offset both channels read the same phase, so one rendering is copied.
        std::copy (p0, p0 + n, p1);
    }

    auto io = slot_mod_engines::stereoPart (block).getSubBlock (0, (size_t) n);
    hilbert.process (io, juce::dsp::AudioBlock<float> (branchA), juce::dsp::AudioBlock<float> (branchB));
    for (size_t c = 0; c < io.getNumChannels(); ++c)
    {
        const auto* p = c == 0 ? p0 : p1;
        const auto* a = branchA.getReadPointer ((int) c);
        const auto* b = branchB.getReadPointer ((int) c);
        auto* out = io.getChannelPointer (c);
        // Each product contains both sidebands. With the branches a quarter cycle apart, one
        // sideband adds up in the sum and the other cancels, so what remains is a shift rather
        // than ring modulation. A negative shift runs the phase backwards and moves the spectrum
        // the other way.
        for (int i = 0; i < n; ++i)
            out[i] = std::cos (slot_mod_engines::twoPi * p[i]) * a[i] + std::sin (slot_mod_engines::twoPi * p[i]) * b[i];
    }
}

void ZvFreqShifterEngine::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    gateInput (block);
    handleResetRequest();
    const auto& row = settingsRow();
    // The targets are set once per block and processCore() takes one smoothing step towards them,
    // so how long a knob move lasts depends on the block size.
    coarse.setTargetValue (slotClamp (row.params[0], 0.00001f, 0.999999f));
    fine.setTargetValue (slotClamp (row.params[1], 0.00001f, 0.999999f));
    lrOffset.setTargetValue (slotClamp (row.params[2], 0.00001f, 0.999999f));
    mixer.setWetMixProportion (slotClamp (row.paramK, 0.0000001f, 0.9999999f));

    // The dry signal has to be stored here, because processCore() works in place and the input is
    // gone afterwards.
    mixer.pushDrySamples (block);
    processCore (block);
    mixer.mixWetSamples (block);
    addDry (block);
}

//==================================================================================================
ZvRingModEngine::ZvRingModEngine (int slot, int code, MasterData* d)
    : ZvFxEngineBase (slot, code, d),
      freqTable ([] (float x) { return (std::pow (7500.0f, x) - 1.0f) / 7499.0f * 10000.0f + 1.0f; }, 0.0f, 1.0f, 256)
{
    // Starting from zero lets the first gain set in process() ramp in from silence.
    gain.setGainLinear (0.0f);
}

void ZvRingModEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    prepareSmoothing();
    sampleRate = (float) spec.sampleRate;
    carrier.prepare (sampleRate);
    const auto maxBlock = (int) juce::jmax (1u, spec.maximumBlockSize);
    phaseBlock.setSize (1, maxBlock);
    branchA.setSize (2, maxBlock);
    branchB.setSize (2, maxBlock);
    gain.prepare (slotStereoSpec (spec));
    gain.setRampDurationSeconds (0.04);
    mixer.prepare (slotStereoSpec (spec));
    reset();
    prepared = true;
}

void ZvRingModEngine::reset()
{
    ZvFxEngineBase::reset();
    mixer.reset();
    carrier.reset();
    hilbert.reset();
    gain.reset();
    for (auto* b : { &phaseBlock, &branchA, &branchB })
        b->clear();
    // Both knobs restart at mid position and reach the stored settings over the following blocks.
    slot_mod_engines::prepareSmoother (freq, sampleRate, 0.0003, 0.5f);
    slot_mod_engines::prepareSmoother (fine, sampleRate, 0.0003, 0.5f);
}

// Unlike the shifter, one carrier phase serves both channels, so the modulation is identical left
// and right.
void ZvRingModEngine::processCore (juce::dsp::AudioBlock<float>& block)
{
    const auto n = (int) juce::jmin (block.getNumSamples(), (size_t) branchA.getNumSamples());
    const auto x = freq.getNextValue(), y = fine.getNextValue();
    carrier.setFrequency (carrierHz (x, y));
    auto* p = phaseBlock.getWritePointer (0);
    carrier.renderPhase (p, n);

    auto io = slot_mod_engines::stereoPart (block).getSubBlock (0, (size_t) n);
    hilbert.process (io, juce::dsp::AudioBlock<float> (branchA), juce::dsp::AudioBlock<float> (branchB));
    for (size_t c = 0; c < io.getNumChannels(); ++c)
    {
        const auto* a = branchA.getReadPointer ((int) c);
        const auto* b = branchB.getReadPointer ((int) c);
        auto* out = io.getChannelPointer (c);
        for (int i = 0; i < n; ++i)
        {
            const auto co = std::cos (slot_mod_engines::twoPi * p[i]), si = std::sin (slot_mod_engines::twoPi * p[i]);
            const auto upper = co * a[i] + si * b[i];
            const auto lower = co * a[i] - si * b[i];
            // Half the difference of the sidebands: the cosine terms cancel and si x b remains,
            // which holds both sidebands at equal level. With co x a = 0.3 and si x b = 0.2, upper
            // is 0.5, lower is 0.1, and the result is 0.2.
            out[i] = (upper - lower) * 0.5f;
        }
    }
    gain.process (juce::dsp::ProcessContextReplacing<float> (io));
}

void ZvRingModEngine::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    gateInput (block);
    handleResetRequest();
    const auto& row = settingsRow();
    freq.setTargetValue (slotClamp (row.params[0], 0.00001f, 0.999999f));
    fine.setTargetValue (slotClamp (row.params[1], 0.00001f, 0.999999f));
    // Maps 0..1 to about -12..+12 dB, with 0.5 at 0 dB.
    gain.setGainDecibels (slotClamp (row.params[2], 0.00001f, 0.999999f) * 24.0f - 12.0f);
    mixer.setWetMixProportion (slotClamp (row.paramK, 0.0f, 1.0f));

    mixer.pushDrySamples (block);
    processCore (block);
    mixer.mixWetSamples (block);
    addDry (block);
}

//==================================================================================================
RingModEngine::RingModEngine()
    : freqTable ([] (float x) { return (std::pow (7500.0f, x) - 1.0f) / 7499.0f * 10000.0f + 1.0f; }, 0.0f, 1.0f, 256),
      offsetTable (
          [] (float x)
          {
              // A dead zone of 0.005 on each side of the centre makes zero offset easy to hit;
              // process() tests for exactly zero to put both channels on one carrier.
              if (x > 0.495f && x < 0.505f)
                  return 0.0f;
              // Exponential towards 500 Hz at both ends, so small offsets get most of the travel:
              // x = 0.75 gives (150^0.5 - 1) / 149 x 500, about +38 Hz, and x = 0.25 about -38 Hz.
              const auto m = (std::pow (150.0f, std::abs (2.0f * x - 1.0f)) - 1.0f) / 149.0f * 500.0f;
              return x < 0.5f ? -m : m;
          },
          0.0f, 1.0f, 128)
{
    sidebandMixer.setMixingRule (juce::dsp::DryWetMixingRule::squareRoot3dB);
    sidebandMixer.setWetMixProportion (1.0f);
}

void RingModEngine::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    carrierLeft.prepare (sampleRate);
    carrierRight.prepare (sampleRate);
    const auto stereo = slotStereoSpec (spec);
    sidebandMixer.prepare (stereo);
    const auto maxBlock = (int) stereo.maximumBlockSize;
    // Four channels: left sine, left cosine, right sine, right cosine. process() first writes
    // phases here and then turns them into these values in place.
    phaseBlock.setSize (4, maxBlock);
    branchA.setSize (2, maxBlock);
    branchB.setSize (2, maxBlock);
    reset();
}

void RingModEngine::reset()
{
    carrierLeft.reset();
    carrierRight.reset();
    hilbert.reset();
    sidebandMixer.reset();
    for (auto* b : { &phaseBlock, &branchA, &branchB })
        b->clear();
    slot_mod_engines::prepareSmoother (freq, sampleRate, 0.0003, 0.3f);
    slot_mod_engines::prepareSmoother (offset, sampleRate, 0.0005, 0.5f);
    // Replaces the constructor's 1.0. The mixer blends the two sidebands here, not dry and wet,
    // and one half gives them equal weight.
    sidebandMixer.setWetMixProportion (0.5f);
}

void RingModEngine::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (context.isBypassed)
        return;

    auto block = context.getOutputBlock();
    const auto n = (int) juce::jmin (block.getNumSamples(), (size_t) branchA.getNumSamples());
    // Leaves before the smoothers and carriers move, so an empty block doesn't use up a ramp step.
    if (n <= 0)
        return;

    // freq is smoothed as a knob position and goes through the table afterwards, while offset is
    // added to the table's result and so is already in hertz.
    const auto x = freq.getNextValue(), o = offset.getNextValue();
    // The curve spans 1 to 10001 Hz exponentially; x = 0.5 gives (86.6 - 1) / 7499 x 10000 + 1,
    // about 115 Hz.
    const auto h = freqTable (x);

    carrierLeft.setFrequency (h);
    carrierLeft.renderPhase (phaseBlock.getWritePointer (0), n);
    phaseBlock.copyFrom (1, 0, phaseBlock, 0, 0, n);
    if (o != 0.0f)
    {
        // A negative offset larger than the base frequency would turn the carrier backwards, so
        // the sum stops at 1 Hz: 20 - 38 becomes 1, not -18.
        carrierRight.setFrequency (juce::jmax (h + o, 1.0f));
        carrierRight.renderPhase (phaseBlock.getWritePointer (2), n);
        phaseBlock.copyFrom (3, 0, phaseBlock, 2, 0, n);
    }
    else
    {
        // The right carrier runs on, but both channels take the left one.
        carrierRight.setFrequency (h);
        carrierRight.renderPhase (phaseBlock.getWritePointer (2), n);
        phaseBlock.copyFrom (2, 0, phaseBlock, 0, 0, n);
        phaseBlock.copyFrom (3, 0, phaseBlock, 1, 0, n);
    }

    for (int c = 0; c < 4; c += 2)
    {
        auto* s = phaseBlock.getWritePointer (c);
        auto* co = phaseBlock.getWritePointer (c + 1);
        for (int i = 0; i < n; ++i)
        {
            // The phase is read before its channel is overwritten with the sine; the cosine goes
            // to the neighbouring channel.
            const auto p = slot_mod_engines::twoPi * s[i];
            s[i] = std::sin (p);
            co[i] = std::cos (p);
        }
    }

    auto io = slot_mod_engines::stereoPart (block).getSubBlock (0, (size_t) n);
    hilbert.process (io, juce::dsp::AudioBlock<float> (branchA), juce::dsp::AudioBlock<float> (branchB));
    for (size_t c = 0; c < io.getNumChannels(); ++c)
    {
        // Channel c uses pair 2c and 2c + 1, so the right channel takes channels 2 and 3. Branch A
        // is scaled by the sine and branch B by the cosine, in place.
        juce::FloatVectorOperations::multiply (branchA.getWritePointer ((int) c), phaseBlock.getReadPointer (2 * (int) c), n);
        juce::FloatVectorOperations::multiply (branchB.getWritePointer ((int) c), phaseBlock.getReadPointer (2 * (int) c + 1), n);
    }

    for (size_t c = 0; c < io.getNumChannels(); ++c)
        juce::FloatVectorOperations::subtract (io.getChannelPointer (c), branchA.getReadPointer ((int) c), branchB.getReadPointer ((int) c),
                                               n);
    // The difference of the products goes in as the mixer's dry side before io is overwritten with
    // their sum, which becomes the wet side. Swapping the two steps would blend the sum with
    // itself.
    sidebandMixer.pushDrySamples (juce::dsp::AudioBlock<const float> (io));
    for (size_t c = 0; c < io.getNumChannels(); ++c)
        juce::FloatVectorOperations::add (io.getChannelPointer (c), branchA.getReadPointer ((int) c), branchB.getReadPointer ((int) c), n);
    sidebandMixer.mixWetSamples (io);
}

//==================================================================================================
ZvRingMod::ZvRingMod()
{
    mixer.setMixingRule (ScratchDryWetMixer::squareRoot3dB);
}

void ZvRingMod::prepare (const juce::dsp::ProcessSpec& spec)
{
    mixer.prepare (slotStereoSpec (spec));
    ringMod.prepare (spec);
    drive.prepare (slotStereoSpec (spec));
    reset();
}

void ZvRingMod::reset()
{
    ringMod.reset();
    drive.reset();
    mixer.reset();
}

// Passes the knobs on to the ring modulator, the drive stage and the mixer. The mix follows a
// power of 1.5, which makes the low end finer: 0.5 gives a wet share of about 0.35. Clamping first
// keeps a negative mix out of the power, where it would give NaN.
void ZvRingMod::setParameters (float mix, float driveAmount, float offsetKnob, float frequencyKnob)
{
    ringMod.setFrequencyKnob (frequencyKnob);
    ringMod.setOffsetKnob (offsetKnob);
    drive.setDrive (juce::jlimit (0.0f, 1.0f, driveAmount)); // the stage works with 0.8 x this
    mixer.setWetMixProportion (std::pow (juce::jlimit (0.0f, 1.0f, mix), 1.5f));
}

// The drive works on the ring modulator's output in the same block, so it distorts the wet signal
// alone; the dry copy was taken before either stage.
void ZvRingMod::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    mixer.pushDrySamples (block);
    ringMod.process (context);
    drive.process (context);
    mixer.mixWetSamples (block);
}

//==================================================================================================
ZvPulseModEngine::ZvPulseModEngine (int slot, int code, MasterData* d)
    : ZvFxEngineBase (slot, code, d),
      periodTable ([] (float x) { return 1000.0f / (440.0f * std::pow (2.0f, (127.0f * x - 69.0f) / 12.0f)); }, 0.0f, 1.0f, 256)
{
    lowPass.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
    highPass.setType (juce::dsp::FirstOrderTPTFilterType::highpass);
    dcBlocker.setType (juce::dsp::FirstOrderTPTFilterType::highpass);
    gain.setGainLinear (0.0f);
    mixer.setMixingRule (ScratchDryWetMixer::squareRoot3dB);
}

int ZvPulseModEngine::getLatencyInSamples() const
{
    // Reports zero until prepare() has created the oversampler.
    return oversampler != nullptr ? (int) oversampler->getLatencyInSamples() : 0;
}

void ZvPulseModEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    prepareSmoothing();
    const auto stereo = slotStereoSpec (spec);
    dryDelay.prepare (stereo);
    dryDelay.setMaximumDelayInSamples (64);
    mixer.prepare (stereo);

    coreRate = juce::jmax ((float) spec.sampleRate, 8000.0f);
    const auto filterRateFactor = spec.sampleRate < 192000.0 ? 2.0 : 1.0;
    // This filter runs on the upsampled block, so it is prepared for twice the block length and,
    // below 192 kHz, twice the rate: 96 kHz for a 48 kHz session.
    dcBlocker.prepare ({ spec.sampleRate * filterRateFactor, stereo.maximumBlockSize * 2, 2 });
    dcBlocker.setCutoffFrequency (20.0f);
    oversampler = makeSlotOversampler (spec);

    gain.prepare (stereo);
    gain.setRampDurationSeconds (rampSeconds);
    lowPass.prepare (stereo);
    highPass.prepare (stereo);
    // Depends on the oversampler created above; set earlier, the delay would come from the
    // previous one or be zero.
    dryDelay.setDelay ((float) getLatencyInSamples());
    highPass.setCutoffFrequency (slotSafeCutoff (100.0f, spec.sampleRate));
    lowPass.setCutoffFrequency (slotSafeCutoff (14000.0f, spec.sampleRate)); // 14 kHz above 0.49 x rate blows up
    reset();
    prepared = true;
}

void ZvPulseModEngine::reset()
{
    ZvFxEngineBase::reset();
    if (oversampler != nullptr)
        oversampler->reset();
    phase = 0.0f;
    gain.reset();
    lowPass.reset();
    highPass.reset();
    dcBlocker.reset();
}

// Multiplies the upsampled signal by a repeating staircase of seven gains. Both channels share one
// phase, so they step together.
void ZvPulseModEngine::processCore (juce::dsp::AudioBlock<float>& block)
{
    auto io = slot_mod_engines::stereoPart (block);
    auto up = oversampler->processSamplesUp (io);
    dcBlocker.process (juce::dsp::ProcessContextReplacing<float> (up));
    const auto l = periodTable (pulseWidth), o = periodTable (train);
    // One cycle consists of six widths l and a tail o, in ms, and u is that cycle measured in
    // widths. With l = 2 and o = 8 the cycle is 20 ms, t is 50 and u is 8 / 2 + 6 = 10.
    const auto t = std::abs (1000.0f / (6.0f * l + o));
    const auto u = o / l + 6.0f;
    float levels[7];
    // Each level is 4.1 times the one before, from 0.001 x amp at k = 0 to about 4.75 x amp at k =
    // 6.
    for (int k = 0; k < 7; ++k)
        levels[k] = std::pow (4.1f, (float) k) * amp * 0.001f;
    const auto step = t / coreRate;
    for (size_t i = 0; i < up.getNumSamples(); ++i)
    {
        phase = phase_ramp::fmodOne (step + phase);
        // phase x u counts the widths since the cycle began. With u = 10, phase 0.3 picks level 3,
        // and from 0.55 to the end level 6 holds. The limit also keeps k inside the seven entries,
        // because u exceeds 6.
        const auto k = (int) std::round (juce::jlimit (0.0f, 6.0f, phase * u));
        const auto g = levels[k];
        for (size_t c = 0; c < up.getNumChannels(); ++c)
        {
            auto& s = up.getChannelPointer (c)[i];
            // The top levels can exceed unity gain, so the product is clipped to full scale while
            // still oversampled.
            s = juce::jlimit (-1.0f, 1.0f, g * s);
        }
    }
    oversampler->processSamplesDown (io);
}

void ZvPulseModEngine::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    if (oversampler == nullptr)
        return;

    // The dry copy returns delayed by the oversampler's latency, then the usual gating.
    const auto n = juce::jmin (block.getNumSamples(), dryBlock.getNumSamples());
    gateInput (block);
    delayDryCopy (dryDelay, n);

    handleResetRequest();
    const auto& row = settingsRow();
    pulseWidth = slotClamp (row.params[0], 0.000001f, 0.9999999f);
    train = slotClamp (row.params[1], 0.000001f, 0.9999999f);
    amp = slotClamp (row.params[2], 0.000001f, 0.9999999f);
    gain.setGainDecibels (slotClamp (row.params[3], 0.00000001f, 1.0f) * 24.0f - 12.0f);
    // The power of 1.5 makes low mix settings finer: 0.5 gives about 0.35.
    mixer.setWetMixProportion (slotClamp (std::pow (slotClamp (row.paramK, 0.0f, 1.0f), 1.5f), 0.0f, 1.0f));

    mixer.pushDrySamples (block);
    processCore (block);
    auto io = slot_mod_engines::stereoPart (block);
    // Gain and both filters run after downsampling and touch the wet signal alone, since the mixer
    // already holds its dry copy.
    juce::dsp::ProcessContextReplacing<float> wet (io);
    gain.process (wet);
    highPass.process (wet);
    lowPass.process (wet);
    mixer.mixWetSamples (block);
    addDry (block);
}

//==================================================================================================
namespace slot_mod_engines
{
// Cycle lengths in bars of "4/1" .. "1/64T" (dotted x 1.5, triplet x 0.666667).
static float divisionBars (int index) noexcept
{
    constexpr float base[9] { 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f, 0.015625f };
    if (index == 0)
        return 4.0f;
    if (index == 1)
        return 4.0f * 0.666667f;
    // From index 2 on: dotted, straight, triplet of each next value down.
    const auto group = (index - 2) / 3 + 1;
    // Index 12 gives group 4 and remainder 1, a straight 0.25 bar. The last valid index, 25, gives
    // group 8 and remainder 2, the triplet of the last entry; a higher index would read past the
    // table, so the caller checks the range.
    switch ((index - 2) % 3)
    {
        case 0: return base[group] * 1.5f;
        case 1: return base[group];
        default: return base[group] * 0.666667f;
    }
}
}

// Returns 0 for an index outside 0..25 or a tempo that isn't positive, which also rules out a
// division by zero.
float ZvTrePanEngine::noteDivisionRateHz (int index, float bpm) noexcept
{
    if (! juce::isPositiveAndBelow (index, 26) || bpm <= 0.0f)
        return 0.0f;
    // A bar counts as four beats, 240 / bpm seconds. Index 12 at 120 BPM is 0.25 x 2 = 0.5 s, so 2
    // Hz.
    return 1.0f / (slot_mod_engines::divisionBars (index) * 240.0f / bpm);
}

ZvTrePanEngine::ZvTrePanEngine (int slot, int code, MasterData* d)
    : ZvFxEngineBase (slot, code, d), mixTable ([] (float x) { return std::pow (x, 0.75f); }, 0.0f, 1.0f, 128)
{
    mixer.setMixingRule (juce::dsp::DryWetMixingRule::squareRoot3dB);
    outputGain.setGainLinear (0.0f);
}

void ZvTrePanEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const auto stereo = slotStereoSpec (spec);
    lfoBlock.setSize (2, (int) stereo.maximumBlockSize);
    lfo.prepare (stereo);
    mixer.prepare (stereo);
    outputGain.prepare (stereo);
    outputGain.setRampDurationSeconds (0.02);
    outputGain.setGainDecibels (12.0f);
    prepareSmoothing();
    reset();
    prepared = true;
}

void ZvTrePanEngine::reset()
{
    ZvFxEngineBase::reset();
    mixer.reset();
    lfo.reset();
    outputGain.reset();
    lfoBlock.clear();
    // Both smoothers settle on their own last targets, so a reset doesn't make the rate or the
    // stereo offset glide in from a default.
    slot_mod_engines::prepareSmoother (rateSmoother, spec.sampleRate, 0.001, rateSmoother.getTargetValue());
    slot_mod_engines::prepareSmoother (stereoSmoother, spec.sampleRate, 0.0001, stereoSmoother.getTargetValue());
}

void ZvTrePanEngine::readParameters()
{
    handleResetRequest();
    const auto& row = settingsRow();
    const bool sync = row.flags[0];
    const float v = row.params[0];
    float hz;
    if (sync)
    {
        const auto t = blockTempo();
        // Floored at 10 BPM because the next line divides by it. The rate below uses the unfloored
        // tempo, and a tempo of zero ends at the 0.001 Hz limit.
        lfo.bpm = juce::jmax (t, 10.0f);
        lfo.samplesPerBeat = lfo.sampleRate * 60.0f / lfo.bpm;
        // lfo.synced still holds the previous block's state, because it is updated further down.
        // The block in which sync is switched on therefore keeps its running phase, and the lock
        // starts with the next one.
        if (data != nullptr && data->isPlaying && lfo.synced)
        {
            // Position times samples per beat times cycles per sample gives the cycles since the
            // song start, and the fraction is the phase. At 120 BPM, 48 kHz and 2 Hz, position
            // 3.25 gives 3.25 x 24000 / 24000 = 3.25, so phase 0.25.
            const auto x = std::abs ((float) data->hostPosition) * lfo.samplesPerBeat * lfo.steadyIncrement;
            lfo.phase = x - std::floor (x);
        }
        // The factor 25.5 lets a full knob reach index 25 without passing it; v = 0.5 gives 12.75,
        // cut to 12.
        hz = juce::jlimit (0.001f, 20.0f, noteDivisionRateHz ((int) (slotClamp (v, 0.0f, 1.0f) * 25.5f), t));
    }
    else
    {
        // Free rates run exponentially from 0.05 to 10 Hz; v = 0.5 gives about 0.97 Hz.
        hz = (std::pow (96.0f, slotClamp (v, 0.0f, 1.0f)) - 1.0f) / 95.0f * 9.95f + 0.05f;
    }
    rateSmoother.setTargetValue (hz);
    lfo.synced = sync;
    mixer.setWetMixProportion (slotClamp (mixTable (slotClamp (row.params[1], 0.000001f, 0.999999f)), 0.0f, 1.0f));
    stereoSmoother.setTargetValue (slotClamp (row.params[2], 0.0f, 1.0f) * 0.5f);
    outputGain.setGainDecibels (slotClamp (row.params[3], 0.000001f, 0.9999999f) * 24.0f - 12.0f);
}

void ZvTrePanEngine::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    gateInput (block);
    readParameters();

    auto io = slot_mod_engines::stereoPart (block);
    const auto n = (int) juce::jmin (io.getNumSamples(), (size_t) lfoBlock.getNumSamples());
    mixer.pushDrySamples (io);
    // Rate and stereo offset take one smoothing step per block, and the rate is handed over as
    // cycles per sample.
    lfo.setRate (std::abs (rateSmoother.getNextValue()) * lfo.inverseSampleRate);
    lfo.setStereoOffset (stereoSmoother.getNextValue());
    lfo.render (juce::dsp::AudioBlock<float> (lfoBlock), n);
    for (size_t c = 0; c < io.getNumChannels(); ++c)
    {
        const auto* p = lfoBlock.getReadPointer ((int) c);
        auto* x = io.getChannelPointer (c);
        // The quarter-cycle lead turns the sine into a cosine: gain 1 at phase 0, 0.5 at 0.25 and
        // 0 at 0.5. Equal phases in both channels make a tremolo; phases half a cycle apart make
        // one side rise as the other falls, which pans.
        for (int i = 0; i < n; ++i)
            x[i] *= 0.5f * std::sin (slot_mod_engines::twoPi * (p[i] + 0.25f)) + 0.5f;
    }
    outputGain.process (juce::dsp::ProcessContextReplacing<float> (io));
    mixer.mixWetSamples (io);
    addDry (block);
}

//==================================================================================================
ZvFlangerEngine::ZvFlangerEngine (int slot, int code, MasterData* d)
    : ZvFxEngineBase (slot, code, d),
      lfoShape ([] (float p) { return 0.5f * std::sin (slot_mod_engines::twoPi * (p + 0.75f)) + 0.5f; }, 0.0f, 1.0f, 128)
{
    mixer.setMixingRule (juce::dsp::DryWetMixingRule::squareRoot3dB);
    highpass.setType (juce::dsp::FirstOrderTPTFilterType::highpass);
    lowpass.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
}

void ZvFlangerEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    prepareSmoothing();
    const auto stereo = slotStereoSpec (spec);
    samplesPerMs = (float) spec.sampleRate / 1000.0f;
    lfo.prepare (stereo);
    highpass.prepare (stereo);
    highpass.setCutoffFrequency (slotSafeCutoff (100.0f, spec.sampleRate));
    lowpass.prepare (stereo);
    lowpass.setCutoffFrequency (slotSafeCutoff (14000.0f, spec.sampleRate));
    // Room for 0.3 s, 14400 samples at 48 kHz, and never below 64.
    lineLength = juce::jmax (64, (int) std::floor (0.3 * spec.sampleRate));
    delayLine.prepare (stereo);
    delayLine.setMaximumDelayInSamples (lineLength);
    mixer.prepare (stereo);
    lfoBuffer.setSize (2, (int) stereo.maximumBlockSize);
    // Has to come before reset(), which keeps each smoother's target; the delay then starts at 7
    // ms instead of gliding up to it.
    for (auto& s : centreDelay)
        s.setCurrentAndTargetValue (7.0f);
    reset();
    prepared = true;
}

void ZvFlangerEngine::reset()
{
    ZvFxEngineBase::reset();
    feedbackState[0] = feedbackState[1] = 0.0f;
    delayLine.reset();
    mixer.reset();
    lfo.reset();
    const auto r = spec.sampleRate;
    for (auto& s : centreDelay)
        slot_mod_engines::prepareSmoother (s, r, 0.055, s.getTargetValue());
    slot_mod_engines::prepareSmoother (lfoAmount, r, 0.05, lfoAmount.getTargetValue());
    for (auto& s : feedback)
        slot_mod_engines::prepareSmoother (s, r, 0.05, s.getTargetValue());
    // 0.0001 s is 4 steps at 48 kHz, which the four calls in readParameters() use up in a single
    // block.
    slot_mod_engines::prepareSmoother (stereoOffset, r, 0.0001, stereoOffset.getTargetValue());
    highpass.reset();
    lowpass.reset();
}

void ZvFlangerEngine::readParameters()
{
    handleResetRequest();
    const auto& row = settingsRow();
    const auto value = [&row] (int i) { return slotClamp (row.params[i], 0.00001f, 1.0f); };
    lfo.setRate (std::abs (rateHz (value (0))) * lfo.inverseSampleRate);
    lfoAmount.setTargetValue (0.98f * value (1) + 0.01f);
    // Spans about 0.15 to 0.93, staying below one so that the echoes die away; a knob at 0.5 gives
    // about 0.63.
    const auto fb = std::pow (value (3), 0.7f) * 0.78f + 0.15f;
    for (auto& s : feedback)
        s.setTargetValue (fb);
    stereoOffset.setTargetValue (value (2) * value (2));
    // Each of the four settings that apply the parameters steps the stereo smoother once.
    for (int i = 0; i < 4; ++i)
        lfo.setStereoOffset (stereoOffset.getNextValue());
    mixer.setWetMixProportion (slotClamp (row.paramK, 0.00001f, 1.0f));
    for (auto& s : centreDelay)
        s.setTargetValue (7.0f);
}

void ZvFlangerEngine::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    gateInput (block);
    readParameters();

    auto io = slot_mod_engines::stereoPart (block);
    const auto n = (int) juce::jmin (io.getNumSamples(), (size_t) lfoBuffer.getNumSamples());
    mixer.pushDrySamples (io);
    lfo.render (juce::dsp::AudioBlock<float> (lfoBuffer), n);
    auto* l0 = lfoBuffer.getWritePointer (0);
    auto* l1 = lfoBuffer.getWritePointer (1);
    for (int i = 0; i < n; ++i)
    {
        // The shape is 0 at phase 0 and 1 at phase 0.5, so the modulation only lengthens the delay
        // from its centre and never shortens it.
        l0[i] = lfoShape (l0[i]);
        l1[i] = lfoShape (l1[i]);
    }
    scaleByGlidingAmount (lfoAmount, l0, l1, n);

    const auto maxDelay = (float) (lineLength - 1);
    for (size_t c = 0; c < io.getNumChannels(); ++c)
    {
        auto* lfoValues = lfoBuffer.getWritePointer ((int) c);
        auto* x = io.getChannelPointer (c);
        const auto ch = (int) c;
        for (int i = 0; i < n; ++i)
        {
            const auto t = centreDelay[c].getNextValue();
            // The delay sweeps from 7 ms to at most about 12.45 ms, as the LFO amount ends at
            // 0.99. At 48 kHz that is 336 to about 597 samples, before the fixed 31 added below.
            const auto d = juce::jmax (5.5f * lfoValues[i] + t, 1.0f) * samplesPerMs;
            // feedbackState holds the value from the previous sample, which closes the loop.
            // Pushing comes before popping, so the line already contains the current input when it
            // is read.
            delayLine.pushSample (ch, x[i] + feedbackState[c]);
            // Set anew for every sample just before the read, because the delay moves with the
            // LFO. The upper limit keeps the read position within the line.
            delayLine.setDelay (juce::jlimit (0.0f, maxDelay, d + 31.0f));
            auto y = delayLine.popSample (ch);
            // Both filters sit inside the loop, so each repeat is filtered again and gets
            // narrower.
            y = lowpass.processSample (ch, highpass.processSample (ch, y));
            x[i] = y;
            // tanh holds the returned signal within -1..1 however loud the input is: y = 2 at a
            // feedback of 0.63 gives about 0.85. The feedback glides per sample, unlike the stereo
            // offset.
            feedbackState[c] = std::tanh (feedback[c].getNextValue() * y);
        }
    }
    mixer.mixWetSamples (io);
    addDry (block);
}

//==================================================================================================
ZvChorusEngine::ZvChorusEngine (int slot, int code, MasterData* d)
    : ZvFxEngineBase (slot, code, d),
      rateTable ([] (float x) { return (std::pow (64.0f, x) - 1.0f) / 63.0f * 4.9f + 0.1f; }, 0.0f, 1.0f, 128)
{}

void ZvChorusEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    prepareSmoothing();
    chorus.prepare (slotStereoSpec (spec));
    reset();
    prepared = true;
}

void ZvChorusEngine::reset()
{
    ZvFxEngineBase::reset();
    chorus.reset();
    snapParameters = true;
}

void ZvChorusEngine::readParameters()
{
    handleResetRequest();
    const auto& row = settingsRow();
    const auto value = [&row] (int i) { return slotClamp (row.params[i], 0.00001f, 1.0f); };
    // The tone is clamped to 0..1: a stored value outside would push the corners past their ranges.
    const auto t = slotClamp (row.params[3], 0.0f, 1.0f);
    // One knob drives two filters, each over its own half. t = 0.75 sets the high-pass to 0.5 and
    // leaves the low-pass at 1; t = 0.25 leaves the high-pass at 0 and sets the low-pass to 0.5.
    // At 0.5 both rest at the end of their range.
    chorus.setHighpass (t >= 0.5f ? 2.0f * (t - 0.5f) : 0.0f);
    chorus.setLowpass (t <= 0.5f ? 2.0f * t : 1.0f);
    // Exponential from 0.1 to 5: a knob at 0.5 gives (8 - 1) / 63 x 4.9 + 0.1, about 0.64.
    chorus.setRate (rateTable (value (0)));
    chorus.setDepth (value (1));
    chorus.setSpread (value (2));
    chorus.setMix (slotClamp (row.paramK, 0.00001f, 1.0f));
    snapParameters = false;
}

void ZvChorusEngine::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    gateInput (block);
    readParameters();
    auto io = slot_mod_engines::stereoPart (block);
    // The chorus received its mix setting in readParameters(), so this engine needs no dry/wet
    // mixer of its own around the call.
    chorus.process (juce::dsp::ProcessContextReplacing<float> (io));
    addDry (block);
}

// The tone-shaping slot engines: wavefolder (case 10), lo-fi (9), vowel filter (8), dual comb
// (5) and the morphing state-variable filter (7).

#include "dsp/ZvFxEngines.h"

#include "dsp/CurveFilterHelpers.h"

#include <cmath>

namespace slot_tone_engines
{
/** Tone knob to the high-pass amount (above the centre) and the low-pass amount (below). The
        stored tone is clamped to 0..1: outside, the corners would leave their ranges. */
static float highPassAmountOf (float tone) noexcept
{
    // The clamped tone maps 0.5..1 onto 0..1: 0.75 gives 0.5, and 0.5 or below gives 0, which the
    // lo-fi engine reads as high-pass off.
    const auto t = slotClamp (tone, 0.0f, 1.0f);
    return t >= 0.5f ? (t - 0.5f) * 2.0f : 0.0f;
}

// Mirror of the high-pass mapping: 0.25 gives 0.5, and from the centre up the result is exactly
// 1.0, the value that both applyTone methods compare against to switch the low-pass off.
static float lowPassAmountOf (float tone) noexcept
{
    const auto t = slotClamp (tone, 0.0f, 1.0f);
    return t <= 0.5f ? t * 2.0f : 1.0f;
}

/** The corner of a tone filter between lo and hi for an amount, limited below 0.49 x rate. */
static float toneCorner (float amount, float lo, float hi, double rate) noexcept
{
    // The floor of 20 Hz is applied before the rate limit, so the limit has the last word when the
    // two conflict.
    return slotSafeCutoff (juce::jmax (logFrequencyMap (amount, lo, hi), 20.0f), rate);
}
}

//==================================================================================================
ZvWavefolderEngine::ZvWavefolderEngine (int slot, int code, MasterData* d)
    : ZvFxEngineBase (slot, code, d), driveTable ([] (float x) { return std::pow (x, 1.3f); }, 0.0f, 1.0f, 128)
{
    lowPass.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
    highPass.setType (juce::dsp::FirstOrderTPTFilterType::highpass);
    gain.setGainLinear (0.0f);
    mixer.setMixingRule (ScratchDryWetMixer::squareRoot3dB);
}

// Triangle folder with a period of 4: the distance of v to its nearest integer, 0..0.5, is
// rescaled to -1..1. Between -1 and 1 the input passes unchanged; beyond that it turns back. For y
// = 2, v is 0.75, the distance 0.25 and the result 0; y = 3 gives -1.
float ZvWavefolderEngine::fold (float y) noexcept
{
    const auto v = (double) y * 0.25 + 0.25;
    return (float) ((std::abs (v - std::round (v)) - 0.25) * 4.0);
}

// Gives 0 until prepare has built the oversampler. The fraction of a sample is cut off, and
// prepare sets the dry delay from this same whole number so that both agree.
int ZvWavefolderEngine::getLatencyInSamples() const
{
    return oversampler != nullptr ? (int) oversampler->getLatencyInSamples() : 0;
}

// Turns the current smoothed amounts into corners. With highPassToo false the high-pass keeps its
// corner, which saves recomputing it when just the low-pass amount moved.
void ZvWavefolderEngine::applyTone (bool highPassToo)
{
    const auto r = spec.sampleRate;
    if (highPassToo)
        highPass.setCutoffFrequency (slot_tone_engines::toneCorner (highPassAmount.getCurrentValue(), 20.0f, 1500.0f, r));
    const auto b = lowPassAmount.getCurrentValue();
    // The exact comparison works because the target is exactly 1.0 from the tone centre upwards.
    // While off, the low-pass is skipped in process, so its state is cleared here; otherwise old
    // samples would sound when it comes back in.
    lowPassOff = b == 1.0f;
    if (lowPassOff)
        lowPass.reset();
    else
        lowPass.setCutoffFrequency (slot_tone_engines::toneCorner (b, 100.0f, lowPassTop, r));
}

void ZvWavefolderEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const auto stereo = slotStereoSpec (spec);
    // The floor of 8 kHz keeps the drive ramp at 400 steps or more.
    const auto coreRate = juce::jmax (spec.sampleRate, 8000.0);
    oversampler = makeSlotOversampler (spec);
    // processCore takes one step for each oversampled sample, so these steps count at the raised
    // rate: at 48 kHz the ramp is 2400 oversampled samples long.
    for (auto& s : drive)
        s.reset ((int) std::floor (coreRate * 0.05));
    gain.prepare (stereo);
    gain.setRampDurationSeconds (rampSeconds);
    lowPass.prepare (stereo);
    highPass.prepare (stereo);
    mixer.prepare (stereo);
    prepareSmoothing();
    dryDelay.prepare (stereo);
    // The oversampler's latency has to fit into these 64 samples; a longer filter in the
    // oversampler needs a larger maximum here.
    dryDelay.setMaximumDelayInSamples (64);
    // Top of the low-pass range: 21 kHz at 44.1 kHz and above, but 15680 Hz at 32 kHz. It must be
    // set before applyTone, which uses it as the upper end of the map.
    lowPassTop = (float) juce::jmin (0.49 * spec.sampleRate, 21000.0);
    lowPassAmount.getNextValue();
    applyTone (false);
    // Needs the new oversampler, since the latency is read from it.
    dryDelay.setDelay ((float) getLatencyInSamples());
    reset();
    prepared = true;
}

void ZvWavefolderEngine::reset()
{
    ZvFxEngineBase::reset();
    if (oversampler != nullptr)
        oversampler->reset();
    // Jumps the drive to its target, so that playback after a reset doesn't start with a leftover
    // ramp.
    for (auto& s : drive)
        s.setCurrentAndTargetValue (s.getTargetValue());
    gain.reset();
    lowPass.reset();
    highPass.reset();
    // process takes at most one step of these smoothers per block, so the 19 steps at 48 kHz
    // stretch a tone change over 19 blocks rather than 0.4 ms.
    const auto steps = (int) std::floor (spec.sampleRate * 0.0004);
    highPassAmount.reset (steps);
    lowPassAmount.reset (steps);
}

// Folds at the raised rate, because the corners of the triangle create harmonics that would alias
// at the base rate. The upsampled block belongs to the oversampler; processSamplesDown writes the
// result back into io. Each channel has its own drive smoother, as a shared one would advance
// twice per sample.
void ZvWavefolderEngine::processCore (juce::dsp::AudioBlock<float>& io)
{
    auto up = oversampler->processSamplesUp (io);
    for (size_t c = 0; c < up.getNumChannels(); ++c)
    {
        auto* x = up.getChannelPointer (c);
        for (size_t i = 0; i < up.getNumSamples(); ++i)
            x[i] = fold (drive[c].getNextValue() * x[i]);
    }
    oversampler->processSamplesDown (io);
}

void ZvWavefolderEngine::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    // Without an oversampler, as before prepare, the block is left as it came.
    auto block = context.getOutputBlock();
    if (oversampler == nullptr)
        return;

    // Limited to the length of dryBlock, so a block longer than that doesn't run past the stored
    // copy.
    const auto n = juce::jmin (block.getNumSamples(), dryBlock.getNumSamples());
    gateInput (block);
    delayDryCopy (dryDelay, n);

    handleResetRequest();
    const auto& row = settingsRow();
    highPassAmount.setTargetValue (slot_tone_engines::highPassAmountOf (row.params[3]));
    lowPassAmount.setTargetValue (slot_tone_engines::lowPassAmountOf (row.params[3]));
    // Both flags are taken before the smoothers advance. A step that reaches its target ends the
    // smoothing, so asking afterwards would skip applyTone for the last step and leave the corner
    // just short of its target.
    const bool highMoves = highPassAmount.isSmoothing(), lowMoves = lowPassAmount.isSmoothing();
    if (highMoves)
        highPassAmount.getNextValue();
    if (lowMoves)
        lowPassAmount.getNextValue();
    if (highMoves || lowMoves)
        applyTone (highMoves);
    // Drive runs from about 1 to 10 along a power curve: a knob of 0.5 gives 0.5^1.3 = 0.406 and
    // so a drive of about 4.65. The clamp keeps the lookup inside the table's range of 0..1.
    const auto d = 1.0f + 9.0f * driveTable (slotClamp (row.params[0], 0.000001f, 0.9999999f));
    for (auto& s : drive)
        s.setTargetValue (d);
    // Maps 0..1 to -12..+12 dB, with 0 dB at 0.5.
    gain.setGainDecibels (slotClamp (row.params[1], 0.00000001f, 1.0f) * 24.0f - 12.0f);
    // The power of 1.5 gives finer control at the dry end: 0.25 becomes 0.125, while 0 and 1 stay
    // put.
    mixer.setWetMixProportion (slotClamp (std::pow (slotClamp (row.paramK, 0.0f, 1.0f), 1.5f), 0.0f, 1.0f));

    // The dry samples have to be stored before the wet path, as io is a view of the same memory
    // and gets overwritten in place. Channels past the second are not shaped.
    mixer.pushDrySamples (block);
    auto io = block.getSubsetChannelBlock (0, juce::jmin ((size_t) 2, block.getNumChannels()));
    processCore (io);
    juce::dsp::ProcessContextReplacing<float> wet (io);
    gain.process (wet);
    highPass.process (wet);
    if (! lowPassOff)
        lowPass.process (wet);
    mixer.mixWetSamples (block);
    addDry (block);
}

//==================================================================================================
ZvLofiEngine::ZvLofiEngine (int slot, int code, MasterData* d) : ZvFxEngineBase (slot, code, d)
{
    mixer.setMixingRule (ScratchDryWetMixer::squareRoot3dB);
}

// Splits 0..1 into three nearly equal parts: below about 0.345 gives 0, below about 0.69 gives 1,
// the rest 2. The factor 2.9 instead of 3 keeps the top of the range from reaching 3.
int ZvLofiEngine::modeOf (float v) noexcept
{
    // Clamped: a value of about 1.035 or more would select a type that quantises nothing.
    return juce::jlimit (0, 2, (int) (slotClamp (v, 0.0f, 1.0f) * 2.9f));
}

// Sets chain stages 2 (high-pass) and 3 (low-pass). An amount at its neutral end, 0 for the
// high-pass and 1 for the low-pass, bypasses the stage and clears it, so that it starts from
// silence when the tone knob brings it back.
void ZvLofiEngine::applyTone()
{
    const auto r = spec.sampleRate;
    auto& hp = chain.get<2>();
    auto& lp = chain.get<3>();
    const auto a = highPassAmount.getCurrentValue(), b = lowPassAmount.getCurrentValue();
    chain.setBypassed<2> (a == 0.0f);
    if (a == 0.0f)
        hp.reset();
    else
        hp.setCutoffFrequency (slot_tone_engines::toneCorner (a, 20.0f, 1500.0f, r));
    chain.setBypassed<3> (b == 1.0f);
    if (b == 1.0f)
        lp.reset();
    else
        lp.setCutoffFrequency (slot_tone_engines::toneCorner (b, 100.0f, lowPassTop, r));
}

void ZvLofiEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const auto stereo = slotStereoSpec (spec);
    mixer.prepare (stereo);
    chain.prepare (stereo);
    prepareSmoothing();
    // Must come before applyTone, which maps the low-pass corner up to this limit; chain.prepare
    // has to come earlier too, so the filters know their rate when the corners are set.
    lowPassTop = (float) juce::jmin (0.49 * spec.sampleRate, 21000.0);
    lowPassAmount.getNextValue();
    applyTone();
    reset();
    prepared = true;
}

void ZvLofiEngine::reset()
{
    ZvFxEngineBase::reset();
    chain.reset();
    // As in the wavefolder, process advances these once per block, so the count is in blocks: 19
    // at 48 kHz.
    const auto steps = (int) std::floor (spec.sampleRate * 0.0004);
    highPassAmount.reset (steps);
    lowPassAmount.reset (steps);
}

void ZvLofiEngine::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    gateInput (block);
    handleResetRequest();
    const auto& row = settingsRow();
    highPassAmount.setTargetValue (slot_tone_engines::highPassAmountOf (row.params[3]));
    lowPassAmount.setTargetValue (slot_tone_engines::lowPassAmountOf (row.params[3]));
    // The corners are recomputed just while an amount moves. applyTone runs after the step, so the
    // step that lands on the target still reaches the filters.
    if (highPassAmount.isSmoothing() || lowPassAmount.isSmoothing())
    {
        if (highPassAmount.isSmoothing())
            highPassAmount.getNextValue();
        if (lowPassAmount.isSmoothing())
            lowPassAmount.getNextValue();
        applyTone();
    }
    auto& crusher = chain.get<1>();
    crusher.setType (modeOf (row.params[2]));
    // The small lower limit keeps the rate and bit settings above zero.
    chain.get<0>().setRate (slotClamp (row.params[1], 0.00001f, 1.0f));
    crusher.setBits (slotClamp (row.params[0], 0.00001f, 1.0f));
    mixer.setWetMixProportion (slotClamp (std::pow (slotClamp (row.paramK, 0.0f, 1.0f), 1.5f), 0.0f, 1.0f));

    mixer.pushDrySamples (block);
    auto io = block.getSubsetChannelBlock (0, juce::jmin ((size_t) 2, block.getNumChannels()));
    // Stage order is rate, bits, high-pass, low-pass, so the tone filters also shape the artefacts
    // made by the first two stages.
    chain.process (juce::dsp::ProcessContextReplacing<float> (io));
    mixer.mixWetSamples (block);
    addDry (block);
}

//==================================================================================================
namespace slot_tone_engines
{
// Formants F1..F3 of five vowels for man, woman and child, then their linear gains.
constexpr float formants[5][4][3] {
    { { 730, 1090, 2440 }, { 850, 1220, 2810 }, { 1030, 1370, 3170 }, { 0.891251f, 0.562341f, 0.039811f } },
    { { 530, 1840, 2480 }, { 610, 2330, 2990 }, { 690, 2610, 3570 }, { 0.841395f, 0.149624f, 0.066834f } },
    { { 390, 1990, 2550 }, { 430, 2480, 3070 }, { 530, 2730, 3600 }, { 0.841395f, 0.08414f, 0.053088f } },
    { { 570, 840, 2410 }, { 590, 920, 2710 }, { 680, 1060, 3180 }, { 1.0f, 0.446684f, 0.019953f } },
    { { 440, 1020, 2240 }, { 470, 1160, 2680 }, { 560, 1410, 3310 }, { 0.891251f, 0.251189f, 0.019953f } },
};

// Rational approximation of tan for the filter warp, cheap enough to run for each 32-sample piece.
// At x = 1 it gives 118187 / 75887 = 1.5574, as tan does. It is meant for arguments below pi / 2,
// which the caller's limit of 0.45 pi guarantees.
static float rationalTan (float x) noexcept
{
    const auto x2 = x * x, x4 = x2 * x2, x6 = x4 * x2;
    return x * (x6 - 378.0f * x4 + 17325.0f * x2 - 135135.0f) / (28.0f * x6 - 3150.0f * x4 + 62370.0f * x2 - 135135.0f);
}
}

// Knob to glide time in two curves that meet at 30 ms: 0 gives 0.9 ms, 0.5 gives 30 ms and 1 gives
// 0.6 s. The result is a half-life, as process turns it into a coefficient with ln 2.
float ZvVowelEngine::glideSeconds (float x) noexcept
{
    if (x > 0.5f)
        return std::pow ((x - 0.5f) * 2.0f, 1.9f) * 0.57f + 0.03f;
    if (x < 0.5f)
        return std::pow (2.0f * x, 1.3f) * 0.0291f + 0.0009f;
    return 0.03f;
}

// One band-pass of the three, a trapezoidal state-variable filter. It writes its output to out and
// leaves in untouched, so the three bands can share one input.
void ZvVowelEngine::FormantBand::process (const juce::dsp::AudioBlock<float>& in, juce::dsp::AudioBlock<float> out) noexcept
{
    const auto n = (int) in.getNumSamples();
    const auto channels = (int) juce::jmin ((size_t) 2, in.getNumChannels(), out.getNumChannels());
    // Below 1 / (2 pi) of the rate the approximation of tan stays accurate; the slot_tone_engines::formants
    // (3.6 kHz at most) need a rate of 8 kHz, which prepare ensures.
    const auto maxX = juce::MathConstants<float>::pi * 0.45f;
    // Frequency and Q move once per piece of 32 samples, and the filter coefficients stay fixed
    // within it. A shorter last piece also takes a full step: 100 samples are cut into 32, 32, 32
    // and 4, which makes four glide steps.
    for (int start = 0; start < n; start += 32)
    {
        const auto len = juce::jmin (32, n - start);
        frequency += (targetFrequency - frequency) * glide;
        const auto damping = 1.0f / q.getNextValue();
        const auto x = juce::jmin (maxX, frequency * juce::MathConstants<float>::twoPi * inverseSampleRate * 0.5f);
        const auto g = slot_tone_engines::rationalTan (x);
        // Solves the loop without a delay: the band-pass at this sample depends on itself through
        // damping and g, and h divides that out.
        const auto h = 1.0f / (damping * g + 1.0f + g * g);
        for (int c = 0; c < channels; ++c)
        {
            const auto* src = in.getChannelPointer ((size_t) c) + start;
            auto* dst = out.getChannelPointer ((size_t) c) + start;
            for (int i = 0; i < len; ++i)
            {
                // Here a is g times the high-pass output. Adding s1 gives the band-pass, and both
                // integrator states then advance by the trapezoidal rule, which is why s2 takes
                // twice g * bp.
                const auto a = (src[i] - (g + damping) * s1[c] - s2[c]) * h * g;
                const auto bp = a + s1[c];
                s1[c] = a + bp;
                s2[c] = s2[c] + 2.0f * g * bp;
                dst[i] = bp;
            }
        }
    }
    // The gain ramp advances per sample and is applied to both channels together, after filtering,
    // so a change of vowel gain doesn't disturb the filter state.
    out.getSubsetChannelBlock (0, (size_t) channels).getSubBlock (0, (size_t) n).multiplyBy (gain);
    for (int c = 0; c < 2; ++c)
    {
        // Tiny states are set to zero so that a fading tail doesn't run on in slow denormal
        // numbers.
        if (std::abs (s1[c]) <= 1.0e-8f)
            s1[c] = 0.0f;
        if (std::abs (s2[c]) <= 1.0e-8f)
            s2[c] = 0.0f;
    }
}

ZvVowelEngine::ZvVowelEngine (int slot, int code, MasterData* d) : ZvFxEngineBase (slot, code, d)
{
    gain.setGainLinear (0.0f);
    mixer.setMixingRule (ScratchDryWetMixer::squareRoot3dB);
}

void ZvVowelEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    prepareSmoothing();
    const auto stereo = slotStereoSpec (spec);
    // Six channels hold three bands of two channels, so that processCore can keep the bands apart
    // before summing.
    bandBlock.setSize (6, (int) stereo.maximumBlockSize);
    inputBlock.setSize (2, (int) stereo.maximumBlockSize);
    bandBlock.clear();
    inputBlock.clear();
    // The slot_tone_engines::formants sit below 3.6 kHz: the band-passes run at 8 kHz and above.
    const auto bandRate = juce::jmax ((float) spec.sampleRate, 8000.0f);
    for (auto& b : bands)
    {
        b.sampleRate = bandRate;
        b.inverseSampleRate = 1.0f / bandRate;
        b.gain.reset ((int) std::floor (bandRate * 0.05f));
        b.q.reset ((int) std::floor (bandRate * 0.0009f));
        b.s1[0] = b.s1[1] = b.s2[0] = b.s2[1] = 0.0f;
        // A fixed Q of about 11.5 (0.95^0.9 = 0.955, times 11, plus 1). The target must be set
        // before the reset below, which jumps the smoother to it, so the first piece already uses
        // the final Q.
        b.q.setTargetValue (std::pow (0.95f, 0.9f) * 11.0f + 1.0f);
    }
    gain.prepare (stereo);
    mixer.prepare (stereo);
    gain.setRampDurationSeconds (0.05);
    reset();
    prepared = true;
}

// Snaps gain and Q to their targets and clears the filter states. The gliding frequency of the
// bands is kept, so the next vowel glides from where the last one stood.
void ZvVowelEngine::reset()
{
    ZvFxEngineBase::reset();
    for (auto& b : bands)
    {
        b.gain.setCurrentAndTargetValue (b.gain.getTargetValue());
        b.q.setCurrentAndTargetValue (b.q.getTargetValue());
        b.s1[0] = b.s1[1] = b.s2[0] = b.s2[1] = 0.0f;
    }
    gain.reset();
    mixer.reset();
}

// Runs the three bands side by side on one copy of the input and sums them. With c channels, band
// k takes rows k * c onwards: in stereo 0-1, 2-3 and 4-5, in mono 0, 1 and 2. Samples beyond the
// prepared block size stay as they are in io.
void ZvVowelEngine::processCore (juce::dsp::AudioBlock<float>& io)
{
    const auto n = juce::jmin (io.getNumSamples(), (size_t) inputBlock.getNumSamples());
    const auto c = io.getNumChannels();
    juce::dsp::AudioBlock<float> input (inputBlock);
    juce::dsp::AudioBlock<float> bandsOut (bandBlock);
    auto src = input.getSubsetChannelBlock (0, c).getSubBlock (0, n);
    src.copyFrom (io.getSubBlock (0, n));
    for (size_t k = 0; k < bands.size(); ++k)
        bands[k].process (src, bandsOut.getSubsetChannelBlock (k * c, c).getSubBlock (0, n));
    auto out = io.getSubBlock (0, n);
    out.copyFrom (bandsOut.getSubsetChannelBlock (0, c).getSubBlock (0, n));
    out.add (bandsOut.getSubsetChannelBlock (c, c).getSubBlock (0, n));
    out.add (bandsOut.getSubsetChannelBlock (2 * c, c).getSubBlock (0, n));
    // Scales the sum of the three bands down, since they can add up where their skirts overlap.
    out.multiplyBy (0.6f);
}

void ZvVowelEngine::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    gateInput (block);
    handleResetRequest();
    const auto& row = settingsRow();
    // Cutting to an integer gives 0 below 0.5, 1 from 0.5 and 2 at 1. The vowel below is stored as
    // an index from 0 to 4, not as a 0..1 knob. Both limits protect the table lookup.
    const auto voice = juce::jlimit (0, 2, (int) (row.params[1] * 2.0f));
    const auto vowel = juce::jlimit (0, 4, (int) row.params[0]);
    const auto glideTime = glideSeconds (slotClamp (row.params[2], 0.00001f, 1.0f));
    for (size_t k = 0; k < bands.size(); ++k)
    {
        auto& b = bands[k];
        b.targetFrequency = slot_tone_engines::formants[vowel][voice][k];
        b.gain.setTargetValue (slot_tone_engines::formants[vowel][3][k]);
        // Coefficient per 32-sample piece that halves the remaining distance in glideTime: 30 ms
        // at 48 kHz is 45 pieces, so 0.693 / 45 = 0.0154. The minimum of one piece keeps the
        // coefficient at 0.693 or less, so the glide can't overshoot.
        b.glide = 0.693147f / juce::jmax (glideTime * 0.03125f * b.sampleRate, 1.0f);
    }
    // Maps the knob to -10..+10 dB, with 0 dB at 0.5.
    gain.setGainDecibels (slotClamp (row.params[3], 0.00001f, 1.0f) * 20.0f - 10.0f);
    mixer.setWetMixProportion (slotClamp (row.paramK, 0.00001f, 1.0f));

    mixer.pushDrySamples (block);
    auto io = block.getSubsetChannelBlock (0, juce::jmin ((size_t) 2, block.getNumChannels()));
    processCore (io);
    gain.process (juce::dsp::ProcessContextReplacing<float> (io));
    io.multiplyBy (1.2f);
    mixer.mixWetSamples (block);
    addDry (block);
}

//==================================================================================================
float ZvDualCombEngine::delaySeconds (float knob, bool longRange) noexcept
{
    // A curve value of 0 gives 1 ms, a value of 1 gives 35 ms or, in the long range, 300 ms. With
    // the crossed factor of 1.1 the longest delay is 330 ms, which still fits the half-second
    // lines.
    const auto hi = longRange ? 0.3f : 0.035f;
    return 0.001f + (hi - 0.001f) * exponentialCurve20f (knob);
}

// Reads the line at a fractional delay given in seconds, then stores feed. A first-order allpass
// makes the fraction, so its state must be fed once per sample and channel. A constant signal
// passes at unity: (a + 1) / (1 + a) = 1.
float ZvDualCombEngine::Line::readAndWrite (int ch, float delay, float feed) noexcept
{
    if (delay != lastDelay[ch])
    {
        // At least 1, since the slot at the write position still holds the oldest sample when the
        // read happens. At most length - 2, so that the neighbour q, one sample older, doesn't
        // land on that slot either.
        const auto d = juce::jlimit (1.0f, (float) (length - 2), delay * rate);
        // A delay of 10.25 samples splits into 10 whole samples and a coefficient of 0.75.
        wholeDelay[ch] = (int) std::floor (d);
        coefficient[ch] = 1.0f - (d - (float) wholeDelay[ch]);
        lastDelay[ch] = delay;
    }
    auto* b = buffer.getWritePointer (ch);
    // One added length is enough to wrap, because the whole delay is smaller than the length.
    auto p = writePos[ch] - wholeDelay[ch];
    if (p < 0)
        p += length;
    auto q = p - 1;
    if (q < 0)
        q += length;
    const auto a = coefficient[ch];
    const auto y = a * b[p] + b[q] - a * allpassState[ch];
    allpassState[ch] = y;
    // Written after the read, so what goes in now comes out one sample later at the earliest.
    b[writePos[ch]] = feed;
    if (++writePos[ch] >= length)
        writePos[ch] = 0;
    return y;
}

ZvDualCombEngine::ZvDualCombEngine (int slot, int code, MasterData* d) : ZvFxEngineBase (slot, code, d)
{
    mixer.setMixingRule (juce::dsp::DryWetMixingRule::squareRoot3dB);
    lowpass.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
    highpass.setType (juce::dsp::FirstOrderTPTFilterType::highpass);
}

void ZvDualCombEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    prepareSmoothing();
    const auto stereo = slotStereoSpec (spec);
    const auto r = (float) spec.sampleRate;
    for (auto* s : { &toneSmoother, &feedbackSmoother })
        s->reset ((int) std::floor (r * 0.001f));
    for (auto& line : lines)
    {
        // The floor of 1 kHz keeps the line at 500 samples or more, so the delay limits in
        // readAndWrite stay in order.
        line.rate = juce::jmax (r, 1000.0f);
        line.length = (int) std::floor (0.5f * line.rate);
        line.buffer.setSize (2, line.length + 1);
    }
    outputGain.prepare (stereo);
    outputGain.setRampDurationSeconds (0.04);
    outputGain.setGainDecibels (0.0f);
    mixer.prepare (stereo);
    highpass.prepare (stereo);
    highpass.setCutoffFrequency (slotSafeCutoff (120.0f, spec.sampleRate));
    lowpass.prepare (stereo);
    lowpass.setCutoffFrequency (slotSafeCutoff (13000.0f, spec.sampleRate)); // 13 kHz blows up at 22.05 kHz
    // The delay glide runs as at 44.1 kHz at every rate.
    const auto u = std::tan (juce::MathConstants<float>::pi * 9.0f / 44100.0f);
    // About 0.00128 per sample whatever the rate, so the glide covers a fixed number of samples.
    // The limit of 1 keeps each one-pole from overshooting.
    smootherCoefficient = juce::jmin (1.0f, 2.0f * u / (1.0f + u));
    reset();
    prepared = true;
}

// Loads both glide stages with the current delay times, so that playback after a reset starts at
// the right pitch instead of sweeping there from old values. It reads the settings row, which is
// why reset calls it just when data is set.
void ZvDualCombEngine::setDelaysNow()
{
    const auto& row = settingsRow();
    knob1 = slotClamp (row.params[0], 0.00001f, 1.0f);
    knob2 = slotClamp (row.params[1], 0.00001f, 1.0f);
    long1 = row.flags[0];
    long2 = row.flags[1];
    const float t[2] { delaySeconds (knob1, long1), delaySeconds (knob2, long2) };
    for (int k = 0; k < 2; ++k)
        for (int ch = 0; ch < 2; ++ch)
            s1[k][ch] = s2[k][ch] = t[k];
}

void ZvDualCombEngine::reset()
{
    ZvFxEngineBase::reset();
    for (auto& line : lines)
    {
        line.buffer.clear();
        line.allpassState[0] = line.allpassState[1] = 0.0f;
        line.coefficient[0] = line.coefficient[1] = 0.0f;
        line.writePos[0] = line.writePos[1] = line.length - 1;
    }
    // The feedback values live outside the delay lines, so they are cleared as well; otherwise the
    // old signal would re-enter the emptied lines.
    combFeed[0] = combFeed[1] = allpassFeed[0] = allpassFeed[1] = 0.0f;
    toneSmoother.setCurrentAndTargetValue (toneSmoother.getTargetValue());
    feedbackSmoother.setCurrentAndTargetValue (feedbackSmoother.getTargetValue());
    outputGain.reset();
    mixer.reset();
    lowpass.reset();
    highpass.reset();
    if (data != nullptr)
        setDelaysNow();
}

void ZvDualCombEngine::readParameters()
{
    handleResetRequest();
    const auto& row = settingsRow();
    knob1 = slotClamp (row.params[0], 0.00001f, 1.0f);
    knob2 = slotClamp (row.params[1], 0.00001f, 1.0f);
    long1 = row.flags[0];
    long2 = row.flags[1];
    feedbackSmoother.setTargetValue (slotClamp (row.params[2], 0.00001f, 1.0f));
    cross = row.flags[2];
    // The knob is inverted into the allpass coefficient: 0.3 gives 0.7. The upper limit of 0.9
    // keeps the allpass loop gain below 1, so its echoes die away.
    toneSmoother.setTargetValue (slotClamp (1.0f - slotClamp (row.params[3], 0.00001f, 1.0f), 0.01f, 0.9f));
    mixer.setWetMixProportion (slotClamp (row.paramK, 0.00001f, 1.0f));
}

void ZvDualCombEngine::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    gateInput (block);
    readParameters();
    // The loop needs two channels for its crossed paths; a mono block skips the combs and the
    // mixer.
    if (block.getNumChannels() < 2)
    {
        addDry (block);
        return;
    }

    auto io = block.getSubsetChannelBlock (0, 2);
    mixer.pushDrySamples (io);
    const float targets[2] { delaySeconds (knob1, long1), delaySeconds (knob2, long2) };
    // Taken once per block, so both coefficients are constant within it.
    const auto gap = toneSmoother.getNextValue();
    // Comb feedback from 0.3 up to 0.999: a knob of 0.5 gives 0.812 * 0.699 + 0.3 = 0.868. It
    // stays below 1 even at full setting.
    const auto k = std::pow (feedbackSmoother.getNextValue(), 0.3f) * 0.699f + 0.3f;
    const auto g = smootherCoefficient;
    auto* x0 = io.getChannelPointer (0);
    auto* x1 = io.getChannelPointer (1);
    for (size_t j = 0; j < io.getNumSamples(); ++j)
    {
        // The delay glide: two one-poles per delay time (shared by both channels).
        float now[2];
        for (int t = 0; t < 2; ++t)
        {
            // The second one-pole follows the first, so a knob jump starts gently instead of with
            // a kink in the pitch. Channel 0's states serve both channels, as the delay time is
            // common.
            s1[t][0] += g * (targets[t] - s1[t][0]);
            s2[t][0] += g * (s1[t][0] - s2[t][0]);
            now[t] = s2[t][0];
        }
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& x = ch == 0 ? x0[j] : x1[j];
            // Crossed mode detunes the second channel, 10 % longer in the comb and 10 % shorter in
            // the allpass, so the two sides don't repeat in step.
            const auto combDelay = cross && ch == 1 ? now[0] * 1.1f : now[0];
            const auto allpassDelay = cross && ch == 1 ? now[1] * 0.9f : now[1];
            const auto other = 1 - ch;
            // In crossed mode each channel is fed by the other. Channel 0 gets the value channel 1
            // stored at the previous sample, while channel 1 already sees what channel 0 stored in
            // this one, so the order of the channels matters.
            const auto y0 = lines[0].readAndWrite (ch, combDelay, cross ? combFeed[other] : combFeed[ch]);
            // Bounds the feedback signal to -1..1 whatever is in the line. The filters behind it
            // sit inside the loop, so each repeat loses more of its lowest and highest parts.
            auto v = std::tanh (k * y0);
            v = lowpass.processSample (ch, highpass.processSample (ch, v));
            const auto y1 = lines[1].readAndWrite (ch, allpassDelay, cross ? allpassFeed[other] : allpassFeed[ch]);
            // Allpass around the second line: w is what goes back into it, and a, a few lines
            // down, adds gap * w to the delayed signal.
            const auto w = v - gap * y1;
            allpassFeed[ch] = w;
            const auto a = gap * w + y1;
            // Has to come before x is overwritten, since the loop needs the input and not the
            // mixed output.
            combFeed[ch] = x + a;
            x = 0.3f * (x + a) + a;
        }
    }
    outputGain.process (juce::dsp::ProcessContextReplacing<float> (io));
    mixer.mixWetSamples (io);
    // Flushes tiny interpolation states once per block, so that silence doesn't keep slow denormal
    // numbers circulating.
    for (auto& line : lines)
        for (auto& s : line.allpassState)
            if (std::abs (s) <= 1.0e-8f)
                s = 0.0f;
    addDry (block);
}

//==================================================================================================
void ZvSvfEngine::SpreadSvfFilter::prepare (double rate, int)
{
    sampleRate = (float) rate;
    maxCutoff = juce::jmin (sampleRate * 0.5f, 22000.0f);
    inverseSampleRate = 1.0f / juce::jmax (sampleRate, 1000.0f);
    reset();
    updateCoefficients();
}

// Blends low-pass, band-pass and high-pass over 0..1 with weights that add up to 1: 0.25 gives
// half low-pass and half band-pass, 0.5 pure band-pass, 0.75 half band-pass and half high-pass.
// Values outside hold the end types.
void ZvSvfEngine::SpreadSvfFilter::setMode (float m) noexcept
{
    if (m <= 0.0f)
    {
        lowpassGain = 1.0f;
        bandpassGain = 0.0f;
        highpassGain = 0.0f;
    }
    else if (m < 0.5f)
    {
        highpassGain = 0.0f;
        lowpassGain = slotClamp (1.0f - 2.0f * m, 0.0f, 1.0f);
        bandpassGain = slotClamp (2.0f * m, 0.0f, 1.0f);
    }
    else if (m == 0.5f)
    {
        lowpassGain = 0.0f;
        bandpassGain = 1.0f;
        highpassGain = 0.0f;
    }
    else if (m < 1.0f)
    {
        lowpassGain = 0.0f;
        bandpassGain = slotClamp (1.0f - 2.0f * (m - 0.5f), 0.0f, 1.0f);
        highpassGain = slotClamp (2.0f * (m - 0.5f), 0.0f, 1.0f);
    }
    else
    {
        lowpassGain = 0.0f;
        bandpassGain = 0.0f;
        highpassGain = 1.0f;
    }
}

void ZvSvfEngine::SpreadSvfFilter::updateCoefficients() noexcept
{
    // Spread is in octaves: 1 doubles the corner of the second channel. At 0 both channels share
    // one corner, and the coefficients are copied below instead of computed twice.
    secondCutoff = spread == 0.0f ? cutoff : juce::jlimit (20.0f, maxCutoff, cutoff * std::pow (2.0f, spread));
    // Corners stay below 0.49 x rate (tan grows without bound towards half the rate).
    const auto limit = 0.49f * sampleRate;
    // Must be set before coefficientsOf runs, since the lambda reads it for h. The q set by the
    // caller has to be above zero.
    damping = (float) (1.0 / (double) q);
    const auto coefficientsOf = [this, limit] (float hz, float& gOut, float& hOut)
    {
        // Prewarps the corner with tan(pi * f / rate): 12 kHz at 48 kHz gives g = 1, and with q =
        // 0.707 h is 1 / (1.414 + 1 + 1) = 0.293.
        gOut = std::tan (juce::jmin (hz, limit) * 3.1415927f * inverseSampleRate);
        hOut = (float) (1.0 / ((double) gOut * damping + 1.0 + (double) gOut * gOut));
    };
    coefficientsOf (cutoff, g[0], h[0]);
    if (spread == 0.0f)
    {
        g[1] = g[0];
        h[1] = h[0];
    }
    else
    {
        coefficientsOf (secondCutoff, g[1], h[1]);
    }
}

// One step of the filter for channel c, with that channel's own coefficients and states. The
// high-pass is solved first, then the band-pass and low-pass follow by integration.
float ZvSvfEngine::SpreadSvfFilter::processSample (int c, float x) noexcept
{
    const auto hp = (x - (g[c] + damping) * s1[c] - s2[c]) * h[c];
    const auto v = g[c] * hp;
    // Saturating the band-pass inside the loop bounds the resonance. The bounded value also feeds
    // the state and the low-pass, so a high q rings without growing past it.
    const auto bp = std::tanh (v + s1[c]);
    s1[c] = v + bp;
    const auto w = g[c] * bp;
    const auto lp = w + s2[c];
    s2[c] = w + lp;
    return lp * lowpassGain + bp * bandpassGain + hp * highpassGain;
}

void ZvSvfEngine::SpreadSvfFilter::process (juce::dsp::AudioBlock<float> block) noexcept
{
    for (size_t c = 0; c < juce::jmin ((size_t) 2, block.getNumChannels()); ++c)
    {
        auto* x = block.getChannelPointer (c);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            x[i] = processSample ((int) c, x[i]);
    }
    for (auto* s : { &s1[0], &s1[1], &s2[0], &s2[1] })
        if (std::abs (*s) <= 0.00000001f)
            *s = 0.0f;
}

ZvSvfEngine::ZvSvfEngine (int slot, int code, MasterData* d) : ZvFxEngineBase (slot, code, d)
{
    mixer.setMixingRule (ScratchDryWetMixer::squareRoot3dB);
}

void ZvSvfEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    prepareSmoothing();
    filter.prepare (spec.sampleRate, 2);
    mixer.prepare (slotStereoSpec (spec));
    // Resonance curve from 0 to just below 1: 0.5 gives about 0.737. The ceiling of 0.99998
    // matters because process divides by the root of 1 minus this value; it caps q at about 158.
    resonanceTable.initialise (
        [] (float x) { return juce::jlimit (0.0f, 0.99998f, 3.0f * std::pow (x, 1.27f) - 2.0f * std::pow (x, 1.98f)); }, 0.0f, 1.0f, 128);
    // The top of the knob lies between 8 and 22 kHz, following the rate in between. The table is
    // exponential, so equal knob steps are equal intervals: with a top of 22 kHz, 0.5 gives about
    // 663 Hz.
    const auto top = juce::jmin (juce::jmax (0.49f * (float) spec.sampleRate, 8000.0f), 22000.0f);
    cutoffTable.initialise ([top] (float x) { return 20.0f * std::pow (top / 20.0f, x); }, 0.0f, 1.0f, 256);
    reset();
    prepared = true;
}

void ZvSvfEngine::reset()
{
    const auto r = spec.sampleRate;
    // Counted in chunks, as process takes one step per chunk: 24 steps at 48 kHz.
    morph.reset ((int) std::floor (r * 0.0005));
    driveAmount.reset ((int) std::floor (r * 0.0005));
    resonance.reset ((int) std::floor (r * (double) 0.0001f));
    mixer.reset();
}

void ZvSvfEngine::readParameters()
{
    handleResetRequest();
    const auto& row = settingsRow();
    cutoffTarget = slotClamp (row.params[0], 0.0f, 1.0f);
    resonance.setTargetValue (resonanceTable (slotClamp (row.params[1], 0.0f, 1.0f)));
    morph.setTargetValue (slotClamp (row.params[2], 0.0f, 1.0f));
    driveAmount.setTargetValue (slotClamp (row.params[3], 0.0f, 1.0f));
    const auto t = ((std::pow (0.4f, 12.0f) - 1.0f) / -0.6f) * 0.000078f + 0.000002f;
    // The same half-life form as in the vowel engine, counted in chunks: t is about 0.000132, at
    // 48 kHz 6.3 steps, which gives about 0.11. At very low rates the value can exceed 1, which
    // process limits.
    cutoffCoefficient = 0.693147f / juce::jmax (t * (float) spec.sampleRate, 0.1f);
}

void ZvSvfEngine::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    gateInput (block, 1); // this engine's ramps may start as late as the block's last sample
    readParameters();
    mixer.pushDrySamples (block);

    auto io = block.getSubsetChannelBlock (0, juce::jmin ((size_t) 2, block.getNumChannels()));
    const auto n = io.getNumSamples();
    // Parameters move once per chunk, so large host blocks still get smooth sweeps. A shorter last
    // chunk takes a full step as well.
    for (size_t start = 0; start < n; start += (size_t) chunkSize)
    {
        const auto len = juce::jmin ((size_t) chunkSize, n - start);
        cutoffSmoothed += (cutoffTarget - cutoffSmoothed) * juce::jmin (1.0f, cutoffCoefficient);
        const auto c = slotClamp (cutoffSmoothed, 0.00001f, 1.0f);
        // Resonance 0 gives q = 0.707, without a peak; 0.737 gives about 1.38. q, spread and
        // cutoff must be set before updateCoefficients, which derives g, h and damping from them.
        filter.q = (float) (1.0 / std::sqrt (2.0 * (1.0 - (double) resonance.getNextValue())));
        filter.spread = 0.0f;
        filter.cutoff = cutoffTable (c);
        filter.updateCoefficients();
        filter.setMode (morph.getNextValue());
        drive.setDrive (driveAmount.getNextValue());
        auto chunk = io.getSubBlock (start, len);
        // Filter first, then drive, so the distortion acts on the resonant peak. The chunk is a
        // view into io, so both work in place.
        filter.process (chunk);
        drive.process (juce::dsp::ProcessContextReplacing<float> (chunk));
    }
    mixer.mixWetSamples (block);
    addDry (block);
}

/*
 * Turns each source's settings into a block of modulation values. The ramp-driven sources share
 * one path: applyRate sets the speed, updateRate re-phases through rephase while synced to a
 * playing host or when the first update is due, the ramp fills the block, and the values are
 * shaped and scaled in place. That ramp also runs while a source is off, so its phase moves on
 * under a zero output. The envelope source uses no ramp: start latches its times and the generator
 * supplies the samples. prepare must come before rendering, because the time constants depend on
 * the sample rate.
 */
#include "engine/ModulationEngines.h"

#include <cmath>

namespace modulation_engines
{
/** The block's gain: per sample while the level ramps, else one multiply unless it is 1. */
static void applyLevel (juce::dsp::AudioBlock<float>& block, juce::SmoothedValue<float>& level) noexcept
{
    if (level.isSmoothing())
    {
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            // Drawn once per sample, outside the channel loop, so all channels get the same gain
            // and the ramp does not run faster with more channels.
            const auto g = level.getNextValue();
            for (size_t c = 0; c < block.getNumChannels(); ++c)
                block.getChannelPointer (c)[i] *= g;
        }
    }
    else if (level.getTargetValue() != 1.0f)
    {
        block.multiplyBy (level.getTargetValue());
    }
}

static void setSmoothing (OnePoleSmoother& smoother, const SyncDivisionTable& table, float smooth) noexcept
{
    // Settings of 0.00001 or less give a time of 0 instead of a table lookup.
    smoother.setTime (smooth > 0.00001f ? table.lookup (18, smooth) : 0.0f);
}

static float fraction (float v) noexcept
{
    // floor rather than truncation keeps the result in the 0 to 1 range for negative input too:
    // -0.25 gives 0.75.
    return v - std::floor (v);
}
}

//==================================================================================================
ZvModEngineBase::ZvModEngineBase (int t, int s, MasterData* d)
    : track (juce::jlimit (0, MasterData::numGridTracks - 1, t)), slot (juce::jlimit (0, 1, s)), data (d)
{
    ramp.hostLock = true;
}

void ZvModEngineBase::prepareRamp()
{
    // The floor of 1000 Hz keeps the reciprocal below finite. The ramp length is 5 ms in whole
    // samples, 220 at 44100 Hz.
    const auto r = juce::jmax ((float) spec.sampleRate, 1000.0f);
    ramp.sampleRate = r;
    ramp.incrementScale = 1.0f / r;
    ramp.rampLength = (int) std::floor (r * 0.005f);
    resetRamp();
    ramp.samplesPerBeat = r * 60.0f / ramp.tempo;
}

void ZvModEngineBase::resetRamp() noexcept
{
    // Taking over the target at once leaves no rate glide pending, so the ramp restarts at phase 0
    // and full speed.
    ramp.increment = ramp.targetIncrement;
    ramp.countdown = 0;
    ramp.phase = 0.0f;
    ramp.steadyIncrement = 0.0f;
    ramp.finished = false;
    ramp.hostLock = true;
}

// The tempo is held to at least 10 BPM so that samplesPerBeat stays finite; 48000 Hz at 120 BPM
// gives 24000. synced is kept for the later test in renderModulation, which decides whether the
// block is re-phased to the host.
void ZvModEngineBase::applyRate (bool sync, int syncType, int division, float rate) noexcept
{
    synced = sync;
    ramp.tempo = juce::jmax (data != nullptr ? (float) data->tempo : 120.0f, 10.0f);
    ramp.samplesPerBeat = ramp.sampleRate * 60.0f / ramp.tempo;
    const auto hz =
        sync ? juce::jlimit (0.001f, 20.0f, syncDivisionToHz (juce::jlimit (0, 13, division), juce::jmax (syncType, 0), ramp.tempo))
             : juce::jlimit (0.01f, 20.0f, divisionTable->lookup (0, rate));
    ramp.setRate (hz);
}

void ZvModEngineBase::rephase (float x, bool force, bool sync, int syncType, int division, float rate) noexcept
{
    // needsUpdate starts true, so the first call recomputes the rate even without force.
    const bool recompute = force || needsUpdate;
    if (recompute)
        ramp.setRate (sync ? syncDivisionToHz (division, juce::jmax (syncType, 0), ramp.tempo) : divisionTable->lookup (0, rate));
    // Synced phase is the number of cycles since position 0, less the whole ones: at position 2.5
    // with 24000 samples per beat and an increment of 1/48000 that is 1.25 cycles, so phase 0.25.
    // A free-running source is placed only when the rate is recomputed, from 0.05 quarter notes
    // ahead; otherwise its phase runs on undisturbed.
    if (sync)
        ramp.phase = modulation_engines::fraction (std::abs (x) * ramp.steadyIncrement * ramp.samplesPerBeat);
    else if (recompute && x >= 0.0f)
        ramp.phase = modulation_engines::fraction ((std::abs (x) + 0.05f) * ramp.targetIncrement * ramp.samplesPerBeat);
    needsUpdate = false;
}

//==================================================================================================
ZvLfoEngine::ZvLfoEngine (int t, int s, MasterData* d)
    : ZvModEngineBase (t, s, d), saturationTable ([] (float x) { return std::tanh (1.5f * x) / std::tanh (1.5f); }, -1.0f, 1.0f, 128)
{}

void ZvLfoEngine::prepare (const juce::dsp::ProcessSpec& s)
{
    spec = s;
    prepareRamp();
    smoother.setSampleRate (spec.sampleRate);
    // Level changes are spread over 1 ms, 44 steps at 44100 Hz.
    level.reset ((int) std::floor (spec.sampleRate * 0.001));
}

void ZvLfoEngine::reset()
{
    resetRamp();
    smoother.reset();
    // The level restarts from 0, so the next block fades in instead of jumping to the set level.
    level.setCurrentAndTargetValue (0.0f);
}

void ZvLfoEngine::updateRate (float position, bool force)
{
    const auto& r = trackRecord().lfo[slot];
    rephase (position, force, r.c, r.d, r.j, r.i);
}

void ZvLfoEngine::renderModulation (juce::dsp::AudioBlock<float> block, bool)
{
    auto& r = trackRecord().lfo[slot];
    const auto n = (int) block.getNumSamples();
    applyRate (r.c, r.d, r.j, r.i);
    if (! r.a)
    {
        // The ramp fill is needed only for its effect on the phase; its values are wiped by the
        // clear, which must come after it.
        ramp.fillBlock (block, n);
        r.phaseOut = 0.0f;
        block.clear();
        return;
    }

    modulation_engines::setSmoothing (smoother, *divisionTable, r.m);
    level.setTargetValue (r.n);
    if ((synced && transportPlaying()) || needsUpdate)
        updateRate (hostPosition(), false);
    const float phaseSetting = r.k;
    // The offset stays just below a whole cycle, within 0 to 0.9999.
    if (phaseSetting != ramp.offset)
        ramp.offset = phaseSetting < 0.0f ? 0.0f : juce::jmin (phaseSetting, 0.9999f);

    ramp.fillBlock (block, n);
    // The block holds the ramp's output here and is overwritten with the waveform, so the fill has
    // to come first.
    LfoWaveRenderer::render (block, r.b, r.f);
    auto* x = block.getChannelPointer (0);
    if (r.g)
        juce::FloatVectorOperations::multiply (x, x, n);
    // The table is scaled by tanh(1.5), so -1, 0 and 1 map to themselves and values between are
    // pushed outwards.
    if (r.h)
        for (int i = 0; i < n; ++i)
            x[i] = saturationTable (x[i]);
    // A setting of 0.5 means no shift; 0 and 1 shift by -1 and +1. The result can leave the output
    // range, which the final clip restores.
    const auto o = r.l * 2.0f - 1.0f;
    if (o != 0.0f)
        juce::FloatVectorOperations::add (x, o, n);
    if (smoother.isActive())
        smoother.processBlock (block, n);
    const bool bipolar = r.e;
    // Centring comes before the level so that the level scales around zero: 0.75 becomes 0.25, and
    // at level 0.5 ends as 0.125.
    if (bipolar)
        juce::FloatVectorOperations::add (x, -0.5f, n);
    modulation_engines::applyLevel (block, level);
    juce::FloatVectorOperations::clip (x, x, bipolar ? -0.5f : 0.0f, bipolar ? 0.5f : 1.0f, n);
    r.phaseOut = ramp.phase;
}

//==================================================================================================
void TdLfoEngine::prepare (const juce::dsp::ProcessSpec& s)
{
    spec = s;
    prepareRamp();
    const auto r = spec.sampleRate;
    // About 512 steps at 8000 Hz and above, fewer below: about 256 at 4000 Hz.
    shapeAmount.reset ((int) std::floor (512.0 / juce::jmax (r, 8000.0) * r));
    reset();
}

void TdLfoEngine::reset()
{
    resetRamp();
    shapeAmount.setCurrentAndTargetValue (0.0f);
}

void TdLfoEngine::updateRate (float position, bool force)
{
    const auto& r = trackRecord().lfo2d[slot];
    rephase (position, force, r.c, r.d, r.f, r.e);
}

void TdLfoEngine::renderModulation (juce::dsp::AudioBlock<float> block, bool)
{
    auto& r = trackRecord().lfo2d[slot];
    const auto n = (int) block.getNumSamples();
    applyRate (r.c, r.d, r.f, r.e);
    // Channel 1 is fetched further down, so a block without a second channel is treated like a
    // source that is off.
    if (! r.a || block.getNumChannels() < 2)
    {
        ramp.fillBlock (block, n);
        block.clear();
        return;
    }

    shapeAmount.setTargetValue (r.g);
    const auto s = juce::jlimit (0.0000001f, 0.9999999f, (float) r.h);
    if ((synced && transportPlaying()) || needsUpdate)
        updateRate (hostPosition(), false);

    ramp.fillBlock (block, n);
    auto* x = block.getChannelPointer (0);
    auto* y = block.getChannelPointer (1);
    const int shape = r.b;
    if (juce::isPositiveAndBelow (shape, 6))
    {
        // Before the shape is rendered, y carries the shape's scale times the smoothed amount for
        // each sample; afterwards it holds the Y output.
        juce::FloatVectorOperations::fill (y, tdLfoShapeScale (shape), n);
        if (shapeAmount.isSmoothing())
            for (int i = 0; i < n; ++i)
                y[i] *= shapeAmount.getNextValue();
        else
            juce::FloatVectorOperations::multiply (y, shapeAmount.getTargetValue(), n);
    }
    renderTdLfoShape (shape, x, y, x, n);
    juce::FloatVectorOperations::multiply (x, s, n);
    juce::FloatVectorOperations::multiply (y, s, n);
    if (n > 0)
    {
        // Stored before the halving below, so the record gets twice the value that is output: 0.8
        // shown against 0.4 in the block.
        lastX = x[n - 1];
        lastY = y[n - 1];
        r.lastX = lastX;
        r.lastY = lastY;
    }
    juce::FloatVectorOperations::multiply (x, 0.5f, n);
    juce::FloatVectorOperations::multiply (y, 0.5f, n);
}

//==================================================================================================
SahEngine::SahEngine (int t, int s, MasterData* d) : ZvModEngineBase (t, s, d)
{
    // Replaces the fixed default seed, so separate engines draw different values; setSeed makes
    // the draws repeatable again.
    random.setSeedRandomly();
}

void SahEngine::prepare (const juce::dsp::ProcessSpec& s)
{
    spec = s;
    prepareRamp();
    smoother.setSampleRate (spec.sampleRate);
    const auto steps = (int) std::floor (spec.sampleRate * 0.001);
    level.reset (steps);
    glide.reset (steps);
}

void SahEngine::reset()
{
    resetRamp();
    // Glide and level jump to their targets rather than to 0, and heldValue is left alone, so the
    // output resumes at the held value.
    glide.setCurrentAndTargetValue (glide.getTargetValue());
    level.setCurrentAndTargetValue (level.getTargetValue());
    smoother.reset();
}

void SahEngine::updateRate (float position, bool force)
{
    const auto& r = trackRecord().sampleAndHold[slot];
    rephase (position, force, r.b, r.c, r.g, r.f);
}

void SahEngine::renderModulation (juce::dsp::AudioBlock<float> block, bool)
{
    auto& r = trackRecord().sampleAndHold[slot];
    const auto n = (int) block.getNumSamples();
    // Counted down even while the source is off, as the distance is measured in rendered samples.
    holdOff -= n;
    applyRate (r.b, r.c, r.g, r.f);
    if (! r.a)
    {
        ramp.fillBlock (block, n);
        r.phaseOut = 0.0f;
        block.clear();
        return;
    }
    if ((synced && transportPlaying()) || needsUpdate)
        updateRate (hostPosition(), false);

    ramp.fillBlock (block, n);
    const auto p = ramp.phase;
    auto* x = block.getChannelPointer (0);
    const bool gliding = r.e;
    const auto fillOld = [&] (int from, int to)
    {
        for (int i = from; i < to; ++i)
            x[i] = gliding ? (glide.isSmoothing() ? glide.getNextValue() : glide.getTargetValue()) : heldValue;
    };

    // A phase lower than at the end of the last block means the ramp wrapped. Only end phases are
    // compared, so a block draws at most one new value.
    if (previousPhase > p && holdOff <= 0)
    {
        // The phase after the block counts the samples since the wrap: the new value starts at
        // the sample that wrapped (n - 1 - that count), not that count from the block's start,
        // which would mirror the step's place within the block and make the steps jitter.
        const auto since = ramp.targetIncrement > 0.0f ? (int) (std::fmod (p, 1.0f) / ramp.targetIncrement) : 0;
        // With n = 256, an end phase of 0.0205 and an increment of 0.001, since is 20 and the new
        // value starts at sample 235.
        const auto k = juce::jlimit (0, juce::jmax (0, n - 1), n - 1 - since);
        // Must run before heldValue and the glide are changed, because it reads both for the
        // samples ahead of the step.
        fillOld (0, k);
        heldValue = random.nextFloat();
        const auto hz = ramp.sampleRate * ramp.targetIncrement;
        const auto old = glide.getTargetValue();
        // The glide lasts one full cycle, 24000 samples for 2 Hz at 48000 Hz, and starts from the
        // previous target. A rate of 0 gives no steps, so the value is taken at once.
        glide.reset (hz > 0.0f ? (int) std::lround (spec.sampleRate / hz) : 0);
        glide.setCurrentAndTargetValue (old);
        glide.setTargetValue (heldValue);
        for (int i = k; i < n; ++i)
            x[i] = gliding ? glide.getNextValue() : heldValue;
        // Blocks another draw for 512 samples, even if re-phasing lowers the phase again.
        holdOff = 512;
    }
    else
    {
        fillOld (0, n);
    }
    previousPhase = p;

    const bool bipolar = r.d;
    if (bipolar)
        juce::FloatVectorOperations::add (x, -0.5f, n);
    modulation_engines::setSmoothing (smoother, *divisionTable, r.h);
    level.setTargetValue (r.i);
    if (smoother.isActive())
        smoother.processBlock (block, n);
    modulation_engines::applyLevel (block, level);
    r.phaseOut = p;
    // The 0.5 undoes the bipolar shift, so a held 0.75 at full level is reported as about 0.75 in
    // both modes. The draw here also advances the generator once per block, so a seeded sequence
    // of held values depends on the block count.
    r.valueOut = (n > 0 ? x[n - 1] : 0.0f) + (bipolar ? 0.5f : 0.0f) + random.nextFloat() * 0.0000001f;
}

//==================================================================================================
EnvEngine::EnvEngine (int t, int s, MasterData* d)
    : ZvModEngineBase (t, s, d), curveTable ([] (float x) { return (std::pow (300.0f, x) - 1.0f) / 299.0f; }, 0.0f, 1.0f, 128)
{
    // The curve gives fine control over short times: a setting of 0.5 maps to only about 0.055,
    // while 0 and 1 map to themselves.
    envelope.targetRatio = 0.5f;
}

void EnvEngine::prepare (const juce::dsp::ProcessSpec& s)
{
    spec = s;
    envelope.sampleRate = spec.sampleRate;
}

void EnvEngine::start() noexcept
{
    // Times are read here once, so later edits apply from the next start. Attack spans 1 to 500
    // ms, hold up to 1 s but at least 4 samples, and decay 1 to 1000 ms; an attack setting of 0.5
    // gives about 28 ms.
    const auto& r = trackRecord().envelope[slot];
    const auto T = [this] (float v) { return curveTable (juce::jlimit (0.0f, 1.0f, v)); };
    envelope.attackTime = (T (r.b) * 499.0f + 1.0f) * 0.001f;
    const auto holdSeconds = T (r.c) * 1000.0f * 0.001f;
    envelope.decayTime = (T (r.d) * 999.0f + 1.0f) * 0.001f;
    envelope.holdCounter = juce::jmax ((int) (holdSeconds * (float) envelope.sampleRate), 4);
    envelope.level = 0.0f;
    envelope.releaseTime = 0.005f;
    // Has to follow the time settings, since the attack coefficient tested next depends on them.
    // Without a positive one the attack is skipped and hold begins at full output.
    envelope.updateCoefficients();
    if (envelope.attackCoeff > 0.0f)
        envelope.state = EnvelopeGenerator::attack;
    else
    {
        envelope.output = 1.0f;
        envelope.state = EnvelopeGenerator::hold;
    }
}

void EnvEngine::release() noexcept
{
    envelope.noteOff();
}

void EnvEngine::renderModulation (juce::dsp::AudioBlock<float> block, bool)
{
    const auto& r = trackRecord().envelope[slot];
    auto* x = block.getChannelPointer (0);
    const auto n = block.getNumSamples();
    if (! envelope.isIdle() && r.a)
    {
        // Sustain is constant, so the block is filled at once; the other running states need
        // stepping sample by sample.
        if (envelope.state == EnvelopeGenerator::sustain)
        {
            juce::FloatVectorOperations::fill (x, envelope.level, (int) n);
            return;
        }
        for (size_t i = 0; i < n; ++i)
            x[i] = envelope.getNextSample();
        return;
    }
    // Reached with a running envelope only when the source was switched off mid-note: it is
    // released, and the block is zeroed rather than given the tail.
    if (! envelope.isIdle())
        release();
    block.clear();
}

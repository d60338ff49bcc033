// The slot engines built on delay lines and captured segments: the sample delay (case 2), the
// reverse and repeat engines (16, 17), the tape stop (15) and the reverb (14), with the tempo
// phase ramp that the segment players run on.

#include "dsp/ZvFxEngines.h"
#include "dsp/PhaseRamp.h"

#include "dsp/CurveFilterHelpers.h"

#include <cmath>

namespace slot_delay_engines
{
// For 5 BPM, maxDelayFor gives 0.2 * 360 * 1.5 = 108 s, which sizes the sample delay's line; at a
// lower tempo the limit in updateDelayRange still holds the reads inside that line.
constexpr float slowestTempo = 5.0f;

static void prepareTpt (TptOnePole<float>& f, const juce::dsp::ProcessSpec& spec, float hz)
{
    f.prepare (spec);
    f.setCutoffFrequency (slotSafeCutoff (hz, spec.sampleRate));
}
}

//==================================================================================================
void TempoPhaseRamp::prepare (const juce::dsp::ProcessSpec& spec)
{
    // The floor of 1000 keeps the reciprocal finite for a zero rate in the spec.
    sampleRate = juce::jmax ((float) spec.sampleRate, 1000.0f);
    inverseSampleRate = 1.0f / sampleRate;
    rate.reset ((int) std::floor (rampSeconds * sampleRate));
    phase = 0.0f;
    prepared = true;
    samplesPerBeat = sampleRate * 60.0f / bpm;
}

void TempoPhaseRamp::reset()
{
    snap();
    phase = 0.0f;
}

void TempoPhaseRamp::setRate (float hz)
{
    // The ramp holds cycles per sample, so 2 Hz at 48 kHz is about 0.0000417. The absolute value
    // makes the phase run forward whatever the sign.
    const auto increment = std::abs (hz) * inverseSampleRate;
    if (increment != rate.getTargetValue())
        rate.setTargetValue (increment);
}

float TempoPhaseRamp::setBpm (float newBpm)
{
    bpm = juce::jmax (newBpm, 10.0f);
    samplesPerBeat = sampleRate * 60.0f / bpm;
    return samplesPerBeat;
}

// Advances before it writes: out[0] already lies one increment past the stored phase, and the
// stored phase afterwards equals the last output, so consecutive blocks join without a repeated
// sample.
bool TempoPhaseRamp::render (float* out, int numSamples)
{
    if (numSamples <= 0)
        return true;

    if (! rate.isSmoothing())
    {
        const auto d = rate.getCurrentValue();
        auto p = phase;
        for (int i = 0; i < numSamples; ++i)
        {
            // A single subtraction is enough while the increment is at most one cycle a sample.
            // The test is strict, so a phase of exactly 1.0 is written out as 1.0.
            p += d;
            if (p > 1.0f)
                p -= 1.0f;
            out[i] = p;
        }
        // Folds a final phase of exactly 1.0 back to 0 before it is stored.
        phase = p - std::floor (p);
        return true;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        phase = phase_ramp::fmodOne (phase + rate.getNextValue());
        out[i] = phase;
    }
    return true;
}

//==================================================================================================
namespace slot_delay_engines
{
// Multiplied by 1 / BPM these are seconds, 60 being one beat: 30 at 120 BPM is 0.25 s. They run in
// threes of x, 1.5x and 2.25x, and x doubles from one three to the next.
constexpr float syncMultipliers[20] { 2.5f,  3.75f, 5.625f, 5.0f,  7.5f,  11.25f, 10.0f,  15.0f,  22.5f,  20.0f,
                                      30.0f, 45.0f, 40.0f,  60.0f, 90.0f, 80.0f,  120.0f, 180.0f, 160.0f, 240.0f };

// 540 / BPM seconds and at least 1.5 s: 4.5 s at 120 BPM, with the floor in force from 360 BPM up.
static float maxDelayFor (float reciprocalTempo) noexcept
{
    return juce::jmax (reciprocalTempo * 360.0f * 1.5f, 1.5f);
}
}

ZvSmpDlEngine::ZvSmpDlEngine (int slot, int code, MasterData* d) : ZvFxEngineBase (slot, code, d)
{
    highPass.setType (juce::dsp::FirstOrderTPTFilterType::highpass);
    lowPass.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
    // This filter smooths the delay times, not the audio; see processDelay.
    timeFilter.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
    mixer.setMixingRule (ScratchDryWetMixer::squareRoot3dB);
}

// Needs lineLength, so prepare calls it after the allocation. At 48 kHz and 120 BPM, 4.5 s is
// 216000 samples and the limit becomes 215984. The range stays fixed between resets, even if the
// tempo moves.
void ZvSmpDlEngine::updateDelayRange()
{
    tempo = blockTempo();
    maxDelaySeconds = slot_delay_engines::maxDelayFor (reciprocalTempo());
    const auto c = (int) std::nearbyint (juce::jmax (spec.sampleRate * (double) maxDelaySeconds, 2048.0));
    maxDelaySamples = (float) juce::jmin (c - 16, lineLength - 2);
}

void ZvSmpDlEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    prepareSmoothing();

    // The line is allocated once for the slowest tempo (108 s) and never touched beyond what
    // the delay has written, so a reset after a tempo change allocates and clears nothing.
    const auto longest = (int) std::nearbyint (
        juce::jmax (spec.sampleRate * (double) slot_delay_engines::maxDelayFor (1.0f / slot_delay_engines::slowestTempo), 2048.0));
    lineLength = longest + 128;
    delayLine.allocate (2, lineLength);
    updateDelayRange();

    const juce::dsp::ProcessSpec stereo { spec.sampleRate, spec.maximumBlockSize, 2 };
    slot_delay_engines::prepareTpt (timeFilter, stereo, 5.0f);
    slot_delay_engines::prepareTpt (highPass, stereo, 20.0f);
    slot_delay_engines::prepareTpt (lowPass, stereo, 13000.0f);
    mixer.setRampSeconds (0.05);
    mixer.prepare (stereo);
    mixer.setWetMixProportion (0.3f);
    const auto steps = (int) std::floor (spec.sampleRate * secondsPerMillisecond);
    for (auto* s : { &feedbackGain, &highPassAmount, &lowPassAmount })
        s->reset (steps);

    reset();
    prepared = true;
}

// Also takes up a changed tempo through updateDelayRange, and sets snapParameters so that the next
// block starts at the current settings instead of gliding to them from old ones.
void ZvSmpDlEngine::reset()
{
    delayLine.clear();
    lowPass.reset();
    timeFilter.reset();
    feedbackState[0] = feedbackState[1] = 0.0f;
    if (scratchBlock.getNumChannels() > 0)
        scratchBlock.clear();
    mixer.reset();
    updateDelayRange();
    snapParameters = true;
    ZvFxEngineBase::reset();
}

void ZvSmpDlEngine::computeDelayTimes (int n)
{
    const auto& row = settingsRow();
    float t;
    if (row.flags[0])
    {
        // The factor 19.5 keeps the top of the control in the table: 1.0 gives index 19 and 0.5
        // gives 9, a multiplier of 20 or 0.167 s at 120 BPM. An index outside the table gives 0,
        // which the limit below raises to 0.03 s.
        const auto index = (int) std::floor (row.params[0] * 19.5f);
        t = juce::isPositiveAndBelow (index, 20) ? slot_delay_engines::syncMultipliers[index] * reciprocalTempo() : 0.0f;
    }
    else
    {
        t = logInterpolateFast (slotClamp (row.params[0], 0.0f, 1.0f), 0.03f, 1.0f);
    }
    t = juce::jlimit (0.03f, maxDelaySeconds, t);

    const float spread = row.params[1];
    // Scales the right time against the left from 0.67 to about 1.34. The centre is a case of its
    // own because the formula gives 1.0033 there, which would leave the channels slightly apart.
    const auto e = spread == 0.5f ? 1.0f : slotClamp (spread, 1.0e-8f, 1.0f) * 0.66333336f + 0.67f;
    timeLeft = t;
    timeRight = juce::jmin (e * t, maxDelaySeconds);

    if (scratchBlock.getNumChannels() >= 2)
    {
        // The scratch block carries the target times in samples, one value per sample, and
        // processDelay smooths them in place.
        const auto r = (float) spec.sampleRate;
        juce::FloatVectorOperations::fill (scratchBlock.getChannelPointer (0), timeLeft * r, n);
        juce::FloatVectorOperations::fill (scratchBlock.getChannelPointer (1), timeRight * r, n);
    }
    // Taken here because readParameters clears snapParameters before processDelay runs; the times
    // need their own copy of the flag.
    snapTime = snapParameters;
}

void ZvSmpDlEngine::readParameters (int n)
{
    if (resetRequested)
    {
        // The reset may change the delay range and sets snapParameters again, so the times
        // computed before it are out of date and are computed anew.
        resetRequested = false;
        reset();
        computeDelayTimes (n);
    }
    const auto& row = settingsRow();
    // Loop gain goes up to 1.2. Above 1 the repeats would grow without bound if processDelay did
    // not pass them through tanh.
    feedbackGain.setTargetValue (slotClamp (row.params[2] * 1.2f, 1.0e-5f, 1.2f));
    // One control for two filters: at 0.5 both are open (20 Hz and 13 kHz). At 0.75 the high-pass
    // amount is 0.5, giving 20 * sqrt (75) = 173 Hz; at 0.25 the low-pass amount is 0.5, giving
    // 200 * sqrt (65) = 1612 Hz.
    const float tone = row.params[3];
    highPassAmount.setTargetValue (slotClamp (tone >= 0.5f ? (tone - 0.5f) * 2.0f : 0.0f, 1.0e-5f, 0.999999f));
    lowPassAmount.setTargetValue (slotClamp (tone <= 0.5f ? tone * 2.0f : 1.0f, 1.0e-5f, 0.999999f));

    const auto r = spec.sampleRate;
    // The glide is drawn once a block, so its steps count blocks, not samples. The last step lands
    // on the target, after which the cut-off can stay as it is.
    if (highPassAmount.isSmoothing() || snapParameters)
        highPass.setCutoffFrequency (slotSafeCutoff (
            20.0f * std::pow (1500.0f / 20.0f, snapParameters ? highPassAmount.getTargetValue() : highPassAmount.getNextValue()), r));
    if (lowPassAmount.isSmoothing() || snapParameters)
        lowPass.setCutoffFrequency (slotSafeCutoff (
            200.0f * std::pow (13000.0f / 200.0f, snapParameters ? lowPassAmount.getTargetValue() : lowPassAmount.getNextValue()), r));
    // The cut-offs above already used the targets; ending the glides here keeps the next block
    // from ramping towards them again.
    if (snapParameters)
    {
        highPassAmount.setCurrentAndTargetValue (highPassAmount.getTargetValue());
        lowPassAmount.setCurrentAndTargetValue (lowPassAmount.getTargetValue());
        feedbackGain.setCurrentAndTargetValue (feedbackGain.getTargetValue());
    }

    const auto mix = divisions->lookup (14, slotClamp (row.paramK, 1.0e-6f, 0.9999999f));
    mixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, mix));
    snapParameters = false;
    pingPong = row.flags[1];
}

void ZvSmpDlEngine::processDelay (juce::dsp::AudioBlock<float>& block)
{
    const auto n = (int) block.getNumSamples();
    // One gain for the whole block; the feedback glide also advances a step per block.
    const auto g = feedbackGain.getNextValue();
    const auto channels = (int) juce::jmin ((size_t) 2, block.getNumChannels());
    if (scratchBlock.getNumChannels() < 2 || (int) scratchBlock.getNumSamples() < n)
        return;

    float* times[2] = { scratchBlock.getChannelPointer (0), scratchBlock.getChannelPointer (1) };
    if (snapTime)
    {
        // Seeds the filter with the left time, since reset cleared it and the next block would
        // otherwise sweep the delay up from zero. This block uses the target times directly.
        timeFilter.reset (times[0][0]);
    }
    else
    {
        // A 5 Hz one-pole (time constant about 32 ms) turns a jump of the delay time into a slide,
        // heard as a bend in pitch instead of a click.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                times[ch][i] = timeFilter.processSample (ch, times[ch][i]);
    }

    const auto limit = [this] (float d) { return juce::jlimit (0.0f, maxDelaySamples, d); };

    // Ping-pong needs two channels; with one, the plain delay runs even if the flag is set.
    if (! pingPong || channels < 2)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* x = block.getChannelPointer ((size_t) ch);
            for (int i = 0; i < n; ++i)
            {
                // Feedback is subtracted, so successive repeats alternate in sign: at a gain of
                // 0.5 a small click returns as about 1, -0.5, 0.25, before filtering.
                delayLine.push (ch, x[i] - feedbackState[ch]);
                auto y = delayLine.read (ch, limit (times[ch][i]));
                // The tone filters sit inside the loop, so a repeat is filtered once more on each
                // trip round.
                y = lowPass.processSample (ch, highPass.processSample (ch, y));
                x[i] = y;
                feedbackState[ch] = std::tanh (y * g);
            }
        }
        return;
    }

    auto* left = block.getChannelPointer (0);
    auto* right = block.getChannelPointer (1);
    for (int i = 0; i < n; ++i)
    {
        // The input's mono sum enters the left line, the left output feeds the right line, and the
        // right output returns here. With both times at 0.5 s a click sounds left at 0.5 s, right
        // at 1.0 s and left again, inverted, at 1.5 s.
        delayLine.push (0, (left[i] + right[i]) * 0.707f - feedbackState[1]);
        const auto yl = lowPass.processSample (0, highPass.processSample (0, delayLine.read (0, limit (times[0][i]))));
        // Not read in this loop: it is what the plain branch takes as left feedback if ping-pong
        // is switched off.
        feedbackState[0] = yl;
        delayLine.push (1, yl);
        const auto yr = lowPass.processSample (1, highPass.processSample (1, delayLine.read (1, limit (times[1][i]))));
        feedbackState[1] = std::tanh (yr * g);
        left[i] = yl;
        right[i] = yr;
    }
}

// The order matters: the times are computed before readParameters clears the snap flag, and the
// dry copy is taken before processDelay overwrites the block.
void ZvSmpDlEngine::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    const auto n = (int) block.getNumSamples();
    gateInput (block);
    computeDelayTimes (n);
    readParameters (n);
    mixer.pushDrySamples (block);
    processDelay (block);
    mixer.mixWetSamples (block);
    addDry (block);
}

//==================================================================================================
ZvSegmentEngine::ZvSegmentEngine (int slot, int code, MasterData* d, bool isReversed)
    : ZvFxEngineBase (slot, code, d), reversed (isReversed),
      lengthTable ([] (float x) { return exponentialCurve20f (x) * 0.995f + 0.005f; }, 0.0f, 1.0f, 128),
      windowTable ([] (float x) { return std::pow ((1.0f - std::cos (juce::MathConstants<float>::twoPi * x)) * 0.5f, 0.15f); }, 0.0f, 1.0f,
                   256)
{
    // Steps of 1 / 127 from 0; process multiplies the start of a fresh capture by this ramp so
    // that it does not begin with a click.
    for (size_t i = 0; i < fadeTable.size(); ++i)
        fadeTable[i] = (float) i * 0.007874016f;
    switchMixer.setMixingRule (ScratchDryWetMixer::balanced);
    mixMixer.setMixingRule (juce::dsp::DryWetMixingRule::squareRoot3dB);
    for (auto& p : players)
    {
        p.lowPass.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
        p.highPass.setType (juce::dsp::FirstOrderTPTFilterType::highpass);
    }
}

// 720 / BPM seconds held to 2..5 s: 4 s at 180 BPM, and 5 s at 120 BPM, where the product would be
// 6.
void ZvSegmentEngine::updateSegmentRange()
{
    tempo = blockTempo();
    maxSegmentSeconds = juce::jmin (juce::jmax (reciprocalTempo() * 360.0f * 2.0f, 2.0f), 5.0f);
}

void ZvSegmentEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    sampleRate = (float) spec.sampleRate;
    const juce::dsp::ProcessSpec stereo { spec.sampleRate, spec.maximumBlockSize, 2 };
    const auto maxBlock = (int) juce::jmax (1u, spec.maximumBlockSize);

    switchMixer.setRampSeconds (0.0099999998);
    switchMixer.prepare (stereo);
    switchMixer.setWetMixProportion (0.0f);
    mixMixer.prepare (stereo);
    level.prepare (stereo);
    level.setRampDurationSeconds (rampSeconds);

    // Record blocks for the longest segment any tempo allows (5 s, reached from 144 BPM down),
    // allocated once; a capture writes what it plays, so nothing needs clearing ahead.
    capacity = (int) (5.0f * sampleRate) + 512;
    for (size_t i = 0; i < players.size(); ++i)
    {
        auto& p = players[i];
        p.ramp.rampSeconds = 0.0099999998f;
        p.ramp.prepare (stereo);
        p.playerGain.reset ((int) std::floor (sampleRate * 0.05f));
        // Player 0 starts audible and player 1 silent, in line with currentPlayer = 0 in reset.
        p.playerGain.setCurrentAndTargetValue (i == 0 ? 1.0f : 0.0f);
        p.lowPass.prepare (stereo);
        p.highPass.prepare (stereo);
        p.phaseBlock.setSize (1, maxBlock);
        p.recordBlock.setSize (2, capacity, false, false, false);
    }
    gainScratch.setSize (1, maxBlock);
    // 19 steps at 48 kHz, but readParameters draws one a block, so a tone change takes 19 blocks
    // to arrive.
    const auto toneSteps = (int) std::floor (sampleRate * 0.0004f);
    lowPassAmount.reset (toneSteps);
    highPassAmount.reset (toneSteps);
    updateSegmentRange();
    reset();
    prepared = true;
}

// The record blocks keep their old samples: a player only sounds after a full capture has replaced
// them. A remaining count of -1 means nothing is left to record.
void ZvSegmentEngine::reset()
{
    ZvFxEngineBase::reset();
    switchMixer.setWetMixProportion (0.0f);
    switchMixer.reset();
    mixMixer.reset();
    level.reset();
    for (size_t i = 0; i < players.size(); ++i)
    {
        auto& p = players[i];
        p.ramp.reset();
        p.phaseBlock.clear();
        p.armed = p.playing = false;
        p.remaining = -1;
        p.playerGain.setCurrentAndTargetValue (i == 0 ? 1.0f : 0.0f);
        p.lowPass.reset();
        p.highPass.reset();
    }
    gainScratch.clear();
    lowPassAmount.setCurrentAndTargetValue (lowPassAmount.getTargetValue());
    highPassAmount.setCurrentAndTargetValue (highPassAmount.getTargetValue());
    currentPlayer = 0;
    switchPending = false;
    if (tempo != blockTempo())
        updateSegmentRange();
}

// params[0] is read in two scales: as a division index 0..7 when synced, and as a 0..1 control
// otherwise.
float ZvSegmentEngine::segmentLength() const
{
    const auto& row = settingsRow();
    const auto length = row.flags[0] ? syncDivisionToTime (juce::jlimit (0, 7, (int) row.params[0]), 0, reciprocalTempo())
                                     : lengthTable (slotClamp (row.params[0], 1.0e-5f, 0.999999f));
    return juce::jlimit (0.005f, maxSegmentSeconds, length);
}

// Starts a capture. Playing is cleared so that nothing reads the block while it is rewritten. The
// limit of capacity - 2 leaves room for the two guard samples, the last of which then falls on
// index capacity - 1.
void ZvSegmentEngine::arm (SegmentPlayer& p)
{
    const auto length = segmentLength();
    p.armed = true;
    p.playing = false;
    // At least 1024 samples, and never more than the record block holds.
    p.segmentSamples = p.remaining = juce::jlimit (1024, capacity - 2, (int) (length * sampleRate));
    // The reads of a loop reach one past the captured end and wrap to position 0: those are
    // silent until written.
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* r = p.recordBlock.getWritePointer (ch);
        r[0] = r[p.segmentSamples] = r[p.segmentSamples + 1] = 0.0f;
    }
    p.ramp.snap();
    p.ramp.phase = 0.0f;
    // Phase cycles per second at which one pass lasts the segment's length: 0.5 s gives 2 Hz.
    // readParameters scales it by the speed control, so it must be set before setRate.
    p.cycleHz = 1.0f / juce::jmax (length, 0.003f);
    p.writePosition = 0;
}

void ZvSegmentEngine::readParameters (bool on, int offset)
{
    // Comes first because a reset disarms both players, and the tests below must see that.
    handleResetRequest();

    auto& current = players[(size_t) currentPlayer];
    auto& other = players[(size_t) (1 - currentPlayer)];
    // A new trigger while one segment is in use: the other player records the new segment and
    // process crossfades to it once the capture is complete, so the old loop covers the wait.
    if (current.armed && offset >= 0)
    {
        switchPending = true;
        arm (other);
    }
    // Switching on from idle has no older segment to fade from, so the current player's gain goes
    // straight to 1.
    if (! current.armed && on)
    {
        arm (current);
        current.playerGain.setCurrentAndTargetValue (1.0f);
        other.playerGain.setCurrentAndTargetValue (0.0f);
    }

    const auto& row = settingsRow();
    const auto x = slotClamp (row.params[1], 0.0f, 1.0f);
    // Playback speed: 0.25 at 0, 1 at the centre and 4 at 1. The halves have different slopes
    // (0.25 gives 0.625, 0.75 gives 2.5) but meet at 1.
    const auto rate = x == 0.5f ? 1.0f : (x > 0.5f ? (x - 0.5f) * 6.0f + 1.0f : x * 1.5f + 0.25f);
    for (auto& p : players)
        p.ramp.setRate (rate * p.cycleHz);

    const float tone = row.params[3];
    lowPassAmount.setTargetValue (slotClamp (tone <= 0.5f ? (0.5f - tone) * 2.0f : 0.0f, 0.0f, 1.0f));
    highPassAmount.setTargetValue (slotClamp (tone >= 0.5f ? (tone - 0.5f) * 2.0f : 0.0f, 0.0f, 1.0f));
    // Tone 0.5 leaves both filters wide open. Tone 0.25 gives 20000 * sqrt (0.0025) = 1000 Hz for
    // the low-pass, and 0.75 gives 20 * sqrt (250) = 316 Hz for the high-pass.
    const auto lp = slotSafeCutoff (20000.0f * std::pow (50.0f / 20000.0f, lowPassAmount.getNextValue()), spec.sampleRate);
    const auto hp = slotSafeCutoff (20.0f * std::pow (5000.0f / 20.0f, highPassAmount.getNextValue()), spec.sampleRate);
    for (auto& p : players)
    {
        p.lowPass.setCutoffFrequency (lp);
        p.highPass.setCutoffFrequency (hp);
    }

    // Linear gain 0..2, with unity at the control's centre.
    level.setGainLinear (2.0f * slotClamp (row.params[2], 0.0f, 1.0f));
    mixMixer.setWetMixProportion (slotClamp (std::pow (slotClamp (row.paramK, 0.0f, 1.0f), 2.1f), 1.0e-7f, 0.9999999f));
}

void ZvSegmentEngine::renderPhases (SegmentPlayer& p, int start, int n)
{
    p.ramp.render (p.phaseBlock.getWritePointer (0) + start, n - start);
}

void ZvSegmentEngine::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (context.isBypassed)
        return;

    auto block = context.getOutputBlock();
    const auto n = (int) juce::jmin (block.getNumSamples(), (size_t) gainScratch.getNumSamples());
    const auto channels = (int) juce::jmin ((size_t) 2, block.getNumChannels());
    const bool on = slotOn();
    // Below 0 means no trigger, and only the sign is used: a capture begins at the block's first
    // sample. A block of one sample limits this to -1 and so cannot retrigger.
    const auto offset = juce::jlimit (-1, juce::jmax (-1, n - 2), slotOffset());

    readParameters (on, offset);
    // Two dry copies: switchMixer fades between input and segments as the slot turns on and off,
    // and mixMixer then sets the dry/wet balance of that result.
    switchMixer.pushDrySamples (block);
    mixMixer.pushDrySamples (block);

    for (auto& p : players)
    {
        p.playStart = 0;
        if (p.playing)
            renderPhases (p, 0, n);
        else
            p.phaseBlock.clear();
    }

    // Recording has to come before block.clear() below, as the input is still in the block. A mono
    // input is recorded into both channels.
    for (auto& p : players)
    {
        if (! p.armed || p.remaining <= 0)
            continue;
        const auto m = juce::jmin (p.remaining, n);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* in = block.getChannelPointer ((size_t) juce::jmin (ch, channels - 1));
            auto* rec = p.recordBlock.getWritePointer (ch);
            // Reversed capture fills the block from the top down: with 1024 samples the first
            // input goes to index 1024 and the last to index 1, leaving the zero that arm put at
            // index 0. The forward case fills 0..1023 and leaves index 1024 zero.
            if (reversed)
                for (int i = 0; i < m; ++i)
                    rec[p.remaining - i] = in[i];
            else
                std::copy (in, in + m, rec + p.writePosition);
        }
        p.writePosition += m;
        p.remaining = juce::jmax (-1, p.remaining - m);

        if (p.remaining < 1 && ! p.playing)
        {
            // Runs once per capture, since the remaining count is then 0 and the loop skips this
            // player until it is armed again.
            for (int ch = 0; ch < 2; ++ch)
            {
                auto* rec = p.recordBlock.getWritePointer (ch);
                for (size_t i = 0; i < fadeTable.size(); ++i)
                    rec[i] *= fadeTable[i];
            }
            // Playback starts in this same block, on the sample after the last one captured, so
            // the phases and gains before m are not used.
            p.playStart = m;
            p.ramp.snap();
            p.ramp.phase = 0.0f;
            p.phaseBlock.clear();
            renderPhases (p, m, n);
            p.playing = true;
            switchMixer.setWetMixProportion (1.0f);
            // Swaps the roles and crossfades over the 50 ms gain ramps; the old player keeps
            // sounding until the clean-up further down.
            if (switchPending)
            {
                switchPending = false;
                currentPlayer = 1 - currentPlayer;
                players[(size_t) currentPlayer].playerGain.setTargetValue (1.0f);
                players[(size_t) (1 - currentPlayer)].playerGain.setTargetValue (0.0f);
            }
        }
    }

    auto* gains = gainScratch.getWritePointer (0);
    block.clear();
    for (size_t k = 0; k < players.size(); ++k)
    {
        auto& p = players[k];
        if (! p.playing)
            continue;
        // Drawn once into the scratch so that both channels get the same gain; drawing inside the
        // channel loop would advance the ramp twice as fast.
        for (int i = p.playStart; i < n; ++i)
            gains[i] = p.playerGain.getNextValue();
        const auto* phases = p.phaseBlock.getReadPointer (0);
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto* rec = p.recordBlock.getReadPointer (ch);
            auto* out = block.getChannelPointer ((size_t) ch);
            for (int i = p.playStart; i < n; ++i)
            {
                const auto ph = phases[i];
                // Linear interpolation: for 24000 samples, a phase of 0.50001 is position
                // 12000.24, so the output lies 24 % of the way from sample 12000 to 12001. Phase
                // 1.0 reads the guard samples, not stale data.
                const auto pos = (float) p.segmentSamples * ph;
                const auto i0 = juce::jlimit (0, p.segmentSamples + 1, (int) pos);
                const auto i1 = i0 + 1 > p.segmentSamples + 1 ? 0 : i0 + 1;
                const auto frac = pos - (float) (int) pos;
                // The window is 0 at both ends of a pass and rises steeply (about 0.7 at a tenth
                // of the way), which hides the seam of the loop while leaving most of it near full
                // level.
                auto s = (rec[i0] + frac * (rec[i1] - rec[i0])) * windowTable (ph);
                s = p.lowPass.processSample (ch, p.highPass.processSample (ch, s)) * gains[i];
                out[i] += s;
            }
        }
    }

    for (int k = 0; k < 2; ++k)
    {
        auto& p = players[(size_t) k];
        // Frees the outgoing player only once its fade has ended, after this block's share of it
        // has been rendered.
        if (p.playing && k != currentPlayer && ! p.playerGain.isSmoothing() && p.playerGain.getTargetValue() == 0.0f)
            p.armed = p.playing = false;
    }

    {
        auto sub = block.getSubsetChannelBlock (0, (size_t) channels).getSubBlock (0, (size_t) n);
        level.process (juce::dsp::ProcessContextReplacing<float> (sub));
    }
    switchMixer.mixWetSamples (block);
    mixMixer.mixWetSamples (block);

    if (! on)
    {
        // Set after the mix, so the fade back to dry starts with the next block. Disarming stops a
        // running capture and lets the next switch-on arm afresh, while playing players go on
        // under the fade.
        switchMixer.setWetMixProportion (0.0f);
        for (auto& p : players)
            p.armed = false;
        // Once the switch back to the dry signal has ended, the players stop.
        offSamples += n;
        if (offSamples >= switchMixer.getRampLengthInSamples())
            for (auto& p : players)
                p.playing = false;
    }
    else
    {
        offSamples = 0;
    }
}

//==================================================================================================
ZvTapeStopEngine::ZvTapeStopEngine (int slot, int code, MasterData* d)
    : ZvFxEngineBase (slot, code, d), lengthTable ([] (float x) { return exponentialCurve20f (x) * 3.995f + 0.005f; }, 0.0f, 1.0f, 128),
      cutoffTable ([] (float x) { return 20000.0f - 20000.0f * x; }, 0.0f, 1.0f, 128)
{
    switchMixer.setMixingRule (ScratchDryWetMixer::balanced);
    for (auto& f : lowPass)
        f.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
}

void ZvTapeStopEngine::updateStopRange()
{
    tempo = blockTempo();
    // Same range as the segment engine's. It bounds the synced stop; the free length comes from
    // its own table.
    maxStopSeconds = juce::jmin (juce::jmax (reciprocalTempo() * 360.0f * 2.0f, 2.0f), 5.0f);
}

void ZvTapeStopEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    sampleRate = (float) spec.sampleRate;
    const juce::dsp::ProcessSpec mono { spec.sampleRate, spec.maximumBlockSize, 1 };
    switchMixer.setRampSeconds (0.05);
    switchMixer.prepare ({ spec.sampleRate, spec.maximumBlockSize, 2 });
    for (auto& f : lowPass)
        slot_delay_engines::prepareTpt (f, mono, 20000.0f);
    // The longest stop the slowest tempo allows (5 s), allocated once.
    lineLength = (int) (5.0f * sampleRate) + 512;
    delayLine.allocate (2, lineLength);
    progressBlock.setSize (1, (int) juce::jmax (1u, spec.maximumBlockSize));
    updateStopRange();
    reset();
    prepared = true;
}

void ZvTapeStopEngine::reset()
{
    if (tempo != blockTempo())
        updateStopRange();
    ZvFxEngineBase::reset();
    delayLine.clear();
    switchMixer.setWetMixProportion (0.0f);
    switchMixer.reset();
    progress.reset ((int) std::floor (sampleRate * 0.5f));
    for (auto& f : lowPass)
        f.reset();
    waiting = false;
    waitSamples = 0;
    active = false;
}

void ZvTapeStopEngine::triggerStop (bool on, int offset, int n)
{
    // A retrigger first fades back to the dry signal for 50 ms, the switch mixer's ramp, so that
    // the delay's jump back to zero is not heard.
    if (active && offset >= 0)
    {
        active = false;
        waiting = true;
        waitSamples = (int) (sampleRate * 0.05f);
        switchMixer.setWetMixProportion (0.0f);
    }
    if (waiting)
    {
        // Counts whole blocks, this one included: 2400 samples at 48 kHz with blocks of 512 end in
        // the fifth, where the new stop starts if the slot is still on.
        waitSamples -= n;
        if (waitSamples > 0)
            return;
        waiting = false;
    }
    if (! active && on)
    {
        const auto& row = settingsRow();
        stopSeconds = row.flags[0] ? juce::jlimit (0.005f, maxStopSeconds, syncDivisionToTime (1, 0, reciprocalTempo()))
                                   : lengthTable (slotClamp (row.params[0], 1.0e-5f, 0.999999f));
        active = true;
        // Progress runs in a straight line from 0 to 1 over the stop time; the exponent of 2 bends
        // it in process.
        progress.reset ((int) std::floor (sampleRate * stopSeconds));
        progress.setCurrentAndTargetValue (0.0f);
        progress.setTargetValue (1.0f);
        progressExponent = 2.0f;
        for (auto& gl : glide)
        {
            // process gives this a new target on nearly every sample, which restarts its 4000
            // steps, so it trails the progress smoothly and settles 4000 samples after the
            // progress ends.
            gl.reset (4000);
            gl.setCurrentAndTargetValue (0.0f);
        }
        switchMixer.setWetMixProportion (1.0f);
        for (auto& f : lowPass)
            f.setCutoffFrequency (slotSafeCutoff (20000.0f, spec.sampleRate));
    }
    if (active && ! on)
    {
        active = waiting = false;
        switchMixer.setWetMixProportion (0.0f);
    }
}

void ZvTapeStopEngine::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (context.isBypassed)
        return;

    auto block = context.getOutputBlock();
    const auto n = (int) juce::jmin (block.getNumSamples(), (size_t) progressBlock.getNumSamples());
    const auto channels = (int) juce::jmin ((size_t) 2, block.getNumChannels());
    const bool on = slotOn();
    triggerStop (on, juce::jlimit (-1, juce::jmax (-1, n - 2), slotOffset()), n);
    switchMixer.pushDrySamples (block);

    auto* s = progressBlock.getWritePointer (0);
    // Worked out once for both channels, since reading the progress advances it.
    for (int i = 0; i < n; ++i)
        s[i] = std::pow (progress.getNextValue(), progressExponent);

    // Delay is p * p * T / 2 for progress p and stop time T, which grows by p samples per sample,
    // so the speed falls evenly as 1 - p. For T = 1 s at 48 kHz the delay is 6000 samples at half
    // speed and 24000 at standstill.
    const auto delayScale = stopSeconds * sampleRate * 0.5f;
    const auto maxRead = (float) (lineLength - 2);
    for (int ch = 0; ch < channels; ++ch)
    {
        auto* x = block.getChannelPointer ((size_t) ch);
        auto& gl = glide[ch];
        for (int i = 0; i < n; ++i)
        {
            const auto si = s[i];
            // Level falls from 1 at 0.9 to 0 at 1 (0.5 at 0.95). The divisor is 1 - 0.9 in single
            // precision, so the end is exactly 0.
            const auto a = si <= 0.9f ? 1.0f : 1.0f - (si - 0.9f) / 0.100000024f;
            if (si != gl.getTargetValue())
                gl.setTargetValue (si);
            const auto gv = gl.getNextValue();
            // The cut-off closes with the glide, 10 kHz at halfway, and is refreshed every 32
            // samples to save work.
            if ((i & 31) == 0)
                lowPass[ch].setCutoffFrequency (slotSafeCutoff (cutoffTable (gv), spec.sampleRate));
            delayLine.push (ch, a * x[i]);
            const auto y = delayLine.read (ch, juce::jlimit (0.0f, maxRead, si * delayScale));
            x[i] = lowPass[ch].processSample (0, y) * a;
        }
    }

    // A finished stop stays silent while the slot is on, because the level is 0 and the mixer
    // stays wet; switching off brings the dry signal back.
    if (! glide[0].isSmoothing() && ! on)
    {
        active = false;
        switchMixer.setWetMixProportion (0.0f);
    }
    switchMixer.mixWetSamples (block);
}

//==================================================================================================
ZvReverbEngine::ZvReverbEngine (int slot, int code, MasterData* d) : ZvFxEngineBase (slot, code, d)
{
    lowPass.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
    highPass.setType (juce::dsp::FirstOrderTPTFilterType::highpass);
    mixer.setMixingRule (ScratchDryWetMixer::squareRoot3dB);
}

void ZvReverbEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    prepareSmoothing();
    const juce::dsp::ProcessSpec stereo { spec.sampleRate, spec.maximumBlockSize, 2 };
    slot_delay_engines::prepareTpt (highPass, stereo, 100.0f);
    slot_delay_engines::prepareTpt (lowPass, stereo, 12000.0f); // 12 kHz, below 0.49 x rate at low host rates
    diffuser.prepare (stereo);
    tank.prepare (stereo);
    gain.prepare (stereo);
    gain.setRampDurationSeconds (rampSeconds);
    mixer.prepare (stereo);
    reset();
    prepared = true;
}

void ZvReverbEngine::reset()
{
    ZvFxEngineBase::reset();
    lowPass.reset();
    highPass.reset();
    diffuser.reset();
    tank.reset();
    gain.reset();
    mixer.reset();
}

// The reset request is handled first so that the settings below land on the cleared state.
void ZvReverbEngine::readParameters()
{
    handleResetRequest();
    const auto& row = settingsRow();
    diffuser.setPreDelay (slotClamp (row.params[0], 0.00001f, 0.999999f));
    tank.setDamping (slotClamp (row.params[2], 0.00001f, 0.999999f));
    tank.setDecay (slotClamp (row.params[1], 0.00001f, 0.999999f));
    // -12 to +12 dB, with 0 dB at the centre.
    gain.setGainDecibels (slotClamp (row.params[3], 0.0f, 1.0f) * 24.0f - 12.0f);
    const auto v = slotClamp (row.paramK, 0.000001f, 0.9999999f);
    // The power gives finer control at the dry end: 0.5 becomes a wet share of about 0.23.
    mixer.setWetMixProportion (juce::jmax (std::pow (v, 2.1f), 0.0000001f));
}

void ZvReverbEngine::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    gateInput (block);
    readParameters();
    mixer.pushDrySamples (block);
    // The tank chain works on a stereo pair in place. With fewer channels the block passes through
    // it unprocessed, and the mixer blends the input with itself.
    if (block.getNumChannels() >= 2)
    {
        auto stereo = block.getSubsetChannelBlock (0, 2);
        juce::dsp::ProcessContextReplacing<float> wet (stereo);
        highPass.process (wet);
        lowPass.process (wet);
        diffuser.process (wet);
        tank.process (wet);
        gain.process (wet);
    }
    mixer.mixWetSamples (block);
    addDry (block);
}

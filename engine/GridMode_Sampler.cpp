/*
 * Plays one sample portion per track through a fixed voice, so the note number picks both the
 * voice and the sound. updateTrackSound copies part of a slot into a track's sound, and noteOn
 * starts that track's voice. startNote clears the step values, so controllers must follow it, and
 * those for reverse, start, roll and velocity must arrive before the first sounding chunk, which
 * fixes them for the note. Each chunk runs the modulation sources, then the parameters, the sample
 * loop, the choke fade, pan and drive, the inserts, and finally output and sends. prepare has to
 * come first, as it allocates the buffers that rendering uses.
 */
#include "engine/GridMode_Sampler.h"

#include <cmath>

namespace grid_mode_sampler
{
inline float unit01 (float v) noexcept
{
    return juce::jlimit (0.0f, 1.0f, v);
}
}

//==================================================================================================
GridMode_SamplerSound::GridMode_SamplerSound (int n, juce::dsp::AudioBlock<float> initial) : note (n)
{
    const auto frames = (int) initial.getNumSamples();
    // The spare samples behind the last frame stay zero, and length leaves them out.
    audio.setSize (2, frames + spareSamples);
    audio.clear();
    // A mono source fills both channels, since the source index stops at its last channel. The
    // channel test in the condition matters because the count is unsigned: with zero channels,
    // subtracting 1 would wrap around.
    for (int c = 0; c < 2 && initial.getNumChannels() > 0; ++c)
        audio.copyFrom (c, 0, initial.getChannelPointer ((size_t) juce::jmin ((size_t) c, initial.getNumChannels() - 1)), frames);
    length = frames;
}

void GridMode_SamplerSound::setPlaybackSampleRate (float rate) noexcept
{
    playbackSampleRate = rate;
    attackSamples = juce::roundToInt (attackTime * rate);
    releaseSamples = juce::roundToInt (releaseTime * rate);
    // Only ever shortens the sound: at 44100 Hz the limit is 1323000 frames, and a later, higher
    // rate does not bring back frames cut here.
    length = juce::jmin (length, (int) (maxSeconds * rate));
}

// Exchanges the buffers without copying samples, so it is short enough to run under the
// synthesiser's lock. The caller leaves with the old audio in `storage` and decides where it is
// freed.
void GridMode_SamplerSound::swapAudio (juce::AudioBuffer<float>& storage, int newLength) noexcept
{
    std::swap (audio, storage);
    // The length is held to what the new buffer has in front of its spare samples, and to 0 when
    // the buffer is smaller than those.
    length = juce::jlimit (0, juce::jmax (0, audio.getNumSamples() - spareSamples), newLength);
}

//==================================================================================================
GridMode_SamplerVoice::GridMode_SamplerVoice (int t, MasterData& d)
    : track (juce::jlimit (0, MasterData::numGridTracks - 1, t)), data (d), compressor (&d, track), lfo1 (track, 0, &d),
      lfo2 (track, 1, &d), lfo2d1 (track, 0, &d), lfo2d2 (track, 1, &d), sah1 (track, 0, &d), sah2 (track, 1, &d), env1 (track, 0, &d),
      env2 (track, 1, &d)
{
    random.setSeedRandomly();
    compressor.setStepUnitRole (false);
}

void GridMode_SamplerVoice::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    // An unchanged spec returns early, so a repeated prepare neither reallocates the buffers nor
    // resets the ramps and modulation sources. A rate of zero or less is ignored because the ramp
    // lengths depend on it.
    if (newSpec.sampleRate <= 0.0
        || (newSpec.sampleRate == spec.sampleRate && newSpec.maximumBlockSize == spec.maximumBlockSize
            && newSpec.numChannels == spec.numChannels))
        return;

    spec = newSpec;
    // At least one sample, so that the voice and modulation buffers are never empty and a chunk
    // always has a size to work with.
    const auto capacity = (size_t) juce::jmax ((juce::uint32) 1, spec.maximumBlockSize);
    const juce::dsp::ProcessSpec stereo { spec.sampleRate, (juce::uint32) capacity, 2 };

    for (ZvModEngineBase* m : { (ZvModEngineBase*) &lfo1, (ZvModEngineBase*) &lfo2, (ZvModEngineBase*) &lfo2d1, (ZvModEngineBase*) &lfo2d2,
                                (ZvModEngineBase*) &sah1, (ZvModEngineBase*) &sah2, (ZvModEngineBase*) &env1, (ZvModEngineBase*) &env2 })
    {
        m->prepare ({ spec.sampleRate, (juce::uint32) capacity, 1 });
        m->reset();
    }

    // This constructor allocates the storage and makes the block a view of it. Rendering only
    // takes sub-blocks of it, so it must not ask for more than `capacity` samples.
    voiceBuffer = juce::dsp::AudioBlock<float> (voiceStorage, 2, capacity);
    voiceBuffer.clear();
    modBlock = juce::dsp::AudioBlock<float> (modStorage, numModChannels, capacity);
    modBlock.clear();

    // The ramp lengths are in seconds: level and sends glide over 20 ms and the choke fade over 10
    // ms, about 480 samples at 48 kHz. Pitch, velocity and roll gain use 0.5 ms, short enough to
    // follow a step closely.
    SamplerVoiceCore::resetRamp (level, spec.sampleRate, 0.02f, 1.0f);
    SamplerVoiceCore::resetRamp (chokeFade, spec.sampleRate, 0.01f, 1.0f);
    SamplerVoiceCore::resetRamp (velocityGain, spec.sampleRate, 0.0005f, 1.0f);
    SamplerVoiceCore::resetRamp (rollGain, spec.sampleRate, 0.0005f, 1.0f);
    SamplerVoiceCore::resetRamp (pitchRatio, spec.sampleRate, 0.0005f, 1.0f);
    SamplerVoiceCore::resetRamp (sendA, spec.sampleRate, 0.02f, 0.0f);
    SamplerVoiceCore::resetRamp (sendB, spec.sampleRate, 0.02f, 0.0f);
    core.prepare (spec.sampleRate, SamplerVoiceCore::rampSteps (spec.sampleRate, 0.0003f));

    tilt.prepare (stereo);
    compressor.prepare (stereo);
    lofi.prepare (stereo);
    ringMod.prepare (stereo);
}

// The effects can share one scratch block because applyInserts runs them one after another.
// Nothing may be expected to survive in it from one effect to the next.
void GridMode_SamplerVoice::setInsertBlocks (juce::dsp::AudioBlock<float> block)
{
    compressor.setCoreScratchBlock (block);
    lofi.setCoreScratchBlock (block);
    ringMod.setCoreScratchBlock (block);
}

bool GridMode_SamplerVoice::canPlaySound (juce::SynthesiserSound* s)
{
    return dynamic_cast<GridMode_SamplerSound*> (s) != nullptr;
}

// A playing pattern of 0 or more overrides the stored current pattern, and a negative one means no
// override. The limit keeps the result a valid index into the pattern array.
int GridMode_SamplerVoice::currentPattern() const noexcept
{
    const int overridePattern = data.gridPlayingPattern;
    return juce::jlimit (0, GridSeqData::numPatterns - 1, overridePattern >= 0 ? overridePattern : data.gridData.currentPattern.get());
}

float GridMode_SamplerVoice::computeModulationOffset (const ModulatedValue& slot, const juce::dsp::AudioBlock<float>& block,
                                                      const float* voiceValues, int n, const ShaperTables& shapers) noexcept
{
    if (! slot.modulated)
        return 0.0f;

    const auto value = [&] (int source) -> float
    {
        if (source <= 0)
            return 0.0f;
        // Sources 1..4 come straight from the voice's own values. Later ones map to a channel by
        // subtracting 4, so source 5 reads channel 1 and source 14 reads channel 10.
        if (source <= 4)
            return voiceValues[source - 1];
        const auto channel = (size_t) (source - 4);
        // One sample stands for the whole chunk: a chunk of 64 reads index 63, a chunk of 512
        // reads index 128. Parameters therefore change once per chunk and not per sample.
        const auto index = (size_t) juce::jmax (0, juce::jmin (n - 1, 128));
        // A source number past the last channel adds nothing: with 11 channels, source 15 would be
        // channel 11 and gives 0.
        if (channel >= block.getNumChannels() || index >= block.getNumSamples())
            return 0.0f;
        return block.getSample ((int) channel, (int) index);
    };

    float offset = 0.0f;
    for (const auto& [amount, source] :
         { std::pair<float, int> { slot.amount1, slot.source1 }, std::pair<float, int> { slot.amount2, slot.source2 } })
        if (amount != 0.0f && source > 0)
            offset += shapers.shape0 (amount) * value (source);

    return juce::jlimit (-0.9999999f, 0.9999999f, offset);
}

// The sum is not limited here, so base 0.8 with offset 0.5 returns 1.3; callers clamp it where
// they need 0..1. It reads modBlock, which must already hold this chunk's sources.
float GridMode_SamplerVoice::modulated (const ModulatedValue& v, int n) const noexcept
{
    return v.baseValue + computeModulationOffset (v, modBlock, perVoice, n, *shaperTables);
}

// Sets the note up from the track's unmodulated settings and wipes the previous note's step
// values. The modulated values and the step values replace these in updateParameters on the first
// chunk that sounds. A sound of another type returns before any playback state is changed.
void GridMode_SamplerVoice::startNote (int, float velocity, juce::SynthesiserSound* s, int)
{
    sound = dynamic_cast<const GridMode_SamplerSound*> (s);
    if (sound == nullptr)
        return;

    const auto& rec = trackRecord();
    const auto pattern = currentPattern();
    const auto& patternRecord = data.gridData.patterns[pattern];

    // -1 marks a value as not received, which lets a received 0 count as a real setting.
    stepVelocity = stepChance = stepReverseChance = stepPitch = stepPan = stepCutoff = stepStart = stepDelay = stepSendA = stepSendB =
        -1.0f;
    stepReverse = -1;
    rollCount = 0;
    rollType = 0;
    // The delay length is worked out in renderChunk and not here, because the step's delay
    // controller arrives after this call.
    delayPending = true;
    delayCounter = 0;
    // The sends start from silence and glide up to the targets set further down, so they do not
    // continue from the last note's amounts.
    sendA.setCurrentAndTargetValue (0.0f);
    sendB.setCurrentAndTargetValue (0.0f);

    // One random draw feeds two sources, as 0..1 and centred as -0.5..0.5. The fourth value flips
    // between -0.5 and 0.5 on each note, beginning with -0.5.
    const auto r = random.nextFloat();
    alternate = -alternate;
    perVoice[0] = velocity;
    perVoice[1] = r;
    perVoice[2] = r - 0.5f;
    perVoice[3] = alternate;

    env1.start();
    env2.start();
    sourcesHeld = true;

    // The portion: the track's range of its sound.
    const auto n = (float) sound->getLength();
    const float low = rec.rangeLow, high = rec.rangeHigh;
    start = (int) (n * low);
    end = (int) (n * high);
    portionLength = std::abs (high - low) * n;
    // A range given backwards is played as the same span: over 1000 frames, low 0.75 and high 0.25
    // give 750 and 250, swapped to 250..750 with a portion length of 500.
    if (end < start)
        std::swap (start, end);
    // Turns a position into a fraction of the portion for the gain table. The floor of 10 frames
    // prevents a division by zero for an empty range.
    positionScale = 1.0f / juce::jmax (portionLength, 10.0f);
    position = 0.0f;

    // These flags are read once per note, so a change on the track is heard from its next note. A
    // step may still override reverse.
    core.driveOn = rec.flagV;
    reverse = rec.flagT;
    invert = rec.flagU ? -1.0f : 1.0f;
    const auto coarse = juce::jlimit (-24.0f, 24.0f, rec.soundE.baseValue.get());
    // The fine value adds up to half a semitone: coarse 12 with fine 1 gives 12.5 semitones, a
    // ratio of about 2.06.
    pitchRatio.setCurrentAndTargetValue (std::pow (2.0f, (grid_mode_sampler::unit01 (rec.soundF.baseValue) * 0.5f + coarse) / 12.0f));

    const int solo = patternRecord.soloTrack;
    // A solo track of 0 or more mutes every other track, and a negative one means no solo. The
    // choice holds for the whole note: a muted voice still runs, with its level at zero.
    muted = patternRecord.mute[track] || (solo >= 0 && solo != track);
    level.setCurrentAndTargetValue (muted ? 0.0f : syncTable->lookup (19, grid_mode_sampler::unit01 (rec.soundL.baseValue)));

    const auto& fx = rec.trackFx;
    tiltOn = fx.tiltOn;
    compressorOn = fx.compOn;
    lofiOn = fx.lofiOn;
    ringModOn = fx.blockDOn;
    fx.readOrder (order);

    sendA.setTargetValue (std::pow (grid_mode_sampler::unit01 (fx.blockE[0].baseValue), 1.1f));
    sendB.setTargetValue (std::pow (grid_mode_sampler::unit01 (fx.blockE[1].baseValue), 1.1f));

    // Needed after a choked note: with the target left at 0, renderChunk would take the fade as
    // finished and end the new note in its first chunk.
    chokeFade.setCurrentAndTargetValue (1.0f);
    rollGain.setCurrentAndTargetValue (1.0f);
    velocityGain.setCurrentAndTargetValue (1.0f);
    rollOn = false;
    core.filter.resetState();
    core.filterCountdown = 0;
    core.smoothedCutoff = grid_mode_sampler::unit01 (rec.soundH.baseValue);

    active = true;
    // Lets the note pass renderChunk's test for something to sound, since the envelope is only
    // configured later, in updateParameters.
    newNote = true;
}

void GridMode_SamplerVoice::controllerMoved (int number, int value)
{
    switch (number)
    {
        case 20: stepVelocity = (float) value / 127.0f; break;
        case 21:
            // The value counts in hundredths, with 127 read as certain: 50 keeps about half of the
            // notes and 0 stops each one. A note that loses the draw is ended on the spot, before
            // it has rendered anything.
            stepChance = value == 127 ? 1.0f : (float) value * 0.01f;
            if (stepChance <= 0.0f || (stepChance < 1.0f && random.nextFloat() > stepChance))
                stopNote (0.0f, false);
            break;
        case 22: stepReverse = value; break;
        case 23: stepReverseChance = value == 100 ? 1.0f : (float) value * 0.01f; break;
        case 24: rollCount = juce::jmax (value, 0); break;
        case 25: rollType = value; break;
        // Kept as sent. updateParameters subtracts 24, so 24 is the original pitch and 36 is an
        // octave up.
        case 26: stepPitch = (float) value; break;
        case 27: stepPan = (float) value * 0.01f; break;
        case 28: stepCutoff = (float) value / 127.0f; break;
        case 29: stepStart = (float) value / 127.0f; break;
        case 30: stepDelay = (float) value / 127.0f; break;
        case 31: stepSendA = (float) value / 127.0f; break;
        case 32: stepSendB = (float) value / 127.0f; break;
        default: break;
    }
}

// The flag makes the envelopes' release happen once per note, however many paths end it. It is
// also the gate passed to all modulation sources.
void GridMode_SamplerVoice::releaseSources() noexcept
{
    if (! sourcesHeld)
        return;
    env1.release();
    env2.release();
    sourcesHeld = false;
}

// Normally this only releases the envelopes, and rendering continues until the main envelope is
// idle. With no tail allowed and velocity 0 the note ends at once. Roll gain does not use the
// envelope, so after a soft stop the repetitions still owed play on.
void GridMode_SamplerVoice::stopNote (float velocity, bool allowTailOff)
{
    releaseSources();
    core.envelope.noteOff();

    if (! allowTailOff && velocity == 0.0f)
    {
        endNote();
        rollCount = 0;
        newNote = false;
    }
}

// Clearing the note makes isVoiceActive false, which renderNextBlock reports after the chunk. The
// modulation sources and the compressor are left alone, so a caller must deal with them itself.
void GridMode_SamplerVoice::endNote() noexcept
{
    clearCurrentNote();
    core.silenceEnvelope();
    active = false;
}

// Runs once per sounding chunk, after the modulation sources. On a note's first chunk it fixes the
// start, roll and velocity gain and sets most ramps directly; on later chunks it moves the ramp
// targets, so changes glide. A received step value takes the place of the track's modulated one.
void GridMode_SamplerVoice::updateParameters (int n)
{
    const auto& rec = trackRecord();
    const bool first = newNote;
    const auto value01 = [&] (const ModulatedValue& v) { return grid_mode_sampler::unit01 (modulated (v, n)); };

    if (first)
    {
        // Reverse from the step, by its chance.
        if (stepReverse >= 0)
            reverse =
                stepReverse == 1 && (stepReverseChance < 0.0f || stepReverseChance >= 1.0f || random.nextFloat() <= stepReverseChance);

        // Start offset: moves the start inside the portion.
        const auto offset = stepStart >= 0.0f ? stepStart : value01 (rec.soundG);
        // With a portion of 250..750, an offset of 0.5 moves the start by 250 to 500. The minimum
        // keeps it from passing the end.
        start = juce::jmin (end, start + (int) (offset * portionLength));

        // Roll: count + 1 repetitions of the first 1 / (count + 1) of the portion.
        if (rollCount > 0)
        {
            rollOn = true;
            // A count of 3 over 0..1000 shortens the span to 0..250, which is then played four
            // times. This uses the start after its offset, so the step order matters.
            end = juce::jmax (start, (int) ((float) (end - start) / (float) (rollCount + 1)) + start);
            const auto idx = (size_t) juce::jmin (rollCount, 7);
            // The factor multiplies the gain after each repetition. With a count of 3, the fade-in
            // runs 0.3, 0.447, 0.666, 0.992 and the fade-out 1, 0.67, 0.449, 0.301. Counts above 7
            // use the last table entry.
            rollFactor = rollType == 1 ? fadeInFactors[idx] : (rollType == 2 ? fadeOutFactors[idx] : 1.0f);
            if (rollType == 1)
                rollGain.setCurrentAndTargetValue (0.3f);
        }

        // Velocity gain.
        const float s = modulated (rec.soundP, n);
        // Sensitivity mixes full gain with the step's velocity: velocity 0.5 at sensitivity 0.5
        // gives 0.25 + 0.5 = 0.75. Without a step velocity the gain is 1; the note's own velocity
        // acts only as a modulation source.
        velocityGain.setCurrentAndTargetValue (s > 0.0f && stepVelocity >= 0.0f ? stepVelocity * s + (1.0f - s) : 1.0f);
    }

    // Pitch.
    const auto coarse =
        stepPitch >= 0.0f
            ? stepPitch - 24.0f
            : juce::jlimit (-24.0f, 24.0f,
                            rec.soundE.baseValue + 48.0f * computeModulationOffset (rec.soundE, modBlock, perVoice, n, *shaperTables));
    const auto fine = value01 (rec.soundF) * 0.5f;
    // Fine tune is added to a step's pitch as well: step pitch 36 and a fine value of 0.5 make
    // 12.25 semitones, a ratio of about 2.03.
    const auto ratio = std::pow (2.0f, (coarse + fine) / 12.0f);
    if (first)
    {
        pitchRatio.setCurrentAndTargetValue (ratio);
        // Twice the time the span takes at its starting pitch: 44100 frames at 44100 Hz give 2 s
        // at ratio 1 and 1 s at ratio 2. It is computed after the roll has shortened the span and
        // then stays fixed for the note.
        duration2 = 2.0f * (float) (end - start) / ((float) spec.sampleRate * juce::jmax (ratio, 0.1f));
    }
    else
    {
        pitchRatio.setTargetValue (ratio);
    }

    // Filter.
    core.setFilterTargets (stepCutoff >= 0.0f ? stepCutoff : value01 (rec.soundH), syncTable->lookup (21, value01 (rec.soundI)), rec.intJ,
                           first);

    // Drive.
    core.sineDrive.drive.setCurrentAndTargetValue (std::pow (value01 (rec.soundQ), 1.5f) * 20.0f + 1.0f);

    // Envelope.
    if (first || ! core.envelope.isIdle())
    {
        // The three envelope inputs are kept just inside 0..1, so the envelope setup never
        // receives exactly 0 or 1.
        const auto S = juce::jlimit (1.0e-7f, 0.999999f, value01 (rec.soundK));
        const auto U = juce::jlimit (1.0e-7f, 0.999999f, std::pow (value01 (rec.soundN), 0.9f));
        const auto V = juce::jlimit (1.0e-7f, 0.999999f, value01 (rec.soundM));
        core.configureEnvelope (S, SamplerVoiceCore::envelopeCurve (U), V, duration2, first, (float) spec.sampleRate);
    }

    // Pan (on the first block plus the spread's random offset).
    auto pan = stepPan >= 0.0f ? stepPan : value01 (rec.soundO);
    // The random value lies in -0.5..0.5, so full spread around the centre covers the whole width:
    // 0.5 plus 0.3 gives 0.8.
    if (first)
        pan += perVoice[2] * value01 (rec.soundX);
    core.panner.pan = SamplerVoiceCore::unitPanToPan (pan);
    core.panner.update (! first);

    // Level.
    const auto l = muted ? 0.0f : syncTable->lookup (19, value01 (rec.soundL));
    // The first chunk jumps to the level; gliding there would add a 20 ms fade to the attack.
    if (first)
        level.setCurrentAndTargetValue (l);
    else
        level.setTargetValue (l);

    // Sends.
    const auto& fx = rec.trackFx;
    sendA.setTargetValue (std::pow (stepSendA >= 0.0f ? stepSendA : value01 (fx.blockE[0]), 1.1f));
    sendB.setTargetValue (std::pow (stepSendB >= 0.0f ? stepSendB : value01 (fx.blockE[1]), 1.1f));

    // Inserts.
    fx.readOrder (order);
    tiltOn = fx.tiltOn;
    // Settings reach an insert only while it is on, so switching it on delivers the current values
    // before applyInserts uses it in the same chunk.
    if (tiltOn)
        tilt.setParameters (value01 (fx.tilt[2]), value01 (fx.tilt[1]), value01 (fx.tilt[0]));
    compressorOn = fx.compOn;
    if (compressorOn)
    {
        CompressorSettings c;
        c.autoMakeUp = fx.compFlag;
        c.mix = value01 (fx.comp[5]);
        c.outputGain = value01 (fx.comp[4]);
        c.release = value01 (fx.comp[3]);
        c.attack = value01 (fx.comp[2]);
        c.ratio = value01 (fx.comp[1]);
        c.threshold = value01 (fx.comp[0]);
        compressor.setParameters (c);
    }
    lofiOn = fx.lofiOn;
    if (lofiOn)
    {
        LofiSettings c;
        c.lowPass = value01 (fx.lofi[5]);
        c.highPass = value01 (fx.lofi[4]);
        c.mix = value01 (fx.lofi[3]);
        c.crusherLevel = value01 (fx.lofi[2]);
        c.bitDepth = value01 (fx.lofi[1]);
        c.rate = value01 (fx.lofi[0]);
        c.type = juce::jlimit (0, 2, fx.lofiInt.get());
        lofi.setParameters (c);
    }
    ringModOn = fx.blockDOn;
    if (ringModOn)
        ringMod.setParameters (value01 (fx.blockD[0]), value01 (fx.blockD[1]), value01 (fx.blockD[2]), value01 (fx.blockD[3]));

    // Cleared last, because everything above tests `first`. From here on only a running envelope
    // or repetitions still owed keep the note alive.
    newNote = false;
}

// Processes the buffer in place, so each effect hears the output of the one before it in the
// track's order. An effect that is off is passed over, as is an unknown code.
void GridMode_SamplerVoice::applyInserts (juce::dsp::AudioBlock<float> buffer)
{
    juce::dsp::ProcessContextReplacing<float> context (buffer);
    for (const auto code : order)
    {
        switch (code)
        {
            case 0:
                if (tiltOn)
                    tilt.process (context);
                break;
            case 1:
                if (compressorOn)
                    compressor.process (context);
                break;
            case 2:
                if (lofiOn)
                    lofi.process (context);
                break;
            case 3:
                if (ringModOn)
                    ringMod.process (context);
                break;
            default: break;
        }
    }
}

void GridMode_SamplerVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    // Blocks longer than the prepared size are split to fit the voice buffer. Returning the
    // voice's state tells the helper whether the note is still on after each chunk.
    SamplerVoiceCore::renderInChunks ((int) voiceBuffer.getNumSamples(), startSample, numSamples,
                                      [this, &output] (int f, int n)
                                      {
                                          renderChunk (output, f, n);
                                          return isVoiceActive();
                                      });
}

void GridMode_SamplerVoice::renderChunk (juce::AudioBuffer<float>& output, int f, int n)
{
    if (n <= 0)
        return;

    // 1. The modulation sources.
    auto mod = modBlock.getSubBlock (0, (size_t) n);
    const auto channels = [&mod] (size_t first, size_t count) { return mod.getSubsetChannelBlock (first, count); };
    const bool gate = sourcesHeld;
    // The sources run before any early return, so they keep advancing while the voice is silent or
    // waiting. The channel numbers must match computeModulationOffset: channels 1..10 are its
    // sources 5..14.
    lfo1.renderModulation (channels (1, 1), gate);
    lfo2.renderModulation (channels (2, 1), gate);
    lfo2d1.renderModulation (channels (3, 2), gate);
    lfo2d2.renderModulation (channels (5, 2), gate);
    sah1.renderModulation (channels (7, 1), gate);
    sah2.renderModulation (channels (8, 1), gate);
    env1.renderModulation (channels (9, 1), gate);
    env2.renderModulation (channels (10, 1), gate);
    // Channel 0 carries the four per-voice values in its first samples. The minimum guards chunks
    // shorter than four samples.
    for (size_t i = 0; i < juce::jmin ((size_t) 4, mod.getNumSamples()); ++i)
        mod.setSample (0, (int) i, perVoice[i]);

    // 2. No sound, played through, or nothing that could sound.
    if (getCurrentlyPlayingSound() == nullptr || sound == nullptr)
    {
        // Reached when dropNote has taken the note away from a sounding voice. The remaining state
        // is cleaned up here, on the rendering side, and only once, as `active` is then false.
        if (active)
        {
            compressor.reset();
            core.silenceEnvelope();
            releaseSources();
            active = false;
        }
        return;
    }

    const auto& audio = sound->getAudio();
    const auto frames = sound->getLength();
    // Ends a note whose position has passed its portion, whose sound is empty, or which has
    // neither a new start, a running envelope nor repetitions left.
    if ((int) position > (int) portionLength || ! (newNote || ! core.envelope.isIdle() || rollCount > 0) || frames <= 0)
    {
        endNote();
        compressor.reset();
        releaseSources();
        return;
    }

    // 3. The note delay (the grid beat value has no writer: no delay).
    if (delayPending)
    {
        const auto d = stepDelay >= 0.0f ? stepDelay : grid_mode_sampler::unit01 (modulated (trackRecord().soundR, n));
        // A beat value of 0 gives -1, which fails the test below, so the note starts immediately.
        delayCounter = (int) (spec.sampleRate * (double) data.gridBeatValue.get() * (double) d * 0.0625 - 1.0);
        delayPending = false;
    }
    if (delayCounter >= 1)
    {
        // The wait is counted in whole chunks: 600 samples with chunks of 256 leave 344, 88 and
        // -168, and the note starts in the fourth chunk. newNote stays set meanwhile, so the
        // first-chunk values are taken when the note really sounds.
        delayCounter -= n;
        return;
    }

    // 4.
    updateParameters (n);

    // 5. The sample loop.
    auto buffer = voiceBuffer.getSubBlock (0, (size_t) n);
    // The loop may stop early when the note ends. The rest of the chunk must then be silence,
    // because all of it goes through the inserts and into the output.
    buffer.clear();
    const auto* ch0 = audio.getReadPointer (0);
    const auto* ch1 = audio.getReadPointer (audio.getNumChannels() > 1 ? 1 : 0);
    const auto lastFrame = frames - 1;
    auto* outL = buffer.getChannelPointer (0);
    auto* outR = buffer.getChannelPointer (1);
    const auto& table23 = syncTable->tables[23];
    const auto& table24 = syncTable->tables[24];
    const auto& cutoffMap = syncTable->tables[20];
    const auto sampleRate = (float) spec.sampleRate;
    const auto rollSpan = (float) juce::jmax (end - start, 1);
    auto blockCutoffTarget = core.cutoffTarget;
    bool ended = false;

    for (int i = 0; i < n; ++i)
    {
        const auto r = pitchRatio.getNextValue();
        // The position is fractional and grows by the pitch ratio per sample. It counts upwards in
        // reverse too; readFrame receives the flag and the span's limits.
        const auto x = (double) start + (double) position;

        float left, right;
        SamplerVoiceCore::readFrame (ch0, ch1, lastFrame, x, reverse, start, end, left, right);
        core.filterFrame (left, right, blockCutoffTarget, sampleRate, cutoffMap);

        float gain;
        // A plain note is shaped by its envelope, velocity gain and a table over the whole
        // portion: position 250 of 500 looks up 0.5. A roll replaces these with the roll gain and
        // a table spanning one repetition.
        if (! rollOn)
            gain = core.envelope.getNextSample() * velocityGain.getNextValue() * level.getNextValue() * invert
                   * table23.processSample (juce::jlimit (1.0e-7f, 0.9999999f, position * positionScale));
        else
            gain = rollGain.getNextValue() * level.getNextValue() * invert
                   * table24.processSample (juce::jlimit (1.0e-7f, 0.9999999f, position / rollSpan));

        outL[i] = left * gain;
        outR[i] = right * gain;
        position += r;

        if (rollOn)
        {
            if ((float) start + position >= (float) end)
            {
                position = 0.0f;
                // Works from the target and not the current value, so a ramp still in motion does
                // not distort the fade from one repetition to the next.
                rollGain.setTargetValue (rollGain.getTargetValue() * rollFactor);
                if (--rollCount < 0)
                {
                    ended = true;
                    break;
                }
            }
        }
        else if (core.envelope.isIdle() || start + (int) position >= end)
        {
            // Ending is only noted here. The samples already written still pass through the stages
            // below and are mixed before the note is cleared.
            ended = true;
            break;
        }
    }

    // 6. Choke fade, pan and drive, inserts, output and sends.
    for (int i = 0; i < n; ++i)
    {
        const auto g = chokeFade.getNextValue();
        outL[i] *= g;
        outR[i] *= g;
    }
    // The target is tested too, so only a choked voice can end this way.
    if (chokeFade.getTargetValue() == 0.0f && chokeFade.getCurrentValue() < 0.001f)
        ended = true;

    core.panAndDrive (buffer);
    applyInserts (buffer);

    // A chunk that would run past the end of the output buffer is not mixed into it.
    if (f + n <= output.getNumSamples())
    {
        if (output.getNumChannels() >= 2)
        {
            output.addFrom (0, f, outL, n);
            output.addFrom (1, f, outR, n);
        }
        else if (output.getNumChannels() == 1)
        {
            // A mono output gets the average of both sides: 0.4 and 0.2 add 0.3.
            output.addFrom (0, f, outL, n, 0.5f);
            output.addFrom (0, f, outR, n, 0.5f);
        }
    }
    SamplerVoiceCore::addSends (sendBlock, outL, outR, f, n, sendA, sendB);

    if (ended)
    {
        endNote();
        // Clears the compressor so that the next note does not begin with gain reduction left over
        // from this one.
        compressor.reset();
        releaseSources();
    }
}

//==================================================================================================
GridMode_SamplerEngine::GridMode_SamplerEngine (MasterData& d) : data (d)
{
    // A new audio buffer is not zeroed, and every sound is about to copy this one.
    silence.clear();
    for (int t = 0; t < numTracks; ++t)
    {
        // The base class owns the voices and sounds, and these pointers only give access by track.
        // They stay valid as long as nothing is removed from or reordered in the synthesiser.
        trackVoices[(size_t) t] = static_cast<GridMode_SamplerVoice*> (addVoice (new GridMode_SamplerVoice (t, data)));
        trackSounds[(size_t) t] = static_cast<GridMode_SamplerSound*> (
            addSound (new GridMode_SamplerSound (firstNote + t, juce::dsp::AudioBlock<float> (silence))));
    }
}

void GridMode_SamplerEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    {
        // Covers the rate and the sound lengths, which updateTrackSound and the sound queries
        // read. The scope releases it before the voices are prepared.
        const std::lock_guard<std::mutex> guard (soundLock);
        spec = newSpec;
        for (auto* s : trackSounds)
            s->setPlaybackSampleRate ((float) newSpec.sampleRate);
    }
    // The base class stops playing notes when the rate changes. The voices ignore its rate
    // callback and get the rate from their own prepare below.
    setCurrentPlaybackSampleRate (newSpec.sampleRate);
    for (auto* v : trackVoices)
        v->prepare (newSpec);
}

void GridMode_SamplerEngine::attachState (juce::ValueTree root)
{
    cachedMaster.referTo (root, "mastertree", nullptr);
}

// Stores a view and not the samples, so the memory behind it must stay valid until the slot is
// replaced. Tracks keep their present audio until updateTrackSound copies from the slot again.
void GridMode_SamplerEngine::setSampleSlot (int slot, juce::dsp::AudioBlock<float> view)
{
    const std::lock_guard<std::mutex> guard (soundLock);
    if (juce::isPositiveAndBelow (slot, numSlots))
        slotViews[(size_t) slot] = view;
}

void GridMode_SamplerEngine::setSampleSlots (const SlotViews& slots)
{
    const std::lock_guard<std::mutex> guard (soundLock);
    slotViews = slots;
}

// Does the slow work, allocation and copying, under soundLock only, then holds the synthesiser's
// lock just for the swap. soundLock is taken first; code that needs both must keep this order, or
// two threads could block each other.
void GridMode_SamplerEngine::updateTrackSound (int track, int slot, double startFraction, double endFraction)
{
    if (! juce::isPositiveAndBelow (track, numTracks) || ! juce::isPositiveAndBelow (slot, numSlots))
        return;

    const std::lock_guard<std::mutex> guard (soundLock);
    const auto& view = slotViews[(size_t) slot];
    const auto n = (int) view.getNumSamples();
    const auto channels = (int) juce::jmin ((size_t) 2, view.getNumChannels());
    startFraction = juce::jlimit (0.0, 1.0, startFraction);
    endFraction = juce::jlimit (0.0, 1.0, endFraction);
    if (n <= 0 || channels <= 0 || endFraction == startFraction)
        return;

    // Fractions limited to 0..1 can never read past the slot.
    const auto first = juce::jlimit (0, n, (int) (startFraction * n));
    // The portion runs forward from the start by the distance between the fractions. Of 1000
    // frames, 0.25 to 0.75 gives 250..750, while 0.75 to 0.25 gives 750..1250, cut to 1000.
    const auto last = juce::jlimit (first, n, (int) ((startFraction + std::abs (endFraction - startFraction)) * n));
    const auto limit = (int) (GridMode_SamplerSound::maxSeconds * (spec.sampleRate > 0.0 ? spec.sampleRate : 44100.0));
    const auto length = juce::jmin (last - first, limit);
    if (length <= 0)
        return;

    juce::AudioBuffer<float> storage (2, length + GridMode_SamplerSound::spareSamples);
    storage.clear();
    for (int c = 0; c < 2; ++c)
        storage.copyFrom (c, 0, view.getChannelPointer ((size_t) juce::jmin (c, channels - 1)) + first, length);

    {
        const juce::ScopedLock sl (lock);
        // Both steps belong under one lock: the voice's start and end are indices into the old
        // audio, and dropping the note keeps rendering from using them on the new.
        trackSounds[(size_t) track]->swapAudio (storage, length);
        trackVoices[(size_t) track]->dropNote();
    }
    // The old audio is freed here, outside the synthesiser's lock.
}

void GridMode_SamplerEngine::setSendBlock (juce::dsp::AudioBlock<float> block)
{
    for (auto* v : trackVoices)
        v->setSendBlock (block);
}

// All voices receive the same scratch block, which works because the synthesiser renders its
// voices one after another.
void GridMode_SamplerEngine::setInsertBlocks (juce::dsp::AudioBlock<float> block)
{
    for (auto* v : trackVoices)
        v->setInsertBlocks (block);
}

void GridMode_SamplerEngine::noteOn (int midiChannel, int midiNoteNumber, float velocity)
{
    const juce::ScopedLock sl (lock);

    // The limit keeps the index valid for notes outside the range. Such a note matches no sound
    // below, so no voice is started for it.
    const auto track = juce::jlimit (0, numTracks - 1, midiNoteNumber - firstNote);
    // Group 0 means that the track chokes nothing.
    const int group = data.gridTracks[track].chokeGroup;
    if (group > 0)
    {
        for (int t = 0; t < numTracks; ++t)
        {
            auto* other = trackVoices[(size_t) t];
            if (t != track && other->isVoiceActive() && (int) data.gridTracks[t].chokeGroup == group)
            {
                // The soft stop leaves the note in place so that the fade can be heard;
                // renderChunk ends the voice once the fade has run out.
                other->stopNote (0.0f, true);
                other->startChokeFade();
            }
        }
    }

    auto* voice = trackVoices[(size_t) track];
    if (voice->getCurrentlyPlayingNote() == midiNoteNumber && voice->isVoiceActive())
        voice->stopNote (0.0f, false);

    for (auto* s : trackSounds)
    {
        // Each sound answers to one note of its own, so at most one matches, and it belongs to the
        // same track as the voice.
        if (s->appliesToNote (midiNoteNumber) && s->appliesToChannel (midiChannel))
        {
            startVoice (voice, s, midiChannel, midiNoteNumber, velocity);
            return;
        }
    }
}

GridMode_SamplerVoice* GridMode_SamplerEngine::getTrackVoice (int track) const noexcept
{
    return juce::isPositiveAndBelow (track, numTracks) ? trackVoices[(size_t) track] : nullptr;
}

int GridMode_SamplerEngine::getTrackSoundLength (int track)
{
    const std::lock_guard<std::mutex> guard (soundLock);
    return juce::isPositiveAndBelow (track, numTracks) ? trackSounds[(size_t) track]->getLength() : 0;
}

float GridMode_SamplerEngine::getTrackSoundSample (int track, int channel, int index)
{
    const std::lock_guard<std::mutex> guard (soundLock);
    if (! juce::isPositiveAndBelow (track, numTracks))
        return 0.0f;
    const auto* s = trackSounds[(size_t) track];
    // Indices from the length onwards read as 0, so the spare samples are not exposed.
    return juce::isPositiveAndBelow (channel, 2) && juce::isPositiveAndBelow (index, s->getLength())
               ? s->getAudio().getSample (channel, index)
               : 0.0f;
}

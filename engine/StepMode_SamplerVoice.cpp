#include "engine/StepMode_SamplerVoice.h"

#include "dsp/StereoLanes.h"
#include "dsp/VectorClones.h"
#include "engine/StepMode_SamplerEngine.h"

#include <cmath>

//==================================================================================================
SamplerVoiceCore::SamplerVoiceCore()
{
    envelope.targetRatio = 0.5f;
    envelope.updateCoefficients();
    cutoffMap.initialise ([] (float x) { return 20.0f * std::pow (22000.0f / 20.0f, x); }, 0.0f, 1.0f, 256);
}

float SamplerVoiceCore::envelopeCurve (float x) noexcept
{
    return (std::pow (64.0f, x) - 1.0f) / 63.0f;
}

float SamplerVoiceCore::unitPanToPan (float x) noexcept
{
    return juce::jlimit (-1.0f, 1.0f, juce::jlimit (1.0e-7f, 0.999999f, x) * 1.999998f - 0.999999f);
}

void SamplerVoiceCore::silenceEnvelope() noexcept
{
    envelope.state = EnvelopeGenerator::idle;
    envelope.output = 0.0f;
    envelope.holdCounter = 0;
}

void SamplerVoiceCore::prepare (double sampleRate, int resonanceRampSteps)
{
    envelope.sampleRate = sampleRate;
    silenceEnvelope();
    envelope.targetRatio = 0.5f;
    envelope.updateCoefficients();

    resonance.reset (resonanceRampSteps);
    resonance.setCurrentAndTargetValue (0.707f);

    panner.rule = RampedPanner::balanced;
    panner.prepare (sampleRate);

    filter.resetState();
    const auto cutoffHz = (float) sampleRate * 0.45f;
    filter.R2 = 1.4144272f;
    filter.g = std::tan (juce::MathConstants<float>::pi * cutoffHz * (float) (1.0 / sampleRate));
    filter.h = 1.0f / (1.0f + filter.R2 * filter.g + filter.g * filter.g);
    filter.type = 0;

    const auto fmax = juce::jmin ((float) sampleRate * 0.49f, 22000.0f);
    cutoffMap.initialise ([fmax] (float x) { return 20.0f * std::pow (fmax / 20.0f, x); }, 0.0f, 1.0f, 256);
}

SamplerVoiceCore::Svf::Coefficients SamplerVoiceCore::nextCoefficients (float& blockCutoffTarget, float sampleRate,
                                                                        const juce::dsp::LookupTableTransform<float>& map) noexcept
{
    smoothedCutoff += 0.85f * (blockCutoffTarget - smoothedCutoff);
    const auto value = juce::jlimit (1.0e-5f, 1.0f, smoothedCutoff);
    blockCutoffTarget = value;
    const auto hz = juce::jmin (map.processSample (value), sampleRate * 0.49f);
    const auto E = resonance.getNextValue();
    filterQ = 1.0f / std::sqrt (2.0f * (1.0f - E));
    const auto g = std::tan (juce::MathConstants<float>::pi * hz / sampleRate);
    const auto R2 = 1.0f / filterQ;
    return { g, R2, 1.0f / (1.0f + R2 * g + g * g) };
}

void SamplerVoiceCore::configureEnvelope (float S, float holdCurve, float V, float duration2, bool first, float sampleRate) noexcept
{
    const auto attackTime = (envelopeCurve (S) * (duration2 - 0.006f) + 0.006f) * 0.5f;
    const auto holdTime = holdCurve * duration2;
    const auto decayTime = envelopeCurve (V) * (duration2 - 0.005f) + 0.005f;

    envelope.attackTime = attackTime;
    envelope.decayTime = decayTime;
    envelope.level = 0.0f;
    envelope.releaseTime = 0.005f;
    envelope.updateCoefficients();

    if (first)
    {
        envelope.holdCounter = juce::jmax ((int) (holdTime * sampleRate), 4);
        if (envelope.attackCoeff > 0.0f)
        {
            envelope.state = EnvelopeGenerator::attack;
        }
        else
        {
            envelope.state = EnvelopeGenerator::hold;
            envelope.output = 1.0f;
        }
    }
}

void SamplerVoiceCore::addSends (juce::dsp::AudioBlock<float> sendBlock, const float* outL, const float* outR, int f, int n,
                                 juce::SmoothedValue<float>& sendA, juce::SmoothedValue<float>& sendB) noexcept
{
    if (sendBlock.getNumChannels() < 4 || (size_t) (f + n) > sendBlock.getNumSamples())
        return;

    auto* aL = sendBlock.getChannelPointer (0) + f;
    auto* aR = sendBlock.getChannelPointer (1) + f;
    auto* bL = sendBlock.getChannelPointer (2) + f;
    auto* bR = sendBlock.getChannelPointer (3) + f;

    addScaled (outL, outR, aL, aR, n, sendA);
    addScaled (outL, outR, bL, bR, n, sendB);
}

void SamplerVoiceCore::addScaled (const float* __restrict outL, const float* __restrict outR, float* __restrict busL,
                                  float* __restrict busR, int n, juce::SmoothedValue<float>& send) noexcept
{
    const auto run = [=] (auto&& nextGain)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto g = nextGain();
            busL[i] += outL[i] * g;
            busR[i] += outR[i] * g;
        }
    };

    // A steady level is a constant the loop can run in vector lanes; a gliding one steps a local
    // copy of the smoother (the stores could alias its members). Either gives the bits of a
    // getNextValue call per sample.
    if (! send.isSmoothing())
    {
        const auto g = send.getTargetValue();
        run ([g] { return g; });
        return;
    }

    auto ramp = send;
    run ([&ramp] { return ramp.getNextValue(); });
    send = ramp;
}

void SamplerVoiceCore::scaleBy (float* __restrict x, int n, juce::SmoothedValue<float>& gain) noexcept
{
    // The glide steps a local copy of the smoother (the stores could alias its members); once it
    // is over, getNextValue gives the target, a constant the rest of the loop runs in vector
    // lanes.
    auto ramp = gain;
    int i = 0;
    for (; i < n && ramp.isSmoothing(); ++i)
        x[i] *= ramp.getNextValue();

    const auto g = ramp.getTargetValue();
    for (; i < n; ++i)
        x[i] *= g;
    gain = ramp;
}

//==================================================================================================

StepMode_SamplerVoice::StepMode_SamplerVoice (int unitIndex, int, MasterData& d) : unit (juce::jlimit (0, 4, unitIndex)), data (d)
{
    // Seeded once here, on the message thread: the generator then runs on from note to note,
    // so a note-on needs no system call.
    random.setSeedRandomly();
}

StepMode_SamplerVoice::~StepMode_SamplerVoice()
{
    stopTimer();
}

void StepMode_SamplerVoice::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    if (newSpec.maximumBlockSize == spec.maximumBlockSize && (newSpec.sampleRate == spec.sampleRate || newSpec.sampleRate <= 0.0)
        && newSpec.numChannels == spec.numChannels)
        return;

    if (newSpec.sampleRate <= 0.0)
        return;

    spec = newSpec;
    inverseSampleRate = (float) (1.0 / spec.sampleRate);

    const auto capacity = (size_t) juce::jmax ((juce::uint32) 1, spec.maximumBlockSize);
    voiceBuffer = juce::dsp::AudioBlock<float> (voiceStorage, 2, capacity);
    voiceBuffer.clear();

    SamplerVoiceCore::resetRamp (pitchRatio, spec.sampleRate, 0.0005f, 1.0f);
    SamplerVoiceCore::resetRamp (level, spec.sampleRate, 0.02f, 1.0f);
    SamplerVoiceCore::resetRamp (killFade, spec.sampleRate, 0.007f, 1.0f);
    SamplerVoiceCore::resetRamp (rollGain, spec.sampleRate, 0.0005f, 1.0f);
    SamplerVoiceCore::resetRamp (sendA, spec.sampleRate, 0.02f, 0.0f);
    SamplerVoiceCore::resetRamp (sendB, spec.sampleRate, 0.02f, 0.0f);

    core.prepare (spec.sampleRate, SamplerVoiceCore::rampSteps (spec.sampleRate, 0.0003f));
}

bool StepMode_SamplerVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<StepMode_SamplerSound*> (sound) != nullptr;
}

bool StepMode_SamplerVoice::isPlayingChannel (int midiChannel) const
{
    return midiChannel == stepPosition + 1;
}

const StepPatternRecord& StepMode_SamplerVoice::record() const noexcept
{
    return data.stepData.stepSampler.record (unit, pattern);
}

void StepMode_SamplerVoice::startNote (int midiNoteNumber, float, juce::SynthesiserSound* sound, int)
{
    auto* stepSound = dynamic_cast<StepMode_SamplerSound*> (sound);
    if (stepSound == nullptr)
        return;

    slotViews = stepSound->getSlotViews();

    // 1. Step, pattern and the per-note values.
    stepPosition = juce::jlimit (0, 15, midiNoteNumber - lowNote);
    pattern = juce::jlimit (0, 31, data.stepData.playingPattern);
    position = 0.0f;
    positionCopy = 0.0;
    stepLevel = stepPitch = stepChance = stepPan = stepCutoff = stepHold = stepSendA = stepSendB = -1.0f;
    stepReverse = -1;
    rollCount = 0;
    killFade.setCurrentAndTargetValue (1.0f);
    rollGain.setCurrentAndTargetValue (1.0f);
    sendA.setCurrentAndTargetValue (0.0f);
    sendB.setCurrentAndTargetValue (0.0f);
    rollOn = false;
    core.filterCountdown = 0;
    curveIndex = 0;

    const auto& rec = record();

    // 2. The step's slice.
    const StepEntry entry = rec.steps[stepPosition];
    // The start and end markers a and b are fractions of the slice, read within 0..1 as the
    // start/end editor shows them; the slice's own start and end are fractions of the sample (-1
    // for none), every one the editor writes within -1..1, and limited to it the positions below
    // stay inside the int range whatever a damaged state holds.
    const auto b = juce::jlimit (0.0f, 1.0f, entry.valueB), a = juce::jlimit (0.0f, 1.0f, entry.valueA);
    const auto e = juce::jlimit (-1.0f, 1.0f, entry.sliceEnd), s = juce::jlimit (-1.0f, 1.0f, entry.sliceStart);
    sampleSlot = juce::jlimit (0, numSlots - 1, entry.sampleSlot);
    const auto frames = slotViews != nullptr ? (int) (*slotViews)[(size_t) sampleSlot].getNumSamples() : 0;
    sampleLength = (float) (frames - 1);

    // 3. Portion: from a to b of the slice's own length.
    const auto sliceLength = std::abs (juce::jmax (e, s) - s) * sampleLength;
    portionLength = sliceLength * std::abs (juce::jmax (b, a) - a);
    portionLength = juce::jmax (0.0f, portionLength);
    start = (int) (s * sampleLength + sliceLength * a);
    end = (int) ((float) start + portionLength);
    if (end < start)
        start = end;
    positionScale = 1.0f / juce::jmax (portionLength, 10.0f);
    positionScaleD = 1.0 / juce::jmax ((double) portionLength, 10.0);

    // A step without a slice (slice start -1) has nothing to play; its note ends at the first
    // block instead of holding the voice silently for ever.
    noSlice = s < 0.0f || start < 0;

    // 4. Drive.
    core.driveOn = rec.filterDrive > 0.0f;
    if (core.driveOn)
        core.sineDrive.drive.setCurrentAndTargetValue (std::pow (rec.filterDrive, 1.5f) * 20.0f + 1.0f);

    // 5. Reverse from the unit settings.
    reverse = rec.reverseOn;
    if (rec.reverseAmount < 1.0f && randomFloat() > rec.reverseAmount)
        reverse = false;

    // 6. Mute and solo.
    muted = rec.mute;
    if (! rec.solo)
        for (int u = 0; u < StepSamplerData::numUnits; ++u)
            if (u != unit && data.stepData.stepSampler.record (u, pattern).solo)
                muted = true;

    // 7. Filter and sends.
    core.filter.resetState();
    core.smoothedCutoff = rec.filterCutoff;
    sendA.setTargetValue (std::pow (juce::jmax (0.0f, rec.sendDelay), 1.1f));
    sendB.setTargetValue (std::pow (juce::jmax (0.0f, rec.sendReverb), 1.1f));

    // 8.
    active = true;
    newNote = true;
}

void StepMode_SamplerVoice::controllerMoved (int number, int value)
{
    const auto j = number - 16 * unit - 20;
    if (j < 0 || j > 12)
        return;

    switch (j)
    {
        case 0: stepLevel = (float) value / 127.0f; break;
        case 1:
            // The single chance draw of the note is made at its first block; a chance of 0
            // stops it here already.
            stepChance = value == 127 ? 1.0f : (float) value * 0.01f;
            if (stepChance <= 0.0f)
                stopNote (0.0f, false);
            break;
        case 2: stepReverse = value; break;
        case 3: stepReverseChance = value == 100 ? 1.0f : (float) value * 0.01f; break;
        case 4: rollCount = juce::jmax (value, 0); break;
        case 5: rollType = juce::jlimit (0, 2, value - 1); break;
        case 6: stepPitch = (float) value; break;
        case 7: stepPan = (float) value * 0.01f; break;
        case 8: stepCutoff = (float) value / 127.0f; break;
        case 9: stepHold = (float) value / 127.0f; break;
        case 11: stepSendA = (float) value / 127.0f; break;
        case 12: stepSendB = (float) value / 127.0f; break;
        default: break;
    }
}

void StepMode_SamplerVoice::stopNote (float velocity, bool allowTailOff)
{
    if (! core.envelope.isIdle())
    {
        killFade.setTargetValue (0.0f);
    }
    else
    {
        core.silenceEnvelope();
        endNote();
    }

    if (! allowTailOff && velocity == 0.0f)
    {
        endNote();
        rollCount = 0;
        newNote = false;
    }
}

void StepMode_SamplerVoice::endNote() noexcept
{
    clearCurrentNote();
    core.silenceEnvelope();
}

void StepMode_SamplerVoice::applyPan (bool firstBlock)
{
    if (firstBlock && stepPan >= 0.0f)
    {
        core.panner.pan = juce::jlimit (-1.0f, 1.0f, stepPan * 2.0f - 1.0f);
        core.panner.update (false);
    }
    else if (stepPan < 0.0f)
    {
        core.panner.pan = SamplerVoiceCore::unitPanToPan (record().pan);
        core.panner.update (! firstBlock);
    }
}

void StepMode_SamplerVoice::updateParameters (int, int)
{
    const auto& rec = record();
    const bool first = newNote;

    // 1. Chance and the step's reverse.
    if (first)
    {
        const auto c = stepChance >= 0.0f ? stepChance : rec.triggerChance.get();
        if (c <= 0.0f || (c < 1.0f && randomFloat() > c))
        {
            stopNote (0.0f, false);
            return;
        }

        if (stepReverse >= 0)
            reverse = stepReverse == 1 && (stepReverseChance >= 1.0f || randomFloat() <= stepReverseChance);
    }

    // 2. Pitch.
    const auto coarse = stepPitch >= 0.0f ? stepPitch - 24.0f : juce::jlimit (-24.0f, 24.0f, rec.tuneTranspose);
    const auto fine = juce::jlimit (0.0f, 1.0f, rec.tuneDetune) * 0.5f;
    const auto ratio = pitchPower ((coarse + fine) * 0.08333333333f, [] (float x) { return std::pow (2.0f, x); });
    if (first)
        pitchRatio.setCurrentAndTargetValue (ratio);
    else
        pitchRatio.setTargetValue (ratio);

    if (first)
    {
        // 3. Roll: count + 1 repetitions of the first 1 / (count + 1) of the portion.
        if (rollCount > 0)
        {
            rollOn = true;
            end = (int) (portionLength / (float) juce::jmax (rollCount + 1, 1) + (float) start);
            if (end < start)
                start = end;
            positionScale = 1.0f / juce::jmax (sampleLength, 10.0f);
            positionScaleD = 1.0 / juce::jmax ((double) sampleLength, 10.0);

            const auto idx = (size_t) juce::jmin (rollCount, 7);
            if (rollType == 1)
            {
                rollGain.setCurrentAndTargetValue (0.3f * rollGain.getTargetValue());
                rollFactor = fadeInFactors[idx];
            }
            else if (rollType == 2)
            {
                rollFactor = fadeOutFactors[idx];
            }
            else
            {
                rollFactor = 1.0f;
            }
        }

        // 4. Playback curve.
        const auto& curveLane = rec.laneRows[StepPatternValues::laneD];
        curveIndex = 0;
        if (curveLane.laneOn)
        {
            const auto value = curveLane.getSecondValue (stepPosition);
            curveIndex = value >= 2 ? juce::jmin (value - 1, PlaybackCurveSet::numCurves - 1) : 0;
            const auto chance = curveLane.getValue (stepPosition);
            if (chance < 1.0f && (chance <= 0.0f || randomFloat() >= chance))
                curveIndex = 0;
        }

        // 5. Twice the portion's playing time.
        duration2 = 2.0f * portionLength / ((float) spec.sampleRate * juce::jmax (ratio, 0.1f));
    }

    // 6. Filter.
    core.setFilterTargets (juce::jlimit (0.0f, 1.0f, stepCutoff >= 0.0f ? stepCutoff : rec.filterCutoff.get()),
                           syncTable->lookup (21, juce::jlimit (0.0f, 1.0f, rec.filterResonance)), rec.filterKind, first);

    // 7. Drive.
    core.sineDrive.drive.setCurrentAndTargetValue (
        drivePower (juce::jlimit (0.0f, 1.0f, rec.filterDrive), [] (float x) { return std::pow (x, 1.5f); }) * 20.0f + 1.0f);

    // 8. Envelope.
    if (first || ! core.envelope.isIdle())
    {
        const auto S = juce::jlimit (1.0e-7f, 0.999999f, rec.ampAttack);
        const auto U =
            juce::jlimit (1.0e-7f, 0.999999f, holdPower (juce::jmax (0.0f, rec.ampHold), [] (float x) { return std::pow (x, 0.9f); }));
        const auto V = juce::jlimit (1.0e-7f, 0.999999f, rec.ampDecay);
        const auto holdCurve = stepHold >= 0.0f ? SamplerVoiceCore::envelopeCurve (stepHold) : SamplerVoiceCore::envelopeCurve (U);
        core.configureEnvelope (S, holdCurve, V, duration2, first, (float) spec.sampleRate);
    }

    // 9. Pan.
    applyPan (first);

    // 10. Level.
    auto l = stepLevel >= 0.0f ? juce::jlimit (1.0e-7f, 0.9999999f, stepLevel) * 1.5f : juce::jlimit (1.0e-7f, 1.5f, rec.ampLevel);
    if (muted)
        l = 0.0f;
    if (first)
        level.setCurrentAndTargetValue (l);
    else
        level.setTargetValue (l);

    // 11. Sends, scaled by the unit's output level curve.
    const auto m = syncTable->lookup (28, rec.trackVolume);
    const auto sendCurve = [] (float x) { return std::pow (x, 1.1f); };
    if (first && stepSendA >= 0.0f)
        sendA.setCurrentAndTargetValue (std::pow (juce::jmax (stepSendA * m, 0.0f), 1.1f));
    else if (stepSendA < 0.0f)
        sendA.setTargetValue (sendALevel (juce::jlimit (0.0f, 0.9999999f, rec.sendDelay) * m, sendCurve));

    if (first && stepSendB >= 0.0f)
        sendB.setCurrentAndTargetValue (std::pow (juce::jmax (stepSendB * m, 0.0f), 1.1f));
    else if (stepSendB < 0.0f)
        sendB.setTargetValue (sendBLevel (juce::jlimit (0.0f, 0.9999999f, rec.sendReverb) * m, sendCurve));

    // 12.
    newNote = false;
}

void StepMode_SamplerVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    // Sub-blocks longer than the voice buffer are rendered in buffer-sized pieces.
    SamplerVoiceCore::renderInChunks ((int) voiceBuffer.getNumSamples(), startSample, numSamples,
                                      [this, &output] (int f, int n)
                                      {
                                          renderChunk (output, f, n);
                                          return isVoiceActive();
                                      });
}

void StepMode_SamplerVoice::renderChunk (juce::AudioBuffer<float>& output, int f, int n)
{
    // 1. No sound: clean up once.
    if (getCurrentlyPlayingSound() == nullptr)
    {
        if (getCurrentlyPlayingNote() >= 0)
            endNote();
        if (active)
        {
            core.silenceEnvelope();
            rollCount = -1;
            active = false;
        }
        return;
    }

    // 2. Played through, or nothing left that could sound.
    if ((int) positionCopy > (int) portionLength || ! (newNote || ! core.envelope.isIdle() || rollCount > 0))
    {
        endNote();
        return;
    }

    // 3. Nothing to read.
    const auto& view = (*slotViews)[(size_t) sampleSlot];
    const auto frames = (int) view.getNumSamples();
    if (n <= 0 || view.getNumChannels() == 0 || view.getChannelPointer (0) == nullptr || frames <= 0 || noSlice)
    {
        endNote();
        return;
    }

    // 4.
    auto buffer = voiceBuffer.getSubBlock (0, (size_t) n);
    buffer.clear();
    updateParameters (f, n);
    if (! isVoiceActive())
        return; // stopped by its chance

    const auto* sourceL = view.getChannelPointer (0);
    const auto* sourceR = view.getNumChannels() > 1 && view.getChannelPointer (1) != nullptr ? view.getChannelPointer (1) : sourceL;
    const auto lastSourceFrame = frames - 1;
    auto* bufferL = buffer.getChannelPointer (0);
    auto* bufferR = buffer.getChannelPointer (1);

    // 5. The sample loop, compiled for AVX2 too (dsp/VectorClones.h: the same operations in
    // three-operand forms, so fewer register copies). The body gets the block's pointers as its
    // parameters and works on copies of its own, so that nothing it reads per sample sits behind
    // a capture by reference (the stores to the voice buffer could alias it).
    const auto noteEnded = zvVectorCloned (
        [this] (const float* ch0, const float* ch1, int lastFrame, float* outL, float* outR, int numSamples) ZV_LAMBDA_ALWAYS_INLINE
        {
            const auto* curve =
                curveIndex > 0 ? &curveSet->curves[(size_t) juce::jlimit (0, PlaybackCurveSet::numCurves - 1, curveIndex)] : nullptr;
            const auto& table23 = syncTable->tables[23];
            const auto& table25 = syncTable->tables[25];
            const auto sampleRate = (float) spec.sampleRate;
            const auto fadeStart = 0.8f * portionLength;
            const auto rollSpan = (float) juce::jmax (end - start, 1);
            const auto startD = (double) start, portionLengthD = (double) portionLength;
            const auto startF = (float) start, endF = (float) end;
            const auto fadeScale = positionScale;
            const auto curveScale = positionScaleD;
            auto blockCutoffTarget = core.cutoffTarget;

            // The loop runs on local copies of the per-sample state (smoothers, envelope, filter,
            // read position), written back once it ends: the stores to the voice buffer may alias any
            // float of the voice, so working on the members would reload and store each of them every
            // sample. A steady smoother then costs a test of a register.
            auto ratioRamp = pitchRatio;
            auto levelRamp = level;
            auto killRamp = killFade;
            auto rollRamp = rollGain;
            auto env = core.envelope;
            auto svf = core.filter;
            auto filterCountdown = core.filterCountdown;
            auto pos = position;
            auto posCopy = positionCopy;
            bool ended = false;

            // The filter runs both channels side by side in one register pair, each lane with the
            // scalar filter's operations in its order.
            using stereolanes::Pair;
            auto s1 = stereolanes::load (svf.s1[0], svf.s1[1]);
            auto s2 = stereolanes::load (svf.s2[0], svf.s2[1]);
            Pair g {}, h {}, gPlusR2 {};
            const auto loadCoefficients = [&]
            {
                g = stereolanes::splat (svf.g);
                h = stereolanes::splat (svf.h);
                gPlusR2 = stereolanes::splat (svf.g + svf.R2);
            };
            loadCoefficients();
            const auto filterType = svf.type;

            // Runs samples from i until the note ends, the chunk does, or (steady) a roll repetition
            // starts a gain glide or (gliding) the last glide is over. A steady run takes the smoothers'
            // targets, which is what their getNextValue gives while they do not glide.
            const auto runSamples = [&] (int i, auto steadyTag, auto rollTag) ZV_LAMBDA_ALWAYS_INLINE -> int
            {
                constexpr bool steady = decltype (steadyTag)::value;
                constexpr bool rolling = decltype (rollTag)::value;
                const auto steadyRatio = ratioRamp.getTargetValue();
                const auto steadyLevel = levelRamp.getTargetValue();
                const auto steadyKill = killRamp.getTargetValue();
                const auto steadyRoll = rollRamp.getTargetValue();
                // What a steady run would otherwise work out per sample: the ratio's step of the
                // double read position, and whether the kill fade has gone quiet.
                const auto steadyRatioD = (double) steadyRatio;
                const bool steadyKilled = steadyKill < 0.001f;

                for (; i < numSamples; ++i)
                {
                    const auto r = steady ? steadyRatio : ratioRamp.getNextValue();

                    double x = startD + (double) pos;
                    // The curves span 0..1: the clamp here is the only one that can bind.
                    if (curve != nullptr)
                        x = startD + curve->processSampleUnchecked (juce::jlimit (0.0, 1.0, (double) pos * curveScale)) * portionLengthD;

                    // Both interpolation frames stay inside the sample: the frame after the slice end
                    // does not exist when the slice ends on the sample's last frame.
                    float left, right;
                    if (x >= 0.0 && x < 2147483648.0)
                    {
                        // The usual position: its floor is the truncation, and x less that is exact
                        // and never negative (what readFrameAt's limit to 0 would give).
                        const auto k = (int) x;
                        SamplerVoiceCore::readFrameWhole (ch0, ch1, lastFrame, k, (float) (x - (double) k), reverse, start, end, left,
                                                          right);
                    }
                    else
                    {
                        const auto kd = SamplerVoiceCore::floorOf (x);
                        if (kd < 0.0)
                        {
                            // A negative read position never turns positive again: end the note.
                            ended = true;
                            return numSamples;
                        }
                        SamplerVoiceCore::readFrameAt (ch0, ch1, lastFrame, x, kd, reverse, start, end, left, right);
                    }

                    // Filter coefficients every 32 samples; the cutoff moves once per block.
                    if (--filterCountdown <= 0)
                    {
                        svf.setCoefficients (core.nextCoefficients (blockCutoffTarget, sampleRate, core.cutoffMap));
                        loadCoefficients();
                        filterCountdown = SamplerVoiceCore::filterUpdateInterval;
                    }
                    const auto y = SamplerVoiceCore::Svf::step (stereolanes::load (left, right), s1, s2, g, h, gPlusR2, filterType);
                    left = stereolanes::left (y);
                    right = stereolanes::right (y);

                    // Both tables span 0..1, so the clamp before each lookup is the only one that can bind.
                    float shape;
                    if (! rolling)
                        shape =
                            pos > fadeStart ? table23.processSampleUnchecked (juce::jlimit (1.0e-7f, 0.9999999f, pos * fadeScale)) : 1.0f;
                    else
                        shape = table25.processSampleUnchecked (juce::jlimit (1.0e-7f, 0.9999999f, pos / rollSpan));

                    const auto e = env.getNextSample();
                    const auto roll = rolling ? (steady ? steadyRoll : rollRamp.getNextValue()) : 1.0f;
                    const auto lev = steady ? steadyLevel : levelRamp.getNextValue();
                    const auto kill = steady ? steadyKill : killRamp.getNextValue();
                    const auto gain = e * roll * lev * kill * shape;

                    outL[i] += left * gain;
                    outR[i] += right * gain;
                    pos += r;
                    posCopy += steady ? steadyRatioD : (double) r;

                    bool wrapped = false;
                    if (rolling)
                    {
                        if (startF + pos >= endF)
                        {
                            pos = 0.0f;
                            rollRamp.setTargetValue (rollRamp.getTargetValue() * rollFactor);
                            wrapped = true;
                            if (--rollCount < 0)
                            {
                                ended = true;
                                return numSamples;
                            }
                        }
                    }
                    else if (env.isIdle() || start + (int) pos >= end || (int) pos < 0 || (steady ? steadyKilled : kill < 0.001f))
                    {
                        ended = true;
                        return numSamples;
                    }

                    if (env.isIdle())
                    {
                        ended = true;
                        return numSamples;
                    }

                    if (steady ? wrapped
                               : ! (ratioRamp.isSmoothing() || levelRamp.isSmoothing() || killRamp.isSmoothing()
                                    || (rolling && rollRamp.isSmoothing())))
                        return i + 1;
                }

                return numSamples;
            };

            for (int i = 0; i < numSamples && ! ended;)
            {
                const bool gliding =
                    ratioRamp.isSmoothing() || levelRamp.isSmoothing() || killRamp.isSmoothing() || (rollOn && rollRamp.isSmoothing());
                if (rollOn)
                    i = gliding ? runSamples (i, std::false_type {}, std::true_type {})
                                : runSamples (i, std::true_type {}, std::true_type {});
                else
                    i = gliding ? runSamples (i, std::false_type {}, std::false_type {})
                                : runSamples (i, std::true_type {}, std::false_type {});
            }

            pitchRatio = ratioRamp;
            level = levelRamp;
            killFade = killRamp;
            rollGain = rollRamp;
            core.envelope = env;
            svf.s1[0] = stereolanes::left (s1);
            svf.s1[1] = stereolanes::right (s1);
            svf.s2[0] = stereolanes::left (s2);
            svf.s2[1] = stereolanes::right (s2);
            core.filter = svf;
            core.filterCountdown = filterCountdown;
            position = pos;
            positionCopy = posCopy;
            return ended;
        },
        sourceL, sourceR, lastSourceFrame, bufferL, bufferR, n);

    if (noteEnded)
        endNote();

    // 6. Pan, drive, output.
    core.panAndDrive (buffer);

    const auto pairLeft = 2 * unit, pairRight = 2 * unit + 1;
    if (pairRight < output.getNumChannels() && f + n <= output.getNumSamples())
    {
        output.addFrom (pairLeft, f, bufferL, n);
        output.addFrom (pairRight, f, bufferR, n);
    }

    // 7. Sends, after pan and drive.
    SamplerVoiceCore::addSends (sendBlock, bufferL, bufferR, f, n, sendA, sendB);
}

void StepMode_SamplerVoice::timerCallback()
{
    // Display coefficients of the unit's filter at a fixed 44.1 kHz (nothing starts this timer).
    stopTimer();
    displayBusy = true;

    const auto freq = 20.0f * std::pow (1100.0f, juce::jlimit (0.0f, 1.0f, displayCutoff));
    const auto q = 0.707f + 7.293f * shaperTables->shape4 (displayResonance);
    const auto c = displayType == 1   ? juce::dsp::IIR::ArrayCoefficients<float>::makeBandPass (44100.0, freq, q)
                   : displayType == 2 ? juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (44100.0, freq, q)
                                      : juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (44100.0, freq, q);

    auto& sampler = data.stepData.stepSampler;
    const auto a0 = c[3] != 0.0f ? c[3] : 1.0f;
    sampler.filterCoefficients[unit] = StepSamplerData::FilterCoefficients { c[0] / a0, c[1] / a0, c[2] / a0, c[4] / a0, c[5] / a0, 0.0f };
    sampler.coefficientsChanged[unit] = true;

    displayBusy = false;
}

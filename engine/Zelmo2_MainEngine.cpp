#include "engine/Zelmo2_MainEngine.h"
#include "dsp/SpanOps.h"
#include "dsp/VectorClones.h"

#include "dsp/SyncDivisionTable.h"
#include "engine/StepMode_ClockHandler.h"

#include <cmath>

namespace
{
/** syncDivisionToHz in double precision, for locking the phase to the host position. */
double divisionToHz (int division, int type, double tempo) noexcept
{
    if (division < 0 || division > 14)
        return 1.0;
    const auto bars = std::pow (2.0, (double) (7 - division));
    const auto k = type == 1 ? 0.666667 : (type == 2 ? 1.5 : 1.0);
    return 1.0 / ((60.0 / tempo) * 4.0 * bars * k);
}

double frac (double x) noexcept
{
    return x - std::floor (x);
}
}

Zelmo2_MainEngine::Zelmo2_MainEngine (MasterData& data, const SlotViews& slots)
    : masterData (data), stepEngine (data, slots), gridEngine (data), gridMasterChain (&data, {}, false)
{
    gridEngine.setSampleSlots (slots);
    outputGain.setGainLinear (1.0f);
    setStepClock (&stepEngine.getClock());
}

void Zelmo2_MainEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    sampleRate = newSpec.sampleRate;
    stepEngine.prepare (newSpec);
    gridEngine.prepare (newSpec);
    gridMasterScratch.setSize (2, (int) juce::jmax (1u, newSpec.maximumBlockSize), false, true, false);
    gridMasterChain.prepare (newSpec);
    gridMasterChain.setScratchBlock (juce::dsp::AudioBlock<float> (gridMasterScratch));
    emptyMidi.ensureSize (1 << 17); // events of the later pieces of an oversized host block
    outputGain.prepare (newSpec);
    outputGain.setRampDurationSeconds (0.03);
    updateOutputGain();
    outputGain.reset();

    const auto capacity = (size_t) juce::jmax ((juce::uint32) 1, newSpec.maximumBlockSize);
    phaseStorage.allocate (capacity, true);
    phaseChannels[0] = phaseStorage.get(); // the block keeps a pointer to this array
    phaseBlock = juce::dsp::AudioBlock<float> (phaseChannels.data(), 1, capacity);

    const auto rampRate = (float) juce::jmax (newSpec.sampleRate, 1000.0);
    phaseRamp.setSampleRate (rampRate, (int) std::floor (rampRate * 0.005f));
    phaseRamp.phase = 0.0f;
    phaseRamp.increment = phaseRamp.targetIncrement;
    phaseRamp.countdown = 0;
    phaseRamp.hostLock = true;

    resetEngines();
}

void Zelmo2_MainEngine::attachState (juce::ValueTree root)
{
    cachedMaster.referTo (root, "mastertree", nullptr);
    gridEngine.attachState (root);
}

void Zelmo2_MainEngine::resetEngines() noexcept
{
    const auto& sd = masterData.stepData;
    auto cyclesPerBar = cyclesPerBarTable[(size_t) juce::jlimit (0, 6, sd.clockSpeed)];
    if (sd.clockType == 1)
        cyclesPerBar *= 1.5;
    else if (sd.clockType == 2)
        cyclesPerBar *= 0.666666;

    masterData.cycleCount = 0;
    masterData.resyncRate = (float) cyclesPerBar;

    // The step engine's reset includes its clock, the insert and master chains and the sends.
    // The grid engine and its master chain are not processed: what their prepare reset stays
    // as it is, and resetting it again at every transport start would only cost the audio
    // thread the clearing of their lines.
    stepEngine.reset();
    stepEngine.getStepFx().resetModulation();

    outputGain.reset();

    phaseRamp.increment = phaseRamp.targetIncrement;
    phaseRamp.phase = 0.0f;
    phaseRamp.countdown = 0;

    resetPending = false;
    phaseBlock.clear();

    masterData.resyncRequested = true;
    restartPending = true;
}

void Zelmo2_MainEngine::restart() noexcept
{
    phaseRamp.restart();
    lastPhase = 1.0f;
    masterData.resyncRequested = true;
    if (stepClock != nullptr)
        stepClock->reset();
    restartPending = false;
    restartedThisBlock = true;
}

void Zelmo2_MainEngine::syncToHost (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, int numSamples) noexcept
{
    if (getPhaseCapacity() == 0 || sampleRate <= 0.0)
    {
        playing = false; // not prepared yet
        return;
    }

    const auto n = juce::jmin (numSamples, getPhaseCapacity());
    const bool standalone = juce::JUCEApplicationBase::isStandaloneApp();
    restartedThisBlock = false;

    bool runs = false, looping = false;
    double ppq = 0.0;

    const auto ppqOpt = position.hasValue() ? position->getPpqPosition() : juce::Optional<double>();
    const bool hostPlays = ! standalone && position.hasValue() && position->getIsPlaying() && ppqOpt.hasValue() && std::isfinite (*ppqOpt);

    if (! hostPlays)
    {
        // Stopped, no position, a host playing without a position in beats, or standalone.
        resetPending = true;
        armed = true;
        nearLoopEnd = false;
    }
    else
    {
        ppq = *ppqOpt;
        const auto loop = position->getLoopPoints();
        looping =
            position->getIsLooping() && loop.hasValue() && loop->ppqEnd > loop->ppqStart && loop->ppqStart <= ppq && ppq <= loop->ppqEnd;

        masterData.hostPosition = (float) ppq;
        masterData.inLoop = looping;
        if (looping)
        {
            masterData.loopStart = (float) loop->ppqStart;
            masterData.loopEnd = (float) loop->ppqEnd;
        }
        else
        {
            nearLoopEnd = false;
        }

        if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
        {
            const auto tempo = (float) *bpm;
            // (also when the block still holds another tempo: a first host tempo equal to the
            // construction value of lastTempo would otherwise never be published)
            if (tempo != lastTempo || tempo != masterData.tempo)
            {
                lastTempo = tempo;
                masterData.tempo = tempo;
                masterData.beatLength = 1.0f / juce::jmax (tempo, 5.0f);
                masterData.gridData.reservedTempo = tempo;
                masterData.gridData.reservedBeatLength = 1.0f / juce::jmax (tempo, 10.0f);
                phaseRamp.setTempo (tempo); // floors at 10 BPM and sets samples per beat
            }
        }

        if (ppq >= 0.0)
        {
            runs = true;

            if (waitForBeat)
            {
                const auto f = frac (ppq);
                if (armed)
                {
                    armed = false;
                    started = f < 0.09;
                    runs = started;
                }
                else if (! started)
                {
                    started = f < (double) 0.1f;
                    runs = started;
                }
            }

            if (runs)
            {
                if (resetPending)
                    resetEngines();

                if (looping)
                {
                    const auto samplesPerBeat = sampleRate / (juce::jmax (masterData.tempo, 10.0f) / 60.0);
                    const auto ppqEnd = ppq + (double) n / samplesPerBeat;
                    masterData.blockEndPosition = (float) ppqEnd;

                    if ((double) masterData.loopEnd - ppqEnd < 0.05)
                        nearLoopEnd = true;
                    if (nearLoopEnd
                        && (ppq == (double) masterData.loopStart || ppq - (double) masterData.loopStart < 0.5 || lastPpq >= ppq))
                        nearLoopEnd = false;
                    if (lastPpq > ppq)
                        restartPending = true; // the host wrapped the loop or moved back
                    lastPpq = ppq;
                }
            }
        }
    }

    if (restartPending)
        restart();

    if (standalone)
    {
        masterData.isPlaying = true;
        playing = true;
        masterData.hostPosition = 0.0f;
    }
    else
    {
        masterData.isPlaying = runs;
        playing = runs;
        if (! runs)
            return; // the phase block keeps its previous contents
    }

    fillPhaseBlock (ppq, n, looping && ! standalone, restartedThisBlock);
}

void Zelmo2_MainEngine::fillPhaseBlock (double ppqIn, int nIn, bool loopingIn, bool restartedIn) noexcept
{
    zvVectorCloned (
        [this] (double ppq, int n, bool looping, bool restarted) ZV_LAMBDA_ALWAYS_INLINE
        {
            if (n <= 0)
                return;

            const auto& sd = masterData.stepData;
            const auto tempoF = (float) masterData.tempo;
            const auto tempo = (double) tempoF;
            const auto division = sd.clockSpeed + 3, type = (int) sd.clockType;
            if (division != clockRates.division || type != clockRates.type || ! sameBits (tempoF, clockRates.tempo))
                clockRates = { division, type, tempoF, divisionToHz (division, type, tempo), syncDivisionToHz (division, type, tempoF) };
            const auto rate = clockRates.lockHz;
            phaseRamp.setRate (clockRates.rampHz);

            // After a restart the phase is re-locked anyway: take the new rate at once instead of
            // gliding up from the old one, which would make the steps of a long first block late.
            if (restarted)
            {
                phaseRamp.increment = phaseRamp.targetIncrement;
                phaseRamp.countdown = 0;
            }

            // Lock to the host: the host position counted in cycles. The cycles per beat come from
            // the cycle rate and the same tempo in double precision; the ramp's own samples per beat
            // floor the tempo at 10 BPM, which below 10 BPM would put the lock at a different rate
            // from the ramp and throw the phase back at every block.
            double phase0 = (double) phaseRamp.phase;
            if (! juce::JUCEApplicationBase::isStandaloneApp())
                phase0 = frac (std::abs (ppq) * rate * 60.0 / tempo);

            auto block = phaseBlock.getSubBlock (0, (size_t) n);
            auto* phase = block.getChannelPointer (0);
            const bool firstWrapped = fillCycleRamp (phase0, phase, n);
            if (sd.clockShuffle != 0.0f)
            {
                swingWarp.setAmount (sd.clockShuffle);
                swingWarp.warpBlock (block, n);
            }

            // Nothing may trigger from beyond the loop end: the samples from the loop end on hold the
            // last phase inside the loop. The host's wrap restarts the clock at the loop start in the
            // next block, so the step at the loop start is triggered there, once.
            if (looping)
            {
                const auto samplesPerBeat = sampleRate * 60.0 / tempo;
                // sample k holds the phase of position ppq + (k + 1) samples
                const auto untilEnd = std::floor (((double) masterData.loopEnd - ppq) * samplesPerBeat + 1.0e-6);
                if (untilEnd < (double) n)
                {
                    const auto keep = juce::jmax (1, (int) untilEnd);
                    for (int k = keep; k < n; ++k)
                        phase[k] = phase[keep - 1];
                }
            }

            // Completed cycles: a restart counts them from the host position (with the same cycles per
            // beat as the lock, so the count and the phase agree at cycle boundaries); otherwise each
            // wrap adds one, however many a long block holds.
            int innerWraps = 0;
            for (int k = 1; k < n; ++k)
                if (phase[k] < phase[k - 1])
                    ++innerWraps;

            if (masterData.resyncRequested)
            {
                // Whole cycles since the start of the song, up to the end of this block.
                const auto cycles = std::floor (std::abs (ppq) * rate * 60.0 / tempo);
                masterData.cycleCount = (int) juce::jlimit (0.0, 1.0e9, cycles) + innerWraps + (firstWrapped ? 1 : 0);
                masterData.resyncRequested = false;
            }
            else
            {
                masterData.cycleCount += innerWraps + (lastPhase > phase[0] ? 1 : 0);
            }
            lastPhase = phase[n - 1];

            spanops::multiply (phase, ticksPerCycle, n);
        },
        ppqIn, nIn, loopingIn, restartedIn);
}

bool Zelmo2_MainEngine::fillCycleRamp (double phaseIn, float* outIn, int nIn) noexcept
{
    return zvVectorCloned (
        [this] (double phase, float* out, int n) ZV_LAMBDA_ALWAYS_INLINE
        {
            const auto start = phase;
            // The phase ramp's cycling path (no offset), accumulated in double precision: at slow
            // clocks and high sample rates the per-sample increment falls below the resolution of a
            // float phase, which would stall the ramp inside a block and move steps to block starts.
            auto& r = phaseRamp;

            if (r.countdown <= 0)
            {
                r.steadyIncrement = r.targetIncrement;
                const auto inc = (double) r.steadyIncrement;
                for (int k = 0; k < n; ++k)
                {
                    phase += inc;
                    if (phase > 1.0)
                        phase -= 1.0;
                    out[k] = (float) phase;
                }
            }
            else
            {
                for (int k = 0; k < n; ++k)
                {
                    if (r.countdown > 0)
                    {
                        --r.countdown;
                        r.increment = r.countdown > 0 ? r.increment + r.stepSize : r.targetIncrement;
                    }
                    phase = phase_ramp::fmodOne (phase + (double) (r.countdown > 0 ? r.increment : r.targetIncrement));
                    out[k] = (float) phase;
                }
            }

            r.phase = (float) (phase - std::floor (phase));
            return n > 0 && (double) out[0] < start;
        },
        phaseIn, outIn, nIn);
}

juce::dsp::AudioBlock<float> Zelmo2_MainEngine::getPhaseBlock (int numSamples) noexcept
{
    return phaseBlock.getSubBlock (0, (size_t) juce::jlimit (0, getPhaseCapacity(), numSamples));
}

void Zelmo2_MainEngine::runPiece (juce::AudioBuffer<float>& buffer, int start, int n, juce::MidiBuffer& midi,
                                  const juce::Optional<juce::AudioPlayHead::PositionInfo>& position)
{
    syncToHost (position, n);

    // A view on the piece of the host buffer: no allocation for up to 32 channels.
    juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
    stepEngine.processBlock (piece, getPhaseBlock (n), midi, nearLoopEnd);
    outputSilent = outputSilent && stepEngine.wasOutputSilent();
}

void Zelmo2_MainEngine::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                      const juce::Optional<juce::AudioPlayHead::PositionInfo>& position)
{
    const auto total = buffer.getNumSamples();
    const auto capacity = juce::jmax (1, getPhaseCapacity());
    outputSilent = true;

    if (total <= capacity)
    {
        runPiece (buffer, 0, total, midi, position);
    }
    else
    {
        // A host block beyond the prepared size runs in prepared-size pieces, each synced at its
        // own position. The block's MIDI (preview notes at sample 0) goes with the first piece.
        auto piece = position.hasValue() ? *position : juce::AudioPlayHead::PositionInfo();
        const auto samplesPerBeat = sampleRate * 60.0 / (double) juce::jmax (5.0f, masterData.tempo);
        for (int start = 0; start < total; start += capacity)
        {
            juce::Optional<juce::AudioPlayHead::PositionInfo> piecePosition;
            if (position.hasValue())
            {
                if (const auto ppq = position->getPpqPosition())
                    piece.setPpqPosition (*ppq + (double) start / samplesPerBeat);
                if (const auto t = position->getTimeInSamples())
                    piece.setTimeInSamples (*t + start);
                piecePosition = piece;
            }

            auto& pieceMidi = start == 0 ? midi : emptyMidi;
            emptyMidi.clear();
            runPiece (buffer, start, juce::jmin (capacity, total - start), pieceMidi, piecePosition);
        }
    }

    updateOutputGain();
    if (outputGain.isSmoothing())
    {
        juce::dsp::AudioBlock<float> block (buffer);
        outputGain.process (juce::dsp::ProcessContextReplacing<float> (block));
        return;
    }

    // A steady gain scales every sample by the same factor (what the gain stage computes then),
    // leaves the samples as they are at 1, and leaves silence silent (it is never negative).
    const auto gain = outputGain.getGainLinear();
    if (gain == 1.0f || outputSilent)
        return;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), gain, total);
}

void Zelmo2_MainEngine::setGridSampleSlots (const SlotViews& slots)
{
    gridEngine.setSampleSlots (slots);
}

void Zelmo2_MainEngine::setSlotView (int slot, juce::dsp::AudioBlock<float> view) noexcept
{
    if (juce::isPositiveAndBelow (slot, numSlots))
        stepEngine.setSlotView (slot, view);
}

void Zelmo2_MainEngine::stopVoicesOfTrack (int slot) noexcept
{
    if (juce::isPositiveAndBelow (slot, numSlots))
        stepEngine.stopVoicesUsingSlot (slot);
}

void Zelmo2_MainEngine::updateOutputGain() noexcept
{
    // Master volume as decibels, floored at -100 dB, which counts as silence.
    const auto target = outputLevel (masterData.masterVolume.load(),
                                     [] (float v)
                                     {
                                         if (! (v > 0.0f))
                                             return 0.0f;
                                         const auto db = juce::jmax (20.0f * std::log10 (v), -100.0f);
                                         return juce::Decibels::decibelsToGain (db, -100.0f);
                                     });
    outputGain.setGainLinear (target);
}

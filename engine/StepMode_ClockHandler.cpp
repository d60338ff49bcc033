#include "engine/StepMode_ClockHandler.h"
#include "dsp/VectorClones.h"

#include <cmath>

void StepTickRuns::find (const float* newTicks, int n) noexcept
{
    ticks = newTicks;
    size = juce::jmax (0, n);
    wraps = 0;
    numRuns = size > 0 ? 1 : 0;
    dense = false;
    starts[0] = 0;
    wrapsAtStart[0] = 0;

    for (int k = 1; k < size; ++k)
    {
        if (ticks[k] < ticks[k - 1])
            ++wraps;

        // A fall, or a NaN on either side, begins a run: inside one the ticks never fall.
        if (! (ticks[k] >= ticks[k - 1]))
        {
            if (numRuns == maxRuns)
            {
                dense = true;
                continue;
            }
            starts[(size_t) numRuns] = k;
            wrapsAtStart[(size_t) numRuns] = wraps;
            ++numRuns;
        }
    }
    starts[(size_t) numRuns] = size;
}

namespace
{
inline int clampPattern (int p) noexcept
{
    return juce::jlimit (0, MasterData::numPatterns - 1, p);
}
}

StepMode_ClockHandler::StepMode_ClockHandler (MasterData* d) : chainer (d, true), data (d)
{
    random.setSeedRandomly();
}

void StepMode_ClockHandler::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
}

void StepMode_ClockHandler::reset()
{
    chainer.reset();
    requeue = true;
    // -1: the first block after a reset adopts the pattern it finds without treating it as a
    // pattern change, so every pattern (not only pattern 0) keeps the song position that the
    // restart computed.
    lastPattern = -1;
    lastUnitStep = -1;
    lastCycleStep = 0;
    hasCarriedEvent = false;
}

void StepMode_ClockHandler::processBlock (bool runIn, juce::dsp::AudioBlock<float> phaseBlockIn, std::vector<StepEvent>& eventsIn,
                                          bool loopFlagIn, int nIn)
{
    zvVectorCloned (
        [this] (bool run, juce::dsp::AudioBlock<float> phaseBlock, std::vector<StepEvent>& events, bool loopFlag, int n)
            ZV_LAMBDA_ALWAYS_INLINE
        {
            juce::ignoreUnused (loopFlag);
            auto& sd = data->stepData;

            if (! run)
            {
                hasCarriedEvent = false;
                for (auto& s : sd.currentStep)
                    s = -1;
                sd.stepFxCurrentStep = -1;
                return;
            }

            n = juce::jmin (n, (int) phaseBlock.getNumSamples());
            if (n <= 0 || phaseBlock.getNumChannels() == 0)
                return;

            if (hasCarriedEvent)
            {
                events.push_back (carriedEvent);
                hasCarriedEvent = false;
            }

            const auto* ticks = phaseBlock.getChannelPointer (0);
            const auto selected = clampPattern (sd.getCurrentPattern());
            auto pattern = selected;

            // Cycle wraps inside the block: the main engine has already counted them into cycleCount,
            // so a sample before the w-th of W wraps belongs to cycle cycleCount - (W - w).
            runs.find (ticks, n);
            const auto wraps = runs.getWraps();

            // One chain pulse for every step of the 16-step cycle that begins in this block. In a
            // block that relocates the chain from the host position (the first after a restart), the
            // location already covers the block's start: only the pulses of steps past the located one
            // are counted, after it.
            const bool relocating = chainer.isResyncPending();
            const auto cycleStepBefore = lastCycleStep;

            runs.forEachNewStep (ticksPerStep, lastCycleStep,
                                 [&] (int k, int, int)
                                 {
                                     if (! relocating || k == 0)
                                         chainer.countPulse();
                                 });

            chainer.advance (pattern);

            if (relocating)
            {
                auto previous = cycleStepBefore;
                runs.forEachNewStep (ticksPerStep, previous,
                                     [&] (int k, int cycleStep, int seenWraps)
                                     {
                                         const auto cycle = juce::jmax (data->cycleCount - (wraps - seenWraps), 0);
                                         if (k > 0 && (juce::int64) cycle * numSteps + cycleStep > chainer.getLocatedStep())
                                             chainer.countPulse();
                                     });
            }

            // An empty chain step plays the selected pattern.
            if (pattern < 0)
                pattern = selected;
            pattern = clampPattern (pattern);

            if (pattern != lastPattern)
            {
                if (lastPattern >= 0)
                    data->cycleCount = 0;
                lastPattern = pattern;
                lastUnitStep = -1;
            }

            // Unit lane (unit 0).
            {
                const auto& record = sd.stepSampler.record (0, pattern);
                const auto g = clockDivides[(size_t) juce::jlimit (0, 3, record.clockDivision - 1)];
                const auto unitTicks = g * ticksPerStep;
                const auto stepsPerCycle = numSteps / (int) g;

                runs.forEachNewStep (unitTicks, lastUnitStep,
                                     [&] (int k, int unitStep, int seenWraps)
                                     {
                                         const auto cycle = juce::jmax (data->cycleCount - (wraps - seenWraps), 0);
                                         const auto s = stepForDirection (pattern, unitStep + cycle * stepsPerCycle, 0);

                                         if (record.stepSwitches[s] && record.steps[s].load().sampleSlot >= 0)
                                         {
                                             // The note sounds one sample after its step begins: for a step that begins at
                                             // the block's last sample, that is the next block's first.
                                             StepEvent e;
                                             fillEvent (e, record, s, k + 1);
                                             if (k + 1 < n)
                                             {
                                                 events.push_back (e);
                                             }
                                             else
                                             {
                                                 carriedEvent = e;
                                                 carriedEvent.sampleOffset = 0;
                                                 hasCarriedEvent = true;
                                             }
                                         }

                                         sd.currentStep[0] = s;
                                     });
            }

            // Step-effect lanes: the slot states describe one switch per block, the last one.
            {
                const auto& row = sd.stepFxClocks[pattern];
                const auto g = clockDivides[(size_t) juce::jlimit (0, 3, row.clockDivision - 1)];
                const auto fxTicks = g * ticksPerStep;
                const auto stepsPerCycle = numSteps / (int) g;
                int lastStart = -1, lastCount = 0;

                runs.forEachNewStep (fxTicks, lastFxStep,
                                     [&] (int k, int fxStep, int seenWraps)
                                     {
                                         lastStart = k;
                                         lastCount = fxStep + juce::jmax (data->cycleCount - (wraps - seenWraps), 0) * stepsPerCycle;
                                     });

                if (lastStart >= 0)
                {
                    const auto s = stepForDirection (pattern, lastCount, fxLane);
                    for (int slot = 0; slot < StepModeData::numFxSlots; ++slot)
                    {
                        const bool on = sd.stepFxSettings[slot][pattern].stepSwitches[s];
                        auto& state = sd.stepFxSlotStates[slot];
                        state.sampleOffset = on ? juce::jmax (lastStart - 16, 0) : lastStart; // on 16 samples early
                        state.stepOn = on;
                    }
                    sd.stepFxCurrentStep = s;
                }
                else
                {
                    // No step of the lane begins in this block: the slots' engines must not take the
                    // last start again (a tape stop would restart, a capture re-arm, every block).
                    for (auto& state : sd.stepFxSlotStates)
                        state.sampleOffset = -1;
                }
            }

            sd.playingPattern = pattern;
        },
        runIn, phaseBlockIn, eventsIn, loopFlagIn, nIn);
}

int StepMode_ClockHandler::stepForDirection (int pattern, int count, int lane) noexcept
{
    const auto& sd = data->stepData;
    pattern = clampPattern (pattern);

    if (lane == fxLane)
    {
        const auto& row = sd.stepFxClocks[pattern];
        return stepForSettings (row.playDirection, row.lastStep, count);
    }

    const auto& record = sd.stepSampler.record (juce::jlimit (0, StepModeData::numUnits - 1, lane), pattern);
    return stepForSettings (record.playDirection, record.lastStep, count);
}

int StepMode_ClockHandler::stepForSettings (int direction, int lastStep, int count) noexcept
{
    // A stored last step outside 0..15 would divide by zero or index past the 16 steps.
    const auto f = juce::jlimit (0, numSteps - 1, lastStep) + 1;
    const auto d = juce::jmax (direction - 1, 0);
    count = juce::jmax (count, 0);

    if (requeue || queueSize == 0 || queueSpan != f)
        refillQueue (f);

    switch (d)
    {
        case 1: return f - 1 - (count % f);

        case 2:
        {
            const auto p = 2 * f - 2;
            if (p <= 0)
                return 0;
            const auto r = count % p;
            return r < f ? r : p - r;
        }

        case 3:
        {
            const auto p = 2 * f;
            const auto r = count % p;
            return r < f ? r : p - 1 - r;
        }

        case 4: return random.nextInt (f);

        case 5:
        {
            // Random without repeats: each step once per round, drawn from a shuffled queue,
            // and never the step just played at the seam between two rounds.
            auto i = random.nextInt (queueSize);
            if (queue[(size_t) i] == lastRandomStep && queueSize > 1)
                i = (i + 1 + random.nextInt (queueSize - 1)) % queueSize;

            const auto s = queue[(size_t) i];
            queue[(size_t) i] = queue[(size_t) --queueSize];
            lastRandomStep = s;
            return s;
        }

        default: return count % f;
    }
}

void StepMode_ClockHandler::refillQueue (int size) noexcept
{
    for (int i = 0; i < size; ++i)
        queue[(size_t) i] = i;
    queueSize = size;
    queueSpan = size;
    requeue = false;
}

void StepMode_ClockHandler::fillEvent (StepEvent& e, const StepPatternRecord& r, int s, int offset) const noexcept
{
    using V = StepPatternValues;
    const auto lane = [&r] (int row) -> const StepLaneRow* { return r.laneRows[row].laneOn ? &r.laneRows[row] : nullptr; };

    e.note = 36 + s;
    e.duration = 0;
    e.sustain = false;
    e.sampleOffset = offset;
    e.velocity = 1.0f;
    e.channel = 1;
    e.unit = 0;

    if (auto* l = lane (V::laneA))
        e.level = l->getValue (s);
    if (auto* l = lane (V::laneB))
        e.chance = l->getValue (s);
    if (auto* l = lane (V::laneC))
    {
        e.reverseChance = l->getValue (s);
        e.reverse = l->getSecondValue (s);
    }
    if (auto* l = lane (V::laneE))
    {
        e.rollCount = l->getIntValue (s);
        e.rollType = l->getSecondValue (s);
    }
    if (auto* l = lane (V::laneF))
        e.pitch = (float) l->getIntValue (s) + 24.0f;
    if (auto* l = lane (V::laneG))
        e.pan = l->getValue (s) * 0.005f + 0.5f;
    if (auto* l = lane (V::laneH))
        e.cutoff = l->getValue (s);
    if (auto* l = lane (V::laneI))
        e.hold = l->getValue (s);
    if (auto* l = lane (V::laneJ))
        e.sendA = l->getValue (s);
    if (auto* l = lane (V::laneK))
        e.sendB = l->getValue (s);
}

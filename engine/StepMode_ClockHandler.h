#pragma once

#include "dsp/ShaperTables.h"
#include "dsp/StepOrderTable.h"
#include "dsp/SyncDivisionTable.h"
#include "engine/PatternChainer.h"
#include "engine/StepEvent.h"
#include "model/MasterData.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

/** A block of the main engine's ticks cut into runs at the samples where the ticks fall (the
    cycle's wraps, the host's jumps back) or are not a number, and the step changes of a lane
    found in them. A lane's step is its whole steps of the ticks modulo 16; inside a run the
    whole count never falls, so it can change only where it grows, and a bisection finds each
    such sample without dividing at every sample. A block cut into more runs than are kept is
    scanned sample by sample. */
class StepTickRuns
{
public:
    static constexpr int numSteps = 16;
    static constexpr int maxRuns = 64;

    /** The lane's step of a tick value at `unit` ticks a step: 0..15; values below 0 (or NaN)
        count as 0, values above 10^9 (or infinite) as 10^9. */
    static int stepOf (float ticks, float unit) noexcept { return wholeStepsOf (ticks, unit) % numSteps; }

    /** Cuts the first n ticks into runs (the ticks must outlive the calls below). */
    void find (const float* ticks, int n) noexcept;

    /** The samples where the ticks fall, over the whole block. */
    int getWraps() const noexcept { return wraps; }

    /** Calls visit (k, step, wrapsSoFar) for every sample k whose step at `unit` ticks a step
        differs from `last`, which then takes that step; wrapsSoFar counts the falls at samples
        1..k. The same calls, in the same order, as scanEverySample(). */
    template <typename Visit>
    void forEachNewStep (float unit, int& last, Visit&& visit) const
    {
        if (dense)
        {
            scanEverySample (ticks, size, unit, last, visit);
            return;
        }

        for (int r = 0; r < numRuns; ++r)
        {
            const auto end = starts[(size_t) r + 1];
            auto k = starts[(size_t) r];
            auto whole = wholeStepsOf (ticks[k], unit);
            for (;;)
            {
                const auto step = whole % numSteps;
                if (step != last)
                {
                    last = step;
                    visit (k, step, wrapsAtStart[(size_t) r]);
                }

                if (k + 1 >= end || wholeStepsOf (ticks[end - 1], unit) == whole)
                    break;

                // The samples of this whole count are a prefix of the rest of the run.
                auto lo = k, hi = end - 1;
                while (hi - lo > 1)
                {
                    const auto mid = lo + (hi - lo) / 2;
                    if (wholeStepsOf (ticks[mid], unit) == whole)
                        lo = mid;
                    else
                        hi = mid;
                }
                k = hi;
                whole = wholeStepsOf (ticks[k], unit);
            }
        }
    }

    /** forEachNewStep() by looking at every sample. */
    template <typename Visit>
    static void scanEverySample (const float* ticks, int n, float unit, int& last, Visit&& visit)
    {
        int seenWraps = 0;
        for (int k = 0; k < n; ++k)
        {
            if (k > 0 && ticks[k] < ticks[k - 1])
                ++seenWraps;

            const auto step = stepOf (ticks[k], unit);
            if (step == last)
                continue;

            last = step;
            visit (k, step, seenWraps);
        }
    }

private:
    static int wholeStepsOf (float ticks, float unit) noexcept
    {
        // Ticks stay far below the bound; it keeps an infinite or absurd value convertible.
        const auto t = ticks > 0.0f ? juce::jmin (ticks, 1.0e9f) : 0.0f;
        return (int) (t / unit);
    }

    const float* ticks = nullptr;
    int size = 0, wraps = 0, numRuns = 0;
    bool dense = false;
    std::array<int, maxRuns + 1> starts {};
    std::array<int, maxRuns> wrapsAtStart {};
};

//==============================================================================
/** Turns the main engine's phase block (ticks 0 .. 3839.78 per 16-step cycle, 240 per step)
    into step events of the first slicer unit, following the unit's clock divide and play
    direction; switches the step-effect slots by the same rule; drives the pattern chainer and
    publishes the current steps for the editor's step LEDs.

    Every step that begins inside a block is triggered at the sample where it begins, however
    long the block, so host block sizes never drop steps or chain pulses; its note sounds one
    sample later, in the next block when the step begins at a block's last sample.

    Audio thread only. processBlock appends to the caller's event list: the caller reserves
    maxEventsPerBlock() entries in prepare so that appending never allocates. */
class StepMode_ClockHandler : public juce::dsp::ProcessorBase
{
public:
    static constexpr float ticksPerStep = 240.0f;
    static constexpr int numSteps = 16;
    static constexpr int fxLane = 5;

    explicit StepMode_ClockHandler (MasterData* data);

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>&) override {}
    void reset() override;

    /** run = false publishes "no current step" and returns. loopFlag is not used: ticks past a
        loop end are held by the main engine, so nothing triggers from beyond it. */
    void processBlock (bool run, juce::dsp::AudioBlock<float> phaseBlock, std::vector<StepEvent>& events, bool loopFlag, int n);

    /** The step index for the running step count of a lane (0..4 a unit, 5 the step-effect
        lanes) by its play direction and last step in the given pattern. */
    int stepForDirection (int pattern, int count, int lane) noexcept;

    /** The same by explicit settings: direction 0..6, lastStep 0..15 (both clamped). */
    int stepForSettings (int direction, int lastStep, int count) noexcept;

    /** Upper bound of the events one block can carry at the prepared block size: one a sample,
        and the one carried over from the previous block. */
    static int maxEventsPerBlock (int maximumBlockSize) noexcept { return juce::jmax (1, maximumBlockSize) + 1; }

    /** Whether the step-mode engine runs the clock in this block: the host plays and the master
        clock is on. */
    static bool shouldRun (const MasterData& data) noexcept { return data.isPlaying && data.stepData.clockPower; }

    PatternChainer& getChainer() noexcept { return chainer; }

private:
    void fillEvent (StepEvent& e, const StepPatternRecord& r, int step, int offset) const noexcept;
    void refillQueue (int size) noexcept;

    juce::SharedResourcePointer<StepOrderTable> stepOrder;        // held for the other step orders
    juce::SharedResourcePointer<SyncDivisionTable> divisionTable; // held with the other engines
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    juce::SharedResourcePointer<ShaperTables> shaperTables;
    int lastPattern = -1;
    bool requeue = true;
    std::array<int, numSteps> queue {};
    int queueSize = 0;
    int queueSpan = 0;
    int lastRandomStep = -1;
    juce::Random random;
    const std::array<float, 4> clockDivides { 1.0f, 2.0f, 4.0f, 8.0f };
    int lastUnitStep = -1;
    int lastFxStep = -1;
    PatternChainer chainer;
    int lastCycleStep = -1;
    StepTickRuns runs;
    StepEvent carriedEvent; // a note due at the next block's first sample
    bool hasCarriedEvent = false;
    MasterData* data = nullptr;
};

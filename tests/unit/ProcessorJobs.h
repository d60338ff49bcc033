#pragma once

// Waiting for the processor's own deferred work, by its own clock: each one-shot job is a timer
// that stops itself when it has run, so "the job has run" is "its timer is no longer running",
// whatever the machine's load.

#include "core/Zelmo2AudioProcessor.h"
#include "model/MasterData.h"
#include "tests/support/TestWaits.h"

namespace processorjobs
{
/** Whether one of the one-shot jobs that follow an edit, a restore or an import is still due:
        the processor's reload (2), grid copy (6), slot publications (7, 8) and pattern switch (9);
        the models' grid selection, chain order and pattern re-read (MasterData 0 to 2), the grid
        data's jobs (0 to 2), the step records' re-read and the effect-order decodes of every record
        and grid track (5 ms after an order text arrives); a restore a host thread left. Job 10
        is left out: it also lifts the suspension 2 s after construction, which no edit waits for
        (cases that need it wait for the suspension to end). */
inline bool pending (Zelmo2AudioProcessor& p)
{
    auto& m = p.masterData;

    for (int id : { 2, 6, 7, 8, 9 })
        if (p.isTimerRunning (id))
            return true;

    for (int id : { 0, 1, 2 })
        if (m.isTimerRunning (id) || m.gridData.isTimerRunning (id))
            return true;

    auto& sampler = m.stepData.stepSampler;

    for (int u = 0; u < StepSamplerData::numUnits; ++u)
        for (int n = 0; n < StepSamplerData::numPatterns; ++n)
            if (sampler.record (u, n).unitFx.isTimerRunning (SamplerFxData::orderDecodeJob))
                return true;

    for (const auto& track : m.gridTracks)
        if (track.trackFx.isTimerRunning (SamplerFxData::orderDecodeJob))
            return true;

    return sampler.isTimerRunning() || p.restoreQueued.load() || p.slotPublishRequested.load();
}

/** Runs the message loop until none of those jobs is due and the messages posted meanwhile
        have been handled: commands to the editor, which may post further commands or start
        further jobs. Each round handles what the round before it posted; five quiet rounds in a
        row end it, so an exchange of messages that keeps going shows as one that does not end. */
[[nodiscard]] inline ::testing::AssertionResult run (Zelmo2AudioProcessor& p)
{
    int quietRounds = 0;
    for (int round = 0; round < 100; ++round)
    {
        auto done = testwait::pumpUntil ([&p] { return ! pending (p); }, "the processor's deferred jobs to run");
        if (done)
            done = testwait::drainMessages ({}, "the messages the processor's jobs posted");
        if (! done)
            return done;
        quietRounds = pending (p) ? 0 : quietRounds + 1;
        if (quietRounds == 5)
            return done;
    }
    return ::testing::AssertionFailure() << "the processor's deferred jobs kept starting each other";
}

/** As run(), after a restore: its pattern switch (10, 100 ms after it) runs too. */
[[nodiscard]] inline ::testing::AssertionResult runAfterRestore (Zelmo2AudioProcessor& p)
{
    auto done = testwait::pumpUntil ([&p] { return ! p.isTimerRunning (10); }, "the restore's pattern switch");
    return done ? run (p) : done;
}
}

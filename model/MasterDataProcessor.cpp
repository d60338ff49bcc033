#include "model/MasterData.h"

#include "core/Zelmo2AudioProcessor.h"

// The parts of MasterData that reach into the processor: its timer job 9 (the pattern switch)
// and its host parameters.

namespace
{
    Zelmo2AudioProcessor* asZelmo (juce::AudioProcessor* p) noexcept
    {
        return static_cast<Zelmo2AudioProcessor*> (p);
    }
}

void MasterData::requestPatternSwitch() noexcept
{
    auto* proc = asZelmo (processor);

    // Without a processor no switch moves the working set: it follows the selection.
    if (proc == nullptr)
    {
        stepData.workingPattern = stepData.getCurrentPattern();
        return;
    }

    if (proc->patternSwitchSuspended.load())
        return;

    stepData.patternSwitchPending = true;
    relay.request (switchHandle);
}

void MasterData::startPatternSwitchTimer (int delayMs)
{
    if (auto* proc = asZelmo (processor))
        proc->startTimer (9, delayMs);
}

void MasterData::afterRelayPoll()
{
    auto* proc = asZelmo (processor);

    if (proc == nullptr || ! stepData.patternSwitchPending.load() || relay.isPending (switchHandle))
        return;

    if (proc->isTimerRunning (9))
        return;

    // The switch has run (it re-reads the pattern it loaded itself).
    stepData.patternSwitchPending = false;
}

float MasterData::hostParameterValue (const char* id, float fallback) const
{
    auto* proc = asZelmo (processor);

    if (proc == nullptr)
        return fallback;

    const int index = proc->parameterTable.indexOf (id);

    if (index < 0)
        return fallback;

    return proc->getParameterValue (index);
}

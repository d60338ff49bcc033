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

    if (proc == nullptr || proc->patternSwitchSuspended.load())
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

    // The switch has run: "stepmodetree" now holds the new pattern. Tree writes notify only
    // changed values, so re-read the pattern's records wholesale rather than rely on them.
    stepData.patternSwitchPending = false;

    const int p = stepData.getCurrentPattern();

    if (! StepSamplerData::isValidPattern (p))
        return;

    readStepPattern (p);
    stepData.stepSampler.loadPatternFromTree (0, p);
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

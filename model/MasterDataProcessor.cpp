#include "model/MasterData.h"

// The parts of MasterData that reach into the plug-in that owns it: its pattern-switch job and
// its host parameters, through the owner's interface (model/ModelOwner.h).

void MasterData::requestPatternSwitch() noexcept
{
    if (owner == nullptr || owner->isPatternSwitchSuspended())
        return;

    stepData.patternSwitchPending = true;
    relay.request (switchHandle);
}

void MasterData::startPatternSwitchTimer (int delayMs)
{
    if (owner != nullptr)
        owner->startPatternSwitchJob (delayMs);
}

void MasterData::afterRelayPoll()
{
    if (owner == nullptr || ! stepData.patternSwitchPending.load() || relay.isPending (switchHandle))
        return;

    if (owner->isPatternSwitchJobPending())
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
    return owner != nullptr ? owner->hostParameterValue (id, fallback) : fallback;
}

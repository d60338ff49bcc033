#include "model/MasterData.h"

// The parts of MasterData that reach into the plug-in that owns it: its pattern-switch job and
// its host parameters, through the owner's interface (model/ModelOwner.h).

void MasterData::requestPatternSwitch() noexcept
{
    // Without an owner no switch moves the working set: it follows the selection.
    if (owner == nullptr)
    {
        stepData.workingPattern = stepData.getCurrentPattern();
        return;
    }

    if (owner->isPatternSwitchSuspended())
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

    // The switch has run (it re-reads the pattern it loaded itself).
    stepData.patternSwitchPending = false;
}

float MasterData::hostParameterValue (const char* id, float fallback) const
{
    return owner != nullptr ? owner->hostParameterValue (id, fallback) : fallback;
}

#include "core/Zelmo2AudioProcessor.h"

// The calls that the state restore and the timer jobs make into the data models, kept in one
// place so that each names exactly one model operation, and what the models ask of the processor.

float Zelmo2AudioProcessor::hostParameterValue (const char* id, float fallback) const
{
    const int index = parameterTable.indexOf (id);
    return index < 0 ? fallback : getParameterValue (index);
}

void Zelmo2AudioProcessor::startPatternSwitchJob (int delayMs)
{
    startTimer (patternSwitchJob, delayMs);
}

bool Zelmo2AudioProcessor::isPatternSwitchJobPending() const
{
    return isTimerRunning (patternSwitchJob);
}

void Zelmo2AudioProcessor::modelSetCurrentStepPattern (int bank, int slot)
{
    // Bank 0..3 and slot 0..7, already limited by the caller; the current pattern is bank x 8 + slot.
    masterData.stepData.bank = bank;
    masterData.stepData.slot = slot;
}

void Zelmo2AudioProcessor::modelReloadGridFromTree()
{
    masterData.gridData.startTimer (GridSeqData::noteBlocksJob, 100);
    masterData.gridData.startTimer (GridSeqData::gridDataJob, 200);
    masterData.loadGridFromTree();
}

void Zelmo2AudioProcessor::modelStartStepPatternReread()
{
    // Re-reads unit A's data of all 32 step patterns.
    masterData.startTimer (MasterData::stepPatternRereadJob, 10);
}

void Zelmo2AudioProcessor::modelLoadAllStepData()
{
    masterData.stepData.stepSampler.loadAllFromTree();
}

bool Zelmo2AudioProcessor::modelTakeModulationChanged()
{
    if (! masterData.modulationChanged)
        return false;

    masterData.modulationChanged = false;
    return true;
}

void Zelmo2AudioProcessor::modelSwitchStepPattern()
{
    // The pattern bank switch: from the pattern the working set holds to bank x 8 + slot.
    auto& stepData = masterData.stepData;

    if (patternSwitchSuspended.load())
    {
        // A switch requested before a state restore: the restored "stepmodetree" already holds
        // the restored current pattern, and saving it under the old previous pattern would
        // overwrite that pattern's stored node.
        stepData.previousPattern = stepData.getCurrentPattern();
        return;
    }

    switchStepPattern (stepData.getCurrentPattern(), stepData.workingPattern);
}

void Zelmo2AudioProcessor::modelSwitchToSelectedStepPattern()
{
    // The end of the start-up or restore hold: bank and slot changes made during it switched
    // nothing, so the working set may still hold another pattern than bank x 8 + slot.
    const int selected = masterData.stepData.getCurrentPattern();

    const int working = masterData.stepData.workingPattern;

    if (StepSamplerData::isValidPattern (selected) && selected != working)
        switchStepPattern (selected, working);
}

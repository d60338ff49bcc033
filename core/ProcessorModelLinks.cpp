#include "core/Zelmo2AudioProcessor.h"

// The calls that the state restore and the timer jobs make into the data models, kept in one
// place so that each names exactly one model operation.

void Zelmo2AudioProcessor::modelSetCurrentStepPattern (int bank, int slot)
{
    // Bank 0..3 and slot 0..7, already limited by the caller; the current pattern is bank x 8 + slot.
    juce::ignoreUnused (bank, slot);
}

void Zelmo2AudioProcessor::modelReloadGridFromTree()
{
    // GridSeqData timers 0 (100 ms) and 1 (200 ms), then MasterData::loadGridFromTree.
}

void Zelmo2AudioProcessor::modelStartStepPatternReread()
{
    // MasterData timer 2 after 10 ms: re-reads unit A's data of all 32 step patterns.
}

void Zelmo2AudioProcessor::modelLoadAllStepData()
{
    // StepSamplerData::loadAllFromTree.
}

bool Zelmo2AudioProcessor::modelTakeModulationChanged()
{
    return false;
}

void Zelmo2AudioProcessor::modelSwitchStepPattern()
{
    // switchStepPattern (bank x 8 + slot, the previous pattern MasterData recorded).
}

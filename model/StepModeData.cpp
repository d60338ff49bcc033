/*
 * Holds the per-pattern step-effect rows, clock rows and send settings, and applies resets and
 * copies of a whole pattern to them. resetPattern and copyPattern pass the step records to
 * stepSampler first, then handle the effect rows, then the send record, which stays as it is when
 * pattern 0 is the target. Single settings arrive through setStepFxSlotField, which picks the
 * member from one letter of the property name.
 */
#include "model/StepModeData.h"

#include "model/TreeRead.h"

StepModeData::StepModeData()
{
    // Rows start with the type's own defaults; the per-slot values of defaultSettingsRow come in
    // only through resetPatternSettings.
    for (int s = 0; s < numFxSlots; ++s)
        for (int p = 0; p < numPatterns; ++p)
            stepFxSettings[s][p] = StepFxSettingsRow();

    initSendFxRecords (sendFx, numPatterns);

    for (auto& h : unitCompHistories)
        h.clear();
}

void StepModeData::setStepFxSlotField (int fxSlot, const PropertyId& id, float value, int pattern) noexcept
{
    if (fxSlot < 0 || fxSlot >= numFxSlots || ! StepSamplerData::isValidPattern (pattern))
        return;

    auto& row = stepFxSettings[fxSlot][pattern];
    // Index 6 is the field letter only while the slot part is one character long: in B_C_A_g it is
    // 'g', which goes to params[0].
    const auto f = id[6];

    if (f == 'b')
    {
        // The type belongs to the slot, not to a pattern, so this write ignores which valid
        // pattern was passed.
        stepFxSlotTypes[fxSlot] = TreeRead::toInt (value);
        slotTypeChanged[fxSlot] = true;
    }
    else if (f >= 'c' && f <= 'f')
    {
        row.flags[f - 'c'] = value > 0.5f;
    }
    else if (f >= 'g' && f <= 'j')
    {
        row.params[f - 'g'] = value;
    }
    else if (f == 'k')
    {
        row.paramK = value;
    }
    else if (f == 'l')
    {
        // Switch numbers start at 10: 10 gives index 0 and 25 gives 15, and the clamp keeps other
        // numbers inside the array.
        row.stepSwitches[juce::jlimit (0, 15, id.lastTwoDigitsValue() - 10)] = value > 0.5f;
    }
}

StepFxSettingsRow StepModeData::defaultSettingsRow (int fxSlot) noexcept
{
    static constexpr float params[numFxSlots][4] = {
        { 1.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.5f, 0.5f }, { 0.3f, 0.3f, 0.5f, 0.5f }, { 1.0f, 1.0f, 0.0f, 0.5f }
    };
    StepFxSettingsRow row;

    for (int i = 0; i < 4; ++i)
        row.params[i] = params[juce::jlimit (0, numFxSlots - 1, fxSlot)][i];

    return row;
}

void StepModeData::resetPatternSettings (int pattern)
{
    if (! StepSamplerData::isValidPattern (pattern))
        return;

    stepFxClocks[pattern] = StepFxClockRow();

    for (int s = 0; s < numFxSlots; ++s)
        stepFxSettings[s][pattern] = defaultSettingsRow (s);
}

void StepModeData::copyPatternSettings (int src, int dst)
{
    if (! StepSamplerData::isValidPattern (src) || ! StepSamplerData::isValidPattern (dst))
        return;

    stepFxClocks[dst] = stepFxClocks[src];

    for (int s = 0; s < numFxSlots; ++s)
        stepFxSettings[s][dst] = stepFxSettings[s][src];
}

void StepModeData::resetPattern (int pattern)
{
    if (! StepSamplerData::isValidPattern (pattern))
        return;

    stepSampler.resetPattern (pattern);
    resetPatternSettings (pattern);

    // Element 0 is what the send effects play and what the host parameters F_C_* and F_D_*
    // show: a pattern operation must not change it behind the host's back.
    if (pattern != 0)
        sendFx[pattern] = SendFxRecord::resetValues();
}

void StepModeData::copyPattern (int src, int dst)
{
    if (! StepSamplerData::isValidPattern (src) || ! StepSamplerData::isValidPattern (dst))
        return;

    stepSampler.copyPattern (src, dst);
    copyPatternSettings (src, dst);

    // Only the target matters here: pattern 0 may still be the source.
    if (dst != 0)
        sendFx[dst] = sendFx[src];
}

/*
 * Crossfades a slot between its untouched input and its effect. gateInput copies the block to
 * dryBlock, then scales the copy by bypassGain and the block, now the effect's input, by
 * engageGain; addDry later sums the copy into the processed block. delayDryCopy works on that same
 * copy, so it belongs between the two. dryBlock is a view of lent memory whose contents must
 * survive until addDry.
 */
#include "dsp/ZvFxEngineBase.h"

ZvFxEngineBase::ZvFxEngineBase (int slot, int code, MasterData* d)
    : typeCode (code), slotIndex (juce::jlimit (0, StepModeData::numFxSlots - 1, slot)), data (d)
{}

void ZvFxEngineBase::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
}

void ZvFxEngineBase::reset()
{
    bypassGain.setCurrentAndTargetValue (bypassGain.getTargetValue());
    engageGain.setCurrentAndTargetValue (engageGain.getTargetValue());
}

void ZvFxEngineBase::prepareSmoothing()
{
    // At 44100 Hz this is floor(22.05) = 22 samples.
    const auto steps = (int) std::floor (spec.sampleRate * 0.0005);
    bypassGain.reset (steps);
    engageGain.reset (steps);
}

const StepFxSettingsRow& ZvFxEngineBase::settingsRow() const noexcept
{
    // Precondition: unlike slotOn and slotOffset, this has no fallback for null data.
    jassert (data != nullptr);
    const auto row = juce::jlimit (0, numRows - 1, (int) data->stepData.playingPattern);
    return data->stepData.stepFxSettings[slotIndex][row];
}

bool ZvFxEngineBase::slotOn() const noexcept
{
    return data != nullptr && data->stepData.stepFxSlotStates[slotIndex].stepOn;
}

int ZvFxEngineBase::slotOffset() const noexcept
{
    return data != nullptr ? (int) data->stepData.stepFxSlotStates[slotIndex].sampleOffset : -1;
}

void ZvFxEngineBase::applyGain (juce::dsp::AudioBlock<float>& block, size_t start, size_t count, juce::SmoothedValue<float>& gain,
                                bool advance) noexcept
{
    if (count == 0)
        return;

    // Without advance the gain holds its current value even in mid-ramp, so the samples before the
    // switch point use up none of the ramp.
    if (! advance || ! gain.isSmoothing())
    {
        block.getSubBlock (start, count).multiplyBy (gain.getCurrentValue());
        return;
    }

    const auto channels = block.getNumChannels();
    for (size_t i = start; i < start + count; ++i)
    {
        const auto g = gain.getNextValue();
        for (size_t ch = 0; ch < channels; ++ch)
            block.getChannelPointer (ch)[i] *= g;
    }
}

void ZvFxEngineBase::gateInput (juce::dsp::AudioBlock<float>& block, int samplesAfterOffset) noexcept
{
    const auto n = juce::jmin (block.getNumSamples(), dryBlock.getNumSamples());
    const auto channels = juce::jmin (block.getNumChannels(), dryBlock.getNumChannels());
    auto dry = dryBlock.getSubsetChannelBlock (0, channels).getSubBlock (0, n);
    dry.copyFrom (block.getSubsetChannelBlock (0, channels).getSubBlock (0, n));

    const bool on = slotOn();
    // An unchanged target does not restart a ramp, so one cut off by the block's end continues in
    // the next block.
    bypassGain.setTargetValue (on ? 0.0f : 1.0f);
    engageGain.setTargetValue (on ? 1.0f : 0.0f);

    const auto total = block.getNumSamples();
    // With 512 samples and a margin of 2, offset 511 becomes 510; offset -1, or a block shorter
    // than the margin, gives 0.
    const auto k = (size_t) juce::jmax (0, juce::jmin (slotOffset(), (int) total - samplesAfterOffset));
    auto whole = block;

    applyGain (dry, 0, juce::jmin (k, n), bypassGain, false);
    applyGain (whole, 0, juce::jmin (k, total), engageGain, false);
    if (k < n)
        applyGain (dry, k, n - k, bypassGain, true);
    if (k < total)
        applyGain (whole, k, total - k, engageGain, true);
}

void ZvFxEngineBase::addDry (juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto n = juce::jmin (block.getNumSamples(), dryBlock.getNumSamples());
    const auto channels = juce::jmin (block.getNumChannels(), dryBlock.getNumChannels());
    block.getSubsetChannelBlock (0, channels).getSubBlock (0, n).add (dryBlock.getSubsetChannelBlock (0, channels).getSubBlock (0, n));
}

void ZvFxEngineBase::delayDryCopy (juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>& line, size_t n) noexcept
{
    n = juce::jmin (n, dryBlock.getNumSamples());
    for (size_t c = 0; c < juce::jmin (dryBlock.getNumChannels(), (size_t) 2); ++c)
    {
        auto* d = dryBlock.getChannelPointer (c);
        for (size_t i = 0; i < n; ++i)
        {
            // Pushing before popping lets a delay of zero return the sample just written.
            line.pushSample ((int) c, d[i]);
            d[i] = line.popSample ((int) c);
        }
    }
}

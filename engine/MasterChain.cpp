/*
 * Passes the block in place through three stages that can each be switched off, every stage
 * working on what the one before it left. All process overloads end in the three-argument one,
 * which refreshes the switches and settings, then takes either the stages' silent steps or their
 * real processing. The compressor and clipper can share one scratch block because they run one
 * after the other.
 */
#include "engine/MasterChain.h"

#include "model/MasterData.h"

MasterChain::MasterChain (MasterData* dataIn, juce::dsp::AudioBlock<float> scratch, bool stepMode)
    : mode (stepMode), compressor (dataIn), data (dataIn)
{
    jassert (data != nullptr);
    setScratchBlock (scratch);

    // The master compressor's meter always goes to the record held directly in the master
    // data, whichever mode's settings the chain plays.
    if (data != nullptr)
    {
        auto& record = data->gridMasterChain;
        meterSink = std::make_unique<RecordMeterSink> (record.levelHistory, record.lock, record.historyValue);
        compressor.setMeterSink (meterSink.get());
    }
}

MasterChain::~MasterChain()
{
    // meterSink is declared after the compressor, so it is destroyed first; without this the
    // compressor would briefly hold a dangling pointer.
    compressor.setMeterSink (nullptr);
}

void MasterChain::setScratchBlock (juce::dsp::AudioBlock<float> scratch)
{
    compressor.setCoreScratchBlock (scratch);
    clipper.setCoreScratchBlock (scratch);
}

void MasterChain::prepare (const juce::dsp::ProcessSpec& spec)
{
    eq.prepare (spec);
    compressor.prepare (spec);
    clipper.prepare (spec);
}

void MasterChain::reset()
{
    eq.reset();
    compressor.reset();
    clipper.reset();
}

const CompMeterRecord* MasterChain::getSettingsRecord() const noexcept
{
    if (data == nullptr)
        return nullptr;

    return mode ? &data->stepData.masterChain : &data->gridMasterChain;
}

void MasterChain::updateParameters()
{
    const auto* r = getSettingsRecord();
    // Without a record the switches stay false as constructed, so such a chain passes audio
    // through.
    if (r == nullptr)
        return;

    // A stage that is off gets nothing and keeps its state until it is switched on again.
    eqOn = r->eqOn;
    if (eqOn)
        eq.setParameters (r->eqHighFreq, r->eqHighGain, r->eqMidFreq, r->eqMidGain, r->eqLowFreq, r->eqLowGain);

    compressorOn = r->compOn;
    if (compressorOn)
    {
        CompressorSettings s;
        s.autoMakeUp = r->compMakeup;
        s.mix = r->compMix;
        s.outputGain = r->compGain;
        s.release = r->compRelease;
        s.attack = r->compAttack;
        s.ratio = r->compRatio;
        s.threshold = r->compThreshold;
        compressor.setParameters (s);
    }

    clipperOn = r->clipOn;
    if (clipperOn)
        clipper.setParameters (r->clipMix, r->clipColour, r->clipDrive, r->clipType);
}

void MasterChain::process (juce::AudioBuffer<float>& buffer)
{
    process (juce::dsp::AudioBlock<float> (buffer));
}

void MasterChain::process (juce::dsp::AudioBlock<float> block)
{
    process (block, false, true);
}

bool MasterChain::process (juce::dsp::AudioBlock<float> block, bool knownSilent, bool running)
{
    juce::ignoreUnused (running);
    // Runs before the empty-block test, so even an empty block brings the switches up to date for
    // the silence test.
    updateParameters();

    if (block.getNumChannels() == 0 || block.getNumSamples() == 0)
        return knownSilent;

    // A chain whose stages are all off passes its input through; stages that hold nothing take
    // +0 by their silent steps.
    if (knownSilent && (! eqOn || eq.isClear()) && (! compressorOn || compressor.isClear()) && (! clipperOn || clipper.isClear()))
    {
        // With only the EQ on and clear, only its silent step runs; the block is not written and
        // stays +0.
        const auto n = block.getNumSamples(), numChannels = block.getNumChannels();
        if (eqOn)
            eq.processSilence (n);
        if (compressorOn)
            compressor.processSilence (numChannels, n);
        if (clipperOn)
            clipper.processSilence (numChannels, n);
        return true;
    }

    const juce::dsp::ProcessContextReplacing<float> context (block);

    if (eqOn)
        eq.process (context);
    if (compressorOn)
        compressor.process (context);
    if (clipperOn)
        clipper.process (context);
    // False even for silent input, since a stage that still held something may have put sound into
    // the block.
    return false;
}

/*
 * Runs one step unit's audio through up to four insert effects in place, taking fresh settings
 * from the shared model at each block. updateParameters copies the stage order and on flags into
 * members, and both process overloads call it before processStages walks that order. The block
 * overload replaces the walk with silent steps when neither the input nor the enabled stages hold
 * any signal. prepare must come first, because it allocates the dry buffer that the compressor,
 * lo-fi and drive use.
 */
#include "engine/StepMode_UnitFx.h"

#include "dsp/IdleGate.h"
#include "model/MasterData.h"

StepMode_UnitFx::StepMode_UnitFx (MasterData* dataIn, int unitIndex)
    : unit (juce::jlimit (0, StepModeData::numUnits - 1, unitIndex)), compressor (dataIn, 0), data (dataIn)
{
    jassert (data != nullptr);
    compressor.setStepUnitRole (true);

    if (data != nullptr)
    {
        // unit was clamped in the initialiser list, so an index of 7 selects the last unit's
        // history and value instead of reading past the arrays.
        auto& step = data->stepData;
        meterSink = std::make_unique<RecordMeterSink> (step.unitCompHistories[unit], step.lock, step.unitCompValues[unit]);
        compressor.setMeterSink (meterSink.get());
    }
}

StepMode_UnitFx::~StepMode_UnitFx()
{
    // The sink is declared after the compressor and is therefore destroyed before it; detaching it
    // here leaves the compressor no dangling pointer during teardown.
    compressor.setMeterSink (nullptr);
}

void StepMode_UnitFx::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;

    tiltEq.prepare (spec);
    compressor.prepare (spec);
    lofi.prepare (spec);
    drive.prepare (spec);

    // One dry buffer shared by the three mixers: each stage copies, processes and mixes back
    // within its own process, and the stages run one after another.
    const auto maxBlock = (size_t) juce::jmax ((juce::uint32) 1, spec.maximumBlockSize);
    // The block only points into scratchStorage, which this constructor allocates, so the storage
    // has to live as long as the stages use it. A maximum block size of 0 still yields one sample.
    scratchBlock = juce::dsp::AudioBlock<float> (scratchStorage, 2, maxBlock);
    scratchBlock.clear();

    // Every prepare allocates the storage anew, so the stages must be given the new block each
    // time; the memory behind the previous one is gone.
    compressor.setCoreScratchBlock (scratchBlock);
    lofi.setCoreScratchBlock (scratchBlock);
    drive.setCoreScratchBlock (scratchBlock);

    reset();
}

void StepMode_UnitFx::reset()
{
    tiltEq.reset();
}

int StepMode_UnitFx::getSettingsPattern() const noexcept
{
    if (data == nullptr)
        return 0;

    return juce::jlimit (0, StepModeData::numPatterns - 1, data->stepData.playingPattern);
}

const SamplerFxData* StepMode_UnitFx::currentSettings() const noexcept
{
    if (data == nullptr)
        return nullptr;

    return &data->stepData.stepSampler.record (unit, getSettingsPattern()).unitFx;
}

// Answers from the flags taken by the last updateParameters, so a switch changed in the model
// shows here only after the next block has begun.
bool StepMode_UnitFx::isStageOn (int code) const noexcept
{
    switch (code)
    {
        case tiltStage: return tiltOn;
        case compressorStage: return compressorOn;
        case lofiStage: return lofiOn;
        case driveStage: return driveOn;
        default: return false;
    }
}

void StepMode_UnitFx::updateParameters()
{
    // Without a model the on flags keep their initial false, and the chain leaves the audio
    // unchanged.
    const auto* fx = currentSettings();
    if (fx == nullptr)
        return;

    fx->readOrder (stageOrder);

    // A stage that is off gets nothing, so its smoothers and memories wait where they were.
    tiltOn = fx->tiltOn;
    // The setter takes the three stored values in reverse, index 2 first; keep that order when
    // touching the call.
    if (tiltOn)
        tiltEq.setParameters (fx->tilt[2].baseValue, fx->tilt[1].baseValue, fx->tilt[0].baseValue);

    compressorOn = fx->compOn;
    if (compressorOn)
    {
        CompressorSettings s;
        s.autoMakeUp = fx->compFlag;
        s.mix = fx->comp[5].baseValue;
        s.outputGain = fx->comp[4].baseValue;
        s.release = fx->comp[3].baseValue;
        s.attack = fx->comp[2].baseValue;
        s.ratio = fx->comp[1].baseValue;
        s.threshold = fx->comp[0].baseValue;
        compressor.setParameters (s);
    }

    lofiOn = fx->lofiOn;
    if (lofiOn)
    {
        // Only mix, crusher level, bit depth and rate are limited, so a stored 1.2 arrives as 1;
        // the two filter values pass as stored.
        auto unit01 = [] (float v) { return juce::jlimit (0.0f, 1.0f, v); };

        LofiSettings s;
        s.lowPass = fx->lofi[5].baseValue;
        s.highPass = fx->lofi[4].baseValue;
        s.mix = unit01 (fx->lofi[3].baseValue);
        s.crusherLevel = unit01 (fx->lofi[2].baseValue);
        s.bitDepth = unit01 (fx->lofi[1].baseValue);
        s.rate = unit01 (fx->lofi[0].baseValue);
        s.type = fx->lofiInt;
        lofi.setParameters (s);
    }

    driveOn = fx->driveOn;
    if (driveOn)
    {
        DriveSettings s;
        s.mix = fx->drive[2].baseValue;
        s.outputGain = fx->drive[1].baseValue;
        s.amount = fx->drive[0].baseValue;
        s.type = fx->driveInt;
        drive.setParameters (s);
    }
}

void StepMode_UnitFx::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    updateParameters();
    processStages (context);
}

bool StepMode_UnitFx::process (juce::dsp::AudioBlock<float> block, bool knownSilent, bool running)
{
    juce::ignoreUnused (running);
    updateParameters();

    // A chain whose stages are all off passes its input through; stages that hold nothing take
    // +0 by their silent steps. (The lo-fi insert has none: its hold counter and dither run on
    // with every sample.)
    const bool clear =
        ! lofiOn && (! tiltOn || tiltEq.isClear()) && (! compressorOn || compressor.isClear()) && (! driveOn || drive.isClear());
    // The test order matters for cost: the samples are examined only when the stages are clear and
    // the caller has not already reported silence.
    if (clear && (knownSilent || IdleGate::isPositiveZero (block)))
    {
        const auto n = block.getNumSamples(), numChannels = block.getNumChannels();
        // These steps ignore stageOrder, which is harmless because zeros go in and come out of
        // each. The block itself is not written, as it already holds +0.
        if (tiltOn)
            tiltEq.processSilence (n);
        if (compressorOn)
            compressor.processSilence (numChannels, n);
        if (driveOn)
            drive.processSilence (numChannels, n);
        return true;
    }

    processStages (juce::dsp::ProcessContextReplacing<float> (block));
    return false;
}

void StepMode_UnitFx::processStages (const juce::dsp::ProcessContextReplacing<float>& context)
{
    // An order of 2, 0, 1, 3 runs lo-fi, tilt, compressor, drive. An unknown code is skipped, and
    // a code listed twice would run its stage twice.
    for (const auto code : stageOrder)
    {
        switch (code)
        {
            case tiltStage:
                if (tiltOn)
                    tiltEq.process (context);
                break;
            case compressorStage:
                if (compressorOn)
                    compressor.process (context);
                break;
            case lofiStage:
                if (lofiOn)
                    lofi.process (context);
                break;
            case driveStage:
                if (driveOn)
                    drive.process (context);
                break;
            default: break;
        }
    }
}

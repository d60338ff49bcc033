#pragma once

// Insert chain of a step unit: tilt EQ, compressor, lo-fi and drive over the unit's dry stereo
// bus, in the order stored with the unit's current pattern, each stage only while switched on.
//
// Threads: process runs on the audio thread and reads the settings once per block without a
// lock (single aligned fields); it allocates nothing. Construction (message thread), prepare and
// reset happen outside process.

#include "dsp/CompressorFx.h"
#include "dsp/DriveFx.h"
#include "dsp/LofiFx.h"
#include "dsp/TiltEq.h"
#include "engine/RecordMeterSink.h"

#include <memory>

class MasterData;
class SamplerFxData;

class StepMode_UnitFx : public juce::dsp::ProcessorBase
{
public:
    static constexpr int numStages = 4;
    enum StageCode
    {
        tiltStage = 0,
        compressorStage,
        lofiStage,
        driveStage
    };

    /** unitIndex selects the unit's records and meter (0..4; the step engine builds unit 0). */
    explicit StepMode_UnitFx (MasterData* data, int unitIndex = 0);
    ~StepMode_UnitFx() override;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;

    /** process(); for a block of +0 (`knownSilent`, or found so) whose stages that are on all
        hold nothing but +0, their silent steps instead (they give +0): returns true then.
        `running`: the transport plays (see the stages' silent steps). */
    bool process (juce::dsp::AudioBlock<float> block, bool knownSilent, bool running);
    /** Clears the tilt EQ only; the other stages reset themselves in their own prepare. */
    void reset() override;

    /** Pulls the settings of the unit's current pattern and hands each enabled stage its values;
        called first by process. */
    void updateParameters();

    /** The pattern whose settings the chain reads: the playing pattern clamped to 0..31. */
    int getSettingsPattern() const noexcept;

    const int* getStageOrder() const noexcept { return stageOrder; }
    bool isStageOn (int code) const noexcept;

    TiltEq& getTiltEq() noexcept { return tiltEq; }
    CompressorFx& getCompressor() noexcept { return compressor; }
    LofiFx& getLofi() noexcept { return lofi; }
    ZvOdDist& getDrive() noexcept { return drive; }
    RecordMeterSink* getMeterSink() noexcept { return meterSink.get(); }

private:
    const SamplerFxData* currentSettings() const noexcept;
    void processStages (const juce::dsp::ProcessContextReplacing<float>& context);

    juce::dsp::ProcessSpec spec { 44100.0, 0, 0 };
    int unit = 0;
    int stageOrder[numStages] { 0, 1, 2, 3 };
    bool tiltOn = false;
    TiltEq tiltEq;
    bool compressorOn = false;
    CompressorFx compressor;
    bool lofiOn = false;
    LofiFx lofi;
    bool driveOn = false;
    ZvOdDist drive;
    MasterData* data = nullptr;
    std::unique_ptr<RecordMeterSink> meterSink;
    juce::HeapBlock<char> scratchStorage;
    juce::dsp::AudioBlock<float> scratchBlock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepMode_UnitFx)
};

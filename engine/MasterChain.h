#pragma once

// Last stage of a mode engine: three-band EQ, compressor and clipper over the whole output, in
// that fixed order, each only while switched on, with settings pulled once per block from the
// master settings record of the chain's mode.
//
// Threads: updateParameters and process run on the audio thread and read the settings without
// a lock; nothing is allocated there. Construction (message thread), prepare and reset happen
// outside process.

#include "dsp/ClipperFx.h"
#include "dsp/MasterCompFx.h"
#include "dsp/MasterEq.h"
#include "engine/RecordMeterSink.h"

#include <memory>

class MasterData;
struct CompMeterRecord;

class MasterChain
{
public:
    /** scratch is lent by the owner as the dry storage of the compressor's and the clipper's
        mixers; it must have at least as many channels and samples as the buffers processed
        (the owner may install another one later with setScratchBlock). stepMode true reads the
        step-mode master settings, false the grid-mode ones. */
    MasterChain (MasterData* data, juce::dsp::AudioBlock<float> scratch, bool stepMode);
    ~MasterChain();

    void setScratchBlock (juce::dsp::AudioBlock<float> scratch);

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();

    /** Reads the settings record and hands each enabled stage its values. */
    void updateParameters();

    /** updateParameters, then the enabled stages over every channel and sample of the buffer. */
    void process (juce::AudioBuffer<float>& buffer);
    void process (juce::dsp::AudioBlock<float> block);
    /** process(); for a block of +0 (`knownSilent`) whose stages that are on all hold nothing
        but +0, their silent steps instead (they give +0): returns true then. `running`: the
        transport plays (see the stages' silent steps). */
    bool process (juce::dsp::AudioBlock<float> block, bool knownSilent, bool running);

    /** The record this chain reads (step or grid master settings). */
    const CompMeterRecord* getSettingsRecord() const noexcept;

    bool isEqOn() const noexcept { return eqOn; }
    bool isCompressorOn() const noexcept { return compressorOn; }
    bool isClipperOn() const noexcept { return clipperOn; }

    EQ3& getEq() noexcept { return eq; }
    MasterCompFx& getCompressor() noexcept { return compressor; }
    ClipperFx& getClipper() noexcept { return clipper; }
    RecordMeterSink* getMeterSink() noexcept { return meterSink.get(); }

private:
    bool mode = true;
    bool eqOn = false;
    bool compressorOn = false;
    bool clipperOn = false;
    EQ3 eq;
    MasterCompFx compressor;
    ClipperFx clipper;
    MasterData* data = nullptr;
    std::unique_ptr<RecordMeterSink> meterSink;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterChain)
};

#pragma once

#include "dsp/CompressorFx.h"

class MasterData;

/** Compressor stage of the master chain: the unit compressor's core, settings, make-up and mix,
    with an 8 ms output-gain ramp; its meter feeds the master compressor display. */
class MasterCompFx : public CompressorFx
{
public:
    static constexpr double outputRampSeconds = 0.008;

    explicit MasterCompFx (MasterData* data) : CompressorFx (data, 0, outputRampSeconds) {}

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterCompFx)
};

#pragma once

// The insert-effect chain settings of a step unit in one pattern, or of one grid track:
// "TILT", "COMP", "LOFI", "DRIVE" (and two further grid-only blocks) and the order in which
// the stages run. Written on the message thread and by host parameters; the unit chain reads it
// on the audio thread, taking the stage order whole at the start of a block.

#include "model/ModelRecords.h"

#include <juce_events/juce_events.h>

#include <array>

/** The copyable settings of a unit-effect chain. */
struct SamplerFxSettings
{
    RelaxedAtomic<bool> tiltOn = false;
    ModulatedValue tilt[3] { ModulatedValue (0.5f), ModulatedValue (0.5f), ModulatedValue (0.5f) };

    RelaxedAtomic<bool> compOn = false;
    RelaxedAtomic<bool> compFlag = false;
    ModulatedValue comp[6] { ModulatedValue (0.8728f), ModulatedValue (0.552f), ModulatedValue (0.15f),
                             ModulatedValue (0.43f),   ModulatedValue (0.5f),   ModulatedValue (1.0f) };

    RelaxedAtomic<bool> lofiOn = false;
    RelaxedAtomic<int> lofiInt = 0;
    ModulatedValue lofi[6] { ModulatedValue (1.0f), ModulatedValue (1.0f), ModulatedValue (1.0f),
                             ModulatedValue (1.0f), ModulatedValue (0.0f), ModulatedValue (1.0f) };

    RelaxedAtomic<bool> blockDOn = false;
    ModulatedValue blockD[4] { ModulatedValue (0.5f), ModulatedValue (0.5f), ModulatedValue (0.0f), ModulatedValue (1.0f) };

    RelaxedAtomic<bool> driveOn = false;
    RelaxedAtomic<int> driveInt = 0;
    ModulatedValue drive[3] { ModulatedValue (0.0f), ModulatedValue (0.5f), ModulatedValue (1.0f) };

    ModulatedValue blockE[2] {};
};

class SamplerFxData : public juce::MultiTimer, public SamplerFxSettings
{
public:
    SamplerFxData() = default;
    ~SamplerFxData() override;

    /** Stores the order text ("TB:" followed by stage numbers 1..4) and decodes it 5 ms later.
        Message thread. */
    void setFxOrder (const juce::String& text);

    void timerCallback (int timerId) override;

    /** The timer job that decodes a stored order text. */
    static constexpr int orderDecodeJob = 0;

    /** Decodes an order text into four stage indices: the text after its first three
        characters, split at white space; when its first four tokens are the stage numbers 1..4,
        each once, entry i = token i - 1, else the default order 0, 1, 2, 3. Extra tokens are
        ignored. */
    static void decodeOrder (const juce::String& text, int (&result)[4]);

    /** The stage order as the unit chain takes it at the start of a block: one whole copy.
        Any thread. */
    void readOrder (int (&out)[4]) const noexcept
    {
        const auto current = order.load();

        for (int i = 0; i < 4; ++i)
            out[i] = current[(size_t) i];
    }

    /** Replaces the stage order (message thread). */
    void applyOrder (const int (&newOrder)[4]) noexcept;

    /** Copies order text, order and effect settings (not the timer). */
    void copySettingsFrom (const SamplerFxData& other);

    /** Decoder for the step-unit form B_C_{U}_R_{E}_{f}{d} (E at 8, f at 10). The effect
        order ("Z") is not handled here. */
    void setUnitField (const PropertyId& id, float value) noexcept;

    /** Decoder for the grid-track form X_{T}_{E}_{f}{d} (E at 4, f at 6). */
    void setGridField (const PropertyId& id, float value) noexcept;

    using StageOrder = std::array<int, 4>;

    juce::String orderText { "TB:1 2 3 4" };
    HandOver<StageOrder> order { StageOrder { 0, 1, 2, 3 } };

private:
    void setTiltOrCompField (char section, char field, const PropertyId& id, float value) noexcept;

    JUCE_DECLARE_NON_COPYABLE (SamplerFxData)
};

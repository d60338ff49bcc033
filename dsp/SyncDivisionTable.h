#pragma once

#include "dsp/CurveFunctions.h"

#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

/** The process-wide table of tempo-division names and of the 29 curve lookup tables that
    engines, voices and effects read instead of computing curves per sample.

    Take it through juce::SharedResourcePointer<SyncDivisionTable>: the first holder builds it,
    later holders share it and the last release frees it (acquisition and release run under
    the framework's spin lock). After building it is never changed, so the audio thread and
    the message thread read it without a lock. Holders must not be created on the audio
    thread: the first one allocates. */
class SyncDivisionTable
{
public:
    static constexpr int numTables = SyncCurves::numCurves;
    static constexpr int numDivisionNames = 14;

    SyncDivisionTable();

    /** Table #k is curve k sampled at its point count over its input range. A lookup clamps
        the input into the range and interpolates linearly between neighbouring points. */
    std::array<juce::dsp::LookupTableTransform<float>, numTables> tables;

    /** "128/1", "64/1", ... "1/1", "1/2", ... "1/64". */
    std::array<juce::String, numDivisionNames> divisionNames;

    /** Reads table #slot at x (clamped into the table's input range); slot must be 0..28. */
    float lookup (int slot, float x) const noexcept
    {
        jassert (juce::isPositiveAndBelow (slot, numTables));
        return tables[(size_t) slot].processSample (x);
    }

    /** The name at index (clamped to 0..13), followed by "T" for type 1 (triplet) and "D" for
        type 2 (dotted). */
    juce::String divisionName (int index, int type) const;

    JUCE_DECLARE_NON_COPYABLE (SyncDivisionTable)
};

/** Frequency of a cycle of L bars, L = 2^(7 - division) for division 0..14 (128 bars .. 1/128),
    at `tempo` BPM; type 1 is triplet (x 0.666667 in length), type 2 dotted (x 1.5). A division
    outside 0..14 gives 1 Hz. No tempo floor: callers pass a positive tempo. */
float syncDivisionToHz (int division, int type, float tempo) noexcept;

/** Length in seconds of the note value 1/128, 1/64, 1/32, 1/16, 1/8, 1/4, 1/2, 1 bar, 2 bars,
    4 bars (division 0..9) at the reciprocal tempo 1 / BPM; types as for syncDivisionToHz.
    A division outside 0..9 gives 0. */
float syncDivisionToTime (int division, int type, float reciprocalTempo) noexcept;

#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

/** The properties of one stored step pattern (unit A), in the order in which the pattern
    switch, clear and copy walk them: the lock row, the steps, the track settings, the lanes
    A to K and the unit effects. Each entry carries the default that is written, with its kind
    (int, double or text), wherever neither the tree nor a stored node holds the property.

    Four entries are backed by host parameters (mute, solo, mono, track volume); they carry the
    parameter's index and its default real value. */
namespace PatternPropertySet
{
struct Entry
{
    juce::Identifier id;
    juce::var defaultValue;
    int parameterIndex = -1;       // -1: a plain tree property
    double parameterDefault = 0.0; // the host parameter's default, for parameter-backed entries

    bool isParameter() const noexcept { return parameterIndex >= 0; }
};

constexpr int volumeParameter = 50; // "J_A_a", "StepTrk1 Vol"
constexpr int monoParameter = 88;   // "B_C_A_Q_f", "Track1 Mono"
constexpr int muteParameter = 89;   // "B_C_A_Q_a", "Track1 Mute"
constexpr int soloParameter = 90;   // "B_C_A_Q_b", "Track1 Solo"

/** The full set, built once. */
const std::vector<Entry>& entries();

/** The identifier of unit A's effect order, "B_C_A_R_Z_a". */
const juce::Identifier& fxOrderId();
}

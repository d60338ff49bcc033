#pragma once

#include "model/MasterData.h"

/** Plays a chain of up to 16 patterns, each for (repeats + 1) periods of 2^(c + 4) step pulses,
    in step with the host's song position. The step clock counts the pulses and asks for the
    pattern every block; after every restart the chainer finds its place again from the host
    position, so the chain stays in step when the host jumps or loops.

    Audio thread only (inside the step clock's block); reads the chain settings and the transport
    mirror of the real-time block and writes the chain outputs for the editor. */
class PatternChainer
{
public:
    static constexpr int maxChainSteps = 16;

    /** The settings of one mode's chain, read once per call. */
    struct Settings
    {
        bool on = false;
        int periodExponent = 0;                       // c, 0..3
        int count = 1;                                // chain steps, 1..16
        const RelaxedAtomic<int>* patterns = nullptr; // 16 entries: -1 = empty step, else 0..31
        const RelaxedAtomic<int>* repeats = nullptr;  // 16 entries, 0..7
    };

    PatternChainer (MasterData* data, bool stepMode) noexcept;

    void reset() noexcept;
    void countPulse() noexcept { ++pulseCount; }

    /** pattern: the selected pattern on input; on output the pattern to play (-1 = an empty
        chain step, play the selected one). */
    void advance (int& pattern) noexcept;
    void locateFromHostPosition (int& pattern) noexcept;
    /** Clears the flag when the host loops and the loop end is less than 0.085 beats ahead. */
    void holdNearLoopEnd (bool& flag) const noexcept;

    Settings readSettings() const noexcept;

    /** True until the next advance has located the chain from the host position. */
    bool isResyncPending() const noexcept { return resync; }
    /** The song step (in steps of the 16-step cycle) from which the last location counted. */
    juce::int64 getLocatedStep() const noexcept { return locatedStep; }

    int getPosition() const noexcept { return position; }
    int getPulseCount() const noexcept { return pulseCount; }
    int getRepeatsLeft() const noexcept { return repeatsLeft; }
    int getCurrentPattern() const noexcept { return currentPattern; }

private:
    int periodOf (const Settings& s) const noexcept { return 1 << (juce::jlimit (0, 3, s.periodExponent) + 4); }
    static int patternAt (const Settings& s, int index) noexcept;
    static int repeatsAt (const Settings& s, int index) noexcept;
    void publish (int chainPosition, bool matches) noexcept;

    bool stepMode = true;
    bool resync = false;
    int position = -1;
    int pulseCount = 0;
    int repeatsLeft = 0;
    int currentPattern = -1;
    juce::int64 locatedStep = 0;
    MasterData* data = nullptr;
};

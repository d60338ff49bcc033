#pragma once

#include <juce_dsp/juce_dsp.h>

/** Transport state of the main engine: what the last host sync decided and what it keeps
    between blocks to detect starts, beat waits, loop wraps and jumps. */
class ZvMainEngBase
{
public:
    virtual ~ZvMainEngBase() = default;
    virtual void idle() {}

    juce::dsp::ProcessSpec spec { 1000.0, 10, 2 };
    bool playing = false;        // the sequencer runs in this block
    bool waitForBeat = false;    // start only near a beat (set by the processor for some hosts)
    bool armed = true;           // the next playing block is the first after a stop
    bool started = false;        // playback has passed the beat wait
    bool nearLoopEnd = false;    // the block ends less than 0.05 beats before the loop end
    bool restartPending = false; // restart the phase and the step clock at the end of this sync
    bool resetPending = true;    // reset all engines at the next playing block
    double lastPpq = -1.0;       // host position of the previous playing, looping block
    float lastTempo = 10.0f;     // BPM
};

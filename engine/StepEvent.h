#pragma once

/** One triggered step, handed from the step clock to the step-mode engine, which turns it into
    a note-on and the controllers that carry the step's lane values. A lane value of -1 means
    the lane is off (no controller is sent). */
struct StepEvent
{
    int note = -1;        // 36 + 16 x unit + step index
    int duration = 0;     // remaining length in samples for held notes
    bool sustain = false; // held until an event of the same note
    int sampleOffset = 0; // event time in the block
    float velocity = 1.0f;
    int channel = 1;
    int unit = 0;
    bool pending = false;
    int pendingDuration = 0;
    bool matched = false;
    float sendB = -1.0f;         // lane K
    float sendA = -1.0f;         // lane J
    float unused = -1.0f;        // controller 10, never sent
    float hold = -1.0f;          // lane I
    float cutoff = -1.0f;        // lane H
    float pan = -1.0f;           // lane G x 0.005 + 0.5
    float pitch = -1.0f;         // lane F + 24
    int rollType = -1;           // lane E, second value
    int rollCount = -1;          // lane E, first value
    float reverseChance = -1.0f; // lane C, first value
    int reverse = -1;            // lane C, second value
    float chance = -1.0f;        // lane B
    float level = -1.0f;         // lane A
};

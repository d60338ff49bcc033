#pragma once

// The processor as the benchmarks and the instruction-count render drive it: a 16-step pattern
// of slices from a one-second tone in slot 0, optionally with every step lane, unit insert, send
// and master stage on, rendered in fixed blocks under a host transport. Nothing here depends on
// the message loop: the engine's warm-up ends after half a second of processed audio.

#include "core/Zelmo2AudioProcessor.h"
#include "tests/unit/PlayingProcessorRig.h"

#include <cmath>
#include <memory>
#include <utility>

namespace benchrig
{
struct Scenario
{
    double rate = 48000.0;
    int block = 512;
    double bpm = 120.0;
    int clockSpeed = 4; // "B_Z_c": 4 is 1/16, 6 is 1/64
    bool playing = true;
    bool everything = false;
    bool sendsOff = false;      // with everything: both send levels at 0
    bool lofiOff = false;       // with everything: the lo-fi insert off
    double warmUpSeconds = 1.0; // stopped before the transport starts (the engine's own warm-up is 0.5 s)
};

/** The unit tests' host transport, advanced by the caller after every block. */
using PlayHead = playrig::ScriptedPlayHead;

inline void programPattern (Zelmo2AudioProcessor& p, double rate)
{
    const auto length = (int) rate;
    auto slot = std::make_unique<SampleSlot> (length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            slot->getChannel (c)[i] = 0.5f * std::sin (0.03f * (float) i);
    p.stageSampleHandover (0, std::move (slot));

    auto& record = p.masterData.stepData.stepSampler.record (0, 0);
    for (int k = 0; k < 16; ++k)
    {
        record.steps[k] = { 1.0f, 0.0f, (float) (k + 1) / 16.0f, (float) k / 16.0f, 0 };
        record.stepSwitches[k] = true;
    }
}

/** Every step lane on with values that vary per step and draw no random numbers (chances at
        1): level, reverse on odd steps, playback curves, rolls, pitch, pan, cutoff, hold and both
        sends. */
inline void switchLanesOn (StepPatternRecord& record)
{
    using V = StepPatternValues;
    for (int row = V::laneA; row <= V::laneK; ++row)
        record.laneRows[row].laneOn = true;

    auto& lanes = record.laneRows;
    for (int k = 0; k < 16; ++k)
    {
        lanes[V::laneA].values[k].asFloat = 0.6f + 0.025f * (float) k;
        lanes[V::laneB].values[k].asFloat = 1.0f;
        lanes[V::laneC].values[k].asFloat = 1.0f;
        lanes[V::laneC].secondValues[k].asInt = k % 2;
        lanes[V::laneD].values[k].asFloat = 1.0f;
        lanes[V::laneD].secondValues[k].asInt = k % 4 + 1;
        lanes[V::laneE].values[k].asInt = k % 3;
        lanes[V::laneE].secondValues[k].asInt = k % 3;
        lanes[V::laneF].values[k].asInt = (k % 5) * 3 - 6;
        lanes[V::laneG].values[k].asFloat = (float) (k % 5) * 40.0f - 80.0f;
        lanes[V::laneH].values[k].asFloat = 0.4f + 0.04f * (float) k;
        lanes[V::laneI].values[k].asFloat = 0.75f;
        lanes[V::laneJ].values[k].asFloat = 0.5f;
        lanes[V::laneK].values[k].asFloat = 0.5f;
    }
}

/** The step lanes, every insert on, both sends at full with ping-pong, modulation and
        ducking, the master EQ, compressor and clipper on. */
inline void switchEverythingOn (Zelmo2AudioProcessor& p)
{
    auto& record = p.masterData.stepData.stepSampler.record (0, 0);
    switchLanesOn (record);
    record.mono = false;
    record.sendDelay = 1.0f;
    record.sendReverb = 1.0f;
    record.unitFx.tiltOn = record.unitFx.compOn = record.unitFx.lofiOn = record.unitFx.driveOn = true;

    const std::pair<const char*, float> parameters[] = {
        { "I_A_a", 1.0f }, { "I_B_a", 1.0f }, { "I_C_a", 1.0f }, { "I_C_c", 0.5f }, { "F_C_d", 1.0f }, { "F_C_n", 0.5f },
        { "F_C_o", 0.5f }, { "F_C_i", 0.8f }, { "F_D_h", 0.5f }, { "F_D_j", 0.5f }, { "F_D_d", 0.8f },
    };
    for (const auto& [id, value] : parameters)
        p.setParameterValue (p.parameterTable.indexOf (id), value);
}

/** A prepared, programmed processor with its transport, run through the warm-up with the
        transport stopped; the transport then starts (or stays stopped) at beat 0. */
struct Rig
{
    explicit Rig (const Scenario& s) : scenario (s), buffer (2, s.block)
    {
        processor.prepareToPlay (s.rate, s.block);
        programPattern (processor, s.rate);
        processor.setParameterValue (processor.parameterTable.indexOf ("B_Z_c"), (float) s.clockSpeed);
        if (s.everything)
            switchEverythingOn (processor);
        if (s.lofiOff)
            processor.masterData.stepData.stepSampler.record (0, 0).unitFx.lofiOn = false;
        if (s.sendsOff)
        {
            auto& record = processor.masterData.stepData.stepSampler.record (0, 0);
            record.sendDelay = record.sendReverb = 0.0f;
            record.laneRows[StepPatternValues::laneJ].laneOn = false;
            record.laneRows[StepPatternValues::laneK].laneOn = false;
        }
        // The lo-fi dither draws random numbers: a fixed seed makes every run the same.
        processor.mainEngine->getStepEngine().getUnitFx().getLofi().getChain().get<1>().setNoiseSeed (1);

        head.bpm = s.bpm;
        head.sampleRate = s.rate;
        processor.setPlayHead (&head);

        for (int done = 0; done < (int) (s.warmUpSeconds * s.rate); done += s.block)
            processor.processBlock (buffer, midi);
        head.playing = s.playing;
        head.samplePosition = 0;
    }

    ~Rig() { processor.setPlayHead (nullptr); }

    /** One block from silence; advances the transport. */
    void processBlock()
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        head.samplePosition += scenario.block;
    }

    /** Blocks in `seconds` of audio (rounded up). */
    int blocksIn (double seconds) const { return (int) std::ceil (seconds * scenario.rate / (double) scenario.block); }

    Scenario scenario;
    Zelmo2AudioProcessor processor;
    PlayHead head;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};
}

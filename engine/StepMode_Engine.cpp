#include "engine/StepMode_Engine.h"
#include "dsp/SpanOps.h"
#include "dsp/VectorClones.h"

namespace
{
// The voices add unit u's output into pair u of the synth buffer, but only unit 0's pair is
// read: the step clock plays unit 0 alone, and the unit chain and the output take channels 0
// and 1. A voice adds only into a pair the buffer has, so the buffer holds that one pair and
// the block's clear does not write the eight channels that no one reads.
constexpr int synthChannels = 2;
constexpr int sendChannels = 4;
constexpr int unitVolumeCurve = 28;        // division-table slot mapping unit volume to level
constexpr float unityFaderPosition = 0.7f; // the curve's 0 dB point
constexpr float topLevel = 1.995262f;      // the curve's top, +6 dB

int nearestInt (float v) noexcept
{
    return (int) std::nearbyint (v);
}
juce::uint8 clamp7 (int v) noexcept
{
    return (juce::uint8) juce::jlimit (0, 127, v);
}

/** Samples of the settings glides that advance once per block: 64 of the largest blocks. */
int glideSamples (const juce::dsp::ProcessSpec& spec) noexcept
{
    return 64 * (int) juce::jmax (1u, spec.maximumBlockSize);
}
}

StepMode_Engine::StepMode_Engine (MasterData& d, const SlotViews& slots)
    : data (d), sampler (d, slots), clock (&d), sendDelay (&d, true), sendReverb (&d, true), masterChain (&d, {}, true), unitFx (&d, 0),
      stepFx (&d)
{}

StepMode_Engine::~StepMode_Engine()
{
    stopTimer();
}

void StepMode_Engine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const auto maxBlock = (int) juce::jmax (1u, spec.maximumBlockSize);
    warmUp.prepare (spec.sampleRate);

    sampler.prepare (spec);
    clock.prepare (spec);
    masterChain.prepare (spec);
    sendDelay.prepare (spec);
    sendReverb.prepare (spec);

    synthBufferZeros = sendBufferZeros = 0;
    synthBuffer.setSize (synthChannels, maxBlock, false, true, false);
    sendBuffer.setSize (sendChannels, maxBlock, false, true, false);
    masterScratch.setSize (2, maxBlock, false, true, false);
    masterChain.setScratchBlock (juce::dsp::AudioBlock<float> (masterScratch));
    sampler.setSendBlock (juce::dsp::AudioBlock<float> (sendBuffer));

    unitFx.prepare (spec);
    stepFx.prepare (spec);

    // Memories: the inserts' and the master chain's compressors recover from a gain reduction
    // with a release of up to 1.2 s, and a stage left out keeps its gain where it stands, so
    // they wait 17 s (14 of the longest release's time constants: within 1e-6 of unity gain);
    // their other latencies stay within 0.1 s. The reverb can hold its input for the longest pre-delay (0.52 s) and its tank's
    // loop (about 30000 samples at any rate); the delay's follows its settings per block. Each
    // adds the settings glides that advance once per block (up to 64 blocks), so that they have
    // arrived before a stage is left out. (The lo-fi insert is never left out: its hold counter
    // and dither run on with every sample, silent or not, and its output depends on where.)
    const auto tenth = (int) std::ceil (spec.sampleRate * 0.1);
    const auto compressorRecovery = (int) std::ceil (spec.sampleRate * 17.0);
    unitGate.setMemory (compressorRecovery + glideSamples (spec));
    masterGate.setMemory (compressorRecovery + glideSamples (spec));
    reverbGate.setMemory ((int) std::ceil (spec.sampleRate * 0.52) + 30000 + tenth + glideSamples (spec));

    unitLevel.reset ((int) std::floor (spec.sampleRate * 0.0008));
    unitLevel.setCurrentAndTargetValue (1.0f);

    // Event lists keep their capacity: the clock never hands more events than this per block.
    const auto maxEvents = StepMode_ClockHandler::maxEventsPerBlock (maxBlock) + 16;
    heldNotes.reserve ((size_t) maxEvents * 2);
    newEvents.reserve ((size_t) maxEvents);

    reset();
    startTimer (500);
}

void StepMode_Engine::reset()
{
    heldNotes.clear();
    unitFx.reset();
    unitLevel.setCurrentAndTargetValue (unitLevel.getTargetValue());
    clock.reset();
    sendDelay.reset();
    sendReverb.reset();
    masterChain.reset();
    stepFx.reset();
    for (auto* gate : { &unitGate, &delayGate, &reverbGate, &masterGate })
        gate->reset();
}

void StepMode_Engine::updateUnitLevel() noexcept
{
    const auto p = juce::jlimit (0, 31, data.stepData.playingPattern);
    const auto v = data.stepData.stepSampler.record (0, p).trackVolume;
    // The dry level follows the fader's curve to its top (+6 dB), as the voices' sends do and as
    // the fader's text reads; the processor's final clip still bounds the output. Up to the
    // curve's 0 dB point it stays at most unity: the table's straight line between its two
    // points either side of that kink rises a little above it there.
    const auto curve = divisions->lookup (unitVolumeCurve, v);
    const auto level = juce::jlimit (0.0000001f, v <= unityFaderPosition ? 0.9999999f : topLevel, curve);
    if (level != unitLevel.getTargetValue())
        unitLevel.setTargetValue (level);
}

void StepMode_Engine::processBlock (juce::AudioBuffer<float>& outputIn, juce::dsp::AudioBlock<float> phaseBlockIn, juce::MidiBuffer& midiIn,
                                    bool nearLoopEndIn)
{
    zvVectorCloned (
        [this] (juce::AudioBuffer<float>& output, juce::dsp::AudioBlock<float> phaseBlock, juce::MidiBuffer& midi, bool nearLoopEnd)
            ZV_LAMBDA_ALWAYS_INLINE
        {
            const auto n = juce::jmin (output.getNumSamples(), synthBuffer.getNumSamples());

            if (stopAllRequest.exchange (false))
                sampler.stopAllVoices();

            updateUnitLevel();
            outputSilent = false;

            // Before prepare the buffers are empty: there is nothing to render into.
            if (n <= 0 || ! warmUp.processBlockAndCheck (n))
                return;

            // A buffer that no one wrote to since it was last cleared still holds its zeros: clearing it
            // again would only cost the memory traffic, which is most of what an idle block does.
            if (n > sendBufferZeros)
            {
                for (int c = 0; c < sendChannels; ++c)
                    sendBuffer.clear (c, 0, n);
                sendBufferZeros = n;
            }
            newEvents.clear();

            // The clock runs through the end of a host loop: its last step still fires there.
            if (StepMode_ClockHandler::shouldRun (data))
                clock.processBlock (true, phaseBlock.getSubBlock (0, (size_t) n), newEvents, nearLoopEnd, n);

            renderEventsToMidi (midi, newEvents, n);
            ageHeldNotes (n);

            if (n > synthBufferZeros)
            {
                synthBuffer.clear (0, n);
                synthBufferZeros = n;
            }

            // With no MIDI and every voice at rest the voices would render nothing: the voice and send
            // buffers stay silent, and the gates below need not look at them.
            const bool voicesSilent = midi.isEmpty() && sampler.allVoicesAtRest();
            if (! voicesSilent)
            {
                sampler.renderNextBlock (synthBuffer, midi, 0, n);
                synthBufferZeros = sendBufferZeros = 0; // the voices write their sends as well
            }

            const bool stopped = ! data.isPlaying;

            // A stage a gate leaves out gives its silent input (+0 or -0) as its output, and adding
            // that to a buffer leaves the buffer as it is. A stage that holds nothing takes a block of
            // +0 by its silent step and gives +0; with the transport stopped its output is then left
            // out as a gate's would be (adding +0 would only turn a -0 into +0), while it plays the
            // output takes it as it took the stage's own.
            bool unitsSilent = false, unitsStepped = false;
            float levelToAdd = 1.0f;
            {
                float* pair[] = { synthBuffer.getWritePointer (0), synthBuffer.getWritePointer (1) };
                juce::dsp::AudioBlock<float> unitBlock (pair, 2, (size_t) n);
                unitsSilent = unitGate.skip (stopped && ! unitFx.isStageOn (StepMode_UnitFx::lofiStage), voicesSilent, unitBlock);
                if (! unitsSilent)
                {
                    unitsStepped = unitFx.process (unitBlock, voicesSilent, ! stopped);
                    if (unitsStepped)
                    {
                        unitGate.ranSilent (n);
                        unitsSilent = stopped;
                    }
                    else
                    {
                        synthBufferZeros = 0;
                        unitGate.ran (unitBlock);
                    }
                }
            }

            if (unitLevel.isSmoothing())
            {
                auto* l = synthBuffer.getWritePointer (0);
                auto* r = synthBuffer.getWritePointer (1);
                for (int i = 0; i < n; ++i)
                {
                    const auto g = unitLevel.getNextValue();
                    l[i] *= g;
                    r[i] *= g;
                }
            }
            else if (! unitsSilent && ! unitsStepped) // silence scaled by a level of 0 or more stays silence
            {
                synthBufferZeros = 0;
                levelToAdd = unitLevel.getTargetValue();
                // A level of 0 clears the samples, which are then added: not a product to add.
                if (levelToAdd == 0.0f)
                {
                    synthBuffer.applyGain (0, 0, n, levelToAdd);
                    synthBuffer.applyGain (1, 0, n, levelToAdd);
                    levelToAdd = 1.0f;
                }
            }

            // The steady level is applied as the samples are added (the same product, then the
            // same sum), in one pass instead of two.
            const auto outChannels = juce::jmin (2, output.getNumChannels());
            if (! unitsSilent)
                for (int c = 0; c < outChannels; ++c)
                    spanops::addFrom (output, c, 0, synthBuffer, c, 0, n, levelToAdd);

            bool delaySilent = false, reverbSilent = false;

            {
                float* outs[] = { output.getWritePointer (0), output.getWritePointer (juce::jmin (1, output.getNumChannels() - 1)) };
                juce::dsp::AudioBlock<const float> side (outs, (size_t) outChannels, (size_t) n);

                // An echo can take two of the longest delays (ping-pong) to come back.
                delayGate.setMemory ((int) std::ceil (2.0f * sendDelay.getCore().getMaximumDelaySamples()) + (int) (spec.sampleRate * 0.1)
                                     + glideSamples (spec));
                float* delaySend[] = { sendBuffer.getWritePointer (0), sendBuffer.getWritePointer (1) };
                juce::dsp::AudioBlock<float> delayBlock (delaySend, 2, (size_t) n);
                // A send is left out by its gate only while the transport is stopped: while it plays,
                // the sends' modulation and glides advance with every sample, so that a render does not
                // depend on where blocks begin. A send that holds nothing takes a block of +0 by its
                // silent step, which keeps that time without the signal work; the voices leave an
                // unused send bus at +0. Returns whether the send's output may be left out.
                const auto runSend = [&] (auto& send, IdleGate& gate, juce::dsp::AudioBlock<float> block)
                {
                    if (gate.skip (stopped, voicesSilent, block))
                        return true;
                    if (send.isClear() && (voicesSilent || IdleGate::isPositiveZero (block)))
                    {
                        send.processSilent (block, side, ! stopped);
                        gate.ranSilent (n);
                        return stopped;
                    }
                    sendBufferZeros = 0;
                    send.processStepMode (block, side);
                    gate.ran (block);
                    return false;
                };
                delaySilent = runSend (sendDelay, delayGate, delayBlock);

                float* reverbSend[] = { sendBuffer.getWritePointer (2), sendBuffer.getWritePointer (3) };
                reverbSilent = runSend (sendReverb, reverbGate, juce::dsp::AudioBlock<float> (reverbSend, 2, (size_t) n));
            }

            if (! reverbSilent)
            {
                spanops::addFrom (sendBuffer, 0, 0, sendBuffer, 2, 0, n);
                spanops::addFrom (sendBuffer, 1, 0, sendBuffer, 3, 0, n);
            }
            if (! (delaySilent && reverbSilent))
                for (int c = 0; c < outChannels; ++c)
                    spanops::addFrom (output, c, 0, sendBuffer, c, 0, n);

            masterChain.updateParameters();
            float* outs[] = { output.getWritePointer (0), output.getWritePointer (juce::jmin (1, output.getNumChannels() - 1)) };
            juce::dsp::AudioBlock<float> masterBlock (outs, (size_t) outChannels, (size_t) n);
            const auto outputZero = IdleGate::isPositiveZero (masterBlock);
            outputSilent = masterGate.skip (stopped, outputZero, masterBlock);
            if (! outputSilent)
            {
                if (masterChain.process (masterBlock, outputZero, ! stopped))
                {
                    masterGate.ranSilent (n);
                    outputSilent = true;
                }
                else
                {
                    masterGate.ran (masterBlock);
                }
            }
        },
        outputIn, phaseBlockIn, midiIn, nearLoopEndIn);
}

//==================================================================================================
void StepMode_Engine::renderEventsToMidi (juce::MidiBuffer& midi, std::vector<StepEvent>& events, int n)
{
    if (! events.empty())
    {
        // Reconcile the held notes with the new events.
        for (size_t hi = 0; hi < heldNotes.size();)
        {
            auto& h = heldNotes[hi];
            bool remove = false;

            for (auto& e : events)
            {
                if (h.sustain)
                {
                    if (h.note == e.note)
                    {
                        e.matched = true;
                        if (e.sustain)
                        {
                            h.pending = false;
                        }
                        else
                        {
                            h.pending = true;
                            h.pendingDuration = e.duration;
                        }
                        break;
                    }

                    h.pending = true;
                    h.pendingDuration = h.duration > e.duration ? juce::jmax (e.duration - 1, 0) : juce::jmax (e.duration / 2, 1);
                    continue;
                }

                if (e.sampleOffset == 0)
                    e.sampleOffset = 1;
                const auto time = h.duration < 0 ? 0 : juce::jmin (juce::jmax (e.sampleOffset - 1, 0), h.duration);
                midi.addEvent (juce::MidiMessage::noteOff (juce::jlimit (1, 16, h.channel), juce::jlimit (0, 127, h.note), (juce::uint8) 0),
                               time);
                remove = true;
            }

            if (remove)
                heldNotes.erase (heldNotes.begin() + (std::ptrdiff_t) hi);
            else
                ++hi;
        }

        for (auto& e : events)
            if (e.matched)
                e.note = -1;

        for (auto& h : heldNotes)
        {
            if (h.pending)
            {
                h.pending = false;
                h.sustain = false;
                h.duration = h.pendingDuration;
            }
        }

        heldNotes.erase (std::remove_if (heldNotes.begin(), heldNotes.end(),
                                         [&events] (const StepEvent& h) {
                                             return std::any_of (events.begin(), events.end(),
                                                                 [&h] (const StepEvent& e)
                                                                 { return e.note == h.note && e.channel == h.channel; });
                                         }),
                         heldNotes.end());
    }

    for (const auto& e : events)
    {
        if (e.note < 0)
            continue;

        const auto time = juce::jlimit (0, juce::jmax (0, n - 1), e.sampleOffset);
        const auto channel = juce::jlimit (1, 16, e.channel);
        midi.addEvent (juce::MidiMessage::noteOn (channel, e.note & 0x7f, clamp7 (nearestInt (juce::jmax (e.velocity, 0.01f) * 127.0f))),
                       time);

        const auto ccChannel = juce::jlimit (0, 15, (e.note - 36) % 16) + 1;
        const auto ccBase = juce::jlimit (0, 4, e.unit) * 16 + 20;
        auto send = [&] (int j, float value, int encoded)
        {
            if (value >= 0.0f)
                midi.addEvent (juce::MidiMessage::controllerEvent (ccChannel, (ccBase + j) & 0x7f, encoded & 0x7f), time);
        };

        send (0, e.level, clamp7 (nearestInt (e.level * 127.0f)));
        send (1, e.chance, (int) (e.chance * 100.0f));
        send (2, (float) e.reverse, e.reverse);
        send (3, e.reverseChance, (int) (e.reverseChance * 100.0f));
        send (4, (float) e.rollCount, e.rollCount);
        send (5, (float) e.rollType, e.rollType);
        send (6, e.pitch, (int) e.pitch);
        send (7, e.pan, (int) (e.pan * 100.0f));
        send (8, e.cutoff, clamp7 (nearestInt (e.cutoff * 127.0f)));
        send (9, e.hold, clamp7 (nearestInt (e.hold * 127.0f)));
        send (11, e.sendA, clamp7 (nearestInt (e.sendA * 127.0f)));
        send (12, e.sendB, clamp7 (nearestInt (e.sendB * 127.0f)));

        if (heldNotes.size() < heldNotes.capacity())
            heldNotes.push_back (e);
    }
}

void StepMode_Engine::ageHeldNotes (int n) noexcept
{
    for (auto& h : heldNotes)
        if (! h.sustain)
            h.duration -= n;

    heldNotes.erase (
        std::remove_if (heldNotes.begin(), heldNotes.end(), [] (const StepEvent& h) { return ! h.sustain && h.duration <= 0; }),
        heldNotes.end());
}

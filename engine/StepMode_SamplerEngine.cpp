/*
 * Plays step notes with five units of four voices each and decides which voice takes, fades or
 * drops a note. Voices and sounds are added in the same order, so index unit * 4 + k finds both
 * the voice and its sound. A note-on picks the voice, the controllers that follow set that step's
 * values, and renderVoices runs whatever is not at rest. The sounds point at the engine's own slot
 * views, so a replaced view reaches the voices without touching the sounds.
 */
#include "engine/StepMode_SamplerEngine.h"

#include <cmath>

// The upper bound is exclusive: a lowest note of 52 accepts 52 to 67.
StepMode_SamplerSound::StepMode_SamplerSound (int lowestNote, const SlotViews* slots)
    : lowNote (lowestNote), highNote (lowestNote + 16), slotViews (slots)
{
    if (highNote < lowNote)
        lowNote = highNote;
}

void StepMode_SamplerSound::setPlaybackSampleRate (float rate) noexcept
{
    playbackSampleRate = rate;
    attackSamples = juce::roundToInt (rate * attackTime);
    releaseSamples = juce::roundToInt (rate * releaseTime);
}

//==================================================================================================
StepMode_SamplerEngine::StepMode_SamplerEngine (MasterData& d, const SlotViews& initialSlots) : data (d), slotViews (initialSlots)
{
    for (int u = 0; u < numUnits; ++u)
    {
        for (int k = 0; k < voicesPerUnit; ++k)
        {
            auto* voice = new StepMode_SamplerVoice (u, k, data);
            voice->setNoteRange (36 + 16 * u, 52 + 16 * u);
            voice->setUnit (u);
            addVoice (voice);
        }
    }

    for (int u = 0; u < numUnits; ++u)
        for (int k = 0; k < voicesPerUnit; ++k)
            addSound (new StepMode_SamplerSound (36 + 16 * u, &slotViews));

    // The block is only a view; scratchStorage owns the memory, which arrives uninitialised and is
    // therefore cleared.
    scratchBlock = juce::dsp::AudioBlock<float> (scratchStorage, 2, 100);
    scratchBlock.clear();
}

StepMode_SamplerEngine::~StepMode_SamplerEngine() = default;

bool StepMode_SamplerEngine::allVoicesAtRest() const noexcept
{
    // The voices are all added by the constructor, so the array is read without the lock.
    for (auto* voice : voices)
        if (! static_cast<const StepMode_SamplerVoice*> (voice)->isAtRest())
            return false;
    return true;
}

// The synthesiser calls this with its lock held, between the MIDI events of a block, so no lock is
// taken here.
void StepMode_SamplerEngine::renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    for (auto* voice : voices)
        if (auto* stepVoice = static_cast<StepMode_SamplerVoice*> (voice); ! stepVoice->isAtRest())
            stepVoice->renderNextBlock (buffer, startSample, numSamples);
}

StepMode_SamplerVoice* StepMode_SamplerEngine::getStepVoice (int index) const noexcept
{
    if (! juce::isPositiveAndBelow (index, getNumVoices()))
        return nullptr;
    return static_cast<StepMode_SamplerVoice*> (getVoice (index));
}

void StepMode_SamplerEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    setCurrentPlaybackSampleRate (newSpec.sampleRate);

    // A voice returns early when the spec is unchanged, so a repeated prepare leaves its state
    // alone.
    for (int i = 0; i < numVoicesTotal; ++i)
        if (auto* v = getStepVoice (i))
            v->prepare (newSpec);

    for (int i = 0; i < getNumSounds(); ++i)
        if (auto* s = dynamic_cast<StepMode_SamplerSound*> (getSound (i).get()))
            s->setPlaybackSampleRate ((float) newSpec.sampleRate);

    scratchBlock = juce::dsp::AudioBlock<float> (scratchStorage, 2, 128);
    scratchBlock.clear();
}

void StepMode_SamplerEngine::noteOn (int midiChannel, int midiNoteNumber, float velocity)
{
    const juce::ScopedLock sl (lock);

    // Notes outside the five units have no voices.
    if (midiNoteNumber < 36 || midiNoteNumber >= 36 + 16 * numUnits)
        return;

    const auto unit = (midiNoteNumber - 36) / 16;
    const auto pattern = juce::jlimit (0, 31, data.stepData.playingPattern);
    const bool mono = data.stepData.stepSampler.record (unit, pattern).mono;

    int freeVoice = -1;
    for (int k = 0; k < voicesPerUnit; ++k)
    {
        auto* voice = getStepVoice (unit * voicesPerUnit + k);
        if (voice == nullptr)
            continue;

        // The lowest free voice is taken. The loop still runs on after finding it, because mono
        // has to fade every other active voice of the unit.
        if (! voice->isVoiceActive())
        {
            if (freeVoice < 0)
                freeVoice = k;
        }
        else if (mono)
        {
            voice->stopNote (0.0f, true);
        }
    }

    // With all four voices busy the note is dropped, though in mono the fades above have already
    // been started.
    if (freeVoice < 0)
        return;

    auto sound = getSound (unit * voicesPerUnit + freeVoice);
    // The channel passed on is fixed at 1, since the voice derives its step from the note number.
    if (sound != nullptr && sound->appliesToNote (midiNoteNumber) && sound->appliesToChannel (midiChannel))
        startVoice (getStepVoice (unit * voicesPerUnit + freeVoice), sound.get(), 1, midiNoteNumber, velocity);

    // Order list: remove k, append it; a fourth entry sends the oldest voice into its fade.
    auto& order = unitVoiceOrder[(size_t) unit];
    auto& size = orderSizes[(size_t) unit];
    int kept = 0;
    for (int i = 0; i < size; ++i)
        if (order[(size_t) i] != freeVoice)
            order[(size_t) kept++] = order[(size_t) i];
    size = kept;
    order[(size_t) size++] = freeVoice;

    // Example: order 0, 1, 2 plus voice 3 makes four entries, so voice 0 fades and 1, 2, 3 remain.
    // This frees a voice for a later note once the fade is over. In mono the older voices are
    // fading already, so only the list is shortened.
    if (size >= voicesPerUnit)
    {
        if (! mono)
            if (auto* oldest = getStepVoice (unit * voicesPerUnit + order[0]); oldest != nullptr && oldest->isVoiceActive())
                oldest->stopNote (0.0f, true);

        for (int i = 1; i < size; ++i)
            order[(size_t) i - 1] = order[(size_t) i];
        --size;
    }
}

void StepMode_SamplerEngine::handleController (int midiChannel, int controllerNumber, int controllerValue)
{
    const juce::ScopedLock sl (lock);

    // The channel carries the step: channel 3 addresses step 2. Controllers must follow their
    // note-on, because startNote resets the step values.
    const auto stepPosition = juce::jlimit (0, 15, midiChannel - 1);
    // Each unit has 16 controller numbers from 20 up: 54 gives unit 2, and the voice reads it as
    // its controller 2. Numbers 5 to 19 also divide to unit 0, but the voice ignores them.
    const auto unit = (controllerNumber - 20) / 16;
    if (! juce::isPositiveAndBelow (unit, numUnits))
        return;

    for (int k = 0; k < voicesPerUnit; ++k)
    {
        auto* voice = getStepVoice (unit * voicesPerUnit + k);
        if (voice == nullptr || voice->getStepPosition() != stepPosition)
            continue;
        if (midiChannel > 0 && ! voice->isPlayingChannel (midiChannel))
            continue;
        voice->controllerMoved (controllerNumber, controllerValue);
    }
}

void StepMode_SamplerEngine::stopVoicesUsingSlot (int slot) noexcept
{
    for (int i = 0; i < numVoicesTotal; ++i)
    {
        StepMode_SamplerVoice* voice = nullptr;
        {
            const juce::ScopedLock sl (lock);
            voice = getStepVoice (i);
        }

        // Velocity 0 without a tail ends the note at once instead of starting the kill fade.
        if (voice != nullptr && voice->isVoiceActive() && voice->getSampleSlot() == slot)
            voice->stopNote (0.0f, false);
    }
}

void StepMode_SamplerEngine::stopAllVoices() noexcept
{
    for (int i = 0; i < numVoicesTotal; ++i)
    {
        StepMode_SamplerVoice* voice = nullptr;
        {
            const juce::ScopedLock sl (lock);
            voice = getStepVoice (i);
        }

        if (voice != nullptr)
            voice->stopNote (0.0f, false);
    }
}

// A voice skips its sends when the block has fewer than four channels or is too short for the
// samples rendered.
void StepMode_SamplerEngine::setSendBlock (juce::dsp::AudioBlock<float> block) noexcept
{
    for (int i = 0; i < numVoicesTotal; ++i)
        if (auto* v = getStepVoice (i))
            v->setSendBlock (block);
}

// The view does not own its samples, so they must outlive its use here. A running note reads the
// new view from its next chunk but keeps the positions worked out from the old length;
// stopVoicesUsingSlot ends such notes beforehand.
void StepMode_SamplerEngine::setSlotView (int slot, juce::dsp::AudioBlock<float> view) noexcept
{
    if (juce::isPositiveAndBelow (slot, numSlots))
        slotViews[(size_t) slot] = view;
}

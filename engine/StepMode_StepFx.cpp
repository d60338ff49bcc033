/*
 * Runs a chain of effect slots in which each slot can change its effect type without a click. A
 * change is signalled by a flag in the shared step data; process then fades the slot to silence,
 * swaps in an engine built beforehand and fades back up. prepareSuccessor builds that engine away
 * from the audio thread, and one atomic state hands it over: empty, ready, taking while one side
 * inspects or swaps it, and retired while the replaced engine waits to be deleted.
 * prepareSuccessor has to be called again after a type change, because the slot stays silent until
 * a matching successor is ready.
 */
#include "engine/StepMode_StepFx.h"

#include "dsp/ZvFxEngines.h"

namespace step_fx_slots
{
constexpr int numCases = 17;
// Indexed by effect case minus one, so the order must match the switch in createSlotEngine: case
// 12 reads index 11 and gets 43, between 25 and 27.
constexpr int typeCodes[numCases] { 1, 2, 8, 11, 14, 15, 17, 19, 21, 24, 25, 43, 27, 32, 39, 40, 41 };

template <typename Engine>
std::unique_ptr<ZvFxEngineBase> make (int effectCase, int slot, MasterData* data)
{
    return std::make_unique<Engine> (slot, typeCodes[effectCase - 1], data);
}
}

int slotEngineTypeCode (int effectCase) noexcept
{
    // The JUCE check accepts 0, so the second test is what keeps case 0 from reading index -1.
    return juce::isPositiveAndNotGreaterThan (effectCase, step_fx_slots::numCases) && effectCase > 0
               ? step_fx_slots::typeCodes[effectCase - 1]
               : -1;
}

std::unique_ptr<ZvFxEngineBase> createSlotEngine (int effectCase, int slot, MasterData* data)
{
    using namespace step_fx_slots;
    switch (effectCase)
    {
        case 1: return make<ZvBypassEngine> (effectCase, slot, data);
        case 2: return make<ZvSmpDlEngine> (effectCase, slot, data);
        case 3: return make<ZvChorusEngine> (effectCase, slot, data);
        case 4: return make<ZvFlangerEngine> (effectCase, slot, data);
        case 5: return make<ZvDualCombEngine> (effectCase, slot, data);
        case 6: return make<ZvTrePanEngine> (effectCase, slot, data);
        case 7: return make<ZvSvfEngine> (effectCase, slot, data);
        case 8: return make<ZvVowelEngine> (effectCase, slot, data);
        case 9: return make<ZvLofiEngine> (effectCase, slot, data);
        case 10: return make<ZvWavefolderEngine> (effectCase, slot, data);
        case 11: return make<ZvPulseModEngine> (effectCase, slot, data);
        case 12: return make<ZvRingModEngine> (effectCase, slot, data);
        case 13: return make<ZvFreqShifterEngine> (effectCase, slot, data);
        case 14: return make<ZvReverbEngine> (effectCase, slot, data);
        case 15: return make<ZvTapeStopEngine> (effectCase, slot, data);
        case 16: return make<ZvReverseEngine> (effectCase, slot, data);
        case 17: return make<ZvRepeatEngine> (effectCase, slot, data);
        default: return nullptr;
    }
}

//==================================================================================================
MultiFxEngine::MultiFxEngine (int slot, MasterData* d) : slotIndex (slot), engine (std::make_unique<ZvFxEngineBase> (slot, 0, d)), data (d)
{}

MultiFxEngine::~MultiFxEngine() = default;

bool MultiFxEngine::switchFlag() const noexcept
{
    return data != nullptr && data->stepData.slotTypeChanged[slotIndex];
}

void MultiFxEngine::setSwitchFlag (bool raised) noexcept
{
    if (data != nullptr)
        data->stepData.slotTypeChanged[slotIndex] = raised;
}

int MultiFxEngine::wantedCase() const noexcept
{
    // Without step data this gives case 0, which has no type code, so nothing is built or swapped.
    return data != nullptr ? (int) data->stepData.stepFxSlotTypes[slotIndex] : 0;
}

void MultiFxEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    // Keeps prepare and prepareSuccessor apart. process does not take this lock, so prepare must
    // not overlap it while the engine is replaced below.
    const std::lock_guard<std::mutex> guard (builderLock);
    spec = newSpec;

    // 0.01 s in single precision: 479 samples at 48 kHz, 440 at 44.1 kHz.
    fadeLength = (int) std::floor (spec.sampleRate * 0.0099999998);
    fadeGain.reset (fadeLength);
    // reset leaves the gain resting at its old target; if that was 0, this starts the rise back to
    // 1.
    if (fadeGain.getTargetValue() != 1.0f)
        fadeGain.setTargetValue (1.0f);

    engine = std::make_unique<ZvFxEngineBase> (slotIndex, 0, data);
    engineCase = 0;
    successor.reset();
    successorState.store (empty);
    // Raised even if the type is unchanged, since the slot has just gone back to the plain base
    // engine.
    setSwitchFlag (true);
}

void MultiFxEngine::setScratchBlocks (juce::dsp::AudioBlock<float> first, juce::dsp::AudioBlock<float> second,
                                      juce::dsp::AudioBlock<float> third) noexcept
{
    scratch[0] = first;
    scratch[1] = second;
    scratch[2] = third;
    handScratchBlocks (*engine);
}

void MultiFxEngine::handScratchBlocks (ZvFxEngineBase& e) noexcept
{
    e.setScratchBlocks (scratch[0], scratch[1]);
    e.setCoreScratchBlock (scratch[2]);
}

void MultiFxEngine::prepareSuccessor()
{
    const std::lock_guard<std::mutex> guard (builderLock);

    auto state = successorState.load (std::memory_order_acquire);
    // The engine swapped out by switchEngine is deleted here, which spares the audio thread the
    // deallocation.
    if (state == retired)
    {
        successor.reset();
        successorState.store (empty, std::memory_order_release);
        state = empty;
    }

    const auto want = wantedCase();
    if (state == ready)
    {
        // Claimed first, so that the audio thread cannot take it while its type is read.
        int expected = ready;
        if (successorState.compare_exchange_strong (expected, taking, std::memory_order_acq_rel))
        {
            if (successorCase == want)
            {
                successorState.store (ready, std::memory_order_release);
                return;
            }
            successor.reset();
            successorState.store (empty, std::memory_order_release);
            state = empty;
        }
    }

    // If the claim above failed, the state is still ready here and the call gives up; a later call
    // finds the outcome of the swap.
    if (state != empty || slotEngineTypeCode (want) < 0)
        return;
    // A raised flag needs a successor even for the type already playing, because switchEngine
    // waits for one whenever the type is valid.
    if (! switchFlag() && engineCase.load() == want)
        return;

    auto next = createSlotEngine (want, slotIndex, data);
    if (next == nullptr)
        return;

    next->prepare (spec);
    handScratchBlocks (*next);
    successor = std::move (next);
    successorCase = want;
    successorState.store (ready, std::memory_order_release);
}

void MultiFxEngine::switchEngine() noexcept
{
    // Lowered before the type is read, so a change signalled during the switch raises it again and
    // is not lost.
    setSwitchFlag (false);
    const auto want = wantedCase();

    if (slotEngineTypeCode (want) >= 0)
    {
        int expected = ready;
        if (! successorState.compare_exchange_strong (expected, taking, std::memory_order_acq_rel))
        {
            setSwitchFlag (true); // not built yet: stay faded out until it is
            return;
        }

        // The type moved on after this engine was built. Handing it back as ready lets
        // prepareSuccessor replace it, while the raised flag keeps the slot faded out.
        if (successorCase != want)
        {
            successorState.store (ready, std::memory_order_release);
            setSwitchFlag (true);
            return;
        }

        // Only pointers change hands, so nothing is allocated or freed at this point.
        std::swap (engine, successor);
        successorCase = engineCase.exchange (want);
        successorState.store (retired, std::memory_order_release);
    }

    // A type outside 1..17 keeps the present engine; either way it starts from a reset.
    engine->reset();
    // Repeated here because setScratchBlocks reaches just the current engine, and the blocks may
    // have changed since the successor was built.
    handScratchBlocks (*engine);

    if (fadeGain.getTargetValue() != 1.0f)
        fadeGain.setTargetValue (1.0f);
}

void MultiFxEngine::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (switchFlag())
    {
        // A fade already running is left to finish before the fade-out starts.
        if (! fadeGain.isSmoothing() && fadeGain.getTargetValue() != 0.0f)
            fadeGain.setTargetValue (0.0f);
        // Tested once per block: at 48 kHz with 128-sample blocks, the 479-step fade ends inside
        // the fourth block, and the fifth block switches and begins the fade-in.
        if (fadeGain.getCurrentValue() < 0.001f)
            switchEngine();
    }

    engine->process (context);

    auto block = context.getOutputBlock();
    // At rest on 1 the block passes untouched; at rest on 0, while a successor is awaited, it is
    // silenced.
    if (! fadeGain.isSmoothing())
    {
        if (fadeGain.getTargetValue() != 1.0f)
            block.multiplyBy (fadeGain.getTargetValue());
        return;
    }

    const auto channels = block.getNumChannels();
    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        const auto g = fadeGain.getNextValue();
        for (size_t ch = 0; ch < channels; ++ch)
            block.getChannelPointer (ch)[i] *= g;
    }
}

void MultiFxEngine::reset()
{
    engine->reset();
}

//==================================================================================================
StepMode_StepFx::StepMode_StepFx (MasterData* d)
{
    for (int i = 0; i < numSlots; ++i)
        slots[(size_t) i] = std::make_unique<MultiFxEngine> (i, d);
}

void StepMode_StepFx::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    // At least one sample, so that the storage is never empty. Each allocation holds two channels
    // back to back.
    const auto samples = (size_t) juce::jmax (1u, spec.maximumBlockSize);
    juce::dsp::AudioBlock<float> blocks[3];
    for (size_t b = 0; b < 3; ++b)
    {
        scratchStorage[b].allocate (samples * 2, true);
        // The block keeps a pointer to the channel table, which lives as long as the storage.
        scratchChannels[b] = { scratchStorage[b].get(), scratchStorage[b].get() + samples };
        blocks[b] = juce::dsp::AudioBlock<float> (scratchChannels[b].data(), 2, samples);
    }

    for (auto& slot : slots)
    {
        slot->prepare (spec);
        slot->reset();
        // All slots share the same three blocks, which works because they run one after another;
        // an engine cannot keep data there between blocks.
        slot->setScratchBlocks (blocks[0], blocks[1], blocks[2]);
    }
    // Comes last, as a successor is given the spec and scratch blocks its slot holds when it is
    // built.
    prepareSuccessors();
}

void StepMode_StepFx::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    // Each slot works in place on the output of the one before it, so slot order shapes the sound.
    for (auto& slot : slots)
        slot->process (context);
}

void StepMode_StepFx::reset()
{
    for (auto& slot : slots)
        slot->reset();
}

void StepMode_StepFx::prepareSuccessors()
{
    for (auto& slot : slots)
        slot->prepareSuccessor();
}

void StepMode_StepFx::resetModulation() noexcept
{
    // Reaches the engine now in use; a successor still waiting is not touched.
    for (auto& slot : slots)
        slot->getEngine().resetModulation();
}

// The step-effect slots and their engines on the built classes: the switch's fade and timing,
// the hand-over of engines prepared off the audio thread, the slot gating, the step clock's
// slot offsets, and measured properties of each slot engine.

#include "AllocationCounter.h"
#include "DspTestTools.h"
#include "StepClockRig.h"
#include "dsp/ZvFxEngines.h"
#include "engine/StepMode_StepFx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Unity batches put several test files in one translation unit: each keeps its helpers here.
namespace test_step_fx_slots
{

namespace step_fx_slot_tests
{
    // Loops over the effect cases run from 1 to this number, so a case added to the engines is
    // exercised here once the number is raised.
    constexpr int numCases = 17;

    // The channel count is fixed at 2, which matches the stereo buffers built by the helpers
    // below. A test that processes blocks longer than 512 samples has to pass its own block size.
    static juce::dsp::ProcessSpec specAt (double rate, int block = 512)
    {
        return { rate, (juce::uint32) block, 2 };
    }

    /** A stereo buffer of n samples of the constant v. */
    static juce::AudioBuffer<float> constant (int n, float v)
    {
        juce::AudioBuffer<float> b (2, n);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (b.getWritePointer (c), v, n);
        return b;
    }

    // Processes b in place: AudioBlock is a view that owns no samples, so the result replaces the
    // input. Callers refill b before each further block, or the engine would be fed its own
    // output.
    static void run (juce::dsp::ProcessorBase& p, juce::AudioBuffer<float>& b)
    {
        juce::dsp::AudioBlock<float> block (b);
        p.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    /** Selects `effectCase` for slot 0 as the data models do (type, then the switch flag). */
    static void selectCase (MasterData& data, int slot, int effectCase)
    {
        // The type is stored before the flag is raised, so whoever acts on the flag finds the new
        // type already there.
        data.stepData.stepFxSlotTypes[slot] = effectCase;
        data.stepData.slotTypeChanged[slot] = true;
    }

    /** An engine whose effect silences its input: what leaves it is the gated dry copy. */
    struct DryOnlyEngine : ZvFxEngineBase
    {
        using ZvFxEngineBase::ZvFxEngineBase;
        void prepare (const juce::dsp::ProcessSpec& s) override
        {
            // The spec is stored first because prepareSmoothing takes no arguments and so cannot
            // be handed the sample rate.
            spec = s;
            prepareSmoothing();
            reset();
            prepared = true;
        }
        void process (const juce::dsp::ProcessContextReplacing<float>& context) override
        {
            auto block = context.getOutputBlock();
            // The order matters: the dry copy has to be taken before the block is cleared, and
            // added back after it. Clearing first would leave nothing but silence to copy.
            gateInput (block);
            block.clear();
            addDry (block);
        }
    };
}

using namespace step_fx_slot_tests;

TEST (StepFxSlots, FadeLengthAndFirstSwitchAfterTheFirstPrepare)
{
    struct Case
    {
        double rate;
        int fade;
    };
    // Both lengths are one sample short of 10 ms: 480 - 1 at 48 kHz and 441 - 1 at 44.1 kHz.
    for (const auto& c : { Case { 48000.0, 479 }, Case { 44100.0, 440 } })
    {
        MasterData data (nullptr);
        selectCase (data, 0, 1); // the bypass engine: the fade alone shapes the output
        StepMode_StepFx fx (&data);
        // The type was selected before this call, so prepare itself has to build the successor;
        // prepareSuccessors is not called here. Blocks of 1024 samples hold the whole fade and
        // some settled signal after it.
        fx.prepare (specAt (c.rate, 1024));
        auto& slot = fx.getSlot (0);
        EXPECT_EQ (slot.getFadeLength(), c.fade);
        EXPECT_TRUE (slot.hasReadySuccessor());

        auto b = constant (1024, 1.0f);
        run (slot, b);
        EXPECT_EQ (slot.getEngine().getTypeCode(), 1) << "the first block switches at once";
        // The ramp's first sample is already one step up, at 1/479, not 0. Sample i has the gain
        // (i + 1) / fade, so index 239 of 479 gives 240/479 = 0.501 and index 478 reaches exactly
        // 1.
        EXPECT_NEAR (b.getSample (0, 0), 1.0f / (float) c.fade, 1.0e-6f);
        EXPECT_LT (b.getSample (1, c.fade / 2), 0.51f);
        EXPECT_FLOAT_EQ (b.getSample (0, c.fade - 1), 1.0f);
        EXPECT_FLOAT_EQ (b.getSample (1, 1023), 1.0f);
    }
}

TEST (StepFxSlots, LaterSwitchFadesOutThenSwitchesAtTheNextBlock)
{
    MasterData data (nullptr);
    selectCase (data, 0, 1);
    StepMode_StepFx fx (&data);
    fx.prepare (specAt (48000.0, 256));
    auto& slot = fx.getSlot (0);
    auto b = constant (256, 1.0f);
    run (slot, b);
    // Five blocks of 256 make 1280 samples, well past the 479 of the opening fade, so the next
    // switch starts from full gain. The input is rebuilt each time because run overwrites it.
    for (int i = 0; i < 4; ++i)
        run (slot, b = constant (256, 1.0f));
    ASSERT_FLOAT_EQ (slot.getFadeGain(), 1.0f);

    // Two changes within one fade-out: one switch, to the later type.
    selectCase (data, 0, 6);
    // The successor for case 6 is ready before the fade-out begins, yet it must not be used: the
    // first block covers just 256 of the 479 fade samples, and the request changes before the rest
    // has run.
    fx.prepareSuccessors();
    run (slot, b = constant (256, 1.0f));
    selectCase (data, 0, 7);
    fx.prepareSuccessors();
    run (slot, b = constant (256, 1.0f)); // the fade ends at sample 478: the rest is silent
    // The fade has ended within this block, but the old engine stays until the block is over.
    // Index 479 - 256 = 223 is the first sample after the fade's last one, which falls at index
    // 222.
    EXPECT_EQ (slot.getEngine().getTypeCode(), 1);
    EXPECT_EQ (b.getSample (0, 479 - 256), 0.0f);
    EXPECT_EQ (b.getSample (1, 255), 0.0f);

    // The swap happens at the start of this block. The successor built for case 6 has been
    // replaced by the one for case 7, and the flag is cleared once the request is served.
    run (slot, b = constant (256, 1.0f));
    EXPECT_EQ (slot.getEngine().getTypeCode(), 17) << "filter engine, case 7";
    EXPECT_FALSE ((bool) data.stepData.slotTypeChanged[0]);
}

TEST (StepFxSlots, ASwitchWaitsFadedOutForItsSuccessor)
{
    MasterData data (nullptr);
    selectCase (data, 0, 1);
    StepMode_StepFx fx (&data);
    fx.prepare (specAt (48000.0, 512));
    auto& slot = fx.getSlot (0);
    auto b = constant (512, 1.0f);
    run (slot, b);
    run (slot, b = constant (512, 1.0f));

    selectCase (data, 0, 9); // no successor built yet
    // The first block contains the entire 479-sample fade-out. The other three show that the slot
    // stays silent on its old engine, with the request still pending, for as long as no successor
    // arrives.
    for (int i = 0; i < 4; ++i)
        run (slot, b = constant (512, 1.0f));
    EXPECT_EQ (slot.getEngine().getTypeCode(), 1);
    EXPECT_EQ (b.getMagnitude (0, 512), 0.0f);
    EXPECT_TRUE ((bool) data.stepData.slotTypeChanged[0]);

    // Building the engine is enough to release the waiting slot: the next block takes it without a
    // new selectCase.
    fx.prepareSuccessors();
    run (slot, b = constant (512, 1.0f));
    EXPECT_EQ (slot.getEngine().getTypeCode(), 21);

    // The retired engine goes at the next service off the audio thread; nothing is rebuilt.
    fx.prepareSuccessors();
    EXPECT_FALSE (slot.hasReadySuccessor());

    // A type outside 1..17 keeps the engine and fades it back in.
    selectCase (data, 0, 42);
    // No successor is prepared for this request. The blocks give time for the fade-out and for the
    // request to be dropped, which shows as a cleared flag with the engine of case 9 still in
    // place.
    for (int i = 0; i < 3; ++i)
        run (slot, b = constant (512, 1.0f));
    EXPECT_EQ (slot.getEngine().getTypeCode(), 21);
    EXPECT_FALSE ((bool) data.stepData.slotTypeChanged[0]);
}

TEST (StepFxSlots, SwitchesAmongAllCasesAndResetsNeverAllocate)
{
    MasterData data (nullptr);
    StepMode_StepFx fx (&data);
    fx.prepare (specAt (48000.0, 512));
    auto& slot = fx.getSlot (0);
    auto b = constant (512, 0.25f);

    // The extra round past 17 maps to case 1, so the step from the last case back to the first is
    // covered as well.
    for (int effectCase = 1; effectCase <= numCases + 1; ++effectCase)
    {
        const auto target = effectCase <= numCases ? effectCase : 1; // and back from 17
        selectCase (data, 0, target);
        // Building an engine may allocate, so it happens before counting starts; the counted part
        // holds just the work done on the audio thread.
        fx.prepareSuccessors();

        alloccount::start();
        // Four blocks take in the fade-out, the swap at the following block and the fade-in, so
        // each stage of a switch is counted.
        for (int i = 0; i < 4; ++i)
        {
            // The buffer is refilled in place because constant() would construct a new
            // AudioBuffer, and that allocation would be counted against the slot.
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (b.getWritePointer (c), 0.25f, 512);
            run (slot, b);
        }
        EXPECT_EQ (alloccount::stop(), 0u) << "case " << target;
        EXPECT_EQ (slot.getEngine().getTypeCode(), slotEngineTypeCode (target));
    }

    // A transport start after a tempo change resets every slot's engine on the audio thread.
    for (int effectCase = 1; effectCase <= numCases; ++effectCase)
    {
        selectCase (data, 0, effectCase);
        fx.prepareSuccessors();
        for (int i = 0; i < 3; ++i)
            run (slot, b);
        ASSERT_EQ (slot.getEngine().getTypeCode(), slotEngineTypeCode (effectCase));
        // Odd cases get 300 BPM and even ones 5, so the tempo jumps between a high and a low value
        // before each reset. Buffers whose length follows the tempo must cope with both without
        // allocating.
        data.tempo = effectCase % 2 == 0 ? 5.0f : 300.0f;
        alloccount::start();
        fx.reset();
        fx.resetModulation();
        run (slot, b);
        EXPECT_EQ (alloccount::stop(), 0u) << "reset of case " << effectCase;
    }
}

TEST (StepFxSlots, PlainAndBypassEnginesPassBlocksBitExact)
{
    MasterData data (nullptr);
    // A step that starts at sample 3 would begin a ramp in a gated engine. These two engines have
    // to ignore it, or samples from there on would differ.
    data.stepData.stepFxSlotStates[0].stepOn = true;
    data.stepData.stepFxSlotStates[0].sampleOffset = 3;
    juce::Random random (7);
    auto b = constant (300, 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 300; ++i)
            b.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    // Copying an AudioBuffer copies its samples, so this reference stays untouched while b is
    // processed in place.
    const auto original = b;

    ZvFxEngineBase plain (0, 0, &data);
    ZvBypassEngine bypass (0, 1, &data);
    // The same buffer passes through both engines in turn. The casts give both pointers one type,
    // which the braced list needs. ASSERT stops at the first difference, so the second engine
    // starts from verified input.
    for (auto* e : { static_cast<ZvFxEngineBase*> (&plain), static_cast<ZvFxEngineBase*> (&bypass) })
    {
        e->prepare (specAt (48000.0));
        run (*e, b);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 300; ++i)
                ASSERT_EQ (b.getSample (c, i), original.getSample (c, i));
    }
}

TEST (StepFxSlots, GatingRampsFromTheSlotOffset)
{
    MasterData data (nullptr);
    // Slot 1 is used here, matching the engine's first constructor argument; with another index
    // the engine would not see these changes.
    auto& state = data.stepData.stepFxSlotStates[1];
    DryOnlyEngine engine (1, 99, &data);
    juce::AudioBuffer<float> scratch (2, 512);
    // The second block is where the dry copy can survive block.clear(). The first is left empty
    // because this engine has no use for it.
    engine.setScratchBlocks ({}, juce::dsp::AudioBlock<float> (scratch));
    engine.prepare (specAt (48000.0));

    // A fresh engine has both gains at 0: an off slot fades the dry signal in over 24 samples.
    auto b = constant (100, 1.0f);
    run (engine, b);
    // The 24 samples are 0.5 ms at 48 kHz. As in the slot fade, the first sample is one step up
    // (1/24) and the last, index 23, is exactly 1.
    EXPECT_NEAR (b.getSample (0, 0), 1.0f / 24.0f, 1.0e-6f);
    EXPECT_FLOAT_EQ (b.getSample (1, 23), 1.0f);

    // The slot turns on at sample 40: the dry path falls to 0 over 24 samples from there.
    state.stepOn = true;
    state.sampleOffset = 40;
    run (engine, b = constant (100, 1.0f));
    // Sample 39 is still untouched and sample 40 is the first one lowered, to 23/24. The 24th step
    // falls on index 40 + 23 = 63, where a rounding residue is tolerated; the next block has to be
    // exactly 0.
    EXPECT_FLOAT_EQ (b.getSample (0, 39), 1.0f);
    EXPECT_NEAR (b.getSample (0, 40), 23.0f / 24.0f, 1.0e-6f);
    EXPECT_NEAR (b.getSample (1, 63), 0.0f, 1.0e-6f);

    // An unchanged state starts no ramp; an offset beyond the block starts at n - 2.
    state.sampleOffset = -1;
    run (engine, b = constant (100, 1.0f));
    EXPECT_EQ (b.getMagnitude (0, 100), 0.0f);
    state.stepOn = false;
    // With n = 100 the late start is pulled back to index 98, so 97 is still silent and 98 carries
    // the first step of 1/24.
    state.sampleOffset = 5000;
    run (engine, b = constant (100, 1.0f));
    EXPECT_EQ (b.getSample (0, 97), 0.0f);
    EXPECT_NEAR (b.getSample (0, 98), 1.0f / 24.0f, 1.0e-6f);
}

TEST (StepFxSlots, ClockMarksOnlyTheBlocksWhereALaneStepBegins)
{
    clocktest::Rig rig (48000.0, 120.0, 512);
    // Alternating switches make the slot change state at each step, beginning with on at step 0.
    for (int s = 0; s < 16; ++s)
        rig.data->stepData.stepFxSettings[0][0].stepSwitches[s] = s % 2 == 0;
    rig.prepare();
    rig.engine->resetEngines();

    // 1/16 at 120 BPM: a step every 6000 samples; blocks of 500 samples.
    std::vector<clocktest::Hit> hits;
    int starts = 0, quiet = 0;
    // At 120 BPM and 48 kHz this is 24000 samples, so the 48 blocks of 500 cover one beat, or four
    // 1/16 steps.
    const auto spb = rig.samplesPerBeat();
    for (int b = 0; b < 48; ++b)
    {
        rig.block ((double) b * 500.0 / spb, 500, b * 500, hits);
        const int offset = rig.data->stepData.stepFxSlotStates[0].sampleOffset;
        // A block counts as a step start if its first sample lies on a multiple of 6000 or a
        // multiple falls inside it. As 500 divides 6000, the starts are blocks 0, 12, 24 and 36;
        // the other 44 are quiet.
        const bool begins = b == 0 || (b * 500) / 6000 != ((b + 1) * 500 - 1) / 6000 || (b * 500) % 6000 == 0;
        if (begins)
        {
            ++starts;
            EXPECT_GE (offset, 0) << "block " << b;
        }
        else
        {
            ++quiet;
            EXPECT_EQ (offset, -1) << "block " << b;
        }
    }
    EXPECT_GT (starts, 2);
    EXPECT_GT (quiet, 20);
}

//==================================================================================================
namespace step_fx_slot_tests
{
    /** One slot engine of a case, prepared with its scratch blocks, on slot 0, pattern 0. */
    struct EngineRig
    {
        // data has to stay the first member: row and state are references into it, and the engine
        // keeps working with its address. Members are destroyed in reverse order, so it also
        // outlives the engine.
        MasterData data { nullptr };
        std::unique_ptr<ZvFxEngineBase> engine;
        juce::AudioBuffer<float> scratch[3];
        StepFxSettingsRow& row = data.stepData.stepFxSettings[0][0];
        StepFxSlotState& state = data.stepData.stepFxSlotStates[0];

        // Tempo and pattern are set before the engine is created and prepared, because some
        // engines size their ranges from the tempo at that moment. The scratch buffers get their
        // size before views of them are handed over.
        EngineRig (int effectCase, double rate, int maxBlock = 512, float bpm = 120.0f)
        {
            data.tempo = bpm;
            data.beatLength = 1.0f / bpm;
            data.stepData.playingPattern = 0;
            engine = createSlotEngine (effectCase, 0, &data);
            for (auto& s : scratch)
                s.setSize (2, maxBlock);
            engine->prepare (specAt (rate, maxBlock));
            engine->setScratchBlocks (juce::dsp::AudioBlock<float> (scratch[0]), juce::dsp::AudioBlock<float> (scratch[1]));
            engine->setCoreScratchBlock (juce::dsp::AudioBlock<float> (scratch[2]));
        }

        template <typename Engine>
        Engine& as()
        {
            // A cast to the wrong reference type throws std::bad_cast, so a mismatch between case
            // number and engine class fails the test at once.
            return dynamic_cast<Engine&> (*engine);
        }

        /** The slot turns on (or off) at the first sample of the next block. */
        void setOn (bool on)
        {
            state.stepOn = on;
            state.sampleOffset = 0;
        }

        void process (juce::AudioBuffer<float>& b)
        {
            run (*engine, b);
            // Without this the offset of 0 left by setOn would announce a new step in each block,
            // and engines that restart on a step would never run on.
            state.sampleOffset = -1; // no new step in the blocks that follow
        }
    };

    // start is the index of the first sample in the whole signal. Passing k * blockSize keeps the
    // phase continuous across blocks; restarting at 0 would add clicks that disturb level
    // measurements.
    static juce::AudioBuffer<float> sine (int n, double hz, double rate, float level = 0.5f, int start = 0)
    {
        juce::AudioBuffer<float> b (2, n);
        for (int i = 0; i < n; ++i)
        {
            const auto v = level * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) (start + i) / rate);
            b.setSample (0, i, v);
            b.setSample (1, i, v);
        }
        return b;
    }

    using dsptest::allFinite;
    using dsptest::toneLevel;
}

TEST (StepFxSlots, TheFilterSlotsRampsStartAtTheLastSampleAtTheLatest)
{
    // A fresh filter engine turned on within a 100-sample block: nothing sounds before its
    // ramps start. An offset beyond the block starts them at n - 1 (n - 2 for the other slots).
    auto render = [] (int offset)
    {
        // Each call builds a new rig, so no ramp or filter state carries over from one offset to
        // the next.
        EngineRig rig (7, 48000.0);
        rig.state.stepOn = true;
        rig.state.sampleOffset = offset;
        auto b = sine (100, 1000.0, 48000.0);
        run (*rig.engine, b);
        return b;
    };

    const auto beyond = render (5000), last = render (99);
    for (int c = 0; c < 2; ++c)
    {
        // The range covers samples 0 to 98. The input at 99 is not near a zero crossing (99/48 =
        // 2.0625 cycles, about 0.19), so a non-zero output there shows that the ramp has started.
        EXPECT_EQ (beyond.getMagnitude (c, 0, 99), 0.0f);
        EXPECT_NE (beyond.getSample (c, 99), 0.0f);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ (beyond.getSample (c, i), last.getSample (c, i)) << i;
    }
    // An offset inside the block is taken as it is: 98 sounds at 98 and is not moved to the last
    // sample.
    EXPECT_NE (render (98).getSample (0, 98), 0.0f);
}

TEST (SlotEngines, AnySettingsRowAtAnyRateAndBlockSizeStaysFinite)
{
    juce::Random random (19);
    for (const auto rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
        for (const auto blockSize : { 1, 37, 4096 })
            for (int effectCase = 2; effectCase <= numCases; ++effectCase)
            {
                EngineRig rig (effectCase, rate, blockSize, 5.0f + random.nextFloat() * 300.0f);
                auto b = constant (blockSize, 0.0f);
                // About 8192 samples per combination: 8192 blocks of 1 or 221 blocks of 37. For
                // 4096 the quotient is 2, raised to 4 so that the settings change a second time at
                // k = 3.
                const auto blocks = juce::jmax (4, 8192 / blockSize);
                for (int k = 0; k < blocks; ++k)
                {
                    if (k % 3 == 0)
                    {
                        // Out-of-range settings too: -2 .. 3, flags at random.
                        for (auto& p : rig.row.params)
                            p = random.nextFloat() * 5.0f - 2.0f;
                        rig.row.paramK = random.nextFloat() * 5.0f - 2.0f;
                        for (auto& f : rig.row.flags)
                            f = random.nextBool();
                        rig.setOn (random.nextBool());
                        // This must follow setOn, which sets the offset to 0. The end of a
                        // juce::Range is excluded, so the values run from -1 (no step) to
                        // blockSize + 7, past the end of the block.
                        rig.state.sampleOffset = random.nextInt ({ -1, blockSize + 8 });
                        // Values run from -3 to 39, so negative pattern numbers are tried too. The
                        // random row belongs to pattern 0.
                        rig.data.stepData.playingPattern = random.nextInt ({ -3, 40 });
                    }
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < blockSize; ++i)
                            b.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
                    rig.process (b);
                    ASSERT_TRUE (allFinite (b)) << "case " << effectCase << " at " << rate << " Hz, blocks of " << blockSize;
                }
            }
}

TEST (SlotEngines, TremPanSyncedToAWholeNoteRunsAtHalfAHertz)
{
    // "1/1" (0.24) at 120 BPM: one cycle per bar, 0.5 Hz; depth 1, gain 0 dB, no stereo offset.
    const double rate = 48000.0;
    EngineRig rig (6, rate, 480);
    rig.row.flags[0] = true;
    rig.row.params[0] = 0.24f;
    rig.row.params[1] = 1.0f;
    rig.row.params[2] = 0.0f;
    rig.row.params[3] = 0.5f;
    rig.setOn (true);
    EXPECT_NEAR (ZvTrePanEngine::noteDivisionRateHz (6, 120.0f), 0.5f, 1.0e-6f);
    EXPECT_NEAR (ZvTrePanEngine::noteDivisionRateHz (25, 120.0f), 48.0f, 1.0e-3f);

    // The envelope of a constant input: its minima lie one period apart.
    std::vector<float> envelope;
    for (int k = 0; k < 600; ++k) // 6 s
    {
        auto b = constant (480, 1.0f);
        rig.process (b);
        // One sample from the middle of each 480-sample block gives an envelope with a point every
        // 10 ms.
        envelope.push_back (b.getSample (0, 240));
    }
    std::vector<int> minima;
    // The first blocks are skipped to leave out the slot's opening ramp. The comparison is strict
    // on the left and loose on the right, so a flat bottom such as 0.3, 0.1, 0.1, 0.3 counts once.
    for (size_t k = 5; k + 1 < envelope.size(); ++k)
        if (envelope[k] < envelope[k - 1] && envelope[k] <= envelope[k + 1] && envelope[k] < 0.2f)
            minima.push_back ((int) k);
    // A hard stop is needed here: with one minimum the division below would be by zero, and with
    // none front() and back() would be undefined.
    ASSERT_GE (minima.size(), 2u);
    // The mean distance in blocks times 10 ms: minima 200 blocks apart give 2 s, hence 0.5 Hz.
    const auto periodSeconds = (double) (minima.back() - minima.front()) / (double) (minima.size() - 1) * 480.0 / rate;
    EXPECT_NEAR (1.0 / periodSeconds, 0.5, 0.01);
}

TEST (SlotEngines, VowelGlideHalvesInThirtyMilliseconds)
{
    const double rate = 48000.0;
    EngineRig rig (8, rate, 32);
    rig.row.params[0] = 0.0f; // vowel 0, man: F1 730 Hz
    rig.row.params[1] = 0.0f;
    rig.row.params[2] = 0.5f; // "Smooth" 0.5
    EXPECT_FLOAT_EQ (ZvVowelEngine::glideSeconds (0.5f), 0.03f);
    EXPECT_NEAR (ZvVowelEngine::glideSeconds (1.0f), 0.6f, 1.0e-6f);
    auto& vowel = rig.as<ZvVowelEngine>();
    EXPECT_NEAR (vowel.getBandQ (0), 11.504f, 0.01f);

    // Each band glides up from 0 Hz: half way after about 30 ms.
    int blocks = 0;
    // The limit of 1000 blocks ends the loop if the glide never reaches 365 Hz, half of 730; the
    // check below then fails. 30 ms is 45 blocks of 32 samples, and the tolerance of 1.5 ms is a
    // little over two blocks.
    for (; blocks < 1000 && vowel.getBandFrequency (0) < 365.0f; ++blocks)
    {
        auto b = constant (32, 0.1f);
        rig.process (b);
    }
    EXPECT_NEAR ((double) blocks * 32.0 / rate, 0.03, 0.0015);
}

TEST (SlotEngines, FilterMorphWeightsAndCutoffRange)
{
    ZvSvfEngine::SpreadSvfFilter f;
    struct Case
    {
        float morph, lp, bp, hp;
    };
    // The weights add up to 1 at each point: low-pass fades into band-pass over the lower half of
    // the range, and band-pass into high-pass over the upper half.
    for (const auto& c : { Case { 0.0f, 1, 0, 0 }, Case { 0.25f, 0.5f, 0.5f, 0 }, Case { 0.5f, 0, 1, 0 }, Case { 0.75f, 0, 0.5f, 0.5f },
                           Case { 1.0f, 0, 0, 1 } })
    {
        f.setMode (c.morph);
        EXPECT_FLOAT_EQ (f.lowpassGain, c.lp) << c.morph;
        EXPECT_FLOAT_EQ (f.bandpassGain, c.bp) << c.morph;
        EXPECT_FLOAT_EQ (f.highpassGain, c.hp) << c.morph;
    }

    EngineRig at48 (7, 48000.0), at44 (7, 44100.0), at22 (7, 22050.0);
    // The top cutoff is the lower of 22000 Hz and 0.49 x rate. At 48 kHz the latter is 23520, so
    // 22000 applies; at 44.1 kHz it is 21609.
    EXPECT_NEAR (at48.as<ZvSvfEngine>().cutoffAt (1.0f), 22000.0f, 1.0f);
    EXPECT_NEAR (at44.as<ZvSvfEngine>().cutoffAt (1.0f), 21609.0f, 1.0f);
    EXPECT_NEAR (at48.as<ZvSvfEngine>().cutoffAt (0.0f), 20.0f, 0.01f);

    // Full cutoff and resonance at 22.05 kHz: the table's 8 kHz floor lies above 0.49 x rate.
    at22.row.params[0] = 1.0f;
    at22.row.params[1] = 1.0f;
    at22.setOn (true);
    for (int k = 0; k < 50; ++k)
    {
        auto b = sine (512, 3000.0, 22050.0, 0.5f, k * 512);
        at22.process (b);
        ASSERT_TRUE (allFinite (b));
        // The bound is loose on purpose for an input of 0.5: full resonance may boost the tone,
        // but a filter that runs away would soon pass 100.
        ASSERT_LT (b.getMagnitude (0, 512), 100.0f);
    }
}

TEST (SlotEngines, ReverbMixAndFixedCorners)
{
    EngineRig rig (14, 48000.0);
    rig.row.paramK = 0.5f;
    auto b = constant (512, 0.0f);
    // paramK is set after the rig has prepared the engine, so one silent block is processed before
    // the mix is read.
    rig.process (b);
    auto& reverb = rig.as<ZvReverbEngine>();
    EXPECT_NEAR (reverb.getWetProportion(), 0.2333f, 0.0001f);
    EXPECT_FLOAT_EQ (reverb.getLowPassCutoff(), 12000.0f);

    EngineRig low (14, 22050.0);
    // 0.49 x 22050 is 10804.5 Hz, below the usual 12 kHz corner, so the corner has to come down.
    // No block is processed: the limit must hold right after prepare.
    EXPECT_LE (low.as<ZvReverbEngine>().getLowPassCutoff(), 0.49f * 22050.0f);
}

TEST (SlotEngines, RingModulatorTurnsOneKilohertzIntoTwoSidebands)
{
    const double rate = 48000.0;
    EngineRig rig (12, rate, 1024);
    rig.row.params[0] = 0.5f; // 115.15 Hz
    rig.row.params[1] = 0.5f; // no fine offset
    rig.row.params[2] = 0.5f; // 0 dB
    rig.row.paramK = 1.0f;    // wet only
    rig.setOn (true);
    EXPECT_NEAR (rig.as<ZvRingModEngine>().carrierHz (0.5f, 0.5f), 115.15f, 0.1f);

    juce::AudioBuffer<float> out (2, 48000);
    for (int k = 0; k < 60; ++k)
    {
        auto b = sine (1024, 1000.0, rate, 0.5f, k * 1024);
        rig.process (b);
        // The first 13 blocks, about 0.28 s, are dropped to let the engine settle. The other 47
        // fill one second: 46 whole blocks make 47104 samples, and jmin cuts the last one to the
        // 896 that remain.
        if (k >= 13)
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, (k - 13) * 1024, b, c, 0, juce::jmin (1024, 48000 - (k - 13) * 1024));
    }
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto upper = toneLevel (out, ch, 1115.15, rate), lower = toneLevel (out, ch, 884.85, rate);
        const auto centre = toneLevel (out, ch, 1000.0, rate);
        // Multiplying a sine of amplitude 0.5 by a carrier of amplitude 1 gives the sum and
        // difference frequencies at half the amplitude each, 0.25. The original 1 kHz tone should
        // vanish.
        EXPECT_NEAR (upper, 0.25, 0.03) << ch;
        EXPECT_NEAR (lower, 0.25, 0.03) << ch;
        EXPECT_LT (centre, 0.005) << ch;
    }
}

TEST (SlotEngines, ReverseAndRepeatCaptureAtLeast1024Samples)
{
    for (const auto effectCase : { 16, 17 })
    {
        EngineRig rig (effectCase, 48000.0, 256);
        rig.row.params[0] = 0.0f; // free length 0.005 s: 240 samples, raised to 1024
        rig.row.params[1] = 0.5f; // speed 1
        rig.row.params[2] = 0.5f; // level 1
        rig.row.params[3] = 0.5f;
        rig.row.paramK = 1.0f;
        rig.setOn (true);
        auto& engine = rig.as<ZvSegmentEngine>();
        EXPECT_FLOAT_EQ (engine.getMaxSegmentSeconds(), 5.0f);

        double level = 0.0;
        for (int k = 0; k < 40; ++k)
        {
            auto b = sine (256, 300.0, 48000.0, 0.5f, k * 256);
            rig.process (b);
            // A segment of 1024 samples spans four blocks. Measuring after block 20 leaves the
            // first capture well behind, so the level comes from the running effect.
            if (k > 20)
                level = juce::jmax (level, (double) b.getMagnitude (0, 256));
        }
        EXPECT_EQ (engine.getSegmentSamples (0), 1024) << effectCase;
        EXPECT_TRUE (engine.isPlaying (0)) << "no re-arm in blocks without a step start";
        EXPECT_GT (level, 0.05) << effectCase;
    }
}

TEST (SlotEngines, TapeStopRunsToSilenceWithoutRestarting)
{
    const double rate = 48000.0;
    EngineRig rig (15, rate, 480);
    rig.row.flags[0] = true; // a 1/64 note: 31.25 ms at 120 BPM
    rig.setOn (true);
    auto b = constant (480, 0.5f);
    rig.process (b);
    auto& stop = rig.as<ZvTapeStopEngine>();
    // A beat lasts 0.5 s at 120 BPM, and a 1/64 note is a sixteenth of it: 0.03125 s, or 1500
    // samples, a little over three blocks.
    EXPECT_NEAR (stop.getStopSeconds(), 0.03125f, 1.0e-5f);
    for (int k = 0; k < 40; ++k)
    {
        // The blocks run far beyond the stop's 1500 samples with fresh input at 0.5. The engine
        // has to remain active after the stop has ended, so that it holds the silence and does not
        // let the input through.
        rig.process (b = constant (480, 0.5f));
        EXPECT_TRUE (stop.isActive()) << "block " << k;
    }
    EXPECT_LT (b.getMagnitude (0, 480), 1.0e-3f) << "silent at the end of the stop";
}

TEST (SlotEngines, KnobMapsOfTheCores)
{
    struct ModeCase
    {
        float v;
        int type;
    };
    for (const auto& c : { ModeCase { 0.3f, 0 }, ModeCase { 0.5f, 1 }, ModeCase { 1.0f, 2 }, ModeCase { 1.5f, 2 }, ModeCase { -1.0f, 0 } })
        EXPECT_EQ (ZvLofiEngine::modeOf (c.v), c.type) << c.v;

    EXPECT_FLOAT_EQ (ZvWavefolderEngine::fold (0.7f), 0.7f);
    // Values beyond 1 are mirrored back: 1.5 becomes 2 - 1.5 = 0.5, and 3 becomes 2 - 3 = -1.
    // Inside the range the input passes unchanged.
    EXPECT_NEAR (ZvWavefolderEngine::fold (1.5f), 0.5f, 1.0e-6f);
    EXPECT_NEAR (ZvWavefolderEngine::fold (-1.5f), -0.5f, 1.0e-6f);
    EXPECT_NEAR (ZvWavefolderEngine::fold (3.0f), -1.0f, 1.0e-6f);

    // The comparison is exact because centred knobs must leave no residual shift. The second
    // argument is the fine knob: a quarter turn below its centre takes off 50 Hz.
    EXPECT_EQ (ZvFreqShifterEngine::shiftHz (0.5f, 0.5f), 0.0f);
    EXPECT_EQ (ZvFreqShifterEngine::shiftHz (0.5f, 0.25f), -50.0f);
    EXPECT_NEAR (ZvFreqShifterEngine::shiftHz (1.0f, 0.5f), 1000.1f * 0.99896f + 1.0f, 0.05f);

    EXPECT_NEAR (ZvDualCombEngine::delaySeconds (0.5f, false), 0.0072f, 0.0001f);
    EXPECT_NEAR (ZvDualCombEngine::delaySeconds (0.5f, true), 0.0556f, 0.0002f);
    EXPECT_NEAR (ZvFlangerEngine::rateHz (0.5f), 1.14f, 0.01f);

    // The sample delay's range follows the tempo of the last prepare or reset.
    EngineRig delay (2, 48000.0);
    // 4.5 s is nine beats at 120 BPM. After the change to 3 BPM the expected 108 s is nine beats
    // at 5 BPM, not the 180 s that 3 BPM would give.
    EXPECT_FLOAT_EQ (delay.as<ZvSmpDlEngine>().getMaxDelaySeconds(), 4.5f);
    delay.data.tempo = 3.0f;
    delay.engine->reset();
    EXPECT_FLOAT_EQ (delay.as<ZvSmpDlEngine>().getMaxDelaySeconds(), 108.0f);

    EngineRig wave (10, 48000.0);
    wave.row.params[0] = 0.5f;
    auto b = constant (64, 0.0f);
    // The knob is set after prepare, so a silent block is processed before the drive target is
    // read.
    wave.process (b);
    EXPECT_NEAR (wave.as<ZvWavefolderEngine>().getDriveTarget(), 4.66f, 0.01f);

    EngineRig pulse (11, 22050.0);
    EXPECT_LE (pulse.as<ZvPulseModEngine>().getLowPassCutoff(), 0.49f * 22050.0f);
}

} // namespace test_step_fx_slots

/*
 * Checks how MasterData turns a parameter identifier and a float into a write to one field of its
 * model. Most tests call hostParameterChanged and then read the field directly, or compare byte
 * snapshots to prove that nothing moved. Others cover the state around a write: suspended sync,
 * the current pattern that receives it, the flags it raises, and timer starts requested off the
 * message thread, which wait for dispatchDeferredStarts. The last test covers PropertyId, a reader
 * for identifier text that answers out-of-range positions with NUL and absent numbers with -1.
 */
#include "ModelTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace test_parameter_decoder
{

using modeltest::BoundBlock;

namespace
{
    // read returns a float whatever the field's type, so flags, integers and floats share one
    // comparison; a flag reads as 0 or 1.
    struct DecoderCase
    {
        const char* id;
        float value;
        std::function<float (MasterData&)> read;
        float expected;
    };

    // The first index is the unit, the second the pattern. The reference points into d and follows
    // the pattern that is current at the time of the call.
    StepPatternRecord& unitA (MasterData& d)
    {
        return d.stepData.stepSampler.record (0, d.stepData.getCurrentPattern());
    }

    /** A snapshot of the plain bytes of every record an identifier could reach. */
    std::vector<char> snapshot (MasterData& d)
    {
        // Bytes are compared rather than values, so even a change from 0.0 to -0.0 shows. Compare
        // only snapshots of the same object, because padding bytes may differ between two equal
        // objects.
        std::vector<char> bytes;
        auto add = [&bytes] (const void* p, size_t n)
        {
            auto* c = static_cast<const char*> (p);
            bytes.insert (bytes.end(), c, c + n);
        };

        for (auto& unitRecords : d.stepData.stepSampler.records)
            for (auto& r : unitRecords)
            {
                // The cast and the size of the base type limit the copy to the base part. A field
                // added to a derived type goes unnoticed here until it gets its own add call.
                add (static_cast<const StepPatternValues*> (&r), sizeof (StepPatternValues));
                add (static_cast<const SamplerFxSettings*> (&r.unitFx), sizeof (SamplerFxSettings));
                add (&r.unitFx.order, sizeof (r.unitFx.order));
            }

        auto& sd = d.stepData;
        // sizeof covers the whole table only while these members are true arrays; for a pointer or
        // a vector it would measure just the handle.
        add (sd.stepFxSettings, sizeof (sd.stepFxSettings));
        add (sd.stepFxClocks, sizeof (sd.stepFxClocks));
        add (sd.stepFxSlotTypes, sizeof (sd.stepFxSlotTypes));
        add (sd.sendFx, sizeof (sd.sendFx));
        add (sd.chainPatterns, sizeof (sd.chainPatterns));
        add (sd.chainRepeats, sizeof (sd.chainRepeats));
        add (sd.stepSampler.lockFlags, sizeof (sd.stepSampler.lockFlags));
        add (&sd.bank, sizeof (int));
        add (&sd.slot, sizeof (int));
        add (&sd.clockSpeed, sizeof (int));
        add (d.gridSendFx, sizeof (d.gridSendFx));

        for (auto& t : d.gridTracks)
        {
            // This reads two floats starting at rangeLow, so it relies on the next member being a
            // float that follows directly.
            add (&t.rangeLow, sizeof (float) * 2);
            add (t.lfo, sizeof (t.lfo));
            add (t.sampleAndHold, sizeof (t.sampleAndHold));
            add (t.envelope, sizeof (t.envelope));
            add (static_cast<const SamplerFxSettings*> (&t.trackFx), sizeof (SamplerFxSettings));
            add (&t.soundE, sizeof (ModulatedValue));
        }

        auto& g = d.gridData;
        for (auto& p : g.patterns)
        {
            add (p.stepFlags, sizeof (p.stepFlags));
            add (p.velocity, sizeof (p.velocity));
            add (p.selectorX, sizeof (p.selectorX));
            add (p.lastStep, sizeof (p.lastStep));
            add (p.mute, sizeof (p.mute));
            add (&p.soloTrack, sizeof (int));
        }

        add (&g.bank, sizeof (int));
        add (g.slots, sizeof (g.slots));
        add (&g.currentPattern, sizeof (int));
        add (g.chainSteps, sizeof (g.chainSteps));
        add (g.chainRepeats, sizeof (g.chainRepeats));

        // masterVolume is read through load() into a plain float first, so the snapshot holds its
        // value and not the bytes of its wrapper.
        const float volume = d.masterVolume.load();
        add (&volume, sizeof (float));
        return bytes;
    }
}

TEST (ParameterDecoder, WritesTheFieldEachIdentifierNames)
{
    // Two-digit suffixes count from 10 and three-digit steps from 100: W_s25 reaches index 15 and
    // B_B_B_103_a reaches step 3 of unit 1. Chain patterns are stored one lower than sent, so 0
    // becomes -1. Integer fields drop the fraction, 3.9 giving 3. Switches do not share one
    // threshold: 0.3 turns a clock's unit flag on but leaves a step switch off. The value lane
    // clamps its step, so a30 lands on 15 and a05 on 0. Letters are not plain offsets everywhere:
    // J_Q_a addresses unit 4.
    const std::vector<DecoderCase> cases {
        { "Z_d", 0.25f, [] (MasterData& d) { return d.masterVolume.load(); }, 0.25f },
        { "W_s10", 0.0f, [] (MasterData& d) { return (float) d.stepData.chainPatterns[0]; }, -1.0f },
        { "W_s25", 32.0f, [] (MasterData& d) { return (float) d.stepData.chainPatterns[15]; }, 31.0f },
        { "W_t12", 3.9f, [] (MasterData& d) { return (float) d.stepData.chainRepeats[2]; }, 3.0f },
        { "W_r", 7.0f, [] (MasterData& d) { return (float) d.stepData.chainerStepSize; }, 7.0f },
        { "B_H_A_v", 0.3f, [] (MasterData& d) { return (float) d.stepData.stepFxClocks[0].unitFlags[0]; }, 1.0f },
        { "B_H_C_v", 0.0f, [] (MasterData& d) { return (float) d.stepData.stepFxClocks[0].unitFlags[2]; }, 0.0f },
        { "B_C_A_S_a10", 0.3f, [] (MasterData& d) { return (float) unitA (d).stepSwitches[0]; }, 0.0f },
        { "B_C_A_A_a30", 0.4f, [] (MasterData& d) { return unitA (d).laneRows[1].getValue (15); }, 0.4f },
        { "B_C_A_A_a05", 0.2f, [] (MasterData& d) { return unitA (d).laneRows[1].getValue (0); }, 0.2f },
        { "B_C_A_E_a12", 3.7f, [] (MasterData& d) { return (float) unitA (d).laneRows[5].getIntValue (2); }, 3.0f },
        { "B_C_A_C_b11", 2.0f, [] (MasterData& d) { return (float) unitA (d).laneRows[3].getSecondValue (1); }, 2.0f },
        { "B_C_A_A_y", 1.0f, [] (MasterData& d) { return (float) unitA (d).laneRows[1].laneOn; }, 1.0f },
        { "B_C_A_A_q", 1.0f, [] (MasterData& d) { return (float) unitA (d).laneRows[1].laneOn; }, 1.0f },
        { "B_C_A_D_q", 1.0f, [] (MasterData& d) { return (float) unitA (d).laneRows[4].laneOn; }, 0.0f },
        { "B_C_A_E_y", 1.0f, [] (MasterData& d) { return (float) unitA (d).laneRows[5].laneOn; }, 1.0f },
        { "B_C_A_C_h", 0.3f, [] (MasterData& d) { return unitA (d).reverseAmount; }, 0.3f },
        { "B_C_C_A_h", 0.3f, [] (MasterData& d) { return d.stepData.stepSampler.record (2, 0).ampLevel; }, 0.3f },
        { "B_C_A_H_k", 2.0f, [] (MasterData& d) { return (float) unitA (d).filterKind; }, 2.0f },
        { "B_C_A_Q_c", 7.0f, [] (MasterData& d) { return (float) unitA (d).lastStep; }, 7.0f },
        { "B_C_A_Q_f", 0.0f, [] (MasterData& d) { return (float) unitA (d).mono; }, 0.0f },
        { "B_B_B_103_a", 0.6f, [] (MasterData& d) { return d.stepData.stepSampler.record (1, 0).steps[3].load().valueA; }, 0.6f },
        { "B_C_A_R_B_c0", 0.9f, [] (MasterData& d) { return unitA (d).unitFx.comp[1].baseValue; }, 0.9f },
        { "B_C_A_R_C_h", 3.0f, [] (MasterData& d) { return (float) unitA (d).unitFx.lofiInt; }, 3.0f },
        { "B_C_A_R_A_a", 1.0f, [] (MasterData& d) { return (float) unitA (d).unitFx.tiltOn; }, 1.0f },
        { "B_C_N_b", 3.0f, [] (MasterData& d) { return (float) d.stepData.stepFxSlotTypes[1]; }, 3.0f },
        { "B_C_O_h", 0.8f, [] (MasterData& d) { return d.stepData.stepFxSettings[2][0].params[1]; }, 0.8f },
        { "B_C_P_l14", 1.0f, [] (MasterData& d) { return (float) d.stepData.stepFxSettings[3][0].stepSwitches[4]; }, 1.0f },
        { "B_G_a11", 1.0f, [] (MasterData& d) { return (float) d.stepData.stepSampler.lockFlags[1]; }, 1.0f },
        { "B_I_a", 9.0f, [] (MasterData& d) { return (float) d.stepData.stepFxClocks[0].lastStep; }, 9.0f },
        { "B_Z_c", 2.0f, [] (MasterData& d) { return (float) d.stepData.clockSpeed; }, 2.0f },
        { "J_A_a", 0.5f, [] (MasterData& d) { return unitA (d).trackVolume; }, 0.5f },
        { "J_Q_a", 0.4f, [] (MasterData& d) { return d.stepData.stepSampler.record (4, 0).trackVolume; }, 0.4f },
        { "F_C_i", 0.2f, [] (MasterData& d) { return d.stepData.sendFx[0].delayFeedback; }, 0.2f },
        { "F_D_d", 0.9f, [] (MasterData& d) { return d.stepData.sendFx[0].reverbDecay; }, 0.9f },
        { "F_A_g", 8.0f, [] (MasterData& d) { return (float) d.gridSendFx[0].delaySyncTime; }, 8.0f },
        { "I_B_b", 0.1f, [] (MasterData& d) { return d.stepData.masterChain.compThreshold; }, 0.1f },
        { "I_A_e", 0.2f, [] (MasterData& d) { return d.stepData.masterChain.eqLowFreq; }, 0.2f },
        { "H_C_b", 2.0f, [] (MasterData& d) { return (float) d.gridMasterChain.clipType; }, 2.0f },
        { "A_B_c", 1.0f, [] (MasterData& d) { return (float) d.gridData.patterns[0].mute[1]; }, 1.0f },
        { "A_C_h1", 3.0f, [] (MasterData& d) { return (float) d.gridTracks[2].soundH.source1; }, 3.0f },
        { "A_C_s", 2.0f, [] (MasterData& d) { return (float) d.gridTracks[2].chokeGroup; }, 2.0f },
        { "G_D_C_j", 4.0f, [] (MasterData& d) { return (float) d.gridTracks[3].lfo[1].j; }, 4.0f },
        { "G_D_H_d", 0.1f, [] (MasterData& d) { return d.gridTracks[3].envelope[0].d; }, 0.1f },
        { "X_A_C_b", 2.0f, [] (MasterData& d) { return (float) d.gridTracks[0].trackFx.lofiInt; }, 2.0f },
        { "X_A_C_c0", 0.3f, [] (MasterData& d) { return d.gridTracks[0].trackFx.lofi[4].baseValue; }, 0.3f },
        { "X_A_E_b0", 0.6f, [] (MasterData& d) { return d.gridTracks[0].trackFx.blockE[1].baseValue; }, 0.6f },
    };

    for (const auto& c : cases)
    {
        // A fresh object for each row keeps an earlier write from satisfying a later one. A row
        // only proves a write if its expected value differs from the default.
        auto d = std::make_unique<MasterData> (nullptr);
        d->hostParameterChanged (c.id, c.value);
        EXPECT_FLOAT_EQ (c.read (*d), c.expected) << c.id;
    }
}

TEST (ParameterDecoder, IdentifiersThatAddressNothingChangeNothing)
{
    // The range rows sit just outside the limits: steps 09 and 26 around 10 to 25, and 99 and 116
    // around 100 to 115. '@' is the character before 'A', so it would give index -1, and a
    // lower-case 'a' would land 32 past 'A'. Cut-off identifiers test reads beyond the text, and
    // the two Y_k rows carry the values 9 and -1.
    const std::vector<std::pair<const char*, float>> cases {
        { "F_C_a", 0.0f },
        { "F_D_a", 1.0f },
        { "Z_a", 3.0f },
        { "Z_e", 1.0f },
        { "Z_m", 1.0f },
        { "V_a", 1.0f },
        { "", 1.0f },
        { "B", 1.0f },
        { "B_", 1.0f },
        { "B_C", 1.0f },
        { "W", 1.0f },
        { "B_D_a12", 1.0f },
        { "B_H_A_w", 1.0f },
        { "B_C_A_Z_b", 1.0f },
        { "B_Z_e", 1.0f },
        // units, tracks, slots and steps outside their ranges
        { "B_C_F_Q_c", 3.0f },
        { "B_C_a_Q_c", 3.0f },
        { "B_B_F_100_a", 0.5f },
        { "B_B_A_116_a", 0.5f },
        { "B_B_A_99_a", 0.5f },
        { "B_C_A_S_a26", 0.0f },
        { "B_C_A_S_a09", 0.0f },
        { "B_C_A_S_a", 0.0f },
        { "B_G_a26", 1.0f },
        { "B_G_a", 1.0f },
        { "B_H_F_v", 0.0f },
        { "B_C_Q_l10", 1.0f },
        { "B_C_M_l26", 1.0f },
        { "B_C_Q_b", 2.0f },
        { "W_s26", 5.0f },
        { "W_t09", 5.0f },
        { "W_s", 5.0f },
        { "A_Q_a", 3.0f },
        { "A_@_a", 3.0f },
        { "G_Q_B_a", 1.0f },
        { "X_Q_A_a", 1.0f },
        { "A_B_e7", 0.3f },
        { "B_C_A_R_A_b", 0.1f },
        { "B_C_A_R_A_b9", 0.1f },
        { "Y_Z_A_99", 1.0f },
        { "Y_Z_A_09", 1.0f },
        { "Y_M_Q_12", 0.5f },
        { "Y_k", 9.0f },
        { "Y_k", -1.0f },
        { "Y_s99", 3.0f },
        { "B_C_A_Q_cxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 3.0f },
    };

    // One object serves the whole list, so a row that does write something also makes the rows
    // after it fail; look at the first failure.
    auto d = std::make_unique<MasterData> (nullptr);
    const auto before = snapshot (*d);

    for (const auto& [id, value] : cases)
    {
        d->hostParameterChanged (id, value);
        EXPECT_EQ (snapshot (*d), before) << id;
    }
}

TEST (ParameterDecoder, SuspendedSyncIgnoresParametersAndForwardedTreeChanges)
{
    BoundBlock b;
    const auto before = snapshot (*b.data);
    b.data->suspendParameterSync (true);

    b.data->hostParameterChanged ("Z_d", 0.1f);
    b.data->hostParameterChanged ("B_C_A_Q_c", 3.0f);
    // Tree edits reach the model by another route than hostParameterChanged: a ValueTree calls its
    // listeners during setProperty. Suspension has to stop both routes.
    b.stepTree.setProperty ("B_C_A_A_a12", 0.2, nullptr);
    b.stepTree.setProperty ("J_A_a", 0.1, nullptr);

    EXPECT_EQ (snapshot (*b.data), before);

    // The Z_d write that was dropped above must work once sync is back.
    b.data->suspendParameterSync (false);
    b.data->hostParameterChanged ("Z_d", 0.1f);
    EXPECT_FLOAT_EQ (b.data->masterVolume.load(), 0.1f);
}

TEST (ParameterDecoder, WritesGoToTheCurrentPatternExceptSendSettings)
{
    auto d = std::make_unique<MasterData> (nullptr);
    // Bank and slot have to be set before the writes below, since they select the target pattern:
    // 2 * 8 + 5 = 21.
    d->hostParameterChanged ("W_k", 2.0f);
    d->hostParameterChanged ("W_l", 5.0f);
    ASSERT_EQ (d->stepData.getCurrentPattern(), 21);

    d->hostParameterChanged ("B_C_A_Q_c", 4.0f);
    d->hostParameterChanged ("B_C_M_g", 0.3f);
    d->hostParameterChanged ("F_C_f", 0.9f);

    EXPECT_EQ (d->stepData.stepSampler.record (0, 21).lastStep, 4);
    // Pattern 0 still holds its default 15, which shows that the write went to pattern 21 alone of
    // the two.
    EXPECT_EQ (d->stepData.stepSampler.record (0, 0).lastStep, 15);
    EXPECT_FLOAT_EQ (d->stepData.stepFxSettings[0][21].params[0], 0.3f);
    // Send settings are written at index 0 even while pattern 21 is current; entry 21 keeps its
    // default 0.5.
    EXPECT_FLOAT_EQ (d->stepData.sendFx[0].delayFreeTime, 0.9f);
    EXPECT_FLOAT_EQ (d->stepData.sendFx[21].delayFreeTime, 0.5f);
    EXPECT_TRUE (d->stepData.stepSampler.dataReady);
}

TEST (ParameterDecoder, ModulatedValueFlagFollowsSourcesAndAmounts)
{
    auto d = std::make_unique<MasterData> (nullptr);
    auto& mv = d->stepData.stepSampler.record (0, 0).unitFx.tilt[0];

    // A source without an amount has no effect, so the flag stays off until b2 brings an amount.
    d->hostParameterChanged ("B_C_A_R_A_b1", 2.0f);
    EXPECT_FALSE (mv.modulated);
    d->hostParameterChanged ("B_C_A_R_A_b2", 0.5f);
    EXPECT_TRUE (mv.modulated);
    // Writing the base value must leave the flag as it was.
    d->hostParameterChanged ("B_C_A_R_A_b0", 0.1f);
    EXPECT_TRUE (mv.modulated);
    EXPECT_FLOAT_EQ (mv.baseValue, 0.1f);
    // The source set through b1 is still there, but a zero amount alone is enough to clear the
    // flag.
    d->hostParameterChanged ("B_C_A_R_A_b2", 0.0f);
    EXPECT_FALSE (mv.modulated);
}

TEST (ParameterDecoder, GridSoloTrackAndModulationFlags)
{
    auto d = std::make_unique<MasterData> (nullptr);
    // Cleared by hand so that the checks at the end do not depend on what construction left in the
    // flag.
    d->modulationChanged = false;

    d->hostParameterChanged ("A_D_d", 1.0f);
    EXPECT_EQ (d->gridData.patterns[0].soloTrack, 3);
    EXPECT_TRUE (d->gridSelectionChanged);
    // Switching off solo for a track that is not the soloed one must not cancel track 3. Only that
    // track's own off message resets the field to -1, meaning no solo.
    d->hostParameterChanged ("A_E_d", 0.0f);
    EXPECT_EQ (d->gridData.patterns[0].soloTrack, 3);
    d->hostParameterChanged ("A_D_d", 0.0f);
    EXPECT_EQ (d->gridData.patterns[0].soloTrack, -1);

    // Both identifiers address the same track, but only the one in section F may raise the flag.
    d->hostParameterChanged ("G_A_B_d", 1.0f);
    EXPECT_FALSE (d->modulationChanged);
    d->hostParameterChanged ("G_A_F_d", 1.0f);
    EXPECT_TRUE (d->modulationChanged);
}

TEST (ParameterDecoder, OffMessageThreadTimerStartsAreDeferred)
{
    BoundBlock b;
    // The thread stands in for an audio callback, where isThisTheMessageThread is false. It is
    // joined before anything is read, so the checks do not race with the writes.
    std::thread audio (
        [&b]
        {
            b.data->hostParameterChanged ("B_A_A_103_slp1", 0.5f);
            b.data->hostParameterChanged ("B_C_B_R_Z_a", 0.0f);
        });
    audio.join();

    // Besides the two timers, the effect order key must also still be unset; the request is only
    // remembered at this point.
    EXPECT_FALSE (b.data->stepData.stepSampler.isTimerRunning());
    EXPECT_FALSE (b.data->isTimerRunning (1));
    EXPECT_TRUE (b.data->pendingFxOrderKey.isEmpty());

    // Called from the test's own thread, this carries out the remembered starts. The checks read
    // only the timers' running state, so no timer callback has to fire.
    b.data->dispatchDeferredStarts();

    EXPECT_TRUE (b.data->stepData.stepSampler.isTimerRunning());
    EXPECT_TRUE (b.data->isTimerRunning (1));
    EXPECT_LE (b.data->getTimerInterval (1), 10);
}

TEST (ParameterDecoder, EffectOrderKeyStartsTimerOneWhateverTheValue)
{
    BoundBlock b;
    // The value -3 plays no part: the whole identifier is kept as the key and timer 1 starts with
    // an interval of 10 ms.
    b.data->hostParameterChanged ("B_C_A_R_Z_a", -3.0f);
    EXPECT_EQ (b.data->pendingFxOrderKey, "B_C_A_R_Z_a");
    EXPECT_TRUE (b.data->isTimerRunning (1));
    EXPECT_EQ (b.data->getTimerInterval (1), 10);
}

TEST (PropertyIdReading, PositionsBeyondTheEndReadAsNul)
{
    const PropertyId shortId (juce::String ("V_a"));
    EXPECT_EQ (shortId[2], 'a');
    EXPECT_EQ (shortId[3], '\0');
    EXPECT_EQ (shortId[10], '\0');
    // Negative positions are covered as well, so callers may index relative to the end of a short
    // identifier without checking its length first.
    EXPECT_EQ (shortId[-1], '\0');

    const PropertyId empty ("");
    // Without any text, last() gives NUL and the number readers give -1, which cannot be confused
    // with a genuine 0.
    EXPECT_EQ (empty.last(), '\0');
    EXPECT_EQ (empty.lastDigit(), -1);
    EXPECT_EQ (empty.numberFrom (6), -1);

    const PropertyId step ("B_A_A_105_slp1");
    // Index 6 is the first digit after the third underscore, and reading stops at the next
    // underscore.
    EXPECT_EQ (step.numberFrom (6), 105);
    EXPECT_EQ (PropertyId ("W_s25").lastTwoDigitsValue(), 25);
    // The x is skipped and the 5 still counts, so the value alone does not prove a proper suffix;
    // hasTwoDigitNumber tells the two apart.
    EXPECT_EQ (PropertyId ("W_s5x").lastTwoDigitsValue(), 5);
    EXPECT_FALSE (PropertyId ("W_s5x").hasTwoDigitNumber());
    // Storage has a fixed capacity below 60 characters, and a longer identifier is marked rather
    // than silently accepted as its shortened form.
    EXPECT_TRUE (PropertyId (juce::String::repeatedString ("B", 60)).isTruncated());
    EXPECT_TRUE (PropertyId ("Z_d").equals ("Z_d"));
    // A matching beginning is not enough; the lengths must agree too.
    EXPECT_FALSE (PropertyId ("Z_d").equals ("Z_dd"));
}

} // namespace test_parameter_decoder

// The state keys' builders against the keys stored states hold: a builder that drifts by one
// character loses every value a saved project or preset has under the old key. The literals are
// the point here.

#include "model/StateKeys.h"

#include <gtest/gtest.h>

namespace state_keys_tests
{
using namespace StateKeys;

// Calls the builders with indices, mostly the first or last of a range, and compares the result
// with the literal key. An expected string must not be changed to follow a builder, as the stored
// data would still hold the old one.
TEST (StateKeys, EachFamilyBuildsTheStoredKeysAtBothEndsOfItsRange)
{
    struct Case
    {
        // Both sides are plain strings, so builders that return an identifier go through
        // toString(), while prefixes and parameter ids are compared directly.
        juce::String built, stored;
    };
    // Numbering differs between families, so an offset cannot be carried from one to another.
    // Slicer units count from 1 in the key (index 7 gives "unit8tree"), step patterns from 0 (31
    // gives "ptrn31"), and a slice point's number is used unchanged. Tracks become letters, 0 to A
    // and 15 to P, but the step effects start at M, so 3 gives P there. Steps are added to 10 or
    // to 100: step 15 ends as "a25" in one key and "115" in another. Families can also share a
    // beginning: rangePrefix (1) is "F_B_", and sendReverb (false, 'a') gives "F_B_a".
    const Case cases[] = {
        { Node::slicerUnit (0).toString(), "unit1tree" },
        { Node::slicerUnit (7).toString(), "unit8tree" },
        { Node::stepPattern (0).toString(), "ptrn0" },
        { Node::stepPattern (31).toString(), "ptrn31" },
        { Node::gridPattern (31).toString(), "gridptrn32" },
        { Node::gridTrack (15).toString(), "trktree16" },
        { Node::gridTrackParameters (0).toString(), "prmtree1" },
        { Node::gridTrackSources (15).toString(), "modtree16" },
        { Node::gridStepPattern (0).toString(), "ptrntree1" },
        { Node::gridTrackPattern (31).toString(), "dirsizetree32" },
        { Slicer::slicePoint (12).toString(), "E_slp12" },
        { Step::sliceStart (0, 0).toString(), "B_A_A_100_slp1" },
        { Step::sliceEnd (4, 15).toString(), "B_A_E_115_slp2" },
        { Step::sliceUnit (0, 4).toString(), "B_A_A_104_slu" },
        { Step::trimStart (0, 0).toString(), "B_B_A_100_a" },
        { Step::trimEnd (1, 15).toString(), "B_B_B_115_b" },
        { Step::stepSwitch (0, 15).toString(), "B_C_A_S_a25" },
        { Step::join (0, 3).toString(), "B_H_A_103_c" },
        { Step::lock (0).toString(), "B_G_a10" },
        { Step::onOffRow() (15).toString(), "B_D_a25" },
        { Track::mute (0).toString(), "B_C_A_Q_a" },
        { Track::mono (4).toString(), "B_C_E_Q_f" },
        { Track::laneKind (2).toString(), "B_C_C_Z_b" },
        { Track::editSwitch (0).toString(), "B_H_A_w" },
        { Lane::value (0, Lane::amp, 0).toString(), "B_C_A_A_a10" },
        { Lane::second (0, Lane::reverse, 15).toString(), "B_C_A_C_b25" },
        { Lane::second (0, Lane::playEffect, 0).toString(), "B_C_A_D_b10" },
        { Lane::second (1, Lane::roll, 15).toString(), "B_C_B_E_b25" },
        { Lane::second (0, Lane::letterOfKind (4), 0).toString(), "B_C_A_E_b10" },
        { Lane::stepControl (0, Lane::pan).toString(), "B_C_A_G_y" },
        { Lane::base (0, Lane::sendReverb).toString(), "B_C_A_K_h" },
        { UnitFx::order (0).toString(), "B_C_A_R_Z_a" },
        { UnitFx::field (0, UnitFx::drive, 'e').toString(), "B_C_A_R_D_e" },
        { StepFx::field (3, 'k').toString(), "B_C_P_k" },
        { StepFx::step (0, 15).toString(), "B_C_M_l25" },
        { StepFx::clock ('a').toString(), "B_I_a" },
        { StepFx::unitSwitch (4).toString(), "B_H_E_v" },
        { Grid::noteBlock (7).toString(), "Y_G_7" },
        { Grid::stepValue ('Z', 0, 10).toString(), "Y_Z_A_20" },
        { Grid::stepValue ('M', 15, 0).toString(), "Y_M_P_10" },
        { Grid::range (15, 'b').toString(), "F_P_b" },
        { Grid::sliceStart (0).toString(), "D_A_slp1" },
        { Grid::sliceEnd (15).toString(), "D_P_slp2" },
        { Grid::sliceUnit (3).toString(), "D_D_slu" },
        { Grid::slicePrefix (2), "D_C_" },
        { Grid::rangePrefix (1), "F_B_" },
        { Grid::stepValuePrefix ('W', 4), "Y_W_E_" },
        { Grid::selectedLane.toString(), "z_z_z" },
        { Node::gridPatternPrefix + "7", "gridptrn7" },
        { Grid::patternSetting (0, 'd').toString(), "A_A_d" },
        { Grid::parameterModulation (0, 'r', 4).toString(), "A_A_r4" },
        { Grid::effectModulation (1, 'C', 'e', 1).toString(), "X_B__C_e1" },
        { Grid::sourceField (15, 'I', 'd').toString(), "G_P_I_d" },
        { Grid::soundSetting (2, 's').toString(), "A_C_s" },
        { Grid::soundBase (0, 'e').toString(), "A_A_e0" },
        { Grid::effectSetting (1, 'C', 'b').toString(), "X_B_C_b" },
        { Grid::effectBase (0, 'A', 'd').toString(), "X_A_A_d0" },
        { Grid::effectPart (15, 'D', 'e', 3).toString(), "X_P_D_e3" },
        { Grid::samplerPage.toString(), "smppage" },
        { Grid::effectOrder.toString(), "fxorder" },
        { modulationPart ("cut", 6).toString(), "cut6" },
        { Param::trackVolume (0), "J_A_a" },
        { Param::chainPattern (15), "W_s25" },
        { Param::chainRepeat (0), "W_t10" },
        { Param::sendDelay (true, 'p'), "F_C_p" },
        { Param::sendReverb (false, 'a'), "F_B_a" },
        { Param::masterEffect (true, 'C', 'e'), "I_C_e" },
        { Param::masterEffect (false, 'A', 'a'), "H_A_a" },
        { HostState::sampleEntry (2), "unit3" },
    };
    // The comparison does not stop at a mismatch, so one run lists all the keys that drifted.
    for (const auto& c : cases)
        EXPECT_EQ (c.built, c.stored);
}

// The reader returns 0 for a key that is not a slice point's, which works because real points are
// numbered from 1.
TEST (StateKeys, SlicePointNumbersAreReadOnlyFromTheirOwnKeys)
{
    struct Case
    {
        const char* key;
        int number;
    };
    // The prefix must be followed by digits and nothing else: a missing number, a trailing letter
    // and a minus sign all give 0. So does a run of seven digits, which keeps an overlong number
    // from being taken as a point.
    const Case cases[] = { { "E_slp1", 1 },  { "E_slp37", 37 },     { "E_slp", 0 },     { "E_slp1x", 0 },
                           { "E_slp-2", 0 }, { "E_slp1234567", 0 }, { "E_0_fname", 0 }, { "slp1", 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (Slicer::slicePointNumber (c.key), c.number) << c.key;
    // Builder and reader have to agree: 9 becomes "E_slp9" and reads back as 9.
    EXPECT_EQ (Slicer::slicePointNumber (Slicer::slicePoint (9).toString()), 9);
}
}

/*
 * Pins down the parameter list that hosts and saved automation depend on, first in ParameterTable
 * itself and then as a JUCE host sees it. The expected rows are written out by hand, with the 32
 * chainer rows generated in a loop, so a changed identifier, range or default fails here. The
 * later tests build a ParamHost, whose parameters must repeat the table in order, and check the
 * texts it shows, the conversion between real and normalised values, and the change notifications.
 * The file ends with the conversion of version text to a number.
 */
#include "BareParameterHost.h"

#include "core/ParameterTable.h"
#include "core/ZvParamBase.h"
#include "dsp/CurveFunctions.h"

#include <gtest/gtest.h>

#include <set>

namespace test_parameter_table
{

namespace
{
    // The strings are plain pointers, so whatever they point to must live until expectRow returns.
    struct ExpectedRow
    {
        const char* id;
        const char* name;
        float start, end;
        bool stepped;
        float defaultValue;
    };

    // The published rows as hosts must see them (chainer and track rows are checked apart).
    const std::pair<int, ExpectedRow> expectedRows[] = {
        { 0, { "Z_a", "Slicer Unit", 0, 7, true, 0 } },
        { 1, { "Z_e", "Step Master Panel", 0, 3, true, 0 } },
        { 2, { "Z_d", "Master Volume", 0, 1, false, 1 } },
        { 3, { "I_A_a", "Master EQ On/Off", 0, 1, true, 0 } },
        { 4, { "I_A_b", "Master EQ Lo Gain", 0, 1, false, 0.5f } },
        { 5, { "I_A_c", "Master EQ Mid Gain", 0, 1, false, 0.5f } },
        { 6, { "I_A_d", "Master EQ Hi Gain", 0, 1, false, 0.5f } },
        { 7, { "I_A_e", "Master EQ Lo Freq", 0, 1, false, 0.25f } },
        { 8, { "I_A_f", "Master EQ Mid Freq", 0, 1, false, 0.5f } },
        { 9, { "I_A_g", "Master EQ Hi Freq", 0, 1, false, 0.75f } },
        { 10, { "I_B_a", "Master Comp On/Off", 0, 1, true, 0 } },
        { 11, { "I_B_b", "Master Comp Thresh", 0, 1, false, 0.8728f } },
        { 12, { "I_B_c", "Master Comp Ratio", 0, 1, false, 0.552f } },
        { 13, { "I_B_d", "Master Comp Atk", 0, 1, false, 0.15f } },
        { 14, { "I_B_e", "Master Comp Rel", 0, 1, false, 0.43f } },
        { 15, { "I_B_f", "Master Comp Gain", 0, 1, false, 0.5f } },
        { 16, { "I_B_g", "Master Comp Mix", 0, 1, false, 1 } },
        { 17, { "I_B_h", "Master Comp Makeup", 0, 1, true, 0 } },
        { 18, { "I_C_a", "Master Clip On/Off", 0, 1, true, 0 } },
        { 19, { "I_C_b", "Master Clip Type", 0, 3, true, 0 } },
        { 20, { "I_C_c", "Master Clip Drive", 0, 1, false, 0 } },
        { 21, { "I_C_d", "Master Clip Color", 0, 1, false, 1 } },
        { 22, { "I_C_e", "Master Clip Mix", 0, 1, false, 1 } },
        { 23, { "F_C_a", "Unused", 0, 1, true, 0 } },
        { 24, { "F_C_b", "STEP SndDelay Sync", 0, 1, true, 1 } },
        { 25, { "F_C_c", "STEP SndDelay SyncType", 0, 2, true, 2 } },
        { 26, { "F_C_d", "STEP SndDelay PPong", 0, 1, true, 0 } },
        { 27, { "F_C_e", "STEP SndDelay Reverse", 0, 1, true, 0 } },
        { 28, { "F_C_f", "STEP SndDelay Free Time", 0, 1, false, 0.5f } },
        { 29, { "F_C_g", "STEP SndDelay Sync Time", 0, 7, true, 4 } },
        { 30, { "F_C_h", "STEP SndDelay Time Offset", 0, 1, false, 0.5f } },
        { 31, { "F_C_i", "STEP SndDelay Feedback", 0, 1, false, 0.416666f } },
        { 32, { "F_C_j", "STEP SndDelay HP", 0, 1, false, 0 } },
        { 33, { "F_C_k", "STEP SndDelay LP", 0, 1, false, 1 } },
        { 34, { "F_C_l", "STEP SndDelay Drive", 0, 1, false, 0 } },
        { 35, { "F_C_m", "STEP SndDelay Mod Rate", 0, 1, false, 0.3f } },
        { 36, { "F_C_n", "STEP SndDelay Mod Dep", 0, 1, false, 0 } },
        { 37, { "F_C_o", "STEP SndDelay Duck Sens", 0, 1, false, 0 } },
        { 38, { "F_C_p", "STEP SndDelay Duck Release", 0, 1, false, 0.5f } },
        { 39, { "F_D_a", "Unused", 0, 1, true, 0 } },
        { 40, { "F_D_b", "Step SndRvrb PreDelay", 0, 1, false, 0 } },
        { 41, { "F_D_c", "Step SndRvrb Damp", 0, 1, false, 0.5f } },
        { 42, { "F_D_d", "Step SndRvrb Decay", 0, 1, false, 0.3f } },
        { 43, { "F_D_e", "Step SndRvrb HP", 0, 1, false, 0 } },
        { 44, { "F_D_f", "Step SndRvrb LP", 0, 1, false, 1 } },
        { 45, { "F_D_g", "Step SndRvrb Mod Rate", 0, 1, false, 0.3f } },
        { 46, { "F_D_h", "Step SndRvrb Mod Dep", 0, 1, false, 0 } },
        { 47, { "F_D_i", "Step SndRvrb Gain", 0, 1, false, 0.5f } },
        { 48, { "F_D_j", "Step SndRvrb Duck Sens", 0, 1, false, 0 } },
        { 49, { "F_D_k", "Step SndRvrb Duck Release", 0, 1, false, 0.5f } },
        { 50, { "J_A_a", "StepTrk1 Vol", 0, 1, false, 0.7f } },
        { 51, { "W_k", "Step Pattern Bank", 0, 3, true, 0 } },
        { 52, { "W_l", "Step Bank ", 0, 7, true, 0 } },
        { 53, { "W_p", "Step Chainer On/Off", 0, 1, true, 0 } },
        { 54, { "W_q", "Step Chainer Step Inc", 0, 3, true, 0 } },
        { 55, { "W_r", "Step Chainer Step size", 0, 15, true, 3 } },
        { 88, { "B_C_A_Q_f", "Track1 Mono", 0, 1, true, 1 } },
        { 89, { "B_C_A_Q_a", "Track1 Mute", 0, 1, true, 0 } },
        { 90, { "B_C_A_Q_b", "Track1 Solo", 0, 1, true, 0 } },
        { 91, { "B_Z_a", "Master Clock Power", 0, 1, true, 1 } },
        { 92, { "B_Z_c", "Master Clock Speed", 0, 6, true, 4 } },
        { 93, { "B_Z_d", "Master Clock Type", 0, 2, true, 0 } },
        { 94, { "B_Z_f", "Master Clock Shuffle", -1, 1, false, 0 } },
    };

    void expectRow (const ParameterTable& table, int index, const ExpectedRow& row)
    {
        SCOPED_TRACE ("row " + std::to_string (index));
        const auto range = table.getRange (index);
        EXPECT_EQ (table.getParameterId (index), juce::String (row.id));
        EXPECT_EQ (table.getParameterName (index), juce::String (row.name));
        EXPECT_TRUE (table.getParameterLabel (index).isEmpty());
        EXPECT_EQ (range.start, row.start);
        EXPECT_EQ (range.end, row.end);
        // An interval of 1 restricts a row to whole numbers, while 0 leaves it continuous. It has
        // to agree with isDiscrete, which is checked separately below.
        EXPECT_EQ (range.interval, row.stepped ? 1.0f : 0.0f);
        EXPECT_EQ (range.skew, 1.0f);
        EXPECT_EQ (table.getDefaultValue (index), row.defaultValue); // exact: 0.416666f, not 5/12
        EXPECT_EQ (table.isDiscrete (index), row.stepped);
    }

    // Written out independently of the stepped flags above, so the two lists check each other. It
    // must stay in ascending order, because it is compared with the table's vector element by
    // element. The 14 single entries and the 43 from 51 to 93 make 57.
    const std::vector<int> discreteSet = []
    {
        std::vector<int> v { 0, 1, 3, 10, 17, 18, 19, 23, 24, 25, 26, 27, 29, 39 };
        for (int i = 51; i <= 93; ++i)
            v.push_back (i);
        return v;
    }();

    using ParamHost = BareParameterHost;
}

TEST (ParameterTable, RowsHaveTheirIdentifiersNamesRangesAndDefaults)
{
    const ParameterTable table;

    // These rows cover 0 to 55 and 88 to 94; the loop below fills the gap from 56 to 87.
    for (const auto& [index, row] : expectedRows)
        expectRow (table, index, row);

    for (int k = 1; k <= 16; ++k)
    {
        // Suffixes start at 10, so they have two digits throughout: step 1 is W_s10 in row 56 and
        // W_t10 in row 72, step 16 is W_s25 in row 71 and W_t25 in row 87.
        const auto suffix = std::to_string (9 + k);
        const auto step = std::to_string (k);
        const auto ptrnName = "Step Chainer Step" + step + " Ptrn";
        const auto repeatName = "Step Chainer Step" + step + " Repeat";
        const auto ptrnId = "W_s" + suffix;
        const auto repeatId = "W_t" + suffix;
        // The upper limit is 32 and not 31 because 0 stands for no pattern: the decoder stores the
        // value minus one. The c_str pointers stay valid since their strings live to the end of
        // this pass.
        expectRow (table, 55 + k, { ptrnId.c_str(), ptrnName.c_str(), 0, 32, true, 0 });
        expectRow (table, 71 + k, { repeatId.c_str(), repeatName.c_str(), 0, 7, true, 0 });
    }
}

TEST (ParameterTable, IdentifiersAreUniqueAndFoundByIndexOf)
{
    const ParameterTable table;

    // This also proves uniqueness: if two rows shared an identifier, indexOf could return only one
    // of their indices and the other row would fail.
    for (int i = 0; i < ParameterTable::numParameters; ++i)
        EXPECT_EQ (table.indexOf (table.getParameterId (i)), i) << table.getParameterId (i);

    EXPECT_EQ (table.indexOf ("W_s10"), 56);
    EXPECT_EQ (table.indexOf ("W_t25"), 87);
    EXPECT_EQ (table.indexOf ("nope"), -1);
}

TEST (ParameterTable, DiscreteSetAndNoLockedAutomation)
{
    const ParameterTable table;

    EXPECT_EQ (table.discreteIndices, discreteSet);
    EXPECT_EQ (table.discreteIndices.size(), 57u);
    EXPECT_TRUE (table.nonAutomatableIndices.empty());
}

TEST (ParameterTable, CompressorCurveIsTheExponentialCurveWithAnExactTop)
{
    const ParameterTable table;

    // The table has 128 points at multiples of 1/127, and on a point the interpolated read must
    // equal the curve itself.
    for (int i = 0; i < 128; ++i)
        EXPECT_DOUBLE_EQ (table.compCurve (i / 127.0), exponentialCurve20 (i / 127.0)) << i;

    EXPECT_DOUBLE_EQ (table.compCurve (1.0), exponentialCurve20 (1.0)); // the 129th point
    // Input is clamped at both ends: 7.0 reads like 1.0, and -1.0 reads like 0.0, where the curve
    // is 0.
    EXPECT_DOUBLE_EQ (table.compCurve (7.0), exponentialCurve20 (1.0));
    EXPECT_DOUBLE_EQ (table.compCurve (-1.0), 0.0);

    // Between points the read is linear.
    const auto mid = table.compCurve (0.5 / 127.0);
    // Halfway between the first two points the result is their average, and since the first is 0,
    // that is half of the second.
    EXPECT_NEAR (mid, 0.5 * exponentialCurve20 (1.0 / 127.0), 1.0e-15);
}

//==============================================================================
TEST (ParameterBase, HostSeesTheRowsInOrderInOneGlobalGroup)
{
    ParamHost host;

    const auto& params = host.getParameters();
    // An assertion rather than an expectation, because the loop below indexes params up to this
    // count.
    ASSERT_EQ (params.size(), ParameterTable::numParameters);

    // Passing false leaves out nested groups, so this counts top-level groups only.
    const auto& groups = host.getParameterTree().getSubgroups (false);
    ASSERT_EQ (groups.size(), 1);
    EXPECT_EQ (groups[0]->getID(), "global");
    EXPECT_EQ (groups[0]->getName(), "Global");

    const std::set<int> discrete (discreteSet.begin(), discreteSet.end());

    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        // getParameters hands out the general base class; the identifier and range calls need the
        // ranged type, and a failed cast must stop the test before p is used.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        SCOPED_TRACE (p->getParameterID().toStdString());

        const auto& range = host.parameterTable.getRange (i);
        EXPECT_EQ (p->getParameterID(), host.parameterTable.getParameterId (i));
        // A limit of 100 characters is longer than the names in the table, so nothing is cut off.
        EXPECT_EQ (p->getName (100), host.parameterTable.getParameterName (i));
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_TRUE (p->getLabel().isEmpty());
        EXPECT_EQ (p->isDiscrete(), discrete.count (i) == 1);

        // The step count a VST3 host reads: (end - start) / interval for discrete rows.
        if (p->isDiscrete())
            EXPECT_EQ (p->getNumSteps() - 1, juce::roundToInt (range.end - range.start));
        else
            EXPECT_EQ (p->getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());

        // The default the host sees shows the row's default text.
        const auto def = host.parameterTable.getDefaultValue (i);
        // The table's own text function is the reference here, which catches a host parameter
        // wired to another row's function. The literal texts are checked in the next test.
        EXPECT_EQ (p->getCurrentValueAsText(), host.parameterTable.valueToTextFunctions[(size_t) i](def, 1024));
        // Read back in real units. The comparison allows for rounding because the value has passed
        // through the 0 to 1 form.
        EXPECT_FLOAT_EQ (host.getParameterValue (i), def);
    }
}

TEST (ParameterBase, DefaultTextsHostsShow)
{
    ParamHost host;
    // The texts below are compared to the character, spacing included: row 28 has a space before
    // its unit and row 38 has none.
    auto textOf = [&] (int i) { return host.getParameters()[i]->getCurrentValueAsText(); };

    EXPECT_EQ (textOf (11), "0 dB");
    EXPECT_EQ (textOf (12), "3.00  :  1");
    EXPECT_EQ (textOf (13), "15.91 ms");
    EXPECT_EQ (textOf (14), "173.2 ms");
    EXPECT_EQ (textOf (28), "173 ms");
    EXPECT_EQ (textOf (29), "1/8");
    EXPECT_EQ (textOf (31), "49");
    EXPECT_EQ (textOf (38), "45.2ms");
    // The stored default is 3; the text counts from one.
    EXPECT_EQ (textOf (55), "4");
    EXPECT_EQ (textOf (92), "1/16");
    EXPECT_EQ (textOf (94), "0%");
}

TEST (ParameterBase, SetByRealValueNormalisesAndNotifiesOnlyOnChange)
{
    ParamHost host;
    // The host listens to its own parameters and collects the reports in changes, which the checks
    // below read.
    for (const auto& id : host.parameterTable.parameterIds)
        host.treeState.addParameterListener (id, &host);

    host.setParameterValue (94, 0.0f);
    // In a range from -1 to 1 the real value 0 lies in the middle, so the normalised value is (0 +
    // 1) / 2 = 0.5.
    EXPECT_FLOAT_EQ (host.getParameters()[94]->getValue(), 0.5f);

    host.setParameterValue (94, -1.0f);
    EXPECT_FLOAT_EQ (host.getParameters()[94]->getValue(), 0.0f);
    EXPECT_FLOAT_EQ (host.getParameterValue (94), -1.0f);
    // back() on an empty vector is undefined, so the test stops here if nothing was reported.
    ASSERT_FALSE (host.changes.empty());
    EXPECT_EQ (host.changes.back().first, "B_Z_f");
    // Listeners receive the real value -1, not the normalised 0.
    EXPECT_FLOAT_EQ (host.changes.back().second, -1.0f);

    const auto before = host.changes.size();
    // Setting the value it already has must not add another report.
    host.setParameterValue (94, -1.0f);
    EXPECT_EQ (host.changes.size(), before);

    host.setParameterValue (92, 2.0f);
    EXPECT_FLOAT_EQ (host.getParameterValue (92), 2.0f);
    EXPECT_EQ (host.getParameters()[92]->getCurrentValueAsText(), "1/4");

    // Values outside the range are clamped by the range conversion.
    host.setParameterValue (0, 12.0f);
    EXPECT_FLOAT_EQ (host.getParameterValue (0), 7.0f);
}

TEST (ParameterBase, VersionToNumber)
{
    struct Case
    {
        const char* text;
        double expected;
    };
    // With three parts, the second counts as tenths and the third as hundredths: 1.2.3 gives 1 +
    // 0.2 + 0.03. With two parts the second counts as hundredths, so 1.5 equals 1.0.5. One part,
    // four parts or empty text give 1.0.
    const Case cases[] = { { "1.0.5", 1.05 }, { "1.2.3", 1.23 }, { "1.5", 1.05 }, { "2", 1.0 }, { "", 1.0 }, { "1.2.3.4", 1.0 } };

    for (const auto& c : cases)
        EXPECT_NEAR (ZvParamBase::versionToNumber (c.text), c.expected, 1.0e-12) << c.text;

    // The temporary host lives until the end of the full expression, long enough for the tag to be
    // copied into the String and compared.
    EXPECT_EQ (juce::String (ParamHost().stateRootTag), "ZELMO2FREE");
}

} // namespace test_parameter_table

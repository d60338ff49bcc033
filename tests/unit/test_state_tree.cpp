/*
 * Pins down the tree that DefaultStateTree::build returns: node types, property names, their
 * order, value types and starting values. The helpers flatten a node into a list of names, which
 * the tests compare with literal lists or check at chosen indexes. The last test ties this to the
 * processor, whose fresh stateRoot must have the same contents.
 */
#include "StateTestSupport.h"

#include "core/DefaultStateTree.h"

namespace test_state_tree
{

namespace
{
    // Keeps the child order, so comparing the result with a list checks order as well as presence.
    juce::StringArray childTypes (const juce::ValueTree& t)
    {
        juce::StringArray types;
        for (const auto& c : t)
            types.add (c.getType().toString());
        return types;
    }

    // Reads by index, so a property added in a different place changes the result too.
    juce::StringArray propertyNames (const juce::ValueTree& t)
    {
        juce::StringArray names;
        for (int i = 0; i < t.getNumProperties(); ++i)
            names.add (t.getPropertyName (i).toString());
        return names;
    }

    juce::ValueTree settingsTree()
    {
        // Built once, on the first call. Callers get a handle to the shared node, so a test that
        // changed it would affect the others.
        static const auto root = DefaultStateTree::build();
        return root.getChildWithName ("gridtree").getChildWithName ("gridtrksettingtree");
    }
}

TEST (StateTree, RootChildrenAndEmptyTrees)
{
    const auto root = DefaultStateTree::build();

    EXPECT_EQ (root.getType().toString(), "mastertree");
    EXPECT_EQ (root.getNumProperties(), 0);
    EXPECT_EQ (childTypes (root), juce::StringArray ({ "slicertree", "gridtree", "steptree", "trigtree", "stepmodetree" }));

    for (auto name : { "steptree", "trigtree", "stepmodetree" })
    {
        // An invalid tree would also count 0 children and 0 properties; the list of root children
        // above is what shows that these nodes exist.
        const auto t = root.getChildWithName (name);
        EXPECT_EQ (t.getNumChildren(), 0) << name;
        EXPECT_EQ (t.getNumProperties(), 0) << name;
    }

    EXPECT_EQ (childTypes (root.getChildWithName ("gridtree")),
               juce::StringArray ({ "gridptrnmaintree", "gridsteptree", "gridtrksettingtree" }));
    EXPECT_EQ (root.getChildWithName ("gridtree").getChildWithName ("gridptrnmaintree").getNumChildren(), 0);
}

TEST (StateTree, SlicerUnits)
{
    // The handle keeps the slicer node alive after the temporary root is gone.
    const auto slicer = DefaultStateTree::build().getChildWithName ("slicertree");

    ASSERT_EQ (slicer.getNumChildren(), 8);
    // A missing property would also convert to 0, so the type is checked as well as the value.
    EXPECT_TRUE (slicer["Z_m"].isInt());
    EXPECT_EQ ((int) slicer["Z_m"], 0);

    for (int n = 1; n <= 8; ++n)
    {
        const auto unit = slicer.getChild (n - 1);
        EXPECT_EQ (unit.getType().toString(), "unit" + juce::String (n) + "tree");
        // The key is the same in all eight units; the 0 in it does not follow the unit number.
        EXPECT_EQ (propertyNames (unit), juce::StringArray ({ "E_0_fname" }));
        EXPECT_TRUE (unit["E_0_fname"].isString());
        EXPECT_EQ (unit["E_0_fname"].toString(), "");
        EXPECT_EQ (childTypes (unit), juce::StringArray ({ "sliceptree" }));
        EXPECT_EQ (unit.getChild (0).getNumProperties(), 0);
    }
}

TEST (StateTree, GridTrackNodesInOrder)
{
    const auto grid = DefaultStateTree::build().getChildWithName ("gridtree");
    const auto steps = grid.getChildWithName ("gridsteptree");
    const auto settings = grid.getChildWithName ("gridtrksettingtree");

    EXPECT_EQ (propertyNames (settings), juce::StringArray ({ "focustrk" }));
    EXPECT_TRUE (settings["focustrk"].isInt());

    ASSERT_EQ (steps.getNumChildren(), 16);
    // Three nodes for each of the 16 tracks.
    ASSERT_EQ (settings.getNumChildren(), 48);

    for (int t = 1; t <= 16; ++t)
    {
        const auto n = juce::String (t);
        const auto stepSide = steps.getChild (t - 1);
        // The same type name is used under the settings node with other properties, so a lookup
        // must start from the right parent.
        EXPECT_EQ (stepSide.getType().toString(), "trktree" + n);
        EXPECT_EQ (propertyNames (stepSide), juce::StringArray ({ "prmsel" }));
        EXPECT_TRUE (stepSide["prmsel"].isInt());

        // Each track's nodes sit together as prmtree, modtree, trktree: track 1 at indexes 0 to 2,
        // track 16 at 45 to 47.
        EXPECT_EQ (settings.getChild (3 * t - 3).getType().toString(), "prmtree" + n);
        EXPECT_EQ (settings.getChild (3 * t - 2).getType().toString(), "modtree" + n);

        const auto track = settings.getChild (3 * t - 1);
        EXPECT_EQ (track.getType().toString(), "trktree" + n);
        EXPECT_EQ (propertyNames (track), juce::StringArray ({ "fxorder", "trkname", "modtab" }));
        EXPECT_EQ (track["fxorder"].toString(), "TB:1 2 3 4");
        EXPECT_EQ (track["trkname"].toString(), "TRK " + n);
        EXPECT_TRUE (track["modtab"].isInt());
    }
}

TEST (StateTree, ParameterModulationPairs)
{
    const auto prm1 = settingsTree().getChildWithName ("prmtree1");
    const auto names = propertyNames (prm1);

    // Names 0 to 51 start with "A_A_" and come in fours, for 13 letters from e to r without j.
    // Names 52 to 87 add the 36 that start with "X_A__".
    ASSERT_EQ (names.size(), 88);
    EXPECT_EQ (names[0], "A_A_e1");
    EXPECT_EQ (names[51], "A_A_r4");
    EXPECT_EQ (names[52], "X_A__C_e1");
    EXPECT_EQ (names[87], "X_A__E_b4");
    EXPECT_FALSE (prm1.hasProperty ("A_A_j1"));

    // Sources are ints, amounts doubles.
    for (int i = 0; i < names.size(); ++i)
    {
        const auto v = prm1[juce::Identifier (names[i])];
        // The last digit decides the type: "A_A_e1" is an int, "A_A_r4" a double.
        const auto m = names[i].getLastCharacter();
        EXPECT_TRUE ((m == '1' || m == '3') ? v.isInt() : v.isDouble()) << names[i];
        EXPECT_EQ ((double) v, 0.0);
    }

    // The letter after "X_" follows the track: A for track 1, P for track 16.
    EXPECT_TRUE (settingsTree().getChildWithName ("prmtree16").hasProperty ("X_P__D_e3"));
}

TEST (StateTree, ModulationSourceDefaults)
{
    const auto mod1 = settingsTree().getChildWithName ("modtree1");
    const auto names = propertyNames (mod1);

    // Two runs of 35 names: indexes 0 to 34 start at "G_A_B_a", 35 to 69 at "G_A_C_a".
    ASSERT_EQ (names.size(), 70);
    EXPECT_EQ (names[0], "G_A_B_a");
    EXPECT_EQ (names[14], "G_A_D_a"); // B has 14 fields, D follows
    EXPECT_EQ (names[31], "G_A_H_a");
    EXPECT_EQ (names[35], "G_A_C_a"); // then the second of each pair
    EXPECT_EQ (names[69], "G_A_I_d");

    for (const auto& n : names)
        EXPECT_TRUE (mod1[juce::Identifier (n)].isDouble()) << n;

    // Widening 0.3f gives about 0.300000012, not the double 0.3, and the comparison below is
    // exact.
    const double pointThreeF = (double) 0.3f;
    const std::pair<const char*, double> cases[] = {
        { "G_A_B_h", 0.0 },         { "G_A_B_i", pointThreeF }, { "G_A_B_j", 8.0 }, { "G_A_B_l", 0.5 }, { "G_A_B_n", 1.0 },
        { "G_A_C_i", pointThreeF }, { "G_A_D_e", pointThreeF }, { "G_A_D_f", 8.0 }, { "G_A_E_h", 1.0 }, { "G_A_F_f", pointThreeF },
        { "G_A_G_g", 8.0 },         { "G_A_G_i", 1.0 },         { "G_A_H_c", 0.0 }, { "G_A_I_d", 0.5 },
    };
    for (const auto& [id, expected] : cases)
        EXPECT_EQ ((double) mod1[id], expected) << id;

    EXPECT_DOUBLE_EQ ((double) settingsTree().getChildWithName ("modtree16")["G_P_I_d"], 0.5);
}

TEST (StateTree, ProcessorBuildsDefaultsAndParameterIds)
{
    Zelmo2AudioProcessor p;

    // Compares contents through all levels, not identity, since the processor holds a tree of its
    // own.
    EXPECT_TRUE (p.stateRoot.isEquivalentTo (DefaultStateTree::build()));

    // Both lists are indexed together below, so a wrong size must stop the test here.
    ASSERT_EQ (p.parameterIdList.size(), ParameterTable::numParameters);
    for (int i = 0; i < ParameterTable::numParameters; ++i)
        EXPECT_EQ (p.parameterIdList[i], p.parameterTable.parameterIds[(size_t) i]);
}

} // namespace test_state_tree

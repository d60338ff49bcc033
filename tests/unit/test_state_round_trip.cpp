/*
 * Checks that a processor's state survives being saved and loaded into another processor, and
 * which parts a restore replaces, keeps or sets to defaults. Each test builds its own processors,
 * turns one into a blob or XML, in some cases edits the XML, and feeds it back through loadState
 * or restoreStateFromXml. The results are read from the XML, the stateRoot tree and the parameter
 * values. Order matters, because the first restore on an instance treats the preset name and
 * master volume differently from later ones.
 */
#include "StateTestSupport.h"

#include "core/DefaultStateTree.h"

namespace test_state_round_trip
{

using namespace statetest;

TEST (StateRoundTrip, FreshProcessorState)
{
    Zelmo2AudioProcessor p;
    const auto block = saveState (p);

    // JUCE's binary XML block opens with a four-byte mark and a four-byte length, so anything over
    // 8 bytes means XML text follows. The assert also guards the read of the mark below.
    ASSERT_GT (block.getSize(), 8u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) block.getData(), 4), "VC2!");

    auto xml = stateXml (p);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "ZELMO2FREE");

    // Attributes in their stored order: version, preset name, browser folder, the 95 parameters.
    ASSERT_EQ (xml->getNumAttributes(), 3 + ParameterTable::numParameters);
    EXPECT_EQ (xml->getAttributeName (0), "pluginVersion");
    EXPECT_EQ (xml->getAttributeName (1), "presetName");
    EXPECT_EQ (xml->getAttributeName (2), "lastBrwsPath");
    EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("pluginVersion"), 1.05);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Preset");
    // When present, this attribute sits at index 3 and would push the parameters one place on.
    EXPECT_FALSE (xml->hasAttribute ("sampPath"));

    // Parameter i follows the three fixed attributes: parameter 0 is at index 3, parameter 94 at
    // index 97.
    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        EXPECT_EQ (xml->getAttributeName (3 + i), p.parameterTable.parameterIds[(size_t) i]);
        EXPECT_FLOAT_EQ ((float) xml->getDoubleAttribute (xml->getAttributeName (3 + i)), p.parameterTable.defaultValues[(size_t) i]);
    }

    ASSERT_EQ (xml->getNumChildElements(), 1);
    auto* tree = xml->getChildByName ("mastertree");
    ASSERT_NE (tree, nullptr);
    EXPECT_TRUE (juce::ValueTree::fromXml (*tree).isEquivalentTo (DefaultStateTree::build()));
    // A host save stores no sample-archive properties.
    EXPECT_FALSE (p.stateRoot.hasProperty ("V_a"));
}

TEST (StateRoundTrip, SetGetSetIsByteIdentical)
{
    Zelmo2AudioProcessor source;
    for (int i : { 0, 7, 40, 94 })
        source.setParameterValue (i, otherValue (source, i));
    // The default tree has none of these three additions: a double property, a child in a normally
    // empty node, and a node of an unknown type.
    source.stateRoot.getChildWithName ("slicertree").getChild (0).setProperty ("zoomf", 0.75, nullptr);
    source.stateRoot.getChildWithName ("stepmodetree").appendChild (juce::ValueTree ("ptrn3"), nullptr);
    source.stateRoot.appendChild (juce::ValueTree ("unknownnode").setProperty ("k", "v", nullptr), nullptr);

    const auto first = saveState (source);

    Zelmo2AudioProcessor a;
    // Two hops are needed: the first turns the double into text, the second shows that saving that
    // text again changes nothing.
    loadState (a, first);
    const auto second = saveState (a);

    Zelmo2AudioProcessor b;
    loadState (b, second);
    const auto third = saveState (b);

    // Comparing bytes also covers attribute order and number formatting, which a comparison of
    // values would miss.
    EXPECT_EQ (second, first);
    EXPECT_EQ (third, second);

    // A later host restore on the same instance differs only in the preset name it shows.
    loadState (b, third);
    auto again = stateXml (b);
    EXPECT_EQ (again->getStringAttribute ("presetName"), "--------");
    // The third blob still says "Preset", because b's first restore took the name from the state.
    // With the name put back, any other difference shows in the bytes.
    again->setAttribute ("presetName", "Preset");
    EXPECT_EQ (toBlob (*again), third);

    // After the restore the double is text, and still reads as 0.75; unknown nodes survive.
    const auto zoom = a.stateRoot.getChildWithName ("slicertree").getChild (0)["zoomf"];
    EXPECT_TRUE (zoom.isString());
    EXPECT_DOUBLE_EQ ((double) zoom, 0.75);
    EXPECT_TRUE (a.stateRoot.getChildWithName ("unknownnode").isValid());
    EXPECT_TRUE (a.stateRoot.getChildWithName ("stepmodetree").getChildWithName ("ptrn3").isValid());
}

TEST (StateRoundTrip, RestoreKeepsRootObjectAndReplacesChildren)
{
    Zelmo2AudioProcessor source;
    // The receiving processor starts with its own "gridtree", so a restore that merged instead of
    // replacing would leave it there.
    source.stateRoot.removeChild (source.stateRoot.getChildWithName ("gridtree"), nullptr);
    const auto blob = saveState (source);

    Zelmo2AudioProcessor p;
    // A ValueTree is a handle to a shared node, and == compares the node, not its contents. If the
    // restore assigned a new tree, this handle would stay on the old one.
    auto heldRoot = p.stateRoot;
    loadState (p, blob);

    EXPECT_TRUE (heldRoot == p.stateRoot);
    EXPECT_FALSE (p.stateRoot.getChildWithName ("gridtree").isValid());
    // Five default children less the removed one.
    EXPECT_EQ (p.stateRoot.getNumChildren(), 4);

    auto xml = stateXml (p);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("mastertree")->getChildByName ("gridtree"), nullptr);
}

TEST (StateRoundTrip, MissingParametersTakeDefaults)
{
    Zelmo2AudioProcessor source;
    const int kept = 10, dropped = 11;
    source.setParameterValue (kept, otherValue (source, kept));
    auto xml = stateXml (source);
    xml->removeAttribute (source.parameterTable.parameterIds[(size_t) dropped]);

    Zelmo2AudioProcessor p;
    // Moved off its default first, so that a restore which skipped the missing parameter would be
    // noticed.
    p.setParameterValue (dropped, otherValue (p, dropped));
    loadState (p, toBlob (*xml));

    // otherValue is called here after the load, so the check relies on its result not depending on
    // the value the parameter holds now.
    EXPECT_FLOAT_EQ (p.getParameterValue (kept), otherValue (p, kept));
    EXPECT_FLOAT_EQ (p.getParameterValue (dropped), p.parameterTable.defaultValues[(size_t) dropped]);
}

TEST (StateRoundTrip, MasterVolumeAndPresetNameByRestoreKind)
{
    Zelmo2AudioProcessor source;
    source.setParameterValue (2, 0.25f);
    auto xml = stateXml (source);
    xml->setAttribute ("presetName", "Drums");

    Zelmo2AudioProcessor p;
    ASSERT_TRUE (p.initialStatePending.load());

    // The first restore takes the preset name and master volume from the state.
    p.restoreStateFromXml (xml.get(), "ignored");
    // The first restore clears the flag. The caller's "ignored" is not shown, since the state
    // names "Drums".
    EXPECT_FALSE (p.initialStatePending.load());
    EXPECT_EQ (p.presetName.toString(), "Drums");
    EXPECT_FLOAT_EQ (p.getParameterValue (2), 0.25f);

    // Later restores keep the user's master volume and show the caller's name, or dashes.
    p.setParameterValue (2, 0.5f);
    p.restoreStateFromXml (xml.get(), "Loaded preset");
    EXPECT_EQ (p.presetName.toString(), "Loaded preset");
    EXPECT_FLOAT_EQ (p.getParameterValue (2), 0.5f);

    // This path passes no caller's name, so dashes appear although the state still says "Drums".
    loadState (p, toBlob (*xml));
    EXPECT_EQ (p.presetName.toString(), "--------");
    EXPECT_FLOAT_EQ (p.getParameterValue (2), 0.5f);

    Zelmo2AudioProcessor fresh;
    // Even a first restore falls back to dashes when the state carries no name.
    xml->removeAttribute ("presetName");
    loadState (fresh, toBlob (*xml));
    EXPECT_EQ (fresh.presetName.toString(), "--------");
}

TEST (StateRoundTrip, ElementWithoutTreeRestoresParametersOnly)
{
    Zelmo2AudioProcessor source;
    source.setParameterValue (5, otherValue (source, 5));
    auto xml = stateXml (source);
    xml->deleteAllChildElementsWithTagName ("mastertree");
    // The element still has a child, just not the expected one. XmlElement takes ownership of the
    // new child.
    xml->addChildElement (new juce::XmlElement ("other"));

    Zelmo2AudioProcessor p;
    // The default is 0, so a 3 after the load proves that the existing tree was neither replaced
    // nor reset.
    p.stateRoot.getChildWithName ("slicertree").setProperty ("Z_m", 3, nullptr);
    loadState (p, toBlob (*xml));

    EXPECT_FLOAT_EQ (p.getParameterValue (5), otherValue (p, 5));
    EXPECT_EQ ((int) p.stateRoot.getChildWithName ("slicertree")["Z_m"], 3);
}

TEST (StateRoundTrip, PresetWithSamples)
{
    ScratchFolder scratch;
    const auto archive = scratch.file ("kit.zelmo");

    Zelmo2AudioProcessor p;
    auto plain = p.createPresetXml (false, archive);
    EXPECT_EQ ((int) p.stateRoot["V_a"], 0);
    EXPECT_EQ (p.stateRoot["V_b"].toString(), "");
    EXPECT_FALSE (plain->hasAttribute ("sampPath"));

    p.samplesFromArchive = true;
    auto withSamples = p.createPresetXml (true, archive);
    // With samples, the archive path goes to two places: "V_b" on the live root, which is then
    // saved inside "mastertree", and the "sampPath" attribute.
    EXPECT_EQ ((int) p.stateRoot["V_a"], 1);
    EXPECT_EQ (p.stateRoot["V_b"].toString(), archive.getFullPathName());
    EXPECT_EQ (withSamples->getStringAttribute ("sampPath"), archive.getFullPathName());
    EXPECT_EQ (withSamples->getAttributeName (3), "sampPath");
    EXPECT_EQ (withSamples->getChildByName ("mastertree")->getStringAttribute ("V_b"), archive.getFullPathName());

    // A host save after it leaves the root properties as they are.
    p.samplesFromArchive = false;
    auto host = stateXml (p);
    EXPECT_FALSE (host->hasAttribute ("sampPath"));
    // Attributes are text, hence "1" and not the int 1.
    EXPECT_EQ (host->getChildByName ("mastertree")->getStringAttribute ("V_a"), "1");

    // The preset moved: "V_b" names the old place, so the file being loaded is taken instead.
    const auto moved = scratch.file ("moved.zelmo");
    archive.deleteFile();
    Zelmo2AudioProcessor q;
    // Must be set before the restore, which takes it for both presetArchive and "V_b" once the
    // stored path is gone.
    q.currentPresetFile = moved.getFullPathName();
    q.restoreStateFromXml (withSamples.get(), "moved");
    EXPECT_TRUE (q.samplesFromArchive.load());
    EXPECT_EQ (q.presetArchive, moved);
    EXPECT_EQ (q.stateRoot["V_b"].toString(), moved.getFullPathName());
}

} // namespace test_state_round_trip

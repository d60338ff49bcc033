// The open editor against state restores, headless: a restore replaces the tree's children, and
// the very next edit (in the same message, before any other runs) lands in the restored tree and
// builds on what it holds, for each kind of panel that binds or copies tree data.

#include "StepPageFixture.h"
#include "StateTestSupport.h"

#include <functional>

namespace editor_restore_tests
{
struct EditorRestore : step_page_fixture::StepPageFixture
{
    /** The current state with the given step-tree keys and unit 1's slice points set. */
    juce::MemoryBlock stateWith (const std::vector<std::pair<const char*, juce::var>>& stepKeys, std::vector<double> points)
    {
        auto xml = statetest::stateXml (processor);
        auto* master = xml->getChildByName ("mastertree");
        auto* steps = master->getChildByName ("stepmodetree");
        for (const auto& [id, value] : stepKeys)
            steps->setAttribute (id, value.toString());
        auto* record = master->getChildByName ("slicertree")->getChildByName ("unit1tree")->getChildByName ("sliceptree");
        record->removeAllAttributes();
        for (size_t k = 0; k < points.size(); ++k)
            record->setAttribute ("E_slp" + juce::String ((int) k + 1), points[k]);
        return statetest::toBlob (*xml);
    }

    SlicerPointsPanel& slicePoints() { return editor->getMainPanel()->slicerPanel.pages[0]->waveDisplay->slicePoints; }
    juce::var liveKey (const char* id) { return stepTree().getProperty (id); }
};

TEST_F (EditorRestore, TheNextEditAfterARestoreLandsInTheRestoredTree)
{
    struct Case
    {
        const char* what;
        const char* key;
        std::function<void (StepMode_MainPanel&)> edit;
        juce::var expected;
    };
    const Case cases[] = {
        { "a step switch", "B_C_A_S_a10",
          [] (StepMode_MainPanel& page)
          { page.sliceLane.units[0]->stepPanels[0]->stepButton.setToggleState (true, juce::sendNotificationSync); },
          1 },
        { "the step size box", "B_C_A_Q_c",
          [] (StepMode_MainPanel& page) { page.sliceLane.units[0]->stepSizeBox.setValue (4.0, juce::sendNotificationSync); }, 4.0 },
        { "the mixer's pan", "B_C_A_G_h",
          [] (StepMode_MainPanel& page) { page.mixerStrip (0)->panSlider.setValue (0.25, juce::sendNotificationSync); }, 0.25 },
        { "the lane list", "B_C_A_Z_b",
          [] (StepMode_MainPanel& page)
          {
              // A click: the name button goes on, then its handler runs.
              auto* item = page.prmLane.laneAddPanel.itemForKind (3);
              item->nameButton.setToggleState (true, juce::dontSendNotification);
              item->nameClicked();
          },
          3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The restored state differs from the one shown, so an edit bound to the old tree would
        // leave the live one as restored.
        statetest::loadState (processor,
                              stateWith ({ { "B_C_A_S_a10", 0 }, { "B_C_A_Q_c", 9.0 }, { "B_C_A_G_h", 0.8 }, { "B_C_A_Z_b", 7 } }, {}));
        c.edit (page());
        EXPECT_EQ (liveKey (c.key).toString(), c.expected.toString());
        EXPECT_TRUE (processorjobs::runAfterRestore (processor));
    }
}

TEST_F (EditorRestore, TheSlicePointsShowTheRestoredRecordAndTheNextPressAddsToIt)
{
    auto& points = slicePoints();
    points.setSize (1000, 100);
    statetest::loadState (processor, stateWith ({}, { 0.25, 0.5, 0.75 }));
    EXPECT_EQ (points.positions(), (std::vector<float> { 0.25f, 0.5f, 0.75f }));

    // B with five points, then a press in the flag strip before any message has run.
    statetest::loadState (processor, stateWith ({}, { 0.1, 0.3, 0.45, 0.6, 0.8 }));
    EXPECT_EQ (points.positions(), (std::vector<float> { 0.1f, 0.3f, 0.45f, 0.6f, 0.8f }));
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> at (900.0f, 5.0f);
    points.mouseDown (juce::MouseEvent (source, at, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &points, &points,
                                        now, at, now, 1, false));
    // The edit is written a few milliseconds after the press.
    const auto record = processor.stateRoot.getChildWithName ("slicertree").getChildWithName ("unit1tree").getChildWithName ("sliceptree");
    EXPECT_TRUE (until ([&] { return record.getNumProperties() >= 6; }, "the press's point to be written"));
    juce::StringArray stored;
    for (int i = 0; i < record.getNumProperties(); ++i)
        stored.add (record.getPropertyName (i).toString() + "="
                    + juce::String ((double) record.getProperty (record.getPropertyName (i)), 2));
    stored.sortNatural();
    EXPECT_EQ (stored.joinIntoString (" "), "E_slp1=0.10 E_slp2=0.30 E_slp3=0.45 E_slp4=0.60 E_slp5=0.80 E_slp6=0.90");
}

} // namespace editor_restore_tests

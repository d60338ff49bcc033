// Stored numbers that no setting can hold ("nan", "inf", "-1e39") in every number of a state:
// the restore takes the keys' defaults, and nothing converts them into an int, an index or a
// sample position on the way (the sanitized build fails on the first undefined conversion).
// The processor restores through its host entry with its editor open, plays, switches patterns
// and draws the editor.

#include "tests/StateKeyFamilies.h"
#include "tests/unit/PlayingProcessorRig.h"
#include "tests/unit/StateTestSupport.h"
#include "tests/support/TestWaits.h"

#include "gui/editor/Zelmo2AudioProcessorEditor.h"

#include <gtest/gtest.h>

namespace test_state_stored_numbers
{

using namespace statetest;

namespace
{
    using testwait::pumpUntil;

    bool allFinite (const std::array<std::vector<float>, 2>& audio)
    {
        for (const auto& channel : audio)
            for (auto v : channel)
                if (! std::isfinite (v))
                    return false;
        return true;
    }
}

TEST (StateStoredNumbers, NonFiniteAndHugeNumbersInEveryKeyFamilyRestoreToDefaults)
{
    for (auto text : { "nan", "inf", "-inf", "-1e39", "1e300" })
    {
        SCOPED_TRACE (text);
        Zelmo2AudioProcessor p;
        p.prepareToPlay (48000.0, 256);
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        auto xml = stateXml (p);
        state_key_families::fillEveryNumber (*xml, text);
        loadState (p, toBlob (*xml));

        // The restore's timer jobs: the sample reload, then the slot publication.
        ASSERT_TRUE (pumpUntil ([&p] { return ! p.restoreMute.load() && ! p.sampleSlotsChanged.load(); },
                                "the restore's sample reload and slot publication"));

        // Every host parameter reads its default, or the nearer end of its range for a finite
        // number beyond it.
        const auto stored = juce::String (text).getDoubleValue();
        for (int i = 0; i < ParameterTable::numParameters; ++i)
        {
            const auto& range = p.parameterTable.ranges[(size_t) i];
            const auto expected =
                std::isfinite (stored) ? (stored > 0.0 ? range.end : range.start) : p.parameterTable.defaultValues[(size_t) i];
            EXPECT_EQ (p.getParameterValue (i), expected) << p.parameterIdList[i];
        }

        // It plays (transport running, every unit's records read from the tree), switches to a
        // stored pattern and back, and draws its editor.
        playrig::ScriptedPlayHead head;
        EXPECT_TRUE (allFinite (playrig::renderPlayingInBlocks (p, head, { 256, 77 }, 1, 2000)));

        const auto slot = p.parameterTable.indexOf ("W_l");
        p.setParameterValue (p.parameterTable.indexOf ("W_k"), 0.0f);
        p.setParameterValue (slot, 1.0f);
        ASSERT_TRUE (pumpUntil ([&p] { return p.masterData.stepData.getCurrentPattern() == 1; }, "the switch to the stored pattern"));
        for (int i = 0; i < ParameterTable::numParameters; ++i)
            EXPECT_TRUE (std::isfinite (p.getParameterValue (i))) << "in the stored pattern: " << p.parameterIdList[i];
        p.setParameterValue (slot, 0.0f);
        ASSERT_TRUE (pumpUntil ([&p] { return p.masterData.stepData.getCurrentPattern() == 0; }, "the switch back to the first pattern"));
        EXPECT_TRUE (allFinite (playrig::renderPlayingInBlocks (p, head, { 256 }, 1, 256)));

        editor->setSize (editor->getWidth(), editor->getHeight());
        editor->createComponentSnapshot (editor->getLocalBounds());

        // The state reads back whole: the texts stay as they were stored.
        const auto back = stateXml (p);
        ASSERT_NE (back, nullptr);
        ASSERT_NE (back->getChildByName ("mastertree"), nullptr);
        EXPECT_EQ (back->getChildByName ("mastertree")->getChildByName ("stepmodetree")->getStringAttribute ("B_I_a"), text);
        editor.reset();
    }
}

} // namespace test_state_stored_numbers

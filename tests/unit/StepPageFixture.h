#pragma once

// A processor with its editor open and the step page bound to the processor's state tree: the
// base of the cases that drive the step editor's strips headless, on the message thread.

#include "core/Zelmo2AudioProcessor.h"
#include "gui/editor/Zelmo2AudioProcessorEditor.h"
#include "model/MasterData.h"
#include "tests/unit/ProcessorJobs.h"

#include <gtest/gtest.h>

#include <memory>

namespace step_page_fixture
{
class StepPageFixture : public ::testing::Test
{
protected:
    /** `settleFirst`: once the page has its tree, the jobs and messages that follow it run too. */
    explicit StepPageFixture (bool settleFirst = true, bool prepare = true, double sampleRate = 44100.0, int blockSize = 256)
        : settleAtStart (settleFirst), prepared (prepare), prepareRate (sampleRate), prepareBlock (blockSize)
    {}

    void SetUp() override
    {
        if (prepared)
        {
            processor.setRateAndBufferSizeDetails (prepareRate, prepareBlock);
            processor.prepareToPlay (prepareRate, prepareBlock);
        }
        editor.reset (dynamic_cast<Zelmo2AudioProcessorEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (testwait::pumpUntil ([this] { return page().stateTree.isValid(); }, "the editor to hand the step page its tree"));
        if (settleAtStart)
            settle();
    }

    void TearDown() override { editor.reset(); }

    /** Runs the message loop until the processor's deferred jobs have run and the messages
            they and the editor posted have been handled. */
    void settle() { EXPECT_TRUE (processorjobs::run (processor)); }

    /** Runs the message loop until `done` holds; fails naming `what` at the deadline. */
    template <typename Condition>
    ::testing::AssertionResult until (Condition&& done, const std::string& what)
    {
        return testwait::pumpUntil (std::forward<Condition> (done), what);
    }

    StepMode_MainPanel& page() { return editor->getMainPanel()->centrePanel.stepPanel; }
    juce::ValueTree stepTree() { return processor.stateRoot.getChildWithName ("stepmodetree"); }

    Zelmo2AudioProcessor processor;
    std::unique_ptr<Zelmo2AudioProcessorEditor> editor;

private:
    bool settleAtStart;
    bool prepared;
    double prepareRate;
    int prepareBlock;
};
}

#pragma once

// A processor with its editor open and the step page bound to the processor's state tree: the
// base of the cases that drive the step editor's strips headless, on the message thread.

#include "core/Zelmo2AudioProcessor.h"
#include "gui/editor/Zelmo2AudioProcessorEditor.h"
#include "model/MasterData.h"

#include <gtest/gtest.h>

#include <memory>

namespace step_page_fixture
{
    inline void pump (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    class StepPageFixture : public ::testing::Test
    {
    protected:
        /** `settleMs` more after the page has its tree: the strips' own first timers. */
        explicit StepPageFixture (int settleMs = 100, bool prepare = true, double sampleRate = 44100.0, int blockSize = 256)
            : settle (settleMs), prepared (prepare), prepareRate (sampleRate), prepareBlock (blockSize) {}

        void SetUp() override
        {
            if (prepared)
            {
                processor.setRateAndBufferSizeDetails (prepareRate, prepareBlock);
                processor.prepareToPlay (prepareRate, prepareBlock);
            }
            editor.reset (dynamic_cast<Zelmo2AudioProcessorEditor*> (processor.createEditorIfNeeded()));
            ASSERT_NE (editor, nullptr);
            for (int waited = 0; ! page().stateTree.isValid() && waited < 4000; waited += 50)
                pump (50);
            ASSERT_TRUE (page().stateTree.isValid()) << "the editor never handed the step page its tree";
            if (settle > 0)
                pump (settle);
        }

        void TearDown() override { editor.reset(); }

        StepMode_MainPanel& page() { return editor->getMainPanel()->centrePanel.stepPanel; }
        juce::ValueTree stepTree() { return processor.stateRoot.getChildWithName ("stepmodetree"); }

        Zelmo2AudioProcessor processor;
        std::unique_ptr<Zelmo2AudioProcessorEditor> editor;

    private:
        int settle;
        bool prepared;
        double prepareRate;
        int prepareBlock;
    };
}

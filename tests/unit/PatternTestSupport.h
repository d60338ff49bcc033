#pragma once

#include "core/PatternPropertySet.h"
#include "core/Zelmo2AudioProcessor.h"
#include "tests/unit/ProcessorJobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace patterntest
{
/** An editor that records the command messages posted to it. */
struct ProbeEditor : juce::AudioProcessorEditor
{
    ProbeEditor (juce::AudioProcessor& p, std::vector<int>& log) : juce::AudioProcessorEditor (p), commands (log) {}
    void handleCommandMessage (int id) override { commands.push_back (id); }
    std::vector<int>& commands;
};

struct ProbeProcessor : Zelmo2AudioProcessor
{
    juce::AudioProcessorEditor* createEditor() override { return new ProbeEditor (*this, commands); }
    std::vector<int> commands;
};

/** A processor whose pattern switch is live, with helpers on its step tree and records. */
struct PatternFixture : ::testing::Test
{
    PatternFixture()
    {
        processor->stopTimer (9);
        processor->patternSwitchSuspended = false;
    }

    ~PatternFixture() override { editor.reset(); }

    std::unique_ptr<ProbeProcessor> processor = std::make_unique<ProbeProcessor>();
    Zelmo2AudioProcessor& p = *processor;
    MasterData& data = processor->masterData;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    juce::ValueTree stepTree() const { return p.stateRoot.getChildWithName ("stepmodetree"); }
    juce::ValueTree node (int pattern) const { return stepTree().getChildWithName ("ptrn" + juce::String (pattern)); }

    StepPatternRecord& rec (int unit, int pattern) { return data.stepData.stepSampler.record (unit, pattern); }

    int current() const { return data.stepData.getCurrentPattern(); }

    /** Bank and slot changes as the host parameters deliver them, then the switch job. */
    void select (int pattern)
    {
        data.hostParameterChanged ("W_k", (float) (pattern / 8));
        data.hostParameterChanged ("W_l", (float) (pattern % 8));
    }

    void switchTo (int pattern)
    {
        select (pattern);
        p.timerCallback (9);
    }

    void openEditor()
    {
        editor.reset (p.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_TRUE (testwait::drainMessages ({}, "the editor's first messages"));
        processor->commands.clear();
    }

    /** Lets the jobs run and the commands posted arrive; returns how often `id` arrived since
            the last call. */
    int commandsReceived (int id)
    {
        EXPECT_TRUE (processorjobs::run (p));
        const auto n = (int) std::count (processor->commands.begin(), processor->commands.end(), id);
        processor->commands.clear();
        return n;
    }

    /** Parameter-backed values live in the host parameters; tests that need the real table's
            identifiers skip when it is absent. */
    bool hasTrackParameters() const { return p.parameterTable.indexOf ("B_C_A_Q_a") == PatternPropertySet::muteParameter; }
};
}

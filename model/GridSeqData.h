#pragma once

// The grid sequencer's data: 32 grid patterns, the grid bank and slots, the grid clock and
// chainer settings, the section Y decoder and the readers of "gridtree".

#include "model/GridRecords.h"
#include "model/TimerStartRelay.h"
#include "model/ZvDataModelBase.h"

class GridSeqData : public ZvDataModelBase, public juce::MultiTimer
{
public:
    static constexpr int numPatterns = 32;
    static constexpr int numTracks = GridPatternRecord::numTracks;

    GridSeqData (juce::UndoManager* undo, juce::CachedValue<float>* masterValueToUse);
    ~GridSeqData() override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { changed = true; }

    /** The section Y decoder. Any thread; allocation-free. */
    void hostParameterChanged (const juce::String& id, float value) override;
    void decode (const PropertyId& id, float value) noexcept;

    /** The same with the pattern whose arrays and step flags the value belongs to (-1: none),
        and whether the settings of no pattern (clock, bank, slots, chainer) take it. */
    void decode (const PropertyId& id, float value, int pattern, bool sharedSettings) noexcept;

    void timerCallback (int timerId) override;

    /** The model's timer jobs: the current pattern's note blocks, every pattern's step data, and a
        third that does nothing but stop. */
    enum TimerJob
    {
        noteBlocksJob = 0,
        gridDataJob = 1,
        idleJob = 2
    };

    /** Note blocks, step flags and arrays of all 32 patterns from the tree. Message thread. */
    void readGridData();

    /** Rebuilds the note blocks of pattern p from "gridptrn" + (p + 1). Message thread. */
    void parseNoteBlocks (int p);

    /** Routes the timer starts of a decoder running off the message thread. */
    void setTimerRelay (TimerStartRelay* relay, int handleForJob0) noexcept
    {
        timerRelay = relay;
        job0Handle = handleForJob0;
    }

    juce::ValueTree gridTree() const;

    double reservedDouble = -1.0;
    RelaxedAtomic<float> reservedTempo = 120.0f;
    RelaxedAtomic<float> reservedBeatLength = 1.0f / 120.0f;
    RelaxedAtomic<int> currentPattern = 0;
    RelaxedAtomic<int> bank = 0;
    RelaxedAtomic<int> slots[4] {};
    RelaxedAtomic<int> reservedInt = 0;
    RelaxedAtomic<bool> newData = true;
    RelaxedAtomic<bool> reservedFlag = true;
    RelaxedAtomic<bool> clockFlagG = false;
    RelaxedAtomic<bool> clockFlagB = true;
    RelaxedAtomic<int> clockIntC = 0;
    RelaxedAtomic<int> clockIntD = 11;
    RelaxedAtomic<float> clockFloatE = 0.5f;
    RelaxedAtomic<float> clockFloatF = 0.0f;
    RelaxedAtomic<int> clockIntH = 15;
    RelaxedAtomic<int> reservedInts[16] { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 };
    GridPatternRecord patterns[numPatterns];
    juce::CachedValue<float>* masterValue = nullptr;
    RelaxedAtomic<bool> chainerOn = false;
    RelaxedAtomic<int> chainerStepIncrement = 0;
    RelaxedAtomic<int> chainerStepSize = 0;
    RelaxedAtomic<int> chainPosition = -1;
    RelaxedAtomic<int> chainSteps[16] {};
    RelaxedAtomic<int> chainRepeats[16] {};

private:
    void updateCurrentPattern() noexcept;
    void startJob0() noexcept;

    TimerStartRelay* timerRelay = nullptr;
    int job0Handle = -1;

    JUCE_DECLARE_NON_COPYABLE (GridSeqData)
};

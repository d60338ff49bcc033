#pragma once

// The real-time block: flat records that the audio code reads without locks, kept in step with
// the state tree and the host parameters.
//
// Threads
// - hostParameterChanged runs on whichever thread sets a parameter, the audio thread included:
//   it decodes identifiers character by character, never allocates and starts no timer off the
//   message thread (the relay does that a moment later on the message thread).
// - The tree listener, the timers and the readers run on the message thread.
// - The audio thread writes only the transport mirror and the fields the step clock owns.

#include "model/GridSeqData.h"
#include "model/ModelOwner.h"
#include "model/StepModeData.h"
#include "model/TimerStartRelay.h"
#include "model/ZvDataModelBase.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>

class MasterData : public ZvDataModelBase, public juce::MultiTimer
{
public:
    static constexpr int numGridTracks = 16;
    static constexpr int numPatterns = 32;

    explicit MasterData (ModelOwner* modelOwner, juce::UndoManager* undo = nullptr);
    ~MasterData() override;

    /** Binds the block to the state root ("mastertree") and listens to every change under it. */
    void referToState (juce::ValueTree root);

    /** While set, hostParameterChanged ignores every call. */
    void suspendParameterSync (bool shouldSuspend) noexcept { parameterSyncSuspended = shouldSuspend; }

    /** While set, host-parameter changes made on the calling thread reach no record: the pattern
        operations' own parameter writes, which show the host what the records already hold.
        Changes from other threads (the host's automation) still arrive. */
    void ignoreOwnParameterWrites (bool shouldIgnore) noexcept
    {
        ownParameterWriter = shouldIgnore ? juce::Thread::getCurrentThreadId() : nullptr;
    }

    /** Which records a decoded value reaches: those of the step pattern and the grid pattern
        that a host parameter edits (the current ones), or of the pattern a tree node holds. */
    struct Destination
    {
        int stepPattern = -1;       // -1: no step pattern's records
        int gridPattern = -1;       // -1: no grid pattern's records
        bool storedPattern = false; // a stored pattern node: only the keys such a node holds
        bool sharedSettings = true; // the settings that belong to no pattern (clock, sends, master, ...)
    };

    /** Where an edit of `node` belongs (message thread): "stepmodetree" holds the working
        pattern's values, its child "ptrn" + n stored pattern n, a grid track's "ptrntree" +
        (p + 1) and "dirsizetree" + (p + 1) grid pattern p; a node that holds no pattern gives
        no pattern, and a grid pattern's note-block node nothing at all. */
    Destination destinationOf (const juce::ValueTree& node) const;

    /** Decodes an identifier and its real value into the records of the current patterns. */
    void hostParameterChanged (const juce::String& id, float value) override;
    void decode (const PropertyId& id, float value) noexcept;
    void decode (const PropertyId& id, float value, const Destination& destination) noexcept;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void timerCallback (int timerId) override;

    /** The model's timer jobs: the grid track selection, the unit effect orders, the re-read of
        every step pattern. */
    enum TimerJob
    {
        gridTrackSelectionJob = 0,
        effectOrderJob = 1,
        stepPatternRereadJob = 2
    };

    /** Unit A of all 32 step patterns from "stepmodetree" and its "ptrn" children. */
    void readStepPatternData();

    /** Unit A of one step pattern and its step-effect rows from the node it lives in now
        ("stepmodetree" for the working pattern, its "ptrn" child for the others). The current
        pattern takes its four track values from the host parameters; with `keepTrackValues`
        the record keeps its own. */
    void readStepPattern (int pattern, bool keepTrackValues = false);

    /** What readStepPattern reads into unit A's record of `pattern`, from the node the pattern
        lives in now (the working set or its stored node); the four track values from the node
        too, or, with `keepTrackValues`, left as the record holds them. */
    void readUnitARecord (int pattern, bool keepTrackValues);

    /** The grid track records and settings from "gridtree", then loadGridStepSettings. */
    void loadGridFromTree();
    void loadGridStepSettings();

    /** Decodes an effect-order text into a unit-effect chain's order at once (message thread). */
    static void applyEffectOrderText (SamplerFxData& fx, const juce::String& text);

    //==============================================================================================
    RelaxedAtomic<float> tempo = 120.0f;
    RelaxedAtomic<float> beatLength = 1.0f / 120.0f;
    RelaxedAtomic<float> hostPosition = 0.0f;
    RelaxedAtomic<float> gridBeatValue = 0.0f; // the grid voices' note-delay scale; nothing sets it yet
    RelaxedAtomic<float> blockEndPosition = 0.0f;
    RelaxedAtomic<int> pendingGridTrackSelection = 0;
    RelaxedAtomic<bool> modulationChanged = true;
    RelaxedAtomic<bool> isPlaying = false;
    RelaxedAtomic<bool> inLoop = false;
    RelaxedAtomic<float> loopStart = 0.0f;
    RelaxedAtomic<float> loopEnd = 0.0f;
    RelaxedAtomic<int> cycleCount = 0;
    RelaxedAtomic<bool> resyncRequested = true;
    RelaxedAtomic<float> resyncRate = 1.0f;
    std::atomic<bool> parameterSyncSuspended { false };
    RelaxedAtomic<int> reservedInt = 0;
    std::atomic<float> masterVolume { 1.0f }; // "Z_d"
    juce::String pendingFxOrderKey;
    GridSeqData gridData;
    GridTrackRecord gridTracks[numGridTracks];
    GridStepDisplayRecord gridStepDisplay;
    RelaxedAtomic<int> selectedGridTrack = -1;
    juce::CachedValue<float> masterValue;
    RelaxedAtomic<bool> gridSelectionChanged = false;
    SendFxRecord gridSendFx[numPatterns];
    CompMeterRecord gridMasterChain;
    StepModeData stepData;
    RelaxedAtomic<int> gridPlayingPattern = -1;
    ModelOwner* owner = nullptr;

    /** Passes pending timer starts on (normally run by the relay's poll timer). */
    void dispatchDeferredStarts() { relay.dispatchPending(); }

private:
    void decodeSectionA (const PropertyId& id, float value, int gridPattern) noexcept;
    void decodeSectionB (const PropertyId& id, float value, const Destination& destination) noexcept;
    void decodeLaneOrTrack (const PropertyId& id, float value, int unit, int p) noexcept;
    void decodeSectionF (const PropertyId& id, float value) noexcept;
    void decodeSectionG (const PropertyId& id, float value) noexcept;
    void decodeSectionW (const PropertyId& id, float value) noexcept;
    void decodeSectionX (const PropertyId& id, float value) noexcept;
    void requestPatternSwitch() noexcept;
    void startPatternSwitchTimer (int delayMs);

    void afterRelayPoll();
    juce::ValueTree stepModeTree() const;
    float hostParameterValue (const char* id, float fallback) const;

    juce::ValueTree listenedRoot;
    TimerStartRelay relay;
    int fxOrderHandle = -1, rereadHandle = -1, switchHandle = -1, gridJob0Handle = -1;
    // The units whose effect order waits for job 1, by pattern: the job reads each from the node
    // its pattern lives in then.
    std::atomic<juce::uint32> pendingFxOrderUnits[numPatterns] {};
    std::atomic<juce::Thread::ThreadID> ownParameterWriter { nullptr };

    JUCE_DECLARE_NON_COPYABLE (MasterData)
};

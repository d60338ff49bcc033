#pragma once

// Threads
// - Audio thread: processBlock and what it calls. It never allocates, frees, logs, touches files
//   or waits on a lock held through long work. Sample data reaches it as finished objects through
//   atomic pointer swaps; what it replaces goes back to the message thread to be freed.
// - Message thread: construction, destruction, createEditor, the timer jobs, previews requests,
//   the pattern operations, the editor's sample imports, the installation of reloaded samples
//   and state restore. It alone touches the state tree and the models.
// - Sample reader thread: reads and decodes the units' samples for the reloads after a restore
//   or a rate change (ProcessorSamples.cpp); the preview worker decodes the browser's preview.
// - Host state entries (get/setStateInformation): any thread. They never wait for the message
//   thread: a host thread reads a snapshot of the tree, sets the host parameters and leaves the
//   rest of a restore to the message thread.
// - prepareToPlay runs on the host's calling thread, never during processBlock. It reads no
//   file: a reload it needs is asked of the message thread, and the output stays silent until
//   the reloaded samples are installed.

#include "core/JobThread.h"
#include "core/OnsetDetector.h"
#include "core/PlatformPaths.h"
#include "core/SampleSlot.h"
#include "core/StateRestoreListener.h"
#include "core/ThumbnailSet.h"
#include "core/ZvParamBase.h"
#include "dsp/SilenceRamp.h"
#include "engine/Zelmo2_MainEngine.h"
#include "model/MasterData.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_dsp/juce_dsp.h>

#include <readerwriterqueue/readerwriterqueue.h>

#include <array>
#include <atomic>
#include <memory>

class PluginSettingState;

class Zelmo2AudioProcessor : public juce::AudioProcessor, public ZvParamBase, public ModelOwner
{
public:
    static constexpr int numSampleSlots = 8;

    Zelmo2AudioProcessor();
    ~Zelmo2AudioProcessor() override;

    //==============================================================================================
    // The per-user settings (gui/editor/PluginSettingState.h): made and read by the constructor,
    // changed by the editor. The processor itself reads the browser root at construction and,
    // on the audio thread, the browser's preview volume (filePreviewVolume).
    PluginSettingState& getSettings() noexcept { return *settings; }
    float filePreviewVolume() const noexcept;

    /** The preset name on the preset bar; host state stores it as "presetName". */
    juce::Value presetName;
    /** The full path of the current preset (not stored). */
    juce::String currentPresetFile;

    //==============================================================================================
    // Host answers
    const juce::String getName() const override { return "Zelmo2 free"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override { return std::numeric_limits<double>::infinity(); }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The bus rule as a pure function, for tests: no input channels, at least one output bus,
        a stereo main output. */
    static bool isLayoutAccepted (const BusesLayout& layouts);

    /** Whether a host of this type makes the sequencer wait for the start of a beat. */
    static bool hostWantsBeatAlignedStart (juce::PluginHostType::HostType type);

    //==============================================================================================
    // Timer jobs and parameter forwarding
    void timerCallback (int timerId) override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    //==============================================================================================
    // Sample slots (message thread)

    /** Hands a finished sample to the audio thread, which installs it in `slot` at its next block
        (stopping that slot's voices). A sample staged earlier for the same slot and not yet
        installed is replaced. */
    void stageSampleHandover (int slot, std::unique_ptr<SampleSlot> sample);

    /** Gives the grid engine the installed samples' views (rebuilding its track sounds) and frees
        the samples the audio thread retired. The step sampler already has the views: the audio
        thread set them as it installed the samples. */
    void publishSampleSlots();

    /** The sample currently installed in `slot` (message thread; stays valid until the next
        publishSampleSlots). */
    const SampleSlot* getInstalledSlot (int slot) const;

    //==============================================================================================
    // Previews (message thread)
    void previewFile (const juce::String& path, bool start);
    void previewSlice (int slot, float startFraction, float endFraction);
    void queuePreviewNote (int pad);
    int isModSourceAvailable (int source, int track) const;

    //==============================================================================================
    // Host state and preset XML
    /** Fills `xml` (tag "ZELMO2FREE") with the version, preset name, browser folder, the archive
        path when the samples travel with it, the 95 parameters and the state tree. With
        `storeRootProperties` the root's "V_a" and "V_b" are written first. */
    void writeStateXml (juce::XmlElement& xml, bool withSamples, const juce::String& archivePath, bool storeRootProperties);
    std::unique_ptr<juce::XmlElement> createPresetXml (bool withSamples, const juce::File& archive);
    /** Restores parameters and state tree from a stored element (null restores nothing but still
        mutes, fades in again and reloads the samples). Message thread, or a thread that holds the
        message manager lock. A restore a host thread left waiting is dropped: this one is newer. */
    void restoreStateFromXml (const juce::XmlElement* xml, const juce::String& presetFileName);
    void restoreStateFromXml (const juce::XmlElement& xml, const juce::String& presetFileName)
    {
        restoreStateFromXml (&xml, presetFileName);
    }

    /** Restores a preset read from the archive `archive` (message thread): when the state says
        it carries samples and the archive holds sample entries, the archive itself is where they
        are read from, whatever "V_b" names; otherwise the samples come from their files. */
    void restorePresetFromArchive (const juce::XmlElement& xml, const juce::String& presetFileName, const juce::File& archive,
                                   bool archiveHasSamples);

    /** Applies the restore a host thread left for the message thread, if one waits, then brings
        the saved-state snapshot up to date with the tree (message thread). */
    void applyQueuedRestore();
    void refreshStateSnapshot();

    /** Set while a restore given on a host thread waits for the message thread; the output stays
        silent meanwhile. */
    std::atomic<bool> restoreQueued { false };

    /** Listeners told of every restore that replaced the tree (message thread). */
    void addRestoreListener (StateRestoreListener* l) { restoreListeners.addIfNotAlreadyThere (l); }
    void removeRestoreListener (StateRestoreListener* l) { restoreListeners.removeFirstMatchingValue (l); }

private:
    std::unique_ptr<PluginSettingState> settings;

    // The host state entries never touch the tree: they read a snapshot of it that the message
    // thread keeps current, and leave a restore for the message thread (ProcessorState.cpp).
    class StateHandover;
    std::shared_ptr<StateHandover> stateHandover; // shared: its type is complete in one file only
    void attachStateHandover();

    void restoreStateFromXml (const juce::XmlElement* xml, const juce::String& presetFileName, bool wasInitial, bool applyParameters);
    void restoreStoredParameters (const juce::XmlElement& xml, bool wasInitial);
    juce::Array<StateRestoreListener*> restoreListeners;
    /** The archive a preset restore in progress was read from (empty for other restores). */
    juce::File restoringArchive;
    bool restoringArchiveHasSamples = false;
    void writeStateAttributes (juce::XmlElement& xml, const juce::String& savedPresetName, const juce::String& savedBrowserFolder,
                               const juce::String& sampPath, const juce::XmlElement* tree) const;

public:
    //==============================================================================================
    // Sample import
    bool readAudioFile (const juce::File& file, juce::AudioBuffer<float>& destination);
    void importSampleToUnit (const juce::File& file, int unit, bool rebuildSlicePoints);

    /** Message thread: starts reading every unit's sample again at the current rate, on the
        sample reader thread, and waits up to a second for it; the message thread installs them
        when they are read (setting `sampleSlotsChanged` and lowering `restoreMute`): at once when
        that was within the wait, else when the reading ends. False, and nothing started, while
        the rate is unknown. */
    bool reloadUnitSamples();

    /** Any thread (prepareToPlay): the same at `rate`, asked of the message thread when called
        elsewhere; the output is silent until the samples are installed. */
    void requestSampleReload (double rate);

    /** Whether a reload asked for or started has not been installed yet. */
    bool isSampleReloadPending() const;
    bool copySampleSlot (int slot, juce::AudioBuffer<float>& destination, double& sampleRate);

    //==============================================================================================
    // Sample import: helpers and state (message thread, unless noted)

    /** Decodes `path` for the sample browser's preview (any thread but the audio thread): only
        an absolute path of a regular file is opened. */
    bool decodePreviewFile (const juce::String& path, juce::AudioBuffer<float>& destination);

    /** The preview worker's job: decodes `path` and hands the buffer to the audio thread, which
        starts playing it at its next block; a path that names no regular file, or a file that
        does not decode, only lowers the request (the latter also stops the running preview). */
    void loadPreviewFile (const juce::String& path);

    /** Whether `file` is a regular file (not a folder, FIFO or device) that may be opened. */
    static bool isRegularFile (const juce::File& file);

    /** The rate samples are read at: the host's rate, or the prepared one; 0 while unknown. */
    double getImportSampleRate() const;

    /** The largest archive entry read into memory. */
    juce::int64 getMaxArchiveEntryBytes() const;
    juce::int64 getMaxArchiveEntryBytes (double importRate) const;

    OnsetDetector onsetDetector;

    /** The "E_0_fname" each unit's sample was last loaded under, or the name the last reload
        found; a failed import from the editor puts it back into the tree. */
    std::array<juce::String, numSampleSlots> unitSampleNames;

private:
    class SampleReloader;
    std::shared_ptr<SampleReloader> sampleReloader; // shared: its type is complete in one file only
    void createSampleReloader();
    void destroySampleReloader();
    bool startSampleReload (double rate, int waitMs);

    /** Imports per unit, so that a reload planned before an import leaves that unit alone. */
    std::array<int, numSampleSlots> unitImports {};

    bool loadFileIntoUnit (const juce::File& file, int unit, bool rebuildSlicePoints);
    /** Stages `sample` for the unit and draws its thumbnail at `rate`. */
    void setUnitSample (int unit, const juce::AudioBuffer<float>& sample, double rate);
    void clearUnitSample (int unit);
    void writeSlicePoints (int unit, int numSamples);
    const SampleSlot* getNewestSlot (int slot) const;
    juce::ValueTree getUnitTree (int unit, bool createIfMissing);

    // Held by imports and by the installation of reloads (message thread), never while another
    // thread waits for the message thread; the audio thread never takes it.
    juce::CriticalSection sampleImportLock;

public:
    //==============================================================================================
    // Step-pattern operations (ProcessorPatterns.cpp). Message thread. Each one changes the state
    // tree and the real-time records together; pattern indices outside 0..31 and units outside
    // 0..4 are ignored.

    /** Saves the working set of "stepmodetree" into "ptrn" + previousIndex and loads
        "ptrn" + newIndex into it and into the four track parameters of unit A, then re-reads
        unit A of the new pattern into the records. Posts command 3000. */
    void switchStepPattern (int newIndex, int previousIndex);

    /** Resets step pattern p to its defaults in the tree and in the records. */
    void clearStepPattern (int pattern);

    /** Makes step pattern target a copy of source, in the tree and in the records. */
    void copyStepPattern (int source, int target);

    /** Makes grid pattern target a copy of source, then re-reads the grid data. */
    void copyGridPattern (int source, int target);

    /** Empties every step of the unit's current pattern whose keep byte (16 of them) is 0. */
    void clearUnsetSteps (int unit, const juce::uint8* keep);

    /** Rotates the unit's step row of the current pattern by one step: direction 0 left,
        1 right; any other direction rewrites the row unchanged. Posts command 5000. */
    void rotateUnitSteps (int unit, int direction);

private:
    void readLockFlagsFromTree();
    void resetUnitAPatternExtras (int pattern);

public:
    //==============================================================================================
    // Members shared with the audio thread
    std::atomic<bool> initialStatePending { true };
    std::atomic<bool> sampleSlotsChanged { false };
    std::atomic<bool> filePreviewPlaying { false };
    /** Set to stop the file preview: the audio thread fades it out over the preview gain's own
        5 ms ramp, then clears it and filePreviewPlaying. */
    std::atomic<bool> filePreviewStopRequested { false };
    std::atomic<bool> filePreviewRequested { false };
    std::atomic<bool> stateReady { false };
    std::atomic<bool> samplesFromArchive { false };
    std::atomic<bool> restoreMute { false };
    juce::String filePreviewPath;
    std::atomic<bool> patternSwitchSuspended { true };

    juce::dsp::ProcessSpec processSpec { 0.0, 128, 2 };
    float maxSampleSeconds = 300.0f;

    juce::AudioFormatManager formatManager;
    std::array<std::unique_ptr<juce::AudioThumbnailCache>, numSampleSlots> thumbnailCaches;
    ThumbnailSet thumbnails;

    /** The views of the installed samples as last published to the grid engine (message thread). */
    Zelmo2_MainEngine::SlotViews sampleSlots;

    /** Views of the samples installed right now. */
    Zelmo2_MainEngine::SlotViews currentSlotViews() const;

    juce::File presetArchive;
    juce::Value modRefreshValue;
    juce::Value modSourceValue;
    const juce::StringArray modSourceNames { "ts1",     "ts2",     "ts3",     "ts4",  "lfo1", "lfo2", "2dlfox1",
                                             "2dlfoy1", "2dlfox2", "2dlfoy2", "sah1", "sah2", "env1", "env2" };
    const std::array<int, 4> stepSourceEnabled { 0, 0, 1, 1 };

    MasterData masterData { this };
    int gridCopySource = -1;
    int stepCopySource = -1;
    juce::Value browserFolder;
    juce::String browserRoot;
    int lastRotatedUnit = 0;

    std::unique_ptr<Zelmo2_MainEngine> mainEngine;

    //==============================================================================================
    // Timer-job requests and links to the data models (ProcessorTimer.cpp, ProcessorModelLinks.cpp).
    // Job 9 requests from the audio thread go through MasterData's own relay.

    /** Asks for timer job 7 (publish rebuilt slot views) unless it is already pending. Any thread,
        the audio thread included; the message thread starts the job. */
    void requestSlotPublish() noexcept;

    /** The timer jobs (ProcessorTimer.cpp) by timer id; the destructor stops ids 0 to lastTimerJob. */
    enum TimerJob
    {
        reloadAfterRestoreJob = 2, // after a restore: the units' samples, then every pattern's step data
        modulationPollJob = 4,     // repeats: flips the modulation refresh value when the sources changed
        modulationStartJob = 5,    // 2 s after construction: the first flip, then the poll
        gridCopiedJob = 6,         // tells the editor a grid pattern was copied
        publishSlotsJob = 7,       // publishes rebuilt slot views to the engines
        publishFallbackJob = 8,    // the same after a reload, unless job 7 has run
        patternSwitchJob = 9,      // the step pattern switch
        holdEndJob = 10,           // the end of the start-up or restore hold
        stateReadyJob = 11,        // hands the editor its tree and starts the request poll
        requestPollJob = 12,       // repeats: requests from other threads (requestPollIntervalMs)
        editorSeenJob = 13,        // repeats until an editor exists
        lastTimerJob = editorSeenJob
    };

    static constexpr int requestPollTimerId = requestPollJob;
    static constexpr int requestPollIntervalMs = 5;
    std::atomic<bool> slotPublishRequested { false };

    //==============================================================================================
    // What the data models ask of their owner (ProcessorModelLinks.cpp)
    float hostParameterValue (const char* id, float fallback) const override;
    bool isPatternSwitchSuspended() const noexcept override { return patternSwitchSuspended.load(); }
    void startPatternSwitchJob (int delayMs) override;
    bool isPatternSwitchJobPending() const override;

private:
    void pollTimerRequests();
    void ensureRequestPolling();
    void flipModRefreshValue();
    void postCommandToEditor (int commandId);

    // The calls into the data models that restore and the timer jobs make.
    void modelSetCurrentStepPattern (int bank, int slot);
    void modelReloadGridFromTree();
    void modelStartStepPatternReread();
    void modelLoadAllStepData();
    bool modelTakeModulationChanged();
    void modelSwitchStepPattern();
    void modelSwitchToSelectedStepPattern();

public:
    //==============================================================================================
    // Audio-callback arithmetic, public for tests
    struct SlicePreviewRequest
    {
        int slot = -1;
        int position = 0;
        int remaining = 0;
    };

    static SlicePreviewRequest makeSlicePreview (int slot, int slotLength, float startFraction, float endFraction);
    static void clipAndSanitise (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    static float slicePreviewGain (float masterVolume) noexcept;

    juce::LinearSmoothedValue<float>& getOutputFade() noexcept { return outputFade; }
    /** The short ramp into the silence of a restore and out of any silent stretch. */
    const SilenceRamp& getSilenceRamp() const noexcept { return silenceRamp; }
    static constexpr double silenceRampSeconds = 0.01;
    juce::LinearSmoothedValue<float>& getFilePreviewGain() noexcept { return filePreviewGain; }

private:
    void installPendingSamples() noexcept;
    void takePendingPreviewFile() noexcept;
    /** Both add their preview to the buffer and say whether they added anything. */
    bool mixSlicePreview (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    bool mixFilePreview (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void startPreviewDecode (const juce::String& path);

    // Sample hand-over: one pending sample per slot, installed by the audio thread. The audio
    // thread owns installedSlots and is the one writer of the step sampler's views; replaced
    // samples go into retiredSamples and are freed on the message thread by the publication it
    // asks for, after the engines no longer hold views on them.
    std::array<std::atomic<SampleSlot*>, numSampleSlots> pendingSlots {};
    // Set after a hand-over is staged; the audio thread looks at the slots only while it is set.
    std::atomic<bool> samplesStaged { false };
    std::array<std::atomic<SampleSlot*>, numSampleSlots> installedSlots {};
    moodycamel::ReaderWriterQueue<SampleSlot*> retiredSamples { 64 };

    // File preview: decoded off the audio thread, handed over as a finished buffer.
    std::atomic<juce::AudioBuffer<float>*> pendingPreviewBuffer { nullptr };
    juce::AudioBuffer<float>* filePreviewBuffer = nullptr; // audio thread
    moodycamel::ReaderWriterQueue<juce::AudioBuffer<float>*> retiredPreviews { 16 };
    int filePreviewPosition = 0;
    JobThread previewDecoder;
    juce::LinearSmoothedValue<float> filePreviewGain { 0.0f };

    // Region preview: the request travels as one packed atomic, so slot, position and count are
    // always taken together. The audio thread plays from its own copy.
    std::atomic<uint64_t> slicePreviewRequest { 0 };
    SlicePreviewRequest slicePreview; // audio thread

    moodycamel::ReaderWriterQueue<int> previewNoteQueue { 128 };
    juce::MidiBuffer engineMidi; // reused every block, capacity reserved at prepare

    juce::LinearSmoothedValue<float> outputFade { 0.0f }; // audio thread after prepare

    // A restore never cuts the output: while it asks for silence (restoreMute, restoreQueued)
    // the engine plays on under `silenceRamp` until that has reached 0, and only then do the
    // blocks go silent and the step engine's voices stop. At its end the restore asks for the
    // fade-in (`outputFadeInRequested`), which the audio thread starts once the output is
    // silent; every silent stretch ends with `silenceRamp` rising again. The ramp and the two
    // plain flags are only touched by the audio thread (and by prepare).
    std::atomic<bool> outputFadeInRequested { false };
    SilenceRamp silenceRamp;
    bool fadeInPending = false; // a requested fade-in waits for the silence
    bool voicesStoppedForSilence = false;

    /** Steps the silence ramp for a block; true when the block is to be silent (the ramp has
        reached 0 while silence is asked for). */
    bool rampTowardsSilence() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Zelmo2AudioProcessor)
};

#include "core/Zelmo2AudioProcessor.h"

#include "core/StatePaths.h"
#include "model/StateKeys.h"

namespace
{
const char* const unnamedPresetText = "--------";
const juce::Identifier& masterTreeTag = StateKeys::Node::root;
const juce::Identifier& samplesFlagId = StateKeys::Root::presetSamples;
const juce::Identifier& archivePathId = StateKeys::Root::samplePath;
constexpr int masterVolumeIndex = 2;

/** Whether the text of a "VC2!" container (as getXmlFromBinary reads it) is valid UTF-8.
        JUCE's XML parser can step past the end of text holding invalid sequences. */
bool containerTextIsValidUtf8 (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8)
        return true;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return true; // no text: getXmlFromBinary yields nothing

    return juce::CharPointer_UTF8::isValidString (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, length));
}

/** Whether the calling thread may touch the tree and the models: the message thread, a thread
        that holds its lock, or any thread while there is no message manager. */
bool mayTouchModels()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->currentThreadHasLockedMessageManager();
}

/** A number stored as attribute text. Text that is no number reads as 0; a missing attribute
        reads as `fallback`. */
double readNumber (const juce::XmlElement& xml, const juce::String& name, double fallback)
{
    if (name.isEmpty() || ! xml.hasAttribute (name))
        return fallback;
    return xml.getDoubleAttribute (name, fallback);
}

/** A stored index kept within 0..maxIndex; NaN and infinities read as 0, as a missing one. */
int readIndex (const juce::XmlElement& xml, const juce::String& name, int maxIndex)
{
    const auto v = readNumber (xml, name, 0.0);
    return std::isfinite (v) ? (int) juce::jlimit (0.0, (double) maxIndex, v) : 0;
}

bool hasChildElement (const juce::XmlElement& xml)
{
    for (auto* child : xml.getChildIterator())
        if (! child->isTextElement())
            return true;
    return false;
}

/** A tree value (text after a restore, or a number) as a double; what is no number reads as 0. */
double treeNumber (const juce::var& v)
{
    const auto d = v.isString() ? v.toString().getDoubleValue() : (double) v;
    return std::isfinite (d) ? d : 0.0;
}

/** The preset name a restore of `xml` leaves: a host's first restore keeps the stored one,
        later ones show the file name or the unnamed text. */
juce::String restoredPresetName (const juce::XmlElement& xml, bool wasInitial, const juce::String& presetFileName)
{
    if (wasInitial)
        return xml.getStringAttribute (StateKeys::HostState::presetName, unnamedPresetText);
    return presetFileName.isNotEmpty() ? presetFileName : juce::String (unnamedPresetText);
}

/** The browser folder a restore of `xml` leaves: the stored one if it still names a folder or
        a file, otherwise the root. */
juce::String restoredBrowserFolder (const juce::XmlElement& xml, const juce::String& browserRoot)
{
    const auto folder =
        xml.hasAttribute (StateKeys::HostState::browserFolder) ? xml.getStringAttribute (StateKeys::HostState::browserFolder) : browserRoot;
    const auto kind = StatePaths::kindOf (folder);
    return (kind == StatePaths::Kind::folder || kind == StatePaths::Kind::regularFile) ? folder : browserRoot;
}

bool isRestorableState (const juce::XmlElement& xml, const juce::String& rootTag)
{
    return xml.hasTagName (rootTag) && hasChildElement (xml);
}
}

// The hand-over's records, named: the processor's StateHandover holds them, and a member's type
// from an anonymous namespace would tie the processor's class to this one file.
namespace processor_state
{
/** What a saved state holds besides the host parameters, which are read live. */
struct SavedState
{
    juce::String presetName, browserFolder;
    std::shared_ptr<const juce::XmlElement> tree; // null while the tree is not valid
};

/** A restore given on a host thread, parsed, waiting for the message thread. `expected` is
        what the state reads as once it is applied, returned to the host in the meantime. */
struct QueuedRestore
{
    std::unique_ptr<juce::XmlElement> xml;
    bool wasInitial = false;
    std::shared_ptr<const SavedState> expected;
};
}

//==================================================================================================
/** The hand-over between the host state entries (any thread) and the tree (message thread).

    The message thread keeps `snapshot` current: a tree change marks it stale and asks for a
    refresh, which runs as the next message (and from the 5 ms request poll, for changes made off
    the message thread). A restore given on another thread becomes `queued` until the message
    thread has applied it and refreshed the snapshot; a newer one replaces it. Both pointers are
    only copied or swapped under `lock`, so a host thread holds it for a moment and never waits
    for the message thread; the audio thread never takes it. */
class Zelmo2AudioProcessor::StateHandover : private juce::ValueTree::Listener, private juce::AsyncUpdater
{
public:
    explicit StateHandover (Zelmo2AudioProcessor& p) : owner (p) { owner.stateRoot.addListener (this); }

    ~StateHandover() override
    {
        owner.stateRoot.removeListener (this);
        cancelPendingUpdate();
    }

    /** What a state asked for now reads: the queued restore's, otherwise the snapshot. */
    std::shared_ptr<const processor_state::SavedState> current() const
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        return queued != nullptr ? queued->expected : snapshot;
    }

    void dropQueued()
    {
        std::shared_ptr<const processor_state::QueuedRestore> dropped;
        const juce::SpinLock::ScopedLockType sl (lock);
        std::swap (queued, dropped);
    }

    std::shared_ptr<const processor_state::QueuedRestore> queuedRestore() const
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        return queued;
    }

    /** Queues `restore` in place of any restore still waiting, and asks the message thread. */
    void queue (std::shared_ptr<const processor_state::QueuedRestore> restore)
    {
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            std::swap (queued, restore);
            owner.restoreQueued = true;
        }
        triggerAsyncUpdate();
    }

    /** Takes the tree into a new snapshot when it changed, the preset name and browser folder
        always (message thread). `applied`, if it is still the queued restore, is done with. */
    void refresh (const processor_state::QueuedRestore* applied)
    {
        const auto latest = latestSnapshot();
        auto name = owner.presetName.toString();
        auto folder = owner.browserFolder.toString();
        const bool treeStale = treeChanged.exchange (false) || latest == nullptr;

        if (! treeStale && applied == nullptr && latest->presetName == name && latest->browserFolder == folder)
            return;

        auto fresh = std::make_shared<processor_state::SavedState>();
        fresh->presetName = std::move (name);
        fresh->browserFolder = std::move (folder);

        if (! treeStale)
        {
            fresh->tree = latest->tree;
        }
        else
        {
            // The tree is written only on the message thread (or a thread that holds its lock),
            // where this runs, so it is read without a lock.
            if (owner.stateRoot.isValid())
                fresh->tree = owner.stateRoot.createXml();
        }

        std::shared_ptr<const processor_state::SavedState> previous = std::move (fresh);
        std::shared_ptr<const processor_state::QueuedRestore> done;
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            std::swap (snapshot, previous);
            if (applied != nullptr && queued.get() == applied)
                std::swap (queued, done);
            if (queued == nullptr)
                owner.restoreQueued = false;
        }
    }

    std::shared_ptr<const processor_state::SavedState> latestSnapshot() const
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        return snapshot;
    }

    std::atomic<bool> treeChanged { true };

private:
    void noteTreeChange()
    {
        treeChanged = true;

        // Taken into the snapshot right after the message that made it. The tree is written on the
        // message thread or a thread that holds its lock, never on the audio thread.
        triggerAsyncUpdate();
    }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { noteTreeChange(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { noteTreeChange(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { noteTreeChange(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { noteTreeChange(); }

    void handleAsyncUpdate() override
    {
        owner.applyQueuedRestore();
        owner.refreshStateSnapshot();
    }

    Zelmo2AudioProcessor& owner;
    mutable juce::SpinLock lock;
    std::shared_ptr<const processor_state::SavedState> snapshot;
    std::shared_ptr<const processor_state::QueuedRestore> queued;
};

//==================================================================================================
void Zelmo2AudioProcessor::writeStateAttributes (juce::XmlElement& xml, const juce::String& savedPresetName,
                                                 const juce::String& savedBrowserFolder, const juce::String& sampPath,
                                                 const juce::XmlElement* tree) const
{
    xml.setAttribute (StateKeys::HostState::version, versionToNumber ("1.0.5"));
    xml.setAttribute (StateKeys::HostState::presetName, savedPresetName);
    xml.setAttribute (StateKeys::HostState::browserFolder, savedBrowserFolder);

    if (sampPath.isNotEmpty())
        xml.setAttribute (StateKeys::HostState::samplePath, sampPath);

    for (int i = 0; i < juce::jmin (parameterIdList.size(), ParameterTable::numParameters); ++i)
        if (parameterIdList[i].isNotEmpty())
            xml.setAttribute (parameterIdList[i], (double) getParameterValue (i));

    if (tree != nullptr)
        xml.addChildElement (new juce::XmlElement (*tree));
}

void Zelmo2AudioProcessor::writeStateXml (juce::XmlElement& xml, bool withSamples, const juce::String& archivePath,
                                          bool storeRootProperties)
{
    if (storeRootProperties && stateRoot.isValid())
    {
        stateRoot.setProperty (samplesFlagId, withSamples ? 1 : 0, nullptr);
        stateRoot.setProperty (archivePathId, withSamples ? archivePath : juce::String(), nullptr);
    }

    const auto sampPath = samplesFromArchive.load() && StatePaths::isRegularFile (archivePath) ? archivePath : juce::String();
    const auto tree = stateRoot.isValid() ? stateRoot.createXml() : nullptr;
    writeStateAttributes (xml, presetName.toString(), browserFolder.toString(), sampPath, tree.get());
}

std::unique_ptr<juce::XmlElement> Zelmo2AudioProcessor::createPresetXml (bool withSamples, const juce::File& archive)
{
    auto xml = std::make_unique<juce::XmlElement> (stateRootTag);
    writeStateXml (*xml, withSamples, archive.getFullPathName(), true);
    return xml;
}

void Zelmo2AudioProcessor::attachStateHandover()
{
    stateHandover = std::make_shared<StateHandover> (*this);
    refreshStateSnapshot();
}

//==================================================================================================
// The host's entries: any thread, never waiting for the message thread.
void Zelmo2AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (mayTouchModels())
    {
        applyQueuedRestore();
        refreshStateSnapshot();
    }

    const auto saved = stateHandover->current();
    juce::XmlElement xml (stateRootTag);
    writeStateAttributes (xml, saved->presetName, saved->browserFolder, {}, saved->tree.get());
    copyXmlToBinary (xml, destData);
}

void Zelmo2AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return;

    // A blob without the container's magic, with a bad length or with text that does not parse
    // (invalid UTF-8 included) yields no element and changes nothing.
    if (! containerTextIsValidUtf8 (data, sizeInBytes))
        return;

    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    if (mayTouchModels())
    {
        restoreStateFromXml (xml.get(), {});
        return;
    }

    // Another thread: silence at once, the host parameters at once (they are atomics, as host
    // automation sets them, and a host reads them back right after), the tree and the models by
    // the message thread. Until then the state reads as the one given.
    restoreMute = true;

    auto restore = std::make_shared<processor_state::QueuedRestore>();
    restore->wasInitial = initialStatePending.exchange (false);

    auto expected = std::make_shared<processor_state::SavedState> (*stateHandover->current());

    if (isRestorableState (*xml, stateRootTag))
    {
        patternSwitchSuspended = true;
        restoreStoredParameters (*xml, restore->wasInitial);

        expected->presetName = restoredPresetName (*xml, restore->wasInitial, {});
        expected->browserFolder = restoredBrowserFolder (*xml, browserRoot);
        // The tree as the restore will hold it: through a ValueTree, as the message thread
        // takes it, so what the XML has and a tree cannot (text between elements) is gone here
        // too. JUCE's one-line writer cannot write text followed by a long element.
        if (auto* stored = xml->getChildByName (masterTreeTag))
            if (auto tree = juce::ValueTree::fromXml (*stored).createXml())
                expected->tree = std::shared_ptr<const juce::XmlElement> (tree.release());
    }

    restore->expected = std::move (expected);
    restore->xml = std::move (xml);
    stateHandover->queue (std::move (restore));
}

void Zelmo2AudioProcessor::applyQueuedRestore()
{
    const auto restore = stateHandover->queuedRestore();
    if (restore == nullptr)
        return;

    restoreStateFromXml (restore->xml.get(), {}, restore->wasInitial, false);
    stateHandover->refresh (restore.get());
}

void Zelmo2AudioProcessor::refreshStateSnapshot()
{
    stateHandover->refresh (nullptr);
}

//==================================================================================================
void Zelmo2AudioProcessor::restoreStateFromXml (const juce::XmlElement* xml, const juce::String& presetFileName)
{
    // This restore is the newest: one a host thread left waiting is dropped.
    stateHandover->dropQueued();
    restoreStateFromXml (xml, presetFileName, initialStatePending.exchange (false), true);
    refreshStateSnapshot();
}

void Zelmo2AudioProcessor::restorePresetFromArchive (const juce::XmlElement& xml, const juce::String& presetFileName,
                                                     const juce::File& archive, bool archiveHasSamples)
{
    restoringArchive = archive;
    restoringArchiveHasSamples = archiveHasSamples;
    restoreStateFromXml (&xml, presetFileName);
    restoringArchive = juce::File();
    restoringArchiveHasSamples = false;
}

void Zelmo2AudioProcessor::restoreStoredParameters (const juce::XmlElement& xml, bool wasInitial)
{
    const auto previousMasterVolume = getParameterValue (masterVolumeIndex);

    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        const auto& range = parameterTable.ranges[(size_t) i];
        const auto fallback = (double) parameterTable.defaultValues[(size_t) i];
        // NaN and infinities take the default, as a missing attribute; other numbers outside the
        // range are limited to it.
        auto value = readNumber (xml, parameterIdList[i], fallback);
        if (! std::isfinite (value))
            value = fallback;
        setParameterValue (i, (float) juce::jlimit ((double) range.start, (double) range.end, value));
    }

    // Only the host's first restore sets the output level; later ones keep the current one.
    if (! wasInitial)
        setParameterValue (masterVolumeIndex, previousMasterVolume);
}

void Zelmo2AudioProcessor::restoreStateFromXml (const juce::XmlElement* xml, const juce::String& presetFileName, bool wasInitial,
                                                bool applyParameters)
{
    // Silence first: the records and the tree change below while the engine may be running
    // (the audio thread fades the output out over a few milliseconds, then keeps it silent).
    restoreMute = true;

    stopTimer (publishSlotsJob);
    slotPublishRequested = false;

    const bool restoredTree = xml != nullptr && isRestorableState (*xml, stateRootTag);

    if (restoredTree)
    {
        patternSwitchSuspended = true;

        presetName = restoredPresetName (*xml, wasInitial, presetFileName);
        browserFolder = restoredBrowserFolder (*xml, browserRoot);

        modelSetCurrentStepPattern (readIndex (*xml, StateKeys::Param::patternBank, 3), readIndex (*xml, StateKeys::Param::patternSlot, 7));

        if (applyParameters)
            restoreStoredParameters (*xml, wasInitial);

        if (auto* stored = xml->getChildByName (masterTreeTag))
        {
            stateRoot.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*stored), nullptr);
            // The restored working set is the restored current pattern's.
            masterData.stepData.workingPattern = masterData.stepData.getCurrentPattern();

            modelReloadGridFromTree();

            samplesFromArchive = treeNumber (stateRoot.getProperty (samplesFlagId, 0)) >= 1.0;

            if (restoringArchive != juce::File())
            {
                // A preset archive holds its own samples: its path wins over the stored one.
                samplesFromArchive = samplesFromArchive.load() && restoringArchiveHasSamples;
                if (samplesFromArchive.load())
                {
                    presetArchive = restoringArchive;
                    stateRoot.setProperty (archivePathId, restoringArchive.getFullPathName(), nullptr);
                }
            }
            else if (samplesFromArchive.load())
            {
                auto archive = stateRoot.getProperty (archivePathId, juce::String()).toString();
                if (! StatePaths::isRegularFile (archive))
                    archive = currentPresetFile;

                if (StatePaths::isRegularFile (archive))
                {
                    presetArchive = juce::File (archive);
                    stateRoot.setProperty (archivePathId, archive, nullptr);
                }
            }
        }

        modelStartStepPatternReread();
    }

    startTimer (reloadAfterRestoreJob, 200);
    startTimer (holdEndJob, 100);
    // The audio thread stops the step engine's voices and starts the fade-in once the output
    // has faded to silence.
    outputFadeInRequested = true;
    restoreMute = true;
    ensureRequestPolling();

    // The tree's children are new objects now: whatever an open editor bound or read before is
    // the replaced tree. It follows here, before any user event can reach it.
    if (restoredTree)
    {
        // A listener told may remove itself or another: each is told only while it still listens.
        const auto told = restoreListeners;
        for (auto* l : told)
            if (restoreListeners.contains (l))
                l->stateWasRestored();
    }
}

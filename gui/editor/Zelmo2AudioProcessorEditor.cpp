#include "gui/editor/Zelmo2AudioProcessorEditor.h"

#include "core/EditorCommands.h"
#include "core/SampleFileGuard.h"
#include "core/StatePaths.h"
#include "core/Zelmo2AudioProcessor.h"
#include "gui/editor/PluginSettingState.h"
#include "model/StateKeys.h"

Zelmo2AudioProcessorEditor::Zelmo2AudioProcessorEditor (Zelmo2AudioProcessor& p)
    : juce::AudioProcessorEditor (p), owner (p), backdrop (palette->frameBackdrop),
      browser (p.getSettings().bookmarkTree, p.browserFolder, &services), thumbnails (p.thumbnails), stateTree (p.stateRoot)
{
    backdrop.setOpaque (true);
    backdrop.setInterceptsMouseClicks (false, false);

    juce::LookAndFeel::setDefaultLookAndFeel (&look.get());
    for (auto id : { juce::Toolbar::backgroundColourId, juce::Toolbar::buttonMouseOverBackgroundColourId,
                     juce::Toolbar::buttonMouseDownBackgroundColourId })
        look->setColour (id, juce::Colour (0x00000000));

    addAndMakeVisible (backdrop);
    addAndMakeVisible (browser);

    mainPanel = std::make_unique<PluginMainPanel> (services);
    addAndMakeVisible (*mainPanel);

    // The size comes from the stored scale alone; the limits below then clamp it (a stored 8
    // opens at the largest size, 5120 x 3120, and is stored back as 4).
    const auto scale = juce::jmax (p.getSettings().scaleFactor, 0.25f);
    setSize ((int) ((float) designWidth * scale), (int) ((float) designHeight * scale));

    setResizeLimits (designWidth / 4, designHeight / 4, designWidth * 4, designHeight * 4);
    setResizable (! juce::PluginHostType().isFruityLoops(), true);
    getConstrainer()->setFixedAspectRatio (aspectRatio);

    backdrop.toBack();
    addChildComponent (gestureGuard);
    owner.addRestoreListener (this);
    startTimer (firstTreeTimer, 300);
}

Zelmo2AudioProcessorEditor::~Zelmo2AudioProcessorEditor()
{
    owner.removeRestoreListener (this);
    for (int id = 0; id <= lastTimer; ++id)
        stopTimer (id);
    storeWindowSize();

    mainPanel.reset();

    // The shared look is freed with its last holder: the process must not keep it as its default.
    if (look.getReferenceCount() == 1 && &juce::LookAndFeel::getDefaultLookAndFeel() == &look.get())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void Zelmo2AudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void Zelmo2AudioProcessorEditor::resized()
{
    const auto w = getWidth(), h = getHeight();
    if (w > 300 && h > 0)
    {
        const auto transform = juce::AffineTransform::scale ((float) w / (float) designWidth);
        backdrop.setBounds (0, 0, designWidth, designHeight);
        backdrop.setTransform (transform);
        if (mainPanel != nullptr)
        {
            mainPanel->setBounds (230, 0, 1050, 780);
            mainPanel->setTransform (transform);
        }
        browser.setBounds (1, 1, 228, 778);
        browser.setTransform (transform);
    }
    if (messageWindow != nullptr)
        messageWindow->setBounds (getLocalBounds());
    startTimer (windowSizeTimer, 500);
}

void Zelmo2AudioProcessorEditor::storeWindowSize()
{
    auto& settings = owner.getSettings();
    settings.setWindowSize (getWidth(), getHeight());
    settings.setScaleFactor ((float) juce::jmax (getWidth(), 1) / (float) juce::jmax (designWidth, 1));
    settings.saveSettings();
}

void Zelmo2AudioProcessorEditor::timerCallback (int timerId)
{
    stopTimer (timerId);
    switch (timerId)
    {
        case refreshTimer:
            if (mainPanel != nullptr)
            {
                mainPanel->centrePanel.layoutChildren();
                mainPanel->refresh();
            }
            break;
        case firstTreeTimer:
            if (owner.stateReady.load())
            {
                if (mainPanel != nullptr)
                    mainPanel->setStateTree (owner.stateRoot);
                browser.setStateTree (owner.stateRoot);
            }
            break;
        case presetLoadedTimer:
            handleCommandMessage (EditorCommands::stateReplaced);
            handleCommandMessage (EditorCommands::refresh);
            handleCommandMessage (EditorCommands::slicePointsWritten);
            break;
        case slicerPageTimer:
            if (mainPanel != nullptr)
                mainPanel->selectSlicerTab();
            break;
        case windowSizeTimer: storeWindowSize(); break;
        case dragEndRepaintTimer: repaint(); break;
        default: break;
    }
}

void Zelmo2AudioProcessorEditor::handleCommandMessage (int commandId)
{
    switch (commandId)
    {
        case EditorCommands::refresh:
            if (mainPanel != nullptr)
                mainPanel->refresh();
            break;
        case EditorCommands::stateReplaced: rebindPanels(); break;
        case EditorCommands::stepPatternSwitched:
            if (mainPanel != nullptr)
                mainPanel->centrePanel.stepPanel.refreshAllSteps();
            break;
        case EditorCommands::unitStepsRotated:
            if (mainPanel != nullptr)
                mainPanel->centrePanel.stepPanel.refreshUnitStepPanels (owner.lastRotatedUnit);
            break;
        case EditorCommands::editorSeen: startTimer (editorSeenTimer, 100); break;
        case EditorCommands::slicePointsWritten:
            // A sample import has written new slice points: the pages whose record changed show
            // them (the others keep their markers, and a drag on them).
            if (mainPanel != nullptr)
                for (auto& page : mainPanel->slicerPanel.pages)
                    if (page != nullptr && page->waveDisplay != nullptr)
                        page->waveDisplay->slicePoints.reloadIfStale();
            break;
        default: break;
    }
}

void Zelmo2AudioProcessorEditor::rebindPanels()
{
    if (mainPanel != nullptr)
    {
        mainPanel->setStateTree (owner.stateRoot);
        stateTree = owner.stateRoot;
    }
    browser.setStateTree (owner.stateRoot);
}

void Zelmo2AudioProcessorEditor::stateWasRestored()
{
    // First the gestures: a drag held through the restore must not carry on into the new tree.
    gestureGuard.restoreArrived (*this, isDragAndDropActive());
    rebindPanels();
    if (mainPanel != nullptr)
        mainPanel->refresh();
}

void Zelmo2AudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    for (auto& t : thumbnails)
        if (source == t.get())
        {
            if (mainPanel != nullptr)
                mainPanel->refresh();
            return;
        }
}

void Zelmo2AudioProcessorEditor::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.isEmpty())
        return;

    const auto path = files[0];
    if (juce::File (path).getFileExtension() == PresetFiles::presetExtension)
    {
        loadPresetFile (path);
        return;
    }

    // Only a regular file is opened: a FIFO or a device would block the message thread in the reader.
    if (! StatePaths::isRegularFile (path))
        return;

    double seconds = 0.0;
    {
        const auto reader = SampleFileGuard::openReader (juce::File (path), false);
        if (reader == nullptr || reader->sampleRate <= 0.0)
            return;
        seconds = (double) reader->lengthInSamples * (1.0 / reader->sampleRate);
    }
    // The import's own limit, exclusive here: a drop of exactly the limit is refused.
    if (seconds < (double) owner.maxSampleSeconds)
        loadSampleIntoCurrentUnit (path);
}

void Zelmo2AudioProcessorEditor::loadSampleIntoCurrentUnit (const juce::String& path)
{
    const int unit = (int) owner.getParameterValue (owner.parameterTable.indexOf (StateKeys::Param::slicerUnit));
    auto unitTree = stateTree.getChildWithName (StateKeys::Node::slicer).getChildWithName (StateKeys::Node::slicerUnit (unit));
    if (unitTree.isValid())
        unitTree.setProperty (StateKeys::Slicer::fileName, path, nullptr);
    owner.importSampleToUnit (juce::File (path), -1, true);
    startTimer (refreshTimer, 100);
}

void Zelmo2AudioProcessorEditor::loadBrowserSelection()
{
    const auto file = browser.getSelectedFile();
    if (StatePaths::isRegularFile (file.getFullPathName()))
        loadSampleIntoCurrentUnit (file.getFullPathName());
}

void Zelmo2AudioProcessorEditor::previewFile (const juce::String& path, bool start)
{
    owner.previewFile (path, start);
}

void Zelmo2AudioProcessorEditor::previewSampleRegion (int unit, float start, float end)
{
    if (end > start)
        owner.previewSlice (unit, start, end);
}

void Zelmo2AudioProcessorEditor::loadPresetFile (const juce::String& path)
{
    if (juce::File::isAbsolutePath (path))
        PresetFiles::load (services, juce::File (path));
    startTimer (presetLoadedTimer, 300);
}

//==================================================================================================
void Zelmo2AudioProcessorEditor::menuItemChosen (int id)
{
    switch (id)
    {
        case saveItem: savePreset (false, false); break;
        case saveAsItem: savePreset (true, false); break;
        case presetFolderItem: owner.getSettings().choosePresetFolder(); break;
        case openPresetFolderItem: openPresetFolder(); break;
        case homePageItem: PresetFiles::openWithDesktop (homeLink); break;
        case manualItem: PresetFiles::openWithDesktop (manualLink); break;
        case contactItem: PresetFiles::openWithDesktop (contactLink); break;
        case aboutItem: showAboutBox(); break;
        case resetSizeItem: setBounds (getX(), getY(), (int) (designWidth * 0.6f), (int) (designHeight * 0.6f)); break;
        default:
            if (id >= firstSizeItem && id <= lastSizeItem)
            {
                const auto f = ((float) (id - firstSizeItem) * 0.1f + 0.5f) * 0.6f;
                setBounds (getX(), getY(), (int) ((float) designWidth * f), (int) ((float) designHeight * f));
            }
            else if (id > 0 && id < firstMainMenuItem)
            {
                loadPresetByIndex (id);
            }
            break;
    }
}

void Zelmo2AudioProcessorEditor::showPresetMenu (juce::Button& button)
{
    const auto folder = owner.getSettings().presetLocation.toString();
    if (folder.isNotEmpty())
        ZvMainMenuHandler::showPresetMenu (getLocalBounds(), button, folder, owner.currentPresetFile, this);
    button.setState (juce::Button::buttonNormal);
    repaint();
}

void Zelmo2AudioProcessorEditor::stepPreset (bool next)
{
    const auto current = owner.currentPresetFile;
    const auto name = current.isNotEmpty() ? juce::String() : owner.presetName.toString();
    const int id = findNeighbourPreset (next, current, owner.getSettings().presetLocation.toString(), name);
    if (id > 0 && (int) presetList.size() >= id)
        menuItemChosen (id);
}

void Zelmo2AudioProcessorEditor::loadPresetByIndex (int id)
{
    const auto file = getPresetFile (id, owner.getSettings().presetLocation.toString());
    if (file.existsAsFile())
        loadPresetFile (file.getFullPathName());
}

void Zelmo2AudioProcessorEditor::savePreset (bool saveAs, bool withSamples)
{
    if (! saveAs)
    {
        if (owner.currentPresetFile.isNotEmpty())
        {
            PresetFiles::saveCurrent (services);
            return;
        }
        withSamples = (int) owner.stateRoot.getProperty (StateKeys::Root::presetSamples, 0) > 0;
    }

    // The first save makes the preset folder, so that the dialog opens in it.
    const auto& settings = owner.getSettings();
    auto start = juce::File (settings.presetFolder.isNotEmpty() ? settings.presetFolder : settings.presetLocation.toString());
    if (juce::File::isAbsolutePath (start.getFullPathName()) && settings.presetFolder.isEmpty())
        start.createDirectory();

    presetChooser = std::make_unique<juce::FileChooser> ("Save preset as...", start, juce::String(), true, false, this);
    juce::Component::SafePointer<Zelmo2AudioProcessorEditor> safe (this);
    presetChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                    | juce::FileBrowserComponent::warnAboutOverwriting,
                                [safe, withSamples] (const juce::FileChooser& chooser)
                                {
                                    if (safe != nullptr)
                                        safe->presetFileChosen (chooser, withSamples);
                                });
}

void Zelmo2AudioProcessorEditor::presetFileChosen (const juce::FileChooser& chooser, bool withSamples)
{
    const auto path = chooser.getResults().isEmpty() ? juce::String() : chooser.getResult().getFullPathName();
    if (path.isEmpty())
        return;

    // The archive that would be written is the one tested and, when it exists, asked about.
    const auto archive = PresetFiles::archiveForChosenPath (path);
    if (! archive.getParentDirectory().hasWriteAccess())
        return;

    if (! archive.existsAsFile())
    {
        writeChosenPreset (archive, withSamples);
        return;
    }

    const juce::Colour spare = palette->spareColours[0], light (0xffdddddd);
    auto question =
        std::make_unique<ZvOverWritePresetWndw2> (this, archive.getFileNameWithoutExtension(), spare, light, spare, light, light, spare);
    question->chosenArchive = archive;
    question->withSamples = withSamples;
    question->setSize ((int) (getWidth() * 0.19), (int) (getWidth() * 0.085));

    const auto* saveAs = mainPanel != nullptr ? &mainPanel->presetBar.saveAsButton : nullptr;
    const auto target = saveAs != nullptr ? getLocalArea (saveAs, saveAs->getLocalBounds()) : getLocalBounds();
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (question), target, this);
    box.setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xff141414));
    box.setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xffaaaaaa));
}

void Zelmo2AudioProcessorEditor::writeChosenPreset (const juce::File& archive, bool withSamples)
{
    PresetFiles::saveAs (services, archive, withSamples);
}

void Zelmo2AudioProcessorEditor::openPresetFolder()
{
    // Only a folder is opened, and never through a shell.
    const auto location = owner.getSettings().presetLocation.toString();
    if (juce::File::isAbsolutePath (location) && juce::File (location).isDirectory())
        PresetFiles::openWithDesktop (juce::File (location).getFullPathName());
}

void Zelmo2AudioProcessorEditor::showAboutBox()
{
    const juce::String text = juce::String ("Zelmo2 free ") + JucePlugin_VersionString + " by Zv-Plugins" + "\n "
                              + "\nVST is a trademark of Steinberg Media Technologies GmbH" + "\nAudio Units is a trademark of Apple Inc";
    closeMessageWindow();
    messageWindow = std::make_unique<ZvMessageWindow> (text, juce::String(), 0.12f, juce::Colour (0xff505050), juce::Colour (0xffdddddd));
    addAndMakeVisible (*messageWindow);
    messageWindow->setBounds (0, 0, getWidth(), getHeight());
}

void Zelmo2AudioProcessorEditor::closeMessageWindow()
{
    if (messageWindow == nullptr)
        return;
    removeChildComponent (messageWindow.get());
    messageWindow->setVisible (false);
    messageWindow->setEnabled (false);
    messageWindow->toBack();
    // JUCE's mouse dispatch allows a component to be deleted inside its own mouseDown.
    messageWindow.reset();
}

//==================================================================================================
ProcessorEditorServices::ProcessorEditorServices (Zelmo2AudioProcessor& p, Zelmo2AudioProcessorEditor* e) : processor (p), editor (e) {}

juce::ValueTree ProcessorEditorServices::getStateRoot()
{
    return processor.stateRoot;
}
juce::AudioProcessorValueTreeState& ProcessorEditorServices::getParameters()
{
    return processor.treeState;
}
MasterData& ProcessorEditorServices::getMasterData()
{
    return processor.masterData;
}
ThumbnailSet& ProcessorEditorServices::getThumbnails()
{
    return processor.thumbnails;
}
int ProcessorEditorServices::getParameterIndex (const juce::String& id)
{
    return processor.parameterTable.indexOf (id);
}
float ProcessorEditorServices::getParameterValue (int index)
{
    return processor.getParameterValue (index);
}
void ProcessorEditorServices::setParameterValue (int index, float value)
{
    processor.setParameterValue (index, value);
}

void ProcessorEditorServices::previewSlice (int unit, float start, float end)
{
    processor.previewSlice (unit, start, end);
}
void ProcessorEditorServices::previewFile (const juce::String& path, bool start)
{
    processor.previewFile (path, start);
}
void ProcessorEditorServices::queuePreviewNote (int pad)
{
    processor.queuePreviewNote (pad);
}

void ProcessorEditorServices::loadSampleIntoCurrentUnit (const juce::String& path)
{
    if (editor != nullptr)
        editor->loadSampleIntoCurrentUnit (path);
}

void ProcessorEditorServices::loadBrowserSelection()
{
    if (editor != nullptr)
        editor->loadBrowserSelection();
}

void ProcessorEditorServices::showCurrentSlicerPageSoon()
{
    if (editor != nullptr)
        editor->startTimer (Zelmo2AudioProcessorEditor::slicerPageTimer, 100);
}

void ProcessorEditorServices::copyStepPattern (int source, int target)
{
    processor.copyStepPattern (source, target);
}
void ProcessorEditorServices::clearStepPattern (int pattern)
{
    processor.clearStepPattern (pattern);
}
void ProcessorEditorServices::copyGridPattern (int source, int target)
{
    processor.copyGridPattern (source, target);
}
void ProcessorEditorServices::clearUnsetSteps (int unit, const juce::uint8* keep)
{
    processor.clearUnsetSteps (unit, keep);
}
void ProcessorEditorServices::rotateUnitSteps (int unit, int direction)
{
    processor.rotateUnitSteps (unit, direction);
}

int& ProcessorEditorServices::getPatternCopySource (bool stepPatterns)
{
    return stepPatterns ? processor.stepCopySource : processor.gridCopySource;
}

void ProcessorEditorServices::showMainMenu (juce::Component& button)
{
    if (editor != nullptr)
        editor->showMainMenu (editor->getLocalBounds(), button, editor);
}

void ProcessorEditorServices::showPresetMenu (juce::Button& button)
{
    if (editor != nullptr)
        editor->showPresetMenu (button);
}

void ProcessorEditorServices::stepPreset (bool next)
{
    if (editor != nullptr)
        editor->stepPreset (next);
}

void ProcessorEditorServices::savePreset (bool saveAs, bool withSamples)
{
    if (editor != nullptr)
        editor->savePreset (saveAs, withSamples);
}

void ProcessorEditorServices::loadPresetFile (const juce::String& path)
{
    if (editor != nullptr)
        editor->loadPresetFile (path);
}

PluginSettingState& ProcessorEditorServices::getSettings()
{
    return processor.getSettings();
}
juce::Value& ProcessorEditorServices::getPresetName()
{
    return processor.presetName;
}
juce::String ProcessorEditorServices::getCurrentPresetFile()
{
    return processor.currentPresetFile;
}
void ProcessorEditorServices::setCurrentPresetFile (const juce::String& path)
{
    processor.currentPresetFile = path;
}
juce::Value& ProcessorEditorServices::getBrowserFolder()
{
    return processor.browserFolder;
}

std::unique_ptr<juce::XmlElement> ProcessorEditorServices::createPresetXml (bool withSamples, const juce::File& archive)
{
    return processor.createPresetXml (withSamples, archive);
}

void ProcessorEditorServices::restorePresetFromArchive (const juce::XmlElement& state, const juce::String& presetName,
                                                        const juce::File& archive, bool archiveHasSamples)
{
    processor.restorePresetFromArchive (state, presetName, archive, archiveHasSamples);
}

juce::File ProcessorEditorServices::getPresetArchive()
{
    return processor.presetArchive;
}
juce::int64 ProcessorEditorServices::getMaxArchiveEntryBytes()
{
    return processor.getMaxArchiveEntryBytes();
}

bool ProcessorEditorServices::copySampleSlot (int slot, juce::AudioBuffer<float>& destination, double& sampleRate)
{
    return processor.copySampleSlot (slot, destination, sampleRate);
}

float ProcessorEditorServices::getMaxSampleSeconds()
{
    return processor.maxSampleSeconds;
}

juce::Value& ProcessorEditorServices::getModRefreshValue()
{
    return processor.modRefreshValue;
}
juce::Value& ProcessorEditorServices::getModSourceValue()
{
    return processor.modSourceValue;
}
const juce::StringArray& ProcessorEditorServices::getModSourceNames()
{
    return processor.modSourceNames;
}

int ProcessorEditorServices::getStepSourcePolarity (int source)
{
    return juce::isPositiveAndBelow (source, (int) processor.stepSourceEnabled.size()) ? processor.stepSourceEnabled[(size_t) source] : 0;
}

int ProcessorEditorServices::isModSourceAvailable (int source, int track)
{
    return processor.isModSourceAvailable (source, track);
}

juce::Component* ProcessorEditorServices::getCalloutParent()
{
    return editor;
}

void ProcessorEditorServices::postEditorCommand (int commandId)
{
    if (editor != nullptr)
        editor->postCommandMessage (commandId);
}

bool ProcessorEditorServices::refusesDrop()
{
    return editor != nullptr && editor->refusesDrop();
}

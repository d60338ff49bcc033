#include "gui/editor/Zelmo2AudioProcessorEditor.h"

#include "core/StatePaths.h"
#include "core/Zelmo2AudioProcessor.h"

Zelmo2AudioProcessorEditor::Zelmo2AudioProcessorEditor (Zelmo2AudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      owner (p),
      backdrop (palette->frameBackdrop),
      browser (p.bookmarkTree, p.browserFolder),
      thumbnails (p.thumbnails),
      stateTree (p.stateRoot)
{
    backdrop.setOpaque (true);
    backdrop.setInterceptsMouseClicks (false, false);

    juce::LookAndFeel::setDefaultLookAndFeel (&look.get());
    for (auto id : { juce::Toolbar::backgroundColourId, juce::Toolbar::buttonMouseOverBackgroundColourId,
                     juce::Toolbar::buttonMouseDownBackgroundColourId })
        look->setColour (id, juce::Colour (0x00000000));

    addAndMakeVisible (backdrop);
    addAndMakeVisible (browser);

    mainPanel = std::make_unique<PluginMainPanel> (p.treeState, p.thumbnails, p.masterData, p.presetName);
    addAndMakeVisible (*mainPanel);

    // The size comes from the stored scale alone; the limits below then clamp it (a stored 8
    // opens at the largest size, 5120 x 3120, and is stored back as 4).
    const auto scale = juce::jmax (p.scaleFactor, 0.25f);
    setSize ((int) ((float) designWidth * scale), (int) ((float) designHeight * scale));

    setResizeLimits (designWidth / 4, designHeight / 4, designWidth * 4, designHeight * 4);
    setResizable (! juce::PluginHostType().isFruityLoops(), true);
    getConstrainer()->setFixedAspectRatio (aspectRatio);

    backdrop.toBack();
    startTimer (1, 300);
}

Zelmo2AudioProcessorEditor::~Zelmo2AudioProcessorEditor()
{
    for (int id = 0; id <= 5; ++id)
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
    startTimer (5, 500);
}

void Zelmo2AudioProcessorEditor::storeWindowSize()
{
    owner.setWindowSize (getWidth(), getHeight());
    owner.setScaleFactor ((float) juce::jmax (getWidth(), 1) / (float) juce::jmax (designWidth, 1));
    owner.saveSettings();
}

void Zelmo2AudioProcessorEditor::timerCallback (int timerId)
{
    stopTimer (timerId);
    switch (timerId)
    {
        case 0:
            if (mainPanel != nullptr)
            {
                mainPanel->centrePanel.layoutChildren();
                mainPanel->refresh();
            }
            break;
        case 1:
            if (owner.stateReady.load())
            {
                if (mainPanel != nullptr)
                    mainPanel->setStateTree (owner.stateRoot);
                browser.setStateTree (owner.stateRoot);
            }
            break;
        case 2:
            handleCommandMessage (4000);
            handleCommandMessage (1000);
            handleCommandMessage (1001);
            break;
        case 3:
            if (mainPanel != nullptr)
                mainPanel->selectSlicerTab();
            break;
        case 5:
            storeWindowSize();
            break;
        default:
            break;
    }
}

void Zelmo2AudioProcessorEditor::handleCommandMessage (int commandId)
{
    switch (commandId)
    {
        case 1000:
            if (mainPanel != nullptr)
                mainPanel->refresh();
            break;
        case 4000:
            if (mainPanel != nullptr)
            {
                mainPanel->setStateTree (owner.stateRoot);
                stateTree = owner.stateRoot;
            }
            browser.setStateTree (owner.stateRoot);
            break;
        case 6000:
            startTimer (4, 100);
            break;
        default:
            // 1001, 3000 and 5000 refresh the slice points and step sample slots of the step editor
            // pages; the rest are not ours.
            break;
    }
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
    if (juce::File (path).getFileExtension() == presetExtension)
    {
        loadPresetFile (path);
        return;
    }

    // Only a regular file is opened: a FIFO or a device would block the message thread in the reader.
    if (! StatePaths::isRegularFile (path))
        return;

    double seconds = 0.0;
    {
        std::unique_ptr<juce::AudioFormatReader> reader (owner.formatManager.createReaderFor (juce::File (path)));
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
    const int unit = (int) owner.getParameterValue (owner.parameterTable.indexOf ("Z_a"));
    auto unitTree = stateTree.getChildWithName ("slicertree").getChildWithName ("unit" + juce::String (unit + 1) + "tree");
    if (unitTree.isValid())
        unitTree.setProperty ("E_0_fname", path, nullptr);
    owner.importSampleToUnit (juce::File (path), -1, true);
    startTimer (0, 100);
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

void SlicerDispPanel::itemDropped (const SourceDetails&)
{
    if (auto* editor = findParentComponentOfClass<Zelmo2AudioProcessorEditor>())
        editor->loadBrowserSelection();
}

void Zelmo2AudioProcessorEditor::loadPresetFile (const juce::String& path)
{
    juce::ignoreUnused (path);
}

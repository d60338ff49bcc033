/*
 * Shows a folder's audio files in a tree, with facts about the clicked one, a preview, bookmarks
 * and a menu that loads it into a slicer unit. A scan thread fills the list behind the tree, and
 * folder changes go through showFolder, which empties the list and restarts the entry count before
 * the next scan. A click sets currentFile, from which updateFileInfo derives the info text and the
 * loadable flag that gates the automatic preview and the right-click menus. The menus' choices
 * meet in handleMenuResult, which tells them apart by id range. Settings and the shown folder are
 * stored by short one-shot timers, so a burst of changes is written once.
 */
#include "gui/editor/BrowserMainPanel.h"

#include "core/SampleFileGuard.h"
#include "core/StatePaths.h"
#include "gui/editor/PluginSettingState.h"
#include "gui/kit/EditorServices.h"
#include "model/StateKeys.h"

#include <atomic>
#include <cmath>
#include <utility>

namespace browser_panel
{
static juce::Font infoFont()
{
    // 12 units high: in points (about 15 pixels of Rubik) "File Name:" would not fit its column.
    return juce::Font (ZvCLAF_BrowserButton::getEmbeddedTypefaceMedium()).withHeight (12.0f);
}

/** One line of info text laid out into the arrangement. */
static void addInfoText (juce::GlyphArrangement& glyphs, const juce::String& text, juce::Rectangle<float> area,
                         juce::Justification justification, float minScale)
{
    // The text stays on one line. A minScale of 1.0 forbids squeezing it horizontally, while 0.9
    // lets it shrink to 90 % of its width before it is cut short.
    glyphs.addFittedText (infoFont(), text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification, 1, minScale);
}

static juce::Path outlineOf (const juce::GlyphArrangement& glyphs)
{
    // The info text is shown by path drawables, so the laid-out glyphs are turned into one outline
    // that takes the drawable's fill.
    juce::Path p;
    glyphs.createPath (p);
    return p;
}

/** The name the root button shows: the folder's whole name (a dot in it is no extension), or
        the whole path for a root ("/"). */
static juce::String folderTitle (const juce::File& folder)
{
    const auto name = folder.getFileName();
    return name.isNotEmpty() ? name : folder.getFullPathName();
}
}

//==================================================================================================
/** The browser's patterns, accepting at most maxListedEntries entries per scan. The list asks it
    on the scan thread; a new scan (a folder shown, a refresh) starts the count again. */
struct BrowserMainPanel::BoundedFilter : public juce::WildcardFileFilter
{
    using juce::WildcardFileFilter::WildcardFileFilter;

    // The pattern is tested first, so a file of another type does not use up one of the counted
    // entries.
    bool isFileSuitable (const juce::File& file) const override { return juce::WildcardFileFilter::isFileSuitable (file) && takeEntry(); }
    bool isDirectorySuitable (const juce::File& file) const override
    {
        return juce::WildcardFileFilter::isDirectorySuitable (file) && takeEntry();
    }
    void restart() noexcept { entries = 0; }

private:
    // fetch_add returns the count before the increment, so the calls that see 0 to
    // maxListedEntries - 1 are accepted and later ones refused until restart().
    bool takeEntry() const noexcept { return entries.fetch_add (1) < maxListedEntries; }
    // Atomic because the scan thread counts while the message thread resets, and mutable because
    // the filter's test methods are const.
    mutable std::atomic<int> entries { 0 };
};

//==================================================================================================
BrowserMainPanel::BrowserMainPanel (juce::ValueTree bookmarkSettings, juce::Value& folder, EditorServices* editorServices)
    : services (editorServices), list (nullptr, scanThread), tree (list), bookmarkTree (bookmarkSettings)
{
    // The panel's value now shares the caller's source: a path written to browserPath by the store
    // timer is seen by whoever holds that value.
    browserPath.referTo (folder);

    // Preview buttons.
    for (auto* b : { &autoButton, &playButton, &stopButton })
        setUpIconButton (*b, b == &autoButton ? "auto" : b == &playButton ? "play" : "stop");
    autoButton.setTooltip ("Auto preview on/off. With on, selected sample file will be previewed automatically.");
    autoButton.setClickingTogglesState (true);
    autoButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff757575));
    autoButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffeeeeee));
    playButton.setTooltip ("Previews slected sample file");
    stopButton.setTooltip ("Stops preview playback");

    autoButton.onClick = [this]
    {
        // The button has already toggled when onClick runs, so this reads the new state. The play
        // button is only offered while automatic preview is off.
        playButton.setVisible (! autoButton.getToggleState());
        startTimer (storeSettingsTimer, 10);
    };
    playButton.onClick = [this] { previewSelectedFile(); };
    stopButton.onClick = [this]
    {
        // An empty path with false is the stop request.
        if (services != nullptr)
            services->previewFile ({}, false);
    };

    // Navigation buttons.
    setUpIconButton (menuButton, "menu");
    setUpIconButton (upButton, "up");
    setUpIconButton (folderButton, "folder");
    setUpIconButton (refreshButton, "refresh");
    menuButton.setTooltip ("Menu");
    upButton.setTooltip ("Goes to the parent directory");
    folderButton.setTooltip ("Changes the root directory");
    refreshButton.setTooltip ("Refresh");

    menuButton.onClick = [this] { showBookmarkMenu(); };
    upButton.onClick = [this]
    {
        const auto shown = list.getDirectory();
        const auto parent = shown.getParentDirectory();
        // A root folder is its own parent, so the comparison ends the climb there.
        if (shown.isDirectory() && parent != shown && parent.isDirectory())
            showFolder (parent);
        startTimer (storeFolderTimer, 100);
    };
    // Runs the same branch as the "Change Root" menu item, whose id is 3.
    folderButton.onClick = [this] { handleMenuResult (3); };
    refreshButton.onClick = [this]
    {
        list.clear(); // stops the running scan before its count starts again
        filter->restart();
        list.refresh();
        tree.refresh();
    };

    // Root button: shows the folder's name; it has no click action.
    addAndMakeVisible (rootButton);
    rootButton.setLookAndFeel (&rootLook.get());
    rootButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffaaaaaa));
    rootButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffaaaaaa));
    rootButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffeeeeee));
    rootButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffc0c0c0));
    rootButton.getProperties().set (ZvStyle::fontsizeKey, 0.55);
    rootButton.setTooltip ("Changes the root folder");

    // Preview volume.
    addAndMakeVisible (volumeKnob);
    volumeKnob.setName ("Preview Vol");
    volumeKnob.setLookAndFeel (&knobLook.get());
    volumeKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    volumeKnob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // The sweep runs from 216 to 504 degrees, that is 288 degrees placed evenly about the top, and
    // the knob stops at its ends instead of wrapping round.
    volumeKnob.setRotaryParameters (juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true);
    volumeKnob.setRange (0.0, 1.0, 0.001);
    volumeKnob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff707070));
    volumeKnob.setColour (juce::Slider::trackColourId, juce::Colour (0xfff0f0f0));
    volumeKnob.setTooltip ("Sets the preview volume");
    // Each change restarts the 10 ms timer, so a drag does not save the settings for every step of
    // the value.
    volumeKnob.onValueChange = [this] { startTimer (storeSettingsTimer, 10); };

    // The file tree: folders are entered by a double click; a drag carries the description only.
    scanThread.startThread (juce::Thread::Priority::normal);
    // The list was built without a filter and keeps only a pointer to this one, so the panel must
    // own it for as long as a scan can run.
    filter = std::make_unique<BoundedFilter> ("*.wav; *.aiff; *.aif; *.flac; *.ogg;", "*", "Audio file");
    list.setFileFilter (filter.get());
    addAndMakeVisible (tree);
    tree.setOpenCloseButtonsVisible (false);
    tree.setLookAndFeel (&fileListLook.get());
    tree.setDragAndDropDescription ("samplefile");
    tree.addListener (this);
    tree.getViewport()->setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::never);
    tree.getViewport()->getVerticalScrollBar().setAutoHide (false);
    // Listening to nested children too brings the mouse-ups of the tree's rows to mouseUp, where a
    // pending preview starts.
    tree.addMouseListener (this, true);

    // The row colours. Unselected names are light on the dark panel and selected ones dark on the
    // light highlight, matching the row icons.
    auto& rows = fileListLook.get();
    rows.setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId, juce::Colour (0xff101112));
    rows.setColour (juce::DirectoryContentsDisplayComponent::textColourId, juce::Colour (0xffc0c0c0));
    rows.setColour (juce::TreeView::linesColourId, juce::Colour (0xff000000));
    rows.setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, juce::Colour (0xb2ffffff));
    rows.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffaaaaaa));

    // Drawables: the two backgrounds behind everything, the labels and the values.
    for (auto* d : { &background, &labelTexts, &valueTexts })
    {
        addAndMakeVisible (*d);
        // The drawables take no clicks themselves, so the mouse reaches whatever lies beneath
        // them.
        d->setInterceptsMouseClicks (false, false);
    }
    labelTexts.setFill (juce::Colour (0x66ffffff));
    valueTexts.setFill (juce::Colour (0xe6ffffff));
    const auto backdrop = palette->frameBackdrop;
    // Divides a colour channel by 1.4 and drops the fraction: 140 becomes 100. The alpha is passed
    // on undimmed.
    const auto dim = [] (juce::uint8 c) { return (juce::uint8) ((float) c * 0.71428573f); };
    background.setFill (juce::Colour (dim (backdrop.getRed()), dim (backdrop.getGreen()), dim (backdrop.getBlue()), backdrop.getAlpha()));
    // The background was added after the tree and the buttons and would otherwise be painted over
    // them.
    background.toBack();

    // Both timers fire once, a second after construction. Until then the list has no folder, and
    // the volume and the auto button do not show the stored settings.
    startTimer (readSettingsTimer, 1000);
    startTimer (showStoredFolderTimer, 1000);
}

BrowserMainPanel::~BrowserMainPanel()
{
    for (int id = 0; id <= 3; ++id)
        stopTimer (id);
    // The tree holds plain pointers to its listeners, so the panel takes itself off both lists
    // before it goes.
    tree.removeMouseListener (this);
    tree.removeListener (this);
    // A look and feel must not be destroyed while a component still refers to it, so every
    // component that was given one lets go of it here. A new child with its own look belongs in
    // this list.
    for (auto* c : std::initializer_list<juce::Component*> { &autoButton, &playButton, &stopButton, &menuButton, &upButton, &folderButton,
                                                             &refreshButton, &rootButton, &volumeKnob, &tree })
        c->setLookAndFeel (nullptr);
    // No scan or icon job runs while the tree, the list and the filter go (in that order). The
    // thread is waited for without a limit (each scan step is short): one stopped by force on a
    // machine slow to schedule it would take the host down.
    scanThread.stopThread (-1);
}

// Sets the colours the icon buttons have in common. The constructor gives the auto button other
// text colours afterwards, so this call has to come first.
void BrowserMainPanel::setUpIconButton (juce::TextButton& b, const juce::String& text)
{
    addAndMakeVisible (b);
    b.setLookAndFeel (&buttonLook.get());
    b.setButtonText (text);
    b.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffaaaaaa));
    b.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffaaaaaa));
    b.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffeeeeee));
    b.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff505050));
}

//==================================================================================================
void BrowserMainPanel::resized()
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    // Both margins follow the width, even the vertical one. A panel of 300 by 600 gets x0 = 4.8
    // and y0 = 9, which leaves w0 = 290.4 and h0 = 582.
    const auto x0 = juce::jmax (1.0f, 0.016f * W), y0 = juce::jmax (1.0f, 0.03f * W);
    const auto w0 = juce::jmax (0.0f, W - 2.0f * x0), h0 = juce::jmax (0.0f, H - 2.0f * y0);

    // Head block, info block, preview row and the middle block between them.
    const auto d = juce::jmin (h0, 67.0f);
    // Height is handed out in order: head, info, preview row, and the tree gets the rest. With h0
    // = 582 that is 67, 134, 33 and 348. With h0 = 182 the info block gets 115, and the preview
    // row and the tree get 0. The jmin calls keep every part from going negative.
    auto rest = h0 - d;
    const auto e = juce::jmin (rest, 134.0f);
    rest -= e;
    const auto g = juce::jmin (rest, 33.0f);
    const auto middleHeight = rest - g;
    const juce::Rectangle<float> middle (x0, y0 + d, w0, middleHeight);
    const juce::Rectangle<float> previewRow (x0, middle.getBottom(), w0, g);
    auto infoBox = juce::Rectangle<float> (x0, previewRow.getBottom(), w0, e);
    // At full height the trims are 8.25 above and about 5 below, leaving 120.7. The text inset of
    // 4 on both sides then leaves 112.7, just enough for four rows of 28, so larger trims would
    // shorten the last row.
    infoBox.removeFromTop (juce::jmin (e, 0.25f * g));
    infoBox.removeFromBottom (0.04f * infoBox.getHeight());

    juce::Path backPath;
    backPath.addRoundedRectangle (middle, 4.0f);
    backPath.addRoundedRectangle (infoBox, 4.0f);
    background.setPath (backPath);

    tree.setBounds (middle.reduced (juce::jmax (1.0f, 0.015f * w0)).toNearestInt());

    // Head block: the button row above the root row.
    auto head = juce::Rectangle<float> (x0, y0, w0, d);
    // With d = 67 and g = 33 this leaves 60.4: 32 for the root row, whose top fifth stays empty as
    // a gap, and 28.4 for the buttons.
    head.removeFromBottom (juce::jmin (d, 0.2f * g));
    auto rootRow = head.removeFromBottom (0.53f * head.getHeight());
    rootRow.removeFromTop (0.2f * rootRow.getHeight());
    rootButton.setBounds (rootRow.reduced (0.03f * w0, 1.0f).toNearestInt());

    auto buttonRow = head.reduced (juce::jmax (1.0f, 0.03f * w0), 0.0f);
    const auto rowHeight = buttonRow.getHeight();
    for (auto* b : { &menuButton, &upButton, &folderButton, &refreshButton })
    {
        // The jmin calls keep the buttons inside a narrow row: when the width runs out, the later
        // ones shrink, down to nothing.
        b->setBounds (buttonRow.removeFromLeft (juce::jmin (0.9f * rowHeight, buttonRow.getWidth())).toNearestInt());
        buttonRow.removeFromLeft (juce::jmin (0.2f * rowHeight, buttonRow.getWidth()));
    }

    // Preview row: four squares, centred.
    auto squares = previewRow.withTrimmedTop (0.25f * g).reduced (0.02f * w0, 0.0f);
    // The row has lost a quarter of g at the top, so K is exactly its remaining height and the
    // cells are square.
    const auto K = 0.75f * g, gap = 0.3333f * K;
    // With g = 33 a cell is 24.75 and a gap 8.25, so the group is 123.75 wide and half of the
    // spare width goes to its left. The play button keeps its cell while hidden, so the others do
    // not move.
    auto x = squares.getX() + (squares.getWidth() - (4.0f * K + 3.0f * gap)) * 0.5f;
    for (auto* c : std::initializer_list<juce::Component*> { &autoButton, &playButton, &stopButton, &volumeKnob })
    {
        c->setBounds (juce::Rectangle<float> (x, squares.getY(), K, K).toNearestInt());
        x += K + gap;
    }

    // Info rows: labels on the left, the values' rectangles on the right.
    auto textArea = infoBox.reduced (6.0f, 4.0f);
    juce::GlyphArrangement labels;
    const char* names[] = { "File Name:", "SampleRate:", "Length:", "Channel:" };
    for (int i = 0; i < 4; ++i)
    {
        auto row = textArea.removeFromTop (juce::jmin (28.0f, textArea.getHeight()));
        // "SampleRate:" is the longest label. It gets a wider column and may also be squeezed a
        // little.
        const auto labelWidth = (i == 1 ? 0.35f : 0.3f) * row.getWidth();
        browser_panel::addInfoText (labels, names[i], row.removeFromLeft (labelWidth), juce::Justification::centredLeft,
                                    i == 1 ? 0.9f : 1.0f);
        // Kept in a member because updateFileInfo also runs on a click, without a new layout.
        valueAreas[(size_t) i] = row;
    }
    labelTexts.setPath (browser_panel::outlineOf (labels));
    // Has to follow the loop that sets valueAreas. It opens the current file again, so each resize
    // reads the file's header once more.
    updateFileInfo();
}

//==================================================================================================
juce::String BrowserMainPanel::lengthText (double seconds)
{
    // Written as a negated comparison so that a NaN length is refused too. An infinite one is also
    // caught here and would otherwise never leave the loop below.
    if (! (seconds < maxPreviewSeconds))
        return "Too long to read";
    int minutes = 0;
    // Takes off whole minutes: 125.5 s becomes 65.5, then 5.5 with two minutes counted, shown as
    // "2 min 5.5 sec".
    while (seconds > 60.0)
    {
        seconds -= 60.0;
        ++minutes;
    }
    return juce::String (minutes) + " min " + juce::String (seconds, 1) + " sec";
}

juce::String BrowserMainPanel::rateText (double sampleRate)
{
    // A whole rate is shown without decimals: 44100.0 gives "44100 Hz", 22050.5 keeps its
    // fraction. The limit keeps the cast within the 64-bit range. It matters for infinity, which
    // equals its own floor.
    if (sampleRate == std::floor (sampleRate) && std::abs (sampleRate) < 1.0e15)
        return juce::String ((juce::int64) sampleRate) + " Hz";
    return juce::String (sampleRate) + " Hz";
}

void BrowserMainPanel::updateFileInfo()
{
    juce::GlyphArrangement values;
    const auto addValue = [this, &values] (int row, const juce::String& text, float minScale)
    { browser_panel::addInfoText (values, text, valueAreas[(size_t) row], juce::Justification::centredRight, minScale); };

    // Only regular files are opened: a pipe or a device named like an audio file would block.
    if (currentFile.isEmpty() || ! StatePaths::isRegularFile (currentFile))
    {
        // With no file to describe, such as after a click on a folder, the value column is emptied
        // and the labels stay.
        valueTexts.setPath ({});
        return;
    }

    const auto reader = SampleFileGuard::openReader (juce::File (currentFile), false);
    // The rate is tested as well because the length below divides by it.
    if (reader == nullptr || reader->sampleRate <= 0.0)
    {
        // A file no reader opens cannot be loaded either.
        loadable = false;
        addValue (0, "Can't load the audio file", 0.9f);
        valueTexts.setPath (browser_panel::outlineOf (values));
        return;
    }

    // 441000 samples at 44100 Hz give 10 seconds.
    const auto seconds = (double) reader->lengthInSamples * (1.0 / reader->sampleRate);
    loadable = seconds < maxPreviewSeconds;
    if (loadable)
    {
        addValue (0, juce::File (currentFile).getFileNameWithoutExtension(), 0.9f);
        addValue (1, rateText (reader->sampleRate), 1.0f);
        addValue (2, lengthText (seconds), 1.0f);
        addValue (3, reader->numChannels == 2 ? "Stereo" : "Mono", 1.0f);
    }
    else
    {
        // lengthText compares with the same limit, so this row reads "Too long to read" and the
        // other three stay empty.
        addValue (2, lengthText (seconds), 1.0f);
    }
    valueTexts.setPath (browser_panel::outlineOf (values));
}

void BrowserMainPanel::previewSelectedFile()
{
    // Takes the tree's selection, not currentFile. A selected folder, or no selection, fails the
    // test below and nothing is played.
    const auto file = tree.getSelectedFile();
    if (StatePaths::isRegularFile (file.getFullPathName()))
        if (services != nullptr)
            services->previewFile (file.getFullPathName(), true);
}

//==================================================================================================
void BrowserMainPanel::fileClicked (const juce::File& file, const juce::MouseEvent& e)
{
    // Drops a preview left pending by an earlier press. The right-button branch returns without
    // setting the flag again.
    previewOnRelease = false;
    const auto path = file.getFullPathName();
    const bool isFile = StatePaths::isRegularFile (path);

    if (e.mods.isRightButtonDown() || juce::ModifierKeys::getCurrentModifiers().isRightButtonDown())
    {
        // A right click on the file already described does not open it again, and one on a folder
        // leaves currentFile alone.
        if (! path.equalsIgnoreCase (currentFile) && isFile)
        {
            currentFile = path;
            updateFileInfo();
            startTimer (storeFolderTimer, 100);
        }
        // updateFileInfo has just set the flag for a newly clicked file, so one that cannot be
        // read or is too long gets no menu.
        if (! loadable)
            return;

        if (isFile)
        {
            // createLoadMenu marks the slots from these flags, so they are read from the state
            // just before the menu is built.
            updateUnitSampleFlags();
            showMenu (createLoadMenu(), 0, nullptr);
        }
        else
        {
            juce::PopupMenu menu;
            menu.addItem (2, "Add Bookmark");
            showMenu (menu, 2, nullptr);
        }
        return;
    }

    // This may be a folder as well; updateFileInfo then clears the values.
    currentFile = path;
    updateFileInfo();
    // The preview starts when the button comes up without a drag: dragging a row onto a waveform
    // page loads it without previewing it.
    previewOnRelease = loadable && isFile && autoButton.getToggleState();
    startTimer (storeFolderTimer, 100);
}

void BrowserMainPanel::mouseUp (const juce::MouseEvent& e)
{
    // The exchange clears the flag whatever the other tests say, so one press starts at most one
    // preview. mouseWasClicked is false after a drag, and on a mouse-up the modifiers still hold
    // the released button.
    if (std::exchange (previewOnRelease, false) && e.mouseWasClicked() && e.mods.isLeftButtonDown())
        previewSelectedFile();
}

void BrowserMainPanel::fileDoubleClicked (const juce::File& file)
{
    if (file.isDirectory())
        showFolder (file);
    // For a file, a double click does no more than record the path. Folders have been entered
    // above, so the timer stores the new one.
    currentFile = file.getFullPathName();
    startTimer (storeFolderTimer, 100);
}

void BrowserMainPanel::showFolder (const juce::File& folder)
{
    // Showing the same folder again would lose the rows already scanned; the refresh button is the
    // way to rescan it.
    if (folder == list.getDirectory())
        return;
    // The order matters: clearing ends the old scan before the count is reset, so it cannot spend
    // the new folder's entries. Without the reset, a count used up by a large folder would leave
    // the next one empty.
    list.clear();
    filter->restart();
    list.setDirectory (folder, true, true);
}

void BrowserMainPanel::setRootText (const juce::String& name)
{
    rootButton.setButtonText (name);
}

//==================================================================================================
void BrowserMainPanel::reloadBookmarks()
{
    // Entry i of this array is property i of the tree. The menu ids carry only that index, so the
    // array is rebuilt whenever the tree is changed here.
    bookmarks.clear();
    for (int i = 0; i < bookmarkTree.getNumProperties(); ++i)
        bookmarks.add (bookmarkTree[bookmarkTree.getPropertyName (i)].toString());
}

juce::String BrowserMainPanel::nextBookmarkName (const juce::ValueTree& bookmarkProperties)
{
    // Finds the lowest free number from 2 up: with bookmark2 and bookmark4 present it returns
    // bookmark3. The loop ends because a tree holds a finite number of properties.
    for (int n = 2;; ++n)
    {
        const juce::String name ("bookmark" + juce::String (n));
        if (! bookmarkProperties.hasProperty (name))
            return name;
    }
}

juce::PopupMenu BrowserMainPanel::createBookmarkMenu()
{
    reloadBookmarks();
    juce::PopupMenu menu, jumps, deletions;
    for (int i = 0; i < bookmarks.size(); ++i)
    {
        const auto title = browser_panel::folderTitle (juce::File (bookmarks[i]));
        // The offset tells the action and the remainder the bookmark: the third one gives 1002 for
        // a jump and 10002 for a deletion. The jump range has room for 9000 entries before it
        // would meet the deletions.
        jumps.addItem (1000 + i, title);
        deletions.addItem (10000 + i, title);
    }

    // Without bookmarks a disabled item stands in for each submenu. Its id 1 has no branch in
    // handleMenuResult.
    if (bookmarks.isEmpty())
        menu.addItem (1, "Bookmark", false);
    else
        menu.addSubMenu ("My Bookmark", jumps);
    menu.addItem (2, "Add Bookmark");
    menu.addSeparator();
    if (bookmarks.isEmpty())
        menu.addItem (1, "Delete Bookmark", false);
    else
        menu.addSubMenu ("Delete Bookmark", deletions);
    menu.addSeparator();
    menu.addItem (3, "Change Root");
    return menu;
}

juce::PopupMenu BrowserMainPanel::createLoadMenu()
{
    // Ids 4 to 6 stand for units 0 to 2, so "slot 1" is id 4. handleMenuResult takes the 4 off
    // again.
    juce::PopupMenu menu;
    for (int unit = 0; unit < 3; ++unit)
        menu.addItem (4 + unit, "Load into slot " + juce::String (unit + 1) + (unitHasSample[(size_t) unit] ? "" : " ( empty )"));
    return menu;
}

void BrowserMainPanel::showMenu (juce::PopupMenu menu, int fixedResult, juce::Component* target)
{
    // The panel may be gone when the menu closes (the editor closed meanwhile).
    juce::Component::SafePointer<BrowserMainPanel> safe (this);
    // A dismissed menu reports 0 and is ignored. A nonzero fixedResult replaces the id of whatever
    // item was chosen.
    const auto onResult = [safe, fixedResult] (int result)
    {
        if (safe != nullptr && result > 0)
            safe->handleMenuResult (fixedResult != 0 ? fixedResult : result);
    };

    auto options = juce::PopupMenu::Options()
                       .withMinimumWidth (juce::jmax (20, (int) (0.6f * (float) getWidth())))
                       .withStandardItemHeight (juce::jmax (10, (int) (0.03f * (float) getHeight())))
                       .withMaximumNumColumns (8);
    // Without a target component the menu opens at the mouse position, which suits the row menus.
    if (target != nullptr)
        options = options.withTargetComponent (target);
    menu.showMenuAsync (options, onResult);
}

void BrowserMainPanel::showBookmarkMenu()
{
    showMenu (createBookmarkMenu(), 0, &menuButton);
}

void BrowserMainPanel::handleMenuResult (int result)
{
    if (result == 2)
    {
        // The folder to bookmark is the selected one, else the one shown; a selected file stands
        // for the folder it lies in.
        auto target = tree.getSelectedFile();
        if (target == juce::File())
            target = list.getDirectory();
        if (StatePaths::isRegularFile (target.getFullPathName()))
            target = target.getParentDirectory();

        reloadBookmarks();
        const auto path = target.getFullPathName();
        // A path already bookmarked is not added twice. The reload above makes the comparison use
        // the tree's present content.
        if (path.isNotEmpty() && ! bookmarks.contains (path))
            bookmarkTree.setProperty (nextBookmarkName (bookmarkTree), path, nullptr);
        reloadBookmarks();
    }
    else if (result == 3)
    {
        // The chooser is a member because it must outlive this call: the dialog runs
        // asynchronously. The first false selects JUCE's own dialog instead of the system's.
        rootChooser = std::make_unique<juce::FileChooser> (
            "Select Root Directory", juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getParentDirectory(), juce::String(),
            false, false);
        juce::Component::SafePointer<BrowserMainPanel> safe (this);
        rootChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                  [safe] (const juce::FileChooser& chooser)
                                  {
                                      if (safe != nullptr)
                                          safe->rootFolderChosen (chooser);
                                  });
    }
    else if (result >= 4 && result <= 11)
    {
        if (services != nullptr)
        {
            // The unit is selected before the load because loadBrowserSelection is given no unit:
            // id 5 sets unit 1, then loads.
            services->setParameterValue (services->getParameterIndex (StateKeys::Param::slicerUnit),
                                         (float) juce::jlimit (0, 7, result - 4));
            services->showCurrentSlicerPageSoon();
            services->loadBrowserSelection();
        }
    }
    else if (result >= 1000 && result < 10000)
    {
        // The settings file is the user's to edit: only an absolute path names a folder.
        const auto& path = bookmarks[result - 1000];
        // An index past the end of the array yields an empty string, which is not an absolute
        // path, so nothing happens.
        if (juce::File::isAbsolutePath (path))
            showFolder (juce::File (path));
    }
    else if (result >= 10000)
    {
        const auto index = result - 10000;
        // The id was made when the menu opened, so the index is checked against the tree as it is
        // now. Removing a property moves the later ones down by one, hence the reload.
        if (index < bookmarkTree.getNumProperties())
        {
            bookmarkTree.removeProperty (bookmarkTree.getPropertyName (index), nullptr);
            reloadBookmarks();
        }
    }
    // Every branch comes through here, so the settings are saved after any choice. The root
    // chooser has only been opened at this point; rootFolderChosen saves its result itself.
    startTimer (storeSettingsTimer, 100);
}

void BrowserMainPanel::rootFolderChosen (const juce::FileChooser& chooser)
{
    const auto chosen = chooser.getResult();
    // A cancelled dialog gives an empty file, which is no directory, so the current root stays.
    if (! chosen.isDirectory())
        return;

    showFolder (chosen);
    if (services != nullptr)
    {
        auto& settings = services->getSettings();
        // Saved at once, since the settings timer writes only the volume and the auto preview
        // flag.
        settings.browserRootText = chosen.getFullPathName();
        settings.saveSettings();
    }
    startTimer (storeFolderTimer, 100);
}

void BrowserMainPanel::updateUnitSampleFlags()
{
    const auto slicer = stateTree.getChildWithName (StateKeys::Node::slicer);
    for (int unit = 0; unit < 8; ++unit)
    {
        // A missing slicer or unit node yields an invalid tree whose property is void, not a
        // string, so that unit counts as empty.
        const auto unitTree = slicer.getChildWithName (StateKeys::Node::slicerUnit (unit));
        const auto& name = unitTree.getProperty (StateKeys::Slicer::fileName);
        unitHasSample[(size_t) unit] = name.isString() && name.toString().isNotEmpty();
    }
}

//==================================================================================================
void BrowserMainPanel::timerCallback (int timerId)
{
    // The timers would repeat by themselves; stopping first makes each a one-shot that any later
    // startTimer can arm again.
    stopTimer (timerId);
    switch (timerId)
    {
        case storeSettingsTimer:
            if (services != nullptr)
            {
                auto& settings = services->getSettings();
                settings.browserPreviewVolume = (float) volumeKnob.getValue();
                settings.browserAutoPreview = autoButton.getToggleState();
                settings.saveSettings();
            }
            break;
        case readSettingsTimer:
            if (services != nullptr)
            {
                auto& settings = services->getSettings();
                // A changed value is reported later through onValueChange, which starts the store
                // timer. By then the auto button below has its stored state too, so the write-back
                // does not overwrite it with the old one.
                volumeKnob.setValue (settings.browserPreviewVolume.load(), juce::sendNotificationAsync);
                autoButton.setToggleState (settings.browserAutoPreview, juce::dontSendNotification);
                // The toggle was set without notification, so onClick does not run and the play
                // button has to be matched here.
                playButton.setVisible (! autoButton.getToggleState());
            }
            break;
        case showStoredFolderTimer:
        {
            // The stored path may name a folder or a file: a file "/a/b.wav" opens "/a". A
            // relative, empty or vanished path falls back to the home folder.
            const auto path = browserPath.toString();
            const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
            auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
            if (StatePaths::isFolder (path))
                folder = file;
            else if (file != juce::File() && file.existsAsFile())
                folder = file.getParentDirectory();
            showFolder (folder);
            setRootText (browser_panel::folderTitle (folder));
            break;
        }
        case storeFolderTimer:
        {
            // Stores the folder the list shows, not the clicked file. Callers start this timer
            // after showFolder, so the list already has the new folder.
            const auto folder = list.getDirectory();
            browserPath = folder.getFullPathName();
            setRootText (browser_panel::folderTitle (folder));
            break;
        }
        default: break;
    }
}

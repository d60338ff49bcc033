#pragma once

// The editor's left column: a tree of the audio files under a root folder, navigation (up,
// refresh, root chooser, bookmarks), a preview with its volume and auto switch, the clicked file's
// name, rate, length and channels, and a menu that loads the file into a slicer unit. The folders
// are scanned on the panel's own thread; everything else runs on the message thread.

#include "gui/kit/ZvButtonLooks.h"
#include "gui/kit/ZvControlLooks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <memory>

class EditorServices;

class BrowserMainPanel : public ZvGuiBase, public juce::FileBrowserListener, public juce::MultiTimer
{
public:
    /** The settings' bookmark tree (shared, so the settings file stores it) and the processor's
        browser-folder value (the host state stores it). Previews, loads and the settings go
        through `services`; a browser without them only browses. */
    BrowserMainPanel (juce::ValueTree bookmarkSettings, juce::Value& folder, EditorServices* services = nullptr);
    ~BrowserMainPanel() override;

    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

    void selectionChanged() override {}
    void fileClicked (const juce::File&, const juce::MouseEvent&) override;
    void fileDoubleClicked (const juce::File&) override;
    void browserRootChanged (const juce::File&) override {}
    void timerCallback (int timerId) override;

    /** Timers: store and read the preview settings, show the stored folder, store the shown one. */
    enum TimerId
    {
        storeSettingsTimer = 0,
        readSettingsTimer = 1,
        showStoredFolderTimer = 2,
        storeFolderTimer = 3
    };

    void setStateTree (juce::ValueTree newTree) { stateTree = newTree; }

    void updateFileInfo();
    void previewSelectedFile();
    void reloadBookmarks();
    juce::PopupMenu createBookmarkMenu();
    juce::PopupMenu createLoadMenu();
    void showBookmarkMenu();
    void handleMenuResult (int result);
    void updateUnitSampleFlags();
    void rootFolderChosen (const juce::FileChooser&);

    /** The tree's first selected file, or an empty File. */
    juce::File getSelectedFile() const { return tree.getSelectedFile(); }
    /** The folder the list shows, how many entries it holds and whether its scan still runs. */
    juce::File getShownFolder() const { return list.getDirectory(); }
    int getNumListed() const { return list.getNumFiles(); }
    bool isScanning() const { return list.isStillLoading(); }

    /** The name a new bookmark gets: "bookmark<N>" with the smallest N >= 2 not in use. */
    static juce::String nextBookmarkName (const juce::ValueTree& bookmarkProperties);
    /** The length row's text: "<m> min <s.s> sec", a minute taken off only above 60 s. */
    static juce::String lengthText (double seconds);
    /** The rate row's text: "48000 Hz", with decimals only when the rate is not whole. */
    static juce::String rateText (double sampleRate);

    static constexpr double maxPreviewSeconds = 300.0;
    /** The most entries (folders and files) one folder's listing shows: a huge folder must not
        keep the scan and the tree busy for minutes. */
    static constexpr int maxListedEntries = 2000;

private:
    EditorServices* const services;
    void setUpIconButton (juce::TextButton&, const juce::String& text);
    void showFolder (const juce::File& folder);
    void setRootText (const juce::String& name);
    /** Shows a menu asynchronously at the pointer or below the target; a chosen item goes to
        handleMenuResult, as fixedResult when that is not 0. */
    void showMenu (juce::PopupMenu menu, int fixedResult, juce::Component* target);

    juce::SharedResourcePointer<ZvCLAF_FileBrowserComp> fileListLook;
    juce::SharedResourcePointer<ZvCLAF_BrowserButton> buttonLook;
    juce::SharedResourcePointer<ZvCLAF_VolKnob> knobLook;
    juce::SharedResourcePointer<ZvCLAF_RootButton> rootLook;

    juce::TextButton autoButton, playButton, stopButton;
    juce::TextButton menuButton, upButton, folderButton, refreshButton;
    juce::Slider volumeKnob;
    juce::TextButton rootButton;

    juce::TimeSliceThread scanThread { "audio file preview" };
    struct BoundedFilter;
    std::unique_ptr<BoundedFilter> filter;
    juce::DirectoryContentsList list;
    juce::FileTreeComponent tree;

    juce::DrawablePath background, labelTexts, valueTexts;
    std::array<juce::Rectangle<float>, 4> valueAreas;

    std::unique_ptr<juce::FileChooser> rootChooser;
    juce::String currentFile;
    bool loadable = false;
    bool previewOnRelease = false;
    juce::ValueTree stateTree;
    std::array<bool, 8> unitHasSample {};
    juce::ValueTree bookmarkTree;
    juce::StringArray bookmarks;
    juce::Value browserPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserMainPanel)
};

#pragma once

// A host's view of the plug-in's editor on a real X display (the Xvfb that scripts/test.sh starts):
// one built plug-in file, prepared at 44100 Hz / 512 and rendered in real time on an audio thread
// with a scripted transport, its editor in an undecorated top-level window at (0, 0). Pointer and
// key actions are real X events (XTest) at design coordinates scaled to the window; screenshots
// come from the X server; text is read with tesseract. Message thread only, except the audio
// thread it runs itself.

#include "HostSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <thread>

namespace zhost
{

class EditorSession
{
public:
    static constexpr int designWidth = 1280, designHeight = 780;
    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 512;

    /** Creates the atoms a window manager would own; JUCE windows die on a bare X server without
        them. False when no display can be opened. */
    static bool prepareDisplay();

    EditorSession (PluginLoader&, const juce::File& pluginFile, bool transportRunning);
    ~EditorSession();

    /** Empty when the plug-in loaded and its editor opened; else what went wrong. */
    juce::String error() const { return failure; }

    // Host actions
    bool openEditor();
    void closeEditor();
    bool reopenEditor()
    {
        closeEditor();
        return openEditor();
    }
    /** Asks for a new window size as a host's resize does; the plug-in may constrain it. */
    void requestSize (int width, int height);

    // Host reads
    juce::Rectangle<int> windowBounds() const;
    bool hasEditor() const { return editor != nullptr; }
    /** A parameter's value in its own range, by its identifier ("Z_a"). */
    float parameter (const juce::String& id) const;
    void setParameter (const juce::String& id, float value);
    juce::MemoryBlock state();
    void restoreState (const juce::MemoryBlock&);
    bool isTransportRunning() const { return transportRunning; }
    /** Restores a state file as the "gui" command's loadState does: a host state of the plug-in's
        format, or the plug-in's own blob (wrapped for the format). "ok", or "error: " and why the
        file restores nothing (it is handed over all the same, as a host would). */
    juce::String restoreStateFile (const juce::File&);
    PluginKind kind() const noexcept { return pluginKind; }
    /** RMS of both channels over the last 40 blocks rendered (about 0.46 s). */
    double outputRms() const;
    /** How many blocks the audio thread has rendered so far. */
    int blocksRendered() const noexcept { return blockCount.load(); }

    // A person's actions, at design coordinates
    juce::Point<int> toScreen (float designX, float designY) const;
    // Each action returns once the host and the plug-in have taken its X events in: the server
    // has handled them and no descriptor the message loop watches (the X connections, the message
    // queues) has anything left to read. What the plug-in then does on its timers is waited for by
    // what a host or a person sees of it.
    void movePointer (float designX, float designY);
    /** A click; a click at the same place as the last one waits a double click's time first. */
    void click (float designX, float designY);
    void doubleClick (float designX, float designY);
    /** Left button pressed at one point, moved in `steps` even steps to another, released. */
    void drag (float fromX, float fromY, float toX, float toY, int steps = 20);
    /** Presses (down) or releases an X pointer button (1 left, 3 right) where the pointer is. */
    void pointerButton (int button, bool down);
    /** A touchpad's tap of a button where the pointer is: the press and the release go out
        together, the release `gapMs` later by the server's clock, so that both are queued before
        the message thread handles the press, whatever the machine's load. */
    void tap (int button, int gapMs);
    void pressKey (const char* keySymbol);
    /** Presses (down) or releases a key and leaves it so ("Control_L" held through a drag). */
    void holdKey (const char* keySymbol, bool down);

    // What a person sees
    juce::Image screenshot();
    juce::Colour probe (float designX, float designY);
    /** Text in a design rectangle: cropped, enlarged 3x, inverted to dark-on-light and read by
        tesseract as one block. `turnedUp`: text that runs bottom to top is turned upright first. */
    juce::String readText (juce::Rectangle<float> designArea, bool turnedUp = false);

    /** Runs the message loop (host and plug-in both use it while the editor is open) for
        `milliseconds`: only to let a frame paint before a screenshot, or to pace a person. */
    static void pump (int milliseconds);

    /** Returns once the X events sent so far have been handled (see above). */
    void deliverInput();

    juce::AudioPluginInstance* plugin() { return instance.get(); }

private:
    void audioLoop();
    const juce::AudioProcessorParameter* find (const juce::String& id) const;
    void press (int button);
    void pumpUntilMs (double end);

    struct Window;
    PluginKind pluginKind;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<Window> window;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<ScriptedPlayHead> playHead;
    std::thread audio;
    std::atomic<bool> running { false };
    std::array<std::atomic<float>, 40> blockMeanSquares {};
    std::atomic<int> blockCount { 0 };
    juce::String failure;
    bool transportRunning = false;
    juce::Point<int> lastClickAt { -100, -100 };
    double lastClickMs = 0.0;
};

/** The "gui" command: opens the editor for a person and reads commands from stdin. */
int runGuiSession (const juce::File& pluginFile);

} // namespace zhost

#include "EditorSession.h"

#include "ExpectedParameters.h"
#include "TestWaits.h"
#include "../tests/WindowManagerAtoms.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>

#include <poll.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace zhost
{

namespace
{
    /** One connection of the harness's own, beside JUCE's, for events and screenshots. */
    ::Display* harnessDisplay()
    {
        static ::Display* d = []
        {
            // Xlib's own error handler ends the process on any error, and JUCE (the test host's
            // and the plug-in's copy) installs its own only in a standalone application: this
            // host sets one, as hosts do, so that an error on a window already gone is printed
            // and the run goes on.
            XSetErrorHandler (
                [] (::Display*, XErrorEvent* e)
                {
                    std::fprintf (stderr, "X error %d of request %d on resource 0x%lx, passed over\n", (int) e->error_code,
                                  (int) e->request_code, e->resourceid);
                    return 0;
                });
            return XOpenDisplay (nullptr);
        }();
        return d;
    }

    void flushEvents()
    {
        if (auto* d = harnessDisplay())
            XSync (d, 0);
    }

    /** Whether any descriptor the message loop watches has something to read: an X connection's
        events (the host's, or the plug-in's, which its VST3 run loop registers here) or a message
        queue's messages (the host's, or the plug-in's). */
    bool eventLoopHasWork()
    {
        const auto fds = juce::LinuxEventLoopInternal::getRegisteredFds();
        std::vector<pollfd> polled;
        for (auto fd : fds)
            polled.push_back ({ fd, POLLIN, 0 });
        return ! polled.empty() && ::poll (polled.data(), (nfds_t) polled.size(), 0) > 0;
    }

    /** A double click needs two presses within this time of each other (JUCE's own limit is 400 ms). */
    constexpr double doubleClickMs = 450.0;
}

void EditorSession::deliverInput()
{
    // Two round trips: once the second reply is in, the server has handled the fake input and
    // written the events it caused to every client's connection (the first reply's flush ends
    // before the second request is read).
    flushEvents();
    flushEvents();
    if (! testwait::pumpUntil ([] { return ! eventLoopHasWork(); }, "the host and the plug-in to take in the input"))
        ADD_FAILURE() << "the input events were not taken in";
}

bool EditorSession::prepareDisplay()
{
    auto* d = harnessDisplay();
    if (d == nullptr)
        return false;

    for (auto* name : window_manager_atoms::names)
        XInternAtom (d, name, 0);
    XSync (d, 0);
    return true;
}

void EditorSession::pump (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

//==================================================================================================
/** The host's top-level window: undecorated, at (0, 0), as large as the editor it holds. */
struct EditorSession::Window : juce::Component, juce::ComponentListener
{
    Window()
    {
        setOpaque (true);
        setBounds (0, 0, 100, 100);
        addToDesktop (0);
        setVisible (true);
    }

    ~Window() override { hold (nullptr); }

    void hold (juce::Component* c)
    {
        if (content != nullptr)
            content->removeComponentListener (this);
        content = c;
        if (content != nullptr)
        {
            addAndMakeVisible (content);
            content->setTopLeftPosition (0, 0);
            content->addComponentListener (this);
            setSize (content->getWidth(), content->getHeight());
        }
    }

    void componentMovedOrResized (juce::Component& c, bool, bool wasResized) override
    {
        if (wasResized)
            setSize (c.getWidth(), c.getHeight());
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    juce::Component* content = nullptr;
};

//==================================================================================================
EditorSession::EditorSession (PluginLoader& loader, const juce::File& pluginFile, bool startRunning) : pluginKind (kindOfFile (pluginFile))
{
    juce::String error;
    instance = loader.load (pluginFile, sampleRate, blockSize, error);
    if (instance == nullptr)
    {
        failure = "cannot load " + pluginFile.getFullPathName() + ": " + error;
        return;
    }

    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);

    transportRunning = startRunning;
    ScriptedPlayHead::Script script;
    script.playing = startRunning;
    playHead = std::make_unique<ScriptedPlayHead> (script, sampleRate);
    instance->setPlayHead (playHead.get());

    running = true;
    audio = std::thread ([this] { audioLoop(); });

    window = std::make_unique<Window>();
    if (! openEditor())
        failure = "the plug-in gave no editor";
}

EditorSession::~EditorSession()
{
    closeEditor();
    window.reset();
    running = false;
    if (audio.joinable())
        audio.join();
    if (instance != nullptr)
    {
        instance->releaseResources();
        instance->setPlayHead (nullptr);
    }
    instance.reset();
    if (! testwait::drainMessages ({}, "the messages left by the closed plug-in"))
        ADD_FAILURE() << "the message loop did not get through the closed plug-in's messages";
}

void EditorSession::audioLoop()
{
    // Real time: one block every 512 / 44100 s, on a fixed schedule.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto period = std::chrono::duration<double> ((double) blockSize / sampleRate);
    auto next = std::chrono::steady_clock::now();

    while (running)
    {
        buffer.clear();
        midi.clear();
        instance->processBlock (buffer, midi);
        playHead->advance (blockSize);

        double sum = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                sum += (double) buffer.getSample (c, i) * buffer.getSample (c, i);
        const int n = blockCount.fetch_add (1);
        blockMeanSquares[(size_t) (n % (int) blockMeanSquares.size())] = (float) (sum / (2.0 * blockSize));

        next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
        std::this_thread::sleep_until (next);
    }
}

bool EditorSession::openEditor()
{
    if (editor != nullptr)
        return true;
    if (instance == nullptr || window == nullptr)
        return false;
    editor.reset (instance->createEditorIfNeeded());
    if (editor == nullptr)
        return false;
    window->hold (editor.get());
    // Open once the plug-in's window shows on the screen: no longer the host window's black.
    const auto painted = testwait::pumpUntil (
        [this]
        {
            const auto shot = screenshot();
            if (! shot.isValid())
                return false;
            for (int y = 0; y < shot.getHeight(); y += 7)
                for (int x = 0; x < shot.getWidth(); x += 7)
                    if (shot.getPixelAt (x, y) != juce::Colours::black)
                        return true;
            return false;
        },
        "the editor to show on the screen");
    if (! painted)
        ADD_FAILURE() << painted.message();

    // The editor takes the plug-in's state when the plug-in has finished starting (a second after
    // it was made) or soon after it opens: only then do its controls reach the state. A host sees
    // that moment as the sample browser's root label filling in with the folder's name.
    const auto bound = testwait::pumpUntil (
        [this]
        {
            const auto shot = screenshot();
            const auto topLeft = toScreen (11.0f, 44.0f), bottomRight = toScreen (218.0f, 68.0f);
            const auto area = juce::Rectangle<int> (topLeft, bottomRight).getIntersection (shot.getBounds());
            if (area.isEmpty())
                return false;
            const auto ground = shot.getPixelAt (area.getX() + 1, area.getY() + 1).getPerceivedBrightness();
            int text = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    text += std::abs (shot.getPixelAt (x, y).getPerceivedBrightness() - ground) > 0.25f ? 1 : 0;
            return text >= 4;
        },
        "the editor to take the plug-in's state (the browser's root label to fill in)");
    if (! bound)
        ADD_FAILURE() << bound.message();
    deliverInput();
    return true;
}

void EditorSession::closeEditor()
{
    if (editor == nullptr)
        return;
    if (window != nullptr)
        window->hold (nullptr);
    // No message loop runs here after the deletion: JUCE's VST3 host gives the plug-in view a run
    // loop of its own, and a turn of the loop under way may still hold that run loop's callback.
    editor.reset();
}

void EditorSession::requestSize (int width, int height)
{
    if (editor != nullptr)
        editor->setSize (width, height);
    // The plug-in answers with the size it takes, through the host's window.
    deliverInput();
}

juce::Rectangle<int> EditorSession::windowBounds() const
{
    return editor != nullptr ? editor->getBounds() : juce::Rectangle<int>();
}

//==================================================================================================
const juce::AudioProcessorParameter* EditorSession::find (const juce::String& id) const
{
    for (const auto& expected : getExpectedParameters())
        if (expected.id == id)
            for (auto* p : instance->getParameters())
                if (p->getName (100).trim() == juce::String (expected.name).trim())
                    return p;
    return nullptr;
}

float EditorSession::parameter (const juce::String& id) const
{
    for (const auto& expected : getExpectedParameters())
        if (expected.id == id)
            if (auto* p = find (id))
                return expected.start + p->getValue() * (expected.end - expected.start);
    return std::numeric_limits<float>::quiet_NaN();
}

void EditorSession::setParameter (const juce::String& id, float value)
{
    for (const auto& expected : getExpectedParameters())
        if (expected.id == id)
            if (auto* p = const_cast<juce::AudioProcessorParameter*> (find (id)))
                p->setValueNotifyingHost (expected.toNormalised (value));
}

juce::MemoryBlock EditorSession::state()
{
    return instance != nullptr ? getState (*instance) : juce::MemoryBlock();
}

void EditorSession::restoreState (const juce::MemoryBlock& data)
{
    if (instance != nullptr)
        setState (*instance, data);
}

juce::String EditorSession::restoreStateFile (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.isEmpty())
        return "error: cannot read " + file.getFullPathName();

    const auto hostState = hostStateForFile (pluginKind, data, state());
    const auto problem = whyNothingRestores (extractPluginBlob (pluginKind, hostState));
    restoreState (hostState);
    return problem.isEmpty() ? juce::String ("ok") : "error: " + file.getFileName() + " restores nothing: " + problem;
}

double EditorSession::outputRms() const
{
    const int n = juce::jmin (blockCount.load(), (int) blockMeanSquares.size());
    if (n == 0)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += blockMeanSquares[(size_t) i].load();
    return std::sqrt (sum / n);
}

//==================================================================================================
juce::Point<int> EditorSession::toScreen (float designX, float designY) const
{
    const auto bounds = windowBounds();
    const auto scale = (float) bounds.getWidth() / (float) designWidth;
    return { (int) std::floor (designX * scale + 0.5f * scale), (int) std::floor (designY * scale + 0.5f * scale) };
}

void EditorSession::movePointer (float designX, float designY)
{
    const auto p = toScreen (designX, designY);
    if (auto* d = harnessDisplay())
        XTestFakeMotionEvent (d, -1, p.x, p.y, 0);
    deliverInput();
}

void EditorSession::press (int button)
{
    if (auto* d = harnessDisplay())
        XTestFakeButtonEvent (d, (unsigned int) button, 1, 0);
    deliverInput();
    if (auto* d = harnessDisplay())
        XTestFakeButtonEvent (d, (unsigned int) button, 0, 0);
    deliverInput();
}

void EditorSession::click (float designX, float designY)
{
    // A person's pace: a second click at the same place within the double-click time would be a
    // double click, so it waits until that time has passed since the last one.
    const auto p = toScreen (designX, designY);
    if (p.getDistanceFrom (lastClickAt) <= 4)
        pumpUntilMs (lastClickMs + doubleClickMs);
    movePointer (designX, designY);
    press (1);
    lastClickAt = p;
    lastClickMs = juce::Time::getMillisecondCounterHiRes();
}

void EditorSession::doubleClick (float designX, float designY)
{
    // The four button events go out together: the server stamps them within a millisecond of
    // each other, whatever the machine's load, as a person's quick double click.
    movePointer (designX, designY);
    if (auto* d = harnessDisplay())
        for (int down : { 1, 0, 1, 0 })
            XTestFakeButtonEvent (d, 1, (Bool) down, 0);
    deliverInput();
    lastClickAt = toScreen (designX, designY);
    lastClickMs = juce::Time::getMillisecondCounterHiRes();
}

void EditorSession::pumpUntilMs (double end)
{
    if (! testwait::pumpUntil ([end] { return juce::Time::getMillisecondCounterHiRes() >= end; }, "a person's pause"))
        ADD_FAILURE() << "a pause of under a second did not end";
}

void EditorSession::drag (float fromX, float fromY, float toX, float toY, int steps)
{
    movePointer (fromX, fromY);
    auto* d = harnessDisplay();
    if (d == nullptr)
        return;
    pointerButton (1, true);
    for (int i = 1; i <= steps; ++i)
    {
        const auto t = (float) i / (float) steps;
        const auto p = toScreen (fromX + (toX - fromX) * t, fromY + (toY - fromY) * t);
        XTestFakeMotionEvent (d, -1, p.x, p.y, 0);
        deliverInput();
    }
    pointerButton (1, false);
}

void EditorSession::tap (int button, int gapMs)
{
    if (auto* d = harnessDisplay())
    {
        XTestFakeButtonEvent (d, (unsigned int) button, 1, 0);
        XTestFakeButtonEvent (d, (unsigned int) button, 0, (unsigned long) gapMs);
    }
    deliverInput();
}

void EditorSession::pointerButton (int button, bool down)
{
    if (auto* d = harnessDisplay())
        XTestFakeButtonEvent (d, (unsigned int) button, down ? 1 : 0, 0);
    deliverInput();
}

void EditorSession::pressKey (const char* keySymbol)
{
    if (auto* d = harnessDisplay())
    {
        const auto code = XKeysymToKeycode (d, XStringToKeysym (keySymbol));
        XTestFakeKeyEvent (d, code, 1, 0);
        deliverInput();
        XTestFakeKeyEvent (d, code, 0, 0);
        deliverInput();
    }
}

void EditorSession::holdKey (const char* keySymbol, bool down)
{
    if (auto* d = harnessDisplay())
        XTestFakeKeyEvent (d, XKeysymToKeycode (d, XStringToKeysym (keySymbol)), down ? 1 : 0, 0);
    deliverInput();
}

juce::Image EditorSession::screenshot()
{
    pump (150);
    auto* d = harnessDisplay();
    if (d == nullptr)
        return {};
    // The part of the window on the screen (a window larger than the screen is cut).
    const auto bounds =
        windowBounds().getIntersection ({ 0, 0, DisplayWidth (d, DefaultScreen (d)), DisplayHeight (d, DefaultScreen (d)) });
    if (bounds.isEmpty())
        return {};

    auto* xi = XGetImage (d, DefaultRootWindow (d), 0, 0, (unsigned) bounds.getWidth(), (unsigned) bounds.getHeight(), AllPlanes, ZPixmap);
    if (xi == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), false);
    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        auto channel = [] (unsigned long value, unsigned long mask)
        {
            if (mask == 0)
                return (juce::uint8) 0;
            int shift = 0;
            while (((mask >> shift) & 1) == 0)
                ++shift;
            const auto max = mask >> shift;
            return (juce::uint8) (((value & mask) >> shift) * 255 / max);
        };
        for (int y = 0; y < bounds.getHeight(); ++y)
            for (int x = 0; x < bounds.getWidth(); ++x)
            {
                const auto v = XGetPixel (xi, x, y);
                pixels.setPixelColour (x, y,
                                       juce::Colour (channel (v, xi->red_mask), channel (v, xi->green_mask), channel (v, xi->blue_mask)));
            }
    }
    XDestroyImage (xi);
    return image;
}

juce::Colour EditorSession::probe (float designX, float designY)
{
    const auto image = screenshot();
    const auto p = toScreen (designX, designY);
    return image.isValid() ? image.getPixelAt (p.x, p.y) : juce::Colour();
}

juce::String EditorSession::readText (juce::Rectangle<float> designArea, bool turnedUp)
{
    const auto image = screenshot();
    const auto scale = (float) windowBounds().getWidth() / (float) designWidth;
    const auto area = (designArea * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
    if (area.isEmpty())
        return {};

    auto crop = image.getClippedImage (area).convertedToFormat (juce::Image::RGB);
    if (turnedUp)
    {
        // A quarter turn clockwise: the crop's left column becomes the top row.
        juce::Image upright (juce::Image::RGB, crop.getHeight(), crop.getWidth(), false);
        for (int y = 0; y < crop.getHeight(); ++y)
            for (int x = 0; x < crop.getWidth(); ++x)
                upright.setPixelAt (crop.getHeight() - 1 - y, x, crop.getPixelAt (x, y));
        crop = upright;
    }
    auto big = crop.rescaled (crop.getWidth() * 3, crop.getHeight() * 3, juce::Graphics::highResamplingQuality);
    for (int y = 0; y < big.getHeight(); ++y)
        for (int x = 0; x < big.getWidth(); ++x)
        {
            const auto level = (juce::uint8) (255 - big.getPixelAt (x, y).getPerceivedBrightness() * 255.0f);
            big.setPixelAt (x, y, juce::Colour (level, level, level));
        }

    const auto file = juce::File::createTempFile (".png");
    {
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (big, out);
    }
    // One thread: on a loaded machine tesseract's own threads make it many times slower.
    ::setenv ("OMP_THREAD_LIMIT", "1", 1);
    juce::ChildProcess tesseract;
    juce::String text;
    if (tesseract.start (juce::StringArray { "tesseract", file.getFullPathName(), "stdout", "--psm", "6" }, juce::ChildProcess::wantStdOut))
        text = tesseract.readAllProcessOutput();
    file.deleteFile();
    return text.trim();
}

//==================================================================================================
int runGuiSession (const juce::File& pluginFile)
{
    if (! EditorSession::prepareDisplay())
    {
        std::fprintf (stderr, "gui: no X display (set DISPLAY)\n");
        return 1;
    }

    PluginLoader loader;
    EditorSession session (loader, pluginFile, true);
    if (session.error().isNotEmpty())
    {
        std::fprintf (stderr, "gui: %s\n", session.error().toRawUTF8());
        return 1;
    }

    auto reply = [] (const juce::String& s)
    {
        std::printf ("%s\n", s.toRawUTF8());
        std::fflush (stdout);
    };
    auto fileNamed = [] (const juce::String& word) { return juce::File::getCurrentWorkingDirectory().getChildFile (word.unquoted()); };

    // One command; false for "quit".
    auto carryOut = [&] (const juce::String& command)
    {
        const auto words = juce::StringArray::fromTokens (command, " ", "\"");
        const auto& verb = words[0];

        if (verb == "resize" && words.size() == 3)
            session.requestSize (words[1].getIntValue(), words[2].getIntValue());
        else if (verb == "size?")
            reply (juce::String (session.windowBounds().getWidth()) + " " + juce::String (session.windowBounds().getHeight()));
        else if (verb == "param?" && words.size() == 2)
            reply (juce::String (session.parameter (words[1])));
        else if (verb == "param" && words.size() == 3)
            session.setParameter (words[1], words[2].getFloatValue());
        else if (verb == "saveState" && words.size() == 2)
        {
            const auto data = session.state();
            reply (fileNamed (words[1]).replaceWithData (data.getData(), data.getSize()) ? "ok" : "cannot write");
        }
        else if (verb == "loadState" && words.size() == 2)
            reply (session.restoreStateFile (fileNamed (words[1])));
        else if (verb == "rms?")
            reply (juce::String (session.outputRms(), 6));
        else if (verb == "close")
            session.closeEditor();
        else if (verb == "reopen")
            reply (session.reopenEditor() ? "ok" : "no editor");
        else if (verb == "quit")
            return false;
        else if (verb.isNotEmpty())
            reply ("commands: resize W H, size?, param? ID, param ID V, saveState F, loadState F, rms?, close, reopen, quit");
        return true;
    };

    // stdin is read on a thread of its own, one line at a time: the next line only once the last
    // one is done. Each is carried out on the message thread between turns of its loop, never
    // inside one: "close" deletes the editor, and a turn under way may still hold callbacks of the
    // run loop JUCE's VST3 host gave that editor's view. The reader shares only this, which it
    // holds itself: after "quit" it may still sit in a read of stdin until the process ends.
    struct Lines
    {
        std::mutex lock;
        juce::String pending;
        bool hasLine = false, ended = false;
        std::atomic<bool> quit { false };
        juce::WaitableEvent done;
    };
    auto lines = std::make_shared<Lines>();

    std::thread (
        [lines]
        {
            std::string line;
            while (! lines->quit && std::getline (std::cin, line))
            {
                {
                    const std::lock_guard<std::mutex> lock (lines->lock);
                    lines->pending = juce::String (line);
                    lines->hasLine = true;
                }
                lines->done.wait (-1);
            }
            const std::lock_guard<std::mutex> lock (lines->lock);
            lines->ended = true;
        })
        .detach();

    while (! lines->quit)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        juce::String command;
        bool take = false, ended = false;
        {
            const std::lock_guard<std::mutex> lock (lines->lock);
            std::swap (take, lines->hasLine);
            command = lines->pending;
            ended = lines->ended;
        }

        if (take)
        {
            if (! carryOut (command))
                lines->quit = true;
            lines->done.signal();
        }
        else if (ended)
        {
            lines->quit = true;
        }
    }
    return 0;
}

} // namespace zhost

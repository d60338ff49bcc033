#pragma once

// A window of a test on the X server that scripts/test.sh starts: the unit-test program creates
// the window-manager atoms (tests/WindowManagerAtoms.h) before JUCE first opens the display, on a
// connection kept open for the whole run (the server drops its atoms when its last client leaves).
// libX11 is loaded at run time, as JUCE loads it. ShownWindow puts a component in such a window;
// ChildChecks counts the failed checks of a case's shown half, which runs in a child process.

#if JUCE_LINUX || defined(__linux__)
#include <dlfcn.h>
#endif

#include "tests/WindowManagerAtoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace desktop_atoms
{
/** Creates the atoms when DISPLAY names a server; whether a window may go on the desktop. */
inline bool prepare()
{
#if JUCE_LINUX || defined(__linux__)
    if (std::getenv ("DISPLAY") == nullptr)
        return false;
    auto* lib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (lib == nullptr)
        return false;
    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using Sync = int (*) (void*, int);
    // Xlib's own error handler ends the process on any error; JUCE installs its own only in a
    // standalone application, so a program that is not one sets one, as a plug-in host does: an
    // error on a window already gone (a request JUCE made just before the server destroyed it)
    // is printed and the run goes on.
    struct ErrorEvent
    {
        int type;
        void* display;
        unsigned long resourceid, serial;
        unsigned char error_code, request_code, minor_code;
    };
    using ErrorHandler = int (*) (void*, ErrorEvent*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
    if (auto setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (lib, "XSetErrorHandler")))
        setErrorHandler (
            [] (void*, ErrorEvent* e)
            {
                std::fprintf (stderr, "X error %d of request %d on resource 0x%lx, passed over\n", (int) e->error_code,
                              (int) e->request_code, e->resourceid);
                return 0;
            });
    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (lib, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (lib, "XInternAtom"));
    auto sync = reinterpret_cast<Sync> (dlsym (lib, "XSync"));
    if (openDisplay == nullptr || internAtom == nullptr || sync == nullptr)
        return false;
    static void* const display = openDisplay (nullptr);
    if (display == nullptr)
        return false;
    for (auto* name : window_manager_atoms::names)
        internAtom (display, name, 0);
    sync (display, 0);
    return true;
#else
    return false;
#endif
}

/** Set by the test program's main: whether tests may put windows on the desktop. */
inline bool& available()
{
    static bool flag = false;
    return flag;
}

/** A top-level window on the test's X server, holding `content` 10 pixels in from its corner, so
    that what it holds is showing; it leaves the desktop when it goes. */
struct ShownWindow
{
    explicit ShownWindow (juce::Component& content)
    {
        window.setBounds (0, 0, content.getWidth() + 20, content.getHeight() + 20);
        window.addAndMakeVisible (content);
        content.setTopLeftPosition (10, 10);
        window.addToDesktop (0);
        window.setVisible (true);
    }
    ~ShownWindow() { window.removeFromDesktop(); }

    juce::Component window;
};

/** The checks of a case's shown half, which runs in a child process (a death test) where the
    parent's expectations do not reach: each failed check is written to stderr and counted, and the
    count is what the child exits with. */
struct ChildChecks
{
    void operator() (bool ok, const char* what)
    {
        if (! ok)
        {
            std::cerr << "failed: " << what << "\n";
            ++failures;
        }
    }

    int failures = 0;
};
}

#pragma once

// A window of a test on the X server that scripts/test.sh starts: that server runs no window
// manager, so the window-manager atoms JUCE looks up (only if they exist) are missing, and a
// window put on the desktop then fails with an X error. The test program creates them before JUCE
// first opens the display, on a connection kept open for the whole run (the server drops its atoms
// when its last client leaves). libX11 is loaded at run time, as JUCE loads it.

#if JUCE_LINUX || defined (__linux__)
 #include <dlfcn.h>
#endif

#include <cstdlib>

namespace desktop_atoms
{
    /** Creates the atoms when DISPLAY names a server; whether a window may go on the desktop. */
    inline bool prepare()
    {
       #if JUCE_LINUX || defined (__linux__)
        if (std::getenv ("DISPLAY") == nullptr)
            return false;
        auto* lib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        if (lib == nullptr)
            return false;
        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        using Sync = int (*) (void*, int);
        auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (lib, "XOpenDisplay"));
        auto internAtom = reinterpret_cast<InternAtom> (dlsym (lib, "XInternAtom"));
        auto sync = reinterpret_cast<Sync> (dlsym (lib, "XSync"));
        if (openDisplay == nullptr || internAtom == nullptr || sync == nullptr)
            return false;
        static void* const display = openDisplay (nullptr);
        if (display == nullptr)
            return false;
        static const char* const names[] = {
            "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
            "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE",
            "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN",
            "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN",
            "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE", "_NET_FRAME_EXTENTS", "_NET_WORKAREA",
            "_XEMBED", "_XEMBED_INFO"
        };
        for (auto* name : names)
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
}

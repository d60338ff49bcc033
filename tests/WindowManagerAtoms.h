#pragma once

// The window-manager atoms JUCE looks up, only if they exist, when it first opens an X display.
// The test server runs no window manager, so a test program creates them first (the unit tests
// and the host-level program alike); without them a window put on the desktop fails.

namespace window_manager_atoms
{
inline const char* const names[] = { "WM_PROTOCOLS",
                                     "WM_TAKE_FOCUS",
                                     "WM_DELETE_WINDOW",
                                     "_NET_WM_PING",
                                     "WM_CHANGE_STATE",
                                     "WM_STATE",
                                     "_NET_WM_WINDOW_TYPE",
                                     "_NET_WM_WINDOW_TYPE_NORMAL",
                                     "_NET_WM_WINDOW_TYPE_COMBO",
                                     "_NET_WM_STATE",
                                     "_NET_WM_STATE_HIDDEN",
                                     "_NET_WM_STATE_SKIP_TASKBAR",
                                     "_NET_WM_STATE_ABOVE",
                                     "_NET_WM_STATE_FULLSCREEN",
                                     "_MOTIF_WM_HINTS",
                                     "_NET_WM_ALLOWED_ACTIONS",
                                     "_NET_WM_ACTION_RESIZE",
                                     "_NET_WM_ACTION_FULLSCREEN",
                                     "_NET_WM_ACTION_MINIMIZE",
                                     "_NET_WM_ACTION_CLOSE",
                                     "_NET_FRAME_EXTENTS",
                                     "_NET_WORKAREA",
                                     "_XEMBED",
                                     "_XEMBED_INFO" };
}

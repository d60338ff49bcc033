#pragma once

// What a state restore does to a pointer gesture in progress: the restore wins, and the gesture
// ends without writing. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

/** Kept as a hidden child of the editor. When a restore arrives while a mouse button pressed
    inside the editor is still held (a marker or a fader being dragged, steps being painted), the
    guard turns modal until every button is up: JUCE hands no further drag to the pressed
    component, so the held gesture writes nothing more. A drag-and-drop under way (a slice carried
    onto a slot) is refused where it drops instead. */
class RestoreGestureGuard : public juce::Component, private juce::Timer
{
public:
    RestoreGestureGuard();
    ~RestoreGestureGuard() override;

    /** Ends the gestures held inside `area` (the editor), if any; `dragAndDropActive` says
        whether a drag-and-drop started in it is under way. */
    void restoreArrived (juce::Component& area, bool dragAndDropActive);

    /** A new drag-and-drop started: it was begun on the restored state. */
    void dragStarted() noexcept { refuseDrop = false; }

    /** Whether the drag-and-drop ending now began before the last restore. */
    bool refusesDrop() const noexcept { return refuseDrop; }

    void inputAttemptWhenModal() override {}

private:
    /** Whether a mouse button that was pressed on `area` or inside it is held now. */
    static bool gestureHeldIn (juce::Component& area);
    void timerCallback() override;

    bool refuseDrop = false;
};

#include "gui/editor/RestoreGestureGuard.h"

RestoreGestureGuard::RestoreGestureGuard()
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
}

RestoreGestureGuard::~RestoreGestureGuard()
{
    stopTimer();
    if (isCurrentlyModal (false))
        exitModalState (0);
}

bool RestoreGestureGuard::gestureHeldIn (juce::Component& area)
{
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging())
            if (auto* pressed = source.getComponentUnderMouse())
                if (pressed == &area || area.isParentOf (pressed))
                    return true;
    return false;
}

void RestoreGestureGuard::restoreArrived (juce::Component& area, bool dragAndDropActive)
{
    // A drag-and-drop writes only where it drops: refused there, it goes on to its end as it
    // looks, and writes nothing.
    if (dragAndDropActive)
    {
        refuseDrop = true;
        return;
    }

    if (! gestureHeldIn (area) || isCurrentlyModal (false))
        return;

    // Modal, JUCE delivers no drag to any other component; the release still reaches the pressed
    // one, whose handlers only end their gesture. A zero-size child is never seen.
    setBounds ({});
    enterModalState (false);
    startTimer (10);
}

void RestoreGestureGuard::timerCallback()
{
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging())
            return;

    stopTimer();
    exitModalState (0);
    setVisible (false);
}

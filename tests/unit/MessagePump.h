#pragma once

// Running the message loop in a test: for a while, or until a condition holds, with the shared
// deadline of tests/support/TestWaits.h that only a fault reaches.

#include "tests/support/TestWaits.h"

#include <juce_events/juce_events.h>

namespace message_pump
{
inline void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** Runs the loop until `done` holds or the shared deadline passes; returns whether it held. */
template <typename Predicate>
bool pumpUntil (Predicate done)
{
    return (bool) testwait::pumpUntil (done, "the condition");
}
}

#pragma once

// Running the message loop in a test: for a while, or until a condition holds (with a deadline
// that only a fault reaches).

#include <juce_events/juce_events.h>

namespace message_pump
{
    inline void pump (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    /** Runs the loop until `done` holds or `ms` have passed; returns whether it held. */
    template <typename Predicate>
    bool pumpUntil (Predicate done, int ms = 3000)
    {
        for (int waited = 0; ! done() && waited < ms; waited += 10)
            pump (10);
        return done();
    }
}

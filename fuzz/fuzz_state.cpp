// libFuzzer target: arbitrary bytes as a stored plug-in state. One processor for the whole run;
// after each input it must still render a block and save its state.

#include "FuzzRig.h"

#include <cstdint>

namespace
{
FuzzRig& rig()
{
    static FuzzRig instance (48000.0, 256, "");
    return instance;
}
}

// libFuzzer's entry, which it declares itself.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& r = rig();
    auto& p = *r.processor;

    p.setStateInformation (data, (int) size);
    // Restore jobs that the plug-in's timers finish.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    r.renderFiniteBlock();

    juce::MemoryBlock saved;
    p.getStateInformation (saved);

    if (saved.isEmpty())
        std::abort();

    return 0;
}

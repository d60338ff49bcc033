#pragma once

/** What the data models ask of the plug-in that owns them, without knowing its class: the host
    parameters' current values and the processor's pattern-switch job. The processor implements
    it (core/ProcessorModelLinks.cpp). A model without an owner (a test's) reads the fallbacks and
    switches nothing. */
class ModelOwner
{
public:
    virtual ~ModelOwner() = default;

    /** The current real value of host parameter `id`, or `fallback` when no parameter has it.
        Message thread. */
    virtual float hostParameterValue (const char* id, float fallback) const = 0;

    /** Whether pattern switches are held back (the start-up and restore hold). Any thread, the
        audio thread included: one atomic read. */
    virtual bool isPatternSwitchSuspended() const noexcept = 0;

    /** Starts, or restarts, the pattern-switch job `delayMs` from now. Message thread. */
    virtual void startPatternSwitchJob (int delayMs) = 0;

    /** Whether the pattern-switch job waits to run. Message thread. */
    virtual bool isPatternSwitchJobPending() const = 0;
};

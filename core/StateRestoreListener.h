#pragma once

/** What the open editor learns of a state restore: called on the thread that restored (the message
    thread, or one that holds its lock) right after the tree's children were replaced, before the
    restore returns, so that no user event can reach a panel still bound to the replaced ones. */
class StateRestoreListener
{
public:
    virtual ~StateRestoreListener() = default;
    virtual void stateWasRestored() = 0;
};

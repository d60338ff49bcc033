#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Common base of the data models that mirror the state tree into the real-time block. */
class ZvDataModelBase : public juce::ValueTree::Listener
{
public:
    explicit ZvDataModelBase (juce::UndoManager* undo = nullptr) : undoManager (undo) {}
    ~ZvDataModelBase() override = default;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override {}

    /** Decodes an identifier and its new real value into the model's records. */
    virtual void hostParameterChanged (const juce::String& /*id*/, float /*value*/) {}

    virtual void modelHook1() {}
    virtual void modelHook2() {}

    struct ChangeRecord
    {
        int values[5] {};
        bool flag = false;
    };

    ChangeRecord changeRecord1, changeRecord2;
    juce::StringArray names;
    juce::CriticalSection modelLock;
    bool changed = false;
    juce::UndoManager* undoManager = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE (ZvDataModelBase)
};

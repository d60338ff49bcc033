#pragma once

#include "core/ParameterTable.h"
#include "model/StateKeys.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Owns the host parameters and the state objects of the plug-in: the parameter table, the
    tree state that publishes the 95 parameters, its undo manager and the state tree root.
    Gives the rest of the system access to the parameters by table index. */
class ZvParamBase : public juce::MultiTimer, public juce::AudioProcessorValueTreeState::Listener, public juce::ValueTree::Listener
{
public:
    explicit ZvParamBase (juce::AudioProcessor& owner);
    ~ZvParamBase() override = default;

    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** Sets parameter `index` (0..94) from a real value, notifying the host and the listeners.
        Message thread. */
    void setParameterValue (int index, float value);

    /** The current real value of parameter `index` (0..94); any thread. */
    float getParameterValue (int index) const;

    /** Fills parameterIdList, registers the parameter listener, hands each default to
        parameterChanged and builds the default state tree. */
    void buildDefaultState();

    static double versionToNumber (const juce::String& text);

    void timerCallback (int) override {}
    void parameterChanged (const juce::String&, float) override {}

    ParameterTable parameterTable;
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState treeState;
    juce::ValueTree stateRoot;
    juce::Value auxValue1, auxValue2;
    bool auxFlag1 = false;
    juce::StringArray parameterIdList;
    juce::Random random1 { 1 }, random2;
    bool auxFlag2 = false;
    std::vector<int> auxList;
    juce::Value auxValue3;
    const juce::String stateRootTag { StateKeys::HostState::tag };
    juce::CriticalSection paramLock;

private:
    std::array<std::atomic<float>*, ParameterTable::numParameters> rawValues {};
    std::array<juce::RangedAudioParameter*, ParameterTable::numParameters> parameters {};

    JUCE_DECLARE_NON_COPYABLE (ZvParamBase)
};

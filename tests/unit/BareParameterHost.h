#pragma once

// A bare processor that owns a parameter base, as the plug-in's processor does: the 95 host
// parameters and the state root without any of the audio side. The parameter changes it is told
// of are kept.

#include "core/ZvParamBase.h"

#include <utility>
#include <vector>

class BareParameterHost : public juce::AudioProcessor, public ZvParamBase
{
public:
    BareParameterHost() : ZvParamBase (static_cast<juce::AudioProcessor&> (*this)) {}

    void parameterChanged (const juce::String& id, float value) override { changes.push_back ({ id, value }); }

    const juce::String getName() const override { return "BareParameterHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    std::vector<std::pair<juce::String, float>> changes;
};

#include "core/Zelmo2AudioProcessor.h"

void Zelmo2AudioProcessor::timerCallback (int timerId)
{
    stopTimer (timerId);

    switch (timerId)
    {
        case 7:
        case 8:
            publishSampleSlots();
            break;
        case 10:
            patternSwitchSuspended = false;
            break;
        case 11:
            stateReady = true;
            break;
        default:
            break;
    }
}

void Zelmo2AudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    masterData.hostParameterChanged (parameterID, newValue);
}

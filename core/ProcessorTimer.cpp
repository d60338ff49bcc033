#include "core/Zelmo2AudioProcessor.h"

// Deferred work of the processor, on the message thread. Starting timer N runs job N once after
// its interval (the job stops its own timer); restarting a pending job restarts its interval, so
// repeated requests within the interval run the job once. Jobs 4 and 12 repeat for the
// processor's life, job 13 until it has seen an editor.
void Zelmo2AudioProcessor::timerCallback (int timerId)
{
    switch (timerId)
    {
        case 2: // after a restore: the units' samples, then every pattern's step data
        {
            stopTimer (2);
            const auto reloading = reloadUnitSamples();
            modelLoadAllStepData();

            // The reload's installation clears the mute once the samples are read, whatever it
            // could or could not read; without a rate there is nothing to read, and the output
            // must not stay silent. Rebuilt slot views must reach the engines.
            if (! reloading)
                restoreMute = false;
            if (sampleSlotsChanged.load() && ! isTimerRunning (7) && ! isTimerRunning (8))
                startTimer (8, 300);

            // The editor followed the restore itself; now it shows the reloaded samples too.
            postCommandToEditor (4000);
            break;
        }

        case 4:
            if (modelTakeModulationChanged())
                flipModRefreshValue();
            break;

        case 5:
            stopTimer (5);
            flipModRefreshValue();
            startTimer (4, 100);
            break;

        case 6:
            stopTimer (6);
            postCommandToEditor (2000);
            break;

        case 7:
            stopTimer (7);
            publishSampleSlots();
            break;

        case 8:
            // The fallback after a reload: only if the slots still wait for their publication
            // (job 7 or a publication the audio thread asked for may have made it already).
            stopTimer (8);
            if (sampleSlotsChanged.load())
                publishSampleSlots();
            break;

        case 9:
            stopTimer (9);
            modelSwitchStepPattern();
            break;

        case 10:
            stopTimer (10);
            patternSwitchSuspended = false;
            modelSwitchToSelectedStepPattern();
            break;

        case 11:
            stopTimer (11);
            postCommandToEditor (4000);
            stateReady = true;
            ensureRequestPolling();
            break;

        case requestPollTimerId:
            pollTimerRequests();
            break;

        case 13:
            if (getActiveEditor() != nullptr)
            {
                stopTimer (13);
                postCommandToEditor (6000);
            }
            break;

        default:
            stopTimer (timerId);
            break;
    }
}

void Zelmo2AudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    masterData.hostParameterChanged (parameterID, newValue);
}

//==================================================================================================
// Requests from any thread. Starting a juce::MultiTimer allocates and takes a lock, which the
// audio thread must not do: there the request is a flag that the message thread turns into the
// timer start at its next poll (every 5 ms). Job 9 requests from host automation take
// MasterData's relay, which works the same way.
static bool isOnLockedMessageThread() noexcept
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->currentThreadHasLockedMessageManager();
}

void Zelmo2AudioProcessor::requestSlotPublish() noexcept
{
    if (isOnLockedMessageThread())
    {
        if (! isTimerRunning (7))
            startTimer (7, 10);
    }
    else
    {
        slotPublishRequested = true;
    }
}

void Zelmo2AudioProcessor::pollTimerRequests()
{
    // Started only when not pending already: a host calling more often than every 10 ms would
    // otherwise keep pushing the publication back.
    if (slotPublishRequested.exchange (false) && ! isTimerRunning (7))
        startTimer (7, 10);

    // A restore a host thread left, and tree changes made off the message thread, are taken in
    // here at the latest.
    applyQueuedRestore();
    refreshStateSnapshot();
}

void Zelmo2AudioProcessor::ensureRequestPolling()
{
    if (! isTimerRunning (requestPollTimerId))
        startTimer (requestPollTimerId, requestPollIntervalMs);
}

void Zelmo2AudioProcessor::flipModRefreshValue()
{
    const auto current = modRefreshValue.toString().getIntValue();
    modRefreshValue = 1 - current;
}

void Zelmo2AudioProcessor::postCommandToEditor (int commandId)
{
    if (auto* editor = getActiveEditor())
        editor->postCommandMessage (commandId);
}

#include "core/Zelmo2AudioProcessor.h"

#include "core/EditorCommands.h"

// Deferred work of the processor, on the message thread. Starting timer N runs job N once after
// its interval (the job stops its own timer); restarting a pending job restarts its interval, so
// repeated requests within the interval run the job once. Jobs 4 and 12 repeat for the
// processor's life, job 13 until it has seen an editor.
void Zelmo2AudioProcessor::timerCallback (int timerId)
{
    switch (timerId)
    {
        case reloadAfterRestoreJob: // after a restore: the units' samples, then every pattern's step data
        {
            stopTimer (reloadAfterRestoreJob);
            const auto reloading = reloadUnitSamples();
            modelLoadAllStepData();

            // The reload's installation clears the mute once the samples are read, whatever it
            // could or could not read; without a rate there is nothing to read, and the output
            // must not stay silent. Rebuilt slot views must reach the engines.
            if (! reloading)
                restoreMute = false;
            if (sampleSlotsChanged.load() && ! isTimerRunning (publishSlotsJob) && ! isTimerRunning (publishFallbackJob))
                startTimer (publishFallbackJob, 300);

            // The editor followed the restore itself; now it shows the reloaded samples too.
            postCommandToEditor (EditorCommands::stateReplaced);
            break;
        }

        case modulationPollJob:
            if (modelTakeModulationChanged())
                flipModRefreshValue();
            break;

        case modulationStartJob:
            stopTimer (modulationStartJob);
            flipModRefreshValue();
            startTimer (modulationPollJob, 100);
            break;

        case gridCopiedJob:
            stopTimer (gridCopiedJob);
            postCommandToEditor (EditorCommands::gridPatternCopied);
            break;

        case publishSlotsJob:
            stopTimer (publishSlotsJob);
            publishSampleSlots();
            break;

        case publishFallbackJob:
            // The fallback after a reload: only if the slots still wait for their publication
            // (job 7 or a publication the audio thread asked for may have made it already).
            stopTimer (publishFallbackJob);
            if (sampleSlotsChanged.load())
                publishSampleSlots();
            break;

        case patternSwitchJob:
            stopTimer (patternSwitchJob);
            modelSwitchStepPattern();
            break;

        case holdEndJob:
            stopTimer (holdEndJob);
            patternSwitchSuspended = false;
            modelSwitchToSelectedStepPattern();
            break;

        case stateReadyJob:
            stopTimer (stateReadyJob);
            postCommandToEditor (EditorCommands::stateReplaced);
            stateReady = true;
            ensureRequestPolling();
            break;

        case requestPollJob: pollTimerRequests(); break;

        case editorSeenJob:
            if (getActiveEditor() != nullptr)
            {
                stopTimer (editorSeenJob);
                postCommandToEditor (EditorCommands::editorSeen);
            }
            break;

        default: stopTimer (timerId); break;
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
        if (! isTimerRunning (publishSlotsJob))
            startTimer (publishSlotsJob, 10);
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
    if (slotPublishRequested.exchange (false) && ! isTimerRunning (publishSlotsJob))
        startTimer (publishSlotsJob, 10);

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

/*
 * Turns pairs of identifier and value, from the host or from edits of the state tree, into writes
 * on flat records. Both routes meet in the decode overload that takes a Destination: it drops what
 * that destination may not receive and hands the rest on by the first character, mostly to one
 * decodeSection method each. Where a change needs text or step data from the tree, or a timer, the
 * decoder only marks what changed and asks the relay, whose targets the constructor sets up.
 * referToState has to bind the tree before those jobs run, because they read from it.
 */
#include "model/MasterData.h"

#include "model/StateKeys.h"
#include "model/TreeRead.h"

// The host-parameter decoder. It classifies an identifier by single characters at fixed
// positions (positions beyond the identifier read as '\0'), uses every index derived from a
// letter or number only inside its range, and writes one field per call with a plain store.

MasterData::MasterData (ModelOwner* modelOwner, juce::UndoManager* undo)
    : ZvDataModelBase (undo), gridData (undo, &masterValue), owner (modelOwner)
{
    initSendFxRecords (gridSendFx, numPatterns);

    // Each target pairs a timer start with its delay in milliseconds. Decoders keep only the
    // handle and pass it to relay.request; the relay calls the target later on the message thread,
    // where a timer may be started.
    fxOrderHandle = relay.addTarget ([this] (int ms) { startTimer (effectOrderJob, ms); }, 10);
    rereadHandle = relay.addTarget ([this] (int ms) { stepData.stepSampler.startTimer (ms); }, 50);
    switchHandle = relay.addTarget ([this] (int ms) { startPatternSwitchTimer (ms); }, 5);
    gridJob0Handle = relay.addTarget ([this] (int ms) { gridData.startTimer (GridSeqData::noteBlocksJob, ms); }, 5);
    // gridData asks the same relay for its own job, so its target has to be added first to give a
    // handle.
    gridData.setTimerRelay (&relay, gridJob0Handle);
    relay.onPoll = [this] { afterRelayPoll(); };
}

MasterData::~MasterData()
{
    // The relay goes first: its hook and its targets capture this, and a poll during the teardown
    // could start one of the timers that are stopped below.
    relay.stopPolling();
    relay.onPoll = nullptr;

    if (listenedRoot.isValid())
        listenedRoot.removeListener (this);

    // Resetting takes the property out of the tree, which tells the tree's listeners. This object
    // has left the list by now, so the change does not come back into its decoder.
    if (masterValue.getValueTree().isValid())
        masterValue.resetToDefault();

    stopTimer (gridTrackSelectionJob);
    stopTimer (effectOrderJob);
    stopTimer (stepPatternRereadJob);
}

// May be called again with another root: the old tree is released before the new one is bound, so
// edits of the old tree no longer reach the records.
void MasterData::referToState (juce::ValueTree root)
{
    if (listenedRoot.isValid())
        listenedRoot.removeListener (this);

    // masterValue is also the block's way to the root: stepModeTree, destinationOf and the grid
    // readers get the tree from masterValue.getValueTree().
    masterValue.referTo (root, StateKeys::Node::root, nullptr);
    // JUCE keeps a listener with the ValueTree object it was added to, not with the shared data
    // behind it. The member copy therefore has to live as long as the listening; a local copy
    // would end it on return.
    listenedRoot = root;
    listenedRoot.addListener (this);
    stepData.stepSampler.rootReference.referTo (root, StateKeys::Node::root, nullptr);
    // Polling starts last, since the jobs it sets off read the tree bound above.
    relay.startPolling();
}

//==================================================================================================
void MasterData::hostParameterChanged (const juce::String& id, float value)
{
    // The thread test is a compare with the caller's own id: no lock on the audio thread.
    if (parameterSyncSuspended.load() || ownParameterWriter.load() == juce::Thread::getCurrentThreadId())
        return;

    decode (PropertyId (id), value);
}

// Host parameters name no pattern, so they edit the selected ones. The other members of
// Destination keep their defaults, which let the shared settings through.
void MasterData::decode (const PropertyId& id, float value) noexcept
{
    Destination current;
    current.stepPattern = stepData.getCurrentPattern();
    // The grid pattern is clamped here, so -1 becomes 0 and 32 becomes 31. The step pattern is
    // passed on as it is, and the branches that index with it test it through isValidPattern.
    current.gridPattern = juce::jlimit (0, numPatterns - 1, gridData.currentPattern);
    decode (id, value, current);
}

void MasterData::decode (const PropertyId& id, float value, const Destination& destination) noexcept
{
    // A number no record can hold (NaN or an infinity, from a damaged state or a host) changes
    // nothing, as a key the state does not hold.
    if (id.isTruncated() || ! TreeRead::isUsable (value))
        return;

    // A stored pattern node holds a step pattern's own keys, nothing else.
    if (destination.storedPattern && id[0] != 'B' && id[0] != 'J')
        return;

    // Such a destination belongs to a node whose property names are no identifiers, as with the
    // grid's note blocks.
    if (! destination.sharedSettings && ! destination.storedPattern)
        return;

    // Sections that get no destination hold settings shared by all patterns. A stored pattern node
    // cannot reach them, because only B and J pass the tests above for it.
    switch (id[0])
    {
        case 'A': decodeSectionA (id, value, destination.gridPattern); break;
        case 'B': decodeSectionB (id, value, destination); break;
        case 'F': decodeSectionF (id, value); break;
        case 'G': decodeSectionG (id, value); break;

        case 'H': gridMasterChain.setField (id[2], id[4], value); break;

        case 'I': stepData.masterChain.setField (id[2], id[4], value); break;

        case 'J':
        {
            // The unit letter is clamped, not rejected, so the index is in range whatever the
            // identifier holds: 'A' gives 0, and a letter past the last unit gives the last unit.
            const int unit = juce::jlimit (0, StepModeData::numUnits - 1, id[2] - 'A');
            const int p = destination.stepPattern;

            // A stored pattern node carries the volume of unit A alone; the other units' volumes
            // are not taken from it.
            if (destination.storedPattern && unit != 0)
                break;

            // A destination without a step pattern has -1 here and writes nothing.
            if (StepSamplerData::isValidPattern (p))
                stepData.stepSampler.record (unit, p).trackVolume = value;
            break;
        }

        case 'W': decodeSectionW (id, value); break;
        case 'X': decodeSectionX (id, value); break;
        case 'Y': gridData.decode (id, value, destination.gridPattern, destination.sharedSettings); break;

        case 'Z':
            if (id[2] == 'd')
                masterVolume.store (value);
            break;

        default: break;
    }
}

//==================================================================================================
void MasterData::decodeSectionA (const PropertyId& id, float value, int gridPattern) noexcept
{
    // 'A' gives track 0 and 'P' track 15. An identifier that is too short reads '\0' here, which
    // gives -65 and fails the range test.
    const int t = id[2] - 'A';

    if (t < 0 || t >= numGridTracks)
        return;

    auto& track = gridTracks[t];
    const auto f = id[4];

    // Fields a to d belong to one grid pattern; the others to the track.
    if (f >= 'a' && f <= 'd' && (gridPattern < 0 || gridPattern >= numPatterns))
        return;

    // The clamp only keeps the reference valid. For a track field the pattern may be -1, which
    // binds pattern 0, but the cases below that use the reference are a to d, and those have
    // passed the range test.
    auto& pattern = gridData.patterns[juce::jlimit (0, numPatterns - 1, gridPattern)];

    switch (f)
    {
        case 'a': pattern.lastStep[t] = TreeRead::toInt (value); break;
        case 'b': pattern.stepSettingB[t] = TreeRead::toInt (value); break;
        case 'c': pattern.mute[t] = value > 0.5f; break;

        case 'd':
            // A pattern has one solo track at most, kept as an index. Switching a track on
            // replaces the one before, and switching off counts only for the track that holds the
            // solo: with track 3 soloed, an "off" for track 5 changes nothing, and an "off" for
            // track 3 gives -1.
            if (value > 0.5f)
            {
                pattern.soloTrack = t;
                gridSelectionChanged = true;
            }
            else if (pattern.soloTrack == t)
            {
                pattern.soloTrack = -1;
            }
            break;

        case 'j': track.intJ = TreeRead::toInt (value); break;
        case 's': track.chokeGroup = TreeRead::toInt (value); break;
        case 't': track.flagT = value > 0.5f; break;
        case 'u': track.flagU = value > 0.5f; break;
        case 'v': track.flagV = value > 0.5f; break;

        default:
            // The remaining letters are looked up among the track's sound values; a letter without
            // one gives null and is ignored.
            if (auto* mv = track.soundValue (f))
                mv->set (id, value);
            break;
    }
}

void MasterData::decodeSectionB (const PropertyId& id, float value, const Destination& destination) noexcept
{
    auto& sampler = stepData.stepSampler;
    const int p = destination.stepPattern;
    const bool patternOk = StepSamplerData::isValidPattern (p);
    // This is a unit only where position 4 holds a unit letter. In other groups the same position
    // holds a slot or a setting letter, so the index may be out of range and is tested in each
    // branch that uses it.
    const int unit = id[4] - 'A';

    // A stored pattern node holds the steps of every unit and unit A's pattern settings.
    if (destination.storedPattern && ! (id[2] == 'A' || id[2] == 'B' || (id[2] == 'C' && unit == 0 && id[6] >= 'A' && id[6] <= 'S')))
        return;

    switch (id[2])
    {
        case 'A':
        {
            // A slice field of one step: re-read that step of the pattern from the tree 50 ms later.
            const int step = id.numberFrom (6) - 100;

            // Step numbers in these identifiers start at 100, so 100 is step 0 and 115 is step 15.
            // The value itself is not used: the step is read again from the tree.
            if (patternOk && StepSamplerData::isValidUnit (unit) && StepSamplerData::isValidStep (step))
            {
                // The mark comes before the request, so the job finds the step when it runs.
                sampler.markStepDirty (unit, step, p);
                relay.request (rereadHandle);
            }
            break;
        }

        case 'B':
        {
            const int step = id.numberFrom (6) - 100;

            if (! patternOk || ! StepSamplerData::isValidUnit (unit) || ! StepSamplerData::isValidStep (step))
                break;

            // A host parameter: one field of the step, written from the host's thread.
            auto& entry = sampler.record (unit, p).steps[step];

            // The last letter picks the member, and storeField gets that member's byte offset in
            // StepEntry. Other letters write nothing.
            if (id.last() == 'a')
                entry.storeField (offsetof (StepEntry, valueA), value);
            else if (id.last() == 'b')
                entry.storeField (offsetof (StepEntry, valueB), value);
            break;
        }

        case 'C':
        {
            const auto l = id[6];

            // Lower-case letters at position 6 belong to the step effects, whose slot letters
            // count from 'M': 'M' is slot 0, 'N' slot 1. Upper-case letters belong to a unit's
            // lanes and track settings.
            if (l >= 'a' && l <= 'k')
            {
                if (id.size() < 9)
                    stepData.setStepFxSlotField (juce::jmax (0, id[4] - 'M'), id, value, p);
            }
            else if (l == 'l')
            {
                const int fxSlot = id[4] - 'M';
                // Two-digit step numbers start at 10, which keeps them two characters wide: 10 is
                // step 0 and 25 is step 15. The test below also asks for two real digits, so an
                // identifier without a number sets no step.
                const int step = id.lastTwoDigitsValue() - 10;

                if (patternOk && fxSlot >= 0 && fxSlot < StepModeData::numFxSlots && id.hasTwoDigitNumber()
                    && StepSamplerData::isValidStep (step))
                    stepData.stepFxSettings[fxSlot][p].stepSwitches[step] = value > 0.5f;
            }
            else if (patternOk && StepSamplerData::isValidUnit (unit))
            {
                decodeLaneOrTrack (id, value, unit, p);
            }
            break;
        }

        case 'G':
        {
            const int step = id.lastTwoDigitsValue() - 10;

            // Lock flags are indexed by step alone, so one flag serves all units and patterns.
            if (id.hasTwoDigitNumber() && StepSamplerData::isValidStep (step))
                sampler.lockFlags[step] = value > 0.5f;
            break;
        }

        case 'H':
            if (id.last() == 'v' && patternOk && StepSamplerData::isValidUnit (unit))
                stepData.stepFxClocks[p].unitFlags[unit] = value > 0.0f;
            break;

        case 'I':
        {
            if (! patternOk)
                break;

            auto& clock = stepData.stepFxClocks[p];

            // The step effects have a clock of their own for each pattern, apart from the length,
            // direction and division that each unit's record holds.
            switch (id.last())
            {
                case 'a': clock.lastStep = TreeRead::toInt (value); break;
                case 'b': clock.playDirection = TreeRead::toInt (value); break;
                case 'c': clock.clockDivision = TreeRead::toInt (value); break;
                default: break;
            }
            break;
        }

        case 'Z':
            switch (id[4])
            {
                case 'a': stepData.clockPower = value > 0.5f; break;
                case 'b': stepData.clockFieldB = TreeRead::toInt (value); break;
                case 'c': stepData.clockSpeed = TreeRead::toInt (value); break;
                case 'd': stepData.clockType = TreeRead::toInt (value); break;
                case 'f': stepData.clockShuffle = value; break;
                default: break;
            }
            break;

        default: break;
    }
}

// Writes one field of a unit's record for one pattern. The caller has to check unit and p, since
// both index the record here without another test.
void MasterData::decodeLaneOrTrack (const PropertyId& id, float value, int unit, int p) noexcept
{
    auto& r = stepData.stepSampler.record (unit, p);
    const auto l = id[6];
    const bool flag = value > 0.5f;

    if (l >= 'A' && l <= 'K')
    {
        // Lane rows count from 1: 'A' is row 1 and 'K' row 11. readUnitARecord uses the same
        // numbering, so the two have to change together.
        auto& lane = r.laneRows[l - 'A' + 1];

        // An identifier of exactly nine characters ends in a field letter at position 8 and names
        // a setting of the whole lane. Other lengths go to the lane's step values.
        if (id.size() != 9)
        {
            // Lanes E and F keep whole numbers in their steps, as readUnitARecord does when it
            // fills them through asInt.
            if (l == 'E' || l == 'F')
                lane.setIntValue (id, value);
            else
                lane.setValue (id, value);
            return;
        }

        const auto f = id[8];

        switch (l)
        {
            case 'A':
                if (f == 'h')
                    r.ampLevel = value;
                else
                    lane.laneOn = flag;
                break;
            case 'B':
                if (f == 'h')
                    r.triggerChance = value;
                else
                    lane.laneOn = flag;
                break;

            case 'C':
                if (f == 'h')
                    r.reverseAmount = value;
                else if (f == 'i')
                    r.reverseOn = flag;
                else
                    lane.laneOn = flag;
                break;

            case 'D':
            case 'E':
                if (f == 'y')
                    lane.laneOn = flag;
                break;

            case 'F':
                if (f == 'h')
                    r.tuneTranspose = value;
                else if (f == 'i')
                    r.tuneDetune = value;
                else
                    lane.laneOn = flag;
                break;

            case 'G':
                if (f == 'h')
                    r.pan = value;
                else
                    lane.laneOn = flag;
                break;

            case 'H':
                if (f == 'h')
                    r.filterCutoff = value;
                else if (f == 'i')
                    r.filterResonance = value;
                else if (f == 'j')
                    r.filterDrive = value;
                else if (f == 'k')
                    r.filterKind = TreeRead::toInt (value);
                else
                    lane.laneOn = flag;
                break;

            case 'I':
                if (f == 'h')
                    r.ampAttack = value;
                else if (f == 'i')
                    r.ampHold = value;
                else if (f == 'j')
                    r.ampDecay = value;
                else
                    lane.laneOn = flag;
                break;

            case 'J':
                if (f == 'h')
                    r.sendDelay = value;
                else
                    lane.laneOn = flag;
                break;
            case 'K':
                if (f == 'h')
                    r.sendReverb = value;
                else
                    lane.laneOn = flag;
                break;
            default: break;
        }
        return;
    }

    switch (l)
    {
        case 'Q':
            switch (id.last())
            {
                case 'a': r.mute = flag; break;
                case 'b': r.solo = flag; break;
                case 'c': r.lastStep = TreeRead::toInt (value); break;
                case 'd': r.playDirection = TreeRead::toInt (value); break;
                case 'e': r.clockDivision = TreeRead::toInt (value); break;
                case 'f': r.mono = flag; break;
                default: break;
            }
            break;

        case 'R':
            if (id[8] == 'Z')
            {
                // An effect order is text, which a float cannot carry, so the value is ignored and
                // only the unit is marked. For units A and C the mask becomes binary 101.
                if (id[10] == 'a')
                {
                    // The order text is read from the tree 10 ms later, on the message thread.
                    pendingFxOrderUnits[p].fetch_or (1u << unit);

                    // A juce::String must not be assigned from several threads at once, so other
                    // threads leave the key alone. The job does not need it: it works from the
                    // mask.
                    if (juce::MessageManager::existsAndIsCurrentThread())
                        pendingFxOrderKey = stepData.fxOrderKeys[unit].toString();

                    relay.request (fxOrderHandle);
                }
            }
            else
            {
                r.unitFx.setUnitField (id, value);
            }
            break;

        case 'S':
        {
            const int step = id.lastTwoDigitsValue() - 10;

            if (id.hasTwoDigitNumber() && StepSamplerData::isValidStep (step))
                r.stepSwitches[step] = flag;
            break;
        }

        default: break;
    }
}

// The send effects belong to no pattern, so decoded values go to the first record of each array. A
// and B serve the grid, C and D the step mode.
void MasterData::decodeSectionF (const PropertyId& id, float value) noexcept
{
    switch (id[2])
    {
        case 'A': gridSendFx[0].setDelayField (id[4], value); break;
        case 'B': gridSendFx[0].setReverbField (id[4], value); break;
        case 'C': stepData.sendFx[0].setDelayField (id[4], value); break;
        case 'D': stepData.sendFx[0].setReverbField (id[4], value); break;
        default: break;
    }
}

void MasterData::decodeSectionG (const PropertyId& id, float value) noexcept
{
    const int t = id[2] - 'A';

    if (t < 0 || t >= numGridTracks)
        return;

    auto& track = gridTracks[t];
    const auto f = id[6];

    switch (id[4])
    {
        case 'B':
        case 'C':
            // Two letters share each kind of modulator, so subtracting the first gives its index:
            // 'B' is LFO 0 and 'C' LFO 1. The pairs below work the same way.
            track.lfo[id[4] - 'B'].setField (f, value);
            // Of the LFO fields only e raises the flag, and of the sample-and-hold fields only d.
            if (f == 'e')
                modulationChanged = true;
            break;

        case 'D':
        case 'E': track.lfo2d[id[4] - 'D'].setField (f, value); break;

        case 'F':
        case 'G':
            track.sampleAndHold[id[4] - 'F'].setField (f, value);
            if (f == 'd')
                modulationChanged = true;
            break;

        case 'H':
        case 'I': track.envelope[id[4] - 'H'].setField (f, value); break;

        default: break;
    }
}

void MasterData::decodeSectionW (const PropertyId& id, float value) noexcept
{
    switch (id[2])
    {
        case 'k':
        case 'l':
        {
            // While a switch is pending, "stepmodetree" still holds the pattern recorded at the
            // first change: a second change before the switch runs must not replace it.
            if (! stepData.patternSwitchPending.load())
                stepData.previousPattern = stepData.getCurrentPattern();

            // The pattern being left was recorded above, because after this store
            // getCurrentPattern answers for the new selection.
            if (id[2] == 'k')
                stepData.bank = TreeRead::toInt (value);
            else
                stepData.slot = TreeRead::toInt (value);

            // Has to follow the store: without an owner, requestPatternSwitch takes the working
            // pattern from the new selection at once.
            requestPatternSwitch();
            stepData.stepSampler.dataReady = true;
            break;
        }

        case 'p': stepData.chainerOn = value > 0.5f; break;
        case 'q': stepData.chainerStepIncrement = TreeRead::toInt (value); break;
        case 'r': stepData.chainerStepSize = TreeRead::toInt (value); break;

        case 's':
        case 't':
        {
            const int index = id.lastTwoDigitsValue() - 10;

            if (! id.hasTwoDigitNumber() || index < 0 || index >= 16)
                break;

            // Chain patterns count from 1 in the parameter and from 0 in the record, so 1 is
            // stored as 0, and 0 becomes -1. Repeats are stored unchanged.
            if (id[2] == 's')
                stepData.chainPatterns[index] = TreeRead::toInt (value) - 1;
            else
                stepData.chainRepeats[index] = TreeRead::toInt (value);
            break;
        }

        default: break;
    }
}

void MasterData::decodeSectionX (const PropertyId& id, float value) noexcept
{
    const int t = id[2] - 'A';

    if (t >= 0 && t < numGridTracks)
        gridTracks[t].trackFx.setGridField (id, value);
}

/*
 * Keeps the grid's patterns and settings in step with two inputs: single parameter values, which
 * decode writes straight into the fields, and the state tree, which parseNoteBlocks and
 * readGridData read in bulk. Note blocks come only from the tree, so a change of bank or slot
 * updates currentPattern and then asks for a short timer job that re-reads them. Finished reads
 * raise newData, while decoding and property changes raise changed.
 */
#include "model/GridSeqData.h"

#include "model/StateKeys.h"
#include "model/TreeRead.h"

// masterValueToUse is borrowed, not owned, and may be null; the tree readers then find no grid.
GridSeqData::GridSeqData (juce::UndoManager* undo, juce::CachedValue<float>* masterValueToUse)
    : ZvDataModelBase (undo), masterValue (masterValueToUse)
{}

GridSeqData::~GridSeqData()
{
    stopTimer (noteBlocksJob);
    stopTimer (gridDataJob);
    stopTimer (idleJob);
}

// An invalid tree stands for "no grid". Looking up a child of an invalid tree gives another
// invalid one, so callers can chain lookups and test only the last.
juce::ValueTree GridSeqData::gridTree() const
{
    if (masterValue == nullptr)
        return {};

    return masterValue->getValueTree().getChildWithName (StateKeys::Node::grid);
}

void GridSeqData::hostParameterChanged (const juce::String& id, float value)
{
    decode (PropertyId (id), value);
}

// With a relay the start is handed over from whatever thread decodes. Without one the timer starts
// only on the message thread, and a call from elsewhere starts nothing. Repeated calls within 5 ms
// restart the timer, so a burst of changes leads to one parse.
void GridSeqData::startJob0() noexcept
{
    if (timerRelay != nullptr)
        timerRelay->request (job0Handle);
    else if (juce::MessageManager::existsAndIsCurrentThread())
        startTimer (noteBlocksJob, 5);
}

void GridSeqData::updateCurrentPattern() noexcept
{
    // Each bank spans eight patterns: bank 2 with slot 3 gives 19. Slots hold unchecked values, so
    // bank 3 with slot 12 would give 36 and is limited to 31.
    currentPattern = juce::jlimit (0, numPatterns - 1, slots[bank] + 8 * bank);
    startJob0();
}

void GridSeqData::decode (const PropertyId& id, float value) noexcept
{
    decode (id, value, juce::jlimit (0, numPatterns - 1, currentPattern), true);
}

void GridSeqData::decode (const PropertyId& id, float value, int patternIndex, bool sharedSettings) noexcept
{
    // NaN and infinities change nothing (see MasterData::decode).
    if (! TreeRead::isUsable (value))
        return;

    // Set before the id is examined, so a usable value marks the model as changed even when the id
    // is then ignored.
    changed = true;

    if (id.isTruncated())
        return;

    const auto c2 = id[2];
    const bool perPattern = (c2 >= 'M' && c2 <= 'Z');

    // M to Z need a valid pattern index, and -1 skips them. Other letters, G included, need
    // sharedSettings instead.
    if (perPattern ? (patternIndex < 0 || patternIndex >= numPatterns) : ! sharedSettings)
        return;

    // For a shared setting the index may be -1; limiting it keeps this reference valid though
    // those branches never use it.
    auto& pattern = patterns[juce::jlimit (0, numPatterns - 1, patternIndex)];

    if (c2 >= 'M' && c2 <= 'Y')
    {
        // The fifth character names the track: 'A' is 0 and 'P' is 15.
        const int t = id[4] - 'A';

        if (t < 0 || t >= numTracks)
            return;

        // Step numbers in ids start at 10, so 10 is step 0 and 41 is step 31. Numbers beyond that
        // land on the nearest end step rather than being dropped.
        const auto step = juce::jlimit (0, GridPatternRecord::numSteps - 1, id.lastTwoDigitsValue() - 10);

        // P, X and Y fall through to the int arrays because floatArray returns nullptr for them. X
        // counts from 1 in the parameter and from 0 here, so 3 is stored as 2.
        if (auto* array = pattern.floatArray (c2))
            array[t][step] = value;
        else if (c2 == 'P')
            pattern.roll[t][step] = TreeRead::toInt (value);
        else if (c2 == 'Y')
            pattern.selectorY[t][step] = TreeRead::toInt (value);
        else if (c2 == 'X')
            pattern.selectorX[t][step] = TreeRead::toInt (value) - 1;

        return;
    }

    if (c2 == 'Z')
    {
        const int t = id[4] - 'A';
        const int flag = id.lastTwoDigitsValue() - 10;

        // Unlike steps, a flag number outside 10 to 20 is dropped, as limiting it would switch an
        // unrelated flag.
        if (t >= 0 && t < numTracks && flag >= 0 && flag < GridPatternRecord::numStepFlags)
            pattern.stepFlags[t][flag] = value > 0.5f;

        return;
    }

    if (c2 == 'G')
    {
        // The value is not stored; it only signals that the note blocks should be read again from
        // the tree.
        startJob0();
        return;
    }

    switch (c2)
    {
        case 'b': clockFlagB = value > 0.5f; break;
        case 'g': clockFlagG = value > 0.5f; break;
        case 'c': clockIntC = TreeRead::toInt (value); break;
        case 'd': clockIntD = TreeRead::toInt (value); break;
        case 'h': clockIntH = TreeRead::toInt (value); break;
        case 'e': clockFloatE = value; break;
        case 'f': clockFloatF = value; break;
        case 'i': newData = true; break;

        case 'k':
        {
            // A bank outside 0..3 has no slot entry: ignored.
            const int newBank = TreeRead::toInt (value);

            if (newBank >= 0 && newBank < 4)
            {
                bank = newBank;
                updateCurrentPattern();
            }
            break;
        }

        case 'l':
        case 'm':
        case 'n':
        case 'o':
            // 'l' to 'o' map to slots 0 to 3. The slot must be stored before the update, which
            // reads it back.
            slots[c2 - 'l'] = TreeRead::toInt (value);
            updateCurrentPattern();
            break;

        case 'p': chainerOn = value > 0.5f; break;
        case 'q': chainerStepIncrement = TreeRead::toInt (value); break;
        case 'r': chainerStepSize = TreeRead::toInt (value); break;

        case 's':
        case 't':
        {
            const int index = id.lastTwoDigitsValue() - 10;

            // Ids 10 to 25 map to entries 0 to 15. Chain steps are stored one lower than the
            // value, repeats unchanged.
            if (id.hasTwoDigitNumber() && index >= 0 && index < 16)
            {
                if (c2 == 's')
                    chainSteps[index] = TreeRead::toInt (value) - 1;
                else
                    chainRepeats[index] = TreeRead::toInt (value);
            }
            break;
        }

        default: break;
    }
}

// Each job stops its own timer first, which turns the repeating timer into a single run per
// request.
void GridSeqData::timerCallback (int timerId)
{
    switch (timerId)
    {
        case noteBlocksJob:
            stopTimer (noteBlocksJob);
            // The pattern is worked out afresh from bank and slot: bank 1 with slot 2 rebuilds
            // pattern 10. newData follows the parse, so it announces finished lists.
            parseNoteBlocks (juce::jlimit (0, numPatterns - 1, bank * 8 + slots[juce::jlimit (0, 3, bank)]));
            newData = true;
            break;

        case gridDataJob:
            stopTimer (gridDataJob);
            readGridData();
            break;

        case idleJob: stopTimer (idleJob); break;

        default: break;
    }
}

void GridSeqData::parseNoteBlocks (int p)
{
    if (p < 0 || p >= numPatterns)
        return;

    auto& record = patterns[p];

    // Lists are emptied before the node is looked up, so a pattern missing from the tree ends up
    // without notes.
    for (auto& list : record.noteBlocks)
        list.clearQuick();

    const auto node = gridTree().getChildWithName (StateKeys::Node::gridPatterns).getChildWithName (StateKeys::Node::gridPattern (p));

    if (! node.isValid())
        return;

    for (int i = 0; i < node.getNumProperties(); ++i)
    {
        const auto text = node.getProperty (node.getPropertyName (i)).toString();
        const auto tokens = juce::StringArray::fromTokens (text, "_", "\"");

        // A block is stored as track_start_length; text with any other number of parts is skipped.
        if (tokens.size() != 3)
            continue;

        const int track = tokens[0].getIntValue();
        const int start = tokens[1].getIntValue();
        const int length = tokens[2].getIntValue();

        if (track < 0 || track >= numTracks)
            continue;

        // "3_4_2" adds a block from 4 to 6 on track 3. A negative length gives an empty block at
        // start, never an end before it.
        record.noteBlocks[track].add ({ start, juce::jmax (start, start + length) });
    }
}

void GridSeqData::readGridData()
{
    const auto grid = gridTree();

    if (grid.isValid())
    {
        const auto stepTree = grid.getChildWithName (StateKeys::Node::gridSteps);

        for (int p = 0; p < numPatterns; ++p)
        {
            parseNoteBlocks (p);
            auto& record = patterns[p];

            for (int t = 0; t < numTracks; ++t)
            {
                const auto node =
                    stepTree.getChildWithName (StateKeys::Node::gridTrack (t)).getChildWithName (StateKeys::Node::gridStepPattern (p));

                // A track without a node keeps its current step values, whereas a key missing from
                // an existing node resets that value to the default given below.
                if (! node.isValid())
                    continue;

                auto key = [t] (char array, int nn) { return StateKeys::Grid::stepValue (array, t, nn - 10); };

                // Eleven keys, 10 to 20, fill flags 0 to 10. Only a stored 1 counts as on.
                for (int nn = 10; nn <= 20; ++nn)
                    record.stepFlags[t][nn - 10] = TreeRead::integer (node, key ('Z', nn), 0) == 1;

                for (int s = 0; s < GridPatternRecord::numSteps; ++s)
                {
                    const int nn = 10 + s;
                    record.selectorY[t][s] = TreeRead::integer (node, key ('Y', nn), 0);
                    // A missing key reads as 1 and so becomes 0; the lower limit keeps a stored 0
                    // from turning into -1.
                    record.selectorX[t][s] = juce::jmax (TreeRead::integer (node, key ('X', nn), 1) - 1, 0);
                    record.velocity[t][s] = (float) TreeRead::number (node, key ('M', nn), 0.79);
                    record.chance[t][s] = (float) TreeRead::number (node, key ('N', nn), 1.0);
                    record.reverse[t][s] = (float) TreeRead::number (node, key ('O', nn), 1.0);
                    record.roll[t][s] = TreeRead::integer (node, key ('P', nn), 0);
                    record.tune[t][s] = (float) TreeRead::number (node, key ('Q', nn), 0.0);
                    record.pan[t][s] = (float) TreeRead::number (node, key ('R', nn), 0.0);
                    record.cutoff[t][s] = (float) TreeRead::number (node, key ('S', nn), 1.0);
                    record.startPos[t][s] = (float) TreeRead::number (node, key ('T', nn), 0.0);
                    record.trigDelay[t][s] = (float) TreeRead::number (node, key ('U', nn), 0.0);
                    record.sendDelay[t][s] = (float) TreeRead::number (node, key ('V', nn), 0.0);
                    record.sendReverb[t][s] = (float) TreeRead::number (node, key ('W', nn), 0.0);
                }
            }
        }
    }

    // Raised even when there is no grid in the tree and nothing was read.
    newData = true;
}

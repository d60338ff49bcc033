/*
 * Keeps the records in step with the state tree in two ways. Single edits arrive in
 * valueTreePropertyChanged, which asks destinationOf which pattern the edited node holds and
 * passes most of them to decode; whole reads go through readStepPattern and loadGridFromTree,
 * which fill in defaults for missing keys. Timer jobs finish what the decoder only marked, each
 * running once per start. The step readers ask homeOf for a pattern's node, because the working
 * pattern's values live in a different place from those of the stored ones.
 */
#include "model/MasterData.h"

#include "model/StateKeys.h"
#include "model/TreeRead.h"

// The tree side of MasterData: the listener on the whole state tree, the three deferred jobs
// and the readers that fill the records from the tree after a restore. Message thread.

namespace master_data_tree
{
/** The per-step keys that readStepPattern reads for unit A, built once: a restore reads them
        for all 32 patterns. */
struct PatternKeys
{
    std::array<juce::Identifier, 16> stepSwitches;
    // Indexed by effect slot, then step.
    std::array<std::array<juce::Identifier, 16>, StepModeData::numFxSlots> stepFxSteps;
    // Indexed by lane, then step, with lane A at 0. The lane rows of a record start at 1, so the
    // two indices differ by one.
    std::array<std::array<juce::Identifier, 16>, 11> laneValues, laneSeconds;
};

// The table is built on the first call and kept. Making a juce::Identifier from text means a
// search in the global string pool, and the lanes and step switches alone need 368 of them (2 x 11
// x 16 + 16), which a restore would otherwise repeat for each of the 32 patterns.
static const PatternKeys& patternKeys()
{
    static const PatternKeys keys = []
    {
        using namespace StateKeys;
        PatternKeys k;
        for (int s = 0; s < 16; ++s)
        {
            k.stepSwitches[(size_t) s] = Step::stepSwitch (0, s);
            for (int slot = 0; slot < StepModeData::numFxSlots; ++slot)
                k.stepFxSteps[(size_t) slot][(size_t) s] = StepFx::step (slot, s);
            for (int lane = 0; lane < 11; ++lane)
            {
                k.laneValues[(size_t) lane][(size_t) s] = Lane::value (0, (char) ('A' + lane), s);
                k.laneSeconds[(size_t) lane][(size_t) s] = Lane::second (0, (char) ('A' + lane), s);
            }
        }
        return k;
    }();
    return keys;
}
}

juce::ValueTree MasterData::stepModeTree() const
{
    // CachedValue::getValueTree is not const, hence the cast; nothing is changed through it.
    // Before referToState the tree is invalid, and so is the child returned here.
    return const_cast<juce::CachedValue<float>&> (masterValue).getValueTree().getChildWithName (StateKeys::Node::stepMode);
}

// Decodes the text into four positions, keeps the text itself beside them and applies the order
// directly, without the mark and timer that a change through decode goes through. decodeOrder has
// to fill all four entries, since the array starts uninitialised.
void MasterData::applyEffectOrderText (SamplerFxData& fx, const juce::String& text)
{
    int order[4];
    SamplerFxData::decodeOrder (text, order);
    fx.orderText = text;
    fx.applyOrder (order);
}

//==================================================================================================
MasterData::Destination MasterData::destinationOf (const juce::ValueTree& node) const
{
    using namespace StateKeys;
    // The defaults mean "no pattern, shared settings allowed". An early return below hands this
    // out for nodes that belong to no pattern.
    Destination d;
    const auto stepTree = stepModeTree();

    // ValueTree's == asks whether both refer to the same node, not whether the contents match.
    if (node == stepTree)
    {
        // The working pattern, not the selected one: while a switch is pending the selection has
        // already moved on, but this node still holds the values of the pattern being left.
        d.stepPattern = stepData.workingPattern;
        return d;
    }

    if (stepTree.isValid() && node.getParent() == stepTree)
    {
        const int n = Node::stepPatternOf (node.getType());

        if (StepSamplerData::isValidPattern (n))
        {
            d.stepPattern = n;
            d.storedPattern = true;
            // Without this an edit of a stored pattern could change the clock, the sends or
            // another setting that is in use for all patterns.
            d.sharedSettings = false;
        }
        return d;
    }

    const auto grid = const_cast<juce::CachedValue<float>&> (masterValue).getValueTree().getChildWithName (Node::grid);
    const auto parent = node.getParent();

    // The root itself has no parent and ends here, with its properties treated as shared settings.
    if (! grid.isValid() || ! parent.isValid())
        return d;

    if (parent == grid.getChildWithName (Node::gridPatterns))
    {
        // Note blocks: their property names mean nothing.
        d.sharedSettings = false;
        return d;
    }

    // Pattern nodes sit two levels below the grid's step node, inside a track node. Their names
    // count from 1, so "ptrntree5" belongs to grid pattern 4.
    if (parent.getParent() == grid.getChildWithName (Node::gridSteps))
    {
        const auto type = node.getType();
        // A node has one of the two kinds of name, so the larger result is its pattern. A negative
        // result means neither kind and leaves gridPattern at -1.
        const int n = juce::jmax (Node::gridStepPatternOf (type), Node::gridTrackPatternOf (type));

        if (n >= 0 && n < numPatterns)
            d.gridPattern = n;
    }

    return d;
}

//==================================================================================================
void MasterData::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    const auto name = property.toString();
    const PropertyId id (name);

    if (id.isTruncated())
        return;

    // Goes through text so that a number stored as a string reads the same as one stored as a
    // number; text that is no number gives 0. Being a lambda, it converts only in the branches
    // that want a number.
    auto numberOf = [&tree, &property] { return (float) tree.getProperty (property).toString().getDoubleValue(); };

    // Every edit reaches the records of the pattern whose node it was made on.
    const auto destination = destinationOf (tree);

    if (! destination.sharedSettings && destination.stepPattern < 0)
        return;

    switch (id[0])
    {
        case 'D':
            if (! destination.sharedSettings)
                return;

            // The index is clamped and stored before the timer starts. Starting a running timer
            // sets it back to 5 ms, so of several quick selections the last one is taken.
            pendingGridTrackSelection = juce::jlimit (0, numGridTracks - 1, id[2] - 'A');
            startTimer (gridTrackSelectionJob, 5);
            return;

        case 'E': return;

        case 'F':
        {
            // As a tree property, section F is a grid track's value range.
            const int t = id[2] - 'A';

            if (t < 0 || t >= numGridTracks || ! destination.sharedSettings)
                return;

            const auto v = numberOf();
            if (! TreeRead::isUsable (v))
                return;

            auto& track = gridTracks[t];

            // Keeps rangeLow at or below rangeHigh by letting the end being set push the other.
            // With a range of 0.2 to 0.6, a new low of 0.8 gives 0.8 to 0.8, and a new high of 0.1
            // gives 0.1 to 0.1.
            if (id[4] == 'a')
            {
                track.rangeLow = v;
                if (track.rangeHigh < v)
                    track.rangeHigh = v;
            }
            else if (id[4] == 'b')
            {
                track.rangeHigh = v;
                if (v < track.rangeLow)
                    track.rangeLow = v;
            }
            return;
        }

        // Section Y is decoded even while parameter sync is suspended; the test for that comes
        // further down.
        case 'Y': decode (id, numberOf(), destination); return;

        default: break;
    }

    // An effect order of a grid track is text and is taken from the tree directly. The return
    // covers all properties with Z in this position, so none of them reaches decode as a number.
    if (id[4] == 'Z')
    {
        const int t = id[2] - 'A';

        if (id[6] == 'a' && t >= 0 && t < numGridTracks && destination.sharedSettings)
            gridTracks[t].trackFx.setFxOrder (tree.getProperty (property).toString());

        return;
    }

    // A unit's effect order also passes here. The number made from its text does not matter,
    // because decodeLaneOrTrack just marks the unit and effectOrderJob reads the text later.
    if (! parameterSyncSuspended.load())
        decode (id, numberOf(), destination);
}

// JUCE timers repeat until they are stopped, so each job stops its own timer first and thereby
// runs once per start.
void MasterData::timerCallback (int timerId)
{
    switch (timerId)
    {
        case gridTrackSelectionJob:
            stopTimer (gridTrackSelectionJob);
            selectedGridTrack = pendingGridTrackSelection;
            break;

        case effectOrderJob:
        {
            stopTimer (effectOrderJob);

            for (int p = 0; p < numPatterns; ++p)
            {
                // Takes and clears the mask in one atomic step. A unit marked by another thread
                // after this point stays in the mask for the next run; a separate read and clear
                // could lose it.
                const auto units = pendingFxOrderUnits[p].exchange (0);

                if (units == 0)
                    continue;

                // Where the pattern's values live now: the working set, or its stored node after
                // a switch away from it.
                const auto node = stepData.stepSampler.homeOf (p);

                for (int u = 0; u < StepModeData::numUnits; ++u)
                {
                    const auto& orderKey = stepData.fxOrderKeys[u];

                    // A node without the key leaves the record's order as it is, instead of
                    // setting one from empty text.
                    if ((units & (1u << u)) != 0 && node.hasProperty (orderKey))
                        stepData.stepSampler.record (u, p).unitFx.setFxOrder (node.getProperty (orderKey).toString());
                }
            }
            break;
        }

        case stepPatternRereadJob:
            stopTimer (stepPatternRereadJob);
            readStepPatternData();
            break;

        default: break;
    }
}

//==================================================================================================
void MasterData::readStepPatternData()
{
    // Covers every pattern, the working one included; readStepPattern finds the right node for
    // each.
    for (int n = 0; n < numPatterns; ++n)
        readStepPattern (n);
}

// Reads unit A first, then what belongs to the pattern as a whole: the step-effect clock, the unit
// switches and the effect slots. A pattern number out of range changes nothing.
void MasterData::readStepPattern (int n, bool keepTrackValues)
{
    if (! StepSamplerData::isValidPattern (n))
        return;

    using namespace TreeRead;

    // Called with true so that it leaves the four track values alone; they are decided below,
    // where the host parameters may take precedence over the tree.
    readUnitARecord (n, true);

    const auto stepTree = stepModeTree();
    const auto node = stepData.stepSampler.homeOf (n);
    auto& r = stepData.stepSampler.record (0, n);
    auto& clock = stepData.stepFxClocks[n];

    auto num = [&node] (const juce::Identifier& id, double fallback) { return (float) number (node, id, fallback); };
    auto flg = [&num] (const juce::Identifier& id, double fallback) { return num (id, fallback) > 0.5f; };
    auto itg = [&node] (const juce::Identifier& id, int fallback) { return integer (node, id, fallback); };

    using namespace StateKeys;
    const auto& keys = master_data_tree::patternKeys();

    // The current pattern takes its four track values from the host parameters.
    if (! keepTrackValues)
    {
        const bool isCurrent = (n == stepData.getCurrentPattern());
        // For the current pattern the tree value is just the fallback, which hostParameterValue
        // returns when there is no owner. Other patterns have no host parameter that speaks for
        // them and use their node.
        auto trackValue = [&] (const juce::Identifier& id, double fallback)
        { return isCurrent ? hostParameterValue (id.toString().toRawUTF8(), num (id, fallback)) : num (id, fallback); };

        r.trackVolume = trackValue (Param::trackVolume (0), 0.7);
        r.mute = trackValue (Track::mute (0), 0.0) > 0.5f;
        r.solo = trackValue (Track::solo (0), 0.0) > 0.5f;
        r.mono = trackValue (Track::mono (0), 1.0) > 0.5f;
    }

    // Steps count from 0, so a last step of 15 plays all 16.
    clock.lastStep = itg (StepFx::clock ('a'), 15);
    clock.playDirection = itg (StepFx::clock ('b'), 1);
    clock.clockDivision = itg (StepFx::clock ('c'), 1);

    for (int u = 0; u < StepModeData::numUnits; ++u)
        clock.unitFlags[u] = flg (StepFx::unitSwitch (u), 1.0);

    // Step-effect slots: stored pattern nodes do not hold these, so their defaults are the
    // working values of "stepmodetree".
    for (int fxSlot = 0; fxSlot < StepModeData::numFxSlots; ++fxSlot)
    {
        auto& row = stepData.stepFxSettings[fxSlot][n];

        // Gives a three-stage lookup: the pattern's own node, then "stepmodetree", then the value
        // already in the record. A key missing from both nodes therefore changes nothing.
        auto fromLive = [&] (const juce::Identifier& id, float current) { return (float) number (stepTree, id, current); };

        const auto kId = StepFx::field (fxSlot, 'k');
        row.paramK = num (kId, fromLive (kId, row.paramK));

        // Four consecutive letters each: the flags are c to f and the parameters g to j, followed
        // by k, which is read above.
        for (int i = 0; i < 4; ++i)
        {
            const auto flagId = StepFx::field (fxSlot, (char) ('c' + i));
            const auto paramId = StepFx::field (fxSlot, (char) ('g' + i));
            row.flags[i] = num (flagId, fromLive (flagId, row.flags[i] ? 1.0f : 0.0f)) > 0.5f;
            row.params[i] = num (paramId, fromLive (paramId, row.params[i]));
        }

        for (int s = 0; s < 16; ++s)
            row.stepSwitches[s] = flg (keys.stepFxSteps[(size_t) fxSlot][(size_t) s], 0.0);
    }
}

// Fills unit A's record from the node alone and asks no host parameter, which is what sets it
// apart from readStepPattern. Missing keys get fixed defaults, so nothing from the record's former
// contents stays in the fields it reads.
void MasterData::readUnitARecord (int n, bool keepTrackValues)
{
    if (! StepSamplerData::isValidPattern (n))
        return;

    using namespace TreeRead;

    const auto node = stepData.stepSampler.homeOf (n);
    auto& r = stepData.stepSampler.record (0, n);

    auto num = [&node] (const juce::Identifier& id, double fallback) { return (float) number (node, id, fallback); };
    auto flg = [&num] (const juce::Identifier& id, double fallback) { return num (id, fallback) > 0.5f; };
    auto itg = [&node] (const juce::Identifier& id, int fallback) { return integer (node, id, fallback); };

    using namespace StateKeys;
    const auto& keys = master_data_tree::patternKeys();

    // Pattern-wide settings.
    if (! keepTrackValues)
    {
        r.trackVolume = num (Param::trackVolume (0), 0.7);
        r.mute = flg (Track::mute (0), 0.0);
        r.solo = flg (Track::solo (0), 0.0);
        r.mono = flg (Track::mono (0), 1.0);
    }

    for (int s = 0; s < 16; ++s)
        r.stepSwitches[s] = itg (keys.stepSwitches[(size_t) s], Step::stepSwitchDefault) > 0;

    r.lastStep = itg (Track::lastStep (0), (int) Track::lastStepDefault);
    r.playDirection = itg (Track::direction (0), Track::directionDefault);
    r.clockDivision = itg (Track::divide (0), Track::divideDefault);

    // Lanes of unit A.
    struct LaneDefaults
    {
        char letter;
        // Whether the lane has a base value for the whole pattern; D and E have none.
        bool hasH;
        float h;
        // Default of the first value of a step, cast to int for kinds 3 and 4.
        float stepValue;
        int kind; // 0 float values, 1 float values and int second values, 2 whole-number
                  // floats and int second values, 3 int values and int second values, 4 int values
        int second;
    };

    // A missing key reads as the value the editor's controls write for it and a pattern clear
    // stores, so a state saved before any editor ran plays as one saved after: the amp level
    // steps at 0.6667, the track pan in the centre (0.5; 0 would be hard left).
    static constexpr LaneDefaults lanes[] = { { 'A', true, 1.0f, 0.6667f, 0, 0 }, { 'B', true, 1.0f, 1.0f, 0, 0 },
                                              { 'C', true, 1.0f, 1.0f, 1, 0 },    { 'D', false, 0.0f, 1.0f, 2, 1 },
                                              { 'E', false, 0.0f, 0.0f, 3, 1 },   { 'F', true, 0.0f, 0.0f, 4, 0 },
                                              { 'G', true, 0.5f, 0.0f, 0, 0 },    { 'H', true, 1.0f, 1.0f, 0, 0 },
                                              { 'I', true, 0.0f, 1.0f, 0, 0 },    { 'J', true, 0.0f, 0.0f, 0, 0 },
                                              { 'K', true, 0.0f, 0.0f, 0, 0 } };

    for (const auto& d : lanes)
    {
        auto field = [&d] (char name) { return Lane::field (0, d.letter, name); };
        // Row 0 is skipped, as in decodeLaneOrTrack: lane A is row 1, lane K row 11.
        auto& lane = r.laneRows[d.letter - 'A' + 1];
        lane.laneOn = flg (Lane::stepControl (0, d.letter), 0.0);

        // A lane without a base value gets 0 here and no lookup.
        const float h = d.hasH ? num (Lane::base (0, d.letter), d.h) : 0.0f;

        switch (d.letter)
        {
            case Lane::amp: r.ampLevel = h; break;
            case Lane::chance: r.triggerChance = h; break;
            case Lane::reverse:
                r.reverseAmount = h;
                r.reverseOn = flg (field ('i'), 0.0);
                break;
            case Lane::tune:
                r.tuneTranspose = h;
                r.tuneDetune = num (field ('i'), 0.0);
                break;
            case Lane::pan: r.pan = h; break;
            case Lane::filter:
                r.filterCutoff = h;
                r.filterResonance = num (field ('i'), 0.0);
                r.filterDrive = num (field ('j'), 0.0);
                r.filterKind = itg (field ('k'), 0);
                break;
            // Without stored keys the envelope starts with attack 0, hold 1 and decay 0.5; the
            // attack's default comes from the table row of lane I.
            case Lane::envelope:
                r.ampAttack = h;
                r.ampHold = num (field ('i'), 1.0);
                r.ampDecay = num (field ('j'), 0.5);
                break;
            case Lane::sendDelay: r.sendDelay = h; break;
            case Lane::sendReverb: r.sendReverb = h; break;
            default: break;
        }

        for (int s = 0; s < 16; ++s)
        {
            // The key table counts lanes from 0, so lane G uses index 6 here but row 7 in the
            // record.
            const auto& a = keys.laneValues[(size_t) (d.letter - 'A')][(size_t) s];
            const auto& b = keys.laneSeconds[(size_t) (d.letter - 'A')][(size_t) s];

            switch (d.kind)
            {
                case 0: lane.values[s].asFloat = num (a, d.stepValue); break;
                case 1:
                    lane.values[s].asFloat = num (a, d.stepValue);
                    lane.secondValues[s].asInt = itg (b, d.second);
                    break;
                case 2:
                    // The value is made whole but still stored as a float, because
                    // decodeLaneOrTrack sends lane D through setValue and not through setIntValue.
                    lane.values[s].asFloat = (float) TreeRead::toInt (num (a, d.stepValue));
                    lane.secondValues[s].asInt = itg (b, d.second);
                    break;
                case 3:
                    lane.values[s].asInt = itg (a, (int) d.stepValue);
                    lane.secondValues[s].asInt = itg (b, d.second);
                    break;
                case 4: lane.values[s].asInt = itg (a, (int) d.stepValue); break;
                default: break;
            }
        }
    }

    // Unit effects of unit A: the order at once, the parameters as base values.
    auto& fx = r.unitFx;
    applyEffectOrderText (fx, text (node, UnitFx::order (0), UnitFx::orderDefault));
    // Effect parameters start at letter b, so i = 0 is b and i = 5 is g. The separate flag or
    // whole number takes the next free letter: h after six parameters, e after the three of the
    // drive.
    auto effect = [] (char e, int i) { return UnitFx::field (0, e, (char) ('b' + i)); };

    fx.tiltOn = flg (UnitFx::power (0, UnitFx::tilt), 0.0);
    for (int i = 0; i < 3; ++i)
        fx.tilt[i].baseValue = num (effect (UnitFx::tilt, i), 0.5);

    // In the order of the letters b to g, as are the tables below; a new entry has to keep to that
    // order.
    static constexpr double compDefaults[6] { 0.8728, 0.552, 0.15, 0.43, 0.5, 1.0 };
    fx.compOn = flg (UnitFx::power (0, UnitFx::compressor), 0.0);
    for (int i = 0; i < 6; ++i)
        fx.comp[i].baseValue = num (effect (UnitFx::compressor, i), compDefaults[i]);
    fx.compFlag = flg (UnitFx::field (0, UnitFx::compressor, 'h'), 0.0);

    static constexpr double lofiDefaults[6] { 1.0, 1.0, 1.0, 1.0, 0.0, 1.0 };
    fx.lofiOn = flg (UnitFx::power (0, UnitFx::lofi), 0.0);
    for (int i = 0; i < 6; ++i)
        fx.lofi[i].baseValue = num (effect (UnitFx::lofi, i), lofiDefaults[i]);
    fx.lofiInt = itg (UnitFx::field (0, UnitFx::lofi, 'h'), 0);

    static constexpr double driveDefaults[3] { 0.0, 0.5, 1.0 };
    fx.driveOn = flg (UnitFx::power (0, UnitFx::drive), 0.0);
    for (int i = 0; i < 3; ++i)
        fx.drive[i].baseValue = num (effect (UnitFx::drive, i), driveDefaults[i]);
    fx.driveInt = itg (UnitFx::field (0, UnitFx::drive, 'e'), 0);
}

//==================================================================================================
void MasterData::loadGridFromTree()
{
    using namespace StateKeys;
    // Replays the stored properties through valueTreePropertyChanged, so a restore and a single
    // edit share one decoding path. While parameter sync is suspended, that path drops the
    // properties that go to decode through its last test; the ranges and the step settings are
    // read directly and still arrive.
    const auto grid = masterValue.getValueTree().getChildWithName (Node::grid);
    const auto settings = grid.getChildWithName (Node::gridTrackSettings);
    const auto steps = grid.getChildWithName (Node::gridSteps);

    auto replay = [this] (juce::ValueTree node)
    {
        // An invalid node has no properties, so a missing child needs no test before the replay.
        for (int i = 0; i < node.getNumProperties(); ++i)
            valueTreePropertyChanged (node, node.getPropertyName (i));
    };

    for (int t = 0; t < numGridTracks; ++t)
    {
        const auto trackSettings = settings.getChildWithName (Node::gridTrack (t));

        if (trackSettings.isValid())
        {
            auto& track = gridTracks[t];
            track.rangeLow = (float) TreeRead::number (trackSettings, Grid::range (t, 'a'), 0.0);
            // Raises the upper end if needed: a stored low of 0.8 with a high of 0.5 gives 0.8 for
            // both. This node is not replayed, so the two ends are read here.
            track.rangeHigh = juce::jmax (track.rangeLow, (float) TreeRead::number (trackSettings, Grid::range (t, 'b'), 1.0));
        }

        replay (settings.getChildWithName (Node::gridTrackSources (t)));
        replay (settings.getChildWithName (Node::gridTrackParameters (t)));

        auto trackSteps = steps.getChildWithName (Node::gridTrack (t));
        replay (trackSteps);

        // The children are the track's pattern nodes. destinationOf finds the grid pattern from
        // each one's name, so patterns other than the current one are filled too.
        for (int c = 0; c < trackSteps.getNumChildren(); ++c)
            replay (trackSteps.getChild (c));
    }

    // Comes after the replay so that its defaults and its choice of solo track have the last word,
    // whatever order the properties were stored in.
    loadGridStepSettings();
}

// Walks the tracks in the outer loop and the patterns in the inner one, because the tree keeps the
// pattern nodes below their track.
void MasterData::loadGridStepSettings()
{
    using namespace StateKeys;
    const auto steps = masterValue.getValueTree().getChildWithName (Node::grid).getChildWithName (Node::gridSteps);

    for (int t = 0; t < numGridTracks; ++t)
    {
        const auto trackSteps = steps.getChildWithName (Node::gridTrack (t));

        for (int p = 0; p < numPatterns; ++p)
        {
            auto& pattern = gridData.patterns[p];

            // Clears each pattern's solo once, during the first track, before any track can claim
            // it. It has to stay ahead of the test for a missing node, or a pattern without a node
            // for track 0 would keep its old solo.
            if (t == 0)
                pattern.soloTrack = -1;

            const auto node = trackSteps.getChildWithName (Node::gridTrackPattern (p));

            // A pattern without a node for this track keeps the last step, setting b and mute that
            // the record already holds.
            if (! node.isValid())
                continue;

            auto readInt = [&node, t] (char field, double fallback)
            { return TreeRead::toInt (TreeRead::number (node, Grid::patternSetting (t, field), fallback)); };

            pattern.lastStep[t] = readInt ('a', 15);
            pattern.stepSettingB[t] = readInt ('b', 0);
            pattern.mute[t] = readInt ('c', 0) != 0;

            // Tracks are visited in rising order, so if tracks 2 and 5 are both stored as soloed,
            // track 5 is the one kept.
            if (readInt ('d', 0) == 1)
                pattern.soloTrack = t;
        }
    }
}

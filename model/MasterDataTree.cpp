#include "model/MasterData.h"

#include "model/TreeRead.h"

#include <cstring>

// The tree side of MasterData: the listener on the whole state tree, the three deferred jobs
// and the readers that fill the records from the tree after a restore. Message thread.

namespace
{
    juce::Identifier key (const juce::String& text) { return juce::Identifier (text); }

    juce::String twoDigit (int step) { return juce::String (10 + step); }
}

juce::ValueTree MasterData::stepModeTree() const
{
    return const_cast<juce::CachedValue<float>&> (masterValue).getValueTree().getChildWithName ("stepmodetree");
}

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
    // The number n of a node whose type is `stem` + n, as the readers name their nodes
    // (decimal, no leading zero); -1 for any other type.
    auto numberOf = [&node] (const char* stem)
    {
        const auto type = node.getType().toString();

        if (! type.startsWith (stem))
            return -1;

        const auto n = type.substring ((int) std::strlen (stem)).getIntValue();
        return type == stem + juce::String (n) ? n : -1;
    };

    Destination d;
    const auto stepTree = stepModeTree();

    if (node == stepTree)
    {
        d.stepPattern = stepData.workingPattern;
        return d;
    }

    if (stepTree.isValid() && node.getParent() == stepTree)
    {
        const int n = numberOf ("ptrn");

        if (StepSamplerData::isValidPattern (n))
        {
            d.stepPattern = n;
            d.storedPattern = true;
            d.sharedSettings = false;
        }
        return d;
    }

    const auto grid = const_cast<juce::CachedValue<float>&> (masterValue).getValueTree().getChildWithName ("gridtree");
    const auto parent = node.getParent();

    if (! grid.isValid() || ! parent.isValid())
        return d;

    if (parent == grid.getChildWithName ("gridptrnmaintree"))
    {
        // Note blocks: their property names mean nothing.
        d.sharedSettings = false;
        return d;
    }

    if (parent.getParent() == grid.getChildWithName ("gridsteptree"))
    {
        for (const auto* stem : { "ptrntree", "dirsizetree" })
        {
            const int n = numberOf (stem) - 1;

            if (n >= 0 && n < numPatterns)
                d.gridPattern = n;
        }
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

    auto numberOf = [&tree, &property]
    {
        return (float) tree.getProperty (property).toString().getDoubleValue();
    };

    // Every edit reaches the records of the pattern whose node it was made on.
    const auto destination = destinationOf (tree);

    if (! destination.sharedSettings && destination.stepPattern < 0)
        return;

    switch (id[0])
    {
        case 'D':
            if (! destination.sharedSettings)
                return;

            pendingGridTrackSelection = juce::jlimit (0, numGridTracks - 1, id[2] - 'A');
            startTimer (0, 5);
            return;

        case 'E':
            return;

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

        case 'Y':
            decode (id, numberOf(), destination);
            return;

        default:
            break;
    }

    if (id[4] == 'Z')
    {
        const int t = id[2] - 'A';

        if (id[6] == 'a' && t >= 0 && t < numGridTracks && destination.sharedSettings)
            gridTracks[t].trackFx.setFxOrder (tree.getProperty (property).toString());

        return;
    }

    if (! parameterSyncSuspended.load())
        decode (id, numberOf(), destination);
}

void MasterData::timerCallback (int timerId)
{
    switch (timerId)
    {
        case 0:
            stopTimer (0);
            selectedGridTrack = pendingGridTrackSelection;
            break;

        case 1:
        {
            stopTimer (1);

            for (int p = 0; p < numPatterns; ++p)
            {
                const auto units = pendingFxOrderUnits[p].exchange (0);

                if (units == 0)
                    continue;

                // Where the pattern's values live now: the working set, or its stored node after
                // a switch away from it.
                const auto node = stepData.stepSampler.homeOf (p);

                for (int u = 0; u < StepModeData::numUnits; ++u)
                {
                    const auto& orderKey = stepData.fxOrderKeys[u];

                    if ((units & (1u << u)) != 0 && node.hasProperty (orderKey))
                        stepData.stepSampler.record (u, p).unitFx.setFxOrder (node.getProperty (orderKey).toString());
                }
            }
            break;
        }

        case 2:
            stopTimer (2);
            readStepPatternData();
            break;

        default:
            break;
    }
}

//==================================================================================================
void MasterData::readStepPatternData()
{
    for (int n = 0; n < numPatterns; ++n)
        readStepPattern (n);
}

void MasterData::readStepPattern (int n, bool keepTrackValues)
{
    if (! StepSamplerData::isValidPattern (n))
        return;

    using namespace TreeRead;

    readUnitARecord (n, true);

    const auto stepTree = stepModeTree();
    const auto node = stepData.stepSampler.homeOf (n);
    auto& r = stepData.stepSampler.record (0, n);
    auto& clock = stepData.stepFxClocks[n];

    auto num = [&node] (const juce::String& id, double fallback) { return (float) number (node, key (id), fallback); };
    auto flg = [&num] (const juce::String& id, double fallback) { return num (id, fallback) > 0.5f; };
    auto itg = [&node] (const juce::String& id, int fallback) { return integer (node, key (id), fallback); };

    // The current pattern takes its four track values from the host parameters.
    if (! keepTrackValues)
    {
        const bool isCurrent = (n == stepData.getCurrentPattern());
        auto trackValue = [&] (const char* id, double fallback)
        {
            return isCurrent ? hostParameterValue (id, num (id, fallback)) : num (id, fallback);
        };

        r.trackVolume = trackValue ("J_A_a", 0.7);
        r.mute = trackValue ("B_C_A_Q_a", 0.0) > 0.5f;
        r.solo = trackValue ("B_C_A_Q_b", 0.0) > 0.5f;
        r.mono = trackValue ("B_C_A_Q_f", 1.0) > 0.5f;
    }

    clock.lastStep = itg ("B_I_a", 15);
    clock.playDirection = itg ("B_I_b", 1);
    clock.clockDivision = itg ("B_I_c", 1);

    for (int u = 0; u < StepModeData::numUnits; ++u)
        clock.unitFlags[u] = flg ("B_H_" + unitPrefix (u) + "v", 1.0);

    // Step-effect slots: stored pattern nodes do not hold these, so their defaults are the
    // working values of "stepmodetree".
    for (int fxSlot = 0; fxSlot < StepModeData::numFxSlots; ++fxSlot)
    {
        auto& row = stepData.stepFxSettings[fxSlot][n];
        const auto stem = "B_C_" + juce::String::charToString ((juce::juce_wchar) ('M' + fxSlot)) + "_";

        auto fromLive = [&] (const juce::String& id, float current)
        {
            return (float) number (stepTree, key (id), current);
        };

        row.paramK = num (stem + "k", fromLive (stem + "k", row.paramK));

        for (int i = 0; i < 4; ++i)
        {
            const auto flagId = stem + juce::String::charToString ((juce::juce_wchar) ('c' + i));
            const auto paramId = stem + juce::String::charToString ((juce::juce_wchar) ('g' + i));
            row.flags[i] = num (flagId, fromLive (flagId, row.flags[i] ? 1.0f : 0.0f)) > 0.5f;
            row.params[i] = num (paramId, fromLive (paramId, row.params[i]));
        }

        for (int s = 0; s < 16; ++s)
            row.stepSwitches[s] = flg (stem + "l" + twoDigit (s), 0.0);
    }
}

void MasterData::readUnitARecord (int n, bool keepTrackValues)
{
    if (! StepSamplerData::isValidPattern (n))
        return;

    using namespace TreeRead;

    const auto node = stepData.stepSampler.homeOf (n);
    auto& r = stepData.stepSampler.record (0, n);

    auto num = [&node] (const juce::String& id, double fallback) { return (float) number (node, key (id), fallback); };
    auto flg = [&num] (const juce::String& id, double fallback) { return num (id, fallback) > 0.5f; };
    auto itg = [&node] (const juce::String& id, int fallback) { return integer (node, key (id), fallback); };

    // Pattern-wide settings.
    if (! keepTrackValues)
    {
        r.trackVolume = num ("J_A_a", 0.7);
        r.mute = flg ("B_C_A_Q_a", 0.0);
        r.solo = flg ("B_C_A_Q_b", 0.0);
        r.mono = flg ("B_C_A_Q_f", 1.0);
    }

    for (int s = 0; s < 16; ++s)
        r.stepSwitches[s] = itg ("B_C_A_S_a" + twoDigit (s), 1) > 0;

    r.lastStep = itg ("B_C_A_Q_c", 15);
    r.playDirection = itg ("B_C_A_Q_d", 1);
    r.clockDivision = itg ("B_C_A_Q_e", 1);

    // Lanes of unit A.
    struct LaneDefaults
    {
        char letter;
        bool hasH;
        float h;
        float stepValue;
        int kind;       // 0 float values, 1 float values and int second values, 2 whole-number
                        // floats and int second values, 3 int values and int second values, 4 int values
        int second;
    };

    // A missing key reads as the value the editor's controls write for it and a pattern clear
    // stores, so a state saved before any editor ran plays as one saved after: the amp level
    // steps at 0.6667, the track pan in the centre (0.5; 0 would be hard left).
    static constexpr LaneDefaults lanes[] = {
        { 'A', true, 1.0f, 0.6667f, 0, 0 }, { 'B', true, 1.0f, 1.0f, 0, 0 }, { 'C', true, 1.0f, 1.0f, 1, 0 },
        { 'D', false, 0.0f, 1.0f, 2, 1 }, { 'E', false, 0.0f, 0.0f, 3, 1 }, { 'F', true, 0.0f, 0.0f, 4, 0 },
        { 'G', true, 0.5f, 0.0f, 0, 0 }, { 'H', true, 1.0f, 1.0f, 0, 0 }, { 'I', true, 0.0f, 1.0f, 0, 0 },
        { 'J', true, 0.0f, 0.0f, 0, 0 }, { 'K', true, 0.0f, 0.0f, 0, 0 }
    };

    for (const auto& d : lanes)
    {
        const auto stem = "B_C_A_" + juce::String::charToString ((juce::juce_wchar) d.letter) + "_";
        auto& lane = r.laneRows[d.letter - 'A' + 1];
        lane.laneOn = flg (stem + "y", 0.0);

        const float h = d.hasH ? num (stem + "h", d.h) : 0.0f;

        switch (d.letter)
        {
            case 'A': r.ampLevel = h; break;
            case 'B': r.triggerChance = h; break;
            case 'C': r.reverseAmount = h; r.reverseOn = flg (stem + "i", 0.0); break;
            case 'F': r.tuneTranspose = h; r.tuneDetune = num (stem + "i", 0.0); break;
            case 'G': r.pan = h; break;
            case 'H':
                r.filterCutoff = h;
                r.filterResonance = num (stem + "i", 0.0);
                r.filterDrive = num (stem + "j", 0.0);
                r.filterKind = itg (stem + "k", 0);
                break;
            case 'I':
                r.ampAttack = h;
                r.ampHold = num (stem + "i", 1.0);
                r.ampDecay = num (stem + "j", 0.5);
                break;
            case 'J': r.sendDelay = h; break;
            case 'K': r.sendReverb = h; break;
            default: break;
        }

        for (int s = 0; s < 16; ++s)
        {
            const auto a = stem + "a" + twoDigit (s);
            const auto b = stem + "b" + twoDigit (s);

            switch (d.kind)
            {
                case 0: lane.values[s].asFloat = num (a, d.stepValue); break;
                case 1: lane.values[s].asFloat = num (a, d.stepValue); lane.secondValues[s].asInt = itg (b, d.second); break;
                case 2: lane.values[s].asFloat = (float) TreeRead::toInt (num (a, d.stepValue)); lane.secondValues[s].asInt = itg (b, d.second); break;
                case 3: lane.values[s].asInt = itg (a, (int) d.stepValue); lane.secondValues[s].asInt = itg (b, d.second); break;
                case 4: lane.values[s].asInt = itg (a, (int) d.stepValue); break;
                default: break;
            }
        }
    }

    // Unit effects of unit A: the order at once, the parameters as base values.
    auto& fx = r.unitFx;
    applyEffectOrderText (fx, text (node, key ("B_C_A_R_Z_a"), "TB:1 2 3 4"));

    fx.tiltOn = flg ("B_C_A_R_A_a", 0.0);
    for (int i = 0; i < 3; ++i)
        fx.tilt[i].baseValue = num ("B_C_A_R_A_" + juce::String::charToString ((juce::juce_wchar) ('b' + i)), 0.5);

    static constexpr double compDefaults[6] { 0.8728, 0.552, 0.15, 0.43, 0.5, 1.0 };
    fx.compOn = flg ("B_C_A_R_B_a", 0.0);
    for (int i = 0; i < 6; ++i)
        fx.comp[i].baseValue = num ("B_C_A_R_B_" + juce::String::charToString ((juce::juce_wchar) ('b' + i)), compDefaults[i]);
    fx.compFlag = flg ("B_C_A_R_B_h", 0.0);

    static constexpr double lofiDefaults[6] { 1.0, 1.0, 1.0, 1.0, 0.0, 1.0 };
    fx.lofiOn = flg ("B_C_A_R_C_a", 0.0);
    for (int i = 0; i < 6; ++i)
        fx.lofi[i].baseValue = num ("B_C_A_R_C_" + juce::String::charToString ((juce::juce_wchar) ('b' + i)), lofiDefaults[i]);
    fx.lofiInt = itg ("B_C_A_R_C_h", 0);

    static constexpr double driveDefaults[3] { 0.0, 0.5, 1.0 };
    fx.driveOn = flg ("B_C_A_R_D_a", 0.0);
    for (int i = 0; i < 3; ++i)
        fx.drive[i].baseValue = num ("B_C_A_R_D_" + juce::String::charToString ((juce::juce_wchar) ('b' + i)), driveDefaults[i]);
    fx.driveInt = itg ("B_C_A_R_D_e", 0);
}

//==================================================================================================
void MasterData::loadGridFromTree()
{
    const auto grid = masterValue.getValueTree().getChildWithName ("gridtree");
    const auto settings = grid.getChildWithName ("gridtrksettingtree");
    const auto steps = grid.getChildWithName ("gridsteptree");

    auto replay = [this] (juce::ValueTree node)
    {
        for (int i = 0; i < node.getNumProperties(); ++i)
            valueTreePropertyChanged (node, node.getPropertyName (i));
    };

    for (int t = 0; t < numGridTracks; ++t)
    {
        const auto number = juce::String (t + 1);
        const auto letter = juce::String::charToString ((juce::juce_wchar) ('A' + t));

        const auto trackSettings = settings.getChildWithName ("trktree" + number);

        if (trackSettings.isValid())
        {
            auto& track = gridTracks[t];
            track.rangeLow = (float) TreeRead::number (trackSettings, key ("F_" + letter + "_a"), 0.0);
            track.rangeHigh = juce::jmax (track.rangeLow,
                                          (float) TreeRead::number (trackSettings, key ("F_" + letter + "_b"), 1.0));
        }

        replay (settings.getChildWithName ("modtree" + number));
        replay (settings.getChildWithName ("prmtree" + number));

        auto trackSteps = steps.getChildWithName ("trktree" + number);
        replay (trackSteps);

        for (int c = 0; c < trackSteps.getNumChildren(); ++c)
            replay (trackSteps.getChild (c));
    }

    loadGridStepSettings();
}

void MasterData::loadGridStepSettings()
{
    const auto steps = masterValue.getValueTree().getChildWithName ("gridtree").getChildWithName ("gridsteptree");

    for (int t = 0; t < numGridTracks; ++t)
    {
        const auto letter = juce::String::charToString ((juce::juce_wchar) ('A' + t));
        const auto trackSteps = steps.getChildWithName ("trktree" + juce::String (t + 1));

        for (int p = 0; p < numPatterns; ++p)
        {
            auto& pattern = gridData.patterns[p];

            if (t == 0)
                pattern.soloTrack = -1;

            const auto node = trackSteps.getChildWithName ("dirsizetree" + juce::String (p + 1));

            if (! node.isValid())
                continue;

            auto readInt = [&node, &letter] (const char* field, double fallback)
            {
                return TreeRead::toInt (TreeRead::number (node, key ("A_" + letter + "_" + field), fallback));
            };

            pattern.lastStep[t] = readInt ("a", 15);
            pattern.stepSettingB[t] = readInt ("b", 0);
            pattern.mute[t] = readInt ("c", 0) != 0;

            if (readInt ("d", 0) == 1)
                pattern.soloTrack = t;
        }
    }
}

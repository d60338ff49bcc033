#include "model/MasterData.h"

#include "model/TreeRead.h"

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

    switch (id[0])
    {
        case 'D':
            pendingGridTrackSelection = juce::jlimit (0, numGridTracks - 1, id[2] - 'A');
            startTimer (0, 5);
            return;

        case 'E':
            return;

        case 'F':
        {
            // As a tree property, section F is a grid track's value range.
            const int t = id[2] - 'A';

            if (t < 0 || t >= numGridTracks)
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
            gridData.decode (id, numberOf());
            return;

        default:
            break;
    }

    if (id[4] == 'Z')
    {
        const int t = id[2] - 'A';

        if (id[6] == 'a' && t >= 0 && t < numGridTracks)
            gridTracks[t].trackFx.setFxOrder (tree.getProperty (property).toString());

        return;
    }

    hostParameterChanged (name, numberOf());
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
            const auto units = pendingFxOrderUnits.exchange (0);
            const auto node = stepModeTree();
            const int p = stepData.getCurrentPattern();

            if (! node.isValid() || ! StepSamplerData::isValidPattern (p))
                break;

            for (int u = 0; u < StepModeData::numUnits; ++u)
            {
                const auto& orderKey = stepData.fxOrderKeys[u];

                if ((units & (1u << u)) != 0 && node.hasProperty (orderKey))
                    stepData.stepSampler.record (u, p).unitFx.setFxOrder (node.getProperty (orderKey).toString());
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

void MasterData::readStepPattern (int n)
{
    if (! StepSamplerData::isValidPattern (n))
        return;

    using namespace TreeRead;

    const auto stepTree = stepModeTree();
    const int p = stepData.getCurrentPattern();
    const bool isCurrent = (n == p);
    const auto node = isCurrent ? stepTree : patternNode (stepTree, n);

    auto& r = stepData.stepSampler.record (0, n);
    auto& clock = stepData.stepFxClocks[n];

    auto num = [&node] (const juce::String& id, double fallback) { return (float) number (node, key (id), fallback); };
    auto flg = [&num] (const juce::String& id, double fallback) { return num (id, fallback) > 0.5f; };
    auto itg = [&node] (const juce::String& id, int fallback) { return integer (node, key (id), fallback); };

    // Pattern-wide settings; the current pattern takes four of them from the host parameters.
    r.trackVolume = isCurrent ? hostParameterValue ("J_A_a", num ("J_A_a", 0.7)) : num ("J_A_a", 0.7);

    for (int s = 0; s < 16; ++s)
        r.stepSwitches[s] = itg ("B_C_A_S_a" + twoDigit (s), 1) > 0;

    clock.lastStep = itg ("B_I_a", 15);
    clock.playDirection = itg ("B_I_b", 1);
    clock.clockDivision = itg ("B_I_c", 1);

    for (int u = 0; u < StepModeData::numUnits; ++u)
        clock.unitFlags[u] = flg ("B_H_" + unitPrefix (u) + "v", 1.0);

    r.mute = isCurrent ? hostParameterValue ("B_C_A_Q_a", num ("B_C_A_Q_a", 0.0)) > 0.5f : flg ("B_C_A_Q_a", 0.0);
    r.solo = isCurrent ? hostParameterValue ("B_C_A_Q_b", num ("B_C_A_Q_b", 0.0)) > 0.5f : flg ("B_C_A_Q_b", 0.0);
    r.lastStep = itg ("B_C_A_Q_c", 15);
    r.playDirection = itg ("B_C_A_Q_d", 1);
    r.clockDivision = itg ("B_C_A_Q_e", 1);
    r.mono = isCurrent ? hostParameterValue ("B_C_A_Q_f", num ("B_C_A_Q_f", 1.0)) > 0.5f : flg ("B_C_A_Q_f", 1.0);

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

#include "core/DefaultStateTree.h"

namespace
{
    constexpr int numUnits = 8;
    constexpr int numGridTracks = 16;

    // The single-precision 0.3 widened to double, as the grid modulation defaults store it.
    const double pointThreeF = (double) 0.3f;

    juce::String trackLetter (int track)   // track 1..16 -> "A".."P"
    {
        return juce::String::charToString ((juce::juce_wchar) ('A' + track - 1));
    }

    // The modulation parts of a grid track's sound values ("A_") and track-effect settings ("X_"):
    // each parameter has two (source int, amount double) pairs.
    void setModulationPairs (juce::ValueTree& node, const juce::String& prefix)
    {
        node.setProperty (prefix + "1", 0, nullptr);
        node.setProperty (prefix + "2", 0.0, nullptr);
        node.setProperty (prefix + "3", 0, nullptr);
        node.setProperty (prefix + "4", 0.0, nullptr);
    }

    juce::ValueTree buildParameterModTree (int track)
    {
        juce::ValueTree prm (DefaultStateTree::numbered ("prmtree", track));
        const auto t = trackLetter (track);

        for (auto f : { "e", "f", "g", "h", "i", "k", "l", "m", "n", "o", "p", "q", "r" })
            setModulationPairs (prm, "A_" + t + "_" + f);

        for (auto g : { "_C_e", "_C_f", "_C_g", "_C_h", "_D_c", "_D_d", "_D_e", "_E_a", "_E_b" })
            setModulationPairs (prm, "X_" + t + "_" + g);

        return prm;
    }

    struct SourceDefaults
    {
        const char* letters;
        std::initializer_list<double> values;
    };

    juce::ValueTree buildModulationSourceTree (int track)
    {
        juce::ValueTree mod (DefaultStateTree::numbered ("modtree", track));
        const auto t = trackLetter (track);

        // Two track sequencers (B, C), two LFOs (D, E), two 2D-LFOs (F, G), two sample-and-holds
        // (H, I); the first of each pair is written first.
        const SourceDefaults tsDefaults  { "abcdefghijklmn", { 0, 0, 0, 0, 0, 0, 0, 0, pointThreeF, 8.0, 0.0, 0.5, 0.0, 1.0 } };
        const SourceDefaults lfoDefaults { "abcdefgh",       { 0, 0, 0, 0, pointThreeF, 8.0, 0.0, 1.0 } };
        const SourceDefaults xyDefaults  { "abcdefghi",      { 0, 0, 0, 0, 0, pointThreeF, 8.0, 0.0, 1.0 } };
        const SourceDefaults shDefaults  { "abcd",           { 0, 0, 0, 0.5 } };

        const std::pair<const char*, const SourceDefaults*> order[] = {
            { "B", &tsDefaults }, { "D", &lfoDefaults }, { "F", &xyDefaults }, { "H", &shDefaults },
            { "C", &tsDefaults }, { "E", &lfoDefaults }, { "G", &xyDefaults }, { "I", &shDefaults }
        };

        for (const auto& [source, defaults] : order)
        {
            int field = 0;
            for (auto value : defaults->values)
            {
                const auto id = "G_" + t + "_" + source + "_" + juce::String::charToString ((juce::juce_wchar) defaults->letters[field++]);
                mod.setProperty (id, (double) value, nullptr);
            }
        }

        return mod;
    }
}

juce::Identifier DefaultStateTree::numbered (const char* name, int number, const char* suffix)
{
    return juce::String (name) + juce::String (number) + suffix;
}

juce::ValueTree DefaultStateTree::build()
{
    juce::ValueTree root ("mastertree");

    juce::ValueTree slicer ("slicertree");
    for (int n = 1; n <= numUnits; ++n)
    {
        juce::ValueTree unit (numbered ("unit", n, "tree"));
        unit.setProperty ("E_0_fname", juce::String(), nullptr);
        unit.appendChild (juce::ValueTree ("sliceptree"), nullptr);
        slicer.appendChild (unit, nullptr);
    }
    slicer.setProperty ("Z_m", 0, nullptr);
    root.appendChild (slicer, nullptr);

    juce::ValueTree grid ("gridtree");
    grid.appendChild (juce::ValueTree ("gridptrnmaintree"), nullptr);

    juce::ValueTree trackSettings ("gridtrksettingtree");
    trackSettings.setProperty ("focustrk", 0, nullptr);

    juce::ValueTree gridSteps ("gridsteptree");

    for (int t = 1; t <= numGridTracks; ++t)
    {
        juce::ValueTree settings (numbered ("trktree", t));
        settings.setProperty ("fxorder", "TB:1 2 3 4", nullptr);
        settings.setProperty ("trkname", "TRK " + juce::String (t), nullptr);
        settings.setProperty ("modtab", 0, nullptr);

        auto prm = buildParameterModTree (t);
        auto mod = buildModulationSourceTree (t);

        trackSettings.appendChild (prm, nullptr);
        trackSettings.appendChild (mod, nullptr);
        trackSettings.appendChild (settings, nullptr);

        juce::ValueTree stepSide (numbered ("trktree", t));
        stepSide.setProperty ("prmsel", 0, nullptr);
        gridSteps.appendChild (stepSide, nullptr);
    }

    grid.appendChild (gridSteps, nullptr);
    grid.appendChild (trackSettings, nullptr);
    root.appendChild (grid, nullptr);

    root.appendChild (juce::ValueTree ("steptree"), nullptr);
    root.appendChild (juce::ValueTree ("trigtree"), nullptr);
    root.appendChild (juce::ValueTree ("stepmodetree"), nullptr);

    return root;
}

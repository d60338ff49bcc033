/*
 * Builds the default state from the bottom up and returns it as one root. Two helpers each fill a
 * node for one grid track with properties, and build() hangs both beside that track's own
 * settings. Properties and children keep the order in which they are added, so moving a call
 * changes the stored layout. Nothing is kept between calls, and the null undo manager makes these
 * writes impossible to undo.
 */
#include "core/DefaultStateTree.h"

#include "model/StateKeys.h"

namespace
{
constexpr int numUnits = 8;
constexpr int numGridTracks = 16;

// The single-precision 0.3 widened to double, as the grid modulation defaults store it.
const double pointThreeF = (double) 0.3f;

// The modulation parts of a grid track's sound values and track-effect settings: each
// parameter has two (source int, amount double) pairs, parts 1 to 4.
template <typename KeyOfPart>
void setModulationPairs (juce::ValueTree& node, KeyOfPart keyOf)
{
    // The literals fix the stored type: 0 becomes an int var and 0.0 a double var, so keep the
    // decimal point.
    node.setProperty (keyOf (1), 0, nullptr);
    node.setProperty (keyOf (2), 0.0, nullptr);
    node.setProperty (keyOf (3), 0, nullptr);
    node.setProperty (keyOf (4), 0.0, nullptr);
}

juce::ValueTree buildParameterModTree (int track) // track 0..15
{
    using StateKeys::Grid::parameterModulation, StateKeys::Grid::effectModulation;
    juce::ValueTree prm (StateKeys::Node::gridTrackParameters (track));

    // The run of letters skips j. Thirteen letters with four parts each give 52 properties.
    for (char f : { 'e', 'f', 'g', 'h', 'i', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r' })
        setModulationPairs (prm, [=] (int part) { return parameterModulation (track, f, part); });

    // Nine pairs with four parts each add 36 more, which brings the node to 88 properties.
    const std::pair<char, char> effectFields[] = { { 'C', 'e' }, { 'C', 'f' }, { 'C', 'g' }, { 'C', 'h' }, { 'D', 'c' },
                                                   { 'D', 'd' }, { 'D', 'e' }, { 'E', 'a' }, { 'E', 'b' } };
    for (const auto& [effect, field] : effectFields)
        setModulationPairs (prm, [=, e = effect, f = field] (int part) { return effectModulation (track, e, f, part); });

    return prm;
}

// Pairs each field letter with the default at the same index, so letters needs at least as many
// characters as values has numbers.
struct SourceDefaults
{
    const char* letters;
    // Does not own its numbers: their array lives only as long as the object first initialised
    // with them, so a copy must not outlive it.
    std::initializer_list<double> values;
};

juce::ValueTree buildModulationSourceTree (int track) // track 0..15
{
    juce::ValueTree mod (StateKeys::Node::gridTrackSources (track));

    // Two track sequencers (B, C), two LFOs (D, E), two 2D-LFOs (F, G), two sample-and-holds
    // (H, I); the first of each pair is written first.
    const SourceDefaults tsDefaults { "abcdefghijklmn", { 0, 0, 0, 0, 0, 0, 0, 0, pointThreeF, 8.0, 0.0, 0.5, 0.0, 1.0 } };
    const SourceDefaults lfoDefaults { "abcdefgh", { 0, 0, 0, 0, pointThreeF, 8.0, 0.0, 1.0 } };
    const SourceDefaults xyDefaults { "abcdefghi", { 0, 0, 0, 0, 0, pointThreeF, 8.0, 0.0, 1.0 } };
    const SourceDefaults shDefaults { "abcd", { 0, 0, 0, 0.5 } };

    const std::pair<char, const SourceDefaults*> order[] = { { 'B', &tsDefaults }, { 'D', &lfoDefaults }, { 'F', &xyDefaults },
                                                             { 'H', &shDefaults }, { 'C', &tsDefaults },  { 'E', &lfoDefaults },
                                                             { 'G', &xyDefaults }, { 'I', &shDefaults } };

    for (const auto& [source, defaults] : order)
    {
        // Steps through the letters alongside the values: for source D, index 4 writes field e as
        // pointThreeF and index 5 writes field f as 8.0.
        int field = 0;
        for (auto value : defaults->values)
            mod.setProperty (StateKeys::Grid::sourceField (track, source, defaults->letters[field++]), (double) value, nullptr);
    }

    return mod;
}
}

juce::ValueTree DefaultStateTree::build()
{
    using namespace StateKeys;
    juce::ValueTree root (Node::root);

    juce::ValueTree slicer (Node::slicer);
    for (int unit = 0; unit < numUnits; ++unit)
    {
        juce::ValueTree unitTree (Node::slicerUnit (unit));
        unitTree.setProperty (Slicer::fileName, juce::String(), nullptr);
        unitTree.appendChild (juce::ValueTree (Node::slicePoints), nullptr);
        slicer.appendChild (unitTree, nullptr);
    }
    slicer.setProperty (Root::mode, 0, nullptr);
    root.appendChild (slicer, nullptr);

    juce::ValueTree grid (Node::grid);
    grid.appendChild (juce::ValueTree (Node::gridPatterns), nullptr);

    juce::ValueTree trackSettings (Node::gridTrackSettings);
    trackSettings.setProperty (Grid::focusTrack, 0, nullptr);

    juce::ValueTree gridSteps (Node::gridSteps);

    for (int t = 0; t < numGridTracks; ++t)
    {
        // This node and stepSide below share a type but get different parents, so a lookup by type
        // must start from the right parent.
        juce::ValueTree settings (Node::gridTrack (t));
        settings.setProperty (Grid::effectOrder, Grid::effectOrderDefault, nullptr);
        settings.setProperty (Grid::trackName, Grid::trackNameDefault (t), nullptr);
        settings.setProperty (Grid::modulationTab, 0, nullptr);

        auto prm = buildParameterModTree (t);
        auto mod = buildModulationSourceTree (t);

        // Track t takes the child indices 3t to 3t + 2 in this order, so track 2 has 6, 7 and 8.
        trackSettings.appendChild (prm, nullptr);
        trackSettings.appendChild (mod, nullptr);
        trackSettings.appendChild (settings, nullptr);

        juce::ValueTree stepSide (Node::gridTrack (t));
        stepSide.setProperty (Grid::parameterSelection, 0, nullptr);
        gridSteps.appendChild (stepSide, nullptr);
    }

    grid.appendChild (gridSteps, nullptr);
    grid.appendChild (trackSettings, nullptr);
    root.appendChild (grid, nullptr);

    root.appendChild (juce::ValueTree (Node::steps), nullptr);
    root.appendChild (juce::ValueTree (Node::triggers), nullptr);
    root.appendChild (juce::ValueTree (Node::stepMode), nullptr);

    return root;
}

#pragma once

// A stored state with one text in every number it holds: the host-parameter attributes, every
// numeric property of the state tree, and a key of each family the plug-in reads from the tree
// (slicer units, grid tracks, steps and pattern settings, step units, step-effect slots, clocks,
// stored patterns), each in the node it is read from. Stored patterns are read by the same code
// whichever their number: the first two and the last stand for all. Shared by the unit tests and the host-level
// program (header only, JUCE's core alone): both restore it, in process and through the built
// plug-in files.

#include <juce_core/juce_core.h>

#include <functional>

namespace state_key_families
{

/** The stored patterns that carry keys (numbered from 1 in the grid's nodes, from 0 in step
    mode's). */
constexpr int storedPatterns[] = { 1, 2, 32 };

inline juce::String letter (int i)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + i));
}

inline juce::XmlElement& childOf (juce::XmlElement& parent, const juce::String& tag)
{
    if (auto* c = parent.getChildByName (tag))
        return *c;
    return *parent.createNewChildElement (tag);
}

/** The per-pattern keys of step unit `u` and of the pattern settings, as the working set of
    "stepmodetree" and every stored pattern "ptrnN" hold them. */
inline void setStepPatternKeys (juce::XmlElement& node, int u, const juce::String& text)
{
    const auto p = letter (u) + "_";

    for (int s = 0; s < 16; ++s)
    {
        const auto m = juce::String (100 + s), n = juce::String (10 + s);
        for (auto* k : { "_slp1", "_slp2", "_slu" })
            node.setAttribute ("B_A_" + p + m + k, text);
        for (auto* k : { "_a", "_b" })
            node.setAttribute ("B_B_" + p + m + k, text);
        node.setAttribute ("B_C_" + p + "S_a" + n, text);
        node.setAttribute ("B_H_" + p + m + "_c", text);
        node.setAttribute ("B_G_a" + n, text);
    }

    for (auto f : { "a", "b", "c", "d", "e", "f" })
        node.setAttribute ("B_C_" + p + "Q_" + f, text);

    // The lanes A..K: switch, unit values h..k, step values a and second values b.
    for (int lane = 0; lane < 11; ++lane)
    {
        const auto stem = "B_C_" + p + letter (lane) + "_";
        for (auto f : { "y", "h", "i", "j", "k" })
            node.setAttribute (stem + f, text);
        for (int s = 0; s < 16; ++s)
        {
            node.setAttribute (stem + "a" + juce::String (10 + s), text);
            node.setAttribute (stem + "b" + juce::String (10 + s), text);
        }
    }

    // Unit effects: tilt, compressor, lo-fi, drive.
    for (int block = 0; block < 4; ++block)
        for (char f = 'a'; f <= 'h'; ++f)
            node.setAttribute ("B_C_" + p + "R_" + letter (block) + "_" + juce::String::charToString (f), text);

    node.setAttribute ("B_C_" + p + "Z_b", text);
    node.setAttribute ("B_C_" + p + "G_y", text);
    node.setAttribute ("B_H_" + p + "v", text);
    node.setAttribute ("B_H_" + p + "w", text);
    node.setAttribute ("J_" + p + "a", text);

    // Step-effect slots M..P and the step-effect clock.
    for (int slot = 0; slot < 4; ++slot)
    {
        const auto stem = "B_C_" + letter (12 + slot) + "_";
        for (char f = 'b'; f <= 'k'; ++f)
            node.setAttribute (stem + juce::String::charToString (f), text);
        for (int s = 0; s < 16; ++s)
            node.setAttribute (stem + "l" + juce::String (10 + s), text);
    }

    for (auto f : { "B_I_a", "B_I_b", "B_I_c" })
        node.setAttribute (f, text);
}

/** `state` (a "ZELMO2FREE" element with its "mastertree") with `text` in every number. */
inline void fillEveryNumber (juce::XmlElement& state, const juce::String& text)
{
    // The host parameters and every numeric property already in the tree.
    for (int i = 0; i < state.getNumAttributes(); ++i)
    {
        const auto name = state.getAttributeName (i);
        if (name != "presetName" && name != "lastBrwsPath" && name != "sampPath")
            state.setAttribute (name, text);
    }

    std::function<void (juce::XmlElement&)> fillNode = [&] (juce::XmlElement& e)
    {
        for (int i = 0; i < e.getNumAttributes(); ++i)
        {
            const auto value = e.getAttributeValue (i);
            if (value.isNotEmpty() && value.containsOnly ("0123456789.-+eE"))
                e.setAttribute (e.getAttributeName (i), text);
        }
        for (auto* c : e.getChildIterator())
            fillNode (*c);
    };

    auto& tree = childOf (state, "mastertree");
    fillNode (tree);
    tree.setAttribute ("V_a", text);

    // Slicer units: slice points, display, and the unit's track keys.
    auto& slicer = childOf (tree, "slicertree");
    slicer.setAttribute ("Z_m", text);
    for (int u = 1; u <= 8; ++u)
    {
        auto& unit = childOf (slicer, "unit" + juce::String (u) + "tree");
        unit.setAttribute ("zoomf", text);
        unit.setAttribute ("dispxf", text);
        auto& points = childOf (unit, "sliceptree");
        for (int k = 1; k <= 4; ++k)
            points.setAttribute ("E_slp" + juce::String (k), text);
    }

    // Grid: track settings and sounds, note blocks, steps and step settings of every pattern.
    auto& grid = childOf (tree, "gridtree");
    auto& settings = childOf (grid, "gridtrksettingtree");
    settings.setAttribute ("focustrk", text);
    auto& steps = childOf (grid, "gridsteptree");
    auto& notes = childOf (grid, "gridptrnmaintree");

    for (int t = 0; t < 16; ++t)
    {
        const auto n = juce::String (t + 1), l = letter (t);
        auto& track = childOf (settings, "trktree" + n);
        for (auto f :
             { "F_" + l + "_a", "F_" + l + "_b", "D_" + l + "_slu", "D_" + l + "_slp1", "D_" + l + "_slp2", juce::String ("modtab") })
            track.setAttribute (f, text);

        auto& sounds = childOf (settings, "prmtree" + n);
        for (auto f : { 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'x' })
            for (auto d : { "", "0", "1", "2", "3", "4" })
                sounds.setAttribute ("A_" + l + "_" + juce::String::charToString (f) + d, text);
        for (auto f : { "_A_a", "_B_b", "_C_b", "_C_e1", "_D_a", "_D_b1", "_E_a3" })
            sounds.setAttribute ("X_" + l + f, text);

        auto& sources = childOf (settings, "modtree" + n);
        for (auto source : { "B", "C", "D", "E", "F", "G", "H", "I" })
            for (char f = 'a'; f <= 'n'; ++f)
                sources.setAttribute ("G_" + l + "_" + source + "_" + juce::String::charToString (f), text);

        auto& trackSteps = childOf (steps, "trktree" + n);
        trackSteps.setAttribute ("prmsel", text);
        for (int p : storedPatterns)
        {
            auto& ptrn = childOf (trackSteps, "ptrntree" + juce::String (p));
            for (auto array : { "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z" })
                for (int s = 10; s <= 25; ++s)
                    ptrn.setAttribute (juce::String ("Y_") + array + "_" + l + "_" + juce::String (s), text);

            auto& dirSize = childOf (trackSteps, "dirsizetree" + juce::String (p));
            for (auto f : { "a", "b", "c", "d" })
                dirSize.setAttribute ("A_" + l + "_" + f, text);
        }
    }

    for (int p : storedPatterns)
        childOf (notes, "gridptrn" + juce::String (p)).setAttribute ("n1", text + "_" + text + "_" + text);

    // Step mode: the working set of the current pattern for every unit, the keys the tree
    // listener decodes as host-parameter families, and every stored pattern.
    auto& stepMode = childOf (tree, "stepmodetree");
    for (int u = 0; u < 5; ++u)
        setStepPatternKeys (stepMode, u, text);
    for (auto f : { "W_k",   "W_l",   "W_p",   "W_q",   "W_r",   "W_s10", "W_t10", "Y_k",   "Y_l",   "Y_c",
                    "Y_d",   "Y_h",   "Y_s10", "Y_t10", "B_Z_a", "B_Z_b", "B_Z_c", "B_Z_d", "B_Z_f", "H_A_a",
                    "H_B_b", "H_C_b", "I_A_a", "I_B_b", "I_C_b", "F_A_c", "F_A_g", "F_B_b", "Z_d" })
        stepMode.setAttribute (f, text);

    for (int p : storedPatterns)
    {
        auto& stored = childOf (stepMode, "ptrn" + juce::String (p - 1));
        for (int u = 0; u < 5; ++u)
            setStepPatternKeys (stored, u, text);
    }
}

} // namespace state_key_families

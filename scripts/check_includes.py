#!/usr/bin/env python3
"""The include direction between the product's folders, checked over the sources.

Each folder is a subsystem, and a folder includes only headers of its own and of the folders
below it:

    model                    data models and real-time records
    dsp        -> model      tables, effect cores, slot engines
    engine     -> dsp        main engine, clock, voices, chains
    core       -> engine     processor, parameters, state
    gui/kit    -> core       panel base, looks, widgets
    gui/step   -> gui/kit    step editor panels
    gui/lanes  -> gui/step   lane, effect and sample panels (built on the step editor's pieces)
    gui/dormant-> gui/lanes  the panels this edition never builds
    gui/editor -> gui/dormant the editor, its frame, dialogs, browser, presets, settings

("->" reads "may include, as well as everything below that"). So no two folders include each
other, directly or around a circle. Where a lower folder needs something of a higher one (a
container that shows a page of a higher folder, a lookup of a higher panel among its parents), the
lower folder declares an interface and the higher one implements it (gui/step/LanePanelFactory.h,
model/ModelOwner.h).

Two exceptions by name: core/Zelmo2AudioProcessor.cpp, where the processor creates its editor,
may include gui/ headers; and among the gui/ files only the editor itself
(gui/editor/Zelmo2AudioProcessorEditor.*) includes the processor's header: the panels reach the
processor through the editor's interface, gui/kit/EditorServices.h.

model/, dsp/ and engine/ compile without any JUCE GUI module: of JUCE they include only
juce_core, juce_events, juce_data_structures, juce_audio_basics, juce_audio_formats and juce_dsp
(the modules juce_core .. juce_dsp need themselves), never JuceHeader.h.

    scripts/check_includes.py             checks the tree this script belongs to
    scripts/check_includes.py --self-test  checks small trees that break each rule, then this one

Exit status 0 when every include keeps the rules, 1 when one does not (each is listed as
file:line: reason), 2 when the self-test finds the check itself wrong.
"""

import os
import re
import sys
import tempfile

LAYERS = ["model", "dsp", "engine", "core", "gui/kit", "gui/step", "gui/lanes", "gui/dormant", "gui/editor"]
AUDIO_FOLDERS = {"model", "dsp", "engine"}
AUDIO_JUCE_MODULES = {"juce_core", "juce_events", "juce_data_structures", "juce_audio_basics",
                      "juce_audio_formats", "juce_dsp"}
EDITOR_CREATOR = "core/Zelmo2AudioProcessor.cpp"
PROCESSOR_HEADER = "core/Zelmo2AudioProcessor.h"
PROCESSOR_INCLUDERS = {"gui/editor/Zelmo2AudioProcessorEditor.h", "gui/editor/Zelmo2AudioProcessorEditor.cpp"}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".inc")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(path):
    """The layer a root-relative path lies in, or None outside the product's folders."""
    for layer in sorted(LAYERS, key=len, reverse=True):
        if path.startswith(layer + "/"):
            return layer
    return None


def rank(layer):
    return LAYERS.index(layer)


def sources(root):
    for layer in LAYERS:
        top = os.path.join(root, layer)
        for folder, _, files in os.walk(top):
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def resolve(root, including, target):
    """The root-relative path a quoted include names: beside the including file, else from the root."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), target)).replace(os.sep, "/")
    if os.path.exists(os.path.join(root, beside)):
        return beside
    return os.path.normpath(target).replace(os.sep, "/")


def check(root):
    problems = []
    for path in sources(root):
        layer = folder_of(path)
        # A file directly below gui/ belongs to no subsystem.
        if layer is None:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
        for number, line in enumerate(lines, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, target = m.groups()
            where = "%s:%d: " % (path, number)
            if kind == "<":
                module = target.split("/")[0]
                if layer in AUDIO_FOLDERS and (target == "JuceHeader.h"
                                               or (module.startswith("juce_") and module not in AUDIO_JUCE_MODULES)):
                    problems.append(where + "%s/ compiles without JUCE's GUI modules; <%s> is not one of %s"
                                    % (layer, target, ", ".join(sorted(AUDIO_JUCE_MODULES))))
                continue
            included = resolve(root, path, target)
            other = folder_of(included)
            if other is None or other == layer:
                continue
            if included == PROCESSOR_HEADER and layer.startswith("gui/") and path not in PROCESSOR_INCLUDERS:
                problems.append(where + "only the editor includes the processor; a panel reaches it through "
                                        "gui/kit/EditorServices.h")
                continue
            if path == EDITOR_CREATOR and other.startswith("gui/"):
                continue
            if rank(other) > rank(layer):
                problems.append(where + "%s/ may not include %s (%s/ builds on %s/, not the other way round)"
                                % (layer, included, other, layer))
    return problems


def self_test():
    """Small trees, each breaking one rule, must fail the check; a tree keeping them must pass."""
    cases = [
        ("a clean tree", {"model/A.h": '#include <juce_data_structures/juce_data_structures.h>\n',
                          "dsp/B.h": '#include "model/A.h"\n#include <juce_dsp/juce_dsp.h>\n',
                          "gui/kit/C.h": '#include "core/D.h"\n',
                          "core/D.h": '#include "engine/E.h"\n',
                          "engine/E.h": '#include "dsp/B.h"\n',
                          "core/Zelmo2AudioProcessor.cpp": '#include "gui/editor/Zelmo2AudioProcessorEditor.h"\n',
                          "gui/editor/Zelmo2AudioProcessorEditor.cpp": '#include "core/Zelmo2AudioProcessor.h"\n',
                          "core/Zelmo2AudioProcessor.h": '',
                          "gui/editor/Zelmo2AudioProcessorEditor.h": '#include "gui/lanes/F.h"\n',
                          "gui/lanes/F.h": '#include "gui/step/G.h"\n',
                          "gui/step/G.h": '#include "gui/kit/C.h"\n'}, 0),
        ("a GUI module in dsp/", {"dsp/B.h": '#include <juce_graphics/juce_graphics.h>\n'}, 1),
        ("JuceHeader.h in engine/", {"engine/E.cpp": '#include <JuceHeader.h>\n'}, 1),
        ("core/ reaching a gui/ header", {"core/D.h": '#include "gui/editor/X.h"\n', "gui/editor/X.h": ''}, 1),
        ("model/ reaching core/", {"model/A.cpp": '#include "core/D.h"\n', "core/D.h": ''}, 1),
        ("a panel including the processor", {"gui/step/G.cpp": '#include "core/Zelmo2AudioProcessor.h"\n',
                                             "core/Zelmo2AudioProcessor.h": ''}, 1),
        ("gui/step/ reaching gui/lanes/", {"gui/step/G.cpp": '  #  include "gui/lanes/F.h"\n', "gui/lanes/F.h": ''}, 1),
        ("a circle between gui/editor/ and gui/kit/", {"gui/kit/C.h": '#include "gui/editor/X.h"\n',
                                                      "gui/editor/X.h": '#include "gui/kit/C.h"\n'}, 1),
        ("an include beside the file", {"gui/kit/C.cpp": '#include "../step/G.h"\n', "gui/step/G.h": ''}, 1),
    ]
    failed = False
    for name, files, expected in cases:
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            found = check(root)
            if len(found) != expected:
                failed = True
                print("self-test: %s gives %d problems, expected %d: %s" % (name, len(found), expected, found))
    return not failed


def main():
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    if "--self-test" in sys.argv[1:] and not self_test():
        return 2
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print("include direction: %d include(s) against the folder order (see scripts/check_includes.py)" % len(problems))
        return 1
    print("include direction: every include keeps the folder order")
    return 0


if __name__ == "__main__":
    sys.exit(main())

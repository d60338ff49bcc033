#!/usr/bin/env bash
# The project's C++ sources in the style .clang-format describes.
#   scripts/format_all.sh           reformats every source file in place
#   scripts/format_all.sh --check   changes nothing; lists each file whose format differs and
#                                   exits 1 if any does (the test command's check)
# The files are the tracked .h and .cpp files of the source, test, host-test, benchmark and fuzz
# folders, less the generated reference data (tests/unit/ReferenceRenderData.h, a table of
# numbers that the reference-render test writes). clang-format is Debian's clang-format-14.
set -euo pipefail
cd "$(dirname "$0")/.."

CLANG_FORMAT="${CLANG_FORMAT:-clang-format-14}"
if ! command -v "$CLANG_FORMAT" > /dev/null; then
    echo "$CLANG_FORMAT not found (Debian package clang-format-14, installed by scripts/setup.sh)" >&2
    exit 2
fi

mapfile -d '' files < <(git ls-files -z -- \
    'core/*.h' 'core/*.cpp' 'model/*.h' 'model/*.cpp' 'dsp/*.h' 'dsp/*.cpp' 'engine/*.h' 'engine/*.cpp' \
    'gui/*.h' 'gui/*.cpp' 'tests/*.h' 'tests/*.cpp' 'hosttest/*.h' 'hosttest/*.cpp' \
    'bench/*.h' 'bench/*.cpp' 'fuzz/*.h' 'fuzz/*.cpp' \
    ':!:tests/unit/ReferenceRenderData.h')

case "${1:-}" in
    "")
        printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "${JOBS:-3}" "$CLANG_FORMAT" -i --style=file
        ;;
    --check)
        # Each file alone, so that the list names each one that differs once, whatever the order
        # the parallel runs finish in.
        bad="$(printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "${JOBS:-3}" sh -c \
            '"$0" --dry-run -Werror --style=file "$1" > /dev/null 2>&1 || echo "$1"' "$CLANG_FORMAT" | sort)"
        if [ -n "$bad" ]; then
            printf '%s\n' "$bad"
            echo "format: $(printf '%s\n' "$bad" | wc -l) file(s) differ from .clang-format; scripts/format_all.sh reformats them" >&2
            exit 1
        fi
        echo "format: ${#files[@]} files follow .clang-format"
        ;;
    *)
        echo "usage: $0 [--check]" >&2
        exit 2
        ;;
esac

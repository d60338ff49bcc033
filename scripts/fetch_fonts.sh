#!/usr/bin/env bash
# Fetches the two OFL typefaces the editor embeds (Rubik 300-700 and Audiowide 400) from npm into
# resources/fonts/fetched/ (git-ignored) and checks every file against resources/fonts/fonts.sha256.
# A file that does not match is removed and the script fails, so the build never embeds it.
set -euo pipefail
cd "$(dirname "$0")/.."

dest=resources/fonts/fetched
sums=resources/fonts/fonts.sha256

if [ -d "$dest" ] && (cd "$dest" && sha256sum --quiet -c "../fonts.sha256") 2>/dev/null; then
    echo "Fonts are present and verified."
    exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent @expo-google-fonts/rubik@0.4.2 @expo-google-fonts/audiowide@0.4.1 >/dev/null)

mkdir -p "$work/rubik" "$work/audiowide"
tar -xzf "$work/expo-google-fonts-rubik-0.4.2.tgz" -C "$work/rubik" --strip-components=1
tar -xzf "$work/expo-google-fonts-audiowide-0.4.1.tgz" -C "$work/audiowide" --strip-components=1

rm -rf "$dest"
mkdir -p "$dest"
for w in 300Light 400Regular 500Medium 600SemiBold 700Bold; do
    cp "$work/rubik/$w/Rubik_$w.ttf" "$dest/"
done
cp "$work/rubik/LICENSE_FONT" "$dest/LICENSE_FONT.Rubik"
cp "$work/audiowide/400Regular/Audiowide_400Regular.ttf" "$dest/"
cp "$work/audiowide/LICENSE_FONT" "$dest/LICENSE_FONT.Audiowide"

if ! (cd "$dest" && sha256sum --quiet -c "../fonts.sha256"); then
    rm -rf "$dest"
    echo "The fetched fonts do not match $sums; nothing was kept." >&2
    exit 1
fi
echo "Fonts fetched and verified in $dest."

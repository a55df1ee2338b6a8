#!/usr/bin/env bash
# The main job from a fresh clone: installs what is needed, builds the module and
# ingr-convert, converts every bundled sample in samples/ into out/ as PNG, and prints the
# table of what the module answered for each sample (a refused sample says why there).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$jobs" --target ingr-convert >/dev/null

tool=build/release/ingr-convert/ingr-convert
samples=()
for file in samples/*; do
    [ -f "$file" ] && [ "$(basename "$file")" != README.md ] && samples+=("$file")
done

# Status 1 only means that some samples were not converted (the refused one always is);
# the table below says why. Anything else is a real failure.
status=0
"$tool" "${samples[@]}" -o out --format png --force -j "$jobs" || status=$?
if [ "$status" -gt 1 ]; then exit "$status"; fi

echo
status=0
"$tool" --info "${samples[@]}" || status=$?
if [ "$status" -gt 1 ]; then exit "$status"; fi
echo
echo "PNG files are in out/."

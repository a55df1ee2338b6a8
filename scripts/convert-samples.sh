#!/usr/bin/env bash
# The main job from a fresh clone: installs what converting needs (scripts/install-deps.sh
# convert), builds ingr-convert, converts every bundled sample in samples/ into out/ as TIFF
# (every data type fits TIFF; a georeferenced sample becomes a GeoTIFF), checks that each
# one's data is whole, and prints what each header holds. The build shows its progress on
# one line, and on failure the compiler's errors and the exit status (scripts/build-step.sh).
# The samples named refused-* hold what is not read: they are only shown with the reason.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh convert

jobs=$(nproc 2>/dev/null || echo 2)
# shellcheck source=scripts/build-step.sh
source scripts/build-step.sh

step "Configuring the build in build/release:" \
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_TESTS=OFF
step "Building ingr-convert:" cmake --build build/release -j "$jobs" --target ingr-convert

tool=build/release/ingr-convert/ingr-convert
samples=()
refused=()
for file in samples/*; do
    if [ ! -f "$file" ] || [ "$(basename "$file")" = README.md ]; then continue; fi
    case "$(basename "$file")" in
        refused-*) refused+=("$file") ;;
        *) samples+=("$file") ;;
    esac
done

# Status 1 means that some samples were not converted, or were damaged: the messages above
# the summary say which and why. Anything else is a real failure.
status=0
"$tool" "${samples[@]}" -o out --format tiff --force -j "$jobs" || status=$?
if [ "$status" -gt 1 ]; then exit "$status"; fi

echo
check=0
"$tool" --check "${samples[@]}" || check=$?
if [ "$check" -gt 1 ]; then exit "$check"; fi
if [ "$check" -gt "$status" ]; then status=$check; fi

# The refused samples give status 1 by design; --info says why each is refused.
echo
info=0
"$tool" --info "${samples[@]}" "${refused[@]}" || info=$?
if [ "$info" -gt 1 ]; then exit "$info"; fi
echo "TIFF files are in out/."
exit "$status"

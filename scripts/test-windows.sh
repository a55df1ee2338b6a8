#!/usr/bin/env bash
# Builds qzrdINGR.dll, ingr.dll and ingr-convert.exe with the mingw-w64 cross compiler and
# tests them under wine: the unit suites (module and library) against the Windows platform
# layer, both DLLs' export and import tables, hosts that load each DLL with LoadLibraryW, a
# comparison of every bitmap block qzrdINGR.dll hands back and of every read of ingr.dll with
# the Linux build's, for every sample file (bundled and shared), test fixture and fuzz
# regression input, and the tool: its imports, its BMP outputs and reports against the Linux
# tool's, the pixels of its PNG and TIFF outputs against the Linux tool's, and file names
# outside ASCII.
#
# The image libraries of the Windows build (zlib, libpng, libjpeg-turbo, libtiff) are built
# first from Debian's source packages, once, into build/mingw-deps (scripts/build-mingw-deps.sh).
#
# The Linux reference comes first: a native build whose unit suites, run once with
# QZ_RECORD_FIXTURES, keeps every file the tests read, whose qz_block_manifest writes down
# what libqzrdINGR.so makes of those files, the samples and the regression inputs, and whose
# ingr-convert the Windows tool is run against, with qz_picture_digest to compare the pixels
# of their PNG and TIFF files; ingr_library_manifest does the same for libingr.so.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 6 ] && jobs=6
root=$PWD
reference=$root/build/windows-reference
start=$SECONDS

echo "=== windows: image libraries for mingw-w64 ==="
QZ_JOBS=$jobs bash scripts/build-mingw-deps.sh "$root/build/mingw-deps"

windows_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake"
    -DCMAKE_CROSSCOMPILING_EMULATOR=wine -DQZ_WARNINGS_AS_ERRORS=ON -DQZ_BUILD_CONVERTER=ON
    -DQZ_MINGW_PREFIX="$root/build/mingw-deps/prefix")
# The reference reads as the Windows build does: where the cross build finds no libjpeg for
# its target, the Linux reference is built without it too, and both refuse JPEG tiles alike.
echo "=== windows: configure ==="
cmake -S . -B build/windows -G Ninja "${windows_options[@]}" >/dev/null
reference_options=()
if ! grep -q '^QZ_HAVE_JPEG:INTERNAL=\(TRUE\|ON\|1\)$' build/windows/CMakeCache.txt; then
    echo "the cross build has no libjpeg: the reference is built without JPEG tiles"
    reference_options+=(-DCMAKE_DISABLE_FIND_PACKAGE_JPEG=ON)
else
    reference_options+=(-DCMAKE_DISABLE_FIND_PACKAGE_JPEG=OFF)
fi

echo "=== windows: Linux reference ==="
CC=gcc CXX=g++ cmake -S . -B "$reference" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQZ_WARNINGS_AS_ERRORS=ON -DQZ_BUILD_CONVERTER=ON "${reference_options[@]}" >/dev/null
cmake --build "$reference" -j "$jobs" --target qz_unit_tests ingr_library_tests qz_block_manifest \
    ingr_library_manifest ingr-convert qz_picture_digest
rm -rf "$reference/fixtures"
QZ_RECORD_FIXTURES=$reference/fixtures "$reference/tests/qz_unit_tests" --gtest_brief=1
QZ_RECORD_FIXTURES=$reference/fixtures "$reference/tests/library/ingr_library_tests" --gtest_brief=1
roots=(fixtures="$reference/fixtures" regressions="$root/fuzz/regressions" bundled="$root/samples")
[ -d ../shared/samples ] && roots+=(samples="$(cd ../shared/samples && pwd)")
"$reference/tests/windows/qz_block_manifest" write "$reference/blocks.manifest" "${roots[@]}"
"$reference/tests/windows/ingr_library_manifest" write "$reference/library.manifest" "${roots[@]}"

# Wine in CI: no display, no debug chatter, a 64-bit prefix of our own, and a UTF-8 locale
# (without one, file names outside ASCII do not survive). The prefix is made once and
# waited for; the server is then started persistent and wineboot run with their output
# sent away, so that no wine daemon holds the output pipe of the build or of CTest (which
# would make every test wait, or hang). A test program that wine cannot start for want of a
# DLL exits with status 53 and no word; WINEDEBUG=-all,err+module names the DLL.
export WINEDEBUG=-all WINEARCH=win64 WINEPREFIX=$root/build/wine-prefix LANG=C.UTF-8 LC_ALL=C.UTF-8
unset DISPLAY
echo "=== windows: wine prefix ==="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
fi
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
# Refused when a server for this prefix is still up, which serves as well.
wineserver -p </dev/null >/dev/null 2>&1 || true
wine wineboot </dev/null >/dev/null 2>&1

echo "=== windows build ==="
cmake -S . -B build/windows -G Ninja "${windows_options[@]}" \
    -DQZ_REFERENCE_MANIFEST="$reference/blocks.manifest" \
    -DQZ_REFERENCE_LIBRARY_MANIFEST="$reference/library.manifest" \
    -DQZ_REFERENCE_CONVERTER="$reference/ingr-convert/ingr-convert" \
    -DQZ_REFERENCE_PICTURE_DIGEST="$reference/tests/windows/qz_picture_digest" >/dev/null
cmake --build build/windows -j "$jobs"
echo "=== windows tests (under wine) ==="
status=0
source scripts/ctest-suite.sh
run_ctest windows build/windows -j "$jobs" || status=1
echo "=== windows: $((SECONDS - start)) s ==="
exit $status

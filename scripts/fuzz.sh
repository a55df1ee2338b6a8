#!/usr/bin/env bash
# Time-boxed fuzzing: builds the libFuzzer targets with Clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each from a seed corpus of its regression inputs, the
# bundled samples, the shared sample files and, for the two targets that read whole files
# (the module's and the library's), every small file that the unit tests read. Any crash, leak, timeout or out-of-memory fails. QZ_FUZZ_SECONDS
# sets the time per target (default 45).
#
# Time: one input of the Group 4 decoder target may take 5 seconds. A whole file may take
# 60: the largest legal bitmaps (near 4 GiB, turned ones twice over) take that long to obtain,
# fill and turn under the sanitizers (a turned 65532 x 65535 8-bit tiled picture about 30 s),
# and no header is kept from the module. What a read costs per byte of file and bitmap is
# shown by the bounded-work benchmarks and held by the hostile-file tests. The library target
# keeps images at 64 MiB as stored and its buffers at 256 MiB, so an input may take 20.
#
# Memory: every header reaches the module, and libFuzzer bounds what it may take. A legal
# header asks for a block under 4 GiB (block sizes are 32-bit), so a single allocation over
# 4200 MB is a finding (-malloc_limit_mb). A turned tiled image holds two such blocks for a
# moment: written in full, about 9 GB with AddressSanitizer's shadow and the fuzzer's own
# memory, so the resident limit is 12 GB (-rss_limit_mb), half of a 24 GB machine, with the
# targets run one after the other. An allocation that the system refuses returns null
# (allocator_may_return_null), as malloc does outside the sanitizer, and the module must
# answer it with E_OUTOFMEMORY.
#
# Each input that makes a target fail is kept as a regression input, which CTest then replays:
# whole files (fuzz_read_file) in fuzz/regressions/, the inputs of any other target in
# fuzz/regressions/<target>/. The script says which file to describe and commit.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${QZ_FUZZ_SECONDS:-45}
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQZ_BUILD_FUZZERS=ON -DQZ_WARNINGS_AS_ERRORS=ON >/dev/null
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 6 ] && jobs=6
cmake --build "$build" -j "$jobs"

# The unit tests build their fixture files in memory; with QZ_RECORD_FIXTURES they also keep
# each one, which gives the whole-file target a seed for every case the tests know.
fixtures="$build/fixtures"
rm -rf "$fixtures"
mkdir -p "$fixtures"
ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 QZ_RECORD_FIXTURES="$fixtures" \
    "$build/tests/qz_unit_tests" --gtest_brief=1 >"$build/fixtures.log" 2>&1 || true
ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 QZ_RECORD_FIXTURES="$fixtures" \
    "$build/tests/library/ingr_library_tests" --gtest_brief=1 >>"$build/fixtures.log" 2>&1 || true
find "$fixtures" -type f -size +64k -delete

# Where a target's failing inputs are kept; fuzz/CMakeLists.txt replays the same folders.
regression_folder() {
    if [ "$1" = fuzz_read_file ]; then echo fuzz/regressions; else echo "fuzz/regressions/$1"; fi
}

# Copies the inputs that a failed run left in its artifact folder into the regression folder,
# unless an identical input is kept there already (a known input that still fails).
keep_failing_inputs() {
    local artifacts=$1 kept=$2 input existing known
    mkdir -p "$kept"
    for input in "$artifacts"*; do
        [ -f "$input" ] || continue
        known=""
        for existing in "$kept"/*; do
            if [ -f "$existing" ] && cmp -s "$input" "$existing"; then known=$existing; break; fi
        done
        if [ -n "$known" ]; then
            echo "Failing input is the kept regression input $known"
        else
            cp "$input" "$kept/"
            echo "NEW REGRESSION INPUT: $kept/$(basename "$input"): rename it for what it is," \
                "describe it in fuzz/regressions/README and commit it"
        fi
    done
}

export ASAN_OPTIONS=allocator_may_return_null=1
status=0
for target in "$build"/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    case "$target" in *_replay) continue ;; esac
    name=$(basename "$target")
    corpus="$build/corpus/$name"
    artifacts="$build/artifacts/$name/"
    kept=$(regression_folder "$name")
    rm -rf "$artifacts"
    mkdir -p "$corpus" "$artifacts"
    seeds=()
    [ -d "$kept" ] && seeds+=("$kept")
    [ -d samples ] && seeds+=(samples)
    [ -d ../shared/samples ] && seeds+=(../shared/samples)
    [ -d "fuzz/seeds/$name" ] && seeds+=("fuzz/seeds/$name")
    # The library target reads whole files too: it starts from the same ones.
    case "$name" in
        fuzz_read_file) seeds+=("$fixtures") ;;
        fuzz_library | fuzz_writer) seeds+=(fuzz/regressions "$fixtures") ;;
    esac
    timeout=5
    [ "$name" = fuzz_read_file ] && timeout=60
    [ "$name" = fuzz_library ] && timeout=20
    [ "$name" = fuzz_writer ] && timeout=20
    echo "=== fuzzing $name for ${seconds}s ==="
    if ! "$target" -max_total_time="$seconds" -timeout="$timeout" -malloc_limit_mb=4200 \
        -rss_limit_mb=12288 -print_final_stats=1 -artifact_prefix="$artifacts" \
        "$corpus" "${seeds[@]}" >"$build/$name.log" 2>&1; then
        echo "FAILED: $name; see $build/$name.log and $artifacts"
        tail -n 40 "$build/$name.log"
        keep_failing_inputs "$artifacts" "$kept"
        status=1
    else
        grep -E '^stat::number_of_executed_units' "$build/$name.log" || true
    fi
done
exit $status

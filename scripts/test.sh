#!/usr/bin/env bash
# Runs every test: builds the module and the tests with GCC and with Clang, warnings as
# errors, and runs the suite of each build under CTest; runs the suite again under
# AddressSanitizer with UndefinedBehaviorSanitizer and under ThreadSanitizer; cross-builds the
# Windows DLL and tests it under wine (scripts/test-windows.sh); and fuzzes every fuzz target
# for a fixed time (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
status=0
export QZ_TEST_SUMMARY=$PWD/build/test-summary
rm -rf "$QZ_TEST_SUMMARY"
source scripts/ctest-suite.sh

run_suite() {
    local name=$1 cc=$2 cxx=$3
    shift 3
    echo "=== $name build ==="
    CC=$cc CXX=$cxx cmake -S . -B "build/$name" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQZ_WARNINGS_AS_ERRORS=ON "$@" >/dev/null
    cmake --build "build/$name" -j "$jobs"
    echo "=== $name tests ==="
    run_ctest "$name" "build/$name" -j "$jobs" || status=1
}

run_suite gcc gcc g++
run_suite clang clang clang++
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite asan clang clang++ -DQZ_SANITIZE=address,undefined
TSAN_OPTIONS=halt_on_error=1:allocator_may_return_null=1 run_suite tsan clang clang++ -DQZ_SANITIZE=thread
bash scripts/test-windows.sh || { status=1; echo "windows: failed" >>"$QZ_TEST_SUMMARY/steps"; }
bash scripts/fuzz.sh || { status=1; echo "fuzzing: failed" >>"$QZ_TEST_SUMMARY/steps"; }

print_test_summary || status=1
[ -f "$QZ_TEST_SUMMARY/steps" ] && cat "$QZ_TEST_SUMMARY/steps"

exit $status

# Sourced by test.sh and test-windows.sh: runs one build's tests under CTest and keeps a
# summary of what failed, which test.sh prints at the very end of the run (where a CI log
# that keeps only its tail still shows it).
#
# A test that fails is run once more on its own: the machines the suite runs on are shared
# and loaded, and a test that then passes is reported as failing once, by name, with its
# first output kept in the build folder, but does not fail the run. A test that fails twice
# fails the run.

summary_dir=${QZ_TEST_SUMMARY:-$PWD/build/test-summary}
mkdir -p "$summary_dir"

# run_ctest <suite name> <build folder> [ctest options]: 0 when every test passed (at the
# first or the second run), 1 otherwise.
run_ctest() {
    local name=$1 build=$2
    shift 2
    local failed_list="$build/Testing/Temporary/LastTestsFailed.log"
    rm -f "$failed_list" "$summary_dir/$name".*
    if ctest --test-dir "$build" --output-on-failure --timeout 300 "$@" \
        >"$summary_dir/$name.log" 2>&1; then
        grep -E "tests passed|Total Test time" "$summary_dir/$name.log" || true
        return 0
    fi
    cat "$summary_dir/$name.log"
    [ -f "$failed_list" ] && cp "$failed_list" "$summary_dir/$name.failed-once"
    echo "=== $name: running the failed tests once more ==="
    if ctest --test-dir "$build" --output-on-failure --timeout 300 --rerun-failed \
        >"$summary_dir/$name.rerun.log" 2>&1; then
        grep -E "tests passed|Total Test time" "$summary_dir/$name.rerun.log" || true
        return 0
    fi
    cat "$summary_dir/$name.rerun.log"
    [ -f "$failed_list" ] && cp "$failed_list" "$summary_dir/$name.failed"
    [ -f "$summary_dir/$name.failed" ] || echo "(no list of failed tests)" >"$summary_dir/$name.failed"
    return 1
}

# Prints what failed, suite by suite; 1 when any test failed twice.
print_test_summary() {
    local file any=0 once=0
    echo "=== summary ==="
    for file in "$summary_dir"/*.failed-once; do
        [ -f "$file" ] || continue
        once=1
        echo "failed at the first run ($(basename "$file" .failed-once)):"
        sed 's/^/    /' "$file"
    done
    for file in "$summary_dir"/*.failed; do
        [ -f "$file" ] || continue
        any=1
        echo "FAILED twice ($(basename "$file" .failed)); output in $summary_dir:"
        sed 's/^/    /' "$file"
        # The second run holds only the failed tests: its end is their own output.
        local rerun="$summary_dir/$(basename "$file" .failed).rerun.log"
        if [ -f "$rerun" ]; then
            echo "  the end of their output at the second run:"
            grep -v -E '^ *Start +[0-9]+:' "$rerun" | tail -n 40 | sed 's/^/    | /'
        fi
    done
    if [ $any -eq 0 ]; then
        if [ $once -eq 1 ]; then echo "every test passed, those above at their second run"
        else echo "every test passed"; fi
    fi
    return $any
}

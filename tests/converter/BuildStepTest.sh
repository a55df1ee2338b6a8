#!/usr/bin/env bash
# scripts/build-step.sh as convert-samples.sh uses it: a step that succeeds says so in a
# line and hides the build's chatter; one that fails shows the compiler's error, without the
# progress lines, and ends the script with the step's exit status. On a terminal (when
# `script` is there to make one) the progress is drawn on one line.
set -uo pipefail
steps=$1
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# A build that prints progress, an error and its status, as Ninja and the compiler do. It is
# a file rather than an exported function: `script` runs its command through $SHELL, which
# may be a shell that drops exported bash functions.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fake_build="$work/fake-build.sh"
cat >"$fake_build" <<'BUILD'
echo "[1/3] Building CXX object a.o"
echo "[2/3] Building CXX object b.o"
if [ "$1" -ne 0 ]; then
    echo "FAILED: b.o"
    echo "b.cpp:15:14: error: expected primary-expression before ';' token"
fi
exit "$1"
BUILD

said=$(bash -c "source '$steps'; step 'Building ingr-convert:' bash '$fake_build' 0; echo after" 2>&1)
[ "$?" -eq 0 ] || fail "a step that succeeds ends the script"
grep -q '^Building ingr-convert: done$' <<<"$said" || fail "no 'done' line: $said"
grep -q '^after$' <<<"$said" || fail "the script did not go on after the step: $said"
grep -q 'Building CXX' <<<"$said" && fail "the build's chatter is shown: $said"

said=$(bash -c "source '$steps'; step 'Building ingr-convert:' bash '$fake_build' 3; echo after" 2>&1)
status=$?
[ "$status" -eq 3 ] || fail "exit status $status, want the step's 3"
grep -q 'Building ingr-convert: failed (exit status 3):' <<<"$said" || fail "no failure line: $said"
grep -q "b.cpp:15:14: error: expected primary-expression" <<<"$said" || fail "no compiler error: $said"
grep -q '^\[1/3\]' <<<"$said" && fail "progress lines are shown with the error: $said"
grep -q '^after$' <<<"$said" && fail "the script went on after a failed step: $said"

# Only where `script` can open a terminal: machines without pseudo-terminals (some
# containers) cannot show the drawing at all. Its input is /dev/null, because `script`
# waits forever on a closed standard input.
if command -v script >/dev/null 2>&1 &&
    [ "$(script -qec 'test -t 2 && echo terminal' /dev/null </dev/null 2>/dev/null | tr -d '\r')" = terminal ]; then
    drawn=$(script -qec "bash -c \"source '$steps'; step 'Building:' bash '$fake_build' 0\"" /dev/null </dev/null)
    grep -q $'Building: \\[2/3\\]' <<<"$drawn" || fail "no progress drawn on the terminal: $drawn"
    [ "$(grep -c 'Building CXX' <<<"$drawn")" -eq 0 ] || fail "chatter on the terminal: $drawn"
fi

[ "$failures" -eq 0 ]

# Sourced by the scripts that build before they work (convert-samples.sh): `step LABEL
# COMMAND...` runs a build step with its output kept aside. On a terminal the step's
# progress ("[37/120]", as Ninja prints it) is kept on one line; elsewhere one line says it
# started. On failure the step's own output (the compiler's errors, without the progress
# lines) and its exit status are shown, and the script ends with that status.
step() {
    local label=$1
    shift
    local log
    log=$(mktemp)
    local status=0
    set +e
    if [ -t 2 ]; then
        "$@" 2>&1 | tee "$log" | while IFS= read -r line; do
            case "$line" in
                \[*/*\]*) printf '\r%s %s\033[K' "$label" "${line%%]*}]" >&2 ;;
            esac
        done
        status=${PIPESTATUS[0]}
        printf '\r\033[K' >&2
    else
        echo "$label" >&2
        "$@" >"$log" 2>&1
        status=$?
    fi
    set -e
    if [ "$status" -ne 0 ]; then
        echo "$label failed (exit status $status):" >&2
        grep -v -E '^\[[0-9]+/[0-9]+\] ' "$log" | tail -n 60 >&2
        rm -f "$log"
        exit "$status"
    fi
    rm -f "$log"
    echo "$label done" >&2
}

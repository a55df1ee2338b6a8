#!/usr/bin/env bash
# Times gdal_translate (and gdalinfo -checksum) through the INGR plugin against ingr-convert
# on the same large Group 4 scan (the benchmarks' A0 drawing, 14000 x 10000), once in
# 256-pixel tiles and once untiled, all writing TIFF: the median wall time of several runs of
# each, and the ratios. The goal is at most 1.5 for gdal_translate on the tiled scan. A
# measurement, not a test: run it on a quiet machine.
#   QZ_BUILD_DIR  build folder (default build/bench-gdal)
#   QZ_RUNS       runs of each command (default 5)
set -euo pipefail
shopt -s inherit_errexit  # a failing command fails the measurement
cd "$(dirname "$0")/.."

build=${QZ_BUILD_DIR:-build/bench-gdal}
runs=${QZ_RUNS:-5}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_TESTS=OFF \
    -DQZ_BUILD_BENCHMARKS=ON -DQZ_BUILD_GDAL_PLUGIN=ON -DQZ_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target gdal_INGR ingr-convert qz_make_tiled_scan

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GDAL_DRIVER_PATH=$PWD/$build/gdal/plugins

# Median wall time in milliseconds of `runs` runs of the command.
median_ms() {
    local times=()
    for _ in $(seq "$runs"); do
        rm -f "$work"/out*.tif
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null 2>"$work/stderr" || { cat "$work/stderr" >&2; return 1; }
        end=$(date +%s%N)
        times+=($(((end - start) / 1000000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# measure TITLE FILE: every command on FILE, and the ratios to ingr-convert.
measure() {
    local title=$1 scan=$2
    local convert_ms plain_ms g4_ms read_ms
    convert_ms=$(median_ms "$build/ingr-convert/ingr-convert" "$scan" "$work/out.tif")
    plain_ms=$(median_ms gdal_translate -q -of GTiff "$scan" "$work/out-plain.tif")
    g4_ms=$(median_ms gdal_translate -q -of GTiff -co COMPRESS=CCITTFAX4 "$scan" "$work/out-g4.tif")
    read_ms=$(median_ms gdalinfo -checksum "$scan")
    echo
    echo "$title ($(stat -c %s "$scan") bytes), median of $runs runs:"
    printf '  %-58s %6s ms\n' "ingr-convert to TIFF (Group 4)" "$convert_ms"
    printf '  %-58s %6s ms  %s x\n' "gdal_translate -of GTiff (uncompressed 1-bit)" "$plain_ms" \
        "$(ratio "$plain_ms" "$convert_ms")"
    printf '  %-58s %6s ms  %s x\n' "gdal_translate -of GTiff -co COMPRESS=CCITTFAX4" "$g4_ms" \
        "$(ratio "$g4_ms" "$convert_ms")"
    printf '  %-58s %6s ms  %s x\n' "gdalinfo -checksum (read only)" "$read_ms" \
        "$(ratio "$read_ms" "$convert_ms")"
}

"$build/bench/qz_make_tiled_scan" "$work/tiled.cit"
"$build/bench/qz_make_tiled_scan" "$work/untiled.cit" untiled
measure "14000 x 10000 scan in 256-pixel Group 4 tiles" "$work/tiled.cit"
measure "14000 x 10000 scan as one Group 4 image (type 24)" "$work/untiled.cit"
echo
echo "goal: gdal_translate at most 1.5 x ingr-convert on the tiled scan"

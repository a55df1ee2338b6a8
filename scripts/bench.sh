#!/usr/bin/env bash
# Builds the module and its read benchmarks in Release and runs them. Every case times our
# read and the thing it is measured against on the same bytes in the same run; a summary
# table at the end gives the ratios, the goals and the peak memory of a read. Arguments go
# to the benchmark program (e.g. --benchmark_filter=Type24).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_TESTS=OFF \
    -DQZ_BUILD_BENCHMARKS=ON -DQZ_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build/bench -j "$jobs"
build/bench/bench/qz_read_benchmarks "$@"

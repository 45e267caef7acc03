#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a while (seconds, default 60) over its corpus.
# Usage: scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"; shift || true
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DQUARVEL_FUZZ=ON -DQUARVEL_TESTS=OFF \
  -DQUARVEL_BENCH=OFF -DQUARVEL_APP=OFF >/dev/null
cmake --build "$build"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
for t in "${targets[@]}"; do
  mkdir -p "fuzz/corpus/$t" "$build/found/$t"
  echo "== $t"
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -artifact_prefix="$build/found/$t/" \
    "$build/found/$t" "fuzz/corpus/$t"
done

#!/usr/bin/env bash
# Builds the fuzz targets with clang (ASan + UBSan, in build-fuzz/) and runs each for a while over
# its corpus. New corpus entries go to build-fuzz/found/<target>/corpus/, inputs that fail a
# target to build-fuzz/found/<target>/ (crash-*, timeout-* past 30 seconds unless QUARVEL_FUZZ_TIMEOUT says otherwise, oom-*, leak-*), its
# output to build-fuzz/found/<target>/log. Ends with one line per target (seconds, executions,
# findings, and slow units: inputs past 10 seconds, kept as slow-unit-* but not failing, as
# sanitizers on a busy machine make them) and fails when any target found something.
#
# Usage: scripts/fuzz.sh [-p parallel] [seconds] [target...]
#   seconds   how long each target runs (default 60)
#   parallel  how many targets run at once (default 1)
# Environment: QUARVEL_FUZZ_JOBS compile jobs (default 3), QUARVEL_FUZZ_BUILD build folder,
# QUARVEL_FUZZ_TIMEOUT seconds an input may take before it counts as a finding (default 30; raise it
# when many targets share few cores, or the sanitizers' slowness reads as timeouts).
set -euo pipefail
cd "$(dirname "$0")/.."
parallel=1
if [ "${1:-}" = "-p" ]; then
  parallel="$2"
  shift 2
fi
seconds="${1:-60}"
shift || true
build="${QUARVEL_FUZZ_BUILD:-build-fuzz}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/quarvel-ccache}"
# Paths in the cache's keys are taken relative to the checkout, so a clone in another folder
# (a worktree, CI's fresh clone) reuses what any other checkout compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DQUARVEL_FUZZ=ON -DQUARVEL_TESTS=OFF \
  -DQUARVEL_BENCH=OFF -DQUARVEL_APP=OFF >/dev/null
cmake --build "$build" -j"${QUARVEL_FUZZ_JOBS:-3}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

run() {
  local t="$1" found="$build/found/$1"
  mkdir -p "fuzz/corpus/$t" "$found/corpus"
  # The seed corpus is read first, so an input kept there that fails again stops the run at once.
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout="${QUARVEL_FUZZ_TIMEOUT:-30}" -print_final_stats=1 -artifact_prefix="$found/" \
    "$found/corpus" "fuzz/corpus/$t" >"$found/log" 2>&1 || true
}

running=0
for t in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/fuzz_$t" ]; then
    echo "No fuzz target named $t" >&2
    exit 2
  fi
  rm -f "$build/found/$t"/{crash,timeout,oom,slow-unit,leak}-*
  run "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
printf '%-20s %8s %12s %9s %5s\n' target seconds executions findings slow
for t in "${targets[@]}"; do
  found="$build/found/$t"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$found/log" | tail -1)
  findings=$(find "$found" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' \
    -o -name 'leak-*' \) | wc -l)
  slow=$(find "$found" -maxdepth 1 -type f -name 'slow-unit-*' | wc -l)
  # A target that stopped without its final statistics (killed, or failed before fuzzing) counts.
  if [ -z "$runs" ]; then
    findings=$((findings > 0 ? findings : 1))
    runs=-
  fi
  printf '%-20s %8s %12s %9s %5s\n' "$t" "$seconds" "$runs" "$findings" "$slow"
  if [ "$findings" -gt 0 ]; then
    failed=1
    grep -m3 -E 'ERROR|SUMMARY|deadly signal' "$found/log" | sed 's/^/  /' || true
  fi
  find "$found" -maxdepth 1 -type f ! -name log -printf '  %p\n'
done
exit "$failed"

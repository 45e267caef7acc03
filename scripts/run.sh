#!/usr/bin/env bash
# Sets up the machine, builds everything and starts Quarvel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/quarvel-ccache}"
# Paths in the cache's keys are taken relative to the checkout, so a clone in another folder
# (a worktree, CI's fresh clone) reuses what any other checkout compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
build="${QUARVEL_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DQUARVEL_TESTS=OFF -DQUARVEL_BENCH=OFF >/dev/null
cmake --build "$build"
if [ -x "$build/app/Quarvel" ]; then
  if [ -n "${DISPLAY:-}" ]; then exec "$build/app/Quarvel" "$@"; fi
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$build/app/Quarvel" "$@"
fi
echo "Built the kernel and core libraries in $build; the Quarvel application is not part of this build yet."

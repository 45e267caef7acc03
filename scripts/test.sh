#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Includes point down (CONTRIBUTING.md, "Layers"): checked before anything is built.
python3 scripts/layers.py
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/quarvel-ccache}"
# Paths in the cache's keys are taken relative to the checkout, so a clone in another folder
# (a worktree, CI's fresh clone) reuses what any other checkout compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
build="${QUARVEL_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DQUARVEL_BENCH=ON >/dev/null
cmake --build "$build"
cd "$build"
if [ -n "${DISPLAY:-}" ] || ! command -v xvfb-run >/dev/null; then
  ctest --output-on-failure -j"$(nproc)"
else
  # The application's tests open real windows, each test in its own process. By default the
  # virtual display resets whenever its last client leaves, and a process connecting during a
  # reset loses its connection (SIGPIPE) or its OpenGL context (a crash inside Qt): it must not.
  xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" ctest --output-on-failure -j"$(nproc)"
fi

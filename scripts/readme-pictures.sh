#!/usr/bin/env bash
# Makes the README's pictures from the real program: runs the bracket and print-ready split
# sessions and copies their pictures into docs/. Run it after any change that alters them and
# commit the pictures with that change.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/quarvel-ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
build="${QUARVEL_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target window_sessions
rm -rf "$build/sessions/Bracket" "$build/sessions/PrintReadySplit"
sessions=("$build/app/window_sessions" --gtest_filter='WindowSessions.Bracket:WindowSessions.PrintReadySplit')
if [ -n "${DISPLAY:-}" ]; then
  "${sessions[@]}"
else
  xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "${sessions[@]}"
fi

# picture <session> <name> <file in docs/>: a session that ran must have left its picture.
picture() {
  local folder="$build/sessions/$1"
  if [ ! -d "$folder" ]; then
    echo "The session $1 is not in this build: docs/$3 is left as it is."
    return
  fi
  local found=("$folder"/[0-9][0-9]-"$2".png)
  if [ ! -f "${found[0]}" ]; then
    echo "The session $1 left no picture “$2”." >&2
    exit 1
  fi
  cp "${found[0]}" "docs/$3"
  echo "docs/$3"
}
mkdir -p docs
picture Bracket empty-window window-empty.png
picture Bracket bracket-timeline window-bracket.png
picture PrintReadySplit split-export-sheet window-split.png

#!/usr/bin/env bash
# Starts the real program as a user would and checks how it ends.
#   run-program.sh window CLOSER TITLE SAYS PROGRAM ARGS...
#       the program shows a window titled TITLE, which is closed as a user closes it; the program
#       must then exit with status 0, having written SAYS (when not empty) on standard error.
#   run-program.sh installed CMAKE BUILD PREFIX PROGRAM CLOSER TITLE ARGS...
#       installs BUILD into the empty folder PREFIX and runs PREFIX/PROGRAM as in `window`.
#   run-program.sh refused SENTENCE PROGRAM ARGS...
#       the program must exit, without a window, with a status other than 0 and SENTENCE on
#       standard error.
# A program still running after a minute has failed: no start may leave a process behind.
set -uo pipefail
mode=$1
shift
if [ "$mode" = installed ]; then
  cmake=$1 build=$2 prefix=$3 program=$4 closer=$5 title=$6
  shift 6
  rm -rf "$prefix"
  "$cmake" --install "$build" --prefix "$prefix" >/dev/null || exit 1
  exec "$0" window "$closer" "$title" "" "$prefix/$program" "$@"
fi
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
case $mode in
window)
  closer=$1 title=$2 says=$3
  shift 3
  if [ -z "${DISPLAY:-}" ]; then
    echo "no display: skipped"
    exit 77
  fi
  "$@" 2>"$errors" &
  program=$!
  if ! "$closer" "$title" 60 "$program"; then
    kill "$program" 2>/dev/null
    cat "$errors" >&2
    exit 1
  fi
  for _ in $(seq 600); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$program" 2>/dev/null; then
    kill -9 "$program"
    cat "$errors" >&2
    echo "the program kept running after its window was closed" >&2
    exit 1
  fi
  wait "$program"
  status=$?
  cat "$errors" >&2
  if [ "$status" -ne 0 ]; then
    echo "the program exited with status $status" >&2
    exit 1
  fi
  if [ -n "$says" ] && ! grep -qF -- "$says" "$errors"; then
    echo "standard error does not say: $says" >&2
    exit 1
  fi
  ;;
refused)
  sentence=$1
  shift
  QT_QPA_PLATFORM=offscreen timeout 60 "$@" 2>"$errors"
  status=$?
  cat "$errors" >&2
  if [ "$status" -eq 0 ] || [ "$status" -eq 124 ]; then
    echo "the program exited with status $status" >&2
    exit 1
  fi
  if ! grep -qF -- "$sentence" "$errors"; then
    echo "standard error does not say: $sentence" >&2
    exit 1
  fi
  ;;
*)
  echo "unknown mode $mode" >&2
  exit 2
  ;;
esac

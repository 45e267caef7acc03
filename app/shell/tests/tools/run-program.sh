#!/usr/bin/env bash
# Starts the real program as a user would and checks how it ends.
#   run-program.sh window CLOSER TITLE SAYS PROGRAM ARGS...
#       the program shows a window titled TITLE, which is closed as a user closes it; the program
#       must then exit with status 0, having written SAYS (when not empty) on standard error.
#   run-program.sh offscreen SAYS PROGRAM ARGS...
#       on the offscreen platform beside the display, where nobody can close a window: the program
#       must write SAYS on standard error and stand a while after it, its window shown, then end
#       at a TERM signal and at nothing else.
#   run-program.sh installed CMAKE BUILD PREFIX PROGRAM CLOSER TITLE ARGS...
#       installs BUILD into a new folder under PREFIX and runs PROGRAM there as in `window`.
#   run-program.sh refused CLOSER SENTENCE PROGRAM ARGS...
#       the program must show an alert, which is closed as a user closes it, and then exit with
#       status 1 and SENTENCE on standard error; on the offscreen platform, where nobody could close
#       an alert, it must exit so at once; and without a display, with status 1 and a sentence
#       saying there is none.
# A program still running after a minute has failed: no start may leave a process behind.
set -uo pipefail
mode=$1
shift
if [ "$mode" = installed ]; then
  cmake=$1 build=$2 parent=$3 program=$4 closer=$5 title=$6
  shift 6
  # A folder of this run's own: runs side by side from one build must not install over each other.
  mkdir -p "$parent" || exit 1
  prefix=$(mktemp -d "$parent/run.XXXXXX") || exit 1
  trap 'rm -rf "$prefix"' EXIT
  "$cmake" --install "$build" --prefix "$prefix" >/dev/null || exit 1
  "$0" window "$closer" "$title" "" "$prefix/$program" "$@"
  exit
fi
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
# Starts the program ARGS... with standard error kept, closes its window titled TITLE as a user
# closes it, and waits for the program to end; its status (as `wait` gives it: 128 and the
# signal's number for one that was killed) in `status`.
#   closed_and_ended CLOSER TITLE ARGS...
closed_and_ended() {
  local closer=$1 title=$2
  shift 2
  "$@" 2>"$errors" &
  local program=$!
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
}
# Passes a program that ended with status WANTED and wrote SAYS (when not empty) on standard error.
#   ended_with WANTED SAYS
ended_with() {
  cat "$errors" >&2
  if [ "$status" -ne "$1" ]; then
    echo "the program exited with status $status" >&2
    exit 1
  fi
  if [ -n "$2" ] && ! grep -qF -- "$2" "$errors"; then
    echo "standard error does not say: $2" >&2
    exit 1
  fi
}
case $mode in
window)
  closer=$1 title=$2 says=$3
  shift 3
  if [ -z "${DISPLAY:-}" ]; then
    echo "no display: skipped"
    exit 77
  fi
  closed_and_ended "$closer" "$title" "$@"
  ended_with 0 "$says"
  ;;
offscreen)
  says=$1
  shift
  if [ -z "${DISPLAY:-}" ]; then
    echo "no display: skipped"
    exit 77
  fi
  QT_QPA_PLATFORM=offscreen "$@" 2>"$errors" &
  program=$!
  for _ in $(seq 600); do
    grep -qF -- "$says" "$errors" || ! kill -0 "$program" 2>/dev/null && break
    sleep 0.1
  done
  # Seconds: the window is shown and drawn moments after the notice is written.
  settle=3
  sleep "$settle"
  if ! kill -0 "$program" 2>/dev/null; then
    wait "$program"
    status=$?
    cat "$errors" >&2
    echo "the program ended by itself with status $status" >&2
    exit 1
  fi
  kill -TERM "$program"
  wait "$program"
  status=$?
  ended_with $((128 + 15)) "$says"
  ;;
refused)
  closer=$1 sentence=$2
  shift 2
  env -u DISPLAY QT_QPA_PLATFORM=offscreen timeout 60 "$@" 2>"$errors"
  status=$?
  ended_with 1 "$sentence"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 60 "$@" 2>"$errors"
  status=$?
  ended_with 1 "No display could be reached, so no window can be shown."
  if [ -z "${DISPLAY:-}" ]; then
    echo "no display: the alert is not checked"
    exit 77
  fi
  closed_and_ended "$closer" "The project could not be opened" "$@"
  ended_with 1 "$sentence"
  ;;
*)
  echo "unknown mode $mode" >&2
  exit 2
  ;;
esac

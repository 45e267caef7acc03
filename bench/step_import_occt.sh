#!/usr/bin/env bash
# Reading STEP files and meshing them, ours against occt-draw's DRAWEXE (stepread, then incmesh at
# our chord of 0.01 mm and angle of 0.2 radians), side by side: frame.step and our export of a
# body of 100,000 facets. Ours are the medians of bench_step_files; DRAWEXE's, of three reads.
#
#   bash bench/step_import_occt.sh BUILD   (a build folder configured with -DQUARVEL_BENCH=ON)
#
# Exits 77 when DRAWEXE is not installed.
set -euo pipefail

build=${1:?usage: step_import_occt.sh BUILD}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
draw=$(command -v DRAWEXE || command -v occt-draw || true)
if [ -z "$draw" ]; then
    echo "SKIPPED: DRAWEXE (package occt-draw) is not installed."
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# DRAWEXE loads its plugins by their unversioned library names, which only the -dev package
# provides: link the installed versioned libraries under those names.
mkdir "$work/lib"
for lib in /usr/lib/*/libTK*.so.* /usr/lib/libTK*.so.*; do
    [ -e "$lib" ] || continue
    name=$(basename "$lib")
    ln -sf "$lib" "$work/lib/${name%%.so.*}.so"
done

gunzip -c "$source_dir/kernel/tests/data/step/frame.step.gz" >"$work/frame.step"
echo "== ours (bench_step_files, medians)"
QUARVEL_BENCH_KEEP_STEP="$work/facets.step" "$build/bench/bench_step_files" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true 2>/dev/null | awk '/_median/ {print $1, $2, $3}'

script="$work/read.tcl"
echo "pload MODELING DATAEXCHANGE" >"$script"
for name in frame facets; do
    cat >>"$script" <<TCL
set times {}
for {set i 0} {\$i < 3} {incr i} {
  set t0 [clock microseconds]
  stepread {$work/$name.step} r$name\$i *
  eval compound [directory r$name\${i}_*] c$name\$i
  incmesh c$name\$i 0.01 -a [expr 0.2 * 180 / 3.14159265358979]
  lappend times [expr ([clock microseconds] - \$t0) / 1000.0]
}
puts "$name: [lindex [lsort -real \$times] 1] ms (read and meshed, median of 3)"
TCL
done
echo "exit" >>"$script"
echo "== DRAWEXE"
LD_LIBRARY_PATH="$work/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$draw" -b -f "$script" 2>&1 | grep -E '^(frame|facets):'

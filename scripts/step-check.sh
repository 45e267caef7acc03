#!/usr/bin/env bash
# Reads STEP files with an independent validator (occt-draw's DRAWEXE) and compares what it finds
# with what the writer says it wrote.
#
#   bash scripts/step-check.sh LIST
#
# Each line of LIST is "FILE SOLIDS SHELLS FACES VOLUME". A file passes when the validator reads
# it, counts those solids, shells and faces, finds the shape valid, and measures the volume within
# 1e-5 of it (relative). Exits 0 when all pass, 1 otherwise, and 77 (a skip for ctest) when the
# validator is not installed.
set -euo pipefail

list=${1:?usage: step-check.sh LIST}
draw=$(command -v DRAWEXE || command -v occt-draw || true)
if [ -z "$draw" ]; then
    echo "SKIPPED: the STEP validator is not installed (DRAWEXE from the occt-draw package); exports not checked."
    exit 77
fi

# The validator loads its plugins by their unversioned library names, which only the -dev
# package provides: link the installed versioned libraries under those names.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/lib"
for lib in /usr/lib/*/libTK*.so.* /usr/lib/libTK*.so.*; do
    [ -e "$lib" ] || continue
    name=$(basename "$lib")
    ln -sf "$lib" "$work/lib/${name%%.so.*}.so"
done

script="$work/check.tcl"
echo "pload MODELING DATAEXCHANGE" >"$script"
n=0
while read -r file solids shells faces volume; do
    [ -n "${file:-}" ] || continue
    n=$((n + 1))
    cat >>"$script" <<EOF
puts "== $file"
if {[catch {stepread {$file} r$n *} message]} { puts "read failed: \$message" } else {
  set parts [directory r${n}_*]
  eval compound \$parts c$n
  puts [nbshapes c$n]
  puts [checkshape c$n]
  puts [vprops c$n]
}
EOF
done <"$list"
echo "exit" >>"$script"

report=$(LD_LIBRARY_PATH="$work/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$draw" -b -f "$script" 2>&1 || true)

# The report of one file: the lines after its "== FILE" marker up to the next marker.
section() { awk -v f="== $1" '$0 == f {on = 1; next} /^== / {on = 0} on' <<<"$report"; }
count() { awk -v k="$2" '$1 == k && $2 == ":" {print $3}' <<<"$1"; }

failed=0
while read -r file solids shells faces volume; do
    [ -n "${file:-}" ] || continue
    s=$(section "$file")
    got_solids=$(count "$s" SOLID)
    got_shells=$(count "$s" SHELL)
    got_faces=$(count "$s" FACE)
    got_volume=$(awk '$1 == "Mass" {print $3}' <<<"$s")
    problems=()
    grep -q "This shape seems to be valid" <<<"$s" || problems+=("the validator finds the shape invalid")
    [ "$got_solids" = "$solids" ] || problems+=("solids $got_solids, expected $solids")
    [ "$got_shells" = "$shells" ] || problems+=("shells $got_shells, expected $shells")
    [ "$got_faces" = "$faces" ] || problems+=("faces $got_faces, expected $faces")
    awk -v a="${got_volume:-nan}" -v b="$volume" 'BEGIN {d = a - b; if (d < 0) d = -d; m = b < 0 ? -b : b; exit !(a == a && d <= 1e-5 * m)}' ||
        problems+=("volume ${got_volume:-none}, expected $volume")
    if [ ${#problems[@]} -eq 0 ]; then
        echo "valid: $file ($solids solids, $shells shells, $faces faces, volume $got_volume)"
    else
        failed=1
        echo "NOT VALID: $file: $(IFS=';'; echo "${problems[*]}")"
        echo "$s" | sed 's/^/    /'
    fi
done <"$list"
exit $failed

#!/usr/bin/env bash
# CPU time and peak memory of the matrix of duplex free energies beside the
# duplexes rows of the same pairs, one thread, 50 mM Na+, 0.25 uM, 37 C.
#
#   bench/duplex-matrix.sh VANTREL_CLI [PANEL] [CUT-OFF]
#
# PANEL defaults to the 5128-primer panel, CUT-OFF (kcal/mol) to -9; "none"
# runs without one. The matrix holds a 32-bit value per pair: its peak grows
# with the square of the primers, the rows' does not.
set -euo pipefail

cli=${1:?usage: duplex-matrix.sh VANTREL_CLI [PANEL] [CUT-OFF]}
panel=${2:-/work/shared/data/yale_tb_2000_v1.0.0.txt}
cut=${3:--9}
[ -x "$cli" ] || { echo "error: $cli is not built" >&2; exit 1; }
[ -r "$panel" ] || { echo "error: cannot read $panel" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "error: /usr/bin/time not found (Debian package time)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

options="--salt 0.05 --ct 0.25 --temp 37 --threads 1 --max-primers 10000000"
[ "$cut" = none ] || options="$options --max-dg $cut"
printf "%-34s %9s %9s %12s\n" "run" "CPU s" "peak MB" "output MB"
while IFS= read -r args; do
  # shellcheck disable=SC2086 # the arguments are words
  read -r user sys kib < <(/usr/bin/time -f "%U %S %M" "$cli" $args "$panel" $options \
    -o "$out/out" 2>&1 >/dev/null | tail -n 1)
  bytes=$(stat -c %s "$out/out")
  awk -v a="${args//$out\//}" -v u="$user" -v s="$sys" -v k="$kib" -v b="$bytes" \
    'BEGIN { printf "%-34s %9.2f %9.1f %12.1f\n", a, u + s, k / 1024, b / 1e6 }'
done <<LIST
duplexes
matrix --value duplex-dg
matrix --value duplex-dg --png $out/map.png
LIST

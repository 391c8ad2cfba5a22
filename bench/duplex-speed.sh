#!/usr/bin/env bash
# Pairs per CPU-second of the complete nearest-neighbour estimate
# (vantrel-duplex-bench --time, one thread) beside primer3's ntthal in its
# interactive mode (-i, one process reading one pair a line); mode any,
# 50 mM Na+, 0.25 uM, 37 C.
#
#   bench/duplex-speed.sh NTTHAL [DUPLEX_BENCH] [PANEL] [N] [CUT-OFF...]
#
# Both run every pair, self pairs included, of the panel's first N primers
# (200 by default). Then, for each cut-off given (kcal/mol, e.g. -9 -6), the
# all-pairs run with that cut-off over the whole panel, its rate set against
# ntthal's rate measured above.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
ntthal=${1:?usage: duplex-speed.sh NTTHAL [DUPLEX_BENCH] [PANEL] [N] [CUT-OFF...]}
ours=${2:-$here/../build/bench/vantrel-duplex-bench}
panel=${3:-/work/shared/data/yale_tb_2000_v1.0.0.txt}
count=${4:-200}
shift $(($# < 4 ? $# : 4))

[ -x "$ntthal" ] || { echo "error: $ntthal is not an executable" >&2; exit 1; }
[ -x "$ours" ] || { echo "error: $ours is not built" >&2; exit 1; }
[ -r "$panel" ] || { echo "error: cannot read $panel" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk -v n="$count" '!/^>/ && c < n { sub(/\r$/, ""); print; c++ }' "$panel" > "$work/primers.txt"
awk '{ s[NR] = $0 } END { for (i = 1; i <= NR; i++) for (j = i; j <= NR; j++) print s[i] "," s[j] }' \
    "$work/primers.txt" > "$work/pairs.txt"
pairs=$(wc -l < "$work/pairs.txt")

/usr/bin/time -f '%U %S' -o "$work/ntthal.time" \
    "$ntthal" -i -mv 50 -d 250 -t 37 -a ANY < "$work/pairs.txt" > /dev/null
peer=$(awk -v n="$pairs" '{ printf "%.0f", n / ($1 + $2) }' "$work/ntthal.time")

# The panel file for our run holds the same first N primers.
awk '{ print ">p" NR; print }' "$work/primers.txt" > "$work/panel.txt"
line=$("$ours" --salt 0.05 --ct 0.25 --temp 37 --time "$work/panel.txt")
mine=$(sed -E 's/.*: ([0-9]+) pairs\/s.*/\1/' <<< "$line")

echo "$(basename "$panel"), first $count primers, $pairs pairs"
echo "  ntthal -i:            $peer pairs per CPU-second"
echo "  vantrel-duplex-bench: $mine pairs per CPU-second (one thread)"
awk -v a="$mine" -v b="$peer" 'BEGIN { printf "  ratio:                %.1fx\n", a / b }'

for cut in "$@"; do
    line=$("$ours" --salt 0.05 --ct 0.25 --temp 37 --max-dg "$cut" --time "$panel")
    echo "$(basename "$panel"), every pair, --max-dg $cut: $line"
    rate=$(sed -E 's/.*: ([0-9]+) pairs\/s.*/\1/' <<< "$line")
    awk -v a="$rate" -v b="$peer" 'BEGIN { printf "  ratio to ntthal -i:   %.0fx\n", a / b }'
done

#!/usr/bin/env bash
# Peak memory of vantrel-cli where it used to grow: many threads (capped at the
# cores, and with --oversubscribe), many hits per pass (minimum score 4), the
# matrix written with -o, and one 8000-base primer at any score, whose one pass
# holds hundreds of megabytes of hits.
#
#   bench/memory-peaks.sh VANTREL_CLI PANEL
#
# PANEL is the 20,000-primer random panel that vantrel-bench --write-panels
# writes (random-20000.txt).
set -euo pipefail

cli=$1
panel=$2
[ -x "$cli" ] || { echo "error: $cli is not built" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "error: /usr/bin/time not found (Debian package time)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

printf "%-62s %9s %9s\n" "run" "seconds" "peak MB"
while IFS= read -r args; do
  # shellcheck disable=SC2086 # the arguments are words
  read -r wall kib < <(/usr/bin/time -f "%e %M" "$cli" $args --max-primers 30000 "$panel" \
    2>&1 >/dev/null | tail -n 1)
  awk -v a="$args" -v w="$wall" -v k="$kib" 'BEGIN { printf "%-62s %9.2f %9.1f\n", a, w, k / 1024 }'
done <<LIST
dimer --threads 2
dimer --threads 1500
dimer --threads 1500 --oversubscribe
dimer --threads 1500 --threshold 4
dimer --threads 1500 --threshold 4 --oversubscribe
matrix --threads 2 -o $out/matrix.tsv
LIST

awk 'BEGIN { printf ">long\n"; for (i = 0; i < 8000; ++i) printf "%s", substr("ACGT", (i * 7 + int(i / 5)) % 4 + 1, 1); printf "\n" }' \
  > "$out/long.txt"
while IFS= read -r args; do
  # shellcheck disable=SC2086 # the arguments are words
  read -r wall kib < <(/usr/bin/time -f "%e %M" "$cli" $args --threshold -1000000 \
    -o "$out/report.txt" "$out/long.txt" 2>&1 >/dev/null | tail -n 1)
  rm -f "$out/report.txt"
  awk -v a="$args (one 8000-base primer)" -v w="$wall" -v k="$kib" \
    'BEGIN { printf "%-62s %9.2f %9.1f\n", a, w, k / 1024 }'
done <<LIST
hairpin
dimer --threads 1
dimer --threads 2
LIST

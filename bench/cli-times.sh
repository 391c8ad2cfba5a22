#!/usr/bin/env bash
# Times vantrel-cli as a user runs it: the primer-dimer screen of each panel
# given, report written to /dev/null, on every core, then on one thread.
#
#   bench/cli-times.sh VANTREL_CLI PANEL...
set -euo pipefail

cli=$1
shift
[ -x "$cli" ] || { echo "error: $cli is not built" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "error: /usr/bin/time not found (Debian package time)" >&2; exit 1; }

printf "%-32s %8s %11s %8s %9s %9s %9s %8s\n" "panel" "primers" "pairs" "threads" "hits" "seconds" "cpu s" "peak MB"
for panel in "$@"; do
  [ -r "$panel" ] || { echo "skipping $panel: cannot read it" >&2; continue; }
  for threads in 0 1; do
    # stderr of the run: its summary line, then the line of /usr/bin/time.
    out=$(/usr/bin/time -f "%e %U %S %M" "$cli" dimer "$panel" --max-primers 1000000 --threads "$threads" \
      2>&1 >/dev/null) || { echo "error: $cli failed on $panel" >&2; exit 1; }
    summary=$(printf '%s\n' "$out" | grep "pairs compared")
    pairs=$(awk '{print $1}' <<<"$summary")
    hits=$(awk '{print $4}' <<<"$summary")
    read -r wall user sys kib < <(printf '%s\n' "$out" | tail -n 1)
    primers=$(tr -d '\r' <"$panel" | grep -c -v -e '^>' -e '^#' -e '^$' || true)
    label=$([ "$threads" = 0 ] && echo "all" || echo "$threads")
    awk -v p="$(basename "$panel" .txt)" -v n="$primers" -v pairs="$pairs" -v t="$label" -v h="$hits" \
      -v w="$wall" -v u="$user" -v s="$sys" -v k="$kib" \
      'BEGIN { printf "%-32s %8d %11d %8s %9d %9.2f %9.2f %8.1f\n", p, n, pairs, t, h, w, u + s, k / 1024 }'
  done
done

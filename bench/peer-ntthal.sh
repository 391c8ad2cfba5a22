#!/usr/bin/env bash
# Screens one real primer panel all-pairs with Debian's primer3 `ntthal`
# (dimer mode -a ANY, and hairpin mode -a HAIRPIN) and with vantrel-cli, and
# prints both side by side as pairs (primers, for hairpins) per second.
#
#   bench/peer-ntthal.sh [VANTREL_CLI] [PANEL] [SAMPLE]
#
# ntthal takes one pair per call, so it is timed on an evenly spread sample
# of the panel's pairs and the time of the full screen is extrapolated; it
# is timed both as one process per pair (as scripts call it) and in its
# interactive mode (-i, one process reading one pair a line). vantrel-cli
# screens every pair and writes the whole report (to /dev/null). The two do
# different work per pair: ntthal computes a thermodynamic alignment, Vantrel
# scores every antiparallel placement and estimates each hit; the table
# compares how fast a panel gets screened, nothing more.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build-bench/cli/vantrel-cli}
panel=${2:-$here/../../shared/data/yale_tb_2000_v1.0.0.txt}
sample=${3:-2000}

command -v ntthal >/dev/null || { echo "error: ntthal not found (Debian package primer3)" >&2; exit 1; }
[ -x "$cli" ] || { echo "error: $cli is not built" >&2; exit 1; }
[ -r "$panel" ] || { echo "error: cannot read $panel" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The panel's sequences, one a line (the file holds a ">name" line before each).
tr -d '\r' <"$panel" | awk 'length($0) > 0 && substr($0, 1, 1) != ">" && substr($0, 1, 1) != "#"' \
  >"$work/seqs"
n=$(wc -l <"$work/seqs")
pairs=$((n * (n + 1) / 2))

# Every k-th pair (i <= j) of the screen's order, `sample` of them at most.
awk -v total="$pairs" -v want="$sample" '
  { s[NR] = $0 }
  END {
    step = total > want ? total / want : 1; next_at = 0; k = 0; taken = 0
    for (i = 1; i <= NR && taken < want; i++)
      for (j = i; j <= NR && taken < want; j++) {
        if (k >= next_at) { print s[i] "," s[j]; taken++; next_at += step }
        k++
      }
  }' "$work/seqs" >"$work/pairs"
awk -v want="$sample" -v n="$n" 'BEGIN { step = n > want ? n / want : 1 }
  NR - 1 >= next_at { print; next_at += step }' "$work/seqs" >"$work/hairpins"
small=$((sample / 10 > 0 ? sample / 10 : 1))
head -n "$small" "$work/pairs" >"$work/pairs.small"
head -n "$small" "$work/hairpins" >"$work/hairpins.small"

now() { date +%s.%N; }
seconds_of() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

# time_it NAME COMMAND...: runs the command, stores its wall seconds in NAME.
time_it() {
  local var=$1 start end
  shift
  start=$(now)
  "$@"
  end=$(now)
  printf -v "$var" '%s' "$(seconds_of "$start" "$end")"
}

per_call_dimer() { while IFS=, read -r a b; do ntthal -r -a ANY -s1 "$a" -s2 "$b"; done <"$work/pairs.small" >/dev/null; }
per_call_hairpin() { while read -r a; do ntthal -r -a HAIRPIN -s1 "$a"; done <"$work/hairpins.small" >/dev/null; }
interactive_dimer() { ntthal -i -r -a ANY <"$work/pairs" >/dev/null; }
interactive_hairpin() { ntthal -i -r -a HAIRPIN <"$work/hairpins" >/dev/null; }
max=$((n > 1500 ? n : 1500))
vantrel_dimer() { "$cli" dimer "$panel" --max-primers "$max" >/dev/null 2>"$work/err"; }
vantrel_hairpin() { "$cli" hairpin "$panel" --max-primers "$max" >/dev/null 2>"$work/err"; }

time_it t1 per_call_dimer
time_it t2 interactive_dimer
time_it t3 vantrel_dimer
time_it t4 per_call_hairpin
time_it t5 interactive_hairpin
time_it t6 vantrel_hairpin

row() {  # tool, mode, done, of, seconds
  awk -v tool="$1" -v mode="$2" -v done_="$3" -v of="$4" -v s="$5" 'BEGIN {
    rate = s > 0 ? done_ / s : 0
    full = rate > 0 ? of / rate : 0
    how = done_ < of ? sprintf("%d sampled", done_) : sprintf("%d, all", done_)
    printf "%-38s %-8s %16s %10.3f %14.0f %14.3f\n", tool, mode, how, s, rate, full
  }'
}

echo "Panel: $(basename "$panel"), $n primers, $pairs pairs; $(nproc) cores"
echo "ntthal: $(dpkg-query -W -f='primer3 ${Version}' primer3 2>/dev/null || echo primer3), times of the full screen extrapolated from the sample"
printf "%-38s %-8s %16s %10s %14s %14s\n" "tool" "screen" "compared" "seconds" "per second" "full screen s"
row "ntthal, one process a pair" dimer "$small" "$pairs" "$t1"
row "ntthal -i, one process" dimer "$(wc -l <"$work/pairs")" "$pairs" "$t2"
row "vantrel-cli (fast engine, all cores)" dimer "$pairs" "$pairs" "$t3"
row "ntthal, one process a primer" hairpin "$small" "$n" "$t4"
row "ntthal -i, one process" hairpin "$(wc -l <"$work/hairpins")" "$n" "$t5"
row "vantrel-cli (fast engine)" hairpin "$n" "$n" "$t6"
awk -v a="$t2" -v b="$t3" -v s="$(wc -l <"$work/pairs")" -v p="$pairs" \
  'BEGIN { if (a > 0 && b > 0) printf "vantrel-cli screens dimers %.0f times as fast as ntthal -i\n", (p / b) / (s / a) }'

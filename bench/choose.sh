#!/usr/bin/env bash
# Choosing the candidates against the naive path, side by side: real
# bacterial genomes that Debian ships, targets spread evenly over each, five
# candidate pairs per target from Debian's primer3_core. The naive path takes
# primer3's first candidate for every target and splits those by
# `vantrel-cli pools` (and by PrimerPooler, when given) for 60 s; `choose`
# has 6 s. Every split is weighed alike by `vantrel-choice-bench evaluate`:
# the pairs of different targets' primers in one pool, level by level from
# the worst score, and the share of targets in a same-pool pair at score 6 or
# more.
#
#   apt-get install primer3 bowtie-examples kleborate-examples
#   bench/choose.sh VANTREL_CLI CHOICE_BENCH [POOLER] [NAIVE_SECONDS] [CHOOSE_SECONDS]
#
# POOLER is PrimerPooler's `pooler`, built outside this tree; it seeds itself
# from the clock, so each run differs. Two threads throughout, seeds 7 and 8.
set -euo pipefail

cli=$1
bench=$2
pooler=${3:-}
naive=${4:-60}
seconds=${5:-6}
here=$(cd "$(dirname "$0")" && pwd)
[ -x "$cli" ] || { echo "error: $cli is not built" >&2; exit 1; }
[ -x "$bench" ] || { echo "error: $bench is not built" >&2; exit 1; }
command -v primer3_core >/dev/null || { echo "error: primer3_core is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ecoli=/usr/share/doc/bowtie/examples/genomes/NC_008253.fna.gz
klebsiella=/usr/share/doc/kleborate/examples/data/Klebs_HS11286.fna.xz

# Primer3's first candidate per target: name, sequence, amplicon.
first_candidates() {
  awk -F= '$1 == "SEQUENCE_ID" { id = $2 }
    $1 == "PRIMER_LEFT_0_SEQUENCE" { print id "_F\t" $2 "\t" id }
    $1 == "PRIMER_RIGHT_0_SEQUENCE" { print id "_R\t" $2 "\t" id }' "$1" |
    { printf 'name\tsequence\tamplicon\n'; cat; }
}

weigh() { "$bench" "$1" evaluate; }

# INSTANCE K
compare() {
  local name=$1 pools=$2 file=$work/$1.boulder
  first_candidates "$file" >"$work/first.tsv"
  "$cli" pools "$work/first.tsv" --pools "$pools" --time "$naive" --threads 2 --seed 7 \
    -o "$work/naive.tsv" 2>/dev/null
  printf '%-14s K=%s  first + pools %ss:  %s\n' "$name" "$pools" "$naive" "$(weigh "$work/naive.tsv")"
  if [ -n "$pooler" ]; then
    awk -F'\t' 'NR > 1 { n = $1; sub(/_F$/, "F", n); sub(/_R$/, "R", n); print ">" n; print $2 }' \
      "$work/first.tsv" >"$work/in.fa"
    "$pooler" --pools="$pools,$((naive / 60)),-" "$work/in.fa" >"$work/pp.out" 2>/dev/null </dev/null
    awk -F'\t' 'NR == FNR { if (FNR > 1) { n = $1; sub(/_F$/, "F", n); sub(/_R$/, "R", n);
        name[n] = $1; seq[n] = $2; amp[n] = $3 } next }
      /--- Pool [0-9]+ of/ { match($0, /Pool [0-9]+/); pool = substr($0, RSTART + 5, RLENGTH - 5); next }
      /^>./ { n = substr($0, 2); if (n in name) print name[n] "\t" seq[n] "\t" amp[n] "\t" pool }' \
      "$work/first.tsv" "$work/pp.out" | { printf 'name\tsequence\tamplicon\tpool\n'; cat; } >"$work/pp.tsv"
    printf '%-14s K=%s  first + PrimerPooler %ss:  %s\n' "$name" "$pools" "$naive" "$(weigh "$work/pp.tsv")"
  fi
  for seed in 7 8; do
    "$cli" choose "$file" --pools "$pools" --time "$seconds" --threads 2 --seed "$seed" \
      -o "$work/chosen.tsv" 2>"$work/err"
    awk -F'\t' 'NR > 1 { print $3 "\t" $4 "\t" $1 "\t" $5 }' "$work/chosen.tsv" |
      { printf 'name\tsequence\tamplicon\tpool\n'; cat; } >"$work/chosen-eval.tsv"
    printf '%-14s K=%s  choose %ss seed %s:  %s; %s\n' "$name" "$pools" "$seconds" "$seed" \
      "$(weigh "$work/chosen-eval.tsv")" "$(tail -n 1 "$work/err")"
  done
}

for genome in ecoli klebsiella; do
  for n in 96 384; do
    python3 "$here/choose-instance.py" "${!genome}" "$n" "$work/$genome-$n.boulder"
  done
done
compare ecoli-96 2
compare klebsiella-96 2
compare ecoli-384 4
compare klebsiella-384 4

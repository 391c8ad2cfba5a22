#!/usr/bin/env bash
# PrimerPooler's pool split beside the figures bench/pools.sh gives: the same
# instances (one pool of a real scheme split into K), PrimerPooler run for its
# default two threads and the given minutes, and its split weighed as
# vantrel-cli pools weighs its own (pairs of primers of different amplicons
# that share a pool, level by level from the worst score).
#
#   bench/peer-primerpooler.sh POOLER SPLIT_BENCH DATA_DIR [MINUTES] [RUNS]
#
# POOLER is PrimerPooler's `pooler`, built outside this tree; SPLIT_BENCH is
# vantrel-pool-split-bench. PrimerPooler groups a primer ending in F with the
# one of the same name ending in R, so LEFT and RIGHT become F and R; an
# alternate primer it cannot group stays a product of its own in its split,
# and is weighed in the pool of its amplicon's first primer. It seeds itself
# from the clock, so each run differs. The whole West Nile scheme is left
# out: its overlaps need a genome PrimerPooler would have to be given.
set -euo pipefail

pooler=$1
evaluate=$2
src=$3/src
minutes=${4:-1}
runs=${5:-2}
[ -x "$pooler" ] || { echo "error: $pooler is not built" >&2; exit 1; }
[ -x "$evaluate" ] || { echo "error: $evaluate is not built" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

yaletb=$src/quick-lab_primerschemes__yale-tb_2000_v1.0.0_primer.bed
modjadji=$src/quick-lab_primerschemes__modjadji-tb-panel_400_v1.1.1_primer.bed
artic=$src/artic-network_primer-schemes__nCoV-2019_V3_nCoV-2019.tsv

# name<TAB>sequence of one pool of a scheme (BED column 5, or the ARTIC TSV's pool).
rows() {
  case $1 in
    *.bed) grep -v '^#' "$1" | awk -F'\t' -v p="$2" '$5 == p { print $4 "\t" $7 }' ;;
    *.tsv) awk -F'\t' -v p="$2" 'NR > 1 && $2 == p { print $1 "\t" $3 }' "$1" ;;
  esac
}

# LABEL K ROWS: runs PrimerPooler and weighs its split.
compare() {
  local label=$1 pools=$2 rows=$3 run
  # PrimerPooler's names: LEFT -> F, RIGHT -> R at the end.
  awk -F'\t' '{ n = $1
      if (n ~ /_LEFT/) { sub(/_LEFT/, "", n); n = n "F" } else if (n ~ /_RIGHT/) { sub(/_RIGHT/, "", n); n = n "R" }
      print n "\t" $1 "\t" $2 }' "$rows" >"$work/names"
  awk -F'\t' '{ print ">" $1; print $3 }' "$work/names" >"$work/in.fa"
  for run in $(seq 1 "$runs"); do
    "$pooler" --pools="$pools,$minutes,-" "$work/in.fa" >"$work/out" 2>"$work/err" </dev/null
    # Its output: "--- Pool N of K ---" headers, then the pool's primers as FASTA.
    awk -F'\t' 'NR == FNR { original[$1] = $2; sequence[$1] = $3; next }
      /--- Pool [0-9]+ of/ { match($0, /Pool [0-9]+/); pool = substr($0, RSTART + 5, RLENGTH - 5); next }
      /^>./ { name = substr($0, 2); if (name in original) print original[name] "\t" sequence[name] "\t" pool }' \
      "$work/names" "$work/out" | { printf 'name\tsequence\tpool\n'; cat; } >"$work/split.tsv"
    local moves
    moves=$(grep -Eo '^[0-9]+ moves' "$work/err" | tail -n 1 || true)
    printf "%-18s K=%-2s %s min run %s  %s  (%s)\n" "$label" "$pools" "$minutes" "$run" \
      "$("$evaluate" "$work/split.tsv" "$pools" evaluate)" "${moves:-?}"
  done
}

[ -r "$yaletb" ] && { rows "$yaletb" 1 >"$work/rows"; compare "yale tb pool 1" 4 "$work/rows"; }
[ -r "$modjadji" ] && { rows "$modjadji" 1 >"$work/rows"; compare "modjadji pool 1" 2 "$work/rows"; }
[ -r "$artic" ] && { rows "$artic" nCoV-2019_1 >"$work/rows"; compare "artic v3 pool 1" 2 "$work/rows"; }
[ -r "$yaletb" ] && { rows "$yaletb" 2 >"$work/rows"; compare "yale tb pool 2" 3 "$work/rows"; }

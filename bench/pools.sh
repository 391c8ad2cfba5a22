#!/usr/bin/env bash
# How good the pool splits of vantrel-cli pools are, and how fast they come:
# real schemes split into K pools for a given time, every core, a few seeds.
# The first instance is one original pool of the mpox scheme (276 amplicons
# that never overlap) split into 3, against the split to beat: worst in-pool
# score 7 with 37 pairs at it, then 392 at 6.
#
# Then five instances from real schemes against PrimerPooler's 60-second
# splits on two threads (its figures, worst score first): `pools --time 6
# --threads 2`, seeds 7 and 8, each with a verdict.
#
#   bench/pools.sh VANTREL_CLI DATA_DIR [SECONDS...]
#   bench/pools.sh VANTREL_CLI DATA_DIR --peer-only
set -euo pipefail

cli=$1
data=$2
shift 2
peerOnly=0
if [ "${1:-}" = --peer-only ]; then
  peerOnly=1
  shift
fi
times=("${@:-6 60}")
[ -x "$cli" ] || { echo "error: $cli is not built" >&2; exit 1; }
src=$data/src
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mpox=$src/quick-lab_primerschemes__artic-inrb-mpox_400_v1.0.0_primer.bed
if [ -r "$mpox" ]; then
  { grep '^#' "$mpox" || true; awk -F'\t' '$5 == "1"' "$mpox"; } >"$work/mpox-pool1.bed"
fi

# The five instances: one pool of a scheme, or a whole scheme with its overlaps.
pool_of() {  # FILE POOL: the BED file's header and the rows of one pool
  { grep '^#' "$1" || true; awk -F'\t' -v p="$2" '$5 == p' "$1"; }
}
yaletb=$src/quick-lab_primerschemes__yale-tb_2000_v1.0.0_primer.bed
modjadji=$src/quick-lab_primerschemes__modjadji-tb-panel_400_v1.1.1_primer.bed
artic=$src/artic-network_primer-schemes__nCoV-2019_V3_nCoV-2019.tsv
wnv=$src/quick-lab_primerschemes__yale-west-nile-virus_400_v1.0.0_primer.bed
[ -r "$yaletb" ] && pool_of "$yaletb" 1 >"$work/yale-tb-pool1.bed"
[ -r "$yaletb" ] && pool_of "$yaletb" 2 >"$work/yale-tb-pool2.bed"
[ -r "$modjadji" ] && pool_of "$modjadji" 1 >"$work/modjadji-pool1.bed"
[ -r "$artic" ] && awk -F'\t' 'NR == 1 || $2 == "nCoV-2019_1"' "$artic" >"$work/artic-v3-pool1.tsv"
[ -r "$wnv" ] && cp "$wnv" "$work/west-nile-whole.bed"

# OBJECTIVE PEER: "beats", "equals" or "worse than" PEER ("W:N" or
# "W:N/M", M pairs at W-1), lexicographically.
verdict() {
  awk -v o="$1" -v peer="$2" 'BEGIN {
    if (o ~ /^no pair/) { print "beats " peer; exit }
    sub(/^worst score /, "", o); n = split(o, f, /[:,] *| pairs?/)
    w = f[1] + 0; c1 = f[2] + 0; c2 = 0
    for (i = 3; i <= n; i++) if (f[i] ~ /^[0-9]+$/ && f[i] + 0 == w - 1) { c2 = f[i + 1] + 0; break }
    split(peer, p, /[:\/]/); pw = p[1] + 0; p1 = p[2] + 0; p2 = (3 in p) ? p[3] + 0 : -1
    if (w != pw) r = (w < pw) ? "beats" : "worse than"
    else if (c1 != p1) r = (c1 < p1) ? "beats" : "worse than"
    else if (p2 < 0 || c2 == p2) r = "equals"
    else r = (c2 < p2) ? "beats" : "worse than"
    print r " PrimerPooler " peer
  }'
}

# Runs one split; prints the objective, the time and the memory.
run() {
  local label=$1 file=$2 pools=$3 seconds=$4 seed=$5
  shift 5
  local out
  out=$(/usr/bin/time -f "%e %U %S %M" "$cli" pools "$file" --pools "$pools" --time "$seconds" \
    --seed "$seed" --max-primers 1000000 "$@" -o /dev/null 2>&1) ||
    { echo "error: $cli failed on $label: $out" >&2; return 1; }
  local objective
  objective=$(printf '%s\n' "$out" | grep -E "^(worst score|no pair)" | sed 's/; [0-9]* moves.*//')
  read -r wall user sys kib < <(printf '%s\n' "$out" | tail -n 1)
  local verdict=""
  if [ -n "${PEER:-}" ]; then
    verdict=$(verdict "$objective" "$PEER")
  elif [ "$label" = "mpox pool 1" ] && [ "$pools" = 3 ]; then
    # At least as good as 7: 37, 6: 392, lexicographically.
    verdict=$(awk -v o="$objective" 'BEGIN {
      n = split(o, f, /[:,] */); worst = f[1]; sub(/worst score /, "", worst)
      at7 = (worst == 7) ? f[2] + 0 : 0; at6 = (worst == 7) ? f[4] + 0 : f[2] + 0
      if (o ~ /^no pair/ || worst < 7) { print "beats 7:37/6:392"; exit }
      if (worst > 7) { print "worse than 7:37"; exit }
      if (at7 < 37 || (at7 == 37 && at6 <= 392)) print "beats 7:37/6:392"; else print "worse than 7:37/6:392"
    }')
  fi
  printf "%-18s K=%-2s %5ss seed %-2s %6.1f s %6.1f cpu s %6.1f MB  %s  %s\n" "$label" "$pools" \
    "$seconds" "$seed" "$wall" "$(awk -v u="$user" -v s="$sys" 'BEGIN{print u+s}')" \
    "$(awk -v k="$kib" 'BEGIN{print k/1024}')" "$objective" "$verdict"
}

# PrimerPooler's 60-second splits on two threads.
peer_run() {  # LABEL FILE POOLS PEER
  local seed
  [ -r "$2" ] || return 0
  for seed in 7 8; do PEER=$4 run "$1" "$2" "$3" 6 "$seed" --threads 2; done
}
peer_run "yale tb pool 1" "$work/yale-tb-pool1.bed" 4 8:4/721
peer_run "modjadji pool 1" "$work/modjadji-pool1.bed" 2 7:3/107
peer_run "artic v3 pool 1" "$work/artic-v3-pool1.tsv" 2 6:10/52
peer_run "west nile whole" "$work/west-nile-whole.bed" 4 4:18
peer_run "yale tb pool 2" "$work/yale-tb-pool2.bed" 3 8:110
# The same on one thread, where every restart must come from one search.
for seed in 7 8; do
  [ -r "$work/artic-v3-pool1.tsv" ] &&
    PEER=6:10/52 run "artic v3 pool 1" "$work/artic-v3-pool1.tsv" 2 6 "$seed" --threads 1
done
[ "$peerOnly" = 1 ] && exit 0

for seconds in ${times[@]}; do
  for seed in 1 2 3; do
    [ -r "$work/mpox-pool1.bed" ] && run "mpox pool 1" "$work/mpox-pool1.bed" 3 "$seconds" "$seed"
  done
done
seconds=${times[0]}
[ -r "$work/mpox-pool1.bed" ] && run "mpox pool 1" "$work/mpox-pool1.bed" 2 "$seconds" 1
[ -r "$work/mpox-pool1.bed" ] && run "mpox pool 1" "$work/mpox-pool1.bed" 4 "$seconds" 1
[ -r "$mpox" ] && run "mpox whole" "$mpox" 2 "$seconds" 1
[ -r "$mpox" ] && run "mpox whole" "$mpox" 3 "$seconds" 1
for f in "$src"/quick-lab_primerschemes__yale-west-nile-virus_400_v1.0.0_primer.bed \
         "$src"/quick-lab_primerschemes__modjadji-tb-panel_400_v1.1.1_primer.bed \
         "$src"/artic-network_primer-schemes__nCoV-2019_V3_nCoV-2019.tsv; do
  [ -r "$f" ] || continue
  name=$(basename "$f" | sed -e 's/.*__//' -e 's/_primer.bed//' -e 's/\.tsv$//' | cut -c1-18)
  run "$name" "$f" 2 "$seconds" 1
  run "$name" "$f" 3 "$seconds" 1
done
yale=$src/quick-lab_primerschemes__yale-tb_2000_v1.0.0_primer.bed
[ -r "$yale" ] && run "yale tb whole" "$yale" 2 "$seconds" 1
[ -r "$yale" ] && run "yale tb whole" "$yale" 3 "$seconds" 1

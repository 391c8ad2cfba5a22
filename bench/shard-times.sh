#!/usr/bin/env bash
# What sharding costs: the primer-dimer screen of a panel as one vantrel-cli
# run on every core, and as N shards (--shard I/N, one thread each, as many
# at a time as there are cores, the way a cluster's single-core jobs run)
# joined by vantrel-cli merge; then the Python module's dimer_screen and
# report on the same panel against the CLI's run. Reports written to files in
# a temporary folder, as a workflow writes them.
#
#   bench/shard-times.sh VANTREL_CLI PANEL [N] [PYTHON_MODULE_DIR]
set -euo pipefail

cli=$(realpath "$1")
panel=$(realpath "$2")
shards=${3:-4}
module_dir=${4:+$(realpath "$4")}
cores=$(nproc)
command -v /usr/bin/time >/dev/null || { echo "error: /usr/bin/time not found (Debian package time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# seconds of wall and CPU time of a command, as "wall cpu".
timed() {
    /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" 2>/dev/null >/dev/null
    awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }' "$work/time"
}

options=(dimer "$panel" --max-primers 10000000 --threshold 7)
read -r single_wall single_cpu < <(timed "$cli" "${options[@]}" -o single.txt)

start=$(date +%s.%N)
cpu_total=0
for ((i = 1; i <= shards; i++)); do
    echo "$i"
done | xargs -P "$cores" -I{} /usr/bin/time -f "%U %S" -a -o "$work/shard-times" \
    "$cli" "${options[@]}" --threads 1 --shard "{}/$shards" -o "part.{}" 2>/dev/null
shards_wall=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.2f", e - s }')
cpu_total=$(awk '{ t += $1 + $2 } END { printf "%.2f", t }' "$work/shard-times")
parts=()
for ((i = 1; i <= shards; i++)); do parts+=("part.$i"); done
read -r merge_wall merge_cpu < <(timed "$cli" merge report "${parts[@]}" -o merged.txt)
cmp -s single.txt merged.txt || { echo "error: the merged report differs from the single run" >&2; exit 1; }

printf "panel %s: %s primers, %s bytes of report; %s cores\n" "$(basename "$panel")" \
    "$(tr -d '\r' <"$panel" | grep -c -v -e '^>' -e '^#' -e '^$')" "$(wc -c <single.txt)" "$cores"
printf "%-40s %9s %9s\n" "" "wall s" "cpu s"
printf "%-40s %9s %9s\n" "one run, every core" "$single_wall" "$single_cpu"
printf "%-40s %9s %9s\n" "$shards shards, 1 thread each, $cores at a time" "$shards_wall" "$cpu_total"
printf "%-40s %9s %9s\n" "merge" "$merge_wall" "$merge_cpu"
awk -v s="$single_cpu" -v c="$cpu_total" -v m="$merge_cpu" \
    'BEGIN { printf "CPU of shards and merge over the single run: %.2fx\n", (c + m) / s }'

if [[ -n $module_dir ]]; then
    # The module's whole-panel call and its report against the CLI's run.
    read -r py_wall py_cpu < <(timed env PYTHONPATH="$module_dir" /usr/bin/python3 -c '
import sys, vantrel
panel = vantrel.read_primers(sys.argv[1])
hits = vantrel.dimer_screen(panel, threshold=7)
open("python.txt", "wb").write(vantrel.report(hits).encode())' "$panel")
    cmp -s single.txt python.txt || { echo "error: the module's report differs from the CLI's" >&2; exit 1; }
    printf "%-40s %9s %9s\n" "python: dimer_screen + report" "$py_wall" "$py_cpu"
fi

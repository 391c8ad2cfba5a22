#!/usr/bin/env bash
# The workflow's configuration, without a cluster: a misspelt key is refused
# before anything runs; several panels in one run each merge into the bytes of
# one vantrel-cli run, with a log and a benchmark per shard; the single-panel
# config keeps working; the README's command works from the repository's root
# as written; and the Slurm profile hands the partition, account, QoS and
# further sbatch options from the config to sbatch (a stand-in that runs the
# job here) for the shards alone, the merge running locally.
#
#   config-test.sh VANTREL_CLI
set -uo pipefail

cli=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
snakefile=$source_dir/workflow/Snakefile
profile=$source_dir/workflow/profiles/slurm
panel_a=$source_dir/tests/fixtures/scale/ncov2019_v3.txt
panel_b=$source_dir/examples/primers.txt
failures=0

say() { echo "config-test: $*" >&2; }
bad() { say "FAIL: $*"; failures=$((failures + 1)); }
command -v snakemake >/dev/null || { say "snakemake is missing (scripts/install-deps.sh installs it)"; exit 1; }

work=$(mktemp -d /tmp/vantrel-workflow-config.XXXXXX)
trap 'rm -rf "$work"' EXIT

# single PANEL OUT: one vantrel-cli run with the options every run below uses.
single() { "$cli" dimer "$1" --threshold 6 --header save-data -o "$2" 2>/dev/null; }
single "$panel_a" "$work/single-a.txt" || { say "the single run of $panel_a"; exit 1; }
single "$panel_b" "$work/single-b.txt" || { say "the single run of $panel_b"; exit 1; }

# run FOLDER LOG ARGS...: snakemake in a fresh FOLDER.
run() {
    local folder=$1 log=$2
    shift 2
    mkdir -p "$folder"
    (cd "$folder" && timeout -k 10 300 snakemake -s "$snakefile" "$@") >"$log" 2>&1
}
common=(cli="$cli" threads=1 "options=--threshold 6" header=save-data)

# A misspelt key, on the command line or in a config file, top level or a
# panel's name, is refused with its name before any job runs.
while IFS='|' read -r what key config; do
    folder=$work/refused-$key
    mkdir -p "$folder"
    printf '%s\n' "$config" >"$folder/my-config.yaml"
    if run "$folder" "$folder/log" --cores 1 --configfile "$folder/my-config.yaml" \
        --config panel="$panel_a" cli="$cli"; then
        bad "$what: accepted"
    elif ! grep -q "config: .*'$key'" "$folder/log"; then
        bad "$what: the refusal does not name '$key': $(grep -m1 config: "$folder/log")"
    elif [[ -e $folder/results || -e $folder/logs ]]; then
        bad "$what: something ran before the refusal"
    fi
done <<'EOF_CASES'
a misspelt top-level key|shrads|shrads: 2
a misspelt key beside correct ones|panel_output|panel_output: "out/{panel}.txt"
a misspelt resource|mem_gb|mem_gb: 4
a panel name with a space|my panel|panels: {"my panel": x.txt}
a partition that is not one word|short; rm|partition: "short; rm"
EOF_CASES
folder=$work/refused-cmdline
if run "$folder" "$folder/log" -n --cores 1 --config panel="$panel_a" shrads=2; then
    bad "a misspelt key on the command line: accepted"
else
    grep -q "'shrads' was unexpected" "$folder/log" ||
        bad "a misspelt key on the command line: the refusal does not name it"
    grep -q 'the keys are .*shards' "$folder/log" ||
        bad "a misspelt key on the command line: the refusal does not list the keys"
fi
folder=$work/refused-both
run "$folder" "$folder/log" -n --cores 1 --config panel="$panel_a" "panels=[$panel_b]" &&
    bad "panel and panels together: accepted"
grep -q 'not both' "$folder/log" || bad "panel and panels together: no word why"
folder=$work/refused-none
run "$folder" "$folder/log" -n --cores 1 && bad "no panel at all: accepted"
grep -q 'config: no panel' "$folder/log" || bad "no panel at all: no word why"

# check_panel FOLDER NAME OUTPUT SINGLE N: the panel's merged output equals
# the single run, and each of its N shards left a log and a benchmark.
check_panel() {
    local folder=$1 name=$2 output=$3 single=$4 n=$5 i
    cmp -s "$single" "$folder/$output" || { bad "$folder: $output differs from the single run"; return; }
    for ((i = 1; i <= n; i++)); do
        [[ -f $folder/logs/$name/shard-$i-of-$n.log ]] || bad "$folder: no log of $name's shard $i of $n"
        [[ $(head -n1 "$folder/benchmarks/$name/shard-$i-of-$n.tsv" 2>/dev/null) == s$'\t'* &&
            $(wc -l <"$folder/benchmarks/$name/shard-$i-of-$n.tsv") -eq 2 ]] ||
            bad "$folder: no benchmark of $name's shard $i of $n"
    done
    [[ -f $folder/logs/$name/merge.log ]] || bad "$folder: no log of $name's merge"
    [[ ! -e $folder/shards/$name ]] || bad "$folder: $name's shard files were left behind"
}

# Two panels as a list (named by their files) and as a mapping, with their
# own shard counts.
folder=$work/list
if run "$folder" "$folder/log" --cores 2 --config "${common[@]}" shards=3 "panels=[$panel_a, $panel_b]"; then
    check_panel "$folder" ncov2019_v3 results/ncov2019_v3.out "$work/single-a.txt" 3
    check_panel "$folder" primers results/primers.out "$work/single-b.txt" 3
else
    bad "two panels as a list: snakemake failed: $(tail -n 5 "$folder/log")"
fi
folder=$work/mapping
mkdir -p "$folder"
cat >"$folder/panels.yaml" <<EOF_CONFIG
panels:
  artic: $panel_a
  example: $panel_b
panels_output: out/{panel}-hits.txt
shards: 2
EOF_CONFIG
if run "$folder" "$folder/log" --cores 2 --configfile "$folder/panels.yaml" --config "${common[@]}"; then
    check_panel "$folder" artic out/artic-hits.txt "$work/single-a.txt" 2
    check_panel "$folder" example out/example-hits.txt "$work/single-b.txt" 2
else
    bad "two panels as a mapping: snakemake failed: $(tail -n 5 "$folder/log")"
fi

# The single-panel config as it was written before several panels: panel,
# shards, output and cli in a config file.
folder=$work/single-panel
mkdir -p "$folder"
cat >"$folder/old.yaml" <<EOF_CONFIG
panel: $panel_a
screen: dimer
format: report
options: "--threshold 6"
header: save-data
shards: 4
threads: 1
mem_mb: 1000
runtime: 60
output: merged.txt
cli: $cli
EOF_CONFIG
if run "$folder" "$folder/log" --cores 2 --configfile "$folder/old.yaml"; then
    check_panel "$folder" ncov2019_v3 merged.txt "$work/single-a.txt" 4
else
    bad "the single-panel config: snakemake failed: $(tail -n 5 "$folder/log")"
fi

# The README's local command, as written, in a copy of the repository's root
# holding the built vantrel-cli where a build puts it.
command=$(awk '/^    snakemake -s workflow\/Snakefile --cores/ { on = 1 }
               on { sub(/^    /, ""); print; if (!/\\$/) exit }' "$source_dir/README.md")
if [[ -z $command ]]; then
    bad "the README has no local snakemake command"
else
    root=$work/root
    mkdir -p "$root/build/cli"
    cp -r "$source_dir/workflow" "$source_dir/examples" "$root/"
    ln -s "$cli" "$root/build/cli/vantrel-cli"
    if (cd "$root" && timeout -k 10 300 bash -c "$command") >"$work/readme.log" 2>&1; then
        output=$(printf '%s\n' "$command" | grep -o 'output=[^ ]*' | head -n1)
        output=${output#output=}
        [[ -n $output && -f $root/$output && -f $root/logs/primers/merge.log ]] ||
            bad "the README's command left no output ($output) or no merge log"
    else
        bad "the README's command failed: $command: $(tail -n 5 "$work/readme.log")"
    fi
fi

# The Slurm profile against stand-ins: sbatch runs the job script here and
# records its arguments, squeue answers from the script's exit code.
fake=$work/fake
mkdir -p "$fake/bin"
cat >"$fake/bin/sbatch" <<'EOF_FAKE'
#!/usr/bin/env bash
n=$(($(ls "$FAKE"/args.* 2>/dev/null | wc -l) + 1))
id=$((4700 + n))
printf '%s\n' "$@" >"$FAKE/args.$n"
log=/dev/null
for a in "$@"; do [[ $a == --output=* ]] && log=${a#--output=}; done
log=${log//%j/$id}
(bash "${@: -1}" </dev/null >"$log" 2>&1; echo $? >"$FAKE/rc.$id") >/dev/null 2>&1 &
echo "$id"
EOF_FAKE
cat >"$fake/bin/squeue" <<'EOF_FAKE'
#!/usr/bin/env bash
for a in "$@"; do [[ $a == --jobs=* ]] && id=${a#--jobs=}; done
if [[ ! -f $FAKE/rc.$id ]]; then echo 'RUNNING|None'
elif [[ $(cat "$FAKE/rc.$id") == 0 ]]; then echo 'COMPLETED|None'
else echo 'FAILED|NonZeroExitCode'; fi
EOF_FAKE
printf '#!/bin/sh\n' >"$fake/bin/scancel"
chmod 755 "$fake/bin"/*
folder=$work/profile
if FAKE=$fake PATH=$fake/bin:$PATH run "$folder" "$folder/log" --profile "$profile" --latency-wait 5 \
    --config "${common[@]}" shards=2 panel="$panel_a" output=hits.txt partition=short account=lab42 \
    qos=low 'slurm_extra=--comment="two words" --constraint=avx2'; then
    check_panel "$folder" ncov2019_v3 hits.txt "$work/single-a.txt" 2
    submitted=$(ls "$fake"/args.* 2>/dev/null | wc -l)
    [[ $submitted -eq 2 ]] || bad "the profile sent $submitted jobs to sbatch, not the 2 shards alone"
    for arg in --partition=short --account=lab42 --qos=low '--comment=two words' --constraint=avx2 \
        --cpus-per-task=1 --time=60 --mem=1000; do
        grep -qxF -- "$arg" "$fake/args.1" || bad "the profile's sbatch line lacks $arg: $(tr '\n' ' ' <"$fake/args.1")"
    done
    ls "$folder"/logs/ncov2019_v3/slurm-shard-[12]-of-2-47*.log >/dev/null 2>&1 ||
        bad "no Slurm log per shard job in logs/ncov2019_v3/"
else
    bad "the Slurm profile: snakemake failed: $(tail -n 5 "$folder/log")"
fi

((failures == 0)) || { say "$failures failures"; exit 1; }
say "all passed"

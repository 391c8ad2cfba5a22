#!/usr/bin/env bash
# Runs workflow/Snakefile on a real panel in 4 shards and compares the merged
# output byte for byte with one vantrel-cli run. Through Slurm it then runs
# the workflow with one shard that Slurm kills at its time limit: the workflow
# fails naming the job's state, and a rerun completes it.
#
#   workflow-test.sh local VANTREL_CLI   # snakemake --cores 2
#   workflow-test.sh slurm VANTREL_CLI   # through a one-node Slurm cluster
#
# The Slurm mode starts munged, slurmctld and slurmd on this machine, on
# loopback addresses and private ports, with every file in a temporary
# folder; it stops them and removes the folder whatever happens. It needs
# root (the daemons' users and munge's key); elsewhere it skips (exit 77).
set -uo pipefail

mode=$1
cli=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
panel=$source_dir/tests/fixtures/scale/ncov2019_v3.txt
skip=77

say() { echo "workflow-test ($mode): $*" >&2; }

if [[ $mode == slurm && $(id -u) -ne 0 ]]; then
    say "SKIP: starting munged, slurmctld and slurmd needs root"
    exit $skip
fi
if [[ $mode == slurm ]]; then
    VANTREL_EXTRA_PACKAGES="slurm-wlm munge snakemake" bash "$source_dir/scripts/install-deps.sh" ||
        { say "cannot install slurm-wlm, munge and snakemake"; exit 1; }
fi
command -v snakemake >/dev/null || { say "snakemake is missing (scripts/install-deps.sh installs it)"; exit 1; }

work=$(mktemp -d /tmp/vantrel-workflow.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
    if [[ $mode == slurm ]]; then
        SLURM_CONF=$work/slurm.conf scancel --quiet --user=root 2>/dev/null
        for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
        for pid in "${pids[@]}"; do
            for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            kill -9 "$pid" 2>/dev/null
        done
        [[ -f $work/munge/munged.pid ]] && kill "$(cat "$work/munge/munged.pid")" 2>/dev/null
        sleep 0.2
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    say "FAIL: $*"
    for log in "$work"/*.log "$work"/{run,killed}/logs/*/*.log; do
        [[ -f $log ]] && { echo "--- $log" >&2; tail -n 30 "$log" >&2; }
    done
    exit 1
}

# A port nobody listens on, for the daemons.
free_port() {
    /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

start_cluster() {
    local host cpus mem ctld_port d_port
    host=$(hostname -s)
    cpus=$(nproc)
    mem=$(awk '/^MemTotal:/ { print int($2 / 1024 * 0.8) }' /proc/meminfo)
    ctld_port=$(free_port)
    d_port=$(free_port)
    [[ $d_port == "$ctld_port" ]] && d_port=$((ctld_port + 1))
    mkdir -p "$work/munge" "$work/state" "$work/spool"
    chown munge:munge "$work/munge" && chmod 700 "$work/munge"

    mungekey -c -k "$work/munge/munge.key" >"$work/mungekey.log" 2>&1 || fail "mungekey -c"
    chown munge:munge "$work/munge/munge.key"
    runuser -u munge -- munged --force --key-file="$work/munge/munge.key" \
        --socket="$work/munge/munge.socket" --pid-file="$work/munge/munged.pid" \
        --log-file="$work/munge/munged.log" --seed-file="$work/munge/munged.seed" ||
        fail "munged did not start"

    cat >"$work/slurm.conf" <<EOF
ClusterName=vantreltest
SlurmctldHost=$host(127.0.0.1)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$work/munge/munge.socket
CredType=cred/munge
SlurmctldPort=$ctld_port
SlurmdPort=$d_port
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/backfill
SlurmdParameters=config_overrides
MpiDefault=none
ReturnToService=2
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$mem State=UNKNOWN
PartitionName=main Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
    export SLURM_CONF=$work/slurm.conf
    export USER=${USER:-root}
    slurmctld -D -c -f "$SLURM_CONF" >"$work/slurmctld.out" 2>&1 &
    pids+=($!)
    slurmd -D -f "$SLURM_CONF" -N "$host" >"$work/slurmd.out" 2>&1 &
    pids+=($!)
    for _ in $(seq 120); do
        [[ $(sinfo -h -o %T 2>/dev/null) == idle ]] && return 0
        for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null || fail "a Slurm daemon ended"; done
        sleep 0.5
    done
    fail "the node did not become idle: $(sinfo 2>&1)"
}

[[ $mode == slurm ]] && start_cluster

mkdir -p "$work/run"
cd "$work/run" || exit 1
"$cli" dimer "$panel" --threshold 6 --header save-data -o single.txt 2>"$work/single.log" ||
    fail "the single run"

# snakemake_args CLI RUNTIME: the workflow's arguments, each shard's job
# running CLI with a time limit of RUNTIME minutes (on Slurm in the partition
# the config names).
snakemake_args() {
    args=(-s "$source_dir/workflow/Snakefile" --config "panel=$panel" "cli=$1" shards=4 threads=1
          "options=--threshold 6" header=save-data output=merged.txt "runtime=$2")
    if [[ $mode == slurm ]]; then
        args+=(partition=main --profile "$source_dir/workflow/profiles/slurm" --latency-wait 10)
    else
        args+=(--cores 2)
    fi
}

snakemake_args "$cli" 60
timeout -k 30 600 snakemake "${args[@]}" >"$work/snakemake.log" 2>&1 || fail "snakemake"
cmp single.txt merged.txt || fail "the merged output differs from the single run"
if [[ $mode == slurm ]]; then
    # The merge runs here, not as a job.
    jobs=$(find logs -name 'slurm-*.log' | wc -l)
    [[ $jobs -eq 4 ]] || fail "expected 4 Slurm jobs (the shards), found $jobs logs"
fi
say "merged output of 4 shards equals the single run ($(wc -c <merged.txt) bytes)"
[[ $mode == slurm ]] || exit 0

# A shard that Slurm kills at its time limit (one minute; shard 2 sleeps for
# ten) fails the workflow, which names the job's state; once the shard is
# quick again a rerun completes the same output.
mkdir "$work/killed"
cd "$work/killed" || exit 1
{
    echo '#!/usr/bin/env bash'
    echo "[[ -e $(printf %q "$work/killed/slow") && \" \$* \" == *' --shard 2/4 '* ]] && sleep 600"
    echo "exec $(printf %q "$cli") \"\$@\""
} >slow-cli
chmod 755 slow-cli
touch slow
snakemake_args "$work/killed/slow-cli" 1
start=$SECONDS
# Snakemake asked to stop waits for its running jobs, so it is killed too.
timeout -k 30 300 snakemake "${args[@]}" >"$work/killed.log" 2>&1
rc=$?
((rc != 124 && rc != 137)) || fail "snakemake still waits for the shard that Slurm killed at its time limit"
((rc != 0)) || fail "snakemake succeeded though Slurm killed shard 2 at its time limit"
grep -E 'job [0-9]+ ended TIMEOUT' "$work/killed.log" >&2 ||
    fail "snakemake failed without naming the job's state, TIMEOUT"
grep -q 'DUE TO TIME LIMIT' logs/*/slurm-*.log ||
    fail "no job's Slurm log says that Slurm ended it at its time limit"
say "the shard killed at its time limit failed the workflow after $((SECONDS - start)) s"
rm slow
timeout -k 30 300 snakemake "${args[@]}" >"$work/rerun.log" 2>&1 || fail "the rerun after the killed shard"
cmp ../run/single.txt merged.txt || fail "the rerun's merged output differs from the single run"
jobs=$(find logs -name 'slurm-*.log' | wc -l)
[[ $jobs -eq 5 ]] || fail "expected 5 Slurm jobs (4 shards and shard 2 again), found $jobs logs"
say "the rerun ran the killed shard again and completed the workflow"

#!/usr/bin/env bash
# Snakemake's cluster status command for Slurm: prints `success`, `running`
# or `failed` for the job id that `sbatch --parsable` printed (`ID` or
# `ID;CLUSTER`), and on standard error why a job counts as failed.
#
#   slurm-status.sh JOB_ID
#
# It asks squeue, then scontrol, which need only the controller, and sacct
# where accounting is set up: the controller forgets a job MinJobAge seconds
# (300 by default) after it ends. When none of them knows the job's state it
# asks again, VANTREL_SLURM_STATUS_TRIES times in all (3), waiting
# VANTREL_SLURM_STATUS_PAUSE seconds (10) in between, and then takes the job
# as failed, saying so: a rerun of the workflow runs it again, whereas taking
# it as running would wait for ever and taking it as done could keep the
# output of a job that was killed.
set -u

me=slurm-status
tries=${VANTREL_SLURM_STATUS_TRIES:-3}
pause=${VANTREL_SLURM_STATUS_PAUSE:-10}
[[ $tries =~ ^[1-9][0-9]{0,2}$ ]] || tries=3
[[ $pause =~ ^[0-9]{1,4}$ ]] || pause=10
# A query that hangs counts as no answer.
query_limit=120

say() { printf '%s: %s\n' "$me" "$*" >&2; }

# Text from Slurm or from the command line as it goes into a message: one line,
# printable, at most 200 characters.
clean() {
    local s=${1//[![:print:]]/?}
    ((${#s} > 200)) && s="${s:0:200}..."
    printf '%s' "$s"
}

verdict() {
    printf '%s\n' "$1"
    exit 0
}

arg=${1-}
id=${arg%%;*}
cluster=
[[ $arg == *";"* ]] && cluster=${arg#*;}
if ! [[ $id =~ ^[0-9]+(_[0-9]+)?$ && $cluster =~ ^[A-Za-z0-9_.-]*$ ]]; then
    say "\"$(clean "$arg")\" is not a Slurm job id (sbatch --parsable prints one); taken as failed"
    verdict failed
fi
on_cluster=()
[[ -n $cluster ]] && on_cluster=(--clusters="$cluster")

# Every state a Slurm job can be in. The job is done only when COMPLETED; it
# may still run while it waits, runs, ends, is held, suspended, stopped or
# requeued; every other final state is a failure.
classify() {
    case $1 in
        COMPLETED) echo success ;;
        PENDING | CONFIGURING | RUNNING | COMPLETING | SUSPENDED | STOPPED | \
            RESIZING | REQUEUED | REQUEUE_HOLD | REQUEUE_FED | RESV_DEL_HOLD | \
            SIGNALING | STAGE_OUT)
            echo running ;;
        BOOT_FAIL | CANCELLED | DEADLINE | FAILED | NODE_FAIL | OUT_OF_MEMORY | \
            PREEMPTED | REVOKED | SPECIAL_EXIT | TIMEOUT)
            echo failed ;;
        *) echo unknown ;;
    esac
}

# Prints the verdict for a state as a query gave it ("CANCELLED by 0", "TIMEOUT")
# with the detail the query knows (the reason, the exit code) and ends.
decide() {
    local from=$1 state=${2%% *} detail=$3 class
    class=$(classify "$state")
    case $class in
        success | running) verdict "$class" ;;
        failed) say "job $id ended $state ($from: $(clean "$detail"))" ;;
        *) say "job $id is in a state this script does not know, \"$(clean "$2")\" ($from); taken as failed" ;;
    esac
    verdict failed
}

# A query that prints the job's state ends the script with its verdict.
# Otherwise it leaves what it said in why_<query>, and squeue and scontrol
# return 0 when they said they have no such job (rather than not answering).
why_squeue='' why_scontrol='' why_sacct=''

# Runs a query; `out` gets its standard output and error, `rc` its exit code.
query() {
    out=$(timeout "$query_limit" "$@" 2>&1)
    rc=$?
}

# What a query said instead of an answer, on one line.
excuse() {
    local said
    said=$(printf '%s' "$out" | tr '\n' ' ' | head -c 300)
    printf '%s' "${said:-exit code $rc}"
}

ask_squeue() {
    local line
    query squeue "${on_cluster[@]}" --noheader --states=all --jobs="$id" --format='%T|%r'
    line=$(printf '%s\n' "$out" | grep -m1 -E '^[A-Z_]+\|')
    ((rc == 0)) && [[ -n $line ]] && decide squeue "${line%%|*}" "reason ${line#*|}"
    why_squeue=$(excuse)
    ((rc == 0)) || [[ $out == *"Invalid job id"* ]]
}

ask_scontrol() {
    local line state reason code
    query scontrol "${on_cluster[@]}" --oneliner show job "$id"
    line=$(printf '%s\n' "$out" | grep -m1 '^JobId=')
    # The first JobState= follows the job's own name, which this workflow
    # chooses; the paths later on the line may hold anything.
    state=$(printf '%s\n' "$line" | grep -o ' JobState=[A-Z_]*' | head -n1)
    state=${state#*=}
    if ((rc == 0)) && [[ -n $state ]]; then
        reason=$(printf '%s\n' "$line" | grep -o ' Reason=[^ ]*' | head -n1)
        code=$(printf '%s\n' "$line" | grep -o ' ExitCode=[0-9:]*' | head -n1)
        decide scontrol "$state" "reason ${reason#*=}${code:+, exit code ${code#*=}}"
    fi
    why_scontrol=$(excuse)
    [[ $out == *"Invalid job id"* ]]
}

ask_sacct() {
    local line
    query sacct "${on_cluster[@]}" --noheader --parsable2 --allocations --jobs="$id" \
        --format=State,ExitCode
    line=$(printf '%s\n' "$out" | grep -m1 -E '^[A-Z_]+( by [0-9]+)?\|[0-9]+:[0-9]+$')
    ((rc == 0)) && [[ -n $line ]] && decide sacct "${line%%|*}" "exit code ${line#*|}"
    why_sacct=$(excuse)
    ((rc == 0)) && why_sacct="no record of the job"
}

for ((try = 1; try <= tries; try++)); do
    ((try > 1)) && sleep "$pause"
    controller=silent
    ask_squeue && controller=forgot
    ask_scontrol && controller=forgot
    ask_sacct
done

if [[ $controller == forgot ]]; then
    say "job $id: Slurm no longer knows it (a job is forgotten MinJobAge seconds after it ends)" \
        "and sacct does not know its state ($(clean "$why_sacct")) after $tries tries; taken as failed," \
        "a rerun of the workflow runs it again"
else
    say "job $id: Slurm does not answer (squeue: $(clean "$why_squeue"); scontrol: $(clean "$why_scontrol");" \
        "sacct: $(clean "$why_sacct")) after $tries tries; taken as failed, though it may still run:" \
        "see squeue --jobs=$id before a rerun"
fi
verdict failed

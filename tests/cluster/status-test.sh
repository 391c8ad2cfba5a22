#!/usr/bin/env bash
# The Slurm profile's status command against stand-ins for squeue, scontrol
# and sacct: every job state, a controller that has forgotten the job, one
# that does not answer, no accounting, and job ids that are not ones.
#
#   status-test.sh
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
profile=$(cd "$here/../../workflow/profiles/slurm" && pwd)
status=$profile/slurm-status.sh
failures=0

work=$(mktemp -d /tmp/vantrel-slurm-status.XXXXXX)
trap 'rm -rf "$work"' EXIT

# One stand-in for the three commands: call n of NAME prints the file
# $FAKE/NAME.n, or else $FAKE/NAME (first line the exit code, then the text,
# on standard output for 0 and on standard error otherwise), and every call
# goes into $FAKE/calls.
mkdir "$work/bin"
cat >"$work/bin/fake" <<'EOF'
#!/usr/bin/env bash
name=$(basename "$0")
echo "$name $*" >>"$FAKE/calls"
n=$(grep -c "^$name " "$FAKE/calls")
file=$FAKE/$name.$n
[[ -f $file ]] || file=$FAKE/$name
[[ -f $file ]] || { echo "$name: command not found" >&2; exit 127; }
rc=$(head -n1 "$file")
if [[ $rc == 0 ]]; then tail -n +2 "$file"; else tail -n +2 "$file" >&2; fi
exit "$rc"
EOF
chmod 755 "$work/bin/fake"
for name in squeue scontrol sacct; do ln -s fake "$work/bin/$name"; done

no_controller='slurm_load_jobs error: Unable to contact slurm controller (connect failure)'
forgotten='slurm_load_jobs error: Invalid job id specified'
no_accounting='Slurm accounting storage is disabled'

# fake NAME[.N] EXIT_CODE TEXT
fake() { printf '%s\n%s\n' "$2" "$3" >"$FAKE/$1"; }

# A fresh set of stand-ins that know nothing.
reset() {
    export FAKE=$work/fake.$((++case_no))
    mkdir "$FAKE"
    : >"$FAKE/calls"
}
case_no=0

# check NAME JOB_ID VERDICT [TEXT THE MESSAGE HOLDS]
check() {
    local name=$1 id=$2 want=$3 says=${4-} out err
    out=$(PATH="$work/bin:$PATH" VANTREL_SLURM_STATUS_TRIES=3 VANTREL_SLURM_STATUS_PAUSE=0 \
        "$status" "$id" 2>"$FAKE/stderr")
    local rc=$?
    err=$(cat "$FAKE/stderr")
    if ((rc != 0)) || [[ $out != "$want" ]]; then
        echo "FAIL $name: printed \"$out\" (exit $rc), expected \"$want\"; stderr: $err"
        ((failures++))
    elif [[ -n $says && $err != *"$says"* ]]; then
        echo "FAIL $name: the message does not say \"$says\": $err"
        ((failures++))
    elif [[ $want != failed && -n $err ]]; then
        echo "FAIL $name: a message for a job that did not fail: $err"
        ((failures++))
    elif [[ $err == *$'\e'* ]]; then
        echo "FAIL $name: the message carries a control byte: $err"
        ((failures++))
    fi
}

# calls NAME PATTERN COUNT: the stand-ins were called COUNT times as PATTERN.
calls() {
    local got
    got=$(grep -c -E -- "$2" "$FAKE/calls")
    [[ $got == "$3" ]] || { echo "FAIL $1: $got calls matching \"$2\", expected $3"; ((failures++)); }
}

# Every state, as squeue reports it while the controller knows the job.
while read -r state want; do
    reset
    fake squeue 0 "$state|Reason$state"
    check "squeue $state" 42 "$want" "$([[ $want == failed ]] && echo "job 42 ended $state (squeue: reason Reason$state)")"
done <<'EOF'
PENDING running
CONFIGURING running
RUNNING running
COMPLETING running
SUSPENDED running
STOPPED running
RESIZING running
REQUEUED running
REQUEUE_HOLD running
REQUEUE_FED running
RESV_DEL_HOLD running
SIGNALING running
STAGE_OUT running
COMPLETED success
BOOT_FAIL failed
CANCELLED failed
DEADLINE failed
FAILED failed
NODE_FAIL failed
OUT_OF_MEMORY failed
PREEMPTED failed
REVOKED failed
SPECIAL_EXIT failed
TIMEOUT failed
EOF

reset
fake squeue 0 "NEWLY_INVENTED|None"
check "a state nobody knows yet" 42 failed 'does not know, "NEWLY_INVENTED"'

reset
fake squeue 0 $'TIMEOUT|Time\e[31mLimit'
check "a reason with a control byte" 42 failed "TIMEOUT"

# squeue does not answer: scontrol's line decides, its first JobState (a path
# later on the line may say anything).
reset
fake squeue 1 "$no_controller"
fake scontrol 0 "JobId=42 JobName=vantrel-shard UserId=root(0) JobState=TIMEOUT Reason=TimeLimit Dependency=(null) ExitCode=0:15 Command=/tmp/x JobState=COMPLETED/job.sh"
check "scontrol after squeue" 42 failed "job 42 ended TIMEOUT (scontrol: reason TimeLimit, exit code 0:15)"
reset
fake squeue 0 ""
fake scontrol 0 "JobId=42 JobName=vantrel-shard JobState=COMPLETED Reason=None ExitCode=0:0 StdOut=/x JobState=FAILED"
check "scontrol after an empty squeue" 42 success

# The controller forgot the job (MinJobAge): sacct decides where it answers.
while IFS=';' read -r line want state; do
    reset
    fake squeue 1 "$forgotten"
    fake scontrol 1 "$forgotten"
    fake sacct 0 "$line"
    check "sacct $line" 42 "$want" "$([[ $want == failed ]] && echo "job 42 ended $state (sacct: exit code")"
done <<'EOF'
COMPLETED|0:0;success
CANCELLED by 0|0:15;failed;CANCELLED
TIMEOUT|0:0;failed;TIMEOUT
NODE_FAIL|0:0;failed;NODE_FAIL
FAILED|1:0;failed;FAILED
OUT_OF_MEMORY|0:125;failed;OUT_OF_MEMORY
RUNNING|0:0;running
EOF

# Forgotten and no accounting: asked three times, then failed, saying why.
reset
fake squeue 1 "$forgotten"
fake scontrol 1 "$forgotten"
fake sacct 1 "$no_accounting"
check "forgotten, no accounting" 42 failed "Slurm no longer knows it"
calls "forgotten, no accounting" '^squeue .*--jobs=42' 3
calls "forgotten, no accounting" '^sacct .*--jobs=42' 3
reset
fake squeue 1 "$forgotten"
fake scontrol 1 "$forgotten"
fake sacct 0 ""
check "forgotten, not in the accounts" 42 failed "no record of the job"

# Nothing answers: asked three times, then failed, saying so.
reset
fake squeue 1 "$no_controller"
fake scontrol 1 "$no_controller"
fake sacct 1 "$no_accounting"
check "no answer" 42 failed "Slurm does not answer (squeue: $no_controller"
calls "no answer" '^scontrol ' 3
reset
check "no Slurm commands at all" 42 failed "command not found"

# The controller is back on the second try.
reset
fake squeue.1 1 "$no_controller"
fake scontrol.1 1 "$no_controller"
fake squeue 0 "RUNNING|None"
fake sacct 1 "$no_accounting"
check "controller back" 42 running
calls "controller back" '^squeue ' 2

# Job ids as sbatch --parsable prints them, and strings that are none.
reset
fake squeue 0 "COMPLETED|None"
check "id;cluster" "42;west" success
calls "id;cluster" '^squeue --clusters=west .*--jobs=42 ' 1
reset
fake squeue 0 "RUNNING|None"
check "array task" "42_7" running
calls "array task" '^squeue .*--jobs=42_7 ' 1
# shellcheck disable=SC2016 # a command substitution as text, never run
for id in "" "abc" "42 43" "42;west;east" '42;$(touch x)' "-1" $'42\n43' "42;a b"; do
    reset
    fake squeue 0 "COMPLETED|None"
    check "id \"$id\"" "$id" failed "is not a Slurm job id"
    calls "id \"$id\"" '.' 0
done

# The profile names the script, and sbatch prints the bare job id.
grep -q '^cluster-status: slurm-status.sh$' "$profile/config.yaml" ||
    { echo "FAIL: the profile's cluster-status is not slurm-status.sh"; ((failures++)); }
[[ -x $status ]] || { echo "FAIL: $status is not executable"; ((failures++)); }
grep -q 'sbatch --parsable' "$profile/config.yaml" ||
    { echo "FAIL: the profile's sbatch lacks --parsable"; ((failures++)); }

if ((failures > 0)); then
    echo "$failures failures"
    exit 1
fi
echo "all cases pass ($case_no)"

# shellcheck shell=bash
# Checks shared by the install and package tests. Each check reports what is
# wrong and goes on, so one run lists every fault; finish sets the exit code.

failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

finish() {
    if ((failures > 0)); then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    exit 0
}

# expect_equal WHAT EXPECTED ACTUAL
expect_equal() {
    [[ $2 == "$3" ]] || fail "$1: expected \"$2\", got \"$3\""
}

# expect_match WHAT EXTENDED_REGEX TEXT: some line of TEXT matches.
expect_match() {
    grep -q -E -e "$2" <<<"$3" || fail "$1: no line matches /$2/ in:"$'\n'"$3"
}

# The long options named at the start of the option lines of a --help text
# ("  -t,--threshold TEXT ..." or "  -h, --help  ..."), one a line.
long_options() {
    sed -nE 's/^[[:blank:]]+((-[^[:blank:],]+,? ?)+).*/\1/p' | grep -oE -- '--[^[:blank:],=]+' | sort -u
}

# The commands a program's --help lists under "Subcommands:", one a line.
commands_of() {
    awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }'
}

# The source folder of the tests' tree.
source_dir() {
    (cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
}

# The files of a source folder as the install rules copy it: everything but
# what Snakemake and Python leave behind when the workflow runs in place.
source_folder_files() {
    (cd "$(source_dir)/$1" && find . \( -name .snakemake -o -name __pycache__ \) -prune -o \
        -type f ! -name '*.pyc' -print | sed 's|^\./||')
}

# manifest_files COMPONENT...: the manifest's files of those components (cli,
# python, gui), one path a line; the python files only when
# VANTREL_PYTHON_MODULE names the module's file.
manifest_files() {
    local wanted=" $* " component path from
    while read -r component path from; do
        [[ -z $component || $component == \#* || $wanted != *" $component "* ]] && continue
        if [[ $component == python ]]; then
            [[ -n ${VANTREL_PYTHON_MODULE:-} ]] || continue
            path=${path//'${module}'/$VANTREL_PYTHON_MODULE}
        fi
        if [[ $path == */ ]]; then
            source_folder_files "$from" | sed "s|^|$path|"
        else
            echo "$path"
        fi
    done <"$(dirname "${BASH_SOURCE[0]}")/manifest.txt"
}

# check_manifest WHAT COMPONENT... < FILES: FILES, one path a line relative
# to the prefix, are exactly the manifest's files of those components.
check_manifest() {
    local what=$1 expected actual missing unexpected
    shift
    expected=$(manifest_files "$@" | sort)
    actual=$(sort)
    missing=$(comm -23 <(echo "$expected") <(echo "$actual"))
    unexpected=$(comm -13 <(echo "$expected") <(echo "$actual"))
    [[ -n $missing ]] && fail "$what lacks:"$'\n'"$missing"
    [[ -n $unexpected ]] && fail "$what holds files the manifest does not list:"$'\n'"$unexpected"
    return 0
}

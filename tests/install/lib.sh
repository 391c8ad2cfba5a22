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

# check_manifest gui|nogui < FILES: FILES, one path a line relative to the
# prefix, are exactly the manifest's files for that build; the Python module
# only when VANTREL_PYTHON_MODULE names its file.
check_manifest() {
    local expected actual
    expected=$(sed -e '/^#/d' -e '/^$/d' "$(dirname "${BASH_SOURCE[0]}")/manifest.txt" |
        awk -v gui="$1" -v module="${VANTREL_PYTHON_MODULE:-}" '
            $1 != "gui" && $1 != "python" { print $1 }
            $1 == "gui" && gui == "gui" { print $2 }
            $1 == "python" && module != "" { sub(/\$\{module\}$/, module, $2); print $2 }' | sort)
    actual=$(sort)
    local missing unexpected
    missing=$(comm -23 <(echo "$expected") <(echo "$actual"))
    unexpected=$(comm -13 <(echo "$expected") <(echo "$actual"))
    [[ -n $missing ]] && fail "not installed:"$'\n'"$missing"
    [[ -n $unexpected ]] && fail "installed but not in the manifest:"$'\n'"$unexpected"
    return 0
}

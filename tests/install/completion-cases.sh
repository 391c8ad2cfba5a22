# shellcheck shell=bash
# Loads the completion of vantrel-cli the way bash-completion does when the
# command is first completed (from XDG_DATA_DIRS), then completes a table of
# command lines in the current folder. Run by check-install.sh in bash.
#
#   completion-cases.sh PATH_OF_VANTREL_CLI
set -u
# shellcheck source=tests/install/lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion

__load_completion vantrel-cli || fail "bash-completion found no completion for vantrel-cli"
function=$(complete -p vantrel-cli 2>/dev/null | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
[[ -n $function ]] || { fail "vantrel-cli has no completion function"; finish; }

# complete LINE: what TAB offers at the end of LINE, sorted, on one line. The
# words are split as readline splits them, "=" being a word of its own.
complete_line() {
    COMP_LINE=$1
    COMP_POINT=${#COMP_LINE}
    read -r -a COMP_WORDS <<<"${COMP_LINE//=/ = }"
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    "$function" vantrel-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | xargs
}

# line|expected completions. The folder holds panel.txt and sub/.
commands=$("$1" --help | commands_of | sort | xargs)
[[ $commands == *dimer*folds*hairpin*matrix*merge*pools* ]] ||
    fail "vantrel-cli --help lists not every command: \"$commands\""
cases=(
    "vantrel-cli |$commands"
    "vantrel-cli m|matrix merge"
    "vantrel-cli merge |json matrix report tsv"
    "vantrel-cli merge tsv |panel.txt sub"
    "vantrel-cli merge tsv panel.txt --|--header --help --output"
    "vantrel-cli merge tsv panel.txt --header |save-as save-data"
    "vantrel-cli h|hairpin"
    "vantrel-cli du|duplexes"
    "vantrel-cli duplexes |panel.txt sub"
    "vantrel-cli duplexes panel.txt --mode |any end"
    "vantrel-cli duplexes panel.txt --wi|--within-pools"
    "vantrel-cli folds -o |panel.txt sub"
    "vantrel-cli folds panel.txt --format |json tsv"
    "vantrel-cli folds panel.txt --m|--max-dg --max-primers --mg"
    "vantrel-cli --th|--threads --three-prime-only --three-prime-within --threshold"
    "vantrel-cli --input-format |auto bed csv fasta list tsv"
    "vantrel-cli --engine |fast reference"
    "vantrel-cli --header s|save-as save-data"
    "vantrel-cli --header=save-d|save-data"
    "vantrel-cli --threshold |"
    "vantrel-cli --threshold 8 --salt 0.05 |$commands"
    "vantrel-cli --threshold=8 |$commands"
    "vantrel-cli dimer |panel.txt sub"
    "vantrel-cli hairpin p|panel.txt"
    "vantrel-cli -o |panel.txt sub"
    "vantrel-cli dimer panel.txt |"
    "vantrel-cli dimer panel.txt --eng|--engine"
    "vantrel-cli -- |$commands"
    "vantrel-cli -- --eng|"
    "vantrel-cli pools panel.txt --max-|--max-primers --max-size"
    "vantrel-cli pools panel.txt --by |dg duplex-dg score"
    "vantrel-cli ch|choose"
    "vantrel-cli choose panel.txt --input-format |auto boulder csv tsv"
    "vantrel-cli matrix panel.txt --p|--png"
    "vantrel-cli -t 5 hairpin panel.txt --wi|"
)
for case in "${cases[@]}"; do
    expect_equal "completion of \"${case%%|*}\"" "${case#*|}" "$(complete_line "${case%%|*}")"
done

# Every long option of each command is offered, and nothing else; before the
# command, dimer's.
expect_equal "completion of \"vantrel-cli --\"" "$("$1" dimer --help | long_options | xargs)" \
    "$(complete_line "vantrel-cli --" | tr ' ' '\n' | sort | xargs)"
for command in $commands; do
    expect_equal "completion of \"vantrel-cli $command --\"" "$("$1" "$command" --help | long_options | xargs)" \
        "$(complete_line "vantrel-cli $command --" | tr ' ' '\n' | sort | xargs)"
done

finish

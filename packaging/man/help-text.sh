#!/usr/bin/env bash
# help2man runs this in place of the program named by VANTREL_MAN_PROGRAM, with
# --help or --version. It prints the program's own text with two touches:
# the program's build path becomes its bare name, and a short option joined to
# its long form ("-h,--help") gets a blank after the comma, which help2man
# needs to set both forms in bold. A program with commands has each command's
# own help follow, under a heading "Command NAME:" (a section of the page).
# Without a display, a windowed program runs on the offscreen platform.
set -euo pipefail
program=${VANTREL_MAN_PROGRAM:?VANTREL_MAN_PROGRAM names the program to document}
help_of() {
    local text
    text=$(QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$program" "$@")
    text=${text//"$program"/"${program##*/}"}
    printf '%s\n' "$text" | sed -e 's/^\( *-[[:alnum:]]\),\(--\)/\1, \2/'
}
text=$(help_of "$@")
printf '%s\n' "$text"
if [[ ${1-} == --help ]]; then
    for command in $(awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }' <<<"$text"); do
        printf '\nCommand %s:\n' "$command"
        # The usage line and the description as text, the positionals and the
        # options as the items of the section.
        help_of "$command" --help | awk '
            NR == 1 { description = $0; next }
            /^Usage:/ { print "  " $0; print "  " description; next }
            /^(Positionals|Options):$/ || /^$/ { next }
            /^  [^ ]/ { print "" }
            { print }'
    done
fi

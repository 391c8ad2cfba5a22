#!/usr/bin/env bash
# help2man runs this in place of the program named by VANTREL_MAN_PROGRAM, with
# --help or --version. It prints the program's own text with two touches:
# the program's build path becomes its bare name, and a short option joined to
# its long form ("-h,--help") gets a blank after the comma, which help2man
# needs to set both forms in bold. Without a display, a windowed program runs
# on the offscreen platform.
set -euo pipefail
program=${VANTREL_MAN_PROGRAM:?VANTREL_MAN_PROGRAM names the program to document}
text=$(QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$program" "$@")
text=${text//"$program"/"${program##*/}"}
printf '%s\n' "$text" | sed -e 's/^\( *-[[:alnum:]]\),\(--\)/\1, \2/'

#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks the tree the way a
# user's system meets it: the programs run from there, the menu entry
# validates, the man pages render cleanly and the completion loads in bash.
#
#   check-install.sh BUILD_DIR VERSION gui|nogui
set -uo pipefail

build=$1 version=$2 gui=$3
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
# shellcheck source=tests/install/lib.sh
source "$here/lib.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    fail "cmake --install failed"
    finish
fi

components=(cli python)
[[ $gui == gui ]] && components+=(gui)
check_manifest "the installed tree" "${components[@]}" < <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||')

# The programs run from the prefix, not from the build folder.
cli=$prefix/bin/vantrel-cli
if [[ -x $cli ]]; then
    expect_equal "vantrel-cli --version" "vantrel-cli $version" "$("$cli" --version 2>&1)"
    if report=$("$cli" dimer "$prefix/share/doc/vantrel-cli/primers.txt" --threshold 5 2>"$work/stderr"); then
        expect_match "a screen of the installed example" "versus" "$report"
    else
        fail "vantrel-cli dimer on the installed example: $(cat "$work/stderr")"
    fi
fi
# The Python module imports from the prefix and screens the installed example.
if [[ -n ${VANTREL_PYTHON_MODULE:-} ]]; then
    module_dir=$prefix/lib/python3/dist-packages
    expect_equal "the Python module screens the installed example" "$version 3" \
        "$(cd "$work" && PYTHONPATH=$module_dir "${VANTREL_PYTHON:-python3}" -c '
import sys, vantrel
hits = vantrel.dimer_screen(vantrel.read_primers(sys.argv[1]), threshold=5)
print(vantrel.__version__, len(hits))' "$prefix/share/doc/vantrel-cli/primers.txt" 2>&1)"
fi
if [[ $gui == gui && -x $prefix/bin/vantrel ]]; then
    expect_match "vantrel --version" "$version" \
        "$(QT_QPA_PLATFORM=offscreen timeout 60 "$prefix/bin/vantrel" --version 2>&1)"
fi
for program in "$prefix"/bin/*; do
    if readelf -d "$program" 2>/dev/null | grep -q -E 'R(UN)?PATH.*'"$build"; then
        fail "${program##*/} still looks for libraries in the build folder"
    fi
done

# The documentation and the copyright files are the sources themselves.
for package in vantrel-cli vantrel; do
    for doc in README.md examples/primers.txt; do
        installed=$prefix/share/doc/$package/${doc##*/}
        [[ -f $installed ]] && ! cmp -s "$source_dir/$doc" "$installed" && fail "$installed differs from $doc"
    done
done
# The copyright file's Expat paragraph is the licence in LICENSE, word for word.
expat=$(awk '/^License: Expat$/ && previous == "" { on = 1; next } { previous = $0 } on && !/^ / { exit } on { sub(/^ /, ""); print ($0 == "." ? "" : $0) }' \
    "$source_dir/packaging/copyright" | xargs)
expect_equal "the Expat licence of packaging/copyright" "$(sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE" | xargs)" "$expat"
expect_match "the copyright holder in LICENSE" '^Copyright \(c\) The Vantrel developers$' "$(cat "$source_dir/LICENSE")"
for installed in "$prefix"/share/doc/*/copyright; do
    cmp -s "$source_dir/packaging/copyright" "$installed" || fail "$installed differs from packaging/copyright"
done

# The menu entry: valid without a single hint, starting a program and
# showing an icon that the prefix holds.
desktop=$prefix/share/applications/vantrel.desktop
if [[ -f $desktop ]]; then
    expect_equal "desktop-file-validate" "" "$(desktop-file-validate "$desktop" 2>&1)"
    exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    [[ -x $prefix/bin/$exec_name ]] || fail "the desktop entry starts \"$exec_name\", which is not in bin/"
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    for size in scalable/apps/$icon.svg 256x256/apps/$icon.png; do
        [[ -f $prefix/share/icons/hicolor/$size ]] || fail "the desktop entry's icon $size is not installed"
    done
fi
png=$prefix/share/icons/hicolor/256x256/apps/vantrel.png
if [[ -f $png ]]; then
    # The PNG signature, then the IHDR chunk's width and height, big-endian.
    expect_equal "PNG signature" "137 80 78 71 13 10 26 10" "$(od -An -tu1 -N8 "$png" | xargs)"
    expect_equal "PNG width and height" "0 0 1 0 0 0 1 0" "$(od -An -tu1 -j16 -N8 "$png" | xargs)"
fi

# The man pages: rendered at a fixed width with every groff warning on, they
# must render without a word on standard error, fit the width, carry the
# project's version and name every option that the program's --help names.
for page in "$prefix"/share/man/man1/*.1.gz; do
    [[ -f $page ]] || continue
    name=$(basename "$page" .1.gz)
    if ! text=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>"$work/man.err"); then
        fail "man -l $name failed"
    fi
    expect_equal "warnings of man -l $name" "" "$(cat "$work/man.err")"
    wide=$(awk 'length > 80' <<<"$text")
    [[ -n $wide ]] && fail "man page $name is wider than 80 columns:"$'\n'"$wide"
    expect_match "NAME of $name" "^ +$name +- " "$(awk '/^NAME$/ { getline; print; exit }' <<<"$text")"
    expect_match "version in the footer of $name" "^$name $version " "$(tail -n 1 <<<"$text")"
    if [[ -x $prefix/bin/$name ]]; then
        while read -r option; do
            grep -q -e "^ *\(-[[:alnum:]], \)\?$option\b" <<<"$text" || fail "man page $name lacks $option"
        done < <({
            QT_QPA_PLATFORM=offscreen "$prefix/bin/$name" --help 2>&1
            # and every command's own options
            for command in $("$prefix/bin/$name" --help 2>/dev/null | commands_of); do
                "$prefix/bin/$name" "$command" --help 2>&1
            done
        } | long_options)
    fi
    if [[ $name == vantrel-cli ]]; then
        for section in SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" "REPORT FORMAT" EXAMPLES "SEE ALSO"; do
            grep -q "^$section\$" <<<"$text" || fail "man page $name lacks the section $section"
        done
    fi
done

# The exit statuses: the installed vantrel-cli ends with every code that its
# man page's EXIT STATUS lists, and with no other, one run per way of ending.
page=$prefix/share/man/man1/vantrel-cli.1.gz
if [[ -f $page && -x $cli ]]; then
    listed=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null |
        awk '/^EXIT STATUS$/ { on = 1; next } on && /^[^ ]/ { exit } on && /^       [0-9]/ { print }' |
        grep -oE '^ +[0-9]+(, [0-9]+)*' | grep -oE '[0-9]+' | sort -n | xargs)
    mkdir -p "$work/exits" && cd "$work/exits" || fail "no folder for the exit statuses"
    printf '>long\n%s\n>short\nACGTACGT\n' \
        "$(head -c 32767 /dev/zero | tr '\0' A | awk '{ for (i = 1; i <= length($0); i++) printf "%s", substr("ACGT", (i * 7 + int(i / 5)) % 4 + 1, 1) }')" \
        >longest.txt
    awk 'BEGIN { srand(3); for (p = 0; p < 30000; p++) { s = ""; for (k = 0; k < 24; k++) s = s substr("ACGT", int(rand() * 4) + 1, 1); print ">p" p; print s } }' \
        >large.txt
    example=$prefix/share/doc/vantrel-cli/primers.txt
    # expected code|how the run ends|command. A background job of a shell without
    # job control (set -m) would ignore SIGINT.
    exits=(
        "0|a screen|'$cli' dimer '$example' -t 5"
        "0|--help|'$cli' --help"
        "1|an output folder that does not exist|'$cli' dimer '$example' -o missing/out.txt"
        "2|an unknown option|'$cli' dimer '$example' --no-such-option"
        "2|a missing primer file|'$cli' dimer missing.txt"
        "3|memory running out|ulimit -v 800000 && '$cli' dimer longest.txt --threads 2 --oversubscribe --threshold -1000000 -o out.txt"
    )
    for signal in HUP INT TERM; do
        exits+=("$((128 + $(kill -l $signal)))|SIG$signal|set -m; '$cli' dimer large.txt --max-primers 30000 -t 12 -o out.txt & sleep 0.5; kill -$signal \$!; wait \$!")
    done
    seen=
    for case in "${exits[@]}"; do
        IFS='|' read -r code what command <<<"$case"
        # A memory limit stops AddressSanitizer itself, not the run: a build
        # with it takes the code on trust.
        if [[ $code == 3 ]] && readelf -d "$cli" | grep -q 'libasan'; then
            seen+=" $code"
            continue
        fi
        bash -c "$command" >/dev/null 2>"$work/exits/stderr"
        expect_equal "exit status of vantrel-cli on $what" "$code" "$?"
        seen+=" $code"
    done
    cd "$work" || true
    expect_equal "the exit statuses of man vantrel-cli" "$(tr ' ' '\n' <<<"$seen" | sed '/^$/d' | sort -nu | xargs)" "$listed"
fi

# The completion, loaded the way bash-completion loads it on demand.
completion=$prefix/share/bash-completion/completions/vantrel-cli
if [[ -f $completion ]]; then
    mkdir -p "$work/panels/sub" && touch "$work/panels/panel.txt"
    (cd "$work/panels" &&
        PATH=$prefix/bin:$PATH XDG_DATA_DIRS=$prefix/share BASH_COMPLETION_USER_DIR=$work/none \
            bash --norc --noprofile "$here/completion-cases.sh" "$prefix/bin/vantrel-cli") \
        >"$work/completion.out" 2>&1 || fail "completion: $(cat "$work/completion.out")"
fi

finish

#!/usr/bin/env bash
# Checks the Debian packages of a build, one per component: vantrel-cli (the
# command line, never Qt), python3-vantrel (the module) and vantrel (the
# window). For each: its control fields and relations, that its Depends name
# the package of every shared library its files load, that it holds exactly
# its part of the installed tree under /usr, owned by root with the usual
# modes and stripped programs, and that its copyright file is the project's
# and names every other project whose code its files hold or load.
#
#   check-package.sh BUILD_DIR VERSION gui|nogui [DEB_DIR]
#
# Without DEB_DIR, the packages are made with cpack into a temporary folder
# first, and that folder must hold no other package.
set -uo pipefail

build=$1 version=$2 gui=$3 debs=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/install/lib.sh
source "$here/lib.sh"
source_dir=$(source_dir)
copyright=$source_dir/packaging/copyright

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
made_here=
if [[ -z $debs ]]; then
    if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
        cat "$work/cpack.log" >&2
        fail "cpack failed"
        finish
    fi
    debs=$work/out made_here=1
fi

arch=$(dpkg --print-architecture)
# package name -> component
declare -A components=([vantrel-cli]=cli)
[[ -n ${VANTREL_PYTHON_MODULE:-} ]] && components[python3-vantrel]=python
[[ $gui == gui ]] && components[vantrel]=gui
if [[ -n $made_here ]]; then
    expected=$(printf '%s\n' "${!components[@]}" | sed "s/\$/_${version}_$arch.deb/" | sort)
    expect_equal "the packages cpack made" "$expected" "$(cd "$debs" && ls -- *.deb | sort)"
fi

ldconfig=$(command -v ldconfig || echo /sbin/ldconfig)
"$ldconfig" -p >"$work/ldconfig"
# The shared libraries of every installed package, "path package" a line,
# from the file lists dpkg keeps (one pass; dpkg -S takes a second a call).
awk '/\.so/ { name = FILENAME; sub(/.*\//, "", name); sub(/(:.*)?\.list$/, "", name); print $0, name }' \
    /var/lib/dpkg/info/*.list >"$work/library-owners"
# owner PATH: the Debian package that installed the library PATH, under any
# of its names on a merged /usr.
owner() {
    local path
    for path in "$1" "$(realpath "$1")" "/usr$1" "${1#/usr}"; do
        awk -v path="$path" '$1 == path { print $2; found = 1; exit } END { exit !found }' \
            "$work/library-owners" && return
    done
}
# names_package PACKAGE: the copyright file names PACKAGE as a word.
names_package() {
    grep -q -E "(^|[ (,])$(sed 's/[.+]/\\&/g' <<<"$1")([ ),]|$)" "$copyright"
}

summaries=()
for package in "${!components[@]}"; do
    component=${components[$package]}
    deb=$debs/${package}_${version}_$arch.deb
    [[ -f $deb ]] || { fail "no package $deb"; continue; }
    control=$(dpkg-deb --field "$deb")
    # field NAME: the control field NAME, continuation lines included.
    field() {
        awk -v name="$1" '/^[^ ]/ { on = index($0, name ": ") == 1; if (on) { print substr($0, length(name) + 3); next } }
            on && /^ / { print }' <<<"$control"
    }
    expect_equal "Package of $deb" "$package" "$(field Package)"
    expect_equal "Version of $package" "$version" "$(field Version)"
    expect_equal "Architecture of $package" "$arch" "$(field Architecture)"
    expect_equal "Section of $package" "$([[ $component == python ]] && echo python || echo science)" "$(field Section)"
    expect_match "Maintainer of $package" '^[^<]+ <[^@>]+@[^>]+>$' "$(field Maintainer)"
    summary=$(field Description | head -n 1)
    expect_match "Description of $package" '^[A-Z].+' "$summary"
    summaries+=("$summary")
    [[ $(field Description | wc -l) -gt 2 ]] || fail "$package has no long description"

    # Every library a file loads comes from a package that Depends names, and
    # the copyright file names that package too.
    depends=$(field Depends)
    root=$work/root-$package
    dpkg-deb --extract "$deb" "$root"
    while read -r file; do
        file -b "$file" | grep -q '^ELF' || continue
        name=${file#"$root"}
        while read -r soname; do
            path=$(awk -v so="$soname" '$1 == so { print $NF; exit }' "$work/ldconfig")
            [[ -n $path ]] || { fail "$name needs $soname, which this system lacks"; continue; }
            from=$(owner "$path")
            [[ -n $from ]] || { fail "no package owns $path"; continue; }
            [[ ", $depends," == *", $from "* || ", $depends," == *", $from,"* ]] ||
                fail "$name needs $soname from $from, which the Depends of $package lack: $depends"
            names_package "$from" || fail "$name loads $soname from $from, which packaging/copyright does not name"
        done < <(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
        readelf -S "$file" | grep -q '\.symtab' && fail "$name is not stripped"
    done < <(find "$root" -type f)

    case $component in
        cli)
            # Cluster nodes install the command line without Qt or Python:
            # nothing it depends on, however indirectly, is either.
            closure=$(apt-cache depends --recurse --important --no-recommends --no-suggests \
                $(sed 's/([^)]*)//g; s/|/,/g; s/,/ /g' <<<"$depends") 2>/dev/null |
                grep -v '^ ' | sort -u)
            [[ -n $closure ]] || fail "apt-cache found no dependencies of $package: $depends"
            heavy=$(grep -E '^(libqt|qt6|python3)' <<<"$closure" | xargs)
            [[ -z $heavy ]] || fail "$package pulls in $heavy"
            ;;
        python)
            # The module imports only in the Python it was built for and needs NumPy.
            [[ ", $depends," =~ ,\ python3\ \(\>=\ 3\.[0-9]+\), ]] || fail "Depends of $package lack python3 (>= ...): $depends"
            [[ ", $depends," =~ ,\ python3\ \(\<\<\ 3\.[0-9]+\), ]] || fail "Depends of $package lack python3 (<< ...): $depends"
            [[ ", $depends," =~ ,\ python3-numpy[,\ ] ]] || fail "Depends of $package lack python3-numpy: $depends"
            [[ $depends != *qt* ]] || fail "$package depends on Qt: $depends"
            ;;
        gui)
            # Qt loads its display plugins at run time, out of dpkg-shlibdeps' sight.
            [[ ", $depends," =~ ,\ qt6-qpa-plugins[,\ ] ]] || fail "Depends of $package lack qt6-qpa-plugins: $depends"
            expect_equal "Recommends of $package" "vantrel-cli (= $version)" "$(field Recommends)"
            if [[ -n ${VANTREL_PYTHON_MODULE:-} ]]; then
                expect_equal "Suggests of $package" "python3-vantrel (= $version)" "$(field Suggests)"
            fi
            ;;
    esac

    # The files: the component's part of the installed tree under /usr,
    # root's, executable only in bin/ and where the workflow's source is.
    contents=$(dpkg-deb --contents "$deb")
    check_manifest "$package" "$component" < <(awk '$1 !~ /^d/ { print $6 }' <<<"$contents" | sed 's|^\./usr/||')
    while read -r mode owner path; do
        expect_equal "owner of $path in $package" root/root "$owner"
        case $path in
            */) expected_mode=drwxr-xr-x ;;
            ./usr/bin/*) expected_mode=-rwxr-xr-x ;;
            ./usr/share/vantrel/workflow/*)
                [[ -x $source_dir/workflow/${path#./usr/share/vantrel/workflow/} ]] &&
                    expected_mode=-rwxr-xr-x || expected_mode=-rw-r--r-- ;;
            *) expected_mode=-rw-r--r-- ;;
        esac
        expect_equal "mode of $path in $package" "$expected_mode" "$mode"
    done < <(awk '{ print $1, $2, $6 }' <<<"$contents")
    [[ -z $(awk '$6 !~ /^\.\/usr\// { print $6 }' <<<"$contents") ]] || fail "$package has files outside /usr"
    installed=$root/usr/share/doc/$package/copyright
    [[ -f $installed ]] && ! cmp -s "$copyright" "$installed" && fail "the copyright file of $package differs from packaging/copyright"
done
[[ $(printf '%s\n' "${summaries[@]}" | sort -u | wc -l) -eq ${#summaries[@]} ]] ||
    fail "two packages share a summary line: ${summaries[*]}"

# The code compiled in from other projects' headers: the package of every
# header that the packaged programs' and module's objects include is named
# by the copyright file (a Ninja build records the headers of each object).
if [[ -f $build/build.ninja ]]; then
    ninja -C "$build" -t deps 2>/dev/null | awk '
        /^[^ ].*: #deps/ { keep = $1 ~ /^(core|report|cli|python|ui)\/CMakeFiles\/(vantrel_core|vantrel_report|vantrel-cli|vantrel_cli_picture|vantrel_python|vantrel_ui|vantrel)\.dir\// }
        keep && /^    \/usr\// { print $1 }' | sort -u >"$work/headers"
    [[ -s $work/headers ]] || fail "ninja -t deps lists no header of the packaged programs"
    # The package of each header, from the file lists dpkg keeps.
    awk 'NR == FNR { wanted[$0] = 1; next }
        ($0 in wanted) { name = FILENAME; sub(/.*\//, "", name); sub(/(:.*)?\.list$/, "", name); print name }' \
        "$work/headers" /var/lib/dpkg/info/*.list | sort -u >"$work/header-packages"
    while read -r from; do
        names_package "$from" || fail "the programs hold code from the headers of $from, which packaging/copyright does not name"
    done <"$work/header-packages"
fi

finish

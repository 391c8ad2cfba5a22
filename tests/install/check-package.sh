#!/usr/bin/env bash
# Checks the Debian package of a build: its control fields, that its Depends
# name the package of every shared library its programs load, and that it
# holds exactly the installed tree under /usr, owned by root with the usual
# modes and stripped programs.
#
#   check-package.sh BUILD_DIR VERSION gui|nogui [DEB]
#
# Without DEB, the package is made with cpack into a temporary folder first.
set -uo pipefail

build=$1 version=$2 gui=$3 deb=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/install/lib.sh
source "$here/lib.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [[ -z $deb ]]; then
    if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
        cat "$work/cpack.log" >&2
        fail "cpack failed"
        finish
    fi
    deb=$(find "$work/out" -maxdepth 1 -name '*.deb')
fi
[[ -f $deb ]] || { fail "no package at \"$deb\""; finish; }

arch=$(dpkg --print-architecture)
expect_equal "file name" "vantrel_${version}_$arch.deb" "${deb##*/}"

field() { dpkg-deb --field "$deb" "$1"; }
expect_equal "Package" vantrel "$(field Package)"
expect_equal "Version" "$version" "$(field Version)"
expect_equal "Architecture" "$arch" "$(field Architecture)"
expect_equal "Section" science "$(field Section)"
expect_match "Maintainer" '^[^<]+ <[^@>]+@[^>]+>$' "$(field Maintainer)"
expect_match "Description" '^[A-Z].+' "$(field Description | head -n 1)"
[[ $(field Description | wc -l) -gt 2 ]] || fail "Description has no long description"

# Every library a program loads comes from a package that Depends names.
depends=$(field Depends)
ldconfig=$(command -v ldconfig || echo /sbin/ldconfig)
dpkg-deb --extract "$deb" "$work/root"
for program in "$work"/root/usr/bin/*; do
    while read -r soname; do
        path=$("$ldconfig" -p | awk -v so="$soname" '$1 == so { print $NF; exit }')
        [[ -n $path ]] || { fail "${program##*/} needs $soname, which this system lacks"; continue; }
        owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")" 2>/dev/null ||
            dpkg -S "${path#/usr}" 2>/dev/null)
        owner=${owner%%:*}
        [[ -n $owner ]] || { fail "no package owns $path"; continue; }
        [[ ", $depends," == *", $owner "* || ", $depends," == *", $owner,"* ]] ||
            fail "${program##*/} needs $soname from $owner, which Depends lacks: $depends"
    done < <(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    readelf -S "$program" | grep -q '\.symtab' && fail "${program##*/} is not stripped"
done
if [[ $gui == gui ]]; then
    # Qt loads its display plugins at run time, out of dpkg-shlibdeps' sight.
    [[ ", $depends," =~ ,\ qt6-qpa-plugins[,\ ] ]] || fail "Depends lacks qt6-qpa-plugins: $depends"
fi

if [[ -n ${VANTREL_PYTHON_MODULE:-} ]]; then
    # The module imports only in the Python it was built for and needs NumPy.
    [[ ", $depends," =~ ,\ python3\ \(\>=\ 3\.[0-9]+\), ]] || fail "Depends lacks python3 (>= ...): $depends"
    [[ ", $depends," =~ ,\ python3\ \(\<\<\ 3\.[0-9]+\), ]] || fail "Depends lacks python3 (<< ...): $depends"
    [[ ", $depends," =~ ,\ python3-numpy[,\ ] ]] || fail "Depends lacks python3-numpy: $depends"
fi

# The files: the installed tree under /usr, root's, executable only in bin/.
contents=$(dpkg-deb --contents "$deb")
check_manifest "$gui" < <(awk '$1 !~ /^d/ { print $6 }' <<<"$contents" | sed 's|^\./usr/||')
while read -r mode owner path; do
    expect_equal "owner of $path" root/root "$owner"
    case $path in
        */) expect_equal "mode of $path" drwxr-xr-x "$mode" ;;
        ./usr/bin/*) expect_equal "mode of $path" -rwxr-xr-x "$mode" ;;
        *) expect_equal "mode of $path" -rw-r--r-- "$mode" ;;
    esac
done < <(awk '{ print $1, $2, $6 }' <<<"$contents")
[[ -z $(awk '$6 !~ /^\.\/usr\// { print $6 }' <<<"$contents") ]] || fail "files outside /usr"

finish

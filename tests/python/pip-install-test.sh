#!/usr/bin/env bash
# Installs the module from the sources with pip into a fresh virtual
# environment, offline, as a user does from a clone, then uses it there: the
# module is built for the environment's interpreter, carries the project's
# version and its type stubs, screens a panel, and uninstalls cleanly.
#
#   pip-install-test.sh PYTHON SOURCE_DIR BUILD_DIR VERSION
#
# The CMake build is kept in BUILD_DIR/pip-build, so that a second run
# rebuilds only what changed.
set -uo pipefail

python=$1 source_dir=$2 build=$3 version=$4
# shellcheck source=tests/install/lib.sh
source "$source_dir/tests/install/lib.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! "$python" -m venv --system-site-packages --without-pip "$work/venv" >"$work/venv.log" 2>&1; then
    cat "$work/venv.log" >&2
    fail "$python -m venv failed"
    finish
fi
venv=$work/venv/bin/python
command -v ccache >/dev/null && export CMAKE_ARGS="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache ${CMAKE_ARGS:-}"
# --no-index: nothing may come from a package index; NumPy, pip and the build
# tools are the system's.
if ! (cd "$work" && "$venv" -m pip install --no-build-isolation --no-index \
    --config-settings "build-dir=$build/pip-build" "$source_dir") >"$work/pip.log" 2>&1; then
    cat "$work/pip.log" >&2
    fail "pip install failed"
    finish
fi

site=$("$venv" -c 'import sysconfig; print(sysconfig.get_paths()["platlib"])')
suffix=$("$venv" -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
[[ -f $site/vantrel$suffix ]] || fail "no vantrel$suffix in $site: $(ls "$site")"
[[ -f $site/vantrel.pyi ]] || fail "the type stubs are not installed beside the module"
expect_equal "the installed module screens a panel" "$site/vantrel$suffix $version 3" \
    "$(cd "$work" && "$venv" -c '
import sys, vantrel
hits = vantrel.dimer_screen(vantrel.read_primers(sys.argv[1]), threshold=5)
print(vantrel.__file__, vantrel.__version__, len(hits))' "$source_dir/examples/primers.txt" 2>&1)"
show=$("$venv" -m pip show vantrel 2>&1)
expect_match "pip show vantrel" "^Version: $version\$" "$show"
expect_match "pip show vantrel" '^License: MIT$' "$show"
expect_match "pip show vantrel" '^Requires: numpy$' "$show"

"$venv" -m pip uninstall --yes vantrel >"$work/uninstall.log" 2>&1 || fail "pip uninstall: $(cat "$work/uninstall.log")"
left=$(cd "$site" && ls -d vantrel* 2>/dev/null)
[[ -z $left ]] || fail "pip uninstall left $left"

finish

#!/usr/bin/env bash
# Checks that every tracked C++ file reads as clang-format writes it with the
# root .clang-format; names the files that do not. Exits non-zero on drift.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "error: clang-format is not installed (scripts/install-deps.sh)" >&2; exit 1; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z -- '*.cpp' '*.hpp' '*.h' | xargs -0 -r clang-format --dry-run --Werror
else
  find . -path "./build*" -prune -o \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) -print0 |
    xargs -0 -r clang-format --dry-run --Werror
fi

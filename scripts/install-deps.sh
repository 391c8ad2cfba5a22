#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Vantrel need,
# and only those that are missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libfmt-dev libcli11-dev nlohmann-json3-dev libxxhash-dev
  libpng-dev
  qt6-base-dev qt6-svg-dev libgl-dev
  fonts-liberation xvfb xauth poppler-utils
  help2man librsvg2-bin desktop-file-utils bash-completion man-db dpkg-dev file
  pybind11-dev python3-dev python3-numpy python3-pytest python3-pandas
  python3-venv python3-pip snakemake python3-jsonschema
)
# A headless machine (VANTREL_HEADLESS=1) builds the command line and the
# Python module only: no Qt, no display server.
if [ "${VANTREL_HEADLESS:-0}" = 1 ]; then
  kept=()
  for p in "${packages[@]}"; do
    case "$p" in qt6-* | libgl-dev | xvfb | xauth) ;; *) kept+=("$p") ;; esac
  done
  packages=("${kept[@]}")
fi
if [ -n "${VANTREL_EXTRA_PACKAGES:-}" ]; then
  read -r -a extra <<<"$VANTREL_EXTRA_PACKAGES"
  packages+=("${extra[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "error: run as root or install sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian 12 packages Tessivox needs to build and test, then configures and builds.
# Usage: scripts/setup.sh [build-dir]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$here/$build" ;; esac

packages=(
  g++ make cmake pkg-config
  xvfb desktop-file-utils openbox
  qt6-base-dev libgl-dev libxkbcommon-dev libxcb1-dev
  libasound2-dev libasound2-plugins jackd2
  sox libxtst-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  lsp-plugins-vst dpf-plugins-vst dragonfly-reverb-vst
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # jackd2 asks whether to enable real-time scheduling for its group; the tests need no such group.
    echo "jackd2 jackd/tweak_rt_limits boolean false" | debconf-set-selections
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "Tessivox needs these Debian packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S "$here" -B "$build" -DTESSIVOX_WERROR="$werror" ${TESSIVOX_CMAKE_ARGS:-}
# TESSIVOX_BUILD_TARGET builds one target (with what it needs) instead of everything.
cmake --build "$build" -j"$(nproc)" ${TESSIVOX_BUILD_TARGET:+--target "$TESSIVOX_BUILD_TARGET"}

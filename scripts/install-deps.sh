#!/usr/bin/env bash
# Installs every Debian package Legions needs to build, run and test. Safe to run again.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libsdl2-mixer-dev libimgui-dev libfreetype-dev libpng-dev fonts-wqy-microhei
  librecast-dev libsqlite3-dev sqlite3 nlohmann-json3-dev libasio-dev
  libcurl4-openssl-dev libtomlplusplus-dev libglm-dev libcli11-dev libspdlog-dev
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev libutf8proc-dev libhiredis-dev redis-server
  libsodium-dev zlib1g-dev
)
if [ "${1:-}" = "--test" ]; then
  # Windowed smoke test, real keyboard and pointer input (xdotool), fuzzers and screenshot checks.
  packages+=(xvfb xauth xdotool imagemagick clang libclang-rt-14-dev sox)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

#!/usr/bin/env bash
# Installs what building, testing and running the box office needs on Debian.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config git libncurses-dev libgtest-dev libgmock-dev
          libbenchmark-dev libvterm-dev clang libclang-rt-14-dev tmux chromium)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# Installs what building, testing, packaging and running the demo use on Debian (12 or 13).
set -euo pipefail

# One package a line.
packages=(
  build-essential  # compiler; dpkg-dev for the package's library dependencies
  cmake
  ninja-build
  pkg-config
  git              # the format check lists the tracked sources
  file             # the package build tells programs from other files
  libncurses-dev   # ncursesw
  libgtest-dev
  libvterm-dev     # the tests read the programs' screens back
  ncurses-base     # terminfo of the terminals the tests use
  clang            # the fuzz build
  clang-format     # the format check
  chromium         # the report page is checked in a real browser
  libfuse3-dev     # the slow share of the request-count tests and benchmark
  fuse3            # /dev/fuse's helper and the kernel module's settings
  lintian          # the package test checks the .deb as Debian does
  samba            # the file server's example share, run on loopback by the interop test
  smbclient        # a DOS station's side of that test
)

# libFuzzer and the sanitizer runtimes of the clang the release offers.
clang_major() {
  local v
  if command -v clang >/dev/null; then
    v=$(clang --version | sed -n -E '1s/.*clang version ([0-9]+).*/\1/p')
  fi
  if [[ -z ${v:-} ]]; then
    v=$(apt-cache depends clang 2>/dev/null | sed -n -E 's/.*Depends: clang-([0-9]+)$/\1/p' | head -1)
  fi
  if [[ -z ${v:-} ]]; then
    # shellcheck disable=SC1091
    case $(. /etc/os-release && echo "${VERSION_ID:-}") in
      12) v=14 ;;
      13) v=19 ;;
    esac
  fi
  echo "${v:-}"
}
v=$(clang_major)
[[ -n $v ]] || { echo "bootstrap.sh: cannot tell which clang this Debian offers" >&2; exit 1; }
packages+=("libclang-rt-$v-dev")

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

#!/usr/bin/env bash
# Builds the Debian package of a box-office PC, boxoffice_<version>_<arch>.deb, from the
# release preset: every program in /usr/bin, the man pages, the docs and the autologin
# example in /usr/share/doc/boxoffice/examples.
#
#   tools/package.sh [output-dir]      (default build/release; BOX_JOBS=n limits the jobs)
#
# Prints the path of the package. Install it with `apt install ./boxoffice_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/release}")
cmake --preset release >/dev/null
cmake --build --preset programs -j "${BOX_JOBS:-$(nproc)}"
mkdir -p "$out"
cpack --preset release -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log" >&2; exit 1; }
rm -rf "$out/_CPack_Packages"
ls "$out"/boxoffice_*.deb

#!/usr/bin/env bash
# Runs clang-tidy with the tree's .clang-tidy (bugprone and performance checks) over the C++
# sources of src, tests, bench and tools, from the compile commands of the release preset.
#
#   tools/tidy.sh [file...]      (default: every source; BOX_JOBS=n limits the jobs)
#
# Fails when any check reports something.
set -euo pipefail
cd "$(dirname "$0")/.."
tidy=${CLANG_TIDY:-clang-tidy}
command -v "$tidy" >/dev/null || { echo "tidy.sh: $tidy not found (apt-get install clang-tidy)" >&2; exit 2; }
cmake --preset release >/dev/null
# The generated sources (test lists, headers) the compile commands need.
cmake --build --preset release -j "${BOX_JOBS:-$(nproc)}" >/dev/null
files=("$@")
if (( ${#files[@]} == 0 )); then
  mapfile -t files < <(git ls-files -- 'src/*.cpp' 'tests/*.cpp' 'bench/*.cpp' 'tools/*.cpp')
fi
log=build/release/tidy.log
printf '%s\0' "${files[@]}" |
  xargs -0 -n 4 -P "${BOX_JOBS:-$(nproc)}" "$tidy" -p build/release --quiet >"$log" 2>/dev/null || true
if grep -q -E ': (warning|error): ' "$log"; then
  grep -E ': (warning|error): ' "$log" | sort -u
  echo "tidy.sh: $(grep -c -E ': (warning|error): ' "$log") findings (whole output: $log)"
  exit 1
fi
echo "tidy.sh: ${#files[@]} files, no finding"

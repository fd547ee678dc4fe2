#!/usr/bin/env bash
# Formats the C++ sources (the tracked *.cpp and *.h of src, tests, bench and tools) with the
# tree's .clang-format.
#
#   tools/format.sh            formats them in place
#   tools/format.sh --check    changes nothing: lists the files that differ, fails if any does
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
case ${1:-} in
  --check) check=1 ;;
  "") ;;
  *) echo "usage: tools/format.sh [--check]" >&2; exit 2 ;;
esac
format=${CLANG_FORMAT:-clang-format}
command -v "$format" >/dev/null || { echo "format.sh: $format not found (apt-get install clang-format)" >&2; exit 2; }

dirs=(src tests bench tools)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- "${dirs[@]/%//*.cpp}" "${dirs[@]/%//*.h}")
else
  mapfile -t files < <(find "${dirs[@]}" -name '*.cpp' -o -name '*.h' | sort)
fi
(( ${#files[@]} )) || exit 0

if (( ! check )); then
  printf '%s\0' "${files[@]}" | xargs -0 -n 32 -P "$(nproc)" "$format" -i
  exit 0
fi
# clang-format names each file that differs in its diagnostics; one process per 32 files.
mapfile -t bad < <(printf '%s\0' "${files[@]}" |
  xargs -0 -n 32 -P "$(nproc)" "$format" --dry-run --ferror-limit=1 2>&1 |
  sed -n -E 's/^([^:]+):[0-9]+:[0-9]+: (warning|error): code should be clang-formatted.*/\1/p' | sort -u)
if (( ${#bad[@]} )); then
  echo "format.sh: ${#bad[@]} of ${#files[@]} files differ from .clang-format:"
  printf '  %s\n' "${bad[@]}"
  echo "Run tools/format.sh to format them, then commit the result."
  exit 1
fi
echo "format.sh: ${#files[@]} files formatted"

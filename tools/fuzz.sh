#!/usr/bin/env bash
# Fuzzes the readers of bad input for a bounded time: the item text reader, record files, the
# configuration readers and writers, the print masks and the sale note's check
# (tests/fuzz/*_fuzz.cpp), with libFuzzer, ASan and
# UBSan under clang.
#
#   tools/fuzz.sh [seconds-per-target] [target...]     (default 60 s, every target)
#
# Builds the fuzz preset into build/fuzz/. The targets run side by side, each from the seed
# corpus in tests/fuzz/corpus/<target>, keeping what it finds in build/fuzz/corpus/<target>;
# a crash leaves its input in build/fuzz/artifacts/ and makes this script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
out=$PWD/build/fuzz  # absolute: the file targets change directory

command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ not found (apt-get install clang)" >&2; exit 2; }
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${BOX_JOBS:-$(nproc)}" >/dev/null

targets=("$@")
if (( ${#targets[@]} == 0 )); then
  for f in tests/fuzz/*_fuzz.cpp; do t=$(basename "$f" .cpp); targets+=("${t%_fuzz}"); done
fi

mkdir -p "$out/artifacts"
declare -A pid=()
for t in "${targets[@]}"; do
  corpus="$out/corpus/$t"
  mkdir -p "$corpus"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$out/bin/${t}_fuzz" -max_total_time="$seconds" -max_len=8192 -rss_limit_mb=1024 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$out/artifacts/$t-" \
    "$corpus" "$PWD/tests/fuzz/corpus/$t" 2>"$out/$t.log" &
  pid[$t]=$!
done

failed=()
for t in "${targets[@]}"; do
  echo "== $t: $seconds s"
  if wait "${pid[$t]}"; then
    grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$out/$t.log" || true
  else
    failed+=("$t")
    tail -40 "$out/$t.log" >&2
  fi
done

if (( ${#failed[@]} )); then
  echo "fuzz.sh: failures in: ${failed[*]} (inputs in $out/artifacts/)" >&2
  exit 1
fi
echo "fuzz.sh: ${#targets[@]} targets, no failure"

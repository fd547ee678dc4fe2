#!/usr/bin/env bash
# Fuzzes the readers of bad input for a bounded time: the item text reader, record files, the
# configuration readers and writers and the print masks (tests/fuzz/*_fuzz.cpp), with libFuzzer, ASan and
# UBSan under clang.
#
#   tools/fuzz.sh [seconds-per-target] [target...]     (default 60 s, every target)
#
# Builds into build-fuzz/ (or $BOX_FUZZ_DIR). Each run starts from the seed corpus in
# tests/fuzz/corpus/<target> and keeps what it finds in build-fuzz/corpus/<target>; a crash
# leaves its input in build-fuzz/artifacts/ and makes this script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
out=$(realpath -m "${BOX_FUZZ_DIR:-build-fuzz}")  # absolute: the file targets change directory
cxx=${CXX_FUZZ:-clang++}
jobs=$(nproc)

command -v "$cxx" >/dev/null || { echo "fuzz.sh: $cxx not found (apt-get install clang)" >&2; exit 2; }

flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined
       -fno-sanitize-recover=undefined -Isrc -Itests/fuzz)
mkdir -p "$out/obj" "$out/bin" "$out/artifacts"

# The layers under the readers: platform and datafiles, built once with coverage.
objs=()
pids=()
for src in src/platform/*.cpp src/datafiles/*.cpp; do
  obj="$out/obj/$(echo "${src%.cpp}" | tr / _).o"
  objs+=("$obj")
  if [[ ! -e $obj || $src -nt $obj || -n $(find src/platform src/datafiles -name '*.h' -newer "$obj" -print -quit) ]]; then
    "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "$obj" &
    pids+=($!)
    if (( ${#pids[@]} >= jobs )); then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
  fi
done
for p in "${pids[@]}"; do wait "$p"; done

targets=("$@")
if (( ${#targets[@]} == 0 )); then
  for f in tests/fuzz/*_fuzz.cpp; do t=$(basename "$f" .cpp); targets+=("${t%_fuzz}"); done
fi

failed=()
for t in "${targets[@]}"; do
  bin="$out/bin/${t}_fuzz"
  "$cxx" "${flags[@]}" -fsanitize=fuzzer "tests/fuzz/${t}_fuzz.cpp" "${objs[@]}" -o "$bin"
  corpus="$out/corpus/$t"
  mkdir -p "$corpus"
  echo "== $t: $seconds s"
  if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$bin" -max_total_time="$seconds" -max_len=8192 -rss_limit_mb=1024 -timeout=10 \
      -print_final_stats=1 -artifact_prefix="$out/artifacts/$t-" \
      "$corpus" "$PWD/tests/fuzz/corpus/$t" 2>"$out/$t.log"; then
    failed+=("$t")
    tail -40 "$out/$t.log" >&2
  else
    grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$out/$t.log" || true
  fi
done

if (( ${#failed[@]} )); then
  echo "fuzz.sh: failures in: ${failed[*]} (inputs in $out/artifacts/)" >&2
  exit 1
fi
echo "fuzz.sh: ${#targets[@]} targets, no failure"

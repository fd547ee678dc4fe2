#!/usr/bin/env bash
# Builds everything and runs every test: the format check, the optimised build's tests, the
# Debian package unpacked into a scratch root with a sale run from it, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short fuzzing run. Installs the
# packages it needs first.
#
#   tools/test.sh            (BOX_JOBS=n limits the parallel jobs; default: every core)
#
# Each step's whole output goes to a log under build/ (ctest's own in build/<preset>/ctest.log,
# each test's output in build/<preset>/ctest-output.log);
# what failed is printed in full. The last lines are one line per group of tests and then
# "N passed, N failed"; the exit status is 0 only when nothing failed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash tools/bootstrap.sh || exit 1
jobs=${BOX_JOBS:-$(nproc)}
mkdir -p build
summary=()
passed=0
failed=0

# group NAME PASSED FAILED [SKIPPED]
group() {
  local line
  line=$(printf '%-24s %5d passed %5d failed' "$1" "$2" "$3")
  if (( ${4:-0} )); then line+=$(printf ' %5d skipped' "$4"); fi
  summary+=("$line")
  passed=$((passed + $2))
  failed=$((failed + $3))
}

# step NAME LOG COMMAND...: runs the command into the log; on failure prints the log.
step() {
  local name=$1 log=$2
  shift 2
  echo "-- $name"
  if "$@" >"$log" 2>&1; then return 0; fi
  echo "== $name failed ($log):"
  grep -v -E '^\[[0-9]+/[0-9]+\] ' "$log"
  return 1
}

# Prints the whole output of every test in ctest's output log DIR/ctest-output.log that did not
# pass.
print_failures() {
  awk '/^[0-9]+\/[0-9]+ Test: /{block=""; keep=1}
       keep{block=block $0 "\n"}
       /time elapsed:/{if (keep && block !~ /Test Passed\./ && block !~ /Test Skipped/) printf "%s", block; keep=0}' \
    "$1/ctest-output.log"
}

# tests PRESET: builds the preset and runs its tests, one summary line per label.
tests() {
  local preset=$1 dir=build/$1
  mkdir -p "$dir"
  if ! step "$preset configure" "$dir/configure.log" cmake --preset "$preset" ||
     ! step "$preset build" "$dir/build.log" cmake --build --preset "$preset" -j "$jobs"; then
    group "$preset build" 0 1
    return 1
  fi
  echo "-- $preset tests"
  ctest --preset "$preset" -j "$jobs" >"$dir/ctest.log" 2>&1
  # Every test's output; kept, as the listings below start a new one.
  cp "$dir/Testing/Temporary/LastTest.log" "$dir/ctest-output.log"
  # Status of each test by its number, from ctest's progress lines.
  declare -A status=()
  local num word
  while read -r num word; do status[$num]=$word; done < <(
    sed -n -E 's/^ *[0-9]+\/[0-9]+ Test +#([0-9]+): .* +(\*\*\*)?([A-Z][a-z]+)[^.]* +[0-9.]+ sec$/\1 \3/p' \
      "$dir/ctest.log")
  local label labels ok bad skip any_bad=0
  # The package's own tests run after the package is built.
  labels=$(ctest --test-dir "$dir" --print-labels 2>/dev/null | sed -n 's/^  //p' | grep -vx package)
  for label in $labels ""; do
    local select=(-L "^${label}\$")
    [[ -n $label ]] || select=(-LE .)  # tests without a label
    ok=0 bad=0 skip=0
    while read -r num; do
      case ${status[$num]:-} in
        Passed) ok=$((ok + 1)) ;;
        Skipped|Not) skip=$((skip + 1)) ;;
        *) bad=$((bad + 1)) ;;
      esac
    done < <(ctest --test-dir "$dir" -N "${select[@]}" 2>/dev/null |
             sed -n -E 's/^ *Test +#([0-9]+): .*/\1/p')
    (( ok + bad + skip )) || continue
    group "$preset ${label:-unlabelled}" "$ok" "$bad" "$skip"
    (( bad )) && any_bad=1
  done
  if (( any_bad )); then
    echo "== $preset: failed tests (all of ctest's output: $dir/ctest.log)"
    grep -E '^ *[0-9]+/[0-9]+ Test +#' "$dir/ctest.log" | grep -v ' Passed ' || true
    print_failures "$dir"
  fi
}

# The format of every C++ source.
echo "-- format"
if bash tools/format.sh --check >build/format.log 2>&1; then
  group format 1 0
else
  cat build/format.log
  group format 0 1
fi

tests release

# The package: built from the release build, unpacked into a scratch root, run from there.
root=$(mktemp -d /tmp/box-package-XXXXXX)
trap 'rm -rf "$root"' EXIT
if step package build/package.log bash tools/package.sh "$root/deb" &&
   step "package unpack" build/package-unpack.log dpkg-deb -x "$root"/deb/boxoffice_*.deb "$root/root"; then
  echo "-- package tests"
  deb=$(ls "$root"/deb/boxoffice_*.deb)
  if BOX_PACKAGE_ROOT=$root/root BOX_PACKAGE_DEB=$deb ctest --preset package >build/release/ctest-package.log 2>&1; then
    n=$(grep -c -E '^ *[0-9]+/[0-9]+ Test +#.* Passed ' build/release/ctest-package.log)
    group package "$n" 0
  else
    cat build/release/ctest-package.log
    n=$(grep -c -E '^ *[0-9]+/[0-9]+ Test +#.* Passed ' build/release/ctest-package.log)
    group package "$n" 1
  fi
else
  group package 0 1
fi

tests debug-asan

# A short form of the fuzzing; tools/fuzz.sh with a longer time is the real run.
targets=$(ls tests/fuzz/*_fuzz.cpp | wc -l)
echo "-- fuzz"
if bash tools/fuzz.sh 5 >build/fuzz.log 2>&1; then
  group fuzz "$targets" 0
else
  cat build/fuzz.log
  bad=$(sed -n 's/^fuzz.sh: failures in: \([^(]*\).*/\1/p' build/fuzz.log | wc -w)
  (( bad )) || bad=$targets
  group fuzz $((targets - bad)) "$bad"
fi

printf '%s\n' "${summary[@]}"
echo "$passed passed, $failed failed"
(( failed == 0 ))

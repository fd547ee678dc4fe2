#!/usr/bin/env bash
# Builds and runs every benchmark of bench/ and prints their figures as one table, with the
# date and the machine they were measured on.
#
#   tools/bench.sh [idle-seconds] [name...]   (default 10: the length of each idle measurement;
#                                              names such as slow_share run only those)
#
# Builds the bench preset into build/bench/, optimised. A benchmark that fails is shown
# as failed in the table and makes the script fail at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
idle=${1:-10}
shift || true
only=("$@")
dir=build/bench
cmake --preset bench >/dev/null
cmake --build --preset bench -j "${BOX_JOBS:-$(nproc)}" >/dev/null

# Arguments that keep each benchmark to a few seconds.
args_for() {
  case $1 in
    console_idle|menu_idle|terminal_start) echo "$idle" ;;
    commit_latency) echo "200 3" ;;
    refund_commit) echo "200 $idle" ;;
    stations) echo 3 ;;
    terminals) echo 8 ;;
    slow_share) echo "4 2000" ;;
    *) echo "" ;;
  esac
}

rows=()
failed=0
for src in bench/*.cpp; do
  name=$(basename "$src" .cpp)
  if (( ${#only[@]} )) && [[ " ${only[*]} " != *" $name "* ]]; then continue; fi
  bin="$dir/bin/bench_$name"
  # shellcheck disable=SC2046
  if out=$("$bin" $(args_for "$name") 2>&1); then
    while IFS= read -r line; do
      line=$(sed -e 's/^[[:space:]]*//' -e 's/, site in [^ ]*//' -e 's/|/\\|/g' -e 's/  */ /g' <<<"$line")
      [[ -n $line ]] && rows+=("| $name | $line |")
    done <<<"$out"
  else
    rows+=("| $name | failed: $(tail -1 <<<"$out") |")
    failed=1
  fi
done

cpu=$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')
echo "Measured $(date +%Y-%m-%d) on $(nproc) x $cpu, $(uname -sr), $(df -T /tmp | awk 'NR==2 {print $2}') /tmp"
echo
echo "| Benchmark | Figure |"
echo "|---|---|"
printf '%s\n' "${rows[@]}"
exit $failed

#!/usr/bin/env bash
# The long form of the multi-station stress test: four stations selling and refunding on one
# data directory for the given time, then every counter checked against the journal.
#
#   tools/stress.sh [seconds]      (default 300)
#
# Builds into build-stress/ (or $BOX_STRESS_DIR); BOX_KEEP_STRESS_SITE=1 keeps the site.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
dir=${BOX_STRESS_DIR:-build-stress}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBOX_BENCH=OFF >/dev/null
cmake --build "$dir" --target test_stress
BOX_STRESS_SECONDS=$seconds "$dir/bin/test_stress" --gtest_filter='Stress.*'

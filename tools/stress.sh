#!/usr/bin/env bash
# The long form of the multi-station stress test: four stations selling and refunding on one
# data directory for the given time, then every counter checked against the journal.
#
#   tools/stress.sh [seconds]      (default 300)
#
# With BOX_POWER_CUTS=n the crash test on a share losing power runs n cuts after it.
#
# Builds test_stress of the release preset (build/release/); BOX_KEEP_STRESS_SITE=1 keeps the
# site.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
dir=build/release
cmake --preset release >/dev/null
cmake --build --preset release -j "${BOX_JOBS:-$(nproc)}" --target test_stress
BOX_STRESS_SECONDS=$seconds "$dir/bin/test_stress" --gtest_filter='Stress.*'
if [[ -n "${BOX_POWER_CUTS:-}" ]]; then
  "$dir/bin/test_stress" --gtest_filter='Crash.PowerCuts*'
fi

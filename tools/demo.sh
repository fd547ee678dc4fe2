#!/usr/bin/env bash
# Builds the box office's programs (no tests, no benchmarks), creates a demo cinema in ./demo
# when there is none, and starts it there with the printer and the pole display captured to
# files of the demo folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash tools/bootstrap.sh
cmake --preset release >/dev/null
cmake --build --preset programs -j "${BOX_JOBS:-$(nproc)}"
bin="$top/build/release/bin"
site="$top/demo"
if [ ! -d "$site/data" ]; then
  "$bin/mkdemo" --terminal "${BOX_TERMINAL:-vendr1}" "$site"
fi
cd "$site"
export LPT1="$site/printer.cap" COM1="$site/pole-com1.cap" COM2="$site/pole-com2.cap"
export PATH="$bin:$PATH"
for prog in korvelt vendr1; do
  if [ -x "$bin/$prog" ]; then exec "$bin/$prog" "$@"; fi
done
echo "Demo site created in $site; no program to start has been built yet."

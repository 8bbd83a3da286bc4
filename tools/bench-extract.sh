#!/bin/sh
# Throughput of the launcher extracting a large included file (default
# 100 MB; BENCH_MB to change it) beside plain copies of the same bytes.
# Prints figures only; not part of `make test`.
set -e
build=${1:-build}
cd "$(dirname "$0")/.."
make win BUILD="$build" >/dev/null
cmake --build "$build/win" --target bench_extract >/dev/null
. tools/wine-env.sh
PLUMA_NO_XVFB=1 wine_env_start
trap 'wine_env_stop; rm -rf "$work"' EXIT
work="$build/bench-extract"
rm -rf "$work"
mkdir -p "$work"
wine "$build/win/bin/bench_extract.exe" 'Z:'"$(echo "$PWD/$work" | tr / '\\')" "${BENCH_MB:-100}"

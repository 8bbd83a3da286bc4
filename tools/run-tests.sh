#!/bin/sh
# Runs every test: host tests natively, Windows tests under Wine.
set -e
build=${1:-build}
cd "$(dirname "$0")/.."
echo "== host tests"
ctest --test-dir "$build/host" -j"$(nproc)" --output-on-failure
echo "== Windows tests (Wine)"
. tools/wine-env.sh
trap wine_env_stop EXIT
wine_env_start
export PLUMA_TEST_ROOT='Z:'"$(echo "$PWD/$build/e2e-root" | tr / '\\')"
rm -rf "$build/e2e-root"
mkdir -p "$build/e2e-root"
ctest --test-dir "$build/win" -j"$(nproc)" --output-on-failure --timeout 600

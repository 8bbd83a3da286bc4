#!/bin/sh
# Benchmarks, `make bench`: figures measured in one run under Wine, printed
# as ratios to a baseline measured in the same run. Not part of `make test`.
# BENCH_RUNS (start-up repetitions, default 20) and BENCH_MB (size of the
# extracted file, default 100) change the work. Exits 0 when every figure
# was produced.
set -u
build=${1:-build}
cd "$(dirname "$0")/.."
if ! make win BUILD="$build" >"$build/bench-build.log" 2>&1; then
    echo "error: the Windows build failed, see $build/bench-build.log" >&2
    exit 1
fi
bin="$build/win/bin"
# A prefix of its own: the benchmark rewrites the version cache and adds
# located runtimes, which must not meet a test run on the tests' prefix.
PLUMA_WINEPREFIX="$PWD/$build/bench-wineprefix"
. tools/wine-env.sh
# With the virtual display: without one, Wine's user32 set-up in the
# launcher waits about a second for a desktop on every run.
wine_env_start
work="$build/bench"
trap 'wine_env_stop; rm -rf "$work"' EXIT
rm -rf "$work"
mkdir -p "$work"
winpath() { printf 'Z:%s' "$(printf '%s' "$PWD/$1" | tr / '\\')"; }
failed=0

echo "== start-up to JNI_CreateJavaVM and peak memory, beside an empty program"
wine "$bin/bench_startup.exe" "$(winpath "$work/startup")" "${BENCH_RUNS:-20}" || failed=1

echo "== extraction throughput beside plain copies"
wine "$bin/bench_extract.exe" "$(winpath "$work/extract")" "${BENCH_MB:-100}" || failed=1

echo "== size of the stubs"
for stub in launcher launcherc; do
    if size=$(stat -c %s "$bin/$stub.exe" 2>/dev/null); then
        budget=$((128 * 1024))
        verdict="within the budget of 128 KiB"
        [ "$size" -gt "$budget" ] && verdict="over the budget of 128 KiB by $(( (size - budget + 1023) / 1024 )) KiB"
        printf '  %s.exe: %d bytes, %d.%d KiB, %s\n' "$stub" "$size" $((size / 1024)) $(( (size % 1024) * 10 / 1024 )) "$verdict"
    else
        echo "error: $bin/$stub.exe is missing" >&2
        failed=1
    fi
done

[ "$failed" = 0 ] || echo "error: some figures are missing (see above)" >&2
exit "$failed"

#!/bin/sh
# Benchmarks, `make bench`: figures measured in one run under Wine, printed
# as ratios to a baseline measured in the same run. Not part of `make test`.
# BENCH_RUNS (start-up repetitions, default 20) and BENCH_MB (size of the
# extracted file, default 100) change the work; BENCH_JAR_MB (default 20) is
# the one-file application's jar. WINDOWS_JAVA_HOME (a Java home for 64-bit
# Windows, as `make demo` takes it) adds the packed application against that
# runtime's java.exe, and the default build against it. BENCH_CLASSES
# (default 600) is the size of the application the startup archive is
# measured with on the host's HotSpot. Exits 0 when every figure was produced.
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

echo "== the product runtime's entry on the host's JVM (no output file configured)"
# What WinLauncher adds to the application's own main, on a real JVM: the
# classes it loads and the wall time, against java running the main directly.
jdk=${PLUMA_JDK_HOME:-/usr/lib/jvm/java-17-openjdk-amd64}
probe_dir="$work/probe"
mkdir -p "$probe_dir/src/probe" "$probe_dir/classes"
printf 'package probe;\npublic final class Probe {\n    public static void main(String[] args) {}\n}\n' \
    >"$probe_dir/src/probe/Probe.java"
runtime_jar="$build/host/runtime/twlruntime.jar"
if "$jdk/bin/javac" --release 8 -Xlint:-options -d "$probe_dir/classes" "$probe_dir/src/probe/Probe.java" &&
    "$jdk/bin/jar" --create --file "$probe_dir/probe.jar" -C "$probe_dir/classes" . && [ -f "$runtime_jar" ]; then
    classes() { "$jdk/bin/java" -Xlog:class+load:file="$probe_dir/classes.txt" "$@" && grep -c 'class,load' "$probe_dir/classes.txt"; }
    # Wall time of RUNS runs each, interleaved; the median in ms.
    median_ms() { sort -n | awk '{v[NR]=$1} END {m=int((NR+1)/2); printf "%.1f", (NR%2 ? v[m] : (v[m]+v[m+1])/2)}'; }
    : >"$probe_dir/direct.ms"; : >"$probe_dir/entry.ms"
    i=0
    while [ $i -le "${BENCH_RUNS:-20}" ]; do
        for kind in direct entry; do
            if [ $kind = direct ]; then
                set -- -cp "$probe_dir/probe.jar" probe.Probe
            else
                set -- -cp "$runtime_jar:$probe_dir/probe.jar" com.pluma.runtime.WinLauncher false probe.Probe "" "" false "$PWD/app.exe"
            fi
            t0=$(date +%s%N); "$jdk/bin/java" "$@"; t1=$(date +%s%N)
            [ $i -gt 0 ] && echo $(( (t1 - t0) / 1000 )) | awk '{print $1 / 1000}' >>"$probe_dir/$kind.ms"
        done
        i=$((i + 1))
    done
    direct_classes=$(classes -cp "$probe_dir/probe.jar" probe.Probe)
    entry_classes=$(classes -cp "$runtime_jar:$probe_dir/probe.jar" com.pluma.runtime.WinLauncher false probe.Probe "" "" false "$PWD/app.exe")
    direct_ms=$(median_ms <"$probe_dir/direct.ms"); entry_ms=$(median_ms <"$probe_dir/entry.ms")
    printf '  java probe.Probe:                       %s classes loaded, %s ms (median of %s runs)\n' \
        "$direct_classes" "$direct_ms" "${BENCH_RUNS:-20}"
    printf '  java com.pluma.runtime.WinLauncher ...: %s classes loaded (+%s), %s ms (%sx)\n' "$entry_classes" \
        $((entry_classes - direct_classes)) "$entry_ms" "$(awk "BEGIN {printf \"%.3f\", $entry_ms / $direct_ms}")"
else
    echo "error: cannot build the probe class with $jdk or find $runtime_jar" >&2
    failed=1
fi

echo "== one-file applications: start to end, and what runs leave in the temporary folder"
set -- "$(winpath "$work/onefile")" "${BENCH_RUNS:-20}" "${BENCH_JAR_MB:-20}"
if [ -n "${WINDOWS_JAVA_HOME:-}" ]; then
    if [ -f "$WINDOWS_JAVA_HOME/bin/java.exe" ]; then
        java_home=$(cd "$WINDOWS_JAVA_HOME" && pwd)
        set -- "$@" "$(winpath "$probe_dir/probe.jar")" "$(winpath "$runtime_jar")" \
            "Z:$(printf '%s' "$java_home" | tr / '\\')"
    else
        echo "error: WINDOWS_JAVA_HOME=$WINDOWS_JAVA_HOME has no bin/java.exe" >&2
        failed=1
    fi
fi
wine "$bin/bench_onefile.exe" "$@" || failed=1

echo "== the default build against java -cp on the same JVM, and what its later starts write"
set -- "$(winpath "$work/default")" "${BENCH_RUNS:-20}" "$(winpath "$runtime_jar")"
if [ -n "${WINDOWS_JAVA_HOME:-}" ] && [ -f "$WINDOWS_JAVA_HOME/bin/java.exe" ]; then
    set -- "$@" "Z:$(printf '%s' "$(cd "$WINDOWS_JAVA_HOME" && pwd)" | tr / '\\')" "$(winpath "$probe_dir/probe.jar")"
fi
wine "$bin/bench_default_build.exe" "$@" || failed=1

echo "== the startup archive on this machine's HotSpot: repeat starts with it against without it"
# The options come from the launcher's own builder (tests/tools/startup_cache_options.cpp).
if make -C "$build/host" startup_cache_options >"$build/bench-host-build.log" 2>&1; then
    CLASSES=${BENCH_CLASSES:-600} BENCH_RUNS=${BENCH_RUNS:-20} sh tests/tools/startup_cache_hotspot.sh \
        "$build/host/tests/startup_cache_options" "$work/hotspot" || failed=1
else
    echo "error: the option tool did not build, see $build/bench-host-build.log" >&2
    failed=1
fi

echo "== size of the stubs"
for stub in launcher launcherc; do
    if size=$(stat -c %s "$bin/$stub.exe" 2>/dev/null); then
        budget=$((168 * 1024))
        verdict="within the budget of 168 KiB"
        [ "$size" -gt "$budget" ] && verdict="over the budget of 168 KiB by $(( (size - budget + 1023) / 1024 )) KiB"
        printf '  %s.exe: %d bytes, %d.%d KiB, %s\n' "$stub" "$size" $((size / 1024)) $(( (size % 1024) * 10 / 1024 )) "$verdict"
    else
        echo "error: $bin/$stub.exe is missing" >&2
        failed=1
    fi
done

[ "$failed" = 0 ] || echo "error: some figures are missing (see above)" >&2
exit "$failed"

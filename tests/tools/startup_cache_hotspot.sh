#!/bin/sh
# The options of the launcher's archive builder on this machine's real JVMs:
# a generated application of CLASSES classes (default 120) starts with the
# write options and leaves the archive, the next start with the use options
# maps it (its classes come from the archive) and neither prints anything
# on standard error. JDK 17 with the dynamic archive; JDK 25, where present,
# with "auto" and "aot". Usage: startup_cache_hotspot.sh OPTIONS_TOOL WORKDIR
# With BENCH_RUNS set (make bench), each also prints the median start to end
# of that many later starts with the archive against as many without it.
set -u
tool=$1
work=$2
classes=${CLASSES:-120}
jdk17=${PLUMA_JDK_HOME:-/usr/lib/jvm/java-17-openjdk-amd64}
jdk25=${PLUMA_JDK25_HOME:-/usr/lib/jvm/temurin-25-jdk-amd64}
rm -rf "$work"
mkdir -p "$work/src/gen" "$work/classes"
fail=0
say() { echo "startup cache on HotSpot: $*"; }

# Main touches every class, so that each is loaded at every start.
i=0
{
    echo 'package gen; public final class Main { public static void main(String[] a) { long s = 0;'
    while [ $i -lt "$classes" ]; do echo "s += C$i.value();"; i=$((i + 1)); done
    echo 'if (s < 0) System.out.println(s); } }'
} >"$work/src/gen/Main.java"
i=0
while [ $i -lt "$classes" ]; do
    printf 'package gen; final class C%d { static int value() { return %d; } }\n' $i $i >"$work/src/gen/C$i.java"
    i=$((i + 1))
done
"$jdk17/bin/javac" -d "$work/classes" "$work"/src/gen/*.java || { say "cannot compile the application"; exit 1; }
"$jdk17/bin/jar" --create --file "$work/app.jar" -C "$work/classes" . || exit 1

# One JDK, one mode: first start, rename as the launcher does after exit code 0, later start.
check() {
    jdk=$1 mode=$2 name=$3
    [ -x "$jdk/bin/java" ] || { say "$name: no JDK at $jdk, skipped"; return 0; }
    version=$(sed -n 's/^JAVA_VERSION="\(.*\)"/\1/p' "$jdk/release")
    base=0
    [ -f "$jdk/lib/server/classes.jsa" ] && base=1
    ext=jsa
    [ "$mode" = aot ] && ext=aot
    archive="$work/$name.$ext"
    rm -f "$archive"
    plan=$("$tool" "$mode" "$version" "$base" "$archive") || return 1
    part=$(echo "$plan" | sed -n '1s/^write //p')
    [ -n "$part" ] || { say "$name: the builder does not write: $(echo "$plan" | head -1)"; return 1; }
    first0=$(date +%s%N)
    # shellcheck disable=SC2046
    "$jdk/bin/java" $(echo "$plan" | tail -n +2) -cp "$work/app.jar" gen.Main >"$work/$name.out1" 2>"$work/$name.err1"
    code=$?
    first=$(( ($(date +%s%N) - first0) / 1000000 ))
    [ $code -eq 0 ] || { say "$name: first start ended with $code"; cat "$work/$name.err1"; return 1; }
    [ -s "$part" ] || { say "$name: the first start wrote no archive"; return 1; }
    if [ "$mode" != aot ] && [ -s "$work/$name.err1" ]; then
        say "$name: the first start wrote on standard error:"; cat "$work/$name.err1"; return 1
    fi
    mv "$part" "$archive"
    plan=$("$tool" "$mode" "$version" "$base" "$archive") || return 1
    [ "$(echo "$plan" | head -1)" = use ] || { say "$name: the builder does not use the archive"; return 1; }
    # shellcheck disable=SC2046
    "$jdk/bin/java" $(echo "$plan" | tail -n +2) -Xlog:class+load=info:file="$work/$name.load" \
        -cp "$work/app.jar" gen.Main >"$work/$name.out2" 2>"$work/$name.err2"
    code=$?
    [ $code -eq 0 ] || { say "$name: later start ended with $code"; return 1; }
    if [ -s "$work/$name.err2" ] || [ -s "$work/$name.out2" ]; then
        say "$name: the later start printed:"; cat "$work/$name.out2" "$work/$name.err2"; return 1
    fi
    shared=$(grep -c 'gen\.C[0-9]* source: shared objects file' "$work/$name.load")
    [ "$shared" -eq "$classes" ] || { say "$name: $shared of $classes classes came from the archive"; return 1; }
    say "$name: written, then used for all $classes classes, nothing on standard error"
    [ -n "${BENCH_RUNS:-}" ] || return 0
    : >"$work/$name.with"; : >"$work/$name.without"
    run=0
    while [ $run -le "$BENCH_RUNS" ]; do
        for kind in with without; do
            t0=$(date +%s%N)
            if [ $kind = with ]; then
                # shellcheck disable=SC2046
                "$jdk/bin/java" $(echo "$plan" | tail -n +2) -cp "$work/app.jar" gen.Main
            else
                "$jdk/bin/java" -cp "$work/app.jar" gen.Main
            fi
            t1=$(date +%s%N)
            [ $run -gt 0 ] && echo $(( (t1 - t0) / 1000 )) | awk '{print $1 / 1000}' >>"$work/$name.$kind"
        done
        run=$((run + 1))
    done
    with=$(median <"$work/$name.with"); without=$(median <"$work/$name.without")
    printf '  %-10s %s classes: without the archive %s ms, with it %s ms (%sx); first start %s ms, archive %s KiB\n' \
        "$name" "$classes" "$without" "$with" "$(awk "BEGIN {printf \"%.2f\", $with / $without}")" "$first" \
        $(( $(stat -c %s "$archive") / 1024 ))
}
median() { sort -n | awk '{v[NR]=$1} END {m=int((NR+1)/2); printf "%.1f", (NR%2 ? v[m] : (v[m]+v[m+1])/2)}'; }

check "$jdk17" auto jdk17 || fail=1
check "$jdk25" auto jdk25 || fail=1
check "$jdk25" aot jdk25-aot || fail=1
exit $fail

#!/bin/sh
# Runs every fuzzer for a bounded time on a scratch copy of its seed corpus,
# several at once (FUZZ_JOBS, default half the processors); fails when any
# of them made a finding (the crashing input is kept in the build dir).
set -e
bin=$1
seconds=${2:-60}
jobs=${FUZZ_JOBS:-$(( $(nproc) / 2 ))}
[ "$jobs" -ge 1 ] || jobs=1
cd "$(dirname "$0")/.."

run_one() {
    fuzzer=$1
    name=$(basename "$fuzzer" _fuzz)
    work="$bin/work-$name"
    rm -rf "$work" && mkdir -p "$work/corpus"
    cp tests/fuzz/corpus/"$name"/* "$work/corpus/" 2>/dev/null || true
    if "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 \
            -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1; then
        echo ok >"$work/status"
    else
        echo finding >"$work/status"
    fi
}

running=0
for fuzzer in "$bin"/*_fuzz; do
    run_one "$fuzzer" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then wait; running=0; fi
done
wait

status=0
for fuzzer in "$bin"/*_fuzz; do
    name=$(basename "$fuzzer" _fuzz)
    work="$bin/work-$name"
    echo "== $name ($seconds s)"
    if [ "$(cat "$work/status" 2>/dev/null)" != ok ]; then
        echo "finding in $name:"; tail -30 "$work/log"; status=1
    else
        grep -E '^Done|#[0-9]+.*DONE' "$work/log" | tail -1
    fi
done
exit $status

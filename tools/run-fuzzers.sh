#!/bin/sh
# Runs every fuzzer for a bounded time on a scratch copy of its seed corpus;
# fails on the first finding (the crashing input is kept in the build dir).
set -e
bin=$1
seconds=${2:-60}
cd "$(dirname "$0")/.."
status=0
for fuzzer in "$bin"/*_fuzz; do
    name=$(basename "$fuzzer" _fuzz)
    work="$bin/work-$name"
    rm -rf "$work" && mkdir -p "$work/corpus"
    cp tests/fuzz/corpus/"$name"/* "$work/corpus/" 2>/dev/null || true
    echo "== $name ($seconds s)"
    if ! "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 \
            -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1; then
        echo "finding in $name:"; tail -30 "$work/log"; status=1
    else
        grep -E '^Done|#[0-9]+.*DONE' "$work/log" | tail -1
    fi
done
exit $status

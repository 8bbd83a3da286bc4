#!/bin/sh
# Copies the built test runtimes (stand-in Java homes) into dist.
set -e
bin=$1
out=$2
mkdir -p "$out"
for f in "$bin"/testruntime-*; do
    [ -e "$f" ] && cp -r "$f" "$out/"
done
exit 0

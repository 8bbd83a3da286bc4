#!/bin/sh
# Copies the built test runtimes (stand-in Java homes) into dist.
set -e
bin=$1
out=$2
mkdir -p "$out"
for f in "$bin"/testruntime-*; do
    case "$f" in */testruntime-java.exe) continue ;; esac
    [ -e "$f" ] && cp -r "$f" "$out/"
done
# One stand-in serves as both launchers of the Java home.
if [ -e "$bin/testruntime-java.exe" ]; then
    mkdir -p "$out/bin"
    cp "$bin/testruntime-java.exe" "$out/bin/java.exe"
    cp "$bin/testruntime-java.exe" "$out/bin/javaw.exe"
fi
# The test JVM in the first VM type folder a 64-bit runtime usually has.
if [ -e "$bin/testruntime-jvm.dll" ]; then
    mkdir -p "$out/bin/server"
    cp "$bin/testruntime-jvm.dll" "$out/bin/server/jvm.dll"
fi
exit 0

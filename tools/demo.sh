#!/bin/sh
# The main job: build the example application, pack it into hello.exe, lay
# out an installation with a Java runtime beside it, start it under Wine with
# its diagnostic log on, and print what the launcher did. The runtime is the
# test runtime, so the "JVM" is the test double: its transcript shows the
# options the JVM was created with and the arguments main received.
# WINDOWS_JAVA_HOME=<Java home for 64-bit Windows> (an unzipped JDK or JRE, 8
# or later) becomes jre\ instead, and the example really runs under Wine.
set -e
cd "$(dirname "$0")/.."
example=examples/hello
out=build/demo
app=$out/hello
jdk=${PLUMA_JDK_HOME:-/usr/lib/jvm/java-17-openjdk-amd64}

for f in dist/plmpack dist/launcher.exe dist/runtime/twlruntime.jar dist/testruntime/bin/server/jvm.dll; do
    [ -e "$f" ] || { echo "demo: $f is missing; run make dist first" >&2; exit 1; }
done
windows_java=${WINDOWS_JAVA_HOME:-}
if [ -n "$windows_java" ] && [ ! -f "$windows_java/bin/java.exe" ]; then
    echo "demo: WINDOWS_JAVA_HOME=$windows_java has no bin/java.exe; it must be a Java home for 64-bit Windows" >&2
    exit 1
fi
rm -rf "$out"
mkdir -p "$out/classes" "$app" "$out/tmp"

echo "== compiling $example (javac --release 8)"
# --release 8 warns that it is obsolete on this JDK; the warning is noise here.
"$jdk/bin/javac" --release 8 -Xlint:-options -encoding UTF-8 -cp dist/runtime/twlruntime.jar \
    -d "$out/classes" $(find "$example/src" -name '*.java')
"$jdk/bin/jar" --create --file "$app/hello.jar" -C "$out/classes" .

echo "== packing $app/hello.exe"
# The stub (launcher.exe, for a GUI application) and the product runtime
# that goes inside hello.exe come from dist/, beside the packer.
dist/plmpack build "$example/hello.toml" -o "$app/hello.exe"
dist/plmpack verify "$app/hello.exe"

# The installation: what a user copies to a Windows machine, with the test
# runtime standing in for a JRE in jre\ beside the executable.
cp "$example/hello.vmoptions" "$example/site.vmoptions" "$app/"
if [ -n "$windows_java" ]; then
    cp -r "$windows_java/." "$app/jre"
else
    cp -r dist/testruntime "$app/jre"
    rm -f "$app/jre/bin/server/testjvm-transcript.txt"
fi

. tools/wine-env.sh
# A prefix of the demo's own: stopping its server cannot disturb a test run.
PLUMA_WINEPREFIX=${PLUMA_DEMO_WINEPREFIX:-$PWD/build/demo-wineprefix}
export WINEPREFIX="$PLUMA_WINEPREFIX"
PLUMA_NO_XVFB=1 wine_env_start
trap wine_env_stop EXIT

winpath() { echo "Z:$(cd "$(dirname "$1")" && pwd)/$(basename "$1")" | tr / '\\'; }
# Wine sets TMP and TEMP itself, so a batch file sets them on the Windows side:
# the launcher's temporary root (and so its log) is then a folder of our own.
# The batch file also keeps the quoting of the arguments as written.
# On a real runtime the single-instance example would wait for a later
# start; "quit" among its arguments ends it after its greeting.
arguments='one "two words"'
[ -n "$windows_java" ] && arguments="$arguments quit"
printf '@set TMP=%s\r\n@set TEMP=%s\r\n@"%s" %s\r\n@exit /b %%ERRORLEVEL%%\r\n' \
    "$(winpath "$out/tmp")" "$(winpath "$out/tmp")" "$(winpath "$app/hello.exe")" "$arguments" >"$out/run.cmd"
echo "== running hello.exe $arguments (TARNWHEEL_LOG=yes)"
set +e
TARNWHEEL_LOG=yes wine cmd /c "$(winpath "$out/run.cmd")" </dev/null
rc=$?
set -e
echo "== hello.exe ended with exit code $rc"

if [ -n "$windows_java" ]; then
    # The application printed for itself; the log tells what the launcher did.
    cat "$out"/tmp/twl_nlog_*.log
    [ "$rc" -eq 0 ] || { echo "demo: the launch failed (see above)" >&2; exit 1; }
    exit 0
fi
status=0
python3 tools/demo_summary.py "$app/jre/bin/server/testjvm-transcript.txt" "$out"/tmp/twl_nlog_*.log || status=$?
[ "$rc" -eq 0 ] && [ "$status" -eq 0 ] || { echo "demo: the launch failed (see above)" >&2; exit 1; }

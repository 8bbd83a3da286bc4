#!/bin/sh
# The main job: pack the example configuration into an executable and start
# it under Wine with its diagnostic log on, then print the log.
set -e
cd "$(dirname "$0")/.."
out=build/demo
rm -rf "$out"
mkdir -p "$out/tmp"
dist/plmpack build examples/demo/demo.toml --stub dist/launcher.exe -o "$out/demo.exe"
echo "== packed $out/demo.exe; its data block:"
dist/plmpack dump "$out/demo.exe" | sed -n '1,40p'
. tools/wine-env.sh
PLUMA_NO_XVFB=1 wine_env_start
trap wine_env_stop EXIT
# The launcher's temporary root (and so its log) in a folder of our own.
win_tmp='Z:'"$(echo "$PWD/$out/tmp" | tr / '\\')"
echo "== running demo.exe"
set +e
TARNWHEEL_LOG=yes wine cmd /c "set TMP=$win_tmp&& set TEMP=$win_tmp&& $(echo "Z:$PWD/$out/demo.exe" | tr / '\\')"
rc=$?
set -e
echo "== exit code $rc; diagnostic log:"
for log in "$out"/tmp/twl_nlog_*.log; do
    [ -e "$log" ] && sed 's/\r$//' "$log"
done
exit 0

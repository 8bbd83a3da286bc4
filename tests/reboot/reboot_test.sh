#!/bin/sh
# The reboot request runs in a Wine prefix of its own, so that whatever the
# emulator does for a reboot cannot touch the other tests.
# Usage: reboot_test.sh LAUNCHER_STUB
set -u
stub=$1
work=$(mktemp -d)
trap 'WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
cp -a "$WINEPREFIX" "$work/prefix"
export WINEPREFIX="$work/prefix"
# No display: an error dialog fails at once instead of waiting for a click.
unset DISPLAY
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1
cp "$stub" "$work/app.exe"
temp="$WINEPREFIX/drive_c/users/$(id -un)/Temp"
rm -f "$temp"/twl_nlog_*.log
fail=0

# The whole raw command line must be the request: nothing is read, nothing logged.
TARNWHEEL_LOG=yes wine "$work/app.exe" __twl_reboot >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" -eq 0 ] || { echo "reboot request: exit code $rc, expected 0"; fail=1; }
[ -s "$work/err" ] && { echo "reboot request wrote to stderr:"; cat "$work/err"; fail=1; }
ls "$temp"/twl_nlog_*.log >/dev/null 2>&1 && { echo "reboot request wrote a log"; fail=1; }

# With anything behind it, it is an ordinary argument: the stub without a block fails.
TARNWHEEL_LOG=yes wine "$work/app.exe" -q_twl_internal __twl_reboot >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" -eq 1 ] || { echo "ordinary argument: exit code $rc, expected 1"; fail=1; }
wine "$work/app.exe" __twl_reboot x >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" -eq 1 ] || { echo "__twl_reboot x: exit code $rc, expected 1"; fail=1; }
exit $fail

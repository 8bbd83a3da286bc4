#!/bin/sh
# The release archives' modes do not follow the builder's umask: written
# under umask 000, both hold folders and executables as 755, every other
# file as 644, and the tar archive names owner and group 0.
# Usage: release_modes_test.sh SOURCE_DIR (after make dist)
set -u
source=$1
fail=0
bad() { echo "FAIL: $*"; fail=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(umask 000 && sh "$source/tools/release.sh" "$work/out" >/dev/null) || { echo "FAIL: release.sh"; exit 1; }
version=$(cat "$source/VERSION")

# Expected mode of each member: folders and the four executables 755, the rest 644.
expected() {
    case $1 in
    */) echo 755 ;;
    */plmpack | */plmpack.exe | */launcher.exe | */launcherc.exe) echo 755 ;;
    *) echo 644 ;;
    esac
}
python3 - "$work/out/pluma-$version-linux-x64.tar.gz" "$work/out/pluma-$version-windows-x64.zip" >"$work/modes.txt" <<'PY' ||
import sys, tarfile, zipfile
with tarfile.open(sys.argv[1]) as t:
    for m in t.getmembers():
        print("tar", m.name + ("/" if m.isdir() else ""), "%o" % m.mode, m.uid, m.gid)
with zipfile.ZipFile(sys.argv[2]) as z:
    for i in z.infolist():
        print("zip", i.filename, "%o" % ((i.external_attr >> 16) & 0o7777), 0, 0)
PY
    bad "cannot read the archives"
members=0
while read -r kind name mode uid gid; do
    members=$((members + 1))
    want=$(expected "$name")
    [ "$mode" = "$want" ] || bad "$kind $name has mode $mode, not $want"
    [ "$uid:$gid" = "0:0" ] || bad "$kind $name belongs to $uid:$gid, not 0:0"
done <"$work/modes.txt"
grep -q "^tar pluma-$version/plmpack 755 " "$work/modes.txt" || bad "the tar archive has no executable plmpack"
grep -q "^zip pluma-$version/plmpack.exe 755 " "$work/modes.txt" || bad "the zip archive has no plmpack.exe"
[ "$members" -gt 10 ] || bad "only $members members in the archives"
for archive in "$work"/out/pluma-*; do
    [ "$(stat -c %a "$archive")" = 644 ] || bad "$archive has mode $(stat -c %a "$archive")"
done
[ "$fail" -eq 0 ] && echo "ok: fixed modes under umask 000"
exit $fail

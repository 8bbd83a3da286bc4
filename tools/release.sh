#!/bin/sh
# Writes the release archives from dist/ (make dist first):
#   dist/release/pluma-VERSION-windows-x64.zip    plmpack.exe
#   dist/release/pluma-VERSION-linux-x64.tar.gz   plmpack
# each with both stubs, runtime/, the README, the packer's documentation and
# schema, examples/hello/ and the jars and POMs of the Maven and Gradle
# plugins, of the packing core they use and the Gradle plugin's marker, below one
# folder pluma-VERSION/. VERSION is the top-level VERSION file.
# Usage: release.sh [OUTPUT_DIR] (default dist/release). The archives hold
# fixed modes whatever the umask: folders and the executables 755, other
# files 644, owner 0.
set -e
cd "$(dirname "$0")/.."
out=${1:-dist/release}
version=$(cat VERSION)
repo=dist/maven-repo/io/pluma
artifacts="pluma-pack-core pluma-maven-plugin pluma-gradle-plugin"
published=""
for a in $artifacts; do published="$published $repo/$a/$version/$a-$version.jar $repo/$a/$version/$a-$version.pom"; done
published="$published $repo/exe/io.pluma.exe.gradle.plugin/$version/io.pluma.exe.gradle.plugin-$version.pom"
for f in dist/plmpack dist/plmpack.exe dist/launcher.exe dist/launcherc.exe dist/runtime/twlruntime.jar \
         dist/runtime/twlinst.dll $published; do
    [ -e "$f" ] || { echo "release.sh: $f is missing; run make dist first" >&2; exit 1; }
done
stage=$(mktemp -d "${TMPDIR:-/tmp}/pluma-release.XXXXXX")
trap 'rm -rf "$stage"' EXIT
rm -rf "$out"
mkdir -p "$out"

# One tree per system; only the packer differs.
for system in windows-x64 linux-x64; do
    top=$stage/$system/pluma-$version
    mkdir -p "$top/docs" "$top/examples" "$top/maven" "$top/runtime"
    cp dist/launcher.exe dist/launcherc.exe "$top/"
    cp dist/runtime/twlruntime.jar dist/runtime/twlinst.dll "$top/runtime/"
    cp README.md "$top/"
    cp docs/packer.md docs/plmpack.schema.json docs/maven.md docs/gradle.md docs/signing.md "$top/docs/"
    cp -r examples/hello "$top/examples/"
    cp $published "$top/maven/"
    case $system in
    windows-x64) cp dist/plmpack.exe "$top/" ;;
    linux-x64) strip -o "$top/plmpack" dist/plmpack ;;
    esac
    find "$top" -type d -exec chmod 755 {} +
    find "$top" -type f -exec chmod 644 {} +
    for exe in plmpack plmpack.exe launcher.exe launcherc.exe; do
        [ ! -e "$top/$exe" ] || chmod 755 "$top/$exe"
    done
done

# Archives that list their files in name order, with the time of the
# version's commit, so that two runs on one commit give the same bytes.
stamp=$(git log -1 --format=%ct 2>/dev/null || echo 0)
python3 - "$stage/windows-x64" "pluma-$version" "$out/pluma-$version-windows-x64.zip" "$stamp" <<'PY'
import os, sys, time, zipfile
root, top, out, stamp = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
date = time.gmtime(max(stamp, 315532800))[:6]  # zip dates start in 1980
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for folder, dirs, files in os.walk(os.path.join(root, top)):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(folder, name)
            info = zipfile.ZipInfo(os.path.relpath(path, root).replace(os.sep, "/"), date)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = (0o755 if os.access(path, os.X_OK) else 0o644) << 16
            with open(path, "rb") as f:
                z.writestr(info, f.read())
PY
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$stamp" -C "$stage/linux-x64" \
    -cf - "pluma-$version" | gzip -n -9 >"$out/pluma-$version-linux-x64.tar.gz"
chmod 644 "$out"/pluma-*
ls -l "$out"

#!/bin/sh
# Each release archive on its own: unpacked into an empty folder, its packer
# (plmpack.exe under Wine for the Windows archive) packs examples/hello with
# the stub and runtime it finds beside itself, without --stub; both give the
# same executable. The packer, the Maven and Gradle plugins and the packing
# core they use carry the version of the archive's name.
# Usage: release_test.sh SOURCE_DIR (make release writes SOURCE_DIR/dist/release)
set -u
source=$1
version=$(cat "$source/VERSION")
fail=0
bad() { echo "FAIL: $*"; fail=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
winpath() { printf 'Z:%s\n' "$(printf '%s' "$1" | tr / '\\')"; }

for system in windows-x64 linux-x64; do
    case $system in
    windows-x64) archive=pluma-$version-windows-x64.zip packer=plmpack.exe ;;
    linux-x64) archive=pluma-$version-linux-x64.tar.gz packer=plmpack ;;
    esac
    [ -f "$source/dist/release/$archive" ] || { bad "no $archive in dist/release (make release)"; continue; }
    dir=$work/$system
    mkdir "$dir"
    case $archive in
    *.zip) python3 -m zipfile -e "$source/dist/release/$archive" "$dir" ;;
    *) tar -xzf "$source/dist/release/$archive" -C "$dir" ;;
    esac
    top=$dir/pluma-$version
    for f in "$packer" launcher.exe launcherc.exe runtime/twlruntime.jar README.md docs/packer.md docs/signing.md \
             docs/plmpack.schema.json examples/hello/hello.toml maven/pluma-maven-plugin-$version.jar \
             maven/pluma-maven-plugin-$version.pom maven/pluma-pack-core-$version.jar \
             maven/pluma-pack-core-$version.pom maven/pluma-gradle-plugin-$version.jar \
             maven/pluma-gradle-plugin-$version.pom maven/io.pluma.exe.gradle.plugin-$version.pom docs/gradle.md; do
        [ -f "$top/$f" ] || bad "$archive lacks pluma-$version/$f"
    done
    run() {  # the archive's packer, with its arguments
        case $packer in
        *.exe) wine "$(winpath "$top/$packer")" "$@" ;;
        *) "$top/$packer" "$@" ;;
        esac
    }
    printed=$(run --version | tr -d '\r')
    [ "$printed" = "plmpack $version" ] || bad "$archive: $packer --version prints '$printed', not 'plmpack $version'"
    for artifact in pluma-maven-plugin pluma-pack-core pluma-gradle-plugin; do
        carried=$(python3 -c 'import sys, zipfile
print(zipfile.ZipFile(sys.argv[1]).read("META-INF/maven/io.pluma/" + sys.argv[2] + "/pom.properties").decode())' \
            "$top/maven/$artifact-$version.jar" "$artifact" | grep '^version=')
        [ "$carried" = "version=$version" ] || bad "$archive: the $artifact jar says $carried"
        grep -q "<version>$version</version>" "$top/maven/$artifact-$version.pom" ||
            bad "$archive: the $artifact POM does not name version $version"
        ! grep -q 'revision}' "$top/maven/$artifact-$version.pom" ||
            bad "$archive: the $artifact POM still names \${revision}"
    done

    # chmod: zip files carry no permissions for every unpacker.
    chmod +x "$top/$packer"
    (cd "$top/examples/hello" && run build hello.toml -o hello.exe) || { bad "$archive: build of examples/hello"; continue; }
    (cd "$top/examples/hello" && run verify hello.exe) || bad "$archive: verify"
    dump=$(cd "$top/examples/hello" && run dump hello.exe | tr -d '\r')
    for line in 'name = "Hello"' 'main_class = "com.example.hello.Hello"' 'name = "twlruntime.jar"'; do
        printf '%s\n' "$dump" | grep -qxF "$line" || bad "$archive: the dump of hello.exe lacks: $line"
    done
    # The product runtime beside the packer went inside.
    size=$(stat -c %s "$top/runtime/twlruntime.jar")
    printf '%s\n' "$dump" | grep -qxF "#   twlruntime.jar: $size bytes" ||
        bad "$archive: hello.exe does not carry the archive's runtime/twlruntime.jar ($size bytes)"
done
if [ -f "$work/windows-x64/pluma-$version/examples/hello/hello.exe" ] &&
   [ -f "$work/linux-x64/pluma-$version/examples/hello/hello.exe" ]; then
    cmp "$work/windows-x64/pluma-$version/examples/hello/hello.exe" \
        "$work/linux-x64/pluma-$version/examples/hello/hello.exe" ||
        bad "the two archives' packers wrote different executables"
fi
[ "$fail" -eq 0 ] && echo "ok: both archives pack examples/hello on their own"
exit $fail

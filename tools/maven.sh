#!/bin/sh
# Builds the Maven plugin (maven-plugin/) offline with Debian's Maven: every
# artifact comes from /usr/share/maven-repo, the local repository is a folder
# of the build. The plugin jar carries the packer, both stubs and the
# product runtime from dist/ (make dist first).
#
#   tools/maven.sh OUT dist   the plugin jar, written into dist/maven-repo/
#   tools/maven.sh OUT test   unit tests and the integration tests of maven-plugin/src/it
# OUT is the Maven build's folder (build/maven).
set -e
out=$1 mode=$2
cd "$(dirname "$0")/.."
version=$(cat VERSION)
mkdir -p "$out"
out=$(cd "$out" && pwd)

for f in dist/plmpack dist/plmpack.exe dist/launcher.exe dist/launcherc.exe dist/runtime/twlruntime.jar; do
    [ -e "$f" ] || { echo "maven.sh: $f is missing; run make dist first" >&2; exit 1; }
done
cat >"$out/settings.xml" <<SETTINGS
<settings>
  <localRepository>$out/m2</localRepository>
  <offline>true</offline>
  <profiles><profile><id>debian-repo</id>
    <repositories><repository><id>central</id><url>file:///usr/share/maven-repo</url>
      <releases><checksumPolicy>ignore</checksumPolicy></releases><snapshots><enabled>false</enabled></snapshots></repository></repositories>
    <pluginRepositories><pluginRepository><id>central</id><url>file:///usr/share/maven-repo</url>
      <releases><checksumPolicy>ignore</checksumPolicy></releases><snapshots><enabled>false</enabled></snapshots></pluginRepository></pluginRepositories>
  </profile></profiles>
  <activeProfiles><activeProfile>debian-repo</activeProfile></activeProfiles>
</settings>
SETTINGS

# What the plugin jar carries, laid out as it extracts it (the Linux packer
# without its debug information).
bundle=$out/bundle
rm -rf "$bundle"
mkdir -p "$bundle/linux-x64" "$bundle/windows-x64" "$bundle/runtime"
strip -o "$bundle/linux-x64/plmpack" dist/plmpack
cp dist/plmpack.exe "$bundle/windows-x64/"
cp dist/launcher.exe dist/launcherc.exe "$bundle/"
cp dist/runtime/twlruntime.jar "$bundle/runtime/"

mvn_run() {
    mvn -B -q -o -Dstyle.color=never -s "$out/settings.xml" -Daether.offline.protocols=file -Drevision="$version" \
        -Dpluma.bundle="$bundle" -Dpluma.buildDirectory="$out/target" -f maven-plugin/pom.xml "$@"
}
case $mode in
dist)
    mvn_run package -DskipTests -Dinvoker.skip=true
    tools/maven-repo.sh "$out/target/pluma-maven-plugin-$version.jar" maven-plugin/pom.xml "$version" dist/maven-repo
    ;;
test)
    mvn_run verify
    ;;
*)
    echo "usage: tools/maven.sh BUILD dist|test" >&2
    exit 2
    ;;
esac

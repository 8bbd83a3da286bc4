#!/bin/sh
# Builds the packing core (pack-core/) and the Maven plugin (maven-plugin/)
# offline with Debian's Maven: every artifact comes from /usr/share/maven-repo,
# the local repository is a folder of the build. The core's jar carries the
# packer, both stubs and the product runtime from dist/ (make dist first).
#
#   tools/maven.sh OUT dist   both jars, written into dist/maven-repo/
#   tools/maven.sh OUT test   the core's unit tests and the integration tests of maven-plugin/src/it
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

# What the core's jar carries, laid out as it extracts it (the Linux packer
# without its debug information).
bundle=$out/bundle
rm -rf "$bundle"
mkdir -p "$bundle/linux-x64" "$bundle/windows-x64" "$bundle/runtime"
strip -o "$bundle/linux-x64/plmpack" dist/plmpack
cp dist/plmpack.exe "$bundle/windows-x64/"
cp dist/launcher.exe dist/launcherc.exe "$bundle/"
cp dist/runtime/twlruntime.jar "$bundle/runtime/"

# MODULE TARGET GOALS...: the core is installed into the build's local
# repository first, where the plugin's build finds it.
mvn_run() {
    module=$1 target=$2
    shift 2
    mvn -B -q -o -Dstyle.color=never -s "$out/settings.xml" -Daether.offline.protocols=file -Drevision="$version" \
        -Dpluma.bundle="$bundle" -Dpluma.buildDirectory="$out/$target" -f "$module/pom.xml" "$@"
}
case $mode in
dist)
    mvn_run pack-core core install -DskipTests
    mvn_run maven-plugin target package -DskipTests -Dinvoker.skip=true
    rm -rf dist/maven-repo
    tools/maven-repo.sh "$out/core/pluma-pack-core-$version.jar" pack-core/pom.xml "$version" dist/maven-repo
    tools/maven-repo.sh "$out/target/pluma-maven-plugin-$version.jar" maven-plugin/pom.xml "$version" dist/maven-repo
    ;;
test)
    mvn_run pack-core core install
    mvn_run maven-plugin target verify
    ;;
*)
    echo "usage: tools/maven.sh BUILD dist|test" >&2
    exit 2
    ;;
esac

#!/bin/sh
# Builds the Gradle plugin (gradle-plugin/) with javac against the Gradle API
# of Debian's Gradle (in the subset that later Gradle versions keep; Java 8
# bytecode) and writes it into dist/maven-repo/ beside the packing core it
# depends on, with the marker artifact that plugins { id 'io.pluma.exe' }
# resolves. Run after tools/maven.sh dist, which writes the core.
#
#   tools/gradle-plugin.sh OUT   OUT is the plugin's build folder (build/gradle-plugin)
set -e
out=$1
cd "$(dirname "$0")/.."
version=$(cat VERSION)
gradle_lib=/usr/share/gradle/lib
core=dist/maven-repo/io/pluma/pluma-pack-core/$version/pluma-pack-core-$version.jar
[ -f "$core" ] || { echo "gradle-plugin.sh: $core is missing; run tools/maven.sh first" >&2; exit 1; }
[ -d "$gradle_lib" ] || { echo "gradle-plugin.sh: no Gradle in /usr/share/gradle (tools/install-deps.sh installs it)" >&2; exit 1; }
classpath=$(ls "$gradle_lib"/*.jar "$gradle_lib"/plugins/*.jar /usr/share/java/groovy-all.jar /usr/share/java/slf4j-api.jar | tr '\n' :)$core

rm -rf "$out"
classes=$out/classes
meta=$classes/META-INF/maven/io.pluma/pluma-gradle-plugin
mkdir -p "$meta"
javac --release 8 -Xlint:all,-options,-processing -Werror -encoding UTF-8 -d "$classes" -cp "$classpath" \
    $(find gradle-plugin/src/main/java -name '*.java' | sort)
cp -r gradle-plugin/src/main/resources/. "$classes/"
sed "s|\${revision}|$version|g" gradle-plugin/pom.xml >"$meta/pom.xml"
printf 'groupId=io.pluma\nartifactId=pluma-gradle-plugin\nversion=%s\n' "$version" >"$meta/pom.properties"
jar --create --file "$out/pluma-gradle-plugin-$version.jar" -C "$classes" .
tools/maven-repo.sh "$out/pluma-gradle-plugin-$version.jar" gradle-plugin/pom.xml "$version" dist/maven-repo
tools/maven-repo.sh - gradle-plugin/marker.pom "$version" dist/maven-repo

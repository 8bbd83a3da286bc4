#!/bin/sh
# Writes the Maven plugin into a Maven repository in the standard layout, as
# a deployment would: the jar, its POM (with the version written in), the
# metadata that lists the version and maps the goal prefix "pluma" to the
# plugin, and a SHA-1 file beside each. A user names the folder as a
# <pluginRepository> with a file: address.
#
#   tools/maven-repo.sh PLUGIN.jar pom.xml VERSION REPOSITORY
set -e
jar=$1 pom=$2 version=$3 repo=$4
group=io.pluma artifact=pluma-maven-plugin
grep -q '<version>${revision}</version>' "$pom" || { echo "maven-repo.sh: $pom has no <version>\${revision}</version>" >&2; exit 1; }
rm -rf "$repo"
dir=$repo/$(echo "$group" | tr . /)/$artifact/$version
mkdir -p "$dir"
cp "$jar" "$dir/$artifact-$version.jar"
sed "s|<version>\${revision}</version>|<version>$version</version>|" "$pom" >"$dir/$artifact-$version.pom"
stamp=$(date -u +%Y%m%d%H%M%S)
cat >"$dir/../maven-metadata.xml" <<META
<?xml version="1.0" encoding="UTF-8"?>
<metadata>
  <groupId>$group</groupId>
  <artifactId>$artifact</artifactId>
  <versioning>
    <latest>$version</latest>
    <release>$version</release>
    <versions>
      <version>$version</version>
    </versions>
    <lastUpdated>$stamp</lastUpdated>
  </versioning>
</metadata>
META
cat >"$dir/../../maven-metadata.xml" <<META
<?xml version="1.0" encoding="UTF-8"?>
<metadata>
  <plugins>
    <plugin>
      <name>pluma Maven plugin</name>
      <prefix>pluma</prefix>
      <artifactId>$artifact</artifactId>
    </plugin>
  </plugins>
</metadata>
META
for f in "$dir/$artifact-$version.jar" "$dir/$artifact-$version.pom" "$dir/../maven-metadata.xml" \
         "$dir/../../maven-metadata.xml"; do
    sha1sum "$f" | cut -d' ' -f1 | tr -d '\n' >"$f.sha1"
done
echo "$repo: $group:$artifact:$version"

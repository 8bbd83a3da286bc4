#!/bin/sh
# Writes one artifact into a Maven repository in the standard layout, as a
# deployment would: the jar, its POM (with the version written in), the
# metadata that lists the version, and a SHA-1 file beside each; for the
# Maven plugin also the group's metadata that maps the goal prefix "pluma" to
# it. A user names the folder as a repository with a file: address.
#
#   tools/maven-repo.sh ARTIFACT.jar pom.xml VERSION REPOSITORY
#   tools/maven-repo.sh - pom.xml VERSION REPOSITORY    an artifact that is only a POM
set -e
jar=$1 pom=$2 version=$3 repo=$4
# The project's own coordinates: the first ones at the top level of the POM.
group=$(sed -n 's|^  <groupId>\(.*\)</groupId>$|\1|p' "$pom" | head -n 1)
artifact=$(sed -n 's|^  <artifactId>\(.*\)</artifactId>$|\1|p' "$pom" | head -n 1)
[ -n "$group" ] && [ -n "$artifact" ] || { echo "maven-repo.sh: $pom names no groupId or artifactId" >&2; exit 1; }
grep -q '<version>${revision}</version>' "$pom" || { echo "maven-repo.sh: $pom has no <version>\${revision}</version>" >&2; exit 1; }
dir=$repo/$(echo "$group" | tr . /)/$artifact/$version
mkdir -p "$dir"
sums="$dir/$artifact-$version.pom $dir/../maven-metadata.xml"
if [ "$jar" != - ]; then
    cp "$jar" "$dir/$artifact-$version.jar"
    sums="$sums $dir/$artifact-$version.jar"
fi
# Every ${revision} (the artifact's and that of a dependency of this project).
sed "s|\${revision}|$version|g" "$pom" >"$dir/$artifact-$version.pom"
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
if [ "$artifact" = pluma-maven-plugin ]; then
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
    sums="$sums $dir/../../maven-metadata.xml"
fi
for f in $sums; do
    sha1sum "$f" | cut -d' ' -f1 | tr -d '\n' >"$f.sha1"
done
echo "$repo: $group:$artifact:$version"

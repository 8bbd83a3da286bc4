#!/bin/sh
# A user's project packed with the plugin from dist/maven-repo, named as a
# plugin repository the way the README's "Install" section says, then
# started under Wine with the test runtime as jre\ beside it: the test JVM's
# transcript shows main called with lib/'s jars on the class path.
# Usage: launch_test.sh SOURCE_DIR BIN_DIR
#   BIN_DIR holds the test runtime (testruntime-java.exe, testruntime-jvm.dll).
set -u
source=$1 bin=$2
fail=0
bad() { echo "FAIL: $*"; fail=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repo=$source/dist/maven-repo
[ -d "$repo/io/pluma" ] || { echo "FAIL: no plugin in $repo (make dist writes it)"; exit 1; }
version=$(cat "$source/VERSION")

cp -r "$source/maven-plugin/src/it/console-app" "$work/app"
sed -i "s/@project.version@/$version/" "$work/app/pom.xml"
cat >"$work/settings.xml" <<SETTINGS
<settings>
  <localRepository>$work/m2</localRepository>
  <offline>true</offline>
  <profiles><profile><id>offline</id>
    <repositories><repository><id>central</id><url>file:///usr/share/maven-repo</url>
      <releases><checksumPolicy>ignore</checksumPolicy></releases><snapshots><enabled>false</enabled></snapshots></repository></repositories>
    <pluginRepositories>
      <pluginRepository><id>central</id><url>file:///usr/share/maven-repo</url>
        <releases><checksumPolicy>ignore</checksumPolicy></releases><snapshots><enabled>false</enabled></snapshots></pluginRepository>
      <pluginRepository><id>pluma</id><url>file://$repo</url></pluginRepository>
    </pluginRepositories>
  </profile></profiles>
  <activeProfiles><activeProfile>offline</activeProfile></activeProfiles>
</settings>
SETTINGS
(cd "$work/app" && mvn -B -q -o -Dstyle.color=never -s "$work/settings.xml" -Daether.offline.protocols=file package) \
    >"$work/maven.log" 2>&1 || { cat "$work/maven.log"; echo "FAIL: mvn package"; exit 1; }

app=$work/app/target/console-app
mkdir -p "$app/jre/bin/server"
cp "$bin/testruntime-java.exe" "$app/jre/bin/java.exe"
cp "$bin/testruntime-java.exe" "$app/jre/bin/javaw.exe"
cp "$bin/testruntime-jvm.dll" "$app/jre/bin/server/jvm.dll"

winpath() { printf 'Z:%s\n' "$(printf '%s' "$1" | tr / '\\')"; }
(cd "$app" && wine "$(winpath "$app/console-app.exe")" one "two words") </dev/null >"$work/out.txt" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { cat "$work/out.txt"; bad "console-app.exe ended with exit code $rc"; }
transcript=$app/jre/bin/server/testjvm-transcript.txt
[ -f "$transcript" ] || { echo "FAIL: the launcher created no JVM (no transcript)"; exit 1; }
cat "$transcript"

# The class path option names both jars of lib/, in dependency order, after
# the product runtime (the transcript doubles each backslash).
lib=$(winpath "$app" | sed 's/\\/\\\\/g')'\\lib/'
grep -F "option \"-Djava.class.path=" "$transcript" | grep -qF \
    "twlruntime.jar;${lib}console-app-1.2.3-SNAPSHOT.jar;${lib}commons-lang3-3.12.0.jar\"" ||
    bad "the class path does not hold lib's jars in dependency order"
# main of the launcher class, with the application's main class and arguments.
grep -E '^main call CallStaticVoidMethod[AV]? ' "$transcript" | grep -F '"main"' |
    grep -F '"com.example.app.Main"' | grep -qF '"one" "two words" ]' ||
    bad "main was not called with com.example.app.Main and the arguments"
[ "$fail" -eq 0 ] && echo "ok: console-app.exe ran main with lib's jars on the class path"
exit $fail

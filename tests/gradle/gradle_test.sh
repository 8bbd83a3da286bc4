#!/bin/sh
# A user's Gradle project packed with the plugin from dist/maven-repo, applied
# the way docs/gradle.md says, offline with its own GRADLE_USER_HOME:
#   - assemble does not run plumaExe;
#   - plumaExe writes build/pluma/console-app.exe with lib/ in Gradle's order,
#     and the executable, started under Wine with the test runtime as jre\
#     beside it, calls main with lib/'s jars on the class path;
#   - a second run with nothing changed is up to date;
#   - configFile with embedJars carries the jars inside in Gradle's order and
#     removes the lib/ of the earlier runs;
#   - applied through plugins { id } (the marker artifact), a setting of the
#     service block that the packer refuses fails the build with the packer's
#     message, the line and the setting that wrote it;
#   - a misspelt setting names the one it most likely meant;
#   - sign { } signs with a PKCS#12 file (a signing tool verifies it); its
#     password variable unset fails the build, or with -Ppluma.sign.skip=true
#     builds unsigned with a warning, and a later run with the variable set
#     is not up to date but signs.
# Usage: gradle_test.sh SOURCE_DIR BIN_DIR
#   BIN_DIR holds the test runtime (testruntime-java.exe, testruntime-jvm.dll).
set -u
source=$1 bin=$2
fail=0
bad() { echo "FAIL: $*"; fail=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repo=$source/dist/maven-repo
[ -d "$repo/io/pluma/pluma-gradle-plugin" ] || { echo "FAIL: no Gradle plugin in $repo (make dist writes it)"; exit 1; }
version=$(cat "$source/VERSION")
export GRADLE_USER_HOME="$work/gradle-home"
export GRADLE_OPTS="-Dorg.gradle.native=false"
gradle_run() {  # DIR TASK...: the build's output in $work/gradle.log
    dir=$1
    shift
    (cd "$dir" && gradle --offline --no-daemon --console=plain --stacktrace "$@") </dev/null >"$work/gradle.log" 2>&1
}
project() {  # NAME: a copy of the sample project with the repository and version filled in
    cp -r "$source/tests/gradle/console-app" "$work/$1"
    sed -i "s|@REPOSITORY@|$repo|; s|@VERSION@|$version|" "$work/$1/build.gradle"
}

# assemble leaves it out; plumaExe packs, and the executable starts.
project app
gradle_run "$work/app" assemble || { cat "$work/gradle.log"; echo "FAIL: gradle assemble"; exit 1; }
[ -e "$work/app/build/pluma" ] && bad "assemble ran plumaExe"
gradle_run "$work/app" plumaExe || { cat "$work/gradle.log"; echo "FAIL: gradle plumaExe"; exit 1; }
app=$work/app/build/pluma
[ -f "$app/console-app.exe" ] || { cat "$work/gradle.log"; echo "FAIL: no build/pluma/console-app.exe"; exit 1; }
listed=$(cd "$app/lib" && ls | tr '\n' ' ')
[ "$listed" = "commons-lang3-3.12.0.jar console-app-1.2.3.jar " ] || bad "lib/ holds: $listed"
dump=$("$source/dist/plmpack" dump "$app/console-app.exe")
for line in 'kind = "console"' 'main_class = "com.example.app.Main"' 'name = "console-app"'; do
    printf '%s\n' "$dump" | grep -qxF "$line" || bad "the dump of console-app.exe lacks: $line"
done
# The version block from project.version and project.description.
printf '%s\n' "$dump" | grep -F 'RT_VERSION' |
    grep -qF 'file 1.2.3.0, product 1.2.3.0, FileDescription "The console sample", FileVersion "1.2.3"' ||
    { printf '%s\n' "$dump"; bad "the version block is not the project's"; }
mkdir -p "$app/jre/bin/server"
cp "$bin/testruntime-java.exe" "$app/jre/bin/java.exe"
cp "$bin/testruntime-jvm.dll" "$app/jre/bin/server/jvm.dll"
winpath() { printf 'Z:%s\n' "$(printf '%s' "$1" | tr / '\\')"; }
(cd "$app" && wine "$(winpath "$app/console-app.exe")" one "two words") </dev/null >"$work/out.txt" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { cat "$work/out.txt"; bad "console-app.exe ended with exit code $rc"; }
transcript=$app/jre/bin/server/testjvm-transcript.txt
if [ -f "$transcript" ]; then
    # The project's jar first, then the runtime class path in Gradle's order
    # (the transcript doubles each backslash).
    lib=$(winpath "$app" | sed 's/\\/\\\\/g')'\\lib/'
    grep -F "option \"-Djava.class.path=" "$transcript" | grep -qF \
        "twlruntime.jar;${lib}console-app-1.2.3.jar;${lib}commons-lang3-3.12.0.jar\"" ||
        { cat "$transcript"; bad "the class path does not hold the project's jar, then its dependency"; }
    grep -E '^main call CallStaticVoidMethod[AV]? ' "$transcript" | grep -F '"main"' |
        grep -F '"com.example.app.Main"' | grep -qF '"one" "two words" ]' ||
        bad "main was not called with com.example.app.Main and the arguments"
else
    bad "the launcher created no JVM (no transcript)"
fi
rm -rf "$app/jre"

# Nothing changed: up to date.
gradle_run "$work/app" plumaExe || { cat "$work/gradle.log"; bad "the second gradle plumaExe failed"; }
grep -qx ':plumaExe UP-TO-DATE' "$work/gradle.log" || { cat "$work/gradle.log"; bad "the second run was not up to date"; }

# The user's own TOML file with embedJars: the jars inside, in Gradle's
# order (the project's jar first, naming the main class), and the lib/ of
# the runs above removed.
cat >"$work/app/app.toml" <<'TOML'
[application]
name = "Configured inside"
kind = "console"
TOML
printf "pluma { configFile = file('app.toml'); embedJars = true }\n" >>"$work/app/build.gradle"
if gradle_run "$work/app" plumaExe; then
    listed=$(cd "$app" && ls | tr '\n' ' ')
    [ "$listed" = "console-app.exe " ] || bad "configFile with embedJars left beside the executable: $listed"
    dump=$("$source/dist/plmpack" dump "$app/console-app.exe")
    for line in 'name = "Configured inside"' 'main_class = "com.example.app.Main"'; do
        printf '%s\n' "$dump" | grep -qxF "$line" || bad "the dump of the configFile build lacks: $line"
    done
    inside=$(printf '%s\n' "$dump" | sed -n 's/^#   \([^ ]*\.jar\): .*/\1/p' | tr '\n' ' ')
    [ "$inside" = "console-app-1.2.3.jar commons-lang3-3.12.0.jar twlruntime.jar " ] ||
        { printf '%s\n' "$dump"; bad "the configFile build carries: $inside"; }
    printf '%s\n' "$dump" | grep -q '^class_path' && bad "the configFile build with embedJars has a class path"
else
    cat "$work/gradle.log"
    bad "configFile with embedJars failed"
fi

# Through the marker artifact; a refused setting inside a block.
project refused
cat >"$work/refused/settings.gradle" <<SETTINGS
pluginManagement { repositories { maven { url 'file://$repo' } } }
rootProject.name = 'console-app'
SETTINGS
python3 - "$work/refused/build.gradle" "$version" <<'PY'
import re, sys
path, version = sys.argv[1], sys.argv[2]
text = open(path).read()
text = re.sub(r"buildscript \{.*?\n\}\napply plugin: 'io.pluma.exe'\n",
              "plugins { id 'io.pluma.exe' version '%s' }\n" % version, text, flags=re.S)
open(path, "w").write(text.replace("kind = 'console'",
                                   "kind = 'service'\n    service { name = 'acmesvc'; stopTimeout = 0 }"))
PY
grep -q "^plugins { id 'io.pluma.exe'" "$work/refused/build.gradle" || bad "the test did not rewrite build.gradle"
if gradle_run "$work/refused" plumaExe; then
    bad "stopTimeout = 0 was packed"
else
    for text in "plmpack refused to pack the application:" "'stop_timeout' in [service] (seconds) must be" \
                ": stop_timeout = 0" "written from pluma { service { stopTimeout } }"; do
        grep -qF "$text" "$work/gradle.log" || { cat "$work/gradle.log"; bad "the refusal lacks: $text"; }
    done
fi

# A misspelt setting.
project misspelt
sed -i "s/kind = 'console'/knd = 'console'/" "$work/misspelt/build.gradle"
if gradle_run "$work/misspelt" plumaExe; then
    bad "pluma { knd } was accepted"
else
    grep -qF "pluma { knd } is not a setting of the pluma plugin; did you mean kind?" "$work/gradle.log" ||
        { cat "$work/gradle.log"; bad "the misspelt setting's message does not name kind"; }
fi
# Signed with sign { }, from a throwaway PKI.
sh "$source/tests/support/make_test_pki.sh" "$work/pki" || bad "the test PKI could not be made"
project signed
cat >>"$work/signed/build.gradle" <<GRADLE
pluma {
    sign {
        pkcs12 = file('$work/pki/cs.p12')
        passwordEnv = 'PLUMA_TEST_SIGN_PASSWORD'
    }
}
GRADLE
signed_exe=$work/signed/build/pluma/console-app.exe
verify_signed() {  # WHAT
    osslsigncode verify -CAfile "$work/pki/ca.crt" -in "$signed_exe" >"$work/verify.out" 2>&1 &&
        grep -q "^Signature verification: ok" "$work/verify.out" || { cat "$work/verify.out"; bad "$1: not signed"; }
}
unset PLUMA_TEST_SIGN_PASSWORD
if gradle_run "$work/signed" plumaExe; then
    bad "sign { } without its password variable built"
else
    grep -qF "the password variable PLUMA_TEST_SIGN_PASSWORD of pluma { sign } is not set: set it, or give -Ppluma.sign.skip=true to build the executable unsigned" \
        "$work/gradle.log" || { cat "$work/gradle.log"; bad "the unset password variable's message"; }
    [ -e "$signed_exe" ] && bad "sign { } without its password variable wrote the executable"
fi
gradle_run "$work/signed" plumaExe -Ppluma.sign.skip=true || { cat "$work/gradle.log"; bad "-Ppluma.sign.skip=true failed"; }
grep -qF "pluma: the executable is NOT signed: the password variable PLUMA_TEST_SIGN_PASSWORD is not set and pluma.sign.skip is true" \
    "$work/gradle.log" || { cat "$work/gradle.log"; bad "-Ppluma.sign.skip=true gave no warning"; }
osslsigncode verify -in "$signed_exe" >"$work/verify.out" 2>&1 && bad "-Ppluma.sign.skip=true signed"
PLUMA_TEST_SIGN_PASSWORD=$(cat "$work/pki/cs.pass")
export PLUMA_TEST_SIGN_PASSWORD
gradle_run "$work/signed" plumaExe -Ppluma.sign.skip=true || { cat "$work/gradle.log"; bad "sign { } failed"; }
grep -qF "pluma: signed $signed_exe" "$work/gradle.log" || { cat "$work/gradle.log"; bad "sign { } did not sign"; }
grep -qF "$PLUMA_TEST_SIGN_PASSWORD" "$work/gradle.log" && bad "the password is in the build's output"
verify_signed "sign { }"
unset PLUMA_TEST_SIGN_PASSWORD

[ "$fail" -eq 0 ] && echo "ok: the Gradle plugin packs, is up to date the second time, explains refusals and signs"
exit $fail

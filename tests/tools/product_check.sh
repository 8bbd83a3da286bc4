#!/bin/sh
# Packs the real launcher stub with every resource, with the packer built for
# this machine and with the Windows one, and checks the results with tools
# that are not ours: icoutils' wrestool, the toolchain's objdump, openssl and
# osslsigncode, and Windows itself under Wine (packed_probe). Then signs the
# executable and checks that it still starts, reads its block and carries
# its included files.
# Usage: product_check.sh HOST_PLMPACK BIN_DIR OBJDUMP
#   BIN_DIR holds launcher.exe, plmpack.exe and packed_probe.exe.
set -u
host_packer=$1
bin=$2
objdump=$3
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

bad() { echo "FAIL: $*"; fail=1; }
winpath() { printf 'Z:%s\n' "$(printf '%s' "$1" | tr / '\\')"; }
probe() { wine "$bin/packed_probe.exe" "$@"; }

[ -x "$host_packer" ] || { echo "FAIL: no host packer at $host_packer (build the host tree first)"; exit 1; }
for tool in wrestool osslsigncode openssl "$objdump"; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (tools/install-deps.sh)"; exit 1; }
done

# ---- Packing with both packers gives the same file ----
probe fixtures "$(winpath "$work")" || bad "packed_probe fixtures"
printf 'PK\003\004 an archive' >a.jar
# A Java home beside the executables: the stand-in java.exe and the test JVM.
mkdir -p jre/bin/server
cp "$bin/testruntime-java.exe" jre/bin/java.exe
cp "$bin/testruntime-java.exe" jre/bin/javaw.exe
cp "$bin/testruntime-jvm.dll" jre/bin/server/jvm.dll
cat >app.toml <<'EOF'
[config]
app_name = "Example"
app_type = 1
main_class = "com.example.Main"
class_path = "A0a.jar"
jvm_search_sequence = "B.\\jre"
splash = false
[[include]]
source = "a.jar"
name = "lib\\a.jar"
[resources]
icon = "app.ico"
splash = "splash.png"
execution_level = "requireAdministrator"
dpi_aware = "permonitorv2"
[resources.version]
file_version = "1.2.3.4"
product_version = "1.2"
company = "Example Ltd"
description = "Example application"
copyright = "Copyright 2026 Example"
original_filename = "app.exe"
product_name = "Example"
EOF
cp "$bin/launcher.exe" stub.exe
"$host_packer" build app.toml --stub stub.exe -o app.exe || bad "host plmpack build"
wine "$bin/plmpack.exe" build app.toml --stub stub.exe -o win.exe || bad "Windows plmpack build"
cmp -s app.exe win.exe || bad "the host and the Windows packer wrote different files"

# ---- wrestool lists and extracts what was packed ----
wrestool -l app.exe >list.txt || bad "wrestool -l"
for entry in "--type=3 --name=1 " "--type=3 --name=2 " "--type=3 --name=3 " "--type=3 --name=4 " \
             "--type=10 --name=10000 " "--type=11 --name=1 " "--type=14 --name=1 " "--type=16 --name=1 " \
             "--type=24 --name=1 "; do
    grep -q -- "^$entry--language=1033 " list.txt || bad "wrestool does not list $entry"
done
[ "$(wc -l <list.txt)" -eq 9 ] || { bad "wrestool lists other resources too:"; cat list.txt; }
wrestool -x --raw --type=10 --name=10000 app.exe >splash.out
cmp -s splash.out splash.png || bad "RT_RCDATA 10000 differs from splash.png"
# Each icon image as stored in the .ico file (directory entry: size at +8, offset at +12).
for i in 1 2 3 4; do
    entry=$((6 + 16 * (i - 1)))
    set -- $(od -An -tu4 -j$((entry + 8)) -N8 app.ico)
    dd if=app.ico of=image.want bs=1 skip="$2" count="$1" 2>/dev/null
    wrestool -x --raw --type=3 --name=$i app.exe >image.got
    cmp -s image.got image.want || bad "RT_ICON $i differs from image $i of app.ico"
done
# wrestool rebuilds an .ico from the group and its images.
wrestool -x --type=14 --name=1 app.exe >icon.out
cmp -s -n "$(wc -c <app.ico)" icon.out app.ico || bad "the icon group does not rebuild app.ico"
wrestool -x --raw --type=24 --name=1 app.exe >manifest.xml
for text in 'level="requireAdministrator"' 'PerMonitorV2, PerMonitor' '>true/pm</dpiAware>' \
            'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
            '{e2011457-1546-43c5-a5fe-008deee3d3f0}' '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'; do
    grep -qF "$text" manifest.xml || bad "manifest lacks $text"
done
[ "$(grep -c '<supportedOS ' manifest.xml)" -eq 5 ] || bad "manifest does not list Vista to Windows 10"
wrestool -x --raw --type=16 --name=1 app.exe | tr -d '\000' >version.txt
for text in CompanyNameExample FileVersion1.2.3.4 ProductVersion1.2 OriginalFilenameapp.exe InternalNameapp; do
    grep -qaF "$text" version.txt || bad "version block lacks $text"
done

# ---- objdump reads the headers: resources in the new last section ----
"$objdump" -h app.exe >sections.txt || bad "objdump -h"
"$objdump" -p app.exe >headers.txt 2>headers.err || bad "objdump -p"
[ -s headers.err ] && { bad "objdump -p complains:"; cat headers.err; }
last=$(awk '$1 ~ /^[0-9]+$/ {name=$2; vma=$4} END {print name, vma}' sections.txt)
[ "${last%% *}" = ".rsrc" ] || bad "the last section is ${last%% *}, not .rsrc"
grep -q ' \.oldrsrc ' sections.txt || bad "the stub's resource section is not kept as .oldrsrc"
image_base=$(awk '$1 == "ImageBase" {print $2}' headers.txt)
rva=$(awk '$1 == "Entry" && $2 == "2" {print $3}' headers.txt)
[ $((0x${last##* } - 0x$image_base)) -eq $((0x$rva)) ] || bad "resource directory $rva is not the last section"
grep -q 'Resource Directory \[\.rsrc\]' headers.txt || bad "objdump finds no resource directory in .rsrc"

# ---- Windows reads the resources, and the launcher starts and reads its block ----
check_runs() {  # EXE: starts with exit code 0, reads its block and extracts its file
    rm -rf tmp && mkdir tmp
    rm -f jre/bin/server/testjvm-transcript.txt
    # main waits, so that the extracted file can be compared while the
    # program runs: its end removes the launcher temporary directory.
    printf 'main = sleep 3000\n' >jre/bin/server/testjvm.scenario
    TARNWHEEL_LOG=yes probe run "$(winpath "$work/tmp")" "$1" >run.out 2>run.err &
    run=$!
    n=0
    until grep -q ' call ' jre/bin/server/testjvm-transcript.txt 2>/dev/null || [ $n -ge 400 ]; do
        sleep 0.05
        n=$((n + 1))
    done
    set -- "$1" tmp/plm*.tmp_dir*/lib/a.jar
    cmp -s "$2" a.jar || bad "$1 did not extract lib\\a.jar unchanged"
    wait $run
    rc=$?
    rm -f jre/bin/server/testjvm.scenario
    [ "$rc" -eq 0 ] || { bad "$1 ended with $rc"; cat run.err; }
    for line in "working directory unchanged" "Included files: 1" "extracting files done"; do
        grep -aq "] $line" tmp/twl_nlog_1.log 2>/dev/null || bad "$1 did not log \"$line\""
    done
    set -- "$1" tmp/plm*.tmp_dir*
    [ -e "$2" ] && bad "$1 left its launcher temporary directory"
    return 0
}
check_resources() {  # EXE
    probe resources "$1" --splash splash.png --icon app.ico --version 1.2.3.4 1.2.0.0 \
        --string CompanyName="Example Ltd" --string FileDescription="Example application" \
        --string LegalCopyright="Copyright 2026 Example" --string ProductName=Example \
        --string OriginalFilename=app.exe --string ProductVersion=1.2 \
        --manifest 'level="requireAdministrator"' || bad "Windows reads other resources from $1"
}
check_runs app.exe
check_resources app.exe

# ---- Signing comes last: the signed file starts, verifies and extracts its files ----
openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 \
    -subj "/CN=plmpack test signer" -addext "extendedKeyUsage=codeSigning" >/dev/null 2>&1 ||
    bad "openssl could not make a test certificate"
openssl pkcs12 -export -inkey key.pem -in cert.pem -out cert.p12 -passout pass:test >/dev/null 2>&1 ||
    bad "openssl could not make a pkcs12 file"
osslsigncode sign -certs cert.pem -key key.pem -n Example -in app.exe -out signed.exe >sign.out 2>&1 ||
    { bad "osslsigncode sign -certs -key"; cat sign.out; }
osslsigncode sign -pkcs12 cert.p12 -pass test -n Example -in app.exe -out signed12.exe >sign.out 2>&1 ||
    { bad "osslsigncode sign -pkcs12"; cat sign.out; }
for exe in signed.exe signed12.exe; do
    osslsigncode verify -CAfile cert.pem -in "$exe" >verify.out 2>&1 || { bad "osslsigncode rejects $exe"; cat verify.out; }
    "$host_packer" verify "$exe" >verify.out || bad "plmpack verify $exe"
    grep -q ": ok: .*, 1 included files .*, signed: the SHA-256 image digest matches the signature" verify.out ||
        { bad "plmpack verify $exe says"; cat verify.out; }
    wine "$bin/plmpack.exe" verify "$exe" >/dev/null || bad "Windows plmpack verify $exe"
    rm -rf out
    "$host_packer" dump "$exe" --extract out >dump.txt || bad "plmpack dump $exe"
    cmp -s out/lib/a.jar a.jar || bad "$exe does not carry lib\\a.jar unchanged"
    grep -q "^# signature: certificate table of " dump.txt || bad "plmpack dump shows no signature in $exe"
    check_runs "$exe"
    check_resources "$exe"
done

# ---- Signed by the packers themselves, with a time stamp: it still starts and reads its block ----
support=$(cd "$(dirname "$0")/../support" && pwd)
sh "$support/make_test_pki.sh" pki || bad "the test PKI could not be made"
/usr/bin/python3 "$support/timestamp_server.py" pki/tsa.cnf tsa.port --max-requests 10 --lifetime 300 &
tsa_pid=$!
trap 'kill $tsa_pid 2>/dev/null; rm -rf "$work"' EXIT
n=0
until [ -s tsa.port ] || [ $n -ge 100 ]; do sleep 0.1; n=$((n + 1)); done
tsa="http://127.0.0.1:$(cat tsa.port)/"
SIGN_PASSWORD=$(cat pki/cs.pass)
export SIGN_PASSWORD
cp pki/cs.p12 cs.p12
cp app.exe own.exe
cp app.exe own-win.exe
"$host_packer" sign own.exe --pkcs12 cs.p12 --password-env SIGN_PASSWORD --timestamp "$tsa" >/dev/null ||
    bad "plmpack sign"
wine "$bin/plmpack.exe" sign own-win.exe --pkcs12 cs.p12 --password-env SIGN_PASSWORD --timestamp "$tsa" >/dev/null ||
    bad "Windows plmpack sign"
for exe in own.exe own-win.exe; do
    osslsigncode verify -CAfile pki/ca.crt -TSA-CAfile pki/ca.crt -in "$exe" >verify.out 2>&1 &&
        grep -q "Timestamp Server Signature verification: ok" verify.out ||
        { bad "osslsigncode rejects $exe or its time stamp"; cat verify.out; }
    "$host_packer" verify "$exe" --require-signature >verify.out ||
        bad "plmpack verify $exe"
    grep -q "  signer: O=Pluma Test Signers, CN=pluma test code signing" verify.out || { bad "plmpack verify $exe says"; cat verify.out; }
    rm -rf out
    "$host_packer" dump "$exe" --extract out >dump.txt || bad "plmpack dump $exe"
    cmp -s out/lib/a.jar a.jar || bad "$exe does not carry lib\\a.jar unchanged"
    check_runs "$exe"
    check_resources "$exe"
done

# The signature covers the block and the included files ...
cp signed.exe tampered.exe
size=$(wc -c <app.exe)
printf 'X' | dd of=tampered.exe bs=1 seek=$((size - 3)) conv=notrunc 2>/dev/null
osslsigncode verify -CAfile cert.pem -in tampered.exe >/dev/null 2>&1 && bad "a changed included file still verifies"
"$host_packer" verify tampered.exe >/dev/null 2>verify.err && bad "plmpack verify accepts a changed included file"
grep -q "the file was changed after signing" verify.err || { bad "plmpack verify says"; cat verify.err; }
wine "$bin/plmpack.exe" verify tampered.exe >/dev/null 2>verify.err &&
    bad "Windows plmpack verify accepts a changed included file"
grep -q "the file was changed after signing" verify.err || { bad "Windows plmpack verify says"; cat verify.err; }
# ... and anything appended afterwards is found.
cp signed.exe appended.exe
printf 'more' >>appended.exe
"$host_packer" verify appended.exe >/dev/null 2>verify.err && bad "plmpack verify accepts data after the signature"
grep -q "data was added after signing" verify.err || { bad "plmpack verify says"; cat verify.err; }
# Signing before packing: the packer drops the stub's signature, the result is unsigned.
osslsigncode sign -certs cert.pem -key key.pem -in stub.exe -out signed-stub.exe >/dev/null 2>&1 || bad "signing the stub"
"$host_packer" build app.toml --stub signed-stub.exe -o late.exe || bad "packing a signed stub"
"$host_packer" verify late.exe | grep -q "not signed$" || bad "a signed stub's signature survives packing"
osslsigncode verify -CAfile cert.pem -in late.exe >/dev/null 2>&1 && bad "a file signed before packing verifies"

[ "$fail" -eq 0 ] && echo "all checks passed"
exit $fail

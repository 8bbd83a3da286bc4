#!/bin/sh
# `plmpack sign` and `plmpack build --sign` against a throwaway PKI and a
# loopback RFC 3161 server, both made here: what they sign verifies with
# osslsigncode (signature and time stamp) and with `plmpack verify`, which
# names the signer, and `dump` still reads the block; every refusal leaves
# the file byte for byte as it was and says why. The same table runs for the
# host build and for the Windows build (under the emulator).
# Usage: signing_test.sh 'PLMPACK' 'TEST_STUB_WRITER' SUPPORT_DIR host|windows
#   (the first two may start with an emulator). The Windows packer signs with
#   RSA keys only, and under the emulator its PKCS#12 import keeps the
#   signer's certificate but not the rest of the chain.
set -u
plmpack=$1
stub_writer=$2
support=$3
packer_kind=$4
p12_certificates=2
[ "$packer_kind" = windows ] && p12_certificates=1
work=$(mktemp -d)
servers=""
cleanup() {
    for pid in $servers; do kill "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
fail=0
bad() { echo "FAIL: $*"; fail=1; }

sh "$support/make_test_pki.sh" pki || exit 1
cp pki/ec.crt pki/ec.key pki/cs.p12 pki/cs-legacy.p12 pki/cs.crt pki/cs.key pki/expired.p12 pki/server.p12 pki/ca.crt .
cat cs.crt ca.crt >cs-chain.crt
# A password file with a line end, as editors write it.
printf '%s\n' "$(cat pki/cs.pass)" >cs.pass
SIGN_PASSWORD=$(cat pki/cs.pass)
export SIGN_PASSWORD

# start_server NAME [OPTIONS]: a time-stamp server; its port in NAME.port.
start_server() {
    name=$1
    shift
    /usr/bin/python3 "$support/timestamp_server.py" pki/tsa.cnf "$name.port" --max-requests 40 --lifetime 300 "$@" &
    servers="$servers $!"
    n=0
    until [ -s "$name.port" ] || [ $n -ge 100 ]; do sleep 0.1; n=$((n + 1)); done
    [ -s "$name.port" ] || { echo "the time-stamp server $name did not start"; exit 1; }
}
start_server tsa
start_server flaky --fail-first 1
tsa="http://127.0.0.1:$(cat tsa.port)/"
flaky="http://127.0.0.1:$(cat flaky.port)/tsa"
# A port nothing listens on: one a server had, closed again.
closed=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
unreachable="http://127.0.0.1:$closed/"

$stub_writer stub.exe || exit 1
printf 'PK\003\004the included file, in its own words' >a.jar
printf '[config]\nmain_class = "com.example.Main"\nclass_path = "A1app.jar"\n[[include]]\nsource = "a.jar"\nname = "lib\\\\a.jar"\n' >app.toml
$plmpack build app.toml --stub stub.exe -o app.exe >/dev/null || { echo "build failed"; exit 1; }
# The layout comments about the end of the file change with a signature; the rest may not.
layout_end='^# \(signature: \|file: \|after the included files: \)'
$plmpack dump app.exe | grep -v "$layout_end" >unsigned.dump || { echo "dump failed"; exit 1; }
signer="  signer: O=Pluma Test Signers, CN=pluma test code signing"

# checks EXE TIMESTAMPED CERTIFICATES: what a signed file must pass.
checks() {
    exe=$1 stamped=$2 certificates=$3
    rm -f signature.der
    osslsigncode extract-signature -in "$exe" -out signature.der >/dev/null 2>&1 &&
        openssl pkcs7 -inform DER -in signature.der -print_certs -noout >certs.out 2>&1 ||
        { bad "$what: the signature cannot be extracted"; return; }
    [ "$(grep -c '^subject=' certs.out)" -eq "$certificates" ] ||
        { bad "$what: the signature does not carry $certificates certificates:"; cat certs.out; }
    osslsigncode verify -CAfile ca.crt -TSA-CAfile ca.crt -in "$exe" >ossl.out 2>&1 ||
        { bad "$what: osslsigncode rejects $exe:"; cat ossl.out; return; }
    grep -q "^Signature verification: ok" ossl.out || bad "$what: osslsigncode: no verified signature"
    if [ "$stamped" = yes ]; then
        grep -q "Timestamp Server Signature verification: ok" ossl.out && grep -q "Timestamp time: " ossl.out ||
            { bad "$what: osslsigncode finds no verified time stamp:"; cat ossl.out; }
    else
        grep -q "Timestamp time: " ossl.out && bad "$what: a time stamp nobody asked for"
    fi
    $plmpack verify "$exe" --require-signature >verify.out 2>&1 || { bad "$what: plmpack verify:"; cat verify.out; }
    grep -qF "signed: the SHA-256 image digest matches the signature" verify.out && grep -qxF "$signer" verify.out ||
        { bad "$what: plmpack verify does not name the signer:"; cat verify.out; }
    [ "$(grep -c '  signer: ' verify.out)" -eq 1 ] || bad "$what: not exactly one signature"
    $plmpack dump "$exe" >signed.dump 2>&1 || bad "$what: dump fails"
    grep -q '^# signature: certificate table of ' signed.dump || bad "$what: dump shows no signature"
    grep -v "$layout_end" signed.dump | cmp -s - unsigned.dump || bad "$what: dump reads another block than before signing"
}

# ---- What signs: what: options (the file is signed.exe, a copy of app.exe): time-stamped: certificates ----
while IFS='|' read -r what options stamped certificates; do
    [ -n "$what" ] || continue
    cp app.exe signed.exe
    # shellcheck disable=SC2086
    $plmpack sign signed.exe $options >sign.out 2>&1 || { bad "$what: sign failed:"; cat sign.out; continue; }
    grep -qF "plmpack: signed signed.exe as O=Pluma Test Signers, CN=pluma test code signing" sign.out ||
        { bad "$what: sign says:"; cat sign.out; }
    grep -qF "$SIGN_PASSWORD" sign.out && bad "$what: the password is printed"
    checks signed.exe "$stamped" "$certificates"
done <<TABLE
PKCS#12, password variable, time stamp|--pkcs12 cs.p12 --password-env SIGN_PASSWORD --timestamp $tsa|yes|$p12_certificates
PKCS#12, password file, no time stamp|--pkcs12 cs.p12 --password-file cs.pass|no|$p12_certificates
PKCS#12 with the older encryption|--pkcs12 cs-legacy.p12 --password-env SIGN_PASSWORD|no|$p12_certificates
PEM certificate and key|--cert cs.crt --key cs.key --timestamp $tsa|yes|1
PEM certificate with its chain|--cert cs-chain.crt --key cs.key|no|2
$([ "$packer_kind" = host ] && echo "an EC key|--cert ec.crt --key ec.key --timestamp $tsa|yes|1")
the first server unreachable, the second answers|--pkcs12 cs.p12 --password-env SIGN_PASSWORD --timestamp $unreachable --timestamp $tsa|yes|$p12_certificates
a server that fails once, then answers|--pkcs12 cs.p12 --password-env SIGN_PASSWORD --timestamp $flaky|yes|$p12_certificates
TABLE

# Signed again with --replace: one signature, the new one (and a server
# named before the file still leaves the file to be the file).
what="--replace"
cp app.exe resigned.exe
$plmpack sign resigned.exe --cert cs.crt --key cs.key >/dev/null 2>&1 &&
    $plmpack sign --timestamp "$tsa" resigned.exe --replace --pkcs12 cs.p12 --password-env SIGN_PASSWORD >/dev/null 2>&1 ||
    bad "$what: signing failed"
checks resigned.exe yes "$p12_certificates"

# One command packs and signs (under the same name: the version block names the file).
what="build --sign"
rm -rf built
$plmpack build app.toml --stub stub.exe -o built/app.exe --sign --pkcs12 cs.p12 --password-env SIGN_PASSWORD \
    --timestamp "$tsa" >build.out 2>&1 || { bad "$what failed:"; cat build.out; }
grep -qF "plmpack: wrote built/app.exe: " build.out && grep -qF "; signed, time-stamped" build.out ||
    { bad "$what says:"; cat build.out; }
checks built/app.exe yes "$p12_certificates"

# ---- Refusals: what: file: options: exit code: the message. The file stays as it was. ----
cp signed.exe already.exe
cp stub.exe plain.exe
while IFS='|' read -r what file options code message; do
    [ -n "$what" ] || continue
    [ "$file" = app.exe ] && { cp app.exe target.exe; file=target.exe; }
    cp "$file" before.bin
    # shellcheck disable=SC2086
    $plmpack sign "$file" $options >out 2>err
    rc=$?
    if [ "$rc" -ne "$code" ] || ! grep -qF -- "$message" err; then
        bad "$what: exit $rc, expected $code with '$message':"; cat out err
    fi
    cmp -s "$file" before.bin || bad "$what: the file was changed"
    ls | grep -q '\.tmp[0-9]' && { bad "$what: a temporary file is left:"; ls; }
done <<TABLE
wrong password|app.exe|--pkcs12 cs.p12 --password-file ca.crt|1|wrong password for 'cs.p12'
password variable not set|app.exe|--pkcs12 cs.p12 --password-env PLUMA_NO_SUCH_VARIABLE|1|the password variable PLUMA_NO_SUCH_VARIABLE is not set
expired certificate|app.exe|--pkcs12 expired.p12 --password-env SIGN_PASSWORD|1|the certificate of CN=pluma test expired signer expired on
not a code-signing certificate|app.exe|--pkcs12 server.p12 --password-env SIGN_PASSWORD|1|the certificate of CN=pluma test TLS server is not for code signing
key of another certificate|app.exe|--cert cs.crt --key pki/server.key|1|the key does not belong to the certificate O=Pluma Test Signers, CN=pluma test code signing
unreachable time-stamp server|app.exe|--pkcs12 cs.p12 --password-env SIGN_PASSWORD --timestamp $unreachable|1|no time-stamp server gave a time stamp
https time-stamp server|app.exe|--pkcs12 cs.p12 --password-env SIGN_PASSWORD --timestamp https://127.0.0.1:1/|1|only http:// time-stamp addresses are supported
not a packed executable|plain.exe|--pkcs12 cs.p12 --password-env SIGN_PASSWORD|1|plain.exe: not a packed launcher executable: no launcher data block
already signed|already.exe|--pkcs12 cs.p12 --password-env SIGN_PASSWORD|1|already.exe: the file is already signed: give --replace to sign it again
no key given|app.exe|--timestamp $tsa|1|give either --pkcs12 FILE or --cert FILE with --key FILE
a certificate without its key|app.exe|--cert cs.crt|1|--cert needs --key
$([ "$packer_kind" = windows ] && echo "an EC key with the Windows packer|app.exe|--cert ec.crt --key ec.key|1|the key 'ec.key' is no RSA key: the Windows packer signs with RSA keys")
a password on the command line|app.exe|--pkcs12 cs.p12 --password secret|109|The following arguments were not expected: secret --password
TABLE

# build --sign that cannot sign writes nothing.
rm -f refused.exe
$plmpack build app.toml --stub stub.exe -o refused.exe --sign --pkcs12 cs.p12 --password-file ca.crt >out 2>err &&
    bad "build --sign with a wrong password succeeded"
grep -qF "wrong password for 'cs.p12'" err || { bad "build --sign with a wrong password says:"; cat err; }
[ -e refused.exe ] && bad "build --sign with a wrong password wrote the executable"
$plmpack build app.toml --stub stub.exe -o refused.exe --sign --pkcs12 cs.p12 --password-env SIGN_PASSWORD \
    --timestamp "$unreachable" >out 2>err && bad "build --sign without a time stamp succeeded"
grep -qF "refused.exe: no time-stamp server gave a time stamp" err || { bad "build --sign, no server, says:"; cat err; }
[ -e refused.exe ] && bad "build --sign without a time stamp wrote the executable"
$plmpack build app.toml --stub stub.exe -o refused.exe --pkcs12 cs.p12 >out 2>err && bad "signing options without --sign"
grep -qF "the signing options need --sign" err || { bad "signing options without --sign say:"; cat err; }

[ "$fail" -eq 0 ] && echo "signing table: ok"
exit "$fail"

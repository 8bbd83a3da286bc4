#!/bin/sh
# `plmpack verify` on files signed by a signing tool: the untouched file
# passes with its digest named, and a change of any single byte after
# signing fails with a message that says what is wrong. The same table runs
# for the host build and for the Windows build (under the emulator).
# Usage: signature_test.sh 'PLMPACK' 'TEST_STUB_WRITER'   (each may start with an emulator)
set -u
plmpack=$1
stub_writer=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0

byte() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }
# Prints the dump's number after the given text, e.g. "bytes at offset ".
field() { sed -n "s/^$2\([0-9]*\).*/\1/p" "$1" | head -1; }

$stub_writer stub.exe || exit 1
printf 'PK\003\004the included file, in its own words' >a.jar
printf '[config]\nmain_class = "com.example.Main"\nclass_path = "A1app.jar"\n[[include]]\nsource = "a.jar"\nname = "lib\\\\a.jar"\n' >app.toml
$plmpack build app.toml --stub stub.exe -o app.exe || { echo "build failed"; exit 1; }
# A throwaway key and certificate, made for this run only.
openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 \
    -subj "/CN=pluma test signer, throwaway" >/dev/null 2>&1 || { echo "openssl req failed"; exit 1; }

for digest in sha256 sha1; do
    name=$(echo "$digest" | sed 's/sha/SHA-/')
    rm -f signed.exe
    osslsigncode sign -certs cert.pem -key key.pem -h "$digest" -in app.exe -out signed.exe >/dev/null ||
        { echo "$digest: osslsigncode sign failed"; exit 1; }
    $plmpack verify signed.exe >out 2>err
    rc=$?
    if [ "$rc" -ne 0 ] || ! grep -q "signed: the $name image digest matches the signature (whether its certificate is trusted is not checked)" out; then
        echo "$digest: the untouched file does not verify (exit $rc):"; cat out err; fail=1
    fi
    $plmpack dump signed.exe >dump 2>err || { echo "$digest: dump failed"; cat err; exit 1; }
    block=$(field dump '# data block: [0-9]* bytes at offset ')
    block_size=$(field dump '# data block: ')
    files_end=$(field dump '# included files: 1, [0-9]* bytes, ending at offset ')
    file_size=$(field dump '#   lib\\a.jar: ')
    cert=$(field dump '# signature: certificate table of [0-9]* bytes at offset ')
    cert_size=$(field dump '# signature: certificate table of ')
    [ -n "$block" ] && [ -n "$files_end" ] && [ -n "$cert" ] || { echo "$digest: dump lacks the layout:"; cat dump; exit 1; }
    # A byte of a text inside the block (the main class, stored as UTF-8),
    # wherever the default messages put it: a length field there would fail
    # as a damaged block instead.
    main_class=$(grep -boa 'com.example.Main' signed.exe | head -1 | cut -d: -f1)
    [ -n "$main_class" ] && [ "$main_class" -gt "$block" ] || { echo "$digest: main class not in the block"; exit 1; }
    # The signature's DER length, from its header (30 82 HI LO).
    der=$((4 + $(byte signed.exe $((cert + 10))) * 256 + $(byte signed.exe $((cert + 11)))))
    digest_changed="the image digest ($name) does not match the one in the signature: the file was changed after signing"
    # What: offset: expected message.
    while IFS='|' read -r what offset message; do
        [ -n "$what" ] || continue
        # The signature starts on an 8-byte boundary: when the included files
        # end on one, there is no padding, and that byte is the signature's.
        [ "$what" = "padding before the signature" ] && [ "$offset" -ge "$cert" ] && continue
        cp signed.exe changed.exe
        value=$(( $(byte signed.exe "$offset") ^ 1 ))
        printf "\\$(printf %03o "$value")" | dd of=changed.exe bs=1 seek="$offset" conv=notrunc 2>/dev/null
        $plmpack verify changed.exe >out 2>err
        rc=$?
        if [ "$rc" -ne 1 ] || [ -s out ] || ! grep -qF "plmpack: changed.exe: " err || ! grep -qF "$message" err; then
            echo "$digest, $what (offset $offset): exit $rc, expected 1 with '$message':"; cat out err; fail=1
        fi
    done <<TABLE
DOS header|2|$digest_changed
file header time stamp|$((0x88))|$digest_changed
checksum|$((0xD8))|the image checksum in the headers does not match the file: the file was changed after signing
certificate table entry|$((0x128))|the signature's certificate table ends at
certificate table size|$((0x12C))|the signature's certificate table ends at
section table|$((0x189))|$digest_changed
end of the headers|$((0x3FF))|$digest_changed
code section|$((0x500))|$digest_changed
resource section|$((0xE00))|$digest_changed
last section|$((0x1210))|$digest_changed
data block magic|$block|no launcher data block (magic number missing)
data block contents|$((main_class + 4))|$digest_changed
data block end|$((block + block_size - 1))|data block has an impossible language set count
included file length|$((block + block_size))|$digest_changed
included file, first byte|$((files_end - file_size))|$digest_changed
included file, last byte|$((files_end - 1))|$digest_changed
padding before the signature|$files_end|$digest_changed
certificate header|$((cert + 4))|certificate 1 of the signature is damaged
signature, first byte|$((cert + 8))|the signature is no PKCS#7 SignedData that can be read
signature, last byte|$((cert + 8 + der - 1))|the signature does not match the digest it carries
certificate padding|$((cert + cert_size - 1))|bytes follow its signature inside the certificate table
TABLE
done

# Who signed: two throwaway certificates. verify names the signer and pins it.
openssl req -x509 -newkey rsa:2048 -nodes -keyout key-b.pem -out cert-b.pem -days 2 \
    -subj "/O=Other Party/CN=someone else, throwaway" >/dev/null 2>&1 || { echo "openssl req (B) failed"; exit 1; }
thumb() { openssl x509 -in "$1" -outform DER | openssl dgst -sha256 | sed 's/.*= *//'; }
thumb_a=$(thumb cert.pem)
thumb_b=$(thumb cert-b.pem)
rm -f a.exe b.exe
osslsigncode sign -certs cert.pem -key key.pem -h sha256 -in app.exe -out a.exe >/dev/null &&
    osslsigncode sign -certs cert-b.pem -key key-b.pem -h sha256 -in app.exe -out b.exe >/dev/null ||
    { echo "osslsigncode sign failed"; exit 1; }
upper_a=$(echo "$thumb_a" | tr a-f A-F | sed 's/../&:/g; s/:$//')
# What: file: options: exit code: a text that standard output or error must hold.
while IFS='|' read -r what file options code text; do
    [ -n "$what" ] || continue
    # shellcheck disable=SC2086
    $plmpack verify $file $options >out 2>err
    rc=$?
    if [ "$rc" -ne "$code" ] || ! cat out err | grep -qF -- "$text"; then
        echo "signer, $what: exit $rc, expected $code with '$text':"; cat out err; fail=1
    fi
done <<SIGNERS
subject|a.exe||0|  signer: CN=pluma test signer, throwaway
issuer|a.exe||0|  issuer: CN=pluma test signer, throwaway
thumbprint|a.exe||0|  certificate SHA-256: $thumb_a
another signer|b.exe||0|  signer: O=Other Party, CN=someone else, throwaway
another thumbprint|b.exe||0|  certificate SHA-256: $thumb_b
the pinned signer|a.exe|--signer-sha256 $thumb_a|0|signed: the SHA-256 image digest matches
the pinned signer as tools print it|a.exe|--signer-sha256 $upper_a|0|signed: the SHA-256 image digest matches
another signer than the pinned one|b.exe|--signer-sha256 $thumb_a|1|plmpack: b.exe: signed by O=Other Party, CN=someone else, throwaway (certificate SHA-256 $thumb_b), not by the certificate with SHA-256 $thumb_a
not signed|app.exe||0|not signed
not signed, a signature required|app.exe|--require-signature|1|plmpack: app.exe: not signed, but a signature is required
not signed, a signer pinned|app.exe|--signer-sha256 $thumb_a|1|plmpack: app.exe: not signed, but a signature is required
signed, a signature required|a.exe|--require-signature|0|signed: the SHA-256 image digest matches
SIGNERS
[ "$fail" -eq 0 ] && echo "signature table: ok"
exit "$fail"

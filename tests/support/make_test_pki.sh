#!/bin/sh
# Makes a throwaway PKI for the signing tests in folder DIR: a test CA
# (ca.crt), a code-signing certificate with its chain in cs.p12 (password in
# cs.pass), in cs-legacy.p12 (older encryption) and as PEM (cs.crt, cs.key),
# one with an EC key (ec.crt, ec.key), certificates that must be refused
# (expired.p12, server.p12: expired, and for TLS servers only), and a
# time-stamping certificate with the configuration of `openssl ts -reply`
# (tsa.cnf). Nothing of it outlives the test that made it.
# Usage: make_test_pki.sh DIR
set -eu
dir=$1
mkdir -p "$dir"
cd "$dir"
quiet() { "$@" >/dev/null 2>&1 || { echo "make_test_pki: failed: $*" >&2; exit 1; }; }

quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -days 3 -subj "/CN=pluma test CA, throwaway"
head -c 18 /dev/urandom | od -An -tx1 | tr -d ' \n' >cs.pass
# name, subject, extensions, dates (openssl x509 -days or a fixed window)
issue() {
    name=$1 subject=$2 ext=$3
    printf '%s\n' "$ext" >"$name.ext"
    quiet openssl req -newkey rsa:2048 -nodes -keyout "$name.key" -out "$name.csr" -subj "$subject"
    shift 3
    quiet openssl x509 -req -in "$name.csr" -CA ca.crt -CAkey ca.key -CAcreateserial -extfile "$name.ext" \
        -out "$name.crt" "$@"
    quiet openssl pkcs12 -export -inkey "$name.key" -in "$name.crt" -certfile ca.crt -out "$name.p12" \
        -passout "file:cs.pass"
}
issue cs "/O=Pluma Test Signers/CN=pluma test code signing" \
    "basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=codeSigning" -days 2
# The same key and chain encrypted the way older tools export them (RC2, DES).
quiet openssl pkcs12 -export -legacy -inkey cs.key -in cs.crt -certfile ca.crt -out cs-legacy.p12 -passout "file:cs.pass"
quiet openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ec.key -out ec.csr \
    -subj "/O=Pluma Test Signers/CN=pluma test code signing"
printf 'basicConstraints=CA:FALSE\nextendedKeyUsage=codeSigning\n' >ec.ext
quiet openssl x509 -req -in ec.csr -CA ca.crt -CAkey ca.key -CAcreateserial -extfile ec.ext -out ec.crt -days 2
issue server "/CN=pluma test TLS server" \
    "basicConstraints=CA:FALSE
extendedKeyUsage=serverAuth" -days 2
# Its end a day before now: expired.
issue expired "/CN=pluma test expired signer" \
    "basicConstraints=CA:FALSE
extendedKeyUsage=codeSigning" -days -1
issue tsa "/CN=pluma test time stamps" \
    "basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=critical,timeStamping" -days 3
echo 01 >tsa.serial
cat >tsa.cnf <<CNF
[ tsa ]
default_tsa = tsa_config
[ tsa_config ]
dir = $PWD
serial = \$dir/tsa.serial
signer_cert = \$dir/tsa.crt
certs = \$dir/ca.crt
signer_key = \$dir/tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256
accuracy = secs:1
ordering = no
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
CNF

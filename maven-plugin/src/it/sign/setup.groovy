// A throwaway code-signing certificate in a PKCS#12 file, made for this run only.
def pki = new File(basedir, 'pki')
pki.mkdirs()
def run = { List command ->
    def p = command.execute(null, pki)
    def out = new StringBuffer()
    p.waitForProcessOutput(out, out)
    assert p.exitValue() == 0 : "${command}: ${out}"
}
run(['openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', 'cs.key', '-out', 'cs.crt', '-days', '2',
     '-subj', '/CN=pluma Maven test signer', '-addext', 'extendedKeyUsage=codeSigning'])
run(['openssl', 'pkcs12', '-export', '-inkey', 'cs.key', '-in', 'cs.crt', '-out', 'cs.p12',
     '-passout', 'pass:it-only-password'])
true

// <sign>: the executable is signed with the PKCS#12 file; a signing tool
// verifies it, and the password appears nowhere in the build's output.
def exe = new File(basedir, 'target/sign/sign.exe')
assert exe.isFile()
def log = new File(basedir, 'build.log').text
assert log.contains("pluma: signed ${exe.path}"), log
assert !log.contains('it-only-password')
def p = ['osslsigncode', 'verify', '-CAfile', new File(basedir, 'pki/cs.crt').path, '-in', exe.path].execute()
def out = new StringBuffer()
p.waitForProcessOutput(out, out)
assert p.exitValue() == 0 : out
assert out.toString().contains('Signature verification: ok'), out
true

// <sign> without its password variable and with -Dpluma.sign.skip=true: the
// executable is built unsigned, and the build says so.
def exe = new File(basedir, 'target/sign-skip/sign-skip.exe')
assert exe.isFile()
def log = new File(basedir, 'build.log').text
assert log.contains('[WARNING] pluma: the executable is NOT signed: the password variable PLUMA_IT_SIGN_PASSWORD is not set and pluma.sign.skip is true'), log
assert !log.contains('pluma: signed ')
def p = ['osslsigncode', 'verify', '-in', exe.path].execute()
def out = new StringBuffer()
p.waitForProcessOutput(out, out)
assert p.exitValue() != 0 && out.toString().contains('No signature found'), out
true

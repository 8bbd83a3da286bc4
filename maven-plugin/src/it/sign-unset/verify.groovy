// <sign> without its password variable: the build fails before anything is packed.
def log = new File(basedir, 'build.log').text
assert log.contains('the password variable PLUMA_IT_SIGN_PASSWORD of the parameter <sign> is not set: set it, or give -Dpluma.sign.skip=true to build the executable unsigned'), log
assert !new File(basedir, 'target/sign-unset/sign-unset.exe').exists()
true

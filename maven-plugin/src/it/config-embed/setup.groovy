// What a build without embedJars left: lib/ beside the executable, with a
// jar this build no longer has.
def lib = new File(basedir, 'target/config-embed/lib')
lib.mkdirs()
new File(lib, 'config-embed-0.9.jar').bytes = [0x50, 0x4b, 0x05, 0x06] + [0] * 18 as byte[]
true

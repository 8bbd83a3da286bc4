// The user's TOML file as it is, with the project's jar and its dependency
// inside the executable in Maven's order (the project's jar first, so its
// manifest gives the main class) and no lib/ beside it: the one an earlier
// build left is gone.
def app = new File(basedir, 'target/config-embed')
def exe = new File(app, 'config-embed.exe')
assert exe.isFile()
assert app.list() as List == ['config-embed.exe']
assert !new File(basedir, 'target/pluma/config-embed.toml').exists()

def dump = ["${basedir}/target/pluma/plmpack", 'dump', exe.path].execute()
def dumped = dump.text
assert dump.waitFor() == 0
[
    'name = "Configured inside"',
    'kind = "console"',
    'main_class = "com.example.configembed.Main"',
    '#   config-embed-1.0.jar: ',
    '#   commons-lang3-3.12.0.jar: ',
    'ProductName "Config Embed"',
].each { assert dumped.contains(it), "the dump lacks: $it\n$dumped" }
assert dumped.indexOf('#   config-embed-1.0.jar: ') < dumped.indexOf('#   commons-lang3-3.12.0.jar: ') : dumped
assert !dumped.contains('class_path') : dumped
assert !dumped.contains('config-embed-0.9.jar') : dumped
true

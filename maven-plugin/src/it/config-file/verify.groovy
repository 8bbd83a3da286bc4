// The user's TOML file as it is (its icon found beside it), with the jars
// of lib/ as the class path and the output the plugin names; no generated file.
def exe = new File(basedir, 'target/config-file/config-file.exe')
assert exe.isFile()
assert !new File(basedir, 'target/pluma/config-file.toml').exists()
def dump = ["${basedir}/target/pluma/plmpack", 'dump', exe.path].execute()
def dumped = dump.text
assert dump.waitFor() == 0
[
    'name = "Configured"',
    'kind = "console"',
    'arguments = ["--from-file"]',
    'min_version = "17"',
    'class_path = ["lib/config-file-1.0.jar"]',
    'RT_GROUP_ICON',
].each { assert dumped.contains(it), "the dump lacks: $it\n$dumped" }
true

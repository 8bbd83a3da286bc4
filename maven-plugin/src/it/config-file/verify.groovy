// The user's TOML file as it is (its icon found beside it), with the jars
// of lib/ as the class path in Maven's order (the project's jar first, so
// its manifest gives the main class), the version block's texts from the
// POM, and the output the plugin names; no generated file.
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
    'class_path = ["lib/config-file-1.2.3.jar", "lib/commons-lang3-3.12.0.jar"]',
    'main_class = "com.example.configfile.Main"',
    'file 1.2.3.0, product 1.2.3.0, CompanyName "Example Ltd", FileDescription "From the POM", FileVersion "1.2.3"',
    'ProductName "Config File"',
    'RT_GROUP_ICON',
].each { assert dumped.contains(it), "the dump lacks: $it\n$dumped" }
true

// The jars inside the executable (no lib/ beside it), and each parameter
// in the packed configuration.
def app = new File(basedir, 'target/embed-jars')
def exe = new File(app, 'Embedded.exe')
assert exe.isFile()
assert app.list() as List == ['Embedded.exe']

def dump = ["${basedir}/target/pluma/plmpack", 'dump', exe.path].execute()
def dumped = dump.text
assert dump.waitFor() == 0
[
    'name = "Embedded"',
    'main_class = "com.example.embedded.Main"',
    'vm_options = ["-Xmx256m", "-Dembedded.title=Two words"]',
    'arguments = ["--first"]',
    'single_instance = true',
    'min_version = "11"',
    'max_version = "21"',
    'search = [{ bundled = "runtime" }, { env = "EMBEDDED_JAVA" }, "vendors"]',
    'download_url = "https://example.com/java"',
    '#   embed-jars-2.0.jar: ',
    '#   commons-lang3-3.12.0.jar: ',
    '#   twlruntime.jar: ',
    'execution level highestAvailable, dpiAware true/pm, dpiAwareness PerMonitorV2',
    'file 2.0.0.0, product 2.0.0.0',
].each { assert dumped.contains(it), "the dump lacks: $it\n$dumped" }
true

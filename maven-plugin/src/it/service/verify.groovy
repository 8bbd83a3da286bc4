// The <service> block becomes the [service] table of the packed executable.
def exe = new File(basedir, 'target/service/service.exe')
assert exe.isFile()
def dump = ["${basedir}/target/pluma/plmpack", 'dump', exe.path].execute()
def dumped = dump.text
assert dump.waitFor() == 0
[
    'kind = "service"',
    'name = "acmesvc"',
    'display_name = "Acme Server"',
    'stop_method = "com.example.service.Main.stop"',
    'stop_timeout = 60',
    'dependencies = ["Tcpip", "Dnscache"]',
    'restart_on_failure = { delay = 10, count = 3 }',
].each { assert dumped.contains(it), "the dump lacks: $it\n$dumped" }
true

// A value the packer refuses fails the build with the packer's message,
// which names the generated file and line, shown with the parameter behind it.
def log = new File(basedir, 'build.log').text
def toml = new File(basedir, 'target/pluma/bad-parameter.toml')
def lines = toml.readLines()
def number = lines.findIndexOf { it == 'kind = "windows"' } + 1
assert number > 0
assert log.contains("plmpack: ${toml.path}: line ${number}: "), log
assert log.contains("  line ${number}: kind = \"windows\"")
assert log.contains('  written from the parameter <kind>')
assert !new File(basedir, 'target/bad-parameter/bad-parameter.exe').exists()
true

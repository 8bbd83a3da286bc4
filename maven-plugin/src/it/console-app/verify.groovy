// The application folder, its lib/ in dependency order, and what the packer
// wrote into the executable: the class path, the main class from the jar's
// manifest, the version block from the POM; the executable in the repository.
def app = new File(basedir, 'target/console-app')
def exe = new File(app, 'console-app.exe')
assert exe.isFile()
assert new File(app, 'lib').list().sort() == ['commons-lang3-3.12.0.jar', 'console-app-1.2.3-SNAPSHOT.jar']

def toml = new File(basedir, 'target/pluma/console-app.toml').text
assert toml.contains('class_path = ["lib/console-app-1.2.3-SNAPSHOT.jar", "lib/commons-lang3-3.12.0.jar"]')
assert !toml.contains('main_class')

def dump = ["${basedir}/target/pluma/plmpack", 'dump', exe.path].execute()
def dumped = dump.text
assert dump.waitFor() == 0
assert dumped.contains('kind = "console"')
assert dumped.contains('main_class = "com.example.app.Main"')
assert dumped.contains('class_path = ["lib/console-app-1.2.3-SNAPSHOT.jar", "lib/commons-lang3-3.12.0.jar"]')
assert dumped.contains('file 1.2.3.0, product 1.2.3.0, CompanyName "Example Ltd", ' +
        'FileDescription "A console application packed by the plugin", FileVersion "1.2.3"')
assert dumped.contains('ProductName "Console App"')

// The packer the plugin carries is of the plugin's own version.
def pom = new XmlSlurper().parse(new File(basedir, 'pom.xml'))
def pluginVersion = pom.build.plugins.plugin.find { it.artifactId == 'pluma-maven-plugin' }.version.text()
def version = ["${basedir}/target/pluma/plmpack", '--version'].execute().text.trim()
assert version == "plmpack ${pluginVersion}"

def log = new File(basedir, 'build.log').text
assert log.contains("main class com.example.app.Main, from console-app-1.2.3-SNAPSHOT.jar's manifest")

def installed = new File(localRepositoryPath, 'com/example/console-app/1.2.3-SNAPSHOT/console-app-1.2.3-SNAPSHOT.exe')
assert installed.bytes == exe.bytes
true

// A misspelt parameter, which Maven itself drops without a word, is warned
// about with the parameter it most likely meant; the build goes on.
def log = new File(basedir, 'build.log').text
assert log.contains('[WARNING] pluma: <knd> is not a parameter of pluma:exe and is ignored; did you mean <kind>?'), log
assert !log.contains('<mainClass> is not a parameter'), log
assert new File(basedir, 'target/unknown-parameter/unknown-parameter.exe').isFile()
true

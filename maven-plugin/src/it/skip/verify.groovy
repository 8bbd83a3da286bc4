// -Dpluma.skip=true: the jar is built, no executable and no packer run.
assert new File(basedir, 'target/skip-1.0.jar').isFile()
assert !new File(basedir, 'target/skip').exists()
assert !new File(basedir, 'target/pluma').exists()
assert new File(basedir, 'build.log').text.contains('pluma: skipped (pluma.skip)')
true

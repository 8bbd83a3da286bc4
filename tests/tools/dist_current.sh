#!/bin/sh
# The tests that use dist/ (the Maven plugin carries it) need it complete and
# made from this build: a packer in dist/ that differs from the one just
# built would be tested in its place.
#   dist_current.sh SOURCE_DIR BUILT_PACKER
dist=$1/dist
for f in plmpack plmpack.exe launcher.exe launcherc.exe runtime/twlruntime.jar; do
    [ -e "$dist/$f" ] || { echo "dist/$f is missing: run make dist first" >&2; exit 1; }
done
cmp -s "$2" "$dist/plmpack" || { echo "dist/plmpack is not the packer of this build: run make dist" >&2; exit 1; }
echo "dist/ is complete and holds this build's packer"

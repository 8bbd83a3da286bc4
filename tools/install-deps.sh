#!/bin/sh
# Installs the Debian packages the build and the tests need, only those missing.
set -e
pkgs="cmake make g++ clang g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
g++-mingw-w64-x86-64-win32 gcc-mingw-w64-x86-64-win32
binutils-mingw-w64-x86-64 wine wine64 xvfb googletest libtomlplusplus-dev libcli11-dev
openjdk-17-jdk-headless icoutils osslsigncode openssl libssl-dev junit5 python3
python3-jsonschema libminizip-dev libz-mingw-w64-dev
maven libmaven-plugin-tools-java libmaven-compiler-plugin-java libmaven-jar-plugin-java
libmaven-resources-plugin-java libsurefire-java libmaven-install-plugin-java
libmaven-invoker-plugin-java libmaven-clean-plugin-java gradle"
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing

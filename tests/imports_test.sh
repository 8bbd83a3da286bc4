#!/bin/sh
# Fails when a launcher stub imports anything but system DLLs. With more
# arguments (DLL names), the executable must import each of them and nothing
# but them, kernel32 and the C runtime: the test JVM's imports as a real
# jvm.dll has them.
objdump=$1
exe=$2
shift 2
allowed="KERNEL32.dll ADVAPI32.dll USER32.dll msvcrt.dll SHELL32.dll"
[ $# -gt 0 ] && allowed="KERNEL32.dll msvcrt.dll $*"
dlls=$("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p')
[ -n "$dlls" ] || { echo "no imports found in $exe"; exit 1; }
fail=0
for dll in $dlls; do
    case " $allowed " in
        *" $dll "*) echo "ok: $dll" ;;
        *) echo "unexpected import: $dll"; fail=1 ;;
    esac
done
for dll in "$@"; do
    case " $(echo $dlls) " in
        *" $dll "*) ;;
        *) echo "missing import: $dll"; fail=1 ;;
    esac
done
exit $fail

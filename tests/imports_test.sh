#!/bin/sh
# Fails when a launcher stub imports anything but system DLLs.
objdump=$1
exe=$2
allowed="KERNEL32.dll ADVAPI32.dll USER32.dll msvcrt.dll SHELL32.dll"
dlls=$("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p')
[ -n "$dlls" ] || { echo "no imports found in $exe"; exit 1; }
fail=0
for dll in $dlls; do
    case " $allowed " in
        *" $dll "*) echo "ok: $dll" ;;
        *) echo "unexpected import: $dll"; fail=1 ;;
    esac
done
exit $fail

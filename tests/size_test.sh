#!/bin/sh
# Fails when a launcher stub (launcher.exe, launcherc.exe) outgrows its
# budget of 178 KiB or carries debug sections or a symbol table.
objdump=$1
exe=$2
budget=$((178 * 1024))
size=$(stat -c %s "$exe") || exit 1
echo "$(basename "$exe"): $size bytes (budget $budget)"
fail=0
[ "$size" -le "$budget" ] || { echo "over the budget by $((size - budget)) bytes"; fail=1; }
sections=$("$objdump" -h "$exe") || exit 1
if echo "$sections" | grep -q ' \.debug'; then
    echo "debug sections present"
    fail=1
fi
symbols=$("$objdump" -t "$exe" 2>&1 | grep -c '^\[')
[ "$symbols" -eq 0 ] || { echo "$symbols symbols present"; fail=1; }
exit $fail

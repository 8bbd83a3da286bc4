#!/bin/sh
# The example application on the build machine's JDK: compiled as `make demo`
# compiles it, it prints its options, its arguments and each later start, and
# ends at a start that says "quit" (its own arguments or a later start's).
set -e
jdk=$1 runtime_jar=$2 source=$3 work=$4
rm -rf "$work"
mkdir -p "$work/classes"
"$jdk/bin/javac" --release 8 -Xlint:all -Xlint:-options -Werror -encoding UTF-8 -cp "$runtime_jar" \
    -d "$work/classes" $(find "$source/examples/hello/src" -name '*.java')
"$jdk/bin/javac" -encoding UTF-8 -cp "$work/classes:$runtime_jar" -d "$work/classes" \
    "$source/tests/examples/HelloDriver.java"

fail=0
expect() {  # expect OUTPUT LINE: LINE is one whole line of OUTPUT
    printf '%s\n' "$1" | grep -qxF -- "$2" || { echo "missing line: $2"; fail=1; }
}
out=$("$jdk/bin/java" -Dhello.greeting=Hi -Dhello.audience=tests -cp "$work/classes:$runtime_jar" HelloDriver)
printf '%s\n' "$out"
for line in "Hi, tests!" "2 argument(s):" "  [0] one" "  [1] two words" "later start: -open file.txt" \
            "later start: (no arguments)" "later start: -console quit" "quit" "driver: ended"; do
    expect "$out" "$line"
done
# In arrival order.
order=$(printf '%s\n' "$out" | grep '^later start: ' | tr '\n' '|')
[ "$order" = "later start: -open file.txt|later start: (no arguments)|later start: -console quit|" ] ||
    { echo "later starts out of order: $order"; fail=1; }

# Its own "quit" ends it at once; without properties it greets the defaults.
# (timeout: a hang is a failure here, not a wait)
out=$(timeout 120 "$jdk/bin/java" -cp "$work/classes:$runtime_jar" com.example.hello.Hello quit </dev/null)
expect "$out" "Hello, world!"
expect "$out" "  [0] quit"
exit $fail

#!/usr/bin/env python3
"""Prints what a demo launch did: from the test JVM's transcript the options
the JVM was created with and the argument array of main, then the launcher's
diagnostic log(s). Exits with 1 when the transcript shows no call of main or
a stop of the test JVM.

usage: demo_summary.py TRANSCRIPT [LOG...]
"""
import sys

ESCAPES = {'"': '"', "\\": "\\", "n": "\n", "r": "\r", "t": "\t"}
# What the launcher class reads from each fixed argument of main.
FIXED_ARGUMENTS = ["GUI application", "main class", "System.err file", "System.out file",
                   "append to those files", "program path"]


def fields(text):
    """Splits one transcript line into words, strings and nested lists."""
    stack = [[]]
    i = 0
    while i < len(text):
        c = text[i]
        if c == " ":
            i += 1
        elif c == '"':
            value = []
            i += 1
            while i < len(text) and text[i] != '"':
                if text[i] == "\\" and i + 1 < len(text):
                    if text[i + 1] == "u":
                        value.append(chr(int(text[i + 2:i + 6], 16)))
                        i += 6
                        continue
                    value.append(ESCAPES.get(text[i + 1], text[i + 1]))
                    i += 2
                else:
                    value.append(text[i])
                    i += 1
            stack[-1].append("".join(value))
            i += 1
        elif c == "[" and (i + 1 == len(text) or text[i + 1] == " "):
            stack.append([])
            i += 1
        elif c == "]" and len(stack) > 1 and (i + 1 == len(text) or text[i + 1] == " "):
            inner = stack.pop()
            stack[-1].append(inner)
            i += 1
        else:
            end = text.find(" ", i)
            end = len(text) if end < 0 else end
            stack[-1].append(text[i:end])
            i = end
    return stack[0]


def summarize(transcript_path):
    options, main_call, stops = [], None, []
    try:
        with open(transcript_path, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except OSError as e:
        print("no transcript of the test JVM (%s): the launcher did not create a JVM" % e.strerror)
        return 1
    for line in lines:
        parts = fields(line)
        if len(parts) < 2:
            continue
        event, rest = parts[1], parts[2:]
        if event == "option" and rest:
            options.append(rest[0])
        elif event == "call" and len(rest) >= 5 and rest[2] == "main" and isinstance(rest[-1], list):
            main_call = (rest[1], rest[-1])
        elif event == "stop":
            stops.append(" ".join(str(p) for p in rest))

    print("JVM options (%d):" % len(options))
    for option in options:
        print("  " + option)
    if main_call is None:
        print("main was not called")
    else:
        launcher_class, arguments = main_call
        print("main arguments (%s.main, %d):" % (launcher_class.replace("/", "."), len(arguments)))
        for index, argument in enumerate(arguments):
            meaning = FIXED_ARGUMENTS[index] if index < len(FIXED_ARGUMENTS) else "application argument"
            print("  [%d] %-32s %s" % (index, '"%s"' % argument, meaning))
    for stop in stops:
        print("test JVM stopped: " + stop)
    return 0 if main_call is not None and not stops else 1


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    status = summarize(argv[1])
    logs = [path for path in argv[2:] if not path.endswith("*.log")]
    if not logs:
        print("no diagnostic log was written")
        return 1
    for path in logs:
        print("diagnostic log %s:" % path)
        with open(path, encoding="utf-8-sig", errors="replace") as f:
            for line in f.read().splitlines():
                print("  " + line)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""The configuration schema against the packer and its configurations.

Validates every example and test configuration (TOML files, the TOML blocks
of the documentation, the configuration of tests/tools/product_check.sh)
against docs/plmpack.schema.json, checks that the schema knows exactly the
keys and messages the packer knows, and that it refuses a few mistakes.
Usage: schema_check.py SOURCE_DIR
"""
import json
import pathlib
import re
import sys
import tomllib

import jsonschema

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
schema = json.loads((root / "docs/plmpack.schema.json").read_text(encoding="utf-8"))
jsonschema.Draft7Validator.check_schema(schema)
validator = jsonschema.Draft7Validator(schema)
failures = []


def check(label, text, valid=True):
    try:
        data = tomllib.loads(text)
    except tomllib.TOMLDecodeError as e:
        failures.append(f"{label}: not TOML: {e}")
        return
    errors = [f"{'/'.join(map(str, e.absolute_path))}: {e.message}" for e in validator.iter_errors(data)]
    if valid and errors:
        failures.append(f"{label}: " + "; ".join(errors))
    if not valid and not errors:
        failures.append(f"{label}: the schema accepts it")


# The configurations: files, documentation blocks, the shell test's heredoc.
configs = []
for pattern in ("examples/**/*.toml", "tests/**/*.toml"):
    configs += [(str(p.relative_to(root)), p.read_text(encoding="utf-8")) for p in sorted(root.glob(pattern))]
for doc in ("docs/packer.md", "README.md"):
    text = (root / doc).read_text(encoding="utf-8")
    for n, block in enumerate(re.findall(r"```toml\n(.*?)```", text, re.S), 1):
        configs.append((f"{doc} TOML block {n}", block))
script = (root / "tests/tools/product_check.sh").read_text(encoding="utf-8")
for block in re.findall(r"cat >\S+\.toml <<'EOF'\n(.*?)\nEOF\n", script, re.S):
    configs.append(("tests/tools/product_check.sh", block))
if len(configs) < 10:
    failures.append(f"only {len(configs)} configurations found")
for label, text in configs:
    check(label, text)

# The schema names what the packer reads, no more and no less.
def names(path, pattern):
    return set(re.findall(pattern, (root / path).read_text(encoding="utf-8")))


def listed(source, variable):
    match = re.search(variable + r" = \{(.*?)\};", source, re.S)
    return set(re.findall(r'"(\w+)"', match.group(1))) if match else set()


# The readers of the configuration file's tables (packer/src/toml/).
packer = "\n".join(p.read_text(encoding="utf-8") for p in sorted((root / "packer/src/toml").glob("*.cpp")))
props = schema["properties"]
expected = {
    "config": names("src/format/config_keys.h", r"X\((\w+), -?\d+, \w+\)"),
    "messages": names("src/format/message_ids.h", r"X\((\w+), \d+,") | {"defaults"},
    "application": listed(packer, "applicationKeys"),
    "java": listed(packer, "javaKeys"),
    "": listed(packer, "sectionNames"),
}
actual = {
    "config": set(props["config"]["properties"]),
    "messages": set(schema["definitions"]["messages"]["properties"]),
    "application": set(props["application"]["properties"]),
    "java": set(props["java"]["properties"]),
    "": set(props),
}
for table in expected:
    if not expected[table]:
        failures.append(f"no names found for table '{table}' in the packer's sources")
    elif expected[table] != actual[table]:
        failures.append(f"table '{table}': the packer knows {sorted(expected[table] - actual[table])} "
                        f"that the schema lacks, the schema has {sorted(actual[table] - expected[table])} "
                        "that the packer refuses")

# Mistakes the schema refuses, as the packer does.
for label, text in [
    ("misspelt key", '[application]\nmian_class = "a.B"\n'),
    ("kind outside its set", '[application]\nkind = "cli"\n'),
    ("class path as a string", '[application]\nclass_path = "acme.jar"\n'),
    ("options as one string", '[application]\nvm_options = "-Xmx1g -Da=b"\n'),
    ("option without its dash", '[application]\nvm_options = ["Xmx1g"]\n'),
    ("class path entry of two kinds", '[application]\nclass_path = [{ env = "A", path = "b" }]\n'),
    ("search entry outside its set", '[java]\nsearch = ["regsitry"]\n'),
    ("version text", '[java]\nmin_version = "java11"\n'),
    ("download address", '[java]\ndownload_url = "ftp://example.com/"\n'),
    ("main class as a path", '[application]\nmain_class = "com/acme/Main"\n'),
    ("a tab in a path", '[application]\nworking_directory = "C:\\temp"\n'),
    ("unknown table", "[aplication]\n"),
    ("flat key of the wrong type", "[config]\napp_type = \"1\"\n"),
    ("embedded file that is no jar", '[application]\nembedded_jars = ["notes.txt"]\n'),
    ("class path pattern other than a folder's jars", '[application]\nclass_path = ["lib/a*.jar"]\n'),
    ("class path pattern of sub-folders", '[application]\nclass_path = ["lib/**/*.jar"]\n'),
    ("scan of a pattern", '[application]\nclass_path = [{ scan = "lib/*" }]\n'),
    ("Java 9 or later as 1.x", '[java]\nmin_version = "1.17"\n'),
]:
    check(label, text, valid=False)
# The class-path patterns the packer turns into a scan.
check("class path patterns of a folder", '[application]\nclass_path = ["lib/*", "lib/*.jar", \'ext\\\\*.JAR\', "*"]\n'
      '[java]\nmin_version = "1.8"\n')

for f in failures:
    print("schema check:", f)
print(f"schema check: {len(configs)} configurations, {'FAILED' if failures else 'ok'}")
sys.exit(1 if failures else 0)

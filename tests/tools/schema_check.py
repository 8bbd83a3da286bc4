#!/usr/bin/env python3
"""The configuration schema against the packer and its configurations.

Validates every example and test configuration (TOML files, the TOML blocks
of the documentation, the configuration of tests/tools/product_check.sh)
against docs/plmpack.schema.json, checks that the schema knows exactly the
keys and messages the packer knows, and that it refuses a few mistakes.
Each key of the structured tables is compared with the packer's key table
(printed by KEY_TABLE_TOOL, tests/packer/key_table_print.cpp): its type, its
range, its words and its default.
Usage: schema_check.py SOURCE_DIR KEY_TABLE_TOOL
"""
import json
import pathlib
import re
import subprocess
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


# The packer's key table, one JSON row a line.
rows = [json.loads(line) for line in subprocess.run([sys.argv[2]], check=True, capture_output=True,
                                                    text=True).stdout.splitlines()]
packer = (root / "packer/src/toml/toml_reader.cpp").read_text(encoding="utf-8")
props = schema["properties"]
expected = {
    "config": names("src/format/config_keys.h", r"X\((\w+), -?\d+, \w+\)"),
    "messages": names("src/format/message_ids.h", r"X\((\w+), \d+,") | {"defaults"},
    "application": {r["name"] for r in rows if r["table"] == "application"},
    "java": {r["name"] for r in rows if r["table"] == "java"},
    "service": {r["name"] for r in rows if r["table"] == "service"},
    "": listed(packer, "sectionNames"),
}
actual = {
    "config": set(props["config"]["properties"]),
    "messages": set(schema["definitions"]["messages"]["properties"]),
    "application": set(props["application"]["properties"]),
    "java": set(props["java"]["properties"]),
    "service": set(props["service"]["properties"]),
    "": set(props),
}
for table in expected:
    if not expected[table]:
        failures.append(f"no names found for table '{table}' in the packer's sources")
    elif expected[table] != actual[table]:
        failures.append(f"table '{table}': the packer knows {sorted(expected[table] - actual[table])} "
                        f"that the schema lacks, the schema has {sorted(actual[table] - expected[table])} "
                        "that the packer refuses")



def schema_types(entry):
    """The types an entry allows, as the key table writes them ("enum" for a set of words)."""
    if "enum" in entry:
        return {"enum"}
    if "oneOf" in entry and all("type" in e for e in entry["oneOf"]):
        return {e["type"] for e in entry["oneOf"]}
    kind = entry.get("type")
    return set(kind) if isinstance(kind, list) else {kind}


# Each key as the table reads it: type, range, words, default.
for r in rows:
    entry = props[r["table"]]["properties"].get(r["name"])
    if entry is None:
        continue  # reported above
    label = f"[{r['table']}] {r['name']}"
    if schema_types(entry) != set(r["schema"].split("|")):
        failures.append(f"{label}: the schema allows {sorted(schema_types(entry))}, the packer reads {r['schema']}")
    if r["schema"] == "integer" and (entry.get("minimum"), entry.get("maximum")) != (r["min"], r["max"]):
        failures.append(f"{label}: the schema's range is {entry.get('minimum')} to {entry.get('maximum')}, "
                        f"the packer's {r['min']} to {r['max']}")
    if r["schema"] == "enum" and entry["enum"] != r["words"]:
        failures.append(f"{label}: the schema's words are {entry['enum']}, the packer's {r['words']}")
    if entry.get("default") != r["default"]:
        failures.append(f"{label}: the schema's default is {entry.get('default')!r}, the packer's {r['default']!r}")

# The flat keys by their type in src/format/config_keys.h.
flat_types = {"Int": {"integer"}, "Bool": {"boolean", "integer"}, "Text": {"string"}}
for name, kind in re.findall(r"X\((\w+), -?\d+, (\w+)\)",
                             (root / "src/format/config_keys.h").read_text(encoding="utf-8")):
    entry = props["config"]["properties"].get(name)
    kinds = entry.get("type") if entry is not None else None
    kinds = set(kinds) if isinstance(kinds, list) else {kinds}
    if entry is not None and kinds != flat_types[kind]:
        failures.append(f"[config] {name}: the schema allows {sorted(kinds)}, the key is {kind}")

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
    ("environment name with '='", '[application]\nenvironment = { "A=B" = "x" }\n'),
    ("empty environment name", '[application]\nenvironment = { "" = "x" }\n'),
    ("heap share above 100", '[java]\nmax_heap_percent = 150\n'),
    ("negative exit code", '[application]\nrestart_exit_codes = [-1]\n'),
    ("taskbar identity with a blank", '[application]\napp_user_model_id = "Acme Editor"\n'),
    ("class path pattern other than a folder's jars", '[application]\nclass_path = ["lib/a*.jar"]\n'),
    ("class path pattern of sub-folders", '[application]\nclass_path = ["lib/**/*.jar"]\n'),
    ("scan of a pattern", '[application]\nclass_path = [{ scan = "lib/*" }]\n'),
    ("Java 9 or later as 1.x", '[java]\nmin_version = "1.17"\n'),
    ("service start outside its set", '[service]\nstart = "boot"\n'),
    ("service name with a slash", '[service]\nname = "acme/svc"\n'),
    ("stop method without its class", '[service]\nstop_method = "stop"\n'),
    ("recovery without its count", '[service]\nrestart_on_failure = { delay = 10 }\n'),
]:
    check(label, text, valid=False)
# The class-path patterns the packer turns into a scan.
check("class path patterns of a folder", '[application]\nclass_path = ["lib/*", "lib/*.jar", \'ext\\\\*.JAR\', "*"]\n'
      '[java]\nmin_version = "1.8"\n')

for f in failures:
    print("schema check:", f)
print(f"schema check: {len(configs)} configurations, {'FAILED' if failures else 'ok'}")
sys.exit(1 if failures else 0)

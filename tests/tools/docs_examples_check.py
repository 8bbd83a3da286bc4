#!/usr/bin/env python3
"""Every TOML block of README.md and docs/*.md builds, or is refused with the
message the docs print.

A block refused on purpose has the comment <!-- refused: MESSAGE --> on the
line before it; the packer's message must contain MESSAGE. A block without
[application] or [config] shows one table: it is built on top of the
shortest configuration. The files a block names (jars, included files) are
made as empty stand-ins; an icon and a splash image are the example's.

Usage: docs_examples_check.py ROOT PLMPACK STUB_WRITER
"""
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import tomllib

root, plmpack, stub_writer = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3]
SHORTEST = '[application]\nmain_class = "com.acme.Main"\nclass_path = ["acme.jar"]\n'
BLOCK = re.compile(r"(?:<!-- refused: (.*?) -->\n)?```toml\n(.*?)```", re.S)


def stand_ins(config, folder):
    """The files the configuration names, below its folder."""
    application = config.get("application", {})
    names = [e for e in application.get("class_path", []) if isinstance(e, str)]
    flat = config.get("config", {}).get("class_path", "")
    names += [e[2:] for e in flat.split(";") if e.startswith("A")]
    names += application.get("embedded_jars", [])
    names += [i["source"] for i in config.get("include", [])]
    for name in names:
        if "${" in name or "%" in name or re.match(r"^[A-Za-z]:", name):
            continue
        path = folder / name.replace("\\", "/")
        path.parent.mkdir(parents=True, exist_ok=True)
        path.touch()
    resources = config.get("resources", {})
    for key, example in (("icon", "hello.ico"), ("splash", "splash.png")):
        if key in resources:
            shutil.copy(root / "examples/hello" / example, folder / resources[key])


failures = 0
blocks = 0
for doc in [root / "README.md"] + sorted((root / "docs").glob("*.md")):
    text = doc.read_text(encoding="utf-8")
    for match in BLOCK.finditer(text):
        blocks += 1
        refused, block = match.group(1), match.group(2)
        where = f"{doc.relative_to(root)}:{text[:match.start(2)].count(chr(10)) + 1}"
        if not re.search(r"^\[(application|config)\]", block, re.M):
            block = SHORTEST + "\n" + block
        with tempfile.TemporaryDirectory() as work:
            folder = pathlib.Path(work)
            (folder / "app.toml").write_text(block, encoding="utf-8")
            stand_ins(tomllib.loads(block), folder)
            subprocess.run([stub_writer, str(folder / "stub.exe")], check=True)
            run = subprocess.run([plmpack, "build", "app.toml", "--stub", "stub.exe", "-o", "out/app.exe"],
                                 cwd=folder, capture_output=True, text=True)
        if refused is None and run.returncode != 0:
            print(f"FAIL: {where}: the example does not build:\n{run.stderr}")
            failures += 1
        elif refused is not None and run.returncode == 0:
            print(f"FAIL: {where}: the example shows a refusal, but it builds")
            failures += 1
        elif refused is not None and refused not in run.stderr:
            print(f"FAIL: {where}: the docs print '{refused}', the packer says:\n{run.stderr}")
            failures += 1
if blocks == 0:
    print("FAIL: no TOML block found")
    failures += 1
print(f"{blocks} TOML blocks checked" if failures == 0 else f"{failures} of {blocks} TOML blocks are wrong")
sys.exit(1 if failures else 0)

#!/usr/bin/env python3
"""Builds every configuration of tests/ and examples/ with two plmpack
executables and compares the results byte for byte: the executable written,
or the refusal (exit code and message), and the `dump` of each executable by
either packer. For a change of the packer's code that must not change what it
does.

Usage: packer-identity.py OLD_PLMPACK NEW_PLMPACK STUB_DIR [SOURCE_DIR]
STUB_DIR holds launcher.exe, launcherc.exe and runtime/twlruntime.jar (a
dist/ folder); both packers get the same copies of them beside them.

The configurations: the .toml files, the TOML blocks of docs/packer.md and
README.md, product_check.sh's heredoc, and every string literal of the test
sources (adjacent C literals joined, raw literals, escapes decoded) that
parses as TOML. Each one is built as written and, when it has no main class,
once more after the smallest [config] a build accepts, so that fragments
reach the build's defaults too. Files they name (jars, icons, splash images)
exist as small fixtures in the folder they are built in.
"""
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import tomllib
import zipfile

MINIMAL = '[config]\nmain_class = "com.example.Main"\nclass_path = "A1app.jar"\n'
LITERAL = re.compile(r'R"([^(\s]*)\((.*?)\)\1"|"((?:[^"\\\n]|\\.)*)"', re.S)
ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "\\": "\\", '"': '"', "'": "'", "0": "\0", "?": "?"}


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            nxt = text[i + 1]
            if nxt == "x":
                m = re.match(r"[0-9a-fA-F]+", text[i + 2:])
                out.append(chr(int(m.group(0), 16)))
                i += 2 + len(m.group(0))
                continue
            out.append(ESCAPES.get(nxt, nxt))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def literals(source):
    """Joined runs of adjacent string literals (only blanks between them)."""
    runs, current, end = [], [], None
    for m in LITERAL.finditer(source):
        if current and source[end:m.start()].strip() not in ("", "+ std::string(", ") +"):
            runs.append("".join(current))
            current = []
        current.append(m.group(2) if m.group(2) is not None else unescape(m.group(3)))
        end = m.end()
    if current:
        runs.append("".join(current))
    return runs


def configurations(root):
    found = []
    for pattern in ("examples/**/*.toml", "tests/**/*.toml"):
        found += [p.read_text(encoding="utf-8") for p in sorted(root.glob(pattern))]
    for doc in ("docs/packer.md", "README.md"):
        found += re.findall(r"```toml\n(.*?)```", (root / doc).read_text(encoding="utf-8"), re.S)
    script = (root / "tests/tools/product_check.sh").read_text(encoding="utf-8")
    found += re.findall(r"cat >\S+\.toml <<'EOF'\n(.*?)\nEOF\n", script, re.S)
    for path in sorted(root.glob("tests/**/*.cpp")) + sorted(root.glob("tests/**/*.h")):
        found += [t for t in literals(path.read_text(encoding="utf-8")) if re.search(r"^\s*\[|=", t, re.M)]
    unique, seen = [], set()
    for text in found:
        try:
            tomllib.loads(text)
        except (tomllib.TOMLDecodeError, ValueError):
            continue
        for variant in (text, MINIMAL + text):
            if variant in seen or (variant is not text and "main_class" in text):
                continue
            seen.add(variant)
            unique.append(variant)
    return unique


def icon():
    """A 1x1 32-bit icon."""
    dib = struct.pack("<IiiHHIIiiII", 40, 1, 2, 1, 32, 0, 8, 0, 0, 0, 0) + b"\0\0\xff\xff" + b"\0" * 4
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 1, 1, 0, 0, 1, 32, len(dib), 22) + dib


def fixtures(folder, text):
    """Every file name the configuration mentions, as a small file of its kind."""
    for name in set(re.findall(r"""["']([^"'\n]+\.(?:jar|zip|ico|png|gif|jpg|bmp|txt|dll|properties))["']""", text)):
        path = folder / name.replace("\\", "/")
        if path.resolve().parent != folder.resolve() and folder.resolve() not in path.resolve().parents:
            continue
        path.parent.mkdir(parents=True, exist_ok=True)
        if name.endswith((".jar", ".zip")):
            with zipfile.ZipFile(path, "w") as z:
                z.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n")
        elif name.endswith(".ico"):
            path.write_bytes(icon())
        elif name.endswith(".png"):
            path.write_bytes(b"\x89PNG\r\n\x1a\n" + b"\0" * 16)
        elif name.endswith(".gif"):
            path.write_bytes(b"GIF89a" + b"\0" * 16)
        elif name.endswith(".jpg"):
            path.write_bytes(b"\xff\xd8\xff\xe0" + b"\0" * 16)
        elif name.endswith(".bmp"):
            path.write_bytes(b"BM" + b"\0" * 16)
        else:
            path.write_bytes(b"fixture\n")


def run(command, cwd):
    done = subprocess.run(command, cwd=cwd, capture_output=True)
    return done.returncode, done.stdout, done.stderr


def main(old, new, stubs, root):
    work = pathlib.Path(tempfile.mkdtemp(prefix="packer-identity-"))
    packers = {}
    for label, exe in (("old", old), ("new", new)):
        home = work / label
        shutil.copytree(stubs, home, ignore=shutil.ignore_patterns("plmpack*", "testruntime"))
        shutil.copy2(exe, home / "plmpack")
        packers[label] = home / "plmpack"
    configs = configurations(root)
    built = refused = 0
    differences = []
    for n, text in enumerate(configs):
        folder = work / f"c{n}"
        folder.mkdir()
        (folder / "app.toml").write_text(text, encoding="utf-8")
        fixtures(folder, text)
        results = {}
        for label, packer in packers.items():
            # Both write the same name, which the summary line shows; each result is then kept apart.
            (folder / label).mkdir()
            exe = folder / "app.exe"
            code, out, err = run([str(packer), "build", "app.toml", "-o", "app.exe"], folder)
            results[label] = (code, out, err.replace(str(packer.parent).encode(), b"PACKER_DIR"),
                              exe.read_bytes() if exe.exists() else None)
            if exe.exists():
                exe.rename(folder / label / "app.exe")
        if results["old"] != results["new"]:
            differences.append(f"configuration {n}: the build differs\n{text}")
            continue
        if results["new"][3] is None:
            refused += 1
            continue
        built += 1
        dumps = {label: run([str(packer), "dump", "new/app.exe"], folder) for label, packer in packers.items()}
        if dumps["old"] != dumps["new"]:
            differences.append(f"configuration {n}: the dump differs\n{text}")
    for difference in differences:
        print(difference)
    print(f"{len(configs)} configurations: {built} built, {refused} refused, "
          f"{len(differences)} differ between {old} and {new}")
    if not differences:
        shutil.rmtree(work)
    return 1 if differences or not built else 0


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3]),
                  pathlib.Path(sys.argv[4] if len(sys.argv) > 4 else pathlib.Path(__file__).parent.parent)))

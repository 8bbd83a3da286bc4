#!/usr/bin/env python3
"""Fails when a file of src/ includes from a layer above its own, when two
modules of src/ include each other (directly or round a circle), or when a
folder of src/ is missing from the layer table (src/README.md draws it).
With --packer PACKER_DIR the same for the packer: its folders under src/ and
its public headers include/plmpack/NAME.h, which belong to layer NAME
(packer/README.md draws them)."""
import os
import re
import sys

# Folder -> the folders its files may include (besides their own).
ALLOWED = {
    "format": set(),
    "base": {"format"},
    "files": {"base", "format"},
    "config": {"files", "base", "format"},
    "jvm": {"config", "files", "base", "format"},
    "javacalls": {"base", "format"},
    "instance": {"javacalls", "config", "files", "base", "format"},
    "splash": {"base", "format"},
    "launch": {"instance", "splash", "jvm", "javacalls", "config", "files", "base", "format"},
    "launcher": {"launch", "instance", "splash", "jvm", "javacalls", "config", "files", "base", "format"},
    "resources": set(),
}
# The packer's layers; every one may also include the launcher's format/ (the
# data block's layout, key and message ids). plmpack/plmpack.h gathers the
# layers for the tests and tools: no file of the packer includes it.
PACKER_ALLOWED = {
    "io": set(),
    "image": {"io"},
    "block": {"image", "io"},
    "signature": {"image", "io"},
    "examine": {"signature", "block", "image", "io"},
    "toml": {"block", "image", "io"},
    "build": {"toml", "block", "image", "io"},
    "cli": {"build", "toml", "examine", "signature", "block", "image", "io"},
    "plmpack": {"build", "toml", "examine", "signature", "block", "image", "io"},
}
PACKER_EXTERNAL = {"format"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def sources(src):
    for folder, _, names in os.walk(src):
        for name in names:
            if name.endswith((".h", ".cpp")):
                path = os.path.join(folder, name)
                yield os.path.relpath(path, src).replace(os.sep, "/")


def module(path):
    return os.path.splitext(path)[0]


def find_cycle(graph):
    """One circle of the graph as a list of nodes, or None."""
    state = {}
    for start in sorted(graph):
        if start in state:
            continue
        stack = [(start, iter(sorted(graph[start])))]
        state[start] = "open"
        trail = [start]
        while stack:
            node, edges = stack[-1]
            for nxt in edges:
                if state.get(nxt) == "open":
                    return trail[trail.index(nxt):] + [nxt]
                if nxt not in state:
                    state[nxt] = "open"
                    trail.append(nxt)
                    stack.append((nxt, iter(sorted(graph.get(nxt, ())))))
                    break
            else:
                state[node] = "done"
                trail.pop()
                stack.pop()
    return None


def main(src, allowed=ALLOWED, external=(), public=None):
    """public: the folder of the public headers (include/), whose
    plmpack/NAME.h belongs to layer NAME; None for the stub."""
    failures = []
    folder_cycle = find_cycle({f: set(a) for f, a in allowed.items()})
    if folder_cycle:
        failures.append("the layer table has a circle: " + " -> ".join(folder_cycle))
    modules = {}

    def layer_of(path):
        """The layer of a path as included, and whether it is one of ours."""
        if public and path.startswith("plmpack/"):
            return module(path.split("/")[1]), os.path.exists(os.path.join(public, path))
        return path.split("/")[0], os.path.exists(os.path.join(src, path))

    files = [(path, os.path.join(src, path)) for path in sorted(sources(src))]
    if public:
        files += [(path, os.path.join(public, path)) for path in sorted(sources(public))]
    for path, full in files:
        folder, _ = layer_of(path)
        if "/" not in path:
            failures.append(f"{path}: outside every layer folder")
            continue
        if folder not in allowed:
            failures.append(f"{path}: folder {folder}/ is not in the layer table")
            continue
        edges = modules.setdefault(module(path), set())
        with open(full, encoding="utf-8") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(1)
                target_folder, ours = layer_of(target) if "/" in target else (folder, False)
                if (target_folder != folder and target_folder not in allowed[folder] and
                        target_folder not in external):
                    failures.append(f"{path}:{number}: {folder}/ may not include {target}")
                if "/" in target and ours:
                    if module(target) != module(path):
                        edges.add(module(target))
    module_cycle = find_cycle(modules)
    if module_cycle:
        failures.append("modules include each other: " + " -> ".join(module_cycle))
    for failure in failures:
        print(failure)
    print(f"{len(modules)} modules checked, {len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "--packer":
        packer = sys.argv[2]
        sys.exit(main(os.path.join(packer, "src"), PACKER_ALLOWED, PACKER_EXTERNAL, os.path.join(packer, "include")))
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")))

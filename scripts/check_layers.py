#!/usr/bin/env python3
"""Fails when a source includes a header from a layer above its own.

CMake hands every target the whole tree as its include folder, so the compiler would accept
an include that goes up a layer; this check holds the layers of docs/architecture.md. Each
folder may include the folders listed for it and its own. Tests, benchmarks and fuzz targets
may include anything. Usage: scripts/check_layers.py [REPO]
"""
import os
import pathlib
import re
import sys

PLATFORM_BASE = ["platform/text"]
ENGINE = PLATFORM_BASE + ["platform/engine"]
# The folders each folder may include, besides itself; the CMake graph of
# docs/architecture.md, folder by folder.
ALLOWED = {
    "platform/text": [],
    "platform/engine": PLATFORM_BASE,
    "platform/json": PLATFORM_BASE,
    "platform/device": PLATFORM_BASE,
    "platform/browser": PLATFORM_BASE,
    "platform/store": ENGINE,
    "platform/http": ENGINE,
    "platform/ui": ENGINE,
    "platform/physics": ENGINE,
    "platform/anim": ENGINE,
    "platform/audio": ENGINE,
    "platform/scene_file": ENGINE,
    "platform/ads": ENGINE + ["platform/ui"],
    "platform/render": ENGINE + ["platform/ui"],
    "platform/window": ENGINE + ["platform/ui", "platform/render"],
    "core": ["platform/text", "platform/store"],
    "net": ["core", "platform"],
    "battle": ["net", "core", "platform"],
    "boxes": ["net", "core", "platform"],
    "menu": ["net", "core", "platform"],
    "shop": ["boxes", "net", "core", "platform"],
    "replay": ["battle", "net", "core", "platform"],
    "scenes": ["menu", "shop", "boxes", "battle", "net", "core", "platform"],
    "app": ["scenes", "replay", "menu", "shop", "boxes", "battle", "net", "core", "platform"],
    "server": ["core", "platform/text"],
}
FREE = ("tests", "benchmarks", "fuzz", "build", "cmake", "docs", "scripts", "web", "local", "node_modules")
SOURCE = re.compile(r"\.(cpp|h|hpp|cc)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(path, folders):
    """The longest listed folder that `path` lies in, or None."""
    best = None
    for f in folders:
        if (path == f or path.startswith(f + "/")) and (best is None or len(f) > len(best)):
            best = f
    return best


def main():
    repo = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    tops = {f.split("/")[0] for f in ALLOWED}
    problems = []
    files = []
    for root, dirs, names in os.walk(repo):
        if pathlib.Path(root) == repo:
            dirs[:] = [d for d in dirs if d not in FREE and not d.startswith(("build", "."))]
        files += [pathlib.Path(root) / n for n in names if SOURCE.search(n)]
    for file in sorted(files):
        rel = file.relative_to(repo).as_posix()
        if "/" not in rel:
            continue
        own = folder_of(rel, ALLOWED)
        if own is None:
            problems.append(f"{rel}: its folder has no layer; add it to ALLOWED in scripts/check_layers.py")
            continue
        may = [own] + ALLOWED[own]
        for header in INCLUDE.findall(file.read_text(encoding="utf-8", errors="replace")):
            if header.split("/")[0] not in tops or "/" not in header:
                continue  # a library's header or a generated one
            if folder_of(header, may) is None:
                problems.append(f"{rel}: includes {header}, a layer above {own}/")
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print(f"layers: {len(problems)} include(s) against the layers (docs/architecture.md)", file=sys.stderr)
        return 1
    print("layers: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())

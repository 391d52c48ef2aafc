#!/usr/bin/env python3
"""Checks the layering of the source folders.

1. The graph of includes between the program's folders (platform, state,
   resources, settings, text, layout, render, output, print, app) has no
   circle. Every include of "folder/file.h" from a file in another folder is
   an edge; a circle is reported with the include lines that make it.
2. Inside each folder, the includes between its files have no circle. A
   header and the source of the same name (bmp_format.h, bmp_format.cpp)
   are one file here: when a.cpp includes "folder/b.h" and b.cpp includes
   "folder/a.h", a and b lean on each other even though no header includes
   another, and that is reported as a circle a -> b -> a.
3. The platform layer's headless core (every platform/ file but qt_* and
   cups_*) includes no Qt header and no libcups header, so that
   scribeplot-render runs without Qt and without the print system; nothing
   outside platform/ includes either.

Exits 0 when all hold, 1 otherwise (naming every offending include).
Usage: check-layers.py [SOURCE_DIR]
"""
import os
import re
import sys

FOLDERS = ["platform", "state", "resources", "settings", "text", "layout", "render", "output",
           "print", "app"]
LOCAL_INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/([^"]+)"')
QT_INCLUDE = re.compile(r'^\s*#\s*include\s+<(Q[A-Za-z]+|Qt[A-Za-z]*/[^>]+)>')
CUPS_INCLUDE = re.compile(r'^\s*#\s*include\s+<cups/[^>]+>')


def sources(top, folder):
    base = os.path.join(top, folder)
    for root, _, names in os.walk(base):
        for name in sorted(names):
            if name.endswith((".h", ".hpp", ".cpp", ".cc")):
                yield os.path.join(root, name)


def unit(path):
    """A file's name without its extension: a header and its source are one."""
    return os.path.splitext(path)[0]


def read_edges(top):
    edges = {}  # (from, to) -> ["file:line: text", ...]
    file_edges = {}  # folder -> {(from unit, to unit) -> ["file:line: text", ...]}
    qt_in_core = []
    for folder in FOLDERS:
        for path in sources(top, folder):
            rel = os.path.relpath(path, top)
            name = os.path.basename(path)
            qt_ok = folder == "platform" and name.startswith("qt_")
            cups_ok = folder == "platform" and name.startswith("cups_")
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = LOCAL_INCLUDE.match(line)
                    if m and m.group(1) in FOLDERS and m.group(1) != folder:
                        edges.setdefault((folder, m.group(1)), []).append(
                            f"{rel}:{number}: {line.strip()}")
                    elif m and m.group(1) == folder:
                        here = unit(os.path.relpath(path, os.path.join(top, folder)))
                        there = unit(m.group(2))
                        if here != there:
                            file_edges.setdefault(folder, {}).setdefault((here, there), []).append(
                                f"{rel}:{number}: {line.strip()}")
                    if (QT_INCLUDE.match(line) and not qt_ok) or \
                            (CUPS_INCLUDE.match(line) and not cups_ok):
                        qt_in_core.append(f"{rel}:{number}: {line.strip()}")
    return edges, file_edges, qt_in_core


def find_cycles(edges, nodes):
    graph = {f: sorted({b for (a, b) in edges if a == f}) for f in nodes}
    cycles, seen = [], set()
    state = {f: 0 for f in nodes}  # 0 new, 1 on the path, 2 done
    path = []

    def visit(node):
        state[node] = 1
        path.append(node)
        for nxt in graph[node]:
            if state[nxt] == 1:
                cycle = path[path.index(nxt):] + [nxt]
                key = frozenset(zip(cycle, cycle[1:]))
                if key not in seen:
                    seen.add(key)
                    cycles.append(cycle)
            elif state[nxt] == 0:
                visit(nxt)
        path.pop()
        state[node] = 2

    for f in nodes:
        if state[f] == 0:
            visit(f)
    return cycles


def main():
    top = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                          os.path.join(os.path.dirname(__file__), ".."))
    edges, file_edges, qt_in_core = read_edges(top)
    failed = False
    for cycle in find_cycles(edges, FOLDERS):
        failed = True
        print("include circle: " + " -> ".join(cycle))
        for a, b in zip(cycle, cycle[1:]):
            for where in edges[(a, b)]:
                print(f"  {a} -> {b}  {where}")
    file_count = 0
    for folder in FOLDERS:
        inside = file_edges.get(folder, {})
        file_count += len(inside)
        nodes = sorted({a for (a, _) in inside} | {b for (_, b) in inside})
        for cycle in find_cycles(inside, nodes):
            failed = True
            print(f"include circle inside {folder}/: " + " -> ".join(cycle))
            for a, b in zip(cycle, cycle[1:]):
                for where in inside[(a, b)]:
                    print(f"  {a} -> {b}  {where}")
    if qt_in_core:
        failed = True
        print("Qt or libcups header outside its back end (only platform/qt_* files may include "
              "Qt, only platform/cups_* files libcups):")
        for where in qt_in_core:
            print("  " + where)
    if not failed:
        print(f"layering ok: {len(edges)} folder dependencies and {file_count} between files of "
              "one folder, no circle, no Qt or libcups in the core")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Cycles among the modules of one folder: a module is a header and the
source of the same name; it depends on each module of the folder whose
header it includes. Prints each cycle, or the graph with --graph, and exits
1 when there is a cycle.

    tools/include-cycles.py plugin [--graph]
"""
import os
import re
import sys


def modules(folder):
    graph = {}
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
    names = {os.path.splitext(f)[0] for f in os.listdir(folder) if f.endswith((".h", ".cpp"))}
    for name in names:
        deps = set()
        for ext in (".h", ".cpp"):
            path = os.path.join(folder, name + ext)
            if os.path.exists(path):
                with open(path, encoding="utf-8") as f:
                    for target in include.findall(f.read()):
                        stem = os.path.splitext(os.path.basename(target))[0]
                        if os.path.dirname(target) == "" and stem in names and stem != name:
                            deps.add(stem)
        graph[name] = sorted(deps)
    return graph


def cycles(graph):
    """Strongly connected components of more than one module (Tarjan)."""
    index, low, stack, on, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in graph[v]:
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on.discard(w)
                part.append(w)
                if w == v:
                    break
            if len(part) > 1:
                found.append(sorted(part))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    graph = modules(sys.argv[1])
    if "--graph" in sys.argv:
        for name in sorted(graph):
            print(f"{name} -> {' '.join(graph[name]) or '-'}")
    found = cycles(graph)
    for part in found:
        print("cycle: " + " <-> ".join(part))
    if not found:
        print(f"{sys.argv[1]}: {len(graph)} modules, no cycle")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

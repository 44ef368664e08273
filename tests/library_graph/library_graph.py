#!/usr/bin/env python3
"""Configures the project afresh in a folder of its own with `cmake --graphviz` and fails when the
graph of its targets and what they link has a cycle: libraries link downward only.

Usage: acyclic.py CMAKE SOURCE_DIR WORK_DIR [TOOLCHAIN_FILE]
"""
import graphlib
import re
import shutil
import subprocess
import sys
from pathlib import Path

NODE = re.compile(r'^\s*"(node\d+)" \[ label = "([^"]*)"')
EDGE = re.compile(r'^\s*"(node\d+)" -> "(node\d+)"')


def draw_graph(cmake, source, work, toolchain):
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    # Every target, one file for the whole graph.
    (work / "CMakeGraphVizOptions.cmake").write_text(
        "set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)\nset(GRAPHVIZ_GENERATE_DEPENDERS FALSE)\n")
    command = [cmake, "-S", source, "-B", str(work), f"--graphviz={work / 'graph.dot'}"]
    if toolchain:
        command.append(f"-DCMAKE_TOOLCHAIN_FILE={toolchain}")
    configured = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, stdin=subprocess.DEVNULL)
    if configured.returncode != 0:
        sys.exit(f"configuring failed:\n{configured.stdout}")
    return (work / "graph.dot").read_text()


def links(dot):
    """What each target links, by name."""
    names = {}
    edges = []
    for line in dot.splitlines():
        if line.lstrip().startswith("legend"):
            continue
        if edge := EDGE.match(line):
            edges.append(edge.groups())
        elif node := NODE.match(line):
            names[node.group(1)] = node.group(2)
    graph = {name: set() for name in names.values()}
    for user, used in edges:
        # A test program that lists its own tests after the build shows as depending on itself.
        if user != used:
            graph[names[user]].add(names[used])
    return graph


def main():
    cmake, source, work = sys.argv[1], sys.argv[2], Path(sys.argv[3])
    toolchain = sys.argv[4] if len(sys.argv) > 4 else None
    graph = links(draw_graph(cmake, source, work, toolchain))
    try:
        order = list(graphlib.TopologicalSorter(graph).static_order())
    except graphlib.CycleError as cycle:
        sys.exit("the targets link in a circle: " + " -> ".join(reversed(cycle.args[1])))
    print(f"{len(order)} targets, no cycle")


if __name__ == "__main__":
    main()

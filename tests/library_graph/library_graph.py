#!/usr/bin/env python3
"""Configures the project afresh in a folder of its own and checks its library graph: the targets
and what they link (`cmake --graphviz`) have no cycle, and the folders' includes follow the links.
Each folder declares its libraries, so a file may include a header of another folder only when a
library of its own folder links a library of that folder, directly or further down.

Usage: library_graph.py CMAKE SOURCE_DIR WORK_DIR [TOOLCHAIN_FILE]
"""
import graphlib
import json
import re
import shutil
import subprocess
import sys
from pathlib import Path

NODE = re.compile(r'^\s*"(node\d+)" \[ label = "([^"]*)"')
EDGE = re.compile(r'^\s*"(node\d+)" -> "(node\d+)"')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = {".h", ".hpp", ".c", ".cpp"}


def configure(cmake, source, work, toolchain):
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    # Every target, one file for the whole graph.
    (work / "CMakeGraphVizOptions.cmake").write_text(
        "set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)\nset(GRAPHVIZ_GENERATE_DEPENDERS FALSE)\n")
    # Where each target is declared, from CMake's file API.
    query = work / ".cmake" / "api" / "v1" / "query"
    query.mkdir(parents=True)
    (query / "codemodel-v2").touch()
    command = [cmake, "-S", source, "-B", str(work), f"--graphviz={work / 'graph.dot'}"]
    if toolchain:
        command.append(f"-DCMAKE_TOOLCHAIN_FILE={toolchain}")
    configured = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, stdin=subprocess.DEVNULL)
    if configured.returncode != 0:
        sys.exit(f"configuring failed:\n{configured.stdout}")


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


def declaring_folders(work, source, graph):
    """The folder (relative to the source tree) each library and program is declared in; the
    top folder declares only the build's own steps (the cross-build, the packages)."""
    reply = work / ".cmake" / "api" / "v1" / "reply"
    index = json.loads(max(reply.glob("index-*.json")).read_text())
    codemodel = index["reply"]["codemodel-v2"]["jsonFile"]
    configuration = json.loads((reply / codemodel).read_text())["configurations"][0]
    folders = {}
    for target in configuration["targets"]:
        directory = configuration["directories"][target["directoryIndex"]]["source"]
        if directory != ".":
            folders[target["name"]] = Path(directory)
    # Header-only libraries are missing from the codemodel: their folder is the one whose
    # CMakeLists.txt declares them.
    for name in graph.keys() - folders.keys():
        declaration = re.compile(rf"add_library\(\s*{re.escape(name)}\s")
        for lists in Path(source).rglob("CMakeLists.txt"):
            if declaration.search(lists.read_text()):
                folders[name] = lists.parent.relative_to(source)
    return {name: folder for name, folder in folders.items() if folder != Path(".")}


def below(graph, target):
    """Every target that target links, directly or further down."""
    seen = set()
    waiting = [target]
    while waiting:
        for used in graph.get(waiting.pop(), ()):
            if used not in seen:
                seen.add(used)
                waiting.append(used)
    return seen


def includes_against_links(source, graph, folders):
    """Each include that runs to a folder none of whose libraries the including folder links."""
    source = Path(source)
    targets_of = {}
    for target, folder in folders.items():
        targets_of.setdefault(folder, set()).add(target)
    may_use = {}
    for folder, targets in targets_of.items():
        reached = set().union(*(below(graph, target) for target in targets))
        may_use[folder] = {folder} | {folders[t] for t in reached if t in folders}

    faults = []
    for path in sorted(source.rglob("*")):
        relative = path.relative_to(source)
        if path.suffix not in SOURCE_SUFFIXES or relative.parts[0].startswith((".", "build")):
            continue
        home = relative.parent
        if home not in targets_of:
            continue
        for name in INCLUDE.findall(path.read_text(errors="replace")):
            header = source / name if (source / name).exists() else path.parent / name
            if not header.exists():
                continue
            used = header.resolve().relative_to(source.resolve()).parent
            if used in targets_of and used not in may_use[home]:
                faults.append(f"{relative} includes {name}, but nothing {home}/ declares "
                              f"links a library of {used}/")
    return faults


def main():
    cmake, source, work = sys.argv[1], sys.argv[2], Path(sys.argv[3])
    toolchain = sys.argv[4] if len(sys.argv) > 4 else None
    configure(cmake, source, work, toolchain)
    graph = links((work / "graph.dot").read_text())
    try:
        order = list(graphlib.TopologicalSorter(graph).static_order())
    except graphlib.CycleError as cycle:
        sys.exit("the targets link in a circle: " + " -> ".join(reversed(cycle.args[1])))
    faults = includes_against_links(source, graph, declaring_folders(work, source, graph))
    if faults:
        sys.exit("includes that run against the links:\n" + "\n".join(faults))
    print(f"{len(order)} targets, no cycle, every include follows the links")


if __name__ == "__main__":
    main()

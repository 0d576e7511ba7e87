#!/usr/bin/env python3
"""Finds include cycles between the files of each floor.

A floor's files pair up by name (view.h with view.cpp, in the same folder)
into units; a unit uses another when one of its files includes the other's
header, by its name beside it or through the floor's own include root
("ui/documents/view.h" inside ui, whose files lie in rooms of their own). Units
that reach each other, in two steps or round a longer loop, form a cycle.
Every cycle found must be in the allowed list, and every cycle in the list
must still be found, so the list stays true.

    includecycles.py --allowed FILE ROOT=FOLDER...

The allowed list has one cycle a line, "root: unit unit ...  # why".
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)\.h"')


def units_of(folder):
    """The units of a folder and the folders under it: the name from the
    folder ("documents/view") -> its files. A folder of public headers
    ("public") holds the headers of the sources beside it: one unit each."""
    units = {}
    for here, dirs, names in os.walk(folder):
        dirs.sort()
        for name in sorted(names):
            stem, ext = os.path.splitext(name)
            if ext in ('.h', '.cpp'):
                parts = os.path.relpath(os.path.join(here, stem), folder).split(os.sep)
                unit = os.path.join(*[p for p in parts[:-1] if p != 'public'], parts[-1])
                units.setdefault(unit, []).append(os.path.join(here, name))
    return units


def uses(root, units):
    """Unit -> the other units of the floor whose headers it includes."""
    graph = {unit: set() for unit in units}
    for unit, files in units.items():
        beside = os.path.dirname(unit)
        for path in files:
            with open(path, encoding='utf-8') as source:
                for line in source:
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    name = match.group(1)
                    if name.startswith(root + '/'):
                        name = name[len(root) + 1:]
                    elif os.path.join(beside, name) in units:
                        name = os.path.join(beside, name)
                    if name in units and name != unit:
                        graph[unit].add(name)
    return graph


def cycles(graph):
    """The strongly connected sets of more than one unit (Tarjan), each sorted."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(unit):
        index[unit] = low[unit] = len(index)
        stack.append(unit)
        on_stack.add(unit)
        for other in sorted(graph[unit]):
            if other not in index:
                visit(other)
                low[unit] = min(low[unit], low[other])
            elif other in on_stack:
                low[unit] = min(low[unit], index[other])
        if low[unit] == index[unit]:
            members = []
            while True:
                other = stack.pop()
                on_stack.discard(other)
                members.append(other)
                if other == unit:
                    break
            if len(members) > 1:
                found.append(tuple(sorted(members)))

    for unit in sorted(graph):
        if unit not in index:
            visit(unit)
    return found


def allowed_cycles(path):
    allowed = set()
    with open(path, encoding='utf-8') as listing:
        for line in listing:
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            root, _, members = line.partition(':')
            allowed.add((root.strip(), tuple(sorted(members.split()))))
    return allowed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--allowed', required=True)
    parser.add_argument('floors', nargs='+', metavar='ROOT=FOLDER')
    args = parser.parse_args()
    allowed = allowed_cycles(args.allowed)
    found, graphs = set(), {}
    for floor in args.floors:
        root, _, folder = floor.partition('=')
        graphs[root] = uses(root, units_of(folder))
        for cycle in cycles(graphs[root]):
            found.add((root, cycle))
    failed = False
    for root, cycle in sorted(found - allowed):
        steps = ', '.join(f'{unit} -> {other}' for unit in cycle for other in sorted(graphs[root][unit]) if other in cycle)
        print(f"include cycle in {root}/ among {', '.join(cycle)}: {steps}", file=sys.stderr)
        failed = True
    for root, cycle in sorted(allowed - found):
        print(f"allowed cycle {root}: {' '.join(cycle)} is gone: take it off {args.allowed}", file=sys.stderr)
        failed = True
    if failed:
        return 1
    print(f"include cycles: none but the {len(allowed)} allowed, in {len(args.floors)} floors")
    return 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""Checks the rooms of a floor: the folders its files are sorted into by concern.

Every source of the floor lies in one of the listed rooms, and no folder of
the floor holds more than the most files a reader takes in at a glance. The
arrows between the rooms (floors.cmake) run one way: no room reaches itself
round a loop of them. A file that includes a header of another room does so
along the arrows, straight or through the rooms an arrow points to (their
headers come along), and every arrow listed is one that some include takes,
so the list stays true.

    rooms.py --most N ROOT=FOLDER ROOM=ROOM,ROOM... ...

A room with no arrows is given as "ROOM=".
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def reach(arrows, room, seen=None):
    """The rooms that `room` may include: those its arrows name, and theirs in turn."""
    seen = set() if seen is None else seen
    for other in arrows.get(room, ()):
        if other not in seen:
            seen.add(other)
            reach(arrows, other, seen)
    return seen


def loops(arrows):
    """The rooms that reach themselves round the arrows."""
    return sorted(room for room in arrows if room in reach(arrows, room))


def check(root, folder, arrows, most):
    """The faults found, one line each."""
    faults = []
    for here, dirs, names in os.walk(folder):
        dirs.sort()
        if len(names) > most:
            faults.append(f'{os.path.relpath(here, folder) if here != folder else "the floor"}'
                          f' holds {len(names)} files, more than {most}')
        room = os.path.relpath(here, folder)
        for name in names:
            if not name.endswith(('.h', '.cpp')):
                continue
            if room == '.' or room not in arrows:
                faults.append(f'{os.path.relpath(os.path.join(here, name), folder)} lies in no room of {root}/')
    for room in sorted(arrows):
        for other in sorted(arrows[room] - arrows.keys()):
            faults.append(f'the arrow {room} -> {other} leads to no room of the list')
    for room in loops(arrows):
        faults.append(f'the room {room} reaches itself round the arrows: {room} -> {", ".join(sorted(arrows[room]))}')
    used = set()
    for room in sorted(arrows):
        allowed = reach(arrows, room)
        path = os.path.join(folder, room)
        if not os.path.isdir(path):
            faults.append(f'the room {room} has no folder {path}')
            continue
        for name in sorted(os.listdir(path)):
            if not name.endswith(('.h', '.cpp')):
                continue
            with open(os.path.join(path, name), encoding='utf-8') as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if match and match.group(1).startswith('../'):
                        faults.append(f'{room}/{name}:{number} includes {match.group(1)}: '
                                      f'another room is reached through {root}/, along the arrows')
                    if not match or not match.group(1).startswith(root + '/'):
                        continue
                    other = match.group(1)[len(root) + 1:].split('/')[0]
                    if other == room or other not in arrows:
                        continue
                    if other in arrows.get(room, ()):
                        used.add((room, other))
                    elif other not in allowed:
                        faults.append(f'{room}/{name}:{number} includes {match.group(1)}: '
                                      f'no arrow leads from {room} to {other}')
    for room in sorted(arrows):
        for other in sorted(arrows[room]):
            if other in arrows and (room, other) not in used:
                faults.append(f'the arrow {room} -> {other} is taken by no include: take it off the list')
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--most', type=int, required=True)
    parser.add_argument('floor', metavar='ROOT=FOLDER')
    parser.add_argument('rooms', nargs='+', metavar='ROOM=ROOM,ROOM')
    args = parser.parse_args()
    root, _, folder = args.floor.partition('=')
    arrows = {}
    for entry in args.rooms:
        room, _, uses = entry.partition('=')
        arrows[room] = {other for other in uses.split(',') if other}
    faults = check(root, folder, arrows, args.most)
    for fault in faults:
        print(f'rooms of {root}/: {fault}', file=sys.stderr)
    if faults:
        return 1
    print(f'rooms of {root}/: {len(arrows)} rooms, every include along their arrows')
    return 0


if __name__ == '__main__':
    sys.exit(main())

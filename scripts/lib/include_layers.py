#!/usr/bin/env python3
"""Checks that the program's includes point down, from app/ to the features (power/,
hide/), to common/, to platform/, and never between the two features; and that no
files include each other in a circle (a header and its source file count as one).
Prints every include against that and every circle; exits 1 when there is any."""
import os
import re
import subprocess
import sys

RANK = {"platform": 0, "common": 1, "power": 2, "hide": 2, "app": 3}
INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')


def main():
    listed = subprocess.run(["git", "ls-files", *[f"{folder}/*" for folder in RANK]],
                            capture_output=True, text=True, check=True).stdout.split()
    edges = {}
    problems = []
    for path in listed:
        if not path.endswith((".h", ".cpp")):
            continue
        folder = path.split("/")[0]
        unit = os.path.splitext(path)[0]
        with open(path, encoding="utf-8") as source:
            for line in source:
                match = INCLUDE.match(line)
                target = match.group(1) if match else ""
                target_folder = target.split("/")[0]
                if target_folder not in RANK:
                    continue
                if target_folder != folder and RANK[target_folder] >= RANK[folder]:
                    problems.append(f"{path} includes {target}, which is not below it")
                target_unit = os.path.splitext(target)[0]
                if target_unit != unit:
                    edges.setdefault(unit, set()).add(target_unit)
    problems += [f"circle: {' -> '.join(circle)}" for circle in circles(edges)]
    for problem in problems:
        print(problem)
    return 1 if problems else 0


def circles(edges):
    """One circle through each strongly tied group of units, found by depth-first search."""
    found, state, stack = [], {}, []

    def visit(unit):
        state[unit] = "open"
        stack.append(unit)
        for nxt in sorted(edges.get(unit, ())):
            if state.get(nxt) == "open":
                found.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[unit] = "done"

    for unit in sorted(edges):
        if unit not in state:
            visit(unit)
    return found


if __name__ == "__main__":
    sys.exit(main())

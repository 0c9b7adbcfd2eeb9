"""Holds the library table of docs/architecture.md to the links that CMake knows, or writes it from them.

The table lies between the two marker lines below. Each row names a library of the program (or, with a `*`, every
library that matches, such as the published registers of the apps), its folder, the project's libraries that it links
directly, and a note in words. A library stands on what it links and on what those pass on; the table shows the
direct links only, highest floor first, so that a reader can follow a library down to the board.

    libraries.py LAYERS SOURCE DOC            fails on a row that leaves out a link, names one too many, or is missing
    libraries.py LAYERS SOURCE DOC --write    writes the table from CMake, keeping each row's note
    libraries.py LAYERS SOURCE DOC --planted  passes only when a link taken out of a row and one added are both found
"""

import argparse
import fnmatch
import re
import sys
from pathlib import Path

from layers import LIBRARY_TYPES, PROGRAM, read_layers

BEGIN = "<!-- library table: begin -->"
END = "<!-- library table: end -->"
HEADER = ["| Library | Folder | Links | Note |", "|---|---|---|---|"]
NAME = re.compile(r"`([^`]+)`")


def program_libraries(targets, root):
    """Each library of the program, with its folder and the project's libraries that it links directly."""
    program = (root / PROGRAM).resolve()
    libraries = {}
    for name, target in targets.items():
        if target.type in LIBRARY_TYPES and target.folder.is_relative_to(program):
            links = {l for l in [*target.links("LINK_LIBRARIES"), *target.links("INTERFACE_LINK_LIBRARIES")]
                     if l in targets and l != name}
            folder = target.folder.relative_to(program).as_posix()
            libraries[name] = (folder if folder != "." else PROGRAM, links)
    return libraries


def floors(libraries):
    """A library's floor: one above the highest of those it links, the board's at 0."""
    floor = {}

    def of(name):
        if name not in floor:
            floor[name] = 1 + max((of(link) for link in libraries[name][1] if link in libraries), default=-1)
        return floor[name]

    for name in libraries:
        of(name)
    return floor


def read_table(text):
    """The rows between the markers: (names or patterns, links, note), and the text before and after."""
    before, found, rest = text.partition(BEGIN)
    table, found_end, after = rest.partition(END)
    if not found or not found_end:
        raise SystemExit(f"the markers {BEGIN} and {END} are not both in the document")
    rows = []
    for line in table.strip().splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if line.strip() in HEADER or len(cells) != 4:
            continue
        rows.append((NAME.findall(cells[0]), set(NAME.findall(cells[2])), cells[3]))
    return before, rows, after


def row_of(name, rows):
    """The row that names the library itself, or else the first whose pattern matches it."""
    for index, (names, _, _) in enumerate(rows):
        if name in names:
            return index
    for index, (names, _, _) in enumerate(rows):
        if any("*" in n and fnmatch.fnmatchcase(name, n) for n in names):
            return index
    return None


def mismatches(libraries, rows):
    found = []
    matched = set()
    for name in sorted(libraries):
        index = row_of(name, rows)
        if index is None:
            found.append(f"{name} has no row")
            continue
        matched.add(index)
        links, written = libraries[name][1], rows[index][1]
        for link in sorted(links - written):
            found.append(f"{name} links {link}, which its row leaves out")
        for link in sorted(written - links):
            found.append(f"{name}'s row names {link}, which it does not link")
    for index, (names, _, _) in enumerate(rows):
        if index not in matched:
            found.append(f"the row of {', '.join(names)} names no library of the program")
    return found


def write_table(libraries, rows):
    notes = {}
    for names, _, note in rows:
        for name in names:
            notes[name] = note
    floor = floors(libraries)
    # The published registers of the apps all stand on the same library, and take one row together.
    pattern = "qd_*_registers"
    grouped = [n for n in libraries if fnmatch.fnmatchcase(n, pattern)]
    shared = {frozenset(libraries[n][1]) for n in grouped}
    if len(shared) != 1:
        grouped = []
    lines = list(HEADER)
    if grouped:
        floor[pattern] = floor[grouped[0]]
        libraries = {n: v for n, v in libraries.items() if n not in grouped} | {pattern: ("", next(iter(shared)))}
    order = sorted(libraries, key=lambda n: (-floor[n], libraries[n][0], n))
    for name in order:
        if name == pattern:
            folder, links = "each app's folder", libraries[name][1]
        else:
            folder, links = libraries[name]
            folder = f"`{folder}`"
        cell = ", ".join(f"`{l}`" for l in sorted(links, key=lambda l: (-floor.get(l, 0), l))) or "nothing"
        lines.append(f"| `{name}` | {folder} | {cell} | {notes.get(name, '')} |")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("layers")
    parser.add_argument("root", type=Path)
    parser.add_argument("doc", type=Path)
    group = parser.add_mutually_exclusive_group()
    group.add_argument("--write", action="store_true")
    group.add_argument("--planted", action="store_true")
    arguments = parser.parse_args()
    libraries = program_libraries(read_layers(arguments.layers), arguments.root.resolve())
    text = arguments.doc.read_text()
    before, rows, after = read_table(text)

    if arguments.write:
        arguments.doc.write_text(f"{before}{BEGIN}\n{write_table(libraries, rows)}\n{END}{after}")
        return 0

    if arguments.planted:
        # Take a link out of the row of the web library and plant one that it does not have.
        index = row_of("qd_web", rows)
        names, links, note = rows[index]
        taken = sorted(links)[0]
        rows[index] = (names, (links - {taken}) | {"qd_steam"}, note)
        found = mismatches(libraries, rows)
        expected = {f"qd_web links {taken}, which its row leaves out",
                    "qd_web's row names qd_steam, which it does not link"}
        print("\n".join(found) or "nothing found")
        return 0 if set(found) == expected else 1

    found = mismatches(libraries, rows)
    for line in found:
        print(line)
    if found:
        print(f"the library table of {arguments.doc.name} differs from CMake in {len(found)} places; "
              f"tests/layering/libraries.py --write writes it again")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

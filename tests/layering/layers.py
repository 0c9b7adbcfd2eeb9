"""Holds every include in quotes of the project's sources against the graph of its CMake targets.

A header belongs to the target that lists it (among its sources or in a header set), or else to the libraries of
its folder that list none. A file may include a header of its own target, or of a target that its target links, directly or through
the public links of those. A header that belongs to no library (a test's fixture, a tool's table) is shared by the
tests, benchmarks and tools, but never by the program. Headers of the system, and the files that the build
generates, are not looked at.

    layers.py LAYERS SOURCE BUILD                      refuses every include that the links do not allow
    layers.py LAYERS SOURCE BUILD --expect-refused F=H plants `#include "H"` in F, in memory, and passes only when
                                                       the check refuses that one include and finds nothing else
"""

import argparse
import re
import sys
from dataclasses import dataclass, field
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
LIBRARY_TYPES = {"STATIC_LIBRARY", "SHARED_LIBRARY", "OBJECT_LIBRARY", "MODULE_LIBRARY", "INTERFACE_LIBRARY"}
SOURCE_SUFFIXES = {".cpp", ".cc", ".h", ".hpp", ".inc"}
PROGRAM = "qdApp"


@dataclass
class Target:
    name: str
    type: str
    folder: Path
    properties: dict = field(default_factory=dict)

    def paths(self, *names):
        for name in names:
            for value in self.properties.get(name, []):
                if "$<" not in value:
                    path = Path(value)
                    yield (path if path.is_absolute() else self.folder / path).resolve()

    def links(self, name):
        """The project's targets among a property's links; a link only for linking carries no headers."""
        for value in self.properties.get(name, []):
            value = re.sub(r"^\$<BUILD_INTERFACE:(.*)>$", r"\1", value)
            if "$<" not in value:
                yield value


def read_layers(path):
    targets = {}
    for line in Path(path).read_text().splitlines():
        kind, name, *rest = line.split("\t")
        if kind == "TARGET":
            targets[name] = Target(name, rest[0], Path(rest[1]).resolve())
        else:
            targets[name].properties[kind] = rest[0].split(";") if rest and rest[0] else []
    return targets


class Layers:
    def __init__(self, targets, root, build):
        self.targets = targets
        self.root = root.resolve()
        self.build = build.resolve()
        self.include_roots = sorted(
            {p for t in targets.values() for p in t.paths("INCLUDE_DIRECTORIES", "INTERFACE_INCLUDE_DIRECTORIES")
             if self.ours(p) and p.is_dir()})
        self.listed = {}  # a file that a target names, and those targets
        for target in targets.values():
            sets = [k for k in target.properties if k.startswith("HEADER_SET_")]
            for path in target.paths("SOURCES", "INTERFACE_SOURCES", *sets):
                self.listed.setdefault(path, set()).add(target.name)
        self.by_folder = {}
        for target in targets.values():
            self.by_folder.setdefault(target.folder, []).append(target)

    def owners(self, path):
        if path in self.listed:
            return self.listed[path]
        here = self.by_folder.get(path.parent, [])
        libraries = {t.name for t in here if t.type in LIBRARY_TYPES}
        # A library that names its headers, as the published registers do, owns those alone.
        unnamed = {n for n in libraries if not any(k.startswith("HEADER_SET_") for k in self.targets[n].properties)}
        return unnamed or libraries or {t.name for t in here}

    def allowed(self, name):
        """The target and every target whose headers reach it through the links. A library of headers alone has
        only the links that it passes on."""
        reached = {name}
        own = self.targets[name]
        pending = [l for l in [*own.links("LINK_LIBRARIES"), *own.links("INTERFACE_LINK_LIBRARIES")] if l in self.targets]
        while pending:
            link = pending.pop()
            if link not in reached:
                reached.add(link)
                pending += [l for l in self.targets[link].links("INTERFACE_LINK_LIBRARIES") if l in self.targets]
        return reached

    def ours(self, path):
        return path.is_relative_to(self.root) and not path.is_relative_to(self.build)

    def resolve(self, including, text):
        for base in [including.parent, *self.include_roots]:
            candidate = (base / text).resolve()
            if candidate.is_file():
                return candidate if self.ours(candidate) else None
        return None

    def shareable(self, path, belongs):
        """A header of no library, included from outside the program."""
        libraries = {name for name in belongs if self.targets[name].type in LIBRARY_TYPES}
        return not libraries and not path.is_relative_to(self.root / PROGRAM)

    def files(self):
        """Every source and header of a folder that holds a target, with the targets that it belongs to."""
        seen = set()
        for folder in self.by_folder:
            if not self.ours(folder):
                continue
            for path in sorted(folder.iterdir()):
                if path.suffix in SOURCE_SUFFIXES and path.is_file():
                    seen.add(path)
                    yield path, self.owners(path)
        for path, names in self.listed.items():
            if path not in seen and self.ours(path) and path.is_file():
                yield path, names

    def refusals(self, planted=None):
        planted = planted or {}
        found = []
        for path, owners in self.files():
            texts = INCLUDE.findall(path.read_text(errors="replace")) + planted.get(path, [])
            allowed = set().union(*(self.allowed(owner) for owner in owners))
            for text in texts:
                header = self.resolve(path, text)
                if header is None:
                    continue
                belongs = self.owners(header)
                if not belongs & allowed and not self.shareable(path, belongs):
                    found.append(self.explain(path, text, owners, belongs))
        return found

    def explain(self, path, text, owners, belongs):
        where = path.relative_to(self.root)
        if not belongs:
            return f'{where}: "{text}" lies in a folder that no target builds'
        return (f'{where}: "{text}" belongs to {", ".join(sorted(belongs))}, which '
                f'{", ".join(sorted(owners))} does not stand on')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("layers")
    parser.add_argument("root", type=Path)
    parser.add_argument("build", type=Path)
    parser.add_argument("--expect-refused", action="append", default=[], metavar="FILE=HEADER")
    arguments = parser.parse_args()
    layers = Layers(read_layers(arguments.layers), arguments.root, arguments.build)

    refused = layers.refusals()
    for line in refused:
        print(line)
    if refused:
        print(f"{len(refused)} includes cross the layers")
        return 1

    missed = 0
    for plant in arguments.expect_refused:
        file, _, header = plant.partition("=")
        path = (layers.root / file).resolve()
        if not path.is_file() or layers.resolve(path, header) is None:
            print(f"cannot plant {plant}: no such file or header")
            missed += 1
            continue
        found = layers.refusals({path: [header]})
        if len(found) == 1 and found[0].startswith(f'{file}: "{header}"'):
            print(f"refused as it should be: {found[0]}")
        else:
            print(f"planted {plant}, but the check found: {found or 'nothing'}")
            missed += 1
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks that includes point down: every `#include "..."` of a folder of kernel/, core/ or app/
names its own folder or one on a lower level of the order listed under "## Layers" in
CONTRIBUTING.md. Tests, benchmarks and fuzz targets are not checked. Exits 1 naming each file and
line that breaks the order."""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
LIBRARIES = ("kernel", "core", "app")
SOURCES = (".h", ".hpp", ".c", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_levels(contributing):
    """Each folder's level: lines of the fenced block after "## Layers", bottom level first."""
    text = contributing.read_text(encoding="utf-8").splitlines()
    try:
        start = text.index("## Layers")
        begin = next(i for i in range(start, len(text)) if text[i].startswith("```")) + 1
        end = next(i for i in range(begin, len(text)) if text[i].startswith("```"))
    except (ValueError, StopIteration):
        sys.exit(f"{contributing}: no fenced list of folders under '## Layers'")
    levels = {}
    for level, line in enumerate(text[begin:end]):
        for folder in line.split():
            if folder in levels:
                sys.exit(f"{contributing}: {folder} is listed twice under '## Layers'")
            levels[folder] = level
    return levels


def folder_of(path):
    """The folder a repository path belongs to (`core/surface` for core/surface/HeightField.h), or
    None outside the libraries or inside tests."""
    parts = pathlib.PurePosixPath(path).parts
    if len(parts) < 3 or parts[0] not in LIBRARIES or "tests" in parts:
        return None
    return f"{parts[0]}/{parts[1]}"


def main():
    levels = read_levels(ROOT / "CONTRIBUTING.md")
    faults = []
    unknown = set()

    def known(folder, where):
        if folder in levels:
            return True
        if folder not in unknown:
            unknown.add(folder)
            faults.append(f"{where}: the folder {folder} is not in the order of folders: add it to the list under "
                          f"'## Layers' in CONTRIBUTING.md, above every folder it includes")
        return False

    for library in LIBRARIES:
        for path in sorted((ROOT / library).rglob("*")):
            relative = path.relative_to(ROOT).as_posix()
            source = folder_of(relative)
            if source is None or path.suffix not in SOURCES or not path.is_file():
                continue
            if not known(source, relative):
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                where = f"{relative}:{number}"
                included = match.group(1)
                parts = pathlib.PurePosixPath(included).parts
                if parts and parts[0] in LIBRARIES and "tests" in parts:
                    faults.append(f"{where}: includes test code ({included})")
                    continue
                target = folder_of(included)
                if target is None or target == source:
                    continue
                if not known(target, where):
                    continue
                if levels[target] > levels[source]:
                    faults.append(f"{where}: {source} includes {included} from {target}, which lies above it")
                elif levels[target] == levels[source]:
                    faults.append(f"{where}: {source} includes {included} from {target}, which lies beside it")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} place(s) against the order of folders in CONTRIBUTING.md ('## Layers')")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

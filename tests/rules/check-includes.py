#!/usr/bin/env python3
"""Checks every #include of ours against the folder table of docs/architecture.md.

Usage: check-includes.py SOURCE_DIR

The table ("Folders and what each may include") names each folder in its first column and, in
its "May include" column, the folders a file there may include: the names in backquotes
before a dash, or "everything" for every folder of the table. A file belongs to the row whose
folder is the longest start of its path; an include is resolved as the compiler does (the
including file's folder, then SOURCE_DIR) and belongs to a row the same way. Prints one line
per include that the table does not allow, and per folder the table or the tree lacks; exit
status 1 if there is any.
"""
import os
import re
import subprocess
import sys

DOC = "docs/architecture.md"
HEADING = "## Folders and what each may include"
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".inc", ".ipp")
SKIPPED = ("tests/fixtures/", "fuzz/corpus/")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
FOLDER = re.compile(r"`([^`]+/)`")


class Problem(Exception):
    pass


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def read_table(doc_text):
    """{folder: set of folders it may include}, from the table under HEADING."""
    lines = doc_text.splitlines()
    try:
        start = lines.index(HEADING)
    except ValueError:
        raise Problem(f'{DOC}: no heading "{HEADING}"')
    rows = []
    for line in lines[start + 1:]:
        if line.startswith("#"):
            break
        if line.startswith("|"):
            rows.append(cells(line))
        elif rows:
            break
    if len(rows) < 3:
        raise Problem(f"{DOC}: no table under \"{HEADING}\"")
    header = [h.lower() for h in rows[0]]
    if "folder" not in header or "may include" not in header:
        raise Problem(f'{DOC}: the folder table needs the columns "Folder" and "May include"')
    folder_col, include_col = header.index("folder"), header.index("may include")
    named = {}
    for row in rows[2:]:
        folders = FOLDER.findall(row[folder_col])
        if not folders:
            raise Problem(f"{DOC}: a row of the folder table names no folder: {row[folder_col]}")
        allowed = row[include_col].split("—")[0]
        for folder in folders:
            if folder in named:
                raise Problem(f"{DOC}: the folder table has `{folder}` twice")
            named[folder] = allowed
    table = {}
    for folder, allowed in named.items():
        if re.search(r"\beverything\b", allowed):
            table[folder] = set(named)
            continue
        table[folder] = set(FOLDER.findall(allowed))
        unknown = sorted(table[folder] - set(named))
        if unknown:
            raise Problem(f"{DOC}: `{folder}` may include `{unknown[0]}`, which has no row")
    return table


def source_files(root):
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "--cached", "--others",
                              "--exclude-standard"], check=True, capture_output=True,
                             text=True).stdout.splitlines()
    except (OSError, subprocess.CalledProcessError):
        out = []
        for folder, dirs, files in os.walk(root):
            dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
            rel = os.path.relpath(folder, root)
            out += [os.path.normpath(os.path.join(rel, f)) for f in files]
    return sorted(f for f in out if f.endswith(SOURCE_SUFFIXES) and not f.startswith(SKIPPED)
                  and os.path.isfile(os.path.join(root, f)))


def owner(table, path):
    found = [f for f in table if path.startswith(f)]
    return max(found, key=len) if found else None


def resolve(root, including, kind, name):
    """The included file as a path from root, or None when it is not one of ours."""
    places = [os.path.dirname(including)] if kind == '"' else []
    for place in places + [""]:
        path = os.path.normpath(os.path.join(place, name))
        if not path.startswith("..") and os.path.isfile(os.path.join(root, path)):
            return path
    return None


def check(root):
    """The problems found, one line each."""
    try:
        with open(os.path.join(root, DOC), encoding="utf-8") as f:
            table = read_table(f.read())
    except (OSError, Problem) as e:
        return [str(e)]
    problems = [f"{DOC}: the folder table names `{folder}`, which does not exist"
                for folder in sorted(table) if not os.path.isdir(os.path.join(root, folder))]
    for path in source_files(root):
        home = owner(table, path)
        if home is None:
            problems.append(f"{path}: its folder is not in the folder table of {DOC}")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                target = m and resolve(root, path, m.group(1), m.group(2))
                if not target:
                    continue
                there = owner(table, target)
                if there == home or there in table[home]:
                    continue
                problems.append(f"{path}:{number}: includes {target}: `{home}` may not include "
                                f"`{there or os.path.dirname(target) + '/'}` ({DOC})")
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    problems = check(os.path.abspath(sys.argv[1]))
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) or folder(s) break the folder table", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

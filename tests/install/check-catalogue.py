#!/usr/bin/env python3
"""Every msgid of the catalogue is a text piece the program's sources hold, and every code
its comments name is documented in the manual. Arguments: source root, .po file."""
import ast
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
po = pathlib.Path(sys.argv[2]).read_text(encoding="utf-8")
manual = (root / "docs/man/quern.1.md").read_text(encoding="utf-8")

sources = ""
for folder in ("app", "layout", "fields", "raster", "platform", "preview", "commands", "printers"):
    for path in sorted((root / folder).rglob("*.[ch]*")):
        sources += path.read_text(encoding="utf-8", errors="replace")

failures = []
for block in po.split("\n\n"):
    ids = re.findall(r'^msgid ("(?:[^"\\]|\\.)*")$', block, re.M)
    codes = re.findall(r"^#\. ((?:Q\d+ ?)+|context)", block, re.M)
    if not ids or ids[0] == '""':
        continue
    text = ast.literal_eval(ids[0])
    # The sources hold the piece as a C++ string literal, quotes escaped.
    if text.replace('"', '\\"') not in sources:
        failures.append(f"msgid not in the sources: {text!r}")
    for code in (codes[0].split() if codes else []):
        if code != "context" and f"**{code}**" not in manual:
            failures.append(f"code {code} not in docs/man/quern.1.md")
    if not codes:
        failures.append(f"msgid without a code comment: {text!r}")

for failure in failures:
    print(failure, file=sys.stderr)
sys.exit(1 if failures else 0)

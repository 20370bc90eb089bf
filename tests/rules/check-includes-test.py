#!/usr/bin/env python3
"""Runs check-includes.py over small trees, each with a folder table and a few files."""
import importlib.util
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("check_includes",
                                              os.path.join(HERE, "check-includes.py"))
check_includes = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_includes)

TABLE = """# How it is built

## Folders and what each may include

| Folder | Holds | May include |
|---|---|---|
| `base/` | the bottom | nothing of ours above it |
| `mid/` | the middle | `base/` |
| `mid/inner/` | a subfolder with a row of its own | `base/`, `mid/` |
| `side/` | beside the middle | `base/` — never `mid/` |
| `top/`, `tests/` | the top and the tests | everything |

## The next part
"""

BASE = {"base/b.h": "", "mid/m.h": '#include "base/b.h"\n', "side/s.h": "",
        "mid/inner/i.h": "", "top/t.cpp": '#include "mid/m.h"\n#include "side/s.h"\n',
        "tests/t_test.cpp": '#include "top/t.cpp"\n'}


class Case:
    def __init__(self, what, files, want, table=TABLE):
        self.what, self.files, self.want, self.table = what, files, want, table


CASES = [
    Case("allowed includes pass", {}, []),
    Case("an upward include is named with its line",
         {"base/up.cpp": '#include <vector>\n\n#include "mid/m.h"\n'},
         ["base/up.cpp:3: includes mid/m.h: `base/` may not include `mid/`"]),
    Case("the note after the dash allows nothing",
         {"side/x.cpp": '#include "mid/m.h"\n'},
         ["side/x.cpp:1: includes mid/m.h: `side/` may not include `mid/`"]),
    Case("a subfolder with a row of its own is held to it",
         {"mid/inner/x.cpp": '#include "side/s.h"\n', "mid/y.cpp": '#include "mid/inner/i.h"\n'},
         ["mid/inner/x.cpp:1: includes side/s.h: `mid/inner/` may not include `side/`",
          "mid/y.cpp:1: includes mid/inner/i.h: `mid/` may not include `mid/inner/`"]),
    Case("a subfolder without a row belongs to its folder",
         {"base/deep/d.h": '#include "base/b.h"\n#include "top/t.cpp"\n'},
         ["base/deep/d.h:2: includes top/t.cpp: `base/` may not include `top/`"]),
    Case("a name is looked for beside the file first, then at the top",
         {"base/mid/m.h": "", "base/x.cpp": '#include "mid/m.h"\n#include "../mid/m.h"\n',
          "side/y.cpp": '#include <top/t.cpp>\n#include "zint.h"\n#include <vector>\n'},
         ["base/x.cpp:2: includes mid/m.h: `base/` may not include `mid/`",
          "side/y.cpp:1: includes top/t.cpp: `side/` may not include `top/`"]),
    Case("a file in a folder the table lacks",
         {"renamed/r.cpp": ""},
         ["renamed/r.cpp: its folder is not in the folder table of docs/architecture.md"]),
    Case("a row whose folder is gone", {},
         ["docs/architecture.md: the folder table names `gone/`, which does not exist"],
         TABLE.replace("| `side/` |", "| `gone/` | left behind | `base/` |\n| `side/` |")),
    Case("a folder allowed but without a row", {},
         ["docs/architecture.md: `mid/` may include `gone/`, which has no row"],
         TABLE.replace("| `base/` |\n| `mid/inner/`", "| `base/`, `gone/` |\n| `mid/inner/`")),
    Case("no table under the heading", {},
         ['docs/architecture.md: no table under "## Folders and what each may include"'],
         TABLE.split("|")[0]),
]


class CheckIncludes(unittest.TestCase):
    def test_cases(self):
        for row, c in enumerate(CASES):
            with self.subTest(row=row, what=c.what), tempfile.TemporaryDirectory() as root:
                os.mkdir(os.path.join(root, "docs"))
                with open(os.path.join(root, "docs/architecture.md"), "w") as f:
                    f.write(c.table)
                for path, text in {**BASE, **c.files}.items():
                    os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                    with open(os.path.join(root, path), "w") as f:
                        f.write(text)
                got = [p.split(" (docs/")[0] for p in check_includes.check(root)]
                self.assertEqual(sorted(got), sorted(c.want))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])

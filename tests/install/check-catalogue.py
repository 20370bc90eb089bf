#!/usr/bin/env python3
"""The program's messages, their catalogue and the manual agree.

- Every row of the table of messages (platform/message_table.h) with a Q code is listed in
  quern(1) (docs/man/quern.1.md), and every code the manual lists is a row of the table.
- Every row whose text is Chinese has its English text in the catalogue, with the same parts
  in braces, and no CJK character in it.
- Every msgid of the catalogue is a text of the table or a piece the sources hold (a Tr()
  piece), and every code its comment names is in the manual.
- No string literal of the program's sources outside the table holds a CJK character: a
  user-facing text is a message of the table, never a literal where it is used.
- No string literal of the folders that write what users read (the command line, the dump,
  the check, the pictures, the virtual printer, and the records, the interpreter and the
  objects whose reasons they show) is English prose: two words of small letters side by
  side, once markup, escapes and parts in braces are left aside. What is not prose (page
  markup, style sheets, scripts, file syntax, kinds' names) is named in NOT_PROSE.

Arguments: source root, .po file. With --self-test, runs itself over small trees and checks
that each fault is found."""
import ast
import pathlib
import re
import sys
import tempfile

TABLE = "platform/message_table.h"
CJK = re.compile(r"[\u3000-\u303f\u3400-\u9fff\uf900-\ufaff\uff00-\uffef]")
PART = re.compile(r"\{(\w+)\}")
# Literals that are not messages: the fontconfig aliases of the Chinese face names.
NOT_MESSAGES = (("platform/text/fonts.cpp", "<family>"),)
# The folders whose output users read, and their literals that look like prose but are not:
# (file, a piece of the literal).
SHOWN = ("app", "dump", "check", "pictures", "virtual_printer", "records", "interpreter", "objects", "service")
NOT_PROSE = (
    ("virtual_printer/web_view.cpp", "font-family:"),  # the style sheet
    ("virtual_printer/web_view.cpp", "'use strict';"),  # the script; its words come from the page
    ("virtual_printer/web_view.cpp", "/jobs/("),  # the paths it serves
    ("virtual_printer/page_frame.cpp", "font-family:"),  # the style sheet
    ("virtual_printer/job_pdf.cpp", "endobj"),  # PDF syntax
    ("pictures/contact_sheet.cpp", "font-family:"),  # the style sheet
    # The kinds' names, as the report's "kind" and the finding lines give them.
    ("objects/object_kinds.cpp", ""),
    ("interpreter/draw_areas.cpp", " area"),
    # The service's metrics: the HELP lines of the metric format, read by programs.
    ("service/service_api.cpp", "# HELP "),
    ("service/service_workers.cpp", "# HELP "),
    ("service/service_pages.cpp", "font-size:"),  # the style sheet
    ("service/service_pages.cpp", "'use strict';"),  # the script; its words come from the page
    # The store's SQL statements.
    ("service/store/sql_service_store.cpp", "CREATE TABLE "),
    ("service/store/store_migrations.cpp", "CREATE TABLE "),
)
# English prose: two words of small letters, a space between them.
PROSE = re.compile(r"\b[a-z]{2,}(?:'[a-z]+)? [a-z]{2,}\b")


def prose(literal):
    """Whether LITERAL holds English prose once escapes, markup and parts are left aside."""
    text = re.sub(r"\\.", " ", literal)
    text = re.sub(r"<[^<>]*(?:>|$)|^[^<>]*>", " ", text)
    text = re.sub(r"\{[^{}]*\}|%[A-Z]+%", " ", text)
    return PROSE.search(text) is not None


def literals(text):
    """The string literals of C++ source TEXT, with their line numbers (comments skipped)."""
    found = []
    i, line, n = 0, 1, len(text)
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not text[i - 1].isalnum()):
            open_ = text.find("(", i + 2)
            delim = text[i + 2:open_]
            close = text.find(")" + delim + '"', open_)
            close = n if close < 0 else close
            found.append((line, text[open_ + 1:close]))
            line += text.count("\n", i, close)
            i = close + len(delim) + 2
        elif c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            found.append((line, text[i + 1:j]))
            i = j + 1
        elif c == "'" and not (i > 0 and text[i - 1].isalnum()):
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        else:
            i += 1
    return found


def table_rows(root):
    """The rows of the table, one a line; a row that is not on one line is a fault."""
    text = (root / TABLE).read_text(encoding="utf-8")
    body = text[text.find("kMessages[] = {"):]
    body = body[:body.find("\n};")]
    rows, broken = [], []
    for line in body.splitlines()[1:]:
        found = re.fullmatch(r'\s*\{"([^"]+)", ("(?:[^"\\]|\\.)*")\},\s*', line)
        if found:
            rows.append((found.group(1), ast.literal_eval(found.group(2))))
        elif line.strip() and not line.strip().startswith("//"):
            broken.append(line.strip())
    return rows, broken


def catalogue(po):
    entries = {}
    for block in po.split("\n\n"):
        ids = re.findall(r'^msgid ("(?:[^"\\]|\\.)*")$', block, re.M)
        contexts = re.findall(r'^msgctxt ("(?:[^"\\]|\\.)*")$', block, re.M)
        strs = re.findall(r'^msgstr ("(?:[^"\\]|\\.)*")$', block, re.M)
        codes = re.findall(r"^#\. ((?:Q\d+ ?)+|context)", block, re.M)
        if not ids or ids[0] == '""':
            continue
        context = ast.literal_eval(contexts[0]) + "\x04" if contexts else ""
        entries[context + ast.literal_eval(ids[0])] = (
            codes[0].split() if codes else None,
            ast.literal_eval(strs[0]) if strs else "",
        )
    return entries


def check(root, po):
    failures = []
    manual = (root / "docs/man/quern.1.md").read_text(encoding="utf-8")
    rows, broken = table_rows(root)
    for line in broken:
        failures.append(f"a row of {TABLE} that is not one line {{code, text}}: {line[:60]}")
    entries = catalogue(po)
    table_texts = {text for _, text in rows}
    codes = [code for code, _ in rows]
    for code in sorted({c for c in codes if codes.count(c) > 1}):
        failures.append(f"code {code} is twice in {TABLE}")
    for code, text in rows:
        if code.startswith("Q") and f"**{code}**" not in manual:
            failures.append(f"code {code} not in docs/man/quern.1.md")
        if not CJK.search(text):
            continue
        key = code + "\x04" + text if code + "\x04" + text in entries else text
        if key not in entries:
            failures.append(f"{code}: no English text in the catalogue: {text!r}")
            continue
        english = entries[key][1]
        if sorted(PART.findall(english)) != sorted(PART.findall(text)):
            failures.append(f"{code}: the English text has other parts: {english!r}")
        if CJK.search(english):
            failures.append(f"{code}: the English text holds a CJK character: {english!r}")
    listed = set(re.findall(r"^\*\*(Q\d+)\*\*", manual, re.M))
    for code in sorted(listed - set(codes)):
        failures.append(f"code {code} of the manual is not in {TABLE}")

    sources = {}
    # The program's folders: every top-level folder that holds C++ sources, but for the
    # tests, fuzzers, benchmarks and builds.
    folders = sorted(d.name for d in root.iterdir()
                     if d.is_dir() and not d.name.startswith((".", "build"))
                     and d.name not in ("tests", "fuzz", "bench") and any(d.rglob("*.cpp")))
    for folder in folders:
        for path in sorted((root / folder).rglob("*.[ch]*")):
            sources[path.relative_to(root).as_posix()] = path.read_text(
                encoding="utf-8", errors="replace")
    every_literal = set()
    for name, text in sources.items():
        # What a static_assert says is for the developer.
        asserted = {(text.count("\n", 0, found.start()) + 1 + literal_line - 1, literal)
                    for found in re.finditer(r"static_assert\([^;]*\);", text)
                    for literal_line, literal in literals(found.group(0))}
        for line, literal in literals(text):
            every_literal.add(literal)
            if (name.split("/")[0] in SHOWN and name != TABLE and prose(literal)
                    and (line, literal) not in asserted
                    and not any(name == where and mark in literal for where, mark in NOT_PROSE)):
                failures.append(f"{name}:{line}: English prose outside the table of messages: "
                                f"\"{literal[:60]}\"")
            if name == TABLE or not CJK.search(literal):
                continue
            if any(name == where and mark in literal for where, mark in NOT_MESSAGES):
                continue
            # A Tr() piece of the catalogue goes through the catalogue too.
            if literal.replace('\\"', '"') in entries:
                continue
            failures.append(f"{name}:{line}: a user-facing literal outside the table of "
                            f"messages: \"{literal[:60]}\"")
    for key, (comment, _) in entries.items():
        text = key.split("\x04")[-1]
        if text not in table_texts and text.replace('"', '\\"') not in every_literal:
            failures.append(f"msgid not in the sources: {text!r}")
        if comment is None:
            failures.append(f"msgid without a code comment: {text!r}")
        for code in comment or []:
            if code != "context" and f"**{code}**" not in manual:
                failures.append(f"code {code} not in docs/man/quern.1.md")
    return failures


def self_test():
    """Each fault planted in a small tree is found; the clean tree passes."""
    table = ('inline constexpr MessageEntry kMessages[] = {\n'
             '    {"Q101", "找不到 {name}"},\n'
             '    {"Q301", "Bitmap image is not valid"},\n'
             '};\n')
    manual = "**Q101** 找不到 *NAME*\n\n**Q301** Bitmap image is not valid\n"
    po = '#. Q101: x\nmsgid "找不到 {name}"\nmsgstr "not found: {name}"\n'
    source = 'throw QuernError("Q101", {{"name", n}});  // 找不到 in a comment\n'
    cases = [
        ("clean", {}, None),
        ("a literal outside the table", {"app/a.cpp": source + 'f("已中斷");\n'},
         "user-facing literal"),
        ("a code the manual lacks", {"manual": manual.replace("**Q301**", "Q301")},
         "code Q301 not in"),
        ("no English text", {"po": ""}, "no English text"),
        ("other parts in English", {"po": po.replace("not found: {name}", "not found: {file}")},
         "other parts"),
        ("a stale code in the manual", {"manual": manual + "\n**Q999** gone\n"},
         "Q999 of the manual"),
        ("a row on two lines", {"table": table.replace('"Q301", ', '"Q301",\n     ')},
         "not one line"),
        ("English prose streamed out",
         {"app/a.cpp": source + 'out << "checked " << n << " labels with findings";\n'},
         "English prose"),
        ("English prose in a page", {"app/a.cpp": source + 'html += "<p>no labels drawn</p>";\n'},
         "English prose"),
        # Markup, keys, formats, option names and metavariables are no prose.
        ("not prose", {"app/a.cpp": source + 'f("<a href=\\"#label-1\\">", "%.2f", "--dpi N",'
                                            ' "{\\"code\\": ", "text/plain; charset=utf-8",'
                                            ' "FILE DIR", "<ESC>");\n'}, None),
        ("prose outside the folders users read", {"lib/b.cpp": 'f("a quiet zone");\n'}, None),
    ]
    ok = True
    for what, change, want in cases:
        with tempfile.TemporaryDirectory() as tmp:
            root = pathlib.Path(tmp)
            (root / "docs/man").mkdir(parents=True)
            (root / "platform").mkdir()
            (root / "app").mkdir()
            (root / "lib").mkdir()
            (root / TABLE).write_text(change.get("table", table), encoding="utf-8")
            (root / "docs/man/quern.1.md").write_text(change.get("manual", manual),
                                                      encoding="utf-8")
            (root / "app/a.cpp").write_text(change.get("app/a.cpp", source), encoding="utf-8")
            (root / "lib/b.cpp").write_text(change.get("lib/b.cpp", ""), encoding="utf-8")
            failures = check(root, change.get("po", po))
            found = any(want in f for f in failures) if want else not failures
            if not found:
                ok = False
                print(f"self-test '{what}': {failures}", file=sys.stderr)
    return 0 if ok else 1


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    failures = check(pathlib.Path(sys.argv[1]),
                     pathlib.Path(sys.argv[2]).read_text(encoding="utf-8"))
    for failure in failures:
        print(failure, file=sys.stderr)
    sys.exit(1 if failures else 0)

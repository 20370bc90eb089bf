"""Preflight check speed and memory: labels checked per second and peak resident memory of
`quern --check` over
  - the shipping example (examples/shipping.ini: resident-font texts, an outline-font text,
    a box, a Code 128, a QR Code, a logo, a TrueType text and a reverse area) with 10,000
    generated records, and
  - a label of a resident-font text and a Code 128 with 100,000 generated records.
Every record differs, so every label is drawn and decoded; a last run repeats one record to
show what the check of repeated labels costs. The shipping example is checked a second time
with --verify, every symbol of every label verified as well (a finding there is expected: its
Code 128 has 2-dot bars that a dead head dot splits).

Usage: /usr/bin/python3 bench/check_bench.py QUERN [SHIPPING_RECORDS [SIMPLE_RECORDS]]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))

SIMPLE_LAYOUT = """[Printer]\r
Device=NR-Bench\r
Width=60\r
Height=30\r
[I1]\r
Horizontal=4\r
Vertical=3\r
Font=M\r
Text="ITEM ",1,10\r
[B1]\r
Horizontal=4\r
Vertical=10\r
BARCODE=G\r
Space=2\r
HEIGHT=12\r
Text=1,10\r
"""


def shipping_records(count):
    names = ["Ada Lovelace", "Grace Hopper", "Alan Turing", "Edsger Dijkstra", "Barbara Liskov"]
    cities = ["London", "Arlington", "Wilmslow", "Rotterdam", "Los Angeles"]
    for n in range(count):
        yield "P%09d%-20s%-20s%02d\r\n" % (n, names[n % 5], cities[n % 7 % 5], 1)


def simple_records(count):
    for n in range(count):
        yield "A%09d\r\n" % n


def run(quern, folder, layout, records, label, options=()):
    data = os.path.join(folder, "data.txt")
    count = 0
    with open(data, "w", encoding="ascii") as f:
        for record in records:
            f.write(record)
            count += 1
    start = time.monotonic()
    with open(os.path.join(folder, "out.txt"), "w+", encoding="utf-8") as out:
        child = subprocess.Popen([quern, "--check", *options, layout, data], cwd=folder, stdout=out,
                                 stderr=subprocess.STDOUT)
        # The child's own peak memory, apart from the runs before it.
        _, status, usage = os.wait4(child.pid, 0)
        seconds = time.monotonic() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        # With --verify, findings (status 1 or 3) are what the run reports, not a failure.
        if child.returncode != 0 and not (options and child.returncode in (1, 3)):
            out.seek(0)
            sys.exit("check failed (%d): %s" % (child.returncode, out.read()[-2000:]))
    print("%-26s %7d labels: %7.0f labels/s, peak memory %3d MiB" % (
        label, count, count / seconds, usage.ru_maxrss // 1024))


def main():
    quern = os.path.abspath(sys.argv[1])
    shipping = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    simple = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
    work = tempfile.mkdtemp(prefix="quern-check-bench-")
    try:
        for name in ("shipping.ini", "logo.bmp"):
            shutil.copy(os.path.join(ROOT, "examples", name), work)
        with open(os.path.join(work, "simple.ini"), "w", encoding="ascii") as f:
            f.write(SIMPLE_LAYOUT)
        print("%d cores" % os.cpu_count())
        run(quern, work, "./shipping.ini", shipping_records(shipping), "shipping example")
        run(quern, work, "./shipping.ini", shipping_records(shipping), "shipping, --verify",
            ("--verify",))
        run(quern, work, "./simple.ini", simple_records(simple // 10),
            "resident font + Code 128")
        run(quern, work, "./simple.ini", simple_records(simple), "resident font + Code 128")
        run(quern, work, "./simple.ini", ("A000000042\r\n" for _ in range(simple)),
            "the same label repeated")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()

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
           [--anchor OTHER_QUERN] [--cores] [--repeat N]

With --anchor every run is made by both binaries turn about (N times each, the median
counted) and the last column is QUERN's speed-up over the anchor, measured in the same run.
With --cores the shipping example is checked with `taskset -c 0` and `taskset -c 0,1` in turn,
and the speed-up of two cores over one is printed for each binary.
"""
import argparse
import os
import shutil
import statistics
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


def write_data(folder, records):
    data = os.path.join(folder, "data.txt")
    count = 0
    with open(data, "w", encoding="ascii") as f:
        for record in records:
            f.write(record)
            count += 1
    return data, count


def timed(quern, folder, layout, data, options=(), cpus=None):
    """Seconds and peak memory (KiB) of one check."""
    command = [quern, "--check", *options, layout, data]
    if cpus:
        command = ["taskset", "-c", cpus] + command
    start = time.monotonic()
    with open(os.path.join(folder, "out.txt"), "w+", encoding="utf-8") as out:
        child = subprocess.Popen(command, cwd=folder, stdout=out, stderr=subprocess.STDOUT)
        # The child's own peak memory, apart from the runs before it.
        _, status, usage = os.wait4(child.pid, 0)
        seconds = time.monotonic() - start
        code = os.waitstatus_to_exitcode(status)
        # With --verify, findings (status 1 or 3) are what the run reports, not a failure.
        if code != 0 and not (options and code in (1, 3)):
            out.seek(0)
            sys.exit("check failed (%d): %s" % (code, out.read()[-2000:]))
    return seconds, usage.ru_maxrss


def run(binaries, repeat, folder, layout, records, label, options=()):
    data, count = write_data(folder, records)
    times = [[] for _ in binaries]
    peaks = [0 for _ in binaries]
    for _ in range(repeat if len(binaries) > 1 else 1):
        for i, quern in enumerate(binaries):
            seconds, peak = timed(quern, folder, layout, data, options)
            times[i].append(seconds)
            peaks[i] = max(peaks[i], peak)
    line = "%-26s %7d labels:" % (label, count)
    for i, _ in enumerate(binaries):
        line += " %7.0f labels/s, peak memory %3d MiB%s" % (
            count / statistics.median(times[i]), peaks[i] // 1024, ";" if i + 1 < len(binaries) else "")
    if len(binaries) > 1:
        line += "  %.2fx the anchor" % (statistics.median(times[1]) / statistics.median(times[0]))
    print(line)


def cores(binaries, repeat, folder, records):
    """The shipping example on one core and on two, turn about."""
    data, count = write_data(folder, records)
    for quern in binaries:
        one, two = [], []
        for _ in range(repeat):
            one.append(timed(quern, folder, "./shipping.ini", data, cpus="0")[0])
            two.append(timed(quern, folder, "./shipping.ini", data, cpus="0,1")[0])
        print("%-26s %7d labels: one core %7.0f labels/s, two cores %7.0f labels/s: %.2fx (%s)" % (
            "shipping, cores", count, count / statistics.median(one),
            count / statistics.median(two), statistics.median(one) / statistics.median(two),
            quern))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("quern")
    parser.add_argument("shipping", nargs="?", type=int, default=10000)
    parser.add_argument("simple", nargs="?", type=int, default=100000)
    parser.add_argument("--anchor")
    parser.add_argument("--cores", action="store_true")
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    binaries = [os.path.abspath(args.quern)] + ([os.path.abspath(args.anchor)] if args.anchor else [])
    shipping, simple = args.shipping, args.simple
    work = tempfile.mkdtemp(prefix="quern-check-bench-")
    try:
        for name in ("shipping.ini", "logo.bmp"):
            shutil.copy(os.path.join(ROOT, "examples", name), work)
        with open(os.path.join(work, "simple.ini"), "w", encoding="ascii") as f:
            f.write(SIMPLE_LAYOUT)
        print("%d cores" % len(os.sched_getaffinity(0)))
        if args.cores:
            cores(binaries, args.repeat, work, shipping_records(shipping))
            return
        run(binaries, args.repeat, work, "./shipping.ini", shipping_records(shipping),
            "shipping example")
        run(binaries, args.repeat, work, "./shipping.ini", shipping_records(shipping),
            "shipping, --verify", ("--verify",))
        if simple > 0:
            run(binaries, args.repeat, work, "./simple.ini", simple_records(simple // 10),
                "resident font + Code 128")
            run(binaries, args.repeat, work, "./simple.ini", simple_records(simple),
                "resident font + Code 128")
            run(binaries, args.repeat, work, "./simple.ini", ("A000000042\r\n" for _ in range(simple)),
                "the same label repeated")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()

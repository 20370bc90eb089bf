"""Benchmarks of quern: for each workload, the time per label (median of several runs), the
instructions and heap allocations per label (when valgrind is installed), the peak resident
memory, and the ratio to the time `cat` takes to copy the same job bytes to /dev/null, measured
in the same run.

Usage: /usr/bin/python3 bench/job_bench.py QUERN [OTHER_QUERN] [options]

With a second binary both run the same workloads turn about, and the last column gives the
second one's speed-up over the first. Workloads:

  printer-font  a resident-font text and a Code 128 symbol per record, job to /dev/null
  truetype      the same with a TrueType text that changes every label
  preview       --preview-job over the shipping labels of bench/preview_bench.py
  all-kinds     LAYOUT below, one object of most kinds (not run unless named)
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

LAYOUT = """[Printer]\r
Device=NR-Bench\r
Width=100\r
Height=60\r
QtyFixed=0\r
QtyStart=51\r
QtyLength=2\r
[L1]\r
Horizontal=2\r
Vertical=2\r
HThickness=3\r
VThickness=3\r
HLength=96\r
VLength=56\r
[I1]\r
Horizontal=5\r
Vertical=5\r
Font=M\r
Text="TO: ",11,20\r
[V1]\r
Horizontal=60\r
Vertical=5\r
FontWidth=4\r
FontHeight=4\r
Text=31,20\r
[A1]\r
Horizontal=5\r
Vertical=12\r
Text=1,10\r
[R1]\r
Horizontal=2\r
Vertical=48\r
Width=96\r
Height=10\r
[O1]\r
Horizontal=50\r
Vertical=50\r
Width=10\r
Height=5\r
[B1]\r
Horizontal=5\r
Vertical=22\r
BARCODE=G\r
Space=2\r
HEIGHT=15\r
Text=1,10,11,6\r
[Q1]\r
Horizontal=75\r
Vertical=25\r
CELLSIZE=4\r
Text="https://track.example/",1,10\r
[G1]\r
Horizontal=70\r
Vertical=2\r
FileName="logo.bmp"\r
Width=20\r
Height=10\r
[T1]\r
Horizontal=5\r
Vertical=40\r
FONTNAME=arial\r
FONTSIZE=12\r
TEXT="Handle with care"\r
[T2]\r
Horizontal=5\r
Vertical=30\r
FONTNAME=arial\r
FONTSIZE=10\r
TEXT=11,20\r
"""


# The printer-font label: a resident-font text and a Code 128 symbol, both from the record.
PRINTER_FONT_LAYOUT = """[Printer]\r
Device=NR-Bench\r
Width=100\r
Height=60\r
QtyFixed=0\r
QtyStart=51\r
QtyLength=2\r
[V1]\r
Horizontal=5\r
Vertical=5\r
FontWidth=4\r
FontHeight=4\r
Text=11,20\r
[B1]\r
Horizontal=5\r
Vertical=22\r
BARCODE=G\r
Space=2\r
HEIGHT=15\r
Text=1,10\r
"""

# The same with a TrueType text that differs from one label to the next (the parcel number).
TRUETYPE_LAYOUT = PRINTER_FONT_LAYOUT + """[T1]\r
Horizontal=5\r
Vertical=40\r
FONTNAME=arial\r
FONTSIZE=12\r
TEXT="No. ",1,10\r
"""

NAMES = ["Ada Lovelace", "Grace Hopper", "Alan Turing", "Edsger Dijkstra", "Barbara Liskov"]
CITIES = ["London", "Arlington", "Wilmslow", "Rotterdam", "Los Angeles"]


def write_data(path, records):
    with open(path, "w", newline="") as f:
        for i in range(records):
            f.write("P%09d%-20s%-20s%02d\r\n" % (i, NAMES[i % 5], CITIES[i % 5], 1 + i % 3))


def write_logo(path):
    # A small 1-bit picture: a frame and a diagonal.
    w, h = 160, 80
    row_bytes = ((w + 31) // 32) * 4
    rows = []
    for y in range(h - 1, -1, -1):
        bits = bytearray(row_bytes)
        for x in range(w):
            black = x < 3 or y < 3 or x >= w - 3 or y >= h - 3 or abs(x - 2 * y) < 2
            if not black:
                bits[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(bits))
    data = b"".join(rows)
    header = b"BM" + (62 + len(data)).to_bytes(4, "little") + b"\0\0\0\0" + (62).to_bytes(4, "little")
    info = (40).to_bytes(4, "little") + w.to_bytes(4, "little") + h.to_bytes(4, "little")
    info += (1).to_bytes(2, "little") + (1).to_bytes(2, "little") + b"\0" * 24
    palette = b"\0\0\0\0\xff\xff\xff\0"
    with open(path, "wb") as f:
        f.write(header + info + palette + data)


def median(values):
    return statistics.median(values)


def timed(command, cwd=None, stdout=subprocess.DEVNULL):
    """Runs the command; returns its wall time in seconds and peak resident memory in MiB."""
    start = time.perf_counter()
    process = subprocess.Popen(command, cwd=cwd, stdout=stdout)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit("bench: %s failed (status %d)" % (" ".join(command), status))
    return seconds, usage.ru_maxrss / 1024.0


def instructions(command, cwd):
    """Instructions the command executes, counted by valgrind; None without valgrind."""
    if shutil.which("valgrind") is None:
        return None
    with tempfile.NamedTemporaryFile() as out:
        result = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out.name]
                                + command, cwd=cwd, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True, check=True)
    found = re.search(r"Collected\s*:\s*(\d+)", result.stderr)
    return int(found.group(1)) if found else None


def allocations(command, cwd):
    """Heap blocks the command allocates, counted by valgrind; None without valgrind."""
    if shutil.which("valgrind") is None:
        return None
    result = subprocess.run(["valgrind", "--tool=memcheck", "--leak-check=no"] + command, cwd=cwd,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                            check=True)
    found = re.search(r"total heap usage:\s*([\d,]+) allocs", result.stderr)
    return int(found.group(1).replace(",", "")) if found else None


class JobWorkload:
    """quern runs a layout over generated records; the job goes to /dev/null."""

    def __init__(self, name, layout, records, small):
        self.name, self.layout, self.records, self.small = name, layout, records, small

    def prepare(self, folder, records):
        with open(os.path.join(folder, "layout.ini"), "w", newline="") as f:
            f.write(self.layout)
        write_logo(os.path.join(folder, "logo.bmp"))
        write_data(os.path.join(folder, "data-%d.txt" % records), records)

    def command(self, binary, folder, records, output="/dev/null"):
        return [binary, "-q", "--output", output, "./layout.ini", "./data-%d.txt" % records]

    def job_file(self, binary, folder, records):
        path = os.path.join(folder, "job.prn")
        subprocess.run(self.command(binary, folder, records, path), cwd=folder, check=True)
        return path

    def cleanup(self, folder):
        pass


class PreviewWorkload:
    """quern --preview-job draws every label of a job file into a folder of pictures."""

    def __init__(self, name, records, small):
        self.name, self.records, self.small = name, records, small

    def prepare(self, folder, records):
        preview_bench.write_job(os.path.join(folder, "data-%d.txt" % records), records)

    def command(self, binary, folder, records):
        return [binary, "--preview-job", "./data-%d.txt" % records, "./out"]

    def job_file(self, binary, folder, records):
        return os.path.join(folder, "data-%d.txt" % records)

    def cleanup(self, folder):
        shutil.rmtree(os.path.join(folder, "out"), ignore_errors=True)


def load_preview_bench():
    import importlib.util
    found = importlib.util.spec_from_file_location(
        "preview_bench", os.path.join(os.path.dirname(os.path.abspath(__file__)), "preview_bench.py"))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


preview_bench = load_preview_bench()

WORKLOADS = {
    "printer-font": JobWorkload("printer-font", PRINTER_FONT_LAYOUT, 1000000, (2000, 12000)),
    "truetype": JobWorkload("truetype", TRUETYPE_LAYOUT, 200000, (1000, 5000)),
    "preview": PreviewWorkload("preview", 2000, (20, 120)),
    "all-kinds": JobWorkload("all-kinds", LAYOUT, 1000000, (200, 1200)),
}
DEFAULT = ["printer-font", "truetype", "preview"]


def bench(workload, binaries, records, repeat, count_instructions):
    with tempfile.TemporaryDirectory(prefix="quern-bench-") as folder:
        workload.prepare(folder, records)
        job = workload.job_file(binaries[0], folder, records)
        times = [[] for _ in binaries]
        peaks = [0.0 for _ in binaries]
        cats = []
        for _ in range(repeat):
            # Turn about, so that the machine's load falls on every binary alike.
            for i, binary in enumerate(binaries):
                workload.cleanup(folder)
                seconds, peak = timed(workload.command(binary, folder, records), folder)
                times[i].append(seconds)
                peaks[i] = max(peaks[i], peak)
            cats.append(timed(["cat", job])[0])
        workload.cleanup(folder)
        job_bytes = os.path.getsize(job)
        cat = median(cats)
        counts = []
        allocs = []
        for binary in binaries:
            if not count_instructions:
                counts.append(None)
                allocs.append(None)
                continue
            low, high = workload.small
            measured = []
            blocks = []
            for n in (low, high):
                workload.prepare(folder, n)
                workload.cleanup(folder)
                measured.append(instructions(workload.command(binary, folder, n), folder))
                workload.cleanup(folder)
                blocks.append(allocations(workload.command(binary, folder, n), folder))
            workload.cleanup(folder)
            counts.append(None if None in measured else (measured[1] - measured[0]) / (high - low))
            allocs.append(None if None in blocks else (blocks[1] - blocks[0]) / (high - low))
    rows = []
    for i, binary in enumerate(binaries):
        t = median(times[i])
        rows.append({
            "binary": binary, "seconds": t, "ns": t * 1e9 / records, "per_second": records / t,
            "instructions": counts[i], "allocs": allocs[i], "peak": peaks[i], "cat_ratio": t / cat,
            "speedup": median(times[0]) / t,
        })
    return rows, job_bytes, cat


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("binaries", nargs="+", help="quern binaries (a second one is compared)")
    parser.add_argument("--only", action="append", choices=sorted(WORKLOADS),
                        help="run this workload (repeatable); default: " + ", ".join(DEFAULT))
    parser.add_argument("--records", action="append", default=[], metavar="NAME=N",
                        help="labels for a workload instead of its default")
    parser.add_argument("--repeat", type=int, default=5, help="runs of each binary (median)")
    parser.add_argument("--no-instructions", action="store_true",
                        help="skip the instruction counts (valgrind is slow)")
    args = parser.parse_args()
    binaries = [os.path.abspath(b) for b in args.binaries]
    sizes = dict(item.split("=", 1) for item in args.records)
    count_instructions = not args.no_instructions and shutil.which("valgrind") is not None
    if not args.no_instructions and not count_instructions:
        print("(valgrind is not installed: no instruction counts)")
    print("%-13s %9s %11s %12s %11s %12s %9s %9s%s" % (
        "workload", "labels", "ns/label", "labels/s", "instr/label", "allocs/label", "peak MiB",
        "x cat", "  speed-up" if len(binaries) > 1 else ""))
    for name in args.only or DEFAULT:
        workload = WORKLOADS[name]
        records = int(sizes.get(name, workload.records))
        rows, job_bytes, cat = bench(workload, binaries, records, args.repeat, count_instructions)
        for i, row in enumerate(rows):
            label = name if i == 0 else "  (second)"
            print("%-13s %9d %11.0f %12.0f %11s %12s %9.1f %9.1f%s" % (
                label, records, row["ns"], row["per_second"],
                "-" if row["instructions"] is None else "%.0f" % row["instructions"],
                "-" if row["allocs"] is None else "%.2f" % row["allocs"],
                row["peak"], row["cat_ratio"],
                "  %7.2fx" % row["speedup"] if len(binaries) > 1 else ""))
        print("%-13s %9s job %.1f MB, cat %.1f ms" % ("", "", job_bytes / 1e6, cat * 1e3))
        sys.stdout.flush()


if __name__ == "__main__":
    main()

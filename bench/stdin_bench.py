"""Records on standard input: the printer-font layout of bench/job_bench.py over 10,000,
100,000 and 1,000,000 records written into a pipe, the job to /dev/null. Prints the time per
label and the peak resident memory of each run: the memory stays flat as the records grow.

Usage: /usr/bin/python3 bench/stdin_bench.py QUERN
"""
import os
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from job_bench import CITIES, NAMES, PRINTER_FONT_LAYOUT  # noqa: E402


def feed(pipe, records):
    chunk = []
    for i in range(records):
        chunk.append("P%09d%-20s%-20s%02d\r\n" % (i, NAMES[i % 5], CITIES[i % 5], 1 + i % 3))
        if len(chunk) == 10000:
            pipe.write("".join(chunk).encode())
            chunk = []
    pipe.write("".join(chunk).encode())
    pipe.close()


def run(binary, layout, records):
    start = time.perf_counter()
    process = subprocess.Popen([binary, "-q", "-o", "/dev/null", layout, "-"],
                               stdin=subprocess.PIPE)
    writer = threading.Thread(target=feed, args=(process.stdin, records))
    writer.start()
    _, status, usage = os.wait4(process.pid, 0)
    writer.join()
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit("bench: quern failed on %d records (status %d)" % (records, status))
    return seconds, usage.ru_maxrss / 1024.0


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as folder:
        layout = os.path.join(folder, "stdin.ini")
        with open(layout, "w", newline="") as f:
            f.write(PRINTER_FONT_LAYOUT)
        print("%-28s %12s %14s" % ("records on standard input", "ns/label", "peak MiB"))
        for records in (10000, 100000, 1000000):
            seconds, peak = run(binary, layout, records)
            print("%-28d %12.0f %14.1f" % (records, seconds * 1e9 / records, peak))


if __name__ == "__main__":
    main()

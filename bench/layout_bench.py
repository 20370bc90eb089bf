"""Times how long quern takes to load layouts of many sections and prints the growth.

Usage: layout_bench.py QUERN [SECTIONS...]   (default: 5000 50000)

Each layout holds a [Printer] section and the given number of object sections, a mix of the
kinds a real label uses (resident, scalable and raster font texts, lines, reversed and copied
areas, linear barcodes and now and then a QR code). quern prints one record of it to
/dev/null; the processor time of the same run over a layout of one object is taken off, so
what remains is reading the layout and building its objects. Each size runs three times and
the fastest counts. The last line gives the ratio of the last size's time to the first one's: a load time
that grows linearly gives about the ratio of the sizes (10 for 5,000 and 50,000).
"""
import os
import resource
import subprocess
import sys
import tempfile

PRINTER = "[Printer]\r\nDevice=NR-Bench\r\nWidth=100\r\nHeight=60\r\nQtyFixed=1\r\n"

# One template for each kind; {n} is the section's number, {h} and {v} its position in mm.
KINDS = [
    "[I{n}]\r\nHorizontal={h}\r\nVertical={v}\r\nFont=M\r\nText=\"TO: \",11,20\r\n",
    "[V{n}]\r\nHorizontal={h}\r\nVertical={v}\r\nFontWidth=4\r\nFontHeight=4\r\nText=31,20\r\n",
    "[A{n}]\r\nHorizontal={h}\r\nVertical={v}\r\nText=1,10\r\n",
    "[L{n}]\r\nHorizontal={h}\r\nVertical={v}\r\nHThickness=3\r\nVThickness=3\r\n"
    "HLength=20\r\nVLength=10\r\n",
    "[R{n}]\r\nHorizontal={h}\r\nVertical={v}\r\nWidth=20\r\nHeight=5\r\n",
    "[B{n}]\r\nHorizontal={h}\r\nVertical={v}\r\nBARCODE=G\r\nSpace=2\r\nHEIGHT=15\r\n"
    "Text=1,10,11,6\r\n",
    "[I{n}]\r\nHorizontal={h}\r\nVertical={v}\r\nFont=S\r\nRotate=90\r\nText=1,10\r\n",
    "[O{n}]\r\nHorizontal={h}\r\nVertical={v}\r\nWidth=10\r\nHeight=5\r\n",
]
QR = "[Q{n}]\r\nHorizontal={h}\r\nVertical={v}\r\nCELLSIZE=4\r\nText=\"https://t.example/\",1,10\r\n"

RECORD = "P000000001Ada Lovelace        London              01\r\n"


def layout_text(sections):
    parts = [PRINTER]
    for n in range(1, sections + 1):
        template = QR if n % 50 == 0 else KINDS[n % len(KINDS)]
        parts.append(template.format(n=n, h=2 + n % 70, v=2 + (n // 70) % 40))
    return "".join(parts)


def child_seconds():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def fastest_run(binary, folder, layout):
    """Processor seconds (user and system) of the fastest of three runs: on a shared machine
    they vary far less than the time on the clock."""
    best = None
    for _ in range(3):
        start = child_seconds()
        subprocess.run([binary, "-q", "--output", "/dev/null", "./" + layout, "./data.txt"],
                       cwd=folder, check=True)
        seconds = child_seconds() - start
        best = seconds if best is None else min(best, seconds)
    return best


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    sizes = [int(s) for s in sys.argv[2:]] or [5000, 50000]
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "data.txt"), "w", newline="") as f:
            f.write(RECORD)
        for sections in [1] + sizes:
            with open(os.path.join(folder, "layout-%d.ini" % sections), "w", newline="") as f:
                f.write(layout_text(sections))
        base = fastest_run(binary, folder, "layout-1.ini")
        print("%12s %10s %12s" % ("sections", "seconds", "KiB layout"))
        times = []
        for sections in sizes:
            name = "layout-%d.ini" % sections
            seconds = max(0.0, fastest_run(binary, folder, name) - base)
            times.append(seconds)
            size = os.path.getsize(os.path.join(folder, name)) / 1024.0
            print("%12d %10.3f %12.0f" % (sections, seconds, size))
        if len(sizes) > 1 and times[0] > 0:
            print("ratio %d/%d sections: %.1f (linear: %.1f)"
                  % (sizes[-1], sizes[0], times[-1] / times[0], sizes[-1] / sizes[0]))


if __name__ == "__main__":
    main()

"""Preview speed and memory: labels per second and peak resident memory of
`quern --preview-job` over jobs of realistic shipping labels (texts in resident fonts, a box
and lines, a reverse area, a logo graphic, Code 128 and QR Code), each label drawn and
written as a PNG picture with its row of the contact sheet.

Usage: /usr/bin/python3 bench/preview_bench.py QUERN [LABELS...]   (default 100 and 2000)
           [--anchor OTHER_QUERN] [--cores] [--repeat N]

With --anchor each job is previewed by both binaries turn about (N times each, the median
counted) and the last column is QUERN's speed-up over the anchor, measured in the same run.
With --cores each job is previewed with `taskset -c 0` and `taskset -c 0,1` in turn, and the
speed-up of two cores over one is printed for each binary.

With --copy-area [COUNTS...] (default 0 1 4 16 64) it times instead one 20000 x 20000-dot
label holding that many copy-area commands of the whole label (25 bytes each): the time of
`--preview-job` and the time each command adds over the empty label.
"""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ESC = b"\x1b"


def cmd(text):
    return ESC + text.encode("ascii")


def logo():
    """A 112 x 112 ring as graphic data: 14 bytes a row."""
    data = bytearray()
    for y in range(112):
        for xb in range(14):
            byte = 0
            for bit in range(8):
                dx, dy = xb * 8 + bit - 56, y - 56
                if 42 * 42 < dx * dx + dy * dy < 54 * 54:
                    byte |= 0x80 >> bit
            data.append(byte)
    return bytes(data)


LOGO = logo()


def label(n):
    number = str(1000000 + n)
    url = ("https://track.example/NW" + number).encode("ascii")
    b = cmd("A")
    b += cmd("%0") + cmd("H0017") + cmd("V0018") + cmd("FW0404V1164H0768")
    b += cmd("H0037") + cmd("V0037") + cmd("GB014014") + LOGO
    b += cmd("L0202") + cmd("H0171") + cmd("V0045") + cmd("WBNORTHWIND")
    b += cmd("L0101") + cmd("H0041") + cmd("V0190") + cmd("MSHIP TO:")
    b += cmd("L0202") + cmd("H0041") + cmd("V0222") + cmd("MJANE EXAMPLE " + number)
    b += cmd("L0101") + cmd("H0041") + cmd("V0272") + cmd("WB12 HARBOUR ROAD")
    b += cmd("H0041") + cmd("V0312") + cmd("WBPORT TOWN 40123")
    b += cmd("H0017") + cmd("V0370") + cmd("FW04H0768")
    b += cmd("L0202") + cmd("H0041") + cmd("V0395") + cmd("WBPRIORITY")
    b += cmd("H0033") + cmd("V0387") + cmd("(0300,0076")
    b += cmd("L0101") + cmd("H0061") + cmd("V0515") + cmd("G03200>HNW>C" + number + number[:4])
    b += cmd("H0121") + cmd("V0725") + cmd("WBNW " + number)
    b += cmd("H0481") + cmd("V0820") + cmd("2D30,M,06,C,1") + b"\r\n"
    b += cmd("DN%04d," % len(url)) + url
    b += ESC + b"\x000" + cmd("Q1") + cmd("Z")
    return b


def copy_area_job(count):
    """One 20000 x 20000-dot label with `count` copies of the whole label onto itself."""
    b = cmd("A") + cmd("A1" + "20000" + "20000") + cmd("Z")
    b += cmd("A") + cmd("H0001") + cmd("V0001") + cmd("FW10H20000")
    b += cmd("WDH0000V0000X20000Y20000") * count
    return b + cmd("Q1") + cmd("Z")


def time_copy_areas(quern, counts):
    base = None
    for count in counts:
        work = tempfile.mkdtemp(prefix="quern-preview-bench-")
        try:
            job = os.path.join(work, "job.prn")
            with open(job, "wb") as f:
                f.write(copy_area_job(count))
            start = time.monotonic()
            subprocess.run([quern, "--preview-job", job, os.path.join(work, "out")], check=True)
            seconds = time.monotonic() - start
            if count == 0:
                base = seconds
            per = ", %.3f s a command over the empty label" % ((seconds - base) / count) \
                if count > 0 and base is not None else ""
            print("%5d copy-area commands (%6d bytes): %7.2f s%s" % (
                count, os.path.getsize(job), seconds, per))
        finally:
            shutil.rmtree(work)


HEADER = b"\0" * 10 + ESC + b"A" + cmd("AR") + cmd("A112000800") + ESC + b"Z" + b"\0" * 10


def write_job(path, count):
    """Writes a job of `count` labels to path."""
    with open(path, "wb") as f:
        f.write(HEADER)
        for n in range(count):
            f.write(label(n))


def timed(quern, job, out, cpus=None):
    """Seconds of one preview of the job into the folder OUT."""
    command = [quern, "--preview-job", job, out]
    if cpus:
        command = ["taskset", "-c", cpus] + command
    start = time.monotonic()
    subprocess.run(command, check=True)
    return time.monotonic() - start


def compare(binaries, counts, repeat, use_cores):
    """Each job by each binary turn about: against the anchor, or on one core and two."""
    for count in counts:
        work = tempfile.mkdtemp(prefix="quern-preview-bench-")
        try:
            job = os.path.join(work, "job.prn")
            write_job(job, count)
            out = os.path.join(work, "out")
            if use_cores:
                for quern in binaries:
                    one, two = [], []
                    for _ in range(repeat):
                        one.append(timed(quern, job, out, "0"))
                        two.append(timed(quern, job, out, "0,1"))
                    print("%7d labels: one core %7.1f labels/s, two cores %7.1f labels/s: %.2fx (%s)"
                          % (count, count / statistics.median(one), count / statistics.median(two),
                             statistics.median(one) / statistics.median(two), quern))
                continue
            times = [[] for _ in binaries]
            for _ in range(repeat):
                for i, quern in enumerate(binaries):
                    times[i].append(timed(quern, job, out))
            a, b = statistics.median(times[0]), statistics.median(times[1])
            print("%7d labels: %7.1f labels/s; anchor %7.1f labels/s  %.2fx the anchor" % (
                count, count / a, count / b, b / a))
        finally:
            shutil.rmtree(work)


def main():
    args = sys.argv[1:]
    options = {"--anchor": None, "--repeat": "3"}
    use_cores = False
    rest = []
    while args:
        a = args.pop(0)
        if a in options and args:
            options[a] = args.pop(0)
        elif a == "--cores":
            use_cores = True
        else:
            rest.append(a)
    quern = rest[0]
    if rest[1:2] == ["--copy-area"]:
        time_copy_areas(quern, [int(a) for a in rest[2:]] or [0, 1, 4, 16, 64])
        return
    counts = [int(a) for a in rest[1:]] or [100, 2000]
    if options["--anchor"] or use_cores:
        binaries = [os.path.abspath(quern)] + (
            [os.path.abspath(options["--anchor"])] if options["--anchor"] else [])
        compare(binaries, counts, int(options["--repeat"]), use_cores)
        return
    for count in counts:
        work = tempfile.mkdtemp(prefix="quern-preview-bench-")
        try:
            job = os.path.join(work, "job.prn")
            write_job(job, count)
            before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
            start = time.monotonic()
            subprocess.run([quern, "--preview-job", job, os.path.join(work, "out")], check=True)
            seconds = time.monotonic() - start
            peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
            print("%7d labels: %7.1f labels/s, peak memory %d MiB%s" % (
                count, count / seconds, peak // 1024,
                "" if peak > before else " (no higher than the run before)"))
        finally:
            shutil.rmtree(work)


if __name__ == "__main__":
    main()

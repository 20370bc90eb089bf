"""Runs quern over generated jobs and prints labels per second and peak resident memory."""
import os
import resource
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


def run(binary, folder, records):
    data = os.path.join(folder, "data-%d.txt" % records)
    write_data(data, records)
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    start = time.perf_counter()
    subprocess.run([binary, "-q", "--output", "/dev/null", "./layout.ini", "./" + os.path.basename(data)],
                   cwd=folder, check=True)
    seconds = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    os.remove(data)
    # ru_maxrss of the children is the largest of them so far: runs go from small to large.
    return records / seconds, max(peak, before) / 1024.0


def main():
    binary = os.path.abspath(sys.argv[1])
    sizes = [int(s) for s in sys.argv[2:]] or [1000, 1000000]
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "layout.ini"), "w", newline="") as f:
            f.write(LAYOUT)
        write_logo(os.path.join(folder, "logo.bmp"))
        print("%12s %14s %14s" % ("records", "labels/s", "peak RSS MiB"))
        for records in sizes:
            rate, peak = run(binary, folder, records)
            print("%12d %14.0f %14.1f" % (records, rate, peak))


if __name__ == "__main__":
    main()

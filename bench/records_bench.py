"""Records as integrators have them: one delimited layout (a resident-font text, a Code 128
symbol, a QR Code and a counter per record) fed the same records as positional delimited
text, as CSV with a header line (the columns in another order, fields by name) and as JSON
Lines (fields by name, one of them nested). Prints records per second of each form (median
of several runs, the job to /dev/null) and its time against the positional form, measured in
the same run; the goal for JSON Lines is within 2x of delimited text.

With --stream N (N up to 10,000,000 and more) it then writes N JSON Lines records into
quern's standard input and prints the peak resident memory at N/100, N/10 and N records:
memory stays flat as the records grow.

Usage: /usr/bin/python3 bench/records_bench.py QUERN [--records N] [--repeat N] [--stream N]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

PRINTER = """[Printer]\r
Device=NR-Bench\r
Width=100\r
Height=60\r
Format=Delimited\r
StrictDelimiter=1\r
QtyFixed=0\r
"""
OBJECTS = """[I1]\r
Horizontal=5\r
Vertical=5\r
Font=M\r
Text="TO: ",NAME,", ",CITY\r
[I2]\r
Horizontal=5\r
Vertical=12\r
Font=S\r
Text="#",{serial:1:1:8}\r
[B1]\r
Horizontal=5\r
Vertical=22\r
BARCODE=G\r
Space=2\r
HEIGHT=15\r
Text=PARCEL\r
[Q1]\r
Horizontal=75\r
Vertical=25\r
CELLSIZE=4\r
Text="https://track.example/",PARCEL\r
"""
NAMES = ["Ada Lovelace", "Grace Hopper", "Alan Turing", "Edsger Dijkstra", "Barbara Liskov"]
CITIES = ["London", "Arlington", "Wilmslow", "Rotterdam", "Los Angeles"]


def layout(parcel, name, city, quantity):
    return (PRINTER + quantity + "\r\n" +
            OBJECTS.replace("PARCEL", parcel).replace("NAME", name).replace("CITY", city))


LAYOUTS = {
    "positional": layout("F1", "F2", "F3", "QtyStart=4"),
    "named": layout("F{parcel}", "F{name}", "F{ship.city}", "QtyField=qty"),
}


def record(i):
    return "P%09d" % i, NAMES[i % 5], CITIES[i % 5], 1 + i % 3


def positional_line(i):
    parcel, name, city, qty = record(i)
    return '%s,"%s","%s",%d\n' % (parcel, name, city, qty)


def json_line(i):
    parcel, name, city, qty = record(i)
    return json.dumps({"parcel": parcel, "name": name, "ship": {"city": city, "zip": None},
                       "qty": qty}, separators=(",", ":")) + "\n"


def write_data(folder, records):
    files = {}
    files["delimited"] = os.path.join(folder, "positional.txt")
    with open(files["delimited"], "w") as f:
        f.writelines(positional_line(i) for i in range(records))
    files["csv-header"] = os.path.join(folder, "header.csv")
    with open(files["csv-header"], "w") as f:
        f.write("qty,ship.city,parcel,name\n")
        for i in range(records):
            parcel, name, city, qty = record(i)
            f.write('%d,"%s",%s,"%s"\n' % (qty, city, parcel, name))
    files["jsonl"] = os.path.join(folder, "records.jsonl")
    with open(files["jsonl"], "w") as f:
        f.writelines(json_line(i) for i in range(records))
    return files


def timed(args):
    start = time.perf_counter()
    subprocess.run(args, check=True)
    return time.perf_counter() - start


def feed(pipe, records):
    chunk = []
    for i in range(records):
        chunk.append(json_line(i))
        if len(chunk) == 10000:
            pipe.write("".join(chunk).encode())
            chunk = []
    pipe.write("".join(chunk).encode())
    pipe.close()


def stream(binary, layout_file, records):
    process = subprocess.Popen([binary, "-q", "--data-format", "jsonl", "-o", "/dev/null",
                                layout_file, "-"], stdin=subprocess.PIPE)
    writer = threading.Thread(target=feed, args=(process.stdin, records))
    start = time.perf_counter()
    writer.start()
    _, status, usage = os.wait4(process.pid, 0)
    writer.join()
    if status != 0:
        sys.exit("bench: quern failed on %d records (status %d)" % (records, status))
    return time.perf_counter() - start, usage.ru_maxrss / 1024.0


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("quern")
    parser.add_argument("--records", type=int, default=200000)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--stream", type=int, default=0)
    options = parser.parse_args()
    binary = os.path.abspath(options.quern)
    with tempfile.TemporaryDirectory() as folder:
        layouts = {}
        for name, text in LAYOUTS.items():
            layouts[name] = os.path.join(folder, name + ".ini")
            with open(layouts[name], "w", newline="") as f:
                f.write(text)
        data = write_data(folder, options.records)
        forms = [("delimited", "positional", []), ("csv-header", "named", ["--header"]),
                 ("jsonl", "named", [])]
        times = {form: [] for form, _, _ in forms}
        # The forms turn about, so that the machine's load falls on each alike.
        for _ in range(options.repeat):
            for form, name, extra in forms:
                times[form].append(timed([binary, "-q", *extra, "-o", "/dev/null",
                                          layouts[name], data[form]]))
        anchor = statistics.median(times["delimited"])
        print("%-12s %14s %14s" % ("form", "records/s", "time vs delim"))
        for form, _, _ in forms:
            seconds = statistics.median(times[form])
            print("%-12s %14.0f %13.2fx" % (form, options.records / seconds, seconds / anchor))
        if options.stream > 0:
            print()
            print("%-28s %12s %14s" % ("JSON Lines on standard input", "records/s", "peak MiB"))
            for records in (options.stream // 100, options.stream // 10, options.stream):
                seconds, peak = stream(binary, layouts["named"], records)
                print("%-28d %12.0f %14.1f" % (records, records / seconds, peak))


if __name__ == "__main__":
    main()

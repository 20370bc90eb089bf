"""Speed of `quern --dump` and `quern --dump-job`: the time per label (median of several
whole-process runs) and, as the anchor measured in the same run, its multiple of the time the
same binary takes to make the job itself into /dev/null.

Usage: /usr/bin/python3 bench/dump_bench.py QUERN [OTHER_QUERN] [--records N] [--repeat N]

With a second binary both run turn about and the last column gives the second one's
speed-up over the first; the dumps of both must be the same bytes. Workloads:

  printer-font  the resident-font text and Code 128 label of bench/job_bench.py
  all-kinds     the label of bench/job_bench.py with one object of most kinds
  shipping      examples/shipping.ini
each over generated records, dumped from the layout (--dump) and from its job file
(--dump-job).
"""
import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import job_bench  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))


def digest(command, cwd):
    out = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, check=True).stdout
    return hashlib.sha256(out).hexdigest(), len(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("quern")
    parser.add_argument("other", nargs="?")
    parser.add_argument("--records", type=int, default=20000)
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    binaries = [os.path.abspath(args.quern)] + ([os.path.abspath(args.other)] if args.other else [])
    work = tempfile.mkdtemp(prefix="quern-dump-bench-")
    try:
        job_bench.write_logo(os.path.join(work, "logo.bmp"))
        layouts = {
            "printer-font": job_bench.PRINTER_FONT_LAYOUT,
            "all-kinds": job_bench.LAYOUT,
        }
        for name, text in layouts.items():
            with open(os.path.join(work, name + ".ini"), "w", newline="") as f:
                f.write(text)
        shutil.copy(os.path.join(ROOT, "examples", "shipping.ini"), work)
        layouts["shipping"] = None
        os.rename(os.path.join(work, "shipping.ini"), os.path.join(work, "shipping-layout.ini"))
        job_bench.write_data(os.path.join(work, "data.txt"), args.records)
        header = "%-13s %-10s %8s" % ("workload", "run", "labels")
        for i, _ in enumerate(binaries):
            header += " %12s %7s" % ("ns/label %d" % (i + 1), "× job")
        if len(binaries) == 2:
            header += " %9s" % "speed-up"
        print(header)
        for name in layouts:
            layout = "./%s.ini" % (name if name != "shipping" else "shipping-layout")
            job = os.path.join(work, name + ".prn")
            subprocess.run([binaries[0], "-q", "-o", job, layout, "data.txt"], cwd=work,
                           check=True)
            runs = {
                "--dump": lambda q: [q, "--dump", layout, "data.txt"],
                "--dump-job": lambda q: [q, "--dump-job", job],
            }
            for run, command in runs.items():
                digests = {digest(command(q), work) for q in binaries}
                if len(digests) != 1:
                    sys.exit("bench: the two binaries dump %s differently" % name)
                dump_times = [[] for _ in binaries]
                job_times = [[] for _ in binaries]
                for _ in range(args.repeat):
                    for i, q in enumerate(binaries):
                        dump_times[i].append(job_bench.timed(command(q), cwd=work)[0])
                        job_times[i].append(job_bench.timed(
                            [q, "-q", "-o", "/dev/null", layout, "data.txt"], cwd=work)[0])
                line = "%-13s %-10s %8d" % (name, run, args.records)
                medians = []
                for i, _ in enumerate(binaries):
                    d = job_bench.median(dump_times[i])
                    j = job_bench.median(job_times[i])
                    medians.append(d)
                    line += " %12.0f %7.1f" % (d / args.records * 1e9, d / j)
                if len(binaries) == 2:
                    line += " %8.2f×" % (medians[0] / medians[1])
                print(line, flush=True)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()

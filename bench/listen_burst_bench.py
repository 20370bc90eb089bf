"""The virtual printer under a burst of short jobs: BURST clients connect at once, each sends
a one-label job of the shipping example, closes its side and waits until the printer has
taken the whole job and closed the connection. Prints the jobs stored and drawn a second
(from the burst's start until the last job is in the store), the longest wait for a
connection to be accepted, the longest wait for a job to be taken whole, and, as the anchor
measured in the same run, the time a job takes in the printer as a multiple of
`quern LAYOUT DATA -o /dev/null` making that job.

Usage: /usr/bin/python3 bench/listen_burst_bench.py QUERN [OTHER_QUERN] [--burst N]
       [--repeat N]

With a second binary both run turn about and the last column gives the second one's
speed-up in jobs a second.
"""
import argparse
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import job_bench  # noqa: E402
import virtual_printer_bench  # noqa: E402

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def one_label_job(quern, work):
    record = open(os.path.join(SOURCE, "examples/shipping.txt"), "rb").read().splitlines()[0]
    data = os.path.join(work, "one.txt")
    with open(data, "wb") as f:
        f.write(record + b"\r\n")
    job = os.path.join(work, "job.prn")
    subprocess.run([quern, "examples/shipping.ini", data, "-o", job], cwd=SOURCE, check=True)
    return open(job, "rb").read(), data


def burst(quern, job, count, work):
    """One burst against a fresh printer: (jobs a second, longest accept wait, longest wait
    for the job to be taken)."""
    folder = tempfile.mkdtemp(prefix="jobs-", dir=work)
    printer = subprocess.Popen(
        [quern, "--listen", "127.0.0.1:0", "--http", "127.0.0.1:0", "--preview", folder,
         "--keep", str(count + 1)], stdout=subprocess.PIPE)
    try:
        line = printer.stdout.readline().decode()
        port = int(re.search(r"127\.0\.0\.1:(\d+)", line).group(1))
        ready = threading.Barrier(count + 1)
        accepts, takes, failed = [0.0] * count, [0.0] * count, [False] * count

        def client(i):
            ready.wait()
            start = time.monotonic()
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=120) as s:
                    accepts[i] = time.monotonic() - start
                    s.sendall(job)
                    s.shutdown(socket.SHUT_WR)
                    while s.recv(4096):
                        pass
            except OSError:
                failed[i] = True  # reset or refused: counted, not waited for
            takes[i] = time.monotonic() - start

        threads = [threading.Thread(target=client, args=(i,)) for i in range(count)]
        for t in threads:
            t.start()
        ready.wait()
        start = time.monotonic()
        finished = {}
        while time.monotonic() - start < 600:
            virtual_printer_bench.count_finished(folder, finished)
            if len(finished) >= count - sum(failed) and not any(t.is_alive() for t in threads):
                break
            time.sleep(0.02)
        seconds = time.monotonic() - start
        for t in threads:
            t.join()
        return len(finished) / seconds, max(accepts), max(takes), sum(failed)
    finally:
        printer.send_signal(signal.SIGTERM)
        printer.wait(60)
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("quern")
    parser.add_argument("other", nargs="?")
    parser.add_argument("--burst", type=int, default=500)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    binaries = [os.path.abspath(args.quern)] + ([os.path.abspath(args.other)] if args.other else [])
    work = tempfile.mkdtemp(prefix="quern-burst-bench-")
    try:
        job, data = one_label_job(binaries[0], work)
        results = [[] for _ in binaries]
        anchors = [[] for _ in binaries]
        for _ in range(args.repeat):
            for i, q in enumerate(binaries):
                results[i].append(burst(q, job, args.burst, work))
                anchors[i].append(job_bench.timed(
                    [q, "examples/shipping.ini", data, "-o", "/dev/null"], cwd=SOURCE)[0])
        print("%d one-label jobs of %d bytes at once, %d bursts each" % (
            args.burst, len(job), args.repeat))
        rates = []
        for i, q in enumerate(binaries):
            rate = statistics.median(r[0] for r in results[i])
            rates.append(rate)
            anchor = statistics.median(anchors[i])
            print("  %s\n    %7.0f jobs/s (a job %.2f × the job's own run), longest accept %.3f s, "
                  "longest job %.2f s, %d connections reset" % (
                      q, rate, (1 / rate) / anchor, max(r[1] for r in results[i]),
                      max(r[2] for r in results[i]), sum(r[3] for r in results[i])))
        if len(rates) == 2:
            print("  speed-up: %.2f×" % (rates[1] / rates[0]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

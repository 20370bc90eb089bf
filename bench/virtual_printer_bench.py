"""Virtual printer speed and memory: several clients at once send jobs of the shipping
example (10 labels each) to `quern --listen`, each job on a connection of its own, and the
benchmark waits until every job is stored and drawn. Prints jobs per second, labels drawn per
second, and the printer's resident memory over the run (it should stay flat) and at its peak.

Usage: /usr/bin/python3 bench/virtual_printer_bench.py QUERN [CLIENTS [JOBS_PER_CLIENT]]
       (default 8 clients x 100 jobs)
"""
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

LABELS_PER_JOB = 10
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def example_job(quern, work):
    """The shipping example's layout over ten records."""
    records = open(os.path.join(SOURCE, "examples/shipping.txt"), "rb").read().splitlines()
    data = os.path.join(work, "ten.txt")
    with open(data, "wb") as f:
        for n in range(LABELS_PER_JOB):
            f.write(records[n % len(records)] + b"\r\n")
    job = os.path.join(work, "job.prn")
    subprocess.run([quern, "examples/shipping.ini", data, "-o", job], cwd=SOURCE, check=True)
    return open(job, "rb").read()


def memory_kib(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def count_finished(folder, finished):
    """Adds the jobs received and drawn whole since the last look to `finished` (folder name
    to label count); reads only the jobs not yet finished."""
    for name in os.listdir(folder):
        if name in finished:
            continue
        try:
            with open(os.path.join(folder, name, "job.json")) as f:
                job = json.load(f)
        except (OSError, ValueError):
            continue
        if not job.get("receiving", True):
            finished[name] = len(job.get("labels", []))


def cpu_seconds(pid):
    """User and system time of the process so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    quern = sys.argv[1]
    clients = int(sys.argv[2]) if len(sys.argv) > 2 else 8
    per_client = int(sys.argv[3]) if len(sys.argv) > 3 else 100
    total = clients * per_client
    work = tempfile.mkdtemp(prefix="quern-listen-bench-")
    printer = None
    try:
        job = example_job(quern, work)
        folder = os.path.join(work, "jobs")
        printer = subprocess.Popen(
            [quern, "--listen", "127.0.0.1:0", "--http", "127.0.0.1:0", "--preview", folder,
             "--keep", str(total + 1)], stdout=subprocess.PIPE)
        line = printer.stdout.readline().decode()
        port = int(re.search(r"127\.0\.0\.1:(\d+)", line).group(1))

        def client():
            for _ in range(per_client):
                with socket.create_connection(("127.0.0.1", port), timeout=60) as s:
                    s.sendall(job)

        samples = []
        start = time.monotonic()
        threads = [threading.Thread(target=client) for _ in range(clients)]
        for t in threads:
            t.start()
        deadline = start + 600
        finished = {}
        while True:
            samples.append(memory_kib(printer.pid, "VmRSS"))
            count_finished(folder, finished)
            done, labels = len(finished), sum(finished.values())
            if done >= total or time.monotonic() > deadline:
                break
            time.sleep(0.25)
        seconds = time.monotonic() - start
        for t in threads:
            t.join()
        peak = memory_kib(printer.pid, "VmHWM")
        cpu = cpu_seconds(printer.pid)
        quarter = max(1, len(samples) // 4)
        print("%d clients x %d jobs of %d labels (%d bytes each): %d jobs in %.1f s" % (
            clients, per_client, LABELS_PER_JOB, len(job), done, seconds))
        print("  %.1f jobs/s, %.1f labels drawn/s; the printer used %.1f s of CPU time "
              "(%.2f ms a label)" % (done / seconds, labels / seconds, cpu,
                                     1000 * cpu / max(labels, 1)))
        print("  resident memory: %d MiB in the first quarter of the run, %d MiB in the last, "
              "peak %d MiB" % (max(samples[:quarter]) // 1024, max(samples[-quarter:]) // 1024,
                               peak // 1024))
        if done < total:
            print("  only %d of %d jobs finished within the time" % (done, total))
            sys.exit(1)
    finally:
        if printer is not None:
            printer.send_signal(signal.SIGTERM)
            printer.wait(60)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

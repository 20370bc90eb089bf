"""The virtual printer's bounds, measured on the real server process:

1. Memory: a job of the largest labels (20000 x 20000 dots) and the PDF of them raise the
   server's peak resident memory (VmHWM) by less than the bound quern(1) states for one job
   (VIRTUAL PRINTER LIMITS), with room for the sanitizers' own memory.
2. A write that fails as on a full disk (a file-size limit on the server, RLIMIT_FSIZE): the
   job is marked with the error instead of being left as received, no half-written file is
   left, and the server takes the next job; a job whose record cannot be written at all
   leaves no folder behind.

Usage: python3 tests/virtual_printer/virtual_printer_bounds.py QUERN
"""
import json
import os
import re
import resource
import select
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

WAIT = 60  # seconds; every wait ends after this long
MIB = 1 << 20
# quern(1): about 4 x the largest picture (50 MB) + 2 MiB a job; the sanitizers' shadow
# memory and allocator add about an eighth.
JOB_BOUND = 256 * MIB
ESC = b"\x1b"


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def start_printer(quern, folder, extra=(), file_limit=None):
    def limit():
        if file_limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_limit, file_limit))

    printer = subprocess.Popen(
        [quern, "--listen", "127.0.0.1:0", "--http", "127.0.0.1:0", "--preview", folder,
         "--idle-timeout", "2", *extra],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=limit)
    ready, _, _ = select.select([printer.stdout], [], [], WAIT)
    if not ready:
        printer.kill()
        fail("the printer did not say where it listens")
    line = printer.stdout.readline().decode()
    # The job port's HOST:PORT first, then the web view's address, in either language.
    found = re.search(r"127\.0\.0\.1:(\d+)\D.*(http://127\.0\.0\.1:\d+/)", line)
    if not found:
        printer.kill()
        fail("unexpected first line: " + line + printer.stderr.read().decode())
    return printer, int(found.group(1)), found.group(2)


def stop(printer):
    printer.send_signal(signal.SIGTERM)
    try:
        printer.wait(WAIT)
    except subprocess.TimeoutExpired:
        printer.kill()
        fail("the printer did not stop")
    err = printer.stderr.read().decode()
    if printer.returncode != 0 or "ERROR: " in err:
        fail(f"the printer ended with {printer.returncode}: {err}")


def send(port, job):
    with socket.create_connection(("127.0.0.1", port), timeout=WAIT) as s:
        s.sendall(job)


def get(web, path):
    with urllib.request.urlopen(web + path.lstrip("/"), timeout=WAIT) as answer:
        return answer.read()


def ended_job(web, number):
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        try:
            job = json.loads(get(web, f"/api/jobs/{number}"))
            if not job["receiving"]:
                return job
        except OSError:
            pass
        time.sleep(0.1)
    fail(f"job {number} did not end")


def peak_memory(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    fail("no VmHWM")


def memory_bound(quern):
    with tempfile.TemporaryDirectory() as folder:
        printer, port, web = start_printer(quern, folder)
        try:
            # Warm up: a small job and its PDF, so that what is measured is the big job.
            send(port, ESC + b"A" + ESC + b"Q1" + ESC + b"Z")
            ended_job(web, 1)
            get(web, "/jobs/1/job.pdf")
            before = peak_memory(printer.pid)
            # Two labels of the largest size, each with some ink.
            label = (ESC + b"A" + ESC + b"A12000020000" + ESC + b"H0001" + ESC + b"V0001" +
                     ESC + b"FW0505V0100H0200" + ESC + b"Q1" + ESC + b"Z")
            send(port, label * 2)
            job = ended_job(web, 2)
            if len(job["labels"]) != 2 or job["cutOff"]:
                fail("the big job was not drawn whole: " + json.dumps(job)[:400])
            pdf = get(web, "/jobs/2/job.pdf")
            if not pdf.startswith(b"%PDF-") or pdf.count(b"/Type /Page ") != 2:
                fail("not a PDF of two pages")
            grown = peak_memory(printer.pid) - before
            print(f"peak memory grew by {grown / MIB:.0f} MiB for one job of the largest labels")
            if grown > JOB_BOUND:
                fail(f"peak memory grew by {grown / MIB:.0f} MiB, over {JOB_BOUND / MIB:.0f} MiB")
        finally:
            stop(printer)


def write_failure(quern):
    with tempfile.TemporaryDirectory() as folder:
        # Files of the server may not grow beyond 100 KB: the job's bytes hit the limit.
        printer, port, web = start_printer(quern, folder, file_limit=100_000)
        try:
            send(port, (ESC + b"A" + ESC + b"Q1" + ESC + b"Z") * 20_000)
            job = ended_job(web, 1)
            if "job.prn" not in job["cutOff"]:
                fail("the job is not marked with the write error: " + job["cutOff"])
            left = [name for _, _, names in os.walk(folder) for name in names
                    if name.endswith(".part")]
            if left:
                fail(f"half-written files left: {left}")
            saved = json.load(open(os.path.join(folder, "job-000001", "job.json")))
            if saved["receiving"] or "job.prn" not in saved["cutOff"]:
                fail("job.json does not hold the error: " + json.dumps(saved)[:400])
            # The server goes on.
            send(port, ESC + b"A" + ESC + b"Q1" + ESC + b"Z")
            if ended_job(web, 2)["cutOff"]:
                fail("the next job was cut off")
        finally:
            stop(printer)


def job_record_failure(quern):
    with tempfile.TemporaryDirectory() as folder:
        # Not even a job's record (job.json) can be written: no job, no folder, no part file.
        printer, port, web = start_printer(quern, folder, file_limit=100)
        try:
            send(port, ESC + b"A" + ESC + b"Q1" + ESC + b"Z")
            deadline = time.monotonic() + WAIT
            while time.monotonic() < deadline and printer.poll() is None:
                ready, _, _ = select.select([printer.stderr], [], [], 0.1)
                if ready:
                    break
            left = sorted(name for name in os.listdir(folder)
                          if name.startswith("job-") or name.endswith(".part"))
            if left:
                fail(f"left in the folder: {left}")
            if json.loads(get(web, "/api/jobs"))["jobs"]:
                fail("a job is listed")
        finally:
            stop(printer)


def main():
    quern = sys.argv[1]
    memory_bound(quern)
    write_failure(quern)
    job_record_failure(quern)
    print("ok")


main()

"""The print service end to end: CLIENTS clients post JOBS jobs of LABELS labels each over
HTTP to one `quern serve`, spread over PRINTERS socket printers (a sink of this script that
notes when the last byte of each job arrived). Prints, for the SQLite default and for a
private PostgreSQL server, the jobs and labels a second from the first POST to the last
byte at the printers, and the latency from a job's POST to its last byte at the printer
(median and 95th percentile). The anchor, measured in the same run, is the same jobs run as
`quern -o socket://...` one process each (one printer's jobs one after the other, the
printers at once); the last column is the service's time as a multiple of the anchor's.

Usage: /usr/bin/python3 bench/service_bench.py QUERN [--jobs N] [--labels N] [--clients N]
       [--printers N] [--only sqlite|postgresql] [--new-connections]

Each client keeps its connection open from one request to the next, as HTTP clients do;
--new-connections opens one a request instead.

PostgreSQL needs Debian's postgresql package (initdb and pg_ctl); run as root, the server
runs as the user postgres.
"""
import argparse
import glob
import json
import os
import pwd
import re
import shutil
import socket
import statistics
import subprocess
import tempfile
import threading
import time
import http.client

LAYOUT = """[Printer]
Device=NR-Test
Width=50
Height=20

[I1]
Horizontal=5
Vertical=5
HExpansion=1
VExpansion=1
Pitch=2
Rotate=0
Font=M
Text=1,20
"""

MARK = re.compile(rb"B(\d{6})R")


class Sink:
    """A socket printer that takes every connection as one job and notes, by the job's mark,
    when its last byte arrived."""

    def __init__(self):
        self.server = socket.create_server(("127.0.0.1", 0), backlog=256)
        self.port = self.server.getsockname()[1]
        self.arrived = {}
        self.lock = threading.Lock()
        self.stop = False
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        self.server.settimeout(0.2)
        while not self.stop:
            try:
                conn, _ = self.server.accept()
            except socket.timeout:
                continue
            threading.Thread(target=self._take, args=(conn,), daemon=True).start()

    def _take(self, conn):
        data = bytearray()
        conn.settimeout(60)
        with conn:
            try:
                while True:
                    chunk = conn.recv(65536)
                    if not chunk:
                        break
                    data += chunk
            except OSError:
                pass
        at = time.monotonic()
        m = MARK.search(data)
        if m:
            with self.lock:
                self.arrived[int(m.group(1))] = at

    def close(self):
        self.stop = True
        self.thread.join()
        self.server.close()


def job_data(i, labels):
    return "".join("B%06dR%02d\n" % (i, r + 1) for r in range(labels))


def wait_for(predicate, seconds):
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        if predicate():
            return True
        time.sleep(0.02)
    return False


class PostgresServer:
    """A private PostgreSQL server on a free loopback port in a temporary folder."""

    def __init__(self, work):
        binaries = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"))
        if not binaries:
            raise RuntimeError("initdb not found: install Debian's postgresql package")
        bindir = os.path.dirname(binaries[-1])
        self.dir = os.path.join(work, "pg")
        os.mkdir(self.dir, 0o700)
        self.prefix = []
        if os.geteuid() == 0:
            user = pwd.getpwnam("postgres")
            os.chown(self.dir, user.pw_uid, user.pw_gid)
            os.chmod(work, 0o711)  # the server's user passes through to its folder
            self.prefix = ["setpriv", "--reuid=postgres", "--regid=postgres", "--clear-groups"]
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            self.port = s.getsockname()[1]
        self.pg_ctl = os.path.join(bindir, "pg_ctl")
        data = os.path.join(self.dir, "data")
        subprocess.run(self.prefix + [os.path.join(bindir, "initdb"), "-D", data, "-U", "quern",
                                      "--auth=trust", "-E", "UTF8", "--no-sync"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(self.prefix + [self.pg_ctl, "-D", data, "-w", "-l",
                                      os.path.join(self.dir, "log"), "-o",
                                      "-h 127.0.0.1 -p %d -k %s -c fsync=on" % (self.port, self.dir),
                                      "start"], check=True, stdout=subprocess.DEVNULL)
        self.data = data
        self.url = "postgresql://quern@127.0.0.1:%d/postgres" % self.port

    def close(self):
        subprocess.run(self.prefix + [self.pg_ctl, "-D", self.data, "-m", "fast", "-w", "stop"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def start_service(quern, work, printers, database):
    layouts = os.path.join(work, "layouts")
    os.makedirs(layouts, exist_ok=True)
    with open(os.path.join(layouts, "tag.ini"), "w") as f:
        f.write(LAYOUT)
    state = tempfile.mkdtemp(prefix="state-", dir=work)
    args = [quern, "serve", "--listen", "127.0.0.1:0", "--layouts", layouts,
            "--state-dir", state]
    for p, port in enumerate(printers):
        args += ["--printer", "p%d=socket://127.0.0.1:%d" % (p, port)]
    if database:
        args += ["--database", database]
    err = open(os.path.join(state, "stderr"), "w+b")
    env = dict(os.environ, LANG="en_US.UTF-8", LANGUAGE="en")
    service = subprocess.Popen(args, stderr=err, stdout=err, stdin=subprocess.DEVNULL, env=env)
    address = []

    def serving():
        err.seek(0)
        m = re.search(rb"Q910: .*http://([^ \n/]+):(\d+)", err.read())
        if m:
            address.append((m.group(1).decode(), int(m.group(2))))
        return bool(address) or service.poll() is not None

    wait_for(serving, 30)
    if not address:
        service.kill()
        err.seek(0)
        raise RuntimeError("quern serve did not start: " + err.read().decode(errors="replace"))
    return service, address[0]


def run_service(quern, work, jobs, labels, clients, printer_count, database, new_connections):
    """(seconds from the first POST to the last byte, latencies in seconds)."""
    sinks = [Sink() for _ in range(printer_count)]
    service, (host, port) = start_service(quern, work, [s.port for s in sinks], database)
    posted = [0.0] * jobs
    failures = []
    try:
        def client(c):
            conn = http.client.HTTPConnection(host, port, timeout=60)
            for i in range(c, jobs, clients):
                body = json.dumps({"layout": "tag", "printer": "p%d" % (i % printer_count),
                                   "data": job_data(i, labels)})
                posted[i] = time.monotonic()
                if new_connections:
                    conn = http.client.HTTPConnection(host, port, timeout=60)
                conn.request("POST", "/v1/jobs", body, {"Content-Type": "application/json"})
                answer = conn.getresponse()
                answer.read()
                if new_connections:
                    conn.close()
                if answer.status != 202:
                    failures.append(answer.status)
            conn.close()

        start = time.monotonic()
        threads = [threading.Thread(target=client, args=(c,)) for c in range(clients)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        if failures:
            raise RuntimeError("the service refused %d jobs: %s" % (len(failures), failures[:5]))
        if not wait_for(lambda: sum(len(s.arrived) for s in sinks) >= jobs, 600):
            raise RuntimeError("not every job reached its printer")
        arrived = {}
        for s in sinks:
            arrived.update(s.arrived)
        end = max(arrived.values())
        return end - start, [arrived[i] - posted[i] for i in range(jobs)]
    finally:
        service.terminate()
        try:
            service.wait(60)
        except subprocess.TimeoutExpired:
            service.kill()
        for s in sinks:
            s.close()


def run_anchor(quern, work, jobs, labels, printer_count):
    """The same jobs as one `quern -o socket://...` process each: seconds for all."""
    layout = os.path.join(work, "anchor.ini")
    with open(layout, "w") as f:
        f.write(LAYOUT)
    for i in range(jobs):
        with open(os.path.join(work, "anchor-%d.txt" % i), "w") as f:
            f.write(job_data(i, labels))
    sinks = [Sink() for _ in range(printer_count)]
    try:
        def chain(p):
            for i in range(p, jobs, printer_count):
                subprocess.run([quern, "-q", "-o", "socket://127.0.0.1:%d" % sinks[p].port,
                                layout, os.path.join(work, "anchor-%d.txt" % i)], check=True)

        start = time.monotonic()
        threads = [threading.Thread(target=chain, args=(p,)) for p in range(printer_count)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        wait_for(lambda: sum(len(s.arrived) for s in sinks) >= jobs, 60)
        arrived = [t for s in sinks for t in s.arrived.values()]
        return max(arrived) - start
    finally:
        for s in sinks:
            s.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("quern")
    parser.add_argument("--jobs", type=int, default=1000)
    parser.add_argument("--labels", type=int, default=1)
    parser.add_argument("--clients", type=int, default=8)
    parser.add_argument("--printers", type=int, default=4)
    parser.add_argument("--only", choices=["sqlite", "postgresql"])
    parser.add_argument("--new-connections", action="store_true")
    args = parser.parse_args()
    quern = os.path.abspath(args.quern)
    work = tempfile.mkdtemp(prefix="quern-service-bench-")
    try:
        anchor = run_anchor(quern, work, args.jobs, args.labels, args.printers)
        print("%d jobs of %d label(s), %d clients (%s), %d printers" %
              (args.jobs, args.labels, args.clients,
               "a connection a request" if args.new_connections else "connections kept open",
               args.printers))
        print("%-12s %9s %11s %12s %12s %10s" %
              ("database", "jobs/s", "labels/s", "median ms", "p95 ms", "× anchor"))
        print("%-12s %9.0f %11.0f %12s %12s %10s" %
              ("anchor", args.jobs / anchor, args.jobs * args.labels / anchor, "-", "-", "1.00"))
        for name in ["sqlite", "postgresql"]:
            if args.only and args.only != name:
                continue
            server = PostgresServer(work) if name == "postgresql" else None
            try:
                seconds, latencies = run_service(quern, work, args.jobs, args.labels,
                                                 args.clients, args.printers,
                                                 server.url if server else "",
                                                 args.new_connections)
            finally:
                if server:
                    server.close()
            latencies.sort()
            p95 = latencies[min(len(latencies) - 1, int(len(latencies) * 0.95))]
            print("%-12s %9.0f %11.0f %12.1f %12.1f %10.2f" %
                  (name, args.jobs / seconds, args.jobs * args.labels / seconds,
                   statistics.median(latencies) * 1000, p95 * 1000, seconds / anchor))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

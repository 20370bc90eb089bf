"""The print service's pages in a real browser: headless Chromium, driven by Selenium, against
the real service (`quern serve` on SQLite in a temporary folder) with a virtual printer as its
printer. The pages ask for the token; the login form takes it (a wrong one is refused with its
code); the jobs page lists the jobs newest first; a job's page shows its labels' pictures,
loaded; reprint with a range makes a new job that prints that record; cancel ends a queued job;
a call the API refuses shows the API's coded error; a job held after the service was killed
while printing it is decided on its page; every page is English for a browser that
asks for English (lang="en", no CJK character), Chinese for one that asks for Chinese.

Two more printers, "stuck" and "hold", are ports that take a connection and never close it: a
job there stays printing (the socket destination waits for the printer's end), so that the next
one on "stuck" stays queued for the test to cancel, and the one on "hold" is printing when the
service is killed.

Usage: /usr/bin/python3 tests/service/service_pages_browser.py QUERN SOURCE_DIR [--screenshot DIR]
"""
import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

WAIT = 30  # seconds; every wait of the test ends after this long
TOKEN = "pages-test-token-7"
CJK = re.compile("[\u3000-\u303f\u3400-\u9fff\uff00-\uffef]")
CODED = re.compile(r"^Q\d{3}: \S")


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def first_line(process, pattern, what):
    """The match of PATTERN in the first lines PROCESS writes on its standard output."""
    deadline = time.monotonic() + WAIT
    seen = ""
    while time.monotonic() < deadline:
        ready, _, _ = select.select([process.stdout], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            break
        line = process.stdout.readline().decode(errors="replace")
        if not line:
            fail(what + " ended: " + seen)
        seen += line
        found = re.search(pattern, line)
        if found:
            return found
    process.kill()
    fail(what + " did not say where it listens: " + seen)


def said_in(path, pattern, what, process):
    """The match of PATTERN in the file PATH that PROCESS writes its messages to."""
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        text = open(path, encoding="utf-8", errors="replace").read()
        found = re.search(pattern, text)
        if found:
            return found
        if process.poll() is not None:
            fail(what + " ended: " + text)
        time.sleep(0.05)
    process.kill()
    fail(what + " did not say where it listens")


def start_printer(quern, folder):
    printer = subprocess.Popen(
        [quern, "--listen", "127.0.0.1:0", "--http", "127.0.0.1:0", "--preview", folder],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    # The line names both addresses, in whatever language the process speaks.
    found = first_line(printer, r"127\.0\.0\.1:(\d+)\D+(http://127\.0\.0\.1:\d+/)",
                       "the virtual printer")
    return printer, int(found.group(1)), found.group(2)


class StuckPrinter:
    """A port that takes connections, reads what comes and never closes them."""

    def __init__(self):
        self.server = socket.socket()
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(4)
        self.server.settimeout(0.2)
        self.port = self.server.getsockname()[1]
        self.connections = []
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stop.is_set():
            try:
                connection, _ = self.server.accept()
                connection.setblocking(False)
                self.connections.append(connection)
            except socket.timeout:
                pass
            for c in self.connections:
                try:
                    c.recv(65536)
                except (BlockingIOError, OSError):
                    pass

    def close(self):
        self.stop.set()
        self.thread.join(WAIT)
        for c in self.connections:
            c.close()
        self.server.close()


def start_service(quern, work, source, printers, log_name="service.log"):
    args = [quern, "serve", "--listen", "127.0.0.1:0", "--layouts",
            os.path.join(source, "examples"), "--state-dir", os.path.join(work, "state"),
            "--token", TOKEN]
    for name, destination in printers:
        args += ["--printer", name + "=" + destination]
    # Its messages go to a file, which nothing has to keep reading.
    log = os.path.join(work, log_name)
    service = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=open(log, "wb"), cwd=work)
    found = said_in(log, r"(http://127\.0\.0\.1:\d+)", "the service", service)
    return service, found.group(1), log


def api(base, method, path, body=None, headers=None):
    """The API's answer: its status and its JSON (None when it has none)."""
    data = json.dumps(body).encode() if body is not None else None
    request = urllib.request.Request(base + path, data=data, method=method, headers=dict(
        {"Authorization": "Bearer " + TOKEN, "Content-Type": "application/json"},
        **(headers or {})))
    try:
        with urllib.request.urlopen(request, timeout=WAIT) as answer:
            text = answer.read()
            status = answer.status
    except urllib.error.HTTPError as e:
        text = e.read()
        status = e.code
    try:
        return status, json.loads(text)
    except ValueError:
        return status, text.decode(errors="replace")


def wait_for(what, test):
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        value = test()
        if value:
            return value
        time.sleep(0.1)
    fail("waited in vain for " + what)


def job_state(base, job):
    status, answer = api(base, "GET", "/v1/jobs/%d" % job)
    if status != 200:
        fail("GET job %d: %d %s" % (job, status, answer))
    return answer


def browser(languages):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--window-size=1280,1000", "--lang=" + languages.split(",")[0]):
        options.add_argument(arg)
    options.add_experimental_option("prefs", {"intl.accept_languages": languages})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def check_language(driver, english):
    lang = driver.execute_script("return document.documentElement.lang;")
    html = driver.execute_script("return document.documentElement.outerHTML;")
    if english and (lang != "en" or CJK.search(html)):
        fail(driver.current_url + " is not English: lang=" + lang + " " + html[:1500])
    if not english and lang != "zh-Hant":
        fail(driver.current_url + " says lang=" + lang)


def state_of_page(driver):
    """The classes of the state marks in the job page's heading (none while it reloads)."""
    try:
        return driver.execute_script(
            "return [...document.querySelectorAll('h2 .state')].map(e => e.className);") or []
    except WebDriverException:
        return []


def main():
    quern, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    shots = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == "--screenshot" else None
    work = tempfile.mkdtemp(prefix="quern-pages-")
    printer = service = driver = stuck = hold = None
    try:
        printer, job_port, web = start_printer(quern, os.path.join(work, "jobs"))
        stuck = StuckPrinter()
        hold = StuckPrinter()
        printers = [("dock-1", "socket://127.0.0.1:%d?snmp=false" % job_port),
                    ("stuck", "socket://127.0.0.1:%d?waiteof=true&snmp=false" % stuck.port),
                    ("hold", "socket://127.0.0.1:%d?waiteof=true&snmp=false" % hold.port)]
        service, base, log = start_service(quern, work, source, printers)
        data = open(os.path.join(source, "examples/shipping.txt"), encoding="ascii").read()

        status, printed = api(base, "POST", "/v1/jobs",
                              {"layout": "shipping", "printer": "dock-1", "data": data})
        if status != 202:
            fail("POST a job: %d %s" % (status, printed))
        first = printed["id"]
        wait_for("the first job to be done", lambda: job_state(base, first)["state"] == "done")
        # The stuck printer's first job stays printing; its next stays queued behind it.
        jobs = []
        for _ in range(2):
            status, answer = api(base, "POST", "/v1/jobs",
                                 {"layout": "shipping", "printer": "stuck", "data": data})
            if status != 202:
                fail("POST a job to the stuck printer: %d %s" % (status, answer))
            jobs.append(answer["id"])
        blocking, queued = jobs
        wait_for("the stuck printer's job to print",
                 lambda: job_state(base, blocking)["state"] == "printing")

        driver = browser("en-GB,en")
        driver.set_page_load_timeout(WAIT)
        wait = WebDriverWait(driver, WAIT)

        # Without the token, a page sends the reader to the login form (or shows it).
        driver.get(base + "/")
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "form.login, [data-code]"))
        driver.get(base + "/login")
        check_language(driver, True)
        driver.find_element(By.NAME, "token").send_keys("not-the-token")
        driver.find_element(By.CSS_SELECTOR, "form.login button").click()
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "[data-code]"))
        if driver.get_cookie("quern_token"):
            fail("a wrong token set the cookie")
        driver.get(base + "/login")
        driver.find_element(By.NAME, "token").send_keys(TOKEN)
        driver.find_element(By.CSS_SELECTOR, "form.login button").click()
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "table.jobs"))
        cookie = driver.get_cookie("quern_token")
        if not cookie or not cookie.get("httpOnly"):
            fail("the login set no HttpOnly cookie: " + str(cookie))
        rows = [e.get_attribute("id") for e in driver.find_elements(By.CSS_SELECTOR, "table.jobs tbody tr")]
        if rows != ["job-%d" % queued, "job-%d" % blocking, "job-%d" % first]:
            fail("the jobs are not listed newest first: " + str(rows))
        check_language(driver, True)
        if shots:
            driver.save_screenshot(os.path.join(shots, "jobs.png"))

        # The job's page, with its labels' pictures loaded.
        driver.find_element(By.CSS_SELECTOR, "#job-%d a" % first).click()
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, ".labels img"))
        pictures = ".labels img"
        if len(driver.find_elements(By.CSS_SELECTOR, pictures)) != 3:
            fail("the job's page does not show its 3 labels")
        wait.until(lambda d: d.execute_script(
            "return [...document.querySelectorAll(arguments[0])]"
            ".every(i => i.complete && i.naturalWidth > 0);", pictures))
        check_language(driver, True)
        if driver.find_elements(By.CSS_SELECTOR, "button[data-call=cancel]"):
            fail("a done job offers to cancel")
        if shots:
            driver.save_screenshot(os.path.join(shots, "job.png"))

        # Reprint the second record: a new job, which prints that label alone.
        driver.find_element(By.ID, "range").send_keys("2")
        driver.find_element(By.CSS_SELECTOR, "button[data-call=reprint]").click()
        wait.until(lambda d: re.search(r"/jobs/(\d+)$", d.current_url) and
                   not d.current_url.endswith("/jobs/%d" % first))
        again = int(re.search(r"/jobs/(\d+)$", driver.current_url).group(1))
        if job_state(base, again).get("reprint_of") != first:
            fail("the reprint does not name the job it prints again")
        # The page follows the job until it is done.
        wait.until(lambda d: "done" in " ".join(state_of_page(d)))
        if not driver.find_elements(By.CSS_SELECTOR, "a[href='/jobs/%d']" % first):
            fail("the reprint's page has no link to the job it prints again")
        if job_state(base, again)["labels"] != 1:
            fail("the reprint of record 2 is not one label: " + str(job_state(base, again)))

        # Cancel the queued job from its page: the page shows it cancelled.
        driver.get(base + "/jobs/%d" % queued)
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "button[data-call=cancel]"))
        driver.find_element(By.CSS_SELECTOR, "button[data-call=cancel]").click()
        wait.until(lambda d: "cancelled" in " ".join(state_of_page(d)))
        if driver.find_elements(By.CSS_SELECTOR, "button[data-call=cancel]"):
            fail("a cancelled job still offers to cancel")
        if job_state(base, queued)["state"] != "cancelled":
            fail("the job is not cancelled: " + str(job_state(base, queued)))

        # A call the API refuses: the page shows the API's coded error. The job is cancelled
        # behind the page's back while the reader is in the range field.
        driver.get(base + "/jobs/%d" % blocking)
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "button[data-call=cancel]"))
        driver.find_element(By.ID, "range").click()
        status, _ = api(base, "POST", "/v1/jobs/%d/cancel" % blocking, {})
        if status != 200:
            fail("cancel through the API: %d" % status)
        stuck.close()
        stuck = None
        wait_for("the printing job to end", lambda: job_state(base, blocking)["state"] in
                 ("cancelled", "done", "failed"))
        driver.find_element(By.CSS_SELECTOR, "button[data-call=cancel]").click()
        wait.until(lambda d: CODED.match(d.find_element(By.ID, "outcome").text))
        outcome = driver.find_element(By.ID, "outcome").text
        status, answer = api(base, "POST", "/v1/jobs/%d/cancel" % blocking, {})
        if not outcome.startswith(answer["error"]["code"] + ": "):
            fail("the page does not show the API's error %s: %s" % (answer, outcome))
        if shots:
            driver.save_screenshot(os.path.join(shots, "refused.png"))

        # The printers, without their destinations' secrets.
        driver.get(base + "/printers")
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "table.printers"))
        text = driver.find_element(By.TAG_NAME, "main").text
        if "dock-1" not in text or "stuck" not in text:
            fail("the printers page lacks a printer: " + text)
        check_language(driver, True)
        driver.quit()
        driver = None

        # A browser that asks for Chinese gets the pages in Chinese.
        driver = browser("zh-TW,zh")
        driver.set_page_load_timeout(WAIT)
        driver.get(base + "/login")
        check_language(driver, False)
        driver.add_cookie({"name": "quern_token", "value": TOKEN, "path": "/"})
        driver.get(base + "/jobs/%d" % first)
        wait = WebDriverWait(driver, WAIT)
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, ".labels img"))
        check_language(driver, False)

        # A job the service was printing when it was killed is held once it runs again; the
        # person's decision on the job's page ends it.
        status, answer = api(base, "POST", "/v1/jobs",
                             {"layout": "shipping", "printer": "hold", "data": data})
        if status != 202:
            fail("POST a job to the held printer: %d %s" % (status, answer))
        held = answer["id"]
        wait_for("the job to print", lambda: job_state(base, held)["state"] == "printing")
        service.kill()
        service.wait(WAIT)
        service, base, log = start_service(quern, work, source, printers, "service-2.log")
        if job_state(base, held)["state"] != "held":
            fail("the job printing at the kill is not held: " + str(job_state(base, held)))
        driver.get(base + "/jobs/%d" % held)
        check_language(driver, False)
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "button[data-printed=true]"))
        driver.find_element(By.CSS_SELECTOR, "button[data-printed=true]").click()
        wait.until(lambda d: "done" in " ".join(state_of_page(d)))
        if job_state(base, held)["state"] != "done":
            fail("the held job is not done: " + str(job_state(base, held)))
        if driver.find_elements(By.CSS_SELECTOR, "button[data-call=resolve]"):
            fail("a decided job still asks for a decision")
        driver.quit()
        driver = None

        service.send_signal(signal.SIGTERM)
        if service.wait(WAIT) != 0:
            fail("the service ended with status %d: %s" %
                 (service.returncode, open(log, errors="replace").read()))
        service = None
        # The virtual printer took the first job and the reprint of its second label.
        with urllib.request.urlopen(web + "api/jobs", timeout=WAIT) as answer:
            got = json.load(answer)["jobs"]
        if [j["labelCount"] for j in got] != [1, 3]:
            fail("the printer did not get the job and its reprint: " + json.dumps(got)[:1000])
        print("ok")
    finally:
        if driver is not None:
            driver.quit()
        for port in (stuck, hold):
            if port is not None:
                port.close()
        for p in (service, printer):
            if p is not None:
                p.kill()
                p.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

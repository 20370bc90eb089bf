"""The virtual printer's web view in a real browser: headless Chromium, driven by Selenium,
opens the job list; jobs sent to the printer's port appear with their label pictures without
a reload; the job page shows the legend; a job's text reaches the page as text only. Ends
the printer with SIGTERM while a job is on its way: the job is kept whole, the exit clean.
Then a printer under an English locale, seen by a browser that asks for English: its pages,
the job's contact sheet and its notes have no CJK character, and each page says lang="en".

Usage: /usr/bin/python3 tests/virtual_printer/web_view_browser.py QUERN SOURCE_DIR [--screenshot PNG]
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
import time
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

WAIT = 30  # seconds; every wait of the test ends after this long


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


CJK = re.compile("[\u3000-\u303f\u3400-\u9fff\uff00-\uffef]")


def start_printer(quern, folder, env=None):
    printer = subprocess.Popen(
        [quern, "--listen", "127.0.0.1:0", "--http", "127.0.0.1:0", "--preview", folder,
         "--idle-timeout", "2"],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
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


def send(port, job):
    with socket.create_connection(("127.0.0.1", port), timeout=WAIT) as s:
        s.sendall(job)


def browser(languages="zh-TW,zh"):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--window-size=1280,1000", "--lang=" + languages.split(",")[0]):
        options.add_argument(arg)
    # What the browser asks for in Accept-Language.
    options.add_experimental_option("prefs", {"intl.accept_languages": languages})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def main():
    quern, source = sys.argv[1], sys.argv[2]
    screenshot = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == "--screenshot" else None
    work = tempfile.mkdtemp(prefix="quern-web-")
    printer = driver = None
    try:
        subprocess.run([quern, "examples/shipping.ini", "examples/shipping.txt", "-o",
                        os.path.join(work, "job.prn")], cwd=source, check=True, timeout=WAIT)
        example = open(os.path.join(work, "job.prn"), "rb").read()
        printer, job_port, web = start_printer(quern, os.path.join(work, "jobs"))
        driver = browser()
        driver.set_page_load_timeout(WAIT)
        wait = WebDriverWait(driver, WAIT)
        driver.get(web)
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#jobs .empty"))
        # A mark on the page that a reload would wipe out.
        driver.execute_script("window.quernMark = 17;")
        title = driver.title

        send(job_port, example)
        pictures = "#job-1 .labels img"
        wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, pictures)) == 3)
        wait.until(lambda d: d.execute_script(
            "return [...document.querySelectorAll(arguments[0])]"
            ".every(i => i.complete && i.naturalWidth === 800);", pictures))
        if driver.execute_script("return window.quernMark;") != 17:
            fail("the page was reloaded to show the job")
        if screenshot:
            driver.save_screenshot(screenshot)

        # Markup in a job's text stays text.
        hostile = (b"\x1bA\x1bA10480\x30800\x1bH0700\x1bV0400\x1bL0303"
                   b"\x1bM<img src=x onerror=\"document.title='owned'\">\x1bQ1\x1bZ")
        send(job_port, hostile)
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#job-2 .labels img"))
        notes = driver.find_element(By.CSS_SELECTOR, "#job-2 .notes").text
        if "<img src=x" not in notes:
            fail("the job's text is not shown as text: " + notes)
        if driver.find_elements(By.CSS_SELECTOR, "img[src='x']") or driver.title != title:
            fail("markup from a job reached the page")
        cards = [e.get_attribute("id") for e in driver.find_elements(By.CSS_SELECTOR, ".job")]
        if cards != ["job-2", "job-1"]:
            fail("the newest job is not first: " + str(cards))

        driver.find_element(By.LINK_TEXT, "工作 job-000001").click()
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "figure#label-3"))
        legend = driver.find_element(By.CSS_SELECTOR, "figure#label-1 .legend").text
        if "等寬字型近似" not in legend:
            fail("the job page shows no legend: " + legend)
        # The same page for a browser that asks for English: the notes too, from their codes
        # and parts.
        request = urllib.request.Request(web + "jobs/1", headers={"Accept-Language": "en"})
        with urllib.request.urlopen(request, timeout=WAIT) as answer:
            page = answer.read().decode()
        if CJK.search(page) or "monospaced" not in page or 'lang="en"' not in page:
            fail("the job page in English holds Chinese: " + page[:2000])
        # And the API's texts, whose notes keep their codes.
        for path in ("api/jobs", "api/jobs/1"):
            request = urllib.request.Request(web + path, headers={"Accept-Language": "en"})
            with urllib.request.urlopen(request, timeout=WAIT) as answer:
                data = json.load(answer)
            job = data["jobs"][-1] if "jobs" in data else data
            texts = [n["text"] for n in job.get("noteSummary", []) + job["notes"]]
            texts += [n["text"] for label in job["labels"] for n in label.get("legend", [])]
            if path == "api/jobs" and not texts:
                fail("the job list has no notes of job 1: " + json.dumps(job))
            if any(CJK.search(t) for t in texts):
                fail(path + " in English holds Chinese: " + json.dumps(texts))
        links = [a.get_attribute("href") for a in driver.find_elements(By.CSS_SELECTOR, "a")]
        for want in ("/jobs/1/job.prn", "/jobs/1/job.pdf"):
            if not any(h and h.endswith(want) for h in links):
                fail("the job page has no link to " + want)

        # SIGTERM while a job is on its way: the job is received whole, then the printer ends.
        with socket.create_connection(("127.0.0.1", job_port), timeout=WAIT) as s:
            s.sendall(example[:1000])
            wait.until(lambda d: os.path.exists(os.path.join(work, "jobs/job-000003/job.prn")))
            printer.send_signal(signal.SIGTERM)
            time.sleep(0.5)
            s.sendall(example[1000:])
        status = printer.wait(WAIT)
        if status != 0:
            fail("the printer ended with status %d: %s" % (status, printer.stderr.read().decode()))
        printer = None
        stored = os.path.join(work, "jobs/job-000003")
        if open(os.path.join(stored, "job.prn"), "rb").read() != example:
            fail("the job on its way at SIGTERM was not kept whole")
        if len(json.load(open(os.path.join(stored, "job.json")))["labels"]) != 3:
            fail("the job on its way at SIGTERM was not drawn whole")
        driver.quit()
        driver = None
        english_pages(quern, work, example)
        print("ok")
    finally:
        if driver is not None:
            driver.quit()
        if printer is not None:
            printer.kill()
            printer.wait()
        shutil.rmtree(work, ignore_errors=True)


def english_pages(quern, work, example):
    """A printer under an English locale and a browser that asks for English."""
    env = dict(os.environ, LANG="en_US.UTF-8")
    env.pop("LANGUAGE", None)
    env.pop("LC_ALL", None)
    env.pop("LC_MESSAGES", None)
    printer, job_port, web = start_printer(quern, os.path.join(work, "english"), env)
    driver = browser("en-GB,en")
    try:
        driver.set_page_load_timeout(WAIT)
        wait = WebDriverWait(driver, WAIT)
        # A label drawn past its edge, and a job cut short: notes of the label and the job.
        send(job_port, example + b"\x1bA\x1bH9000\x1bV0010\x1bL0202\x1bMfar\x1bQ1")
        driver.get(web)
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#job-1 .labels img"))
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#job-1 .notes"))
        for page in (web, web + "jobs/1", web + "jobs/1/index.html"):
            driver.get(page)
            text = driver.execute_script("return document.documentElement.outerHTML;")
            lang = driver.execute_script("return document.documentElement.lang;")
            if lang != "en":
                fail(page + " says lang=" + lang)
            if CJK.search(driver.find_element(By.TAG_NAME, "body").text) or CJK.search(text):
                fail(page + " holds a CJK character under English: " +
                     driver.find_element(By.TAG_NAME, "body").text[:300])
        stored = json.load(open(os.path.join(work, "english/job-000001/job.json")))
        notes = stored["notes"] + [n for label in stored["labels"] for n in label["legend"]]
        if not notes or any(not re.fullmatch(r"Q\d{3}", n["code"]) or CJK.search(n["text"])
                            for n in notes):
            fail("a note of job.json has no code or is not English: " + json.dumps(notes))
    finally:
        driver.quit()
        printer.send_signal(signal.SIGTERM)
        printer.wait(WAIT)


if __name__ == "__main__":
    main()

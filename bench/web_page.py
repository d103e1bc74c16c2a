#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The page's presses and its reload in a headless Chromium, side by side with an earlier page in
the same run, rounds taking turns: the time of a press through the page's calculate button (the
session, the log's view, the history and the storage's write begun), and the time from a reload
to a page that shows a kept session of many presses.

    bench/web_page.py NEW_DIR OLD_DIR [PRESSES_TO_RELOAD]

NEW_DIR and OLD_DIR are built pages (dist/web/ of two versions). Prints one line per measure."""

import statistics
import sys
import tempfile
import time
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

ROUNDS = 5
PRESSES = 300


def browser(profile):
    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--user-data-dir=" + profile):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_script_timeout(600)
    return driver


def open_fresh(driver, folder):
    url = (Path(folder).resolve() / "index.html").as_uri()
    driver.get(url)
    driver.execute_async_script("""
        const done = arguments[0];
        try { localStorage.clear(); } catch (error) {}
        const deleting = indexedDB.deleteDatabase('modcalc');
        deleting.onsuccess = deleting.onerror = () => done();""")
    driver.get(url)
    WebDriverWait(driver, 60).until(lambda d: d.find_element(By.ID, "calcButton").is_enabled())
    return url


def press_times(driver, folder, presses):
    """Milliseconds a press of gcd 12, 18 takes through calculate, median of batches."""
    open_fresh(driver, folder)
    return driver.execute_script("""
        const presses = arguments[0];
        const list = document.getElementById('algorithmList');
        list.selectedIndex = [...list.options].findIndex((o) => o.text === 'gcd');
        list.dispatchEvent(new Event('change'));
        document.getElementById('pushButton_1').click();
        document.getElementById('pushButton_2').click();
        document.getElementById('forwardButton').click();
        document.getElementById('pushButton_1').click();
        document.getElementById('pushButton_8').click();
        const button = document.getElementById('calcButton');
        const start = performance.now();
        for (let i = 0; i < presses; ++i)
          button.click();
        return (performance.now() - start) / presses;""", presses)


def reload_time(driver, folder, presses):
    """Seconds from a reload to the page showing a kept session of presses presses."""
    url = open_fresh(driver, folder)
    driver.execute_script("""
        const button = document.getElementById('calcButton');
        document.getElementById('pushButton_7').click();
        for (let i = 0; i < arguments[0]; ++i)
          button.click();""", presses)
    time.sleep(2)  # the storage's writes
    start = time.monotonic()
    driver.get(url)
    WebDriverWait(driver, 60).until(lambda d: d.find_element(By.ID, "calcButton").is_enabled())
    shown = time.monotonic() - start
    lines = driver.execute_script(
        "return document.getElementById('output').textContent.split('\\n').length - 1")
    return shown, lines


def main():
    new, old = sys.argv[1], sys.argv[2]
    reload_presses = int(sys.argv[3]) if len(sys.argv) > 3 else 5000
    with tempfile.TemporaryDirectory(prefix="modcalc-bench-") as profile:
        driver = browser(profile)
        try:
            times = {new: [], old: []}
            for _ in range(ROUNDS):
                for folder in (new, old):
                    times[folder].append(press_times(driver, folder, PRESSES))
            medians = {folder: statistics.median(values) for folder, values in times.items()}
            print(f"press (gcd 12, 18), ms: new {medians[new]:.3f}, old {medians[old]:.3f}, "
                  f"new/old {medians[new] / medians[old]:.2f}")
            for folder in (new, old) if reload_presses > 0 else ():
                shown, lines = reload_time(driver, folder, reload_presses)
                print(f"reload with {reload_presses} presses kept, {folder}: {shown:.2f} s to a "
                      f"page with {lines} lines")
        finally:
            driver.quit()


if __name__ == "__main__":
    main()

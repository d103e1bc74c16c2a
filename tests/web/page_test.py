#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The page of dist/web/ in a real headless Chromium, opened from file:// and driven through the
element ids the window's form uses (lineEdit_1, pushButton_7, calcButton, output, ...): the
guide's worked examples keyed in by clicks and by keyboard, the field and log rules, an error
line, a capped trace, and the layout on a phone held upright and on a desktop.

Needs Debian's python3-selenium (run with /usr/bin/python3), chromium and chromium-driver.
MODCALC_WEB_DIR: the built page (default dist/web); MODCALC_WEB_PICTURES: where the screenshots
go (default build/web/pictures)."""

import functools
import math
import http.server
import json
import os
import re
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions import interaction
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.pointer_input import PointerInput
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

ROOT = Path(__file__).resolve().parents[2]
WEB_DIR = Path(os.environ.get("MODCALC_WEB_DIR", ROOT / "dist" / "web")).resolve()
PICTURES = Path(os.environ.get("MODCALC_WEB_PICTURES", ROOT / "build" / "web" / "pictures"))
GUIDE = ROOT / "docs" / "guide.md"

PHONE = (360, 640)
LANDSCAPE_PHONE = (640, 360)
DESKTOP = (1280, 800)
MIN_TOUCH_TARGET = 40  # px, either side
PHONE_TOUCH_TARGET = 44  # px, either side: what the page promises a finger
AXE = ROOT / "tests" / "web" / "node_modules" / "axe-core" / "axe.min.js"
TRACE_LIMIT = 100000
# The session's bound, the window's: the log never holds more than KEPT_LOG_LINES lines; the
# browser's storage keeps as many.
KEPT_LOG_LINES = 20000
TIME = r"\d\d:\d\d:\d\d"
# What Save names its file: the date and the time, to the second.
SAVED_NAME = re.compile(r"modcalc-(\d{4}-\d\d-\d\d)-(\d\d)(\d\d)-(\d\d)\.txt")


def guide_regions():
    """(key, fields, captions, log) of every worked example and every log in the guide, in its
    order: the regions between "<!-- example KEY: FIELDS ... -->" or "<!-- log KEY: FIELDS -->"
    and their end markers, which the program itself filled in."""
    guide = GUIDE.read_text(encoding="utf-8")
    pattern = re.compile(r"<!-- (example|log) ([A-Za-z_]+):([^|>]*)(?:\|[^>]*)?-->(.*?)"
                         r"<!-- end of \1 -->", re.S)
    regions = []
    for match in pattern.finditer(guide):
        key, fields, region = match.group(2), match.group(3).split(), match.group(4)
        captions = re.findall(r"`[^`]*` under \*\*([^*]+)\*\*", region)
        block = re.search(r"```text\n(.*?)```\n", region, re.S)
        regions.append((key, fields, captions, block.group(1) if block else ""))
    return regions


def guide_error_inputs():
    """(line, key, fields) for every input named in the guide's table of error lines: the line is
    the last one that the input leaves in the log."""
    guide = GUIDE.read_text(encoding="utf-8")
    table = guide[guide.index("<!-- error table -->"):guide.index("<!-- end of error table -->")]
    inputs = []
    for row in table.splitlines():
        cells = row.split("|")[1:-1]
        line = re.fullmatch(r"`([^`]+)`", cells[0].strip()) if cells else None
        if not line:
            continue  # the header
        for key, fields in re.findall(r"`([A-Za-z_]+):([^`]*)`", cells[-1]):
            inputs.append((line.group(1), key, fields.split()))
    return inputs


class PageTest(unittest.TestCase):
    @staticmethod
    def new_browser(profile):
        """A headless Chromium whose profile (whatever it writes) is in the folder profile, out of
        the real home."""
        options = webdriver.ChromeOptions()
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                         "--disable-dev-shm-usage"):
            options.add_argument(argument)
        options.add_argument("--user-data-dir=" + profile)
        # Every request the page makes, for the offline check.
        options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
        driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        driver.set_script_timeout(60)
        return driver

    @classmethod
    def setUpClass(cls):
        cls.profile = tempfile.TemporaryDirectory(prefix="modcalc-chromium-")
        cls.driver = cls.new_browser(cls.profile.name)
        PICTURES.mkdir(parents=True, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.profile.cleanup()

    # --- driving the page -----------------------------------------------------------------

    def open_page(self, size=DESKTOP, base=None, kept=False, mobile=None):
        """The page as a first visit finds it, or with what the browser kept from the last one
        (kept). base: where it is served from (default: the folder, from file://)."""
        width, height = size
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1,
            "mobile": width < 600 if mobile is None else mobile})
        url = base + "index.html" if base else (WEB_DIR / "index.html").as_uri()
        if not kept:
            # Emptied by the page itself, so that no write of the page's can come after (the
            # page closes its storage when another asks to delete it).
            self.driver.get(url)
            self.driver.execute_async_script("""
                const done = arguments[0];
                try { localStorage.clear(); } catch (error) {}
                try {
                  const deleting = indexedDB.deleteDatabase('modcalc');
                  deleting.onsuccess = deleting.onerror = () => done();
                } catch (error) { done(); }""")
        else:
            self.wait_stored()
        self.driver.get(url)
        try:
            WebDriverWait(self.driver, 30).until(lambda d: d.find_element(By.ID, "calcButton")
                                                 .is_enabled())
        except TimeoutException:
            self.fail("the calculator did not start: " + self.log())

    def wait_stored(self):
        """Waits for the page's last write to its storage: a transaction begun after it waits for
        it to end."""
        self.driver.execute_async_script("""
            const done = arguments[0];
            try {
              const opening = indexedDB.open('modcalc');
              opening.onerror = () => done();
              opening.onsuccess = () => {
                const database = opening.result;
                if (!database.objectStoreNames.contains('journal')) {
                  database.close();
                  return done();
                }
                const reading = database.transaction('journal').objectStore('journal').get('state');
                reading.onsuccess = reading.onerror = () => { database.close(); done(); };
              };
            } catch (error) { done(); }""")

    def stored_text(self):
        """The current session's text as the page's storage holds it."""
        return self.driver.execute_async_script("""
            const done = arguments[0];
            const opening = indexedDB.open('modcalc');
            opening.onsuccess = () => {
              const store = opening.result.transaction('journal').objectStore('journal');
              store.get('state').onsuccess = (state) => {
                const current = state.target.result.current;
                store.getAll(IDBKeyRange.bound([current, 0], [current, Infinity])).onsuccess =
                  (texts) => { opening.result.close(); done(texts.target.result.join('')); };
              };
            };""")

    def element(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def click(self, *element_ids):
        for element_id in element_ids:
            self.element(element_id).click()

    def type_keys(self, keys):
        """Keys as a keyboard sends them, to whatever has the focus."""
        ActionChains(self.driver).send_keys(keys).perform()

    def select(self, key):
        for _ in range(20):
            if self.element("calcButton").text == key:
                return
            self.click("nextAlgoButton")
        self.fail(f"no algorithm {key}")

    def field(self, n):
        return self.element(f"lineEdit_{n}")

    def fields(self):
        return [self.field(n).get_property("value") for n in range(1, 5)]

    def enabled_fields(self):
        return [n for n in range(1, 5) if self.field(n).is_enabled()]

    def captions(self):
        return [self.element(f"label_{n}").text for n in range(1, 5)]

    def log(self):
        # textContent: the whole log, also the parts scrolled out of view.
        return self.driver.execute_script("return document.getElementById('output').textContent")

    def catalogue(self):
        """The module's algorithms, as the page shows them: key, captions, firstFieldPreset."""
        return self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "createModcalc().then(m => done(m.algorithms()), e => done(String(e)));")

    def key_in(self, fields, by_keyboard):
        """Keys in an example as the guide describes it: per field "c" and its digits, ">"
        before fields 2 to 4. A minus sign, which the keypad lacks, comes from the keyboard."""
        for i, text in enumerate(fields):
            if i > 0:
                self.click("forwardButton")
            self.click("clearButton")  # "power" has put a 1 into field 1
            if by_keyboard:
                self.type_keys(text)
            else:
                for c in text:
                    if c.isdigit():
                        self.click(f"pushButton_{c}")
                    else:
                        self.type_keys(c)

    def calculate(self, fields, key, by_keyboard=False):
        self.select(key)
        self.key_in(fields, by_keyboard)
        if by_keyboard:
            self.type_keys(Keys.RETURN)
        else:
            self.click("calcButton")

    def newest_line_in_view(self):
        return self.driver.execute_script(
            "const log = document.getElementById('output');"
            "return log.scrollTop + log.clientHeight >= log.scrollHeight - 2;")

    # --- the guide ------------------------------------------------------------------------

    def test_guide_examples(self):
        regions = guide_regions()
        self.assertGreater(len(regions), 0, "no worked examples found in docs/guide.md")
        for by_keyboard in (False, True):
            for key, fields, captions, log in regions:
                with self.subTest(key=key, fields=fields, by_keyboard=by_keyboard):
                    self.open_page()
                    self.calculate(fields, key, by_keyboard)
                    self.assertEqual(self.captions()[:len(captions)], captions)
                    self.assertEqual(self.log(), log)

    def test_guide_error_lines(self):
        inputs = guide_error_inputs()
        self.assertGreater(len(inputs), 0, "no error table found in docs/guide.md")
        for line, key, fields in inputs:
            with self.subTest(key=key, fields=fields):
                self.open_page()
                self.calculate(fields, key)
                self.assertEqual(self.log().splitlines()[-1:], [line])

    # --- fields, keypad and keyboard ------------------------------------------------------

    def test_active_field_moves_and_keeps_the_others(self):
        self.open_page()
        self.assertEqual(self.enabled_fields(), [1])
        self.click("pushButton_4", "pushButton_2")
        self.assertEqual(self.fields(), ["42", "", "", ""])
        for expected in (2, 3, 4, 1, 2):
            self.click("forwardButton")
            self.assertEqual(self.enabled_fields(), [expected])
        self.click("pushButton_0", "pushButton_0")
        self.assertEqual(self.fields(), ["42", "00", "", ""])

    def test_clear_empties_the_active_field_and_the_log_only(self):
        self.open_page()
        self.select("gcd")
        self.click("pushButton_4", "forwardButton", "pushButton_2", "calcButton")
        self.assertEqual(self.log(), "2\n")
        self.click("clearButton")
        self.assertEqual(self.fields(), ["4", "", "", ""])
        self.assertEqual(self.log(), "")
        self.assertEqual(self.enabled_fields(), [2])
        self.assertEqual(self.element("calcButton").text, "gcd")

    def test_keyboard_types_into_the_active_field_wherever_the_focus_is(self):
        self.open_page()
        self.select("gcd")  # the focus is now on "n"
        self.type_keys("-12x3")
        self.assertEqual(self.fields()[0], "-123")
        self.type_keys(Keys.BACKSPACE)
        self.assertEqual(self.fields()[0], "-12")
        self.click("forwardButton")
        self.type_keys("18 ")  # Space must not press the focused ">" once more
        self.assertEqual(self.fields(), ["-12", "18", "", ""])
        self.assertEqual(self.enabled_fields(), [2])
        self.type_keys(Keys.RETURN)  # calculates, and does not press the focused button
        self.assertEqual(self.log(), "6\n")
        self.assertEqual(self.enabled_fields(), [2])
        # In the focused active field the keys edit where its cursor is.
        self.field(2).click()
        self.type_keys(Keys.HOME + "5")
        self.assertEqual(self.fields()[1], "518")
        self.type_keys(Keys.ENTER)
        self.assertEqual(self.log(), "6\n2\n")

    def test_power_preset_on_every_entry(self):
        self.open_page()
        self.click("pushButton_9")
        self.select("power")
        self.assertEqual(self.fields()[0], "1")
        self.click("pushButton_7")
        self.click("nextAlgoButton")  # leaving it keeps the field
        self.assertEqual(self.fields()[0], "17")
        steps = 1
        while self.element("calcButton").text != "power":
            self.assertEqual(self.fields()[0], "17")
            self.click("nextAlgoButton")
            steps += 1
        catalogue = self.catalogue()
        self.assertEqual(steps, len(catalogue))
        power = next(algorithm for algorithm in catalogue if algorithm["key"] == "power")
        self.assertEqual(self.fields()[0], power["firstFieldPreset"])
        self.assertEqual(self.captions(), power["captions"])

    # --- the log --------------------------------------------------------------------------

    def test_log_grows_and_error_lines(self):
        power = next(region for region in guide_regions() if region[0] == "power")
        self.assertEqual(power[1], ["1", "3", "4", "7"])
        self.open_page()
        self.select("power")  # field 1 holds 1
        self.click("forwardButton", "pushButton_3", "forwardButton")
        self.type_keys("-2")
        self.click("forwardButton", "pushButton_7", "calcButton")
        self.assertEqual(self.log(), "Error: negative exponent\n")
        self.click("forwardButton", "forwardButton", "forwardButton")  # back to field 3
        self.type_keys(Keys.BACKSPACE * 2)
        self.click("pushButton_4", "calcButton")
        self.assertEqual(self.log(), "Error: negative exponent\n" + power[3])
        self.type_keys("-")
        self.click("calcButton")
        self.assertEqual(self.log(), "Error: negative exponent\n" + power[3]
                         + "Error: field 3 is not a 32-bit integer\n")
        self.select("euler")  # no calculation: the log stays as it is
        self.click("calcButton")
        self.assertTrue(self.log().endswith(power[3] + "Error: field 3 is not a 32-bit integer\n"))
        self.assertTrue(self.newest_line_in_view())

    def test_capped_trace_shows_and_the_page_stays_light(self):
        line, key, fields = next(error for error in guide_error_inputs()
                                 if error[0].startswith("Error: trace longer than"))
        self.open_page(PHONE)
        self.calculate(fields, key)
        log = self.log()
        self.assertEqual(line, f"Error: trace longer than {TRACE_LIMIT} lines")
        self.assertTrue(log.endswith("\n" + line + "\n"), log[-200:])
        # Longer than the log's bound: its newest lines under a line of the log's own.
        self.assertEqual(log.count("\n"), KEPT_LOG_LINES)
        self.assertTrue(log.startswith(f"[{TRACE_LIMIT + 1 - (KEPT_LOG_LINES - 1)} earlier lines "
                                       "of this calculation are not shown here"), log[:200])
        self.assertTrue(self.newest_line_in_view())
        # The lines are not one element each.
        elements = self.driver.execute_script("return document.getElementsByTagName('*').length")
        self.assertLess(elements, 500)
        self.driver.save_screenshot(str(PICTURES / "capped-trace-phone.png"))
        # A second capped press: the log never holds more than the bound.
        self.click("calcButton")
        self.assertEqual(self.log(), log)
        self.assertTrue(self.newest_line_in_view())
        self.click("clearButton")
        self.assertEqual(self.log(), "")

    # --- layout ---------------------------------------------------------------------------

    def boxes(self, selector):
        """[id, left, top, right, bottom] of each element the selector finds."""
        return self.driver.execute_script("""
            return [...document.querySelectorAll(arguments[0])].map((e) => {
              const r = e.getBoundingClientRect();
              return [e.id, r.left, r.top, r.right, r.bottom];
            });""", selector)

    def assert_on_screen(self, boxes, size, min_target):
        """Every box on the screen, and every one but the log's a target of min_target px."""
        width, height = size
        for element_id, left, top, right, bottom in boxes:
            with self.subTest(element=element_id, size=size):
                self.assertGreaterEqual(left, 0)
                self.assertGreaterEqual(top, 0)
                self.assertLessEqual(right, width)
                self.assertLessEqual(bottom, height)
                if element_id != "output":
                    self.assertGreaterEqual(right - left, min_target)
                    self.assertGreaterEqual(bottom - top, min_target)

    def check_layout(self, size, picture):
        self.open_page(size)
        self.calculate(["7", "40"], "inverse")
        width, height = size
        boxes = self.boxes("button, input, select, #output")
        self.assertEqual(len(boxes), 4 + 10 + 4 + 3 + 1 + 1)  # + Undo, Copy, Save and the list
        self.assert_on_screen(boxes, size, MIN_TOUCH_TARGET)
        log = next(box for box in boxes if box[0] == "output")
        self.assertGreaterEqual(log[4] - log[2], 150, "the log has room for a few lines")
        scroll_width = self.driver.execute_script(
            "return document.documentElement.scrollWidth")
        self.assertLessEqual(scroll_width, width, "the page scrolls sideways")
        self.assertTrue(self.driver.save_screenshot(str(PICTURES / picture)))

    def test_layout_on_a_phone(self):
        self.check_layout(PHONE, "phone.png")

    def test_layout_on_a_desktop(self):
        self.check_layout(DESKTOP, "desktop.png")

    def test_nothing_comes_from_the_network(self):
        self.driver.get_log("performance")  # drops what earlier tests loaded
        self.open_page()
        self.calculate(["7", "40"], "inverse")
        requests = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if (message["method"] == "Network.requestWillBeSent"
                    and message["params"]["documentURL"].startswith(WEB_DIR.as_uri())):
                requests.append(message["params"]["request"]["url"])
        self.assertIn((WEB_DIR / "modcalc.js").as_uri(), requests)
        for url in requests:
            self.assertTrue(url.startswith("file:") or url.startswith("data:"), url)

    # --- the work kept, saved and copied ---------------------------------------------------

    def press(self, key, fields):
        """A press without "c", which would empty the log: Escape empties each field first."""
        self.select(key)
        while self.enabled_fields() != [1]:
            self.click("forwardButton")
        for i, text in enumerate(fields):
            if i > 0:
                self.click("forwardButton")
            self.type_keys(Keys.ESCAPE + text)
        self.click("calcButton")

    def session_state(self):
        return {"log": self.log(), "fields": self.fields(), "enabled": self.enabled_fields(),
                "algorithm": self.element("calcButton").text, "captions": self.captions(),
                "history": self.history()}

    def history(self):
        """The history's presses without their times."""
        return [row.split("  ", 1)[1] for row in self.history_rows()
                if row.startswith("TT:TT:TT  ")]

    def history_rows(self):
        """Every row of the history, headings too, with the presses' times masked; a press's row
        without "HH:MM:SS  " before it fails."""
        rows = self.driver.execute_script(
            "return [...document.querySelectorAll('#history li')]"
            ".map(row => [row.getAttribute('role'), row.textContent])")
        masked = []
        for role, text in rows:
            if role == "option":
                self.assertRegex(text, "^" + TIME + "  ")
                text = "TT:TT:TT" + text[8:]
            masked.append(text)
        return masked

    def today(self):
        return self.driver.execute_script(
            "const d = new Date(), two = (n) => String(n).padStart(2, '0');"
            "return d.getFullYear() + '-' + two(d.getMonth() + 1) + '-' + two(d.getDate());")

    def notice(self):
        notice = self.element("notice")
        return notice.text if notice.is_displayed() else ""

    def test_reload_keeps_the_session(self):
        self.open_page()
        first = self.element("calcButton").text
        self.press("inverse", ["7", "40"])
        self.press("power", ["1", "3", "-2", "7"])
        self.select("gcd")
        before = self.session_state()
        self.assertEqual(self.history_rows(), ["This session", "TT:TT:TT  inverse 7, 40 → 23",
                                               "TT:TT:TT  power 1, 3, -2, 7 → Error"])
        # Each press under its heading, the summary its history row shows, drawn and not text.
        headings = ("return [...document.querySelectorAll('#output [data-heading]')]"
                    ".map((block) => block.dataset.heading)")
        self.assertEqual(self.driver.execute_script(headings),
                         ["inverse 7, 40 → 23", "power 1, 3, -2, 7 → Error"])
        # The storage holds the journal's own text: each press's record line before its lines.
        self.wait_stored()
        kept = self.stored_text()
        self.assertRegex(kept, "^\x1epress [0-9-]+ " + TIME + " inverse result 5 lines"
                         "[|]Number=7[|]Euler=40\n40,7,")
        self.assertEqual(kept.count("\n"), before["log"].count("\n") + 2)
        self.open_page(kept=True)
        self.assertEqual(self.log(), before["log"])
        self.assertEqual(self.notice(), "")
        # The presses are an earlier session's now, under their date, their lines dimmed; the
        # fields and the algorithm start as at a first visit, as on every face.
        earlier = self.history_rows()
        self.assertEqual(earlier, [self.today(), "TT:TT:TT  inverse 7, 40 → 23",
                                   "TT:TT:TT  power 1, 3, -2, 7 → Error"])
        self.assertEqual(self.driver.execute_script(
            "return [...document.querySelectorAll('#output .earlier')]"
            ".map((block) => block.textContent).join('')"), before["log"])
        self.assertEqual(self.element("calcButton").text, first)
        self.assertEqual(self.driver.execute_script(headings),
                         ["inverse 7, 40 → 23", "power 1, 3, -2, 7 → Error"])
        self.press("gcd", ["1", "3"])
        self.assertTrue(self.log().endswith("Error: negative exponent\n1\n"))
        self.assertEqual(self.history_rows(),
                         earlier + ["This session", "TT:TT:TT  gcd 1, 3 → 1"])
        # The new run's press is kept after a line that marks the restart.
        self.wait_stored()
        self.assertRegex(self.stored_text(), "\n\x1estarted [0-9-]+ " + TIME + "\n\x1epress ")
        self.click("clearButton")
        self.open_page(kept=True)
        self.assertEqual((self.log(), self.history()), ("", []))

    def test_the_previous_pages_store_is_carried_over(self):
        self.open_page()
        # What the previous page kept: the log's newest lines with their records, and before it
        # the oldest page's log in JSON.
        self.driver.execute_script(
            "localStorage.setItem('modcalc.log', arguments[0]);"
            "localStorage.setItem('modcalc.session', JSON.stringify({log: 'older line\\n',"
            " leading: 0, records: []}));",
            "\x1epress 2026-12-16 21:20:03 gcd result 1 line|a=12|b=18\n6\n")
        self.open_page(kept=True)
        self.assertEqual(self.log(), "older line\n6\n")
        self.assertEqual(self.history_rows(), ["2026-12-16", "TT:TT:TT  gcd 12, 18 → 6"])
        self.wait_stored()
        # Once in the page's storage, the old keys go; the session stays.
        self.assertEqual(self.driver.execute_script(
            "return [localStorage.getItem('modcalc.log'), localStorage.getItem('modcalc.session')]"),
            [None, None])
        self.open_page(kept=True)
        self.assertEqual(self.log(), "older line\n6\n")
        self.assertEqual(len(self.history()), 1)

    def test_every_press_stays_in_the_history_and_the_saved_document(self):
        line, key, fields = next(error for error in guide_error_inputs()
                                 if error[0].startswith("Error: trace longer than"))
        downloads = tempfile.TemporaryDirectory(prefix="modcalc-downloads-")
        self.addCleanup(downloads.cleanup)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior", {
            "behavior": "allow", "downloadPath": downloads.name})
        self.open_page()
        presses = [f"gcd {i}, 18 → {math.gcd(i, 18)}" for i in range(1, 15)]
        for i in range(1, 15):
            self.press("gcd", [str(i), "18"])
        # A press longer than the log's bound: every earlier line leaves the log, no press its
        # history; the log shows the newest lines under a line of its own.
        self.press(key, fields)
        capped = f"{key} {', '.join(fields)} → Error"
        self.assertEqual(self.history(), presses + [capped])
        log = self.log()
        self.assertEqual(log.count("\n"), KEPT_LOG_LINES)
        hidden = TRACE_LIMIT + 1 - (KEPT_LOG_LINES - 1)
        said = (f"[{hidden} earlier lines of this calculation are not shown here: the journal "
                "and the saved document keep them]\n")
        self.assertTrue(log.startswith(said), log[:200])
        self.assertTrue(log.endswith("\n" + line + "\n"))
        # An earlier row puts its fields back and says where its lines are.
        self.driver.execute_script("document.getElementById('historyPanel').open = true")
        self.element("history").send_keys(Keys.HOME)
        self.assertIn("have left the log: the journal and the saved document keep them",
                      self.element("historyWhere").text)
        self.element("history").send_keys(Keys.RETURN)
        self.assertEqual((self.element("calcButton").text, self.fields()[:2]), ("gcd", ["1", "18"]))
        self.element("history").send_keys(Keys.END)
        self.assertFalse(self.element("historyWhere").is_displayed())

        def check_saved():
            document = self.save(downloads.name).read_text(encoding="utf-8")
            headers = re.findall(r"(?m)^── \d\d:\d\d:\d\d  (\w+)  ", document)
            self.assertEqual(headers, ["gcd"] * 14 + [key])
            self.assertEqual(document.count("\n"), 2 + 14 * 3 + 1 + TRACE_LIMIT + 1)
            self.assertNotIn("not shown here", document)

        check_saved()
        # A reload: all 15 rows, the document all 15 presses.
        self.open_page(kept=True)
        self.assertEqual(self.history(), presses + [capped])
        self.assertEqual(self.log().count("\n"), KEPT_LOG_LINES)
        check_saved()
        # The same after "c" and Ctrl+Z, and after a reload then.
        self.click("clearButton")
        self.assertEqual(self.history(), [])
        self.chord(Keys.CONTROL, "z")
        self.assertEqual(self.history(), presses + [capped])
        check_saved()
        self.open_page(kept=True)
        self.assertEqual(self.history(), presses + [capped])
        check_saved()

    def test_a_storage_that_refuses_says_so_and_claims_nothing(self):
        refusals = (
            # Full: every write refused as over the quota.
            "IDBObjectStore.prototype.put = function () {"
            " throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };",
            # Turned off (a private window): the storage cannot even open.
            "Object.defineProperty(window, 'indexedDB', {get() {"
            " throw new DOMException('refused', 'SecurityError'); }});")
        for refusal in refusals:
            with self.subTest(refusal=refusal[:30]):
                self.open_page()
                script = self.driver.execute_cdp_cmd(
                    "Page.addScriptToEvaluateOnNewDocument", {"source": refusal})
                try:
                    self.driver.get(self.driver.current_url)
                    WebDriverWait(self.driver, 30).until(
                        lambda d: d.find_element(By.ID, "calcButton").is_enabled())
                    self.assertEqual(self.notice(), "")
                    self.press("inverse", ["7", "40"])
                    self.assertTrue(self.log().endswith("Inverse: 23\n"))
                    self.assertRegex(self.notice(), "^1 press is held in memory only: this "
                                     "browser's storage cannot keep it")
                    self.press("gcd", ["12", "18"])
                    self.assertTrue(self.log().endswith("Inverse: 23\n6\n"))
                    self.assertRegex(self.notice(), "^2 presses are held in memory only")
                finally:
                    self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                                {"identifier": script["identifier"]})
                # Nothing was kept, as the notice said.
                self.open_page(kept=True)
                self.assertEqual((self.log(), self.history()), ("", []))

    def test_save_downloads_the_sessions_document(self):
        downloads = tempfile.TemporaryDirectory(prefix="modcalc-downloads-")
        self.addCleanup(downloads.cleanup)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior", {
            "behavior": "allow", "downloadPath": downloads.name})
        presses = [("inverse", ["7", "40"]), ("power", ["1", "3", "-2", "7"]),
                   ("gcd", ["", "18"]), ("euler", ["5"]), ("isPrime", ["97"])]
        self.open_page()
        self.press("isPrime", ["1"])
        self.click("clearButton")  # the document holds the session since the last "c"
        for key, fields in presses:
            self.press(key, fields)
        saved = self.save(downloads.name)
        date = self.today()
        document = saved.read_text(encoding="utf-8")
        self.assertRegex(document, r"── \d\d:\d\d:\d\d  inverse  Number 7, Euler 40 ──\n")
        # The session's document for the same presses in a module of its own, at a fixed time.
        expected = self.driver.execute_async_script("""
            const [date, presses, done] = arguments;
            createModcalc().then((m) => {
              for (const [key, fields] of presses)
                m.session.press(key, ...[0, 1, 2, 3].map((i) => fields[i] || ''));
              done(m.session.document(date));
            }, (e) => done(String(e)));""", date, presses)
        mask = functools.partial(re.sub, r"(?m)^── \d\d:\d\d:\d\d  ", "── TT:TT:TT  ")
        self.assertEqual(mask(document), mask(expected))
        # A press that calculates nothing is no record.
        self.assertEqual(re.findall(r"(?m)^── TT:TT:TT  (\w+)", mask(expected)),
                         ["inverse", "power", "gcd", "isPrime"])
        # Reloaded, the same presses are an earlier session's, and the document the same; saved
        # a second later on the same day, it is a file of its own beside the first.
        self.open_page(kept=True)
        self.driver.execute_async_script("""
            const done = arguments[0], second = new Date().getSeconds();
            const wait = () => new Date().getSeconds() !== second ? done() : setTimeout(wait, 20);
            wait();""")
        again = self.save(downloads.name)
        self.assertNotEqual(again.name, saved.name)
        self.assertEqual(again.read_text(encoding="utf-8"), document)
        self.assertEqual(saved.read_text(encoding="utf-8"), document)

    def save(self, folder, action=None):
        """Presses Save (or does action): the file it downloaded into folder, whose name says
        when, to the second, by the page's clock."""
        before = set(os.listdir(folder))
        clock = "return Math.floor(Date.now() / 1000) * 1000"
        started = self.driver.execute_script(clock)
        if action:
            action()
        else:
            self.click("saveButton")
        # A whole session of 100,000 lines and more takes the browser seconds to write on a busy
        # machine: the wait is a bound on a hang, not a measure of speed.
        for _ in range(600):
            names = [name for name in set(os.listdir(folder)) - before
                     if not name.endswith(".crdownload")]
            if names:
                break
            time.sleep(0.1)
        else:
            self.fail("Save downloaded nothing in 60 s")
        ended = self.driver.execute_script(clock)
        self.assertEqual(len(names), 1, names)
        name = SAVED_NAME.fullmatch(names[0])
        self.assertIsNotNone(name, names[0])
        saved_at = self.driver.execute_script(
            "const [date, h, m, s] = arguments, [y, mo, d] = date.split('-').map(Number);"
            "return new Date(y, mo - 1, d, Number(h), Number(m), Number(s)).getTime()",
            *name.groups())
        self.assertTrue(started <= saved_at <= ended, (names[0], started, ended))
        return Path(folder) / names[0]

    def test_copy_puts_the_log_on_the_clipboard(self):
        self.open_page()
        self.press("inverse", ["7", "40"])
        self.press("gcd", ["12", "18"])
        self.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        self.click("copyButton")
        WebDriverWait(self.driver, 5).until(
            lambda d: self.element("copyButton").text == "Copied")
        clipboard = self.driver.execute_async_script(
            "const done = arguments[0]; navigator.clipboard.readText().then(done, e => done(String(e)));")
        self.assertEqual(clipboard, self.log())
        self.assertTrue(clipboard.endswith("Inverse: 23\n6\n"))

    def test_history_selects_and_puts_a_press_back(self):
        self.open_page()
        self.press("inverse", ["7", "40"])
        inverse_lines = self.log()
        for _ in range(60):  # a log longer than its view
            self.press("power", ["1", "3", "4", "7"])
        self.press("gcd", ["12", "18"])
        whole = self.log()
        rows = self.driver.find_elements(By.CSS_SELECTOR, "#history li[role=option]")
        self.assertEqual(len(rows), 62)
        self.assertEqual(self.history_rows()[:2],
                         ["This session", "TT:TT:TT  inverse 7, 40 → 23"])
        self.assertEqual(self.history()[-1], "gcd 12, 18 → 6")
        selection = ("return getSelection().rangeCount ?"
                     " getSelection().getRangeAt(0).toString() : ''")
        # Enter in the list with no row selected, and a click on the heading, do nothing.
        self.element("history").send_keys(Keys.ENTER)
        self.element("history").find_element(By.CSS_SELECTOR, "li.heading").click()
        self.assertEqual((self.log(), self.driver.execute_script(selection)), (whole, ""))
        self.driver.execute_script("arguments[0].scrollIntoView()", rows[0])
        rows[0].click()  # select: the log shows the press's lines, marked
        self.assertEqual(self.driver.execute_script("return getSelection().getRangeAt(0).toString()"),
                         inverse_lines)
        in_view = self.driver.execute_script("""
            const log = document.getElementById('output').getBoundingClientRect();
            const line = getSelection().getRangeAt(0).getClientRects()[0];
            return line.top >= log.top && line.bottom <= log.bottom;""")
        self.assertTrue(in_view, "the selected press's first line is not in the log's view")
        self.assertEqual(self.fields()[:2], ["12", "18"])
        rows[0].click()  # activate: its algorithm and fields come back
        self.assertEqual(self.element("calcButton").text, "inverse")
        self.assertEqual(self.fields()[:2], ["7", "40"])
        # By keyboard: arrows select; Return, and Enter on the keypad, put back and calculate
        # nothing, the focus staying in the history.
        self.element("history").send_keys(Keys.END)
        self.assertEqual(self.driver.execute_script(selection), "6\n")
        for move, enter, key, fields, lines in (
                (Keys.ARROW_UP, Keys.RETURN, "power", ["1", "3", "4", "7"],
                 "1*3 ^ 4 % 7 = 4\nPower: 4\n"),
                (Keys.END, Keys.ENTER, "gcd", ["12", "18"], "6\n"),
                (Keys.HOME, Keys.RETURN, "inverse", ["7", "40"], inverse_lines)):
            with self.subTest(key=key, enter=repr(enter)):
                self.type_keys(move)
                self.assertEqual(self.driver.execute_script(selection), lines)
                self.type_keys(enter)
                self.assertEqual((self.element("calcButton").text,
                                  self.algorithm_list().first_selected_option.text,
                                  self.fields()[:len(fields)]), (key, key, fields))
                self.assertEqual(self.log(), whole)
                self.assertEqual(self.focused(), "history")
        # A double click puts a press back too, and calculates nothing either.
        ActionChains(self.driver).double_click(rows[-1]).perform()
        self.assertEqual((self.element("calcButton").text, self.fields()[:2]),
                         ("gcd", ["12", "18"]))
        self.assertEqual(self.log(), whole)

    def test_undo_right_after_clear(self):
        self.open_page()
        self.press("inverse", ["7", "40"])
        self.click("forwardButton", "pushButton_9")  # field 3 holds 9
        before = self.session_state()
        rows = self.history_rows()
        self.assertFalse(self.element("undoButton").is_enabled())
        self.click("clearButton")
        self.assertEqual((self.log(), self.history_rows(), self.fields()[2]), ("", [], ""))
        self.assertTrue(self.element("historyEmpty").is_displayed() or
                        not self.element("historyPanel").get_property("open"))
        self.click("undoButton")
        self.assertEqual(self.session_state(), before)
        self.assertEqual(self.history_rows(), rows)
        self.assertFalse(self.element("undoButton").is_enabled())
        self.open_page(kept=True)  # what undo brought back is kept; the fields start anew
        self.assertEqual((self.log(), self.history()), (before["log"], before["history"]))
        # Ctrl+Z does it too, also after a reload; after "c" and a calculation there is nothing
        # to undo.
        self.select("inverse")
        self.type_keys(Keys.ESCAPE + "7")
        self.click("forwardButton")
        self.type_keys("40")
        self.click("forwardButton", "pushButton_9")  # field 3 holds 9
        self.click("clearButton")
        self.assertEqual((self.log(), self.history()), ("", []))
        self.chord(Keys.CONTROL, "z")
        self.assertEqual((self.log(), self.history()), (before["log"], before["history"]))
        self.assertEqual(self.fields()[:3], ["7", "40", "9"])
        self.click("clearButton", "calcButton")
        self.assertFalse(self.element("undoButton").is_enabled())
        self.chord(Keys.CONTROL, "z")
        self.assertEqual(self.log(), "40,7,1,0,0,1,0,0\n" + before["log"].split("\n", 1)[1])

    # --- keys -----------------------------------------------------------------------------

    def field_selection(self, n):
        return self.driver.execute_script(
            "const f = arguments[0]; return [f.selectionStart, f.selectionEnd];", self.field(n))

    def chord(self, modifier, key):
        ActionChains(self.driver).key_down(modifier).send_keys(key).key_up(modifier).perform()

    def shift_tab(self):
        self.chord(Keys.SHIFT, Keys.TAB)

    def test_keys_as_on_the_desktop(self):
        self.open_page()
        self.select("inverse")
        self.field(1).click()
        self.type_keys("7" + Keys.TAB)
        self.assertEqual(self.enabled_fields(), [2])
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "lineEdit_2")
        self.type_keys("40")
        self.shift_tab()
        self.assertEqual(self.enabled_fields(), [1])
        self.assertEqual(self.field_selection(1), [1, 1])  # "7" not selected: typing adds
        self.type_keys(Keys.TAB)
        self.assertEqual(self.field_selection(2), [2, 2])
        self.type_keys("1" + Keys.ENTER)
        self.assertEqual(self.fields(), ["7", "401", "", ""])
        self.assertEqual(self.log().splitlines()[-1], "Inverse: 172")
        # Tab from a button onto the active field does not select its text either.
        self.click("pushButton_3")
        self.shift_tab()
        while self.driver.switch_to.active_element.get_attribute("id") != "lineEdit_2":
            self.shift_tab()
        self.assertEqual(self.field_selection(2), [4, 4])
        # Escape empties the active field and leaves the log.
        log = self.log()
        self.type_keys(Keys.ESCAPE)
        self.assertEqual(self.fields(), ["7", "", "", ""])
        self.assertEqual(self.log(), log)
        # The algorithm keys.
        keys = [algorithm["key"] for algorithm in self.catalogue()]
        for modifier, key, step in ((Keys.CONTROL, Keys.ARROW_DOWN, 1), (None, Keys.PAGE_DOWN, 1),
                                    (Keys.CONTROL, Keys.ARROW_UP, -1), (None, Keys.PAGE_UP, -1)):
            shown = keys.index(self.element("calcButton").text)
            if modifier:
                self.chord(modifier, key)
            else:
                self.type_keys(key)
            self.assertEqual(self.element("calcButton").text, keys[(shown + step) % len(keys)],
                             repr(key))
        self.type_keys(Keys.PAGE_UP)
        self.assertEqual(self.element("calcButton").text, keys[-1])

    def focused(self):
        return self.driver.switch_to.active_element.get_attribute("id")

    def test_tab_goes_through_the_fields_the_algorithm_reads(self):
        # (algorithm, fields made active by ">" first, Tab or Shift+Tab, the active fields after
        # each press, None where Tab leaves the fields): fields captioned "x" are skipped, one
        # that ">" made active goes to the first or the last read, and past the last (before the
        # first) Tab leaves the fields as on any page, the active field staying: no keyboard trap.
        cases = (("inverse", 0, Keys.TAB, [2, None]),
                 ("inverse", 0, "shift", [None]),
                 ("inverse", 2, Keys.TAB, [1, 2, None]),
                 ("inverse", 3, "shift", [2, 1, None]),
                 ("rsa_crypt", 0, Keys.TAB, [2, 3, None]),
                 ("rsa_crypt", 2, "shift", [2, 1, None]),
                 ("power", 0, Keys.TAB, [2, 3, 4, None]),
                 ("power", 3, "shift", [3, 2, 1, None]),
                 ("isPrime", 0, Keys.TAB, [None]),
                 ("isPrime", 3, "shift", [1, None]),
                 ("euler", 2, Keys.TAB, [None]),
                 ("euler", 0, "shift", [None]))
        for key, moves, tab, expected in cases:
            with self.subTest(key=key, moves=moves, tab=repr(tab)):
                self.open_page()
                self.select(key)
                self.click(*["forwardButton"] * moves)
                n = self.enabled_fields()[0]
                self.field(n).click()
                typed = False
                for step in expected:
                    if tab == "shift":
                        self.shift_tab()
                    else:
                        self.type_keys(Keys.TAB)
                    if step is None:
                        self.assertNotIn("lineEdit", self.focused() or "")
                        self.assertEqual(self.enabled_fields(), [n])
                        break
                    self.assertEqual(self.enabled_fields(), [step])
                    n = step
                    self.assertEqual(self.focused(), f"lineEdit_{n}")
                    if not typed:
                        # The focus arrives with the cursor at the end: typing adds to the text.
                        typed = True
                        self.type_keys("5")
                        self.assertTrue(self.fields()[n - 1].endswith("5"), self.fields())

    def tap(self, element):
        """A finger's tap on the middle of the element (which need not take it: a tap goes to
        whatever is there)."""
        actions = ActionBuilder(self.driver, mouse=PointerInput(interaction.POINTER_TOUCH,
                                                                "finger"))
        actions.pointer_action.move_to(element).pointer_down().pointer_up()
        actions.perform()

    def test_a_click_on_an_inactive_field_makes_it_active(self):
        for size, by in ((DESKTOP, "mouse"), (PHONE, "touch")):
            with self.subTest(size=size, by=by):
                self.open_page(size)
                self.press("power", ["1", "3", "4", "7"])  # field 4 active, the focus on calculate
                for target, n in (("lineEdit_2", 2), ("label_3", 3), ("lineEdit_1", 1)):
                    element = self.element(target)
                    if by == "mouse":
                        ActionChains(self.driver).move_to_element(element).click().perform()
                    else:
                        self.tap(element)
                    self.assertEqual(self.enabled_fields(), [n], target)
                    self.assertEqual(self.focused(), f"lineEdit_{n}", target)
                    self.type_keys("2")
                    self.assertEqual(self.fields()[n - 1], "1342"[n - 1] + "2", target)
                # The digits go to the field now active; the others are as they were.
                self.click("pushButton_9")
                self.assertEqual(self.fields(), ["129", "32", "42", "7"])
                self.assertEqual(self.log(), "1*3 ^ 4 % 7 = 4\nPower: 4\n")

    def test_the_active_field_has_the_focus_at_load(self):
        self.open_page()
        self.assertEqual(self.focused(), "lineEdit_1")
        self.type_keys("12" + Keys.TAB + "18")
        self.select("gcd")
        self.assertEqual(self.fields(), ["12", "18", "", ""])
        self.type_keys(Keys.RETURN)
        self.assertEqual(self.log(), "6\n")
        # Reloaded, the fields start anew (as on every face), field 1 active with the focus.
        self.open_page(kept=True)
        self.assertEqual((self.enabled_fields(), self.focused()), ([1], "lineEdit_1"))
        self.assertEqual(self.log(), "6\n")

    def algorithm_list(self):
        return Select(self.element("algorithmList"))

    def test_the_list_selects_any_algorithm_as_n_does(self):
        catalogue = self.catalogue()
        self.assertEqual(len(catalogue), 13)
        self.open_page()
        listed = self.algorithm_list()
        self.assertEqual([option.text for option in listed.options],
                         [algorithm["key"] for algorithm in catalogue])
        self.assertEqual(listed.first_selected_option.text, "inverse")
        self.click("pushButton_7", "forwardButton", "forwardButton", "pushButton_3")
        # Chosen in the list in an order unlike n's: the button, the captions and field 1's
        # preset follow; the active field and the other fields stay.
        for algorithm in reversed(catalogue):
            with self.subTest(key=algorithm["key"]):
                fields = self.fields()
                listed.select_by_visible_text(algorithm["key"])
                self.assertEqual(self.element("calcButton").text, algorithm["key"])
                self.assertEqual(self.captions(), algorithm["captions"])
                self.assertEqual(listed.first_selected_option.text, algorithm["key"])
                if algorithm["firstFieldPreset"]:
                    fields[0] = algorithm["firstFieldPreset"]
                self.assertEqual(self.fields(), fields)
                self.assertEqual(self.enabled_fields(), [3])
        # The list calculates with the algorithm it shows.
        listed.select_by_visible_text("gcd")
        self.click("forwardButton", "forwardButton")
        self.type_keys(Keys.ESCAPE + "12")
        self.click("forwardButton")
        self.type_keys(Keys.ESCAPE + "18")
        self.click("calcButton")
        self.assertEqual(self.log(), "6\n")
        # n, the algorithm keys and the keys of the list itself keep list and button in step.
        keys = [algorithm["key"] for algorithm in catalogue]
        at = keys.index("gcd")
        for act, step in ((lambda: self.click("nextAlgoButton"), 1),
                          (lambda: self.chord(Keys.CONTROL, Keys.ARROW_DOWN), 1),
                          (lambda: self.type_keys(Keys.PAGE_UP), -1),
                          (lambda: self.element("algorithmList").send_keys(Keys.ARROW_DOWN), 1)):
            act()
            at = (at + step) % len(keys)
            self.assertEqual((self.element("calcButton").text, listed.first_selected_option.text),
                             (keys[at], keys[at]))
            self.assertEqual(self.captions(), catalogue[at]["captions"])

    # --- the phone ------------------------------------------------------------------------

    def check_phone_layout(self, size, picture):
        self.open_page(size, mobile=True)
        self.press("inverse", ["7", "40"])
        width, height = size
        # The history is folded: only its summary shows.
        self.assertEqual(self.driver.execute_script(
            "return ['historyEmpty', 'history'].map((id) =>"
            " document.getElementById(id).checkVisibility())"), [False, False])
        boxes = self.boxes("button, input, select")
        self.assert_on_screen(boxes, size, PHONE_TOUCH_TARGET)
        # The result line in view, without scrolling the page.
        self.assertTrue(self.newest_line_in_view())
        result = self.driver.execute_script("""
            const log = document.getElementById('output');
            const text = log.firstElementChild.lastElementChild.firstChild;
            const range = document.createRange();
            range.setStart(text, text.length - 'Inverse: 23\\n'.length);
            range.setEnd(text, text.length - 1);
            const r = range.getBoundingClientRect(), v = log.getBoundingClientRect();
            return [r.top >= v.top && r.bottom <= v.bottom, r.bottom,
                    document.documentElement.scrollHeight, document.documentElement.scrollWidth];""")
        self.assertEqual(result[0], True, "the result line is outside the log's view")
        self.assertLessEqual(result[1], height)
        self.assertLessEqual(result[2], height, "the page scrolls")
        self.assertLessEqual(result[3], width, "the page scrolls sideways")
        # "c" stands apart from ">" and the digits: not beside them.
        clear = next(box for box in boxes if box[0] == "clearButton")
        for box in boxes:
            if box[0] == "forwardButton" or box[0].startswith("pushButton_"):
                gap = max(box[1] - clear[3], clear[1] - box[3], box[2] - clear[4], clear[2] - box[4])
                self.assertGreaterEqual(gap, 24, f"c is beside {box[0]}")
        self.assertTrue(self.driver.save_screenshot(str(PICTURES / picture)))
        return dict((box[0], box[1:]) for box in boxes)

    def test_phone_upright(self):
        boxes = self.check_phone_layout(PHONE, "phone-upright.png")
        # The keypad and calculate within a thumb's reach: in the lower half.
        for element_id in ("pushButton_1", "forwardButton", "calcButton"):
            self.assertGreater(boxes[element_id][1], PHONE[1] / 2, element_id)
        # The keypad as on the hand-held: 0 to 4 left to right over 5 to 9.
        for digit in range(5):
            upper, lower = boxes[f"pushButton_{digit}"], boxes[f"pushButton_{digit + 5}"]
            self.assertEqual(upper[0], lower[0], digit)
            self.assertLess(upper[1], lower[1], digit)
            if digit > 0:
                self.assertGreater(upper[0], boxes[f"pushButton_{digit - 1}"][0], digit)
        # The history's toggle takes a finger too.
        toggle = self.boxes("#historyPanel summary")[0]
        self.assertGreaterEqual(toggle[4] - toggle[2], PHONE_TOUCH_TARGET)
        # Tab goes through the page as it is read: never back up the screen, and along a row
        # from left to right.
        order = self.driver.execute_script("""
            return [...document.querySelectorAll('button, input, select, summary, [tabindex]')]
              .filter((e) => !e.disabled && e.tabIndex >= 0 && e.checkVisibility())
              .map((e) => { const r = e.getBoundingClientRect();
                            return [e.id || e.tagName, Math.round(r.left), Math.round(r.top)]; });""")
        for before, after in zip(order, order[1:]):
            self.assertTrue(after[2] > before[2] or (after[2] == before[2] and after[1] > before[1]),
                            (before, after))

    def test_phone_sideways(self):
        self.check_phone_layout(LANDSCAPE_PHONE, "phone-sideways.png")

    def test_history_open_on_a_phone(self):
        for size in (PHONE, LANDSCAPE_PHONE):
            with self.subTest(size=size):
                self.open_page(size, mobile=True)
                for a in range(12, 24):
                    self.press("gcd", [str(a), "18"])
                self.tap(self.driver.find_element(By.CSS_SELECTOR, "#historyPanel summary"))
                self.assertTrue(self.element("historyPanel").get_property("open"))
                self.check_open_history(size)
                # A press with the history open: its row and its lines come into view.
                self.press("inverse", ["7", "40"])
                self.check_open_history(size)
                if size == PHONE:
                    self.assertTrue(self.driver.save_screenshot(
                        str(PICTURES / "phone-history.png")))

    def check_open_history(self, size):
        """Nothing on the page overlaps anything else, all of it on the screen without scrolling,
        a tap on any row the history shows lands on that row and one on a field on the field;
        the history shows its newest row and the log its newest line."""
        width, height = size
        try:
            WebDriverWait(self.driver, 5).until(lambda d: self.newest_line_in_view())
        except TimeoutException:
            self.fail("the log's newest line is out of its view")
        boxes = self.boxes("input, .field label, button, select, #output, #historyPanel summary,"
                           " #history")
        for i, first in enumerate(boxes):
            for second in boxes[i + 1:]:
                overlap = (first[1] < second[3] and second[1] < first[3] and
                           first[2] < second[4] and second[2] < first[4])
                self.assertFalse(overlap, f"{first} overlaps {second}")
        self.assert_on_screen(self.boxes("button, input, select"), size, PHONE_TOUCH_TARGET)
        self.assert_on_screen(self.boxes("#output, #history, #historyPanel summary"), size, 0)
        self.assertEqual(self.driver.execute_script(
            "const page = document.documentElement; return [page.scrollWidth, page.scrollHeight]"),
            [width, height], "the page scrolls")
        taps = self.driver.execute_script("""
            const list = document.getElementById('history').getBoundingClientRect();
            const landsOn = (element) => {
              const r = element.getBoundingClientRect();
              const top = Math.max(r.top, list.top), bottom = Math.min(r.bottom, list.bottom);
              const hit = document.elementFromPoint((r.left + r.right) / 2, (top + bottom) / 2);
              return element.contains(hit) || hit.contains(element);
            };
            const rows = [...document.querySelectorAll('#history li')];
            const shown = rows.filter((row) => {
              const r = row.getBoundingClientRect();
              return r.bottom > list.top + 1 && r.top < list.bottom - 1;
            });
            const last = rows[rows.length - 1].getBoundingClientRect();
            return {newest: last.top >= list.top && last.bottom <= list.bottom + 1,
                    shown: shown.map((row) => row.textContent),
                    missed: shown.filter((row) => !landsOn(row)).map((row) => row.textContent),
                    fields: [1, 2, 3, 4].filter((n) => {
                      const field = document.getElementById('lineEdit_' + n);
                      const hit = document.elementFromPoint(
                        ...(() => { const r = field.getBoundingClientRect();
                                    return [(r.left + r.right) / 2, (r.top + r.bottom) / 2]; })());
                      return hit !== field && hit !== field.parentElement;
                    })};""")
        self.assertEqual(taps["missed"], [])
        self.assertEqual(taps["fields"], [], "a tap on these fields lands elsewhere")
        # The newest row shown whole, and at least the one before it.
        self.assertTrue(taps["newest"], "the history's newest row is out of its view")
        self.assertGreaterEqual(len(taps["shown"]), 2, taps["shown"])
        self.assertGreater(len(self.history_rows()), len(taps["shown"]),
                           "the history has no rows to scroll")

    def test_fields_ask_for_a_numeric_keyboard_that_has_a_minus(self):
        self.open_page(PHONE)
        for n in range(1, 5):
            field = self.field(n)
            self.assertEqual(field.get_attribute("inputmode"), "numeric")
            pattern = re.compile(field.get_attribute("pattern"))
            for text, allowed in (("-12", True), ("12", True), ("", True), ("1a", False)):
                self.assertEqual(bool(pattern.fullmatch(text)), allowed, text)

    # --- served: installable and offline --------------------------------------------------

    def test_served_it_installs_and_reloads_offline(self):
        # A browser of its own, as a first visitor has: no service worker or state that the tests
        # before left behind.
        profile = tempfile.TemporaryDirectory(prefix="modcalc-chromium-")
        self.addCleanup(profile.cleanup)
        self.driver = self.new_browser(profile.name)
        self.addCleanup(self.driver.quit)
        handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=str(WEB_DIR))
        handler.log_message = lambda *args: None
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        thread = threading.Thread(target=server.serve_forever, daemon=True)
        thread.start()
        base = f"http://127.0.0.1:{server.server_address[1]}/"
        try:
            self.open_page(base=base)
            # The service worker has the page's files once it is ready and controls the page. Its
            # installation fetches every file; on a loaded machine one of those can fail, and the
            # next load of the page installs it again, as a user's next visit would.
            controlled = False
            for _ in range(3):
                try:
                    controlled = self.driver.execute_async_script("""
                        const done = arguments[0];
                        navigator.serviceWorker.ready.then(() => {
                          if (navigator.serviceWorker.controller) return done(true);
                          navigator.serviceWorker.addEventListener('controllerchange',
                                                                   () => done(true));
                        }, () => done(false));""")
                except TimeoutException:
                    controlled = False
                if controlled:
                    break
                self.open_page(base=base, kept=True)
            self.assertTrue(controlled, "no service worker took the page over in three loads")
            errors = self.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})
            self.assertEqual(errors.get("installabilityErrors"), [])
            # The worker's cache is named by the build, and is the only one.
            names = self.driver.execute_async_script(
                "const done = arguments[0]; caches.keys().then(done, () => done(null));")
            self.assertEqual(len(names), 1, names)
            self.assertRegex(names[0], "^modcalc-[0-9a-f]{16}$")
            self.press("inverse", ["7", "40"])
            log = self.log()
        finally:
            server.shutdown()
            server.server_close()
        # The network cut: nothing answers at the address any more.
        self.open_page(base=base, kept=True)
        self.assertTrue(self.driver.execute_script("return !!navigator.serviceWorker.controller"))
        self.assertEqual(self.log(), log)
        self.press("gcd", ["12", "18"])
        self.assertTrue(self.log().endswith("Inverse: 23\n6\n"))
        # The folder's own address, never loaded while online, is the page too.
        self.driver.get(base)
        WebDriverWait(self.driver, 30).until(
            lambda d: d.find_element(By.ID, "calcButton").is_enabled())
        self.assertTrue(self.log().endswith("Inverse: 23\n6\n"))

    # --- the explanation --------------------------------------------------------------------

    def explanation(self):
        """What the explanation shows: its heading, then [label, text] of each step."""
        return self.driver.execute_script("""
            const steps = document.getElementById('explanation');
            const heading = steps.querySelector('h3');
            return [heading ? heading.textContent : null,
                    [...steps.querySelectorAll('h4')].map((label) =>
                      [label.textContent, label.nextElementSibling.textContent])];""")

    def explained(self, key, fields):
        """The module's own explanation of a press, from a module of its own."""
        return self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            createModcalc().then((m) => done(m.explain(...arguments[0])
              .map(({label, text}) => [label, text])), (e) => done(String(e)));""",
            [key] + fields + [""] * (4 - len(fields)))

    def test_the_explanation_of_the_latest_press(self):
        presses = [("inverse", ["7", "40"]), ("RabinDecrypt", ["23", "7", "11"]),
                   ("pocklington", ["3", "2"]), ("power", ["1", "3", "-2", "7"]),
                   ("primitiv", ["2012970960", "2012970961"]), ("gcd", ["", "-5"])]
        for size in (DESKTOP, PHONE):
            with self.subTest(size=size):
                self.open_page(size)
                panel = self.element("explanationPanel")
                # Open beside a wide screen's log, folded under a phone's.
                self.assertEqual(panel.get_property("open"), size == DESKTOP)
                if size == PHONE:
                    # Folded, it makes nothing; opened, it shows the latest press.
                    self.press("gcd", ["12", "18"])
                    self.assertEqual(self.explanation()[0], None)
                    self.tap(self.driver.find_element(By.CSS_SELECTOR,
                                                      "#explanationPanel summary"))
                    self.assertTrue(panel.get_property("open"))
                    toggle = self.boxes("#explanationPanel summary")[0]
                    self.assertGreaterEqual(toggle[4] - toggle[2], PHONE_TOUCH_TARGET)
                    self.assertEqual(self.explanation()[1], self.explained("gcd", ["12", "18"]))
                for key, fields in presses:
                    self.press(key, fields)
                    heading, steps = self.explanation()
                    expected = self.explained(key, self.fields())
                    self.assertGreater(len(expected), 0, key)
                    self.assertEqual(steps, expected, key)
                    # Headed by the press as its history row names it.
                    self.assertEqual("TT:TT:TT  " + heading, self.history_rows()[-1], key)
                if size == PHONE:
                    # Open on a phone, on the screen with the log's newest line, the page still.
                    self.assertTrue(self.newest_line_in_view())
                    self.assert_on_screen(self.boxes("#output, #explanationPanel"), size, 0)
                    self.assertEqual(self.driver.execute_script(
                        "return document.documentElement.scrollHeight"), size[1])
                    # One panel open at a time on a phone: the history folds the explanation.
                    self.tap(self.driver.find_element(By.CSS_SELECTOR, "#historyPanel summary"))
                    WebDriverWait(self.driver, 5).until(lambda d: not panel.get_property("open"))
        self.press("inverse", ["7", "40"])
        # After a reload, the latest press of the session kept; euler explains nothing.
        self.open_page(DESKTOP, kept=True)
        self.assertEqual(self.explanation(), ["inverse 7, 40 → 23",
                                              self.explained("inverse", ["7", "40"])])
        self.press("euler", ["7"])
        self.assertEqual(self.explanation(), ["euler", []])
        self.assertIn("nothing to explain", self.element("explanation").text)

    # --- accessibility --------------------------------------------------------------------

    def axe_violations(self):
        self.driver.execute_script(AXE.read_text(encoding="utf-8"))
        result = self.driver.execute_async_script(
            "const done = arguments[0];"
            "axe.run(document).then(r => done(r.violations), e => done(String(e)));")
        self.assertIsInstance(result, list, result)
        return [(v["id"], v["impact"], [n["target"] for n in v["nodes"]]) for v in result
                if v["impact"] in ("serious", "critical")]

    def scheme(self, scheme):
        """The browser's light or dark preference (prefers-color-scheme)."""
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "features": [{"name": "prefers-color-scheme", "value": scheme}]})
        self.addCleanup(self.driver.execute_cdp_cmd, "Emulation.setEmulatedMedia",
                        {"features": []})

    def test_accessibility(self):
        for scheme, size in (("light", PHONE), ("light", DESKTOP), ("dark", PHONE),
                             ("dark", DESKTOP)):
            with self.subTest(scheme=scheme, size=size):
                self.scheme(scheme)
                self.open_page(size)
                # The page follows the browser's scheme: a dark ground in dark mode.
                ground = self.driver.execute_script(
                    "return getComputedStyle(document.getElementById('output')).backgroundColor")
                dark = sum(int(c) for c in re.findall(r"\d+", ground)[:3]) < 3 * 128
                self.assertEqual(dark, scheme == "dark", ground)
                self.assertEqual(self.axe_violations(), [])
                self.press("inverse", ["7", "40"])
                self.press("power", ["1", "3", "-2", "7"])
                # The explanation open, then the history (on a phone, that folds the explanation).
                self.driver.execute_script(
                    "document.getElementById('explanationPanel').open = true")
                self.assertEqual(self.axe_violations(), [])
                self.driver.execute_script("document.getElementById('historyPanel').open = true")
                self.element("history").click()
                self.assertEqual(self.axe_violations(), [])
                # Earlier lines too, after a reload.
                self.open_page(size, kept=True)
                self.assertEqual(self.axe_violations(), [])
        # The names a screen reader says are the window's: one table, in the module.
        table = self.driver.execute_async_script("""
            const done = arguments[0];
            createModcalc().then((m) => done(m.controlNames()), (e) => done(String(e)));""")
        for control in table:
            if control["id"] == "button_quit":  # the page has no quit
                continue
            with self.subTest(control=control["id"]):
                self.assertEqual(self.element(control["id"]).get_attribute("aria-label"),
                                 control["name"])
        self.select("inverse")
        self.assertEqual(self.element("calcButton").get_attribute("aria-label"),
                         "Calculate inverse")
        self.assertEqual([self.field(n).get_attribute("aria-label") for n in range(1, 5)],
                         ["Number", "Euler", "Field 3, not used", "Field 4, not used"])
        # A result is announced with what it is.
        announce = self.element("announce")
        self.assertEqual(announce.get_attribute("role"), "status")
        self.press("gcd", ["3", "101"])
        self.assertEqual(announce.get_attribute("textContent"), "gcd of 3 and 101: 1")
        self.press("power", ["1", "3", "-2", "7"])
        self.assertEqual(announce.get_attribute("textContent"),
                         "power of 1, 3, -2 and 7: Error: negative exponent")

    def test_ctrl_s_saves_the_session(self):
        downloads = tempfile.TemporaryDirectory(prefix="modcalc-downloads-")
        self.addCleanup(downloads.cleanup)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior", {
            "behavior": "allow", "downloadPath": downloads.name})
        self.open_page()
        self.press("gcd", ["12", "18"])
        saved = self.save(downloads.name, lambda: self.chord(Keys.CONTROL, "s"))
        self.assertRegex(saved.read_text(encoding="utf-8"),
                         r"\n── \d\d:\d\d:\d\d  gcd  a 12, b 18 ──\n6\n$")


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)

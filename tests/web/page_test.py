#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The page of dist/web/ in a real headless Chromium, opened from file:// and driven through the
element ids the window's form uses (lineEdit_1, pushButton_7, calcButton, output, ...): the
guide's worked examples keyed in by clicks and by keyboard, the field and log rules, an error
line, a capped trace, and the layout on a phone held upright and on a desktop.

Needs Debian's python3-selenium (run with /usr/bin/python3), chromium and chromium-driver.
MODCALC_WEB_DIR: the built page (default dist/web); MODCALC_WEB_PICTURES: where the screenshots
go (default build/web/pictures)."""

import json
import os
import re
import sys
import tempfile
import unittest
from pathlib import Path

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

ROOT = Path(__file__).resolve().parents[2]
WEB_DIR = Path(os.environ.get("MODCALC_WEB_DIR", ROOT / "dist" / "web")).resolve()
PICTURES = Path(os.environ.get("MODCALC_WEB_PICTURES", ROOT / "build" / "web" / "pictures"))
GUIDE = ROOT / "docs" / "guide.md"

PHONE = (360, 640)
DESKTOP = (1280, 800)
MIN_TOUCH_TARGET = 40  # px, either side
TRACE_LIMIT = 100000
KEPT_LOG_LINES = 20000  # before each press, as the window keeps them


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
    @classmethod
    def setUpClass(cls):
        options = webdriver.ChromeOptions()
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                         "--disable-dev-shm-usage"):
            options.add_argument(argument)
        # Whatever Chromium writes stays out of the real home.
        cls.profile = tempfile.TemporaryDirectory(prefix="modcalc-chromium-")
        options.add_argument("--user-data-dir=" + cls.profile.name)
        # Every request the page makes, for the offline check.
        options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
        cls.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        cls.driver.set_script_timeout(60)
        PICTURES.mkdir(parents=True, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.profile.cleanup()

    # --- driving the page -----------------------------------------------------------------

    def open_page(self, size=DESKTOP):
        width, height = size
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": width < 600})
        self.driver.get((WEB_DIR / "index.html").as_uri())
        try:
            WebDriverWait(self.driver, 30).until(lambda d: d.find_element(By.ID, "calcButton")
                                                 .is_enabled())
        except TimeoutException:
            self.fail("the calculator did not start: " + self.log())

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
        self.assertEqual(log.count("\n"), TRACE_LIMIT + 1)
        self.assertTrue(self.newest_line_in_view())
        # The lines are not one element each.
        elements = self.driver.execute_script("return document.getElementsByTagName('*').length")
        self.assertLess(elements, 500)
        self.driver.save_screenshot(str(PICTURES / "capped-trace-phone.png"))
        # A second capped press: the log first drops its oldest lines down to the window's bound.
        self.click("calcButton")
        self.assertEqual(self.log().count("\n"), KEPT_LOG_LINES - 1 + TRACE_LIMIT + 1)
        self.assertTrue(self.newest_line_in_view())
        self.click("clearButton")
        self.assertEqual(self.log(), "")

    # --- layout ---------------------------------------------------------------------------

    def check_layout(self, size, picture):
        self.open_page(size)
        self.calculate(["7", "40"], "inverse")
        width, height = size
        boxes = self.driver.execute_script("""
            const ids = [...document.querySelectorAll('button, input, #output')].map(e => e.id);
            return ids.map(id => {
              const r = document.getElementById(id).getBoundingClientRect();
              return [id, r.left, r.top, r.right, r.bottom];
            });""")
        self.assertEqual(len(boxes), 4 + 10 + 4 + 1)
        for element_id, left, top, right, bottom in boxes:
            with self.subTest(element=element_id, size=size):
                self.assertGreaterEqual(left, 0)
                self.assertGreaterEqual(top, 0)
                self.assertLessEqual(right, width)
                self.assertLessEqual(bottom, height)
                if element_id != "output":
                    self.assertGreaterEqual(right - left, MIN_TOUCH_TARGET)
                    self.assertGreaterEqual(bottom - top, MIN_TOUCH_TARGET)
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

if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)

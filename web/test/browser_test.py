"""The web page in headless Chromium, against the quolvert program.

Runs every check on both forms of the page: build/wasm/web served on
127.0.0.1, and the single file build/wasm/web/quolvert.html opened from
file://, each in a browser of its own. Picks files in the page as a user
would, and compares what the page shows with what build/release/quolvert
prints for the same file name and numbers. Prints one line per check, the
64 KiB benchmark figure of each form, and 'N passed, N failed'. With an
argument, runs only the checks whose names hold it.
"""

import functools
import http.server
import json
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import traceback
from pathlib import Path

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

ROOT = Path(__file__).resolve().parents[2]
SITE = ROOT / "build" / "wasm" / "web"
PROGRAM = ROOT / "build" / "release" / "quolvert"
WORK = ROOT / "build" / "web-test"
SINGLE_FILE = SITE / "quolvert.html"
SITE_LIMIT = 200 * 1024
SINGLE_FILE_LIMIT = 120 * 1024

ADDRESS = re.compile(r"(?<!#)\$([0-9A-F]{4})")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def first_difference(expected, actual, positions=None):
    """Where two listings part: the first differing line and its position."""
    want, got = expected.split("\n"), actual.split("\n")
    for index in range(max(len(want), len(got))):
        a = want[index] if index < len(want) else "<end>"
        b = got[index] if index < len(got) else "<end>"
        if a != b:
            where = f"line {index + 1}"
            if positions is not None and index < len(positions):
                where += f" (position ${positions[index]:04X})"
            return f"{where}: expected {a!r}, got {b!r}"
    return "the same lines"


def check_same(what, expected, actual, positions=None):
    check(expected == actual,
          f"{what} differs at {first_difference(expected, actual, positions)}")


def run_program(folder, name, offset, length):
    done = subprocess.run([str(PROGRAM), name, offset, length], cwd=folder,
                          capture_output=True, check=False)
    return done.stdout.decode("latin-1"), done.stderr.decode("latin-1")


def line_starts(text):
    """Each line's position, from the text alone: a line with a $ operand
    (an immediate, an address) is a two-byte instruction."""
    positions, at = [], 0
    for line in text.split("\n")[:-1]:
        positions.append(at)
        at += 2 if "$" in line else 1
    return positions


class Site:
    """build/wasm/web on 127.0.0.1, with a log of what was asked of it."""

    def __init__(self):
        served = self.served = []

        class Handler(http.server.SimpleHTTPRequestHandler):
            def log_request(self, code="-", size="-"):
                served.append((self.path, int(code)))

            def log_message(self, *args):
                pass

        handler = functools.partial(Handler, directory=str(SITE))
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.origin = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def start_browser(downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--window-size=900,860",
                 f"--user-data-dir={tempfile.mkdtemp(prefix='chromium-', dir=WORK)}"):
        options.add_argument(flag)
    # Chromium's sandbox refuses to start as root.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                           {"behavior": "allow", "downloadPath": str(downloads)})
    return driver


# The page's view in one round trip: the texts, and where the links and the
# line anchors stand, counted in lines of #listing's text.
VIEW_SCRIPT = """
const listing = document.getElementById('listing');
const links = [], anchors = [];
let line = 0;
const walker = document.createTreeWalker(listing, NodeFilter.SHOW_ALL);
for (let node = walker.nextNode(); node; node = walker.nextNode()) {
  if (node.nodeType === Node.TEXT_NODE) {
    line += node.data.split('\\n').length - 1;
  } else if (node.tagName === 'A') {
    links.push([line, node.getAttribute('href'), node.textContent]);
  } else if (node.id) {
    anchors.push([line, node.id]);
  }
}
return {
  listing: listing.textContent,
  gutter: document.getElementById('gutter').textContent,
  error: document.getElementById('error').textContent,
  offset: document.getElementById('offset').value,
  length: document.getElementById('length').value,
  placeholder: document.getElementById('length').placeholder,
  hints: [document.getElementById('offset-hint').textContent,
          document.getElementById('length-hint').textContent],
  links, anchors,
};
"""


class Page:
    """One form of the page: its URL, and the origin that its permissions
    are granted to (None, all origins, for a file)."""

    def __init__(self, driver, url, origin):
        self.driver = driver
        self.url = url
        self.origin = origin

    def load(self):
        self.driver.get(self.url)

    def settle(self):
        WebDriverWait(self.driver, 20).until(lambda d: d.execute_script(
            "return document.getElementById('listing').getAttribute('aria-busy')") == "false")

    def pick(self, path):
        self.driver.find_element(By.ID, "file").send_keys(str(path))
        self.settle()

    def type(self, field, text):
        self.driver.execute_script(
            "const f = document.getElementById(arguments[0]);"
            "f.value = arguments[1]; f.dispatchEvent(new Event('input'));", field, text)
        self.settle()

    def view(self):
        return self.driver.execute_script(VIEW_SCRIPT)


def atoi32(text):
    """A number as the program reads it: strtol's, kept to 32 bits."""
    match = re.match(r"[ \t\n\v\f\r]*([+-]?[0-9]+)", text)
    value = max(-2**63, min(2**63 - 1, int(match[1]))) if match else 0
    return (value + 2**31) % 2**32 - 2**31


def check_view(view, stretch):
    """The gutter and the links of a listing of stretch that matches the
    program's: each line's position and loaded bytes, a link at each address
    that starts a line, and an anchor on each line linked to."""
    text = view["listing"]
    positions = line_starts(text)
    rows = []
    for index, at in enumerate(positions):
        end = positions[index + 1] if index + 1 < len(positions) else len(stretch)
        rows.append(f"{at:04X}  " + " ".join(f"{b:02X}" for b in stretch[at:end]))
    check_same("the gutter", "".join(row + "\n" for row in rows), view["gutter"], positions)

    starts = set(positions)
    lines = text.split("\n")
    want_links, targets = [], set()
    for index, line in enumerate(lines[:-1]):
        match = ADDRESS.search(line)
        if match and int(match[1], 16) in starts:
            address = int(match[1], 16)
            targets.add(address)
            want_links.append([index, f"#L{address:04X}", f"${address:04X}"])
    check_same("the links", "\n".join(map(str, want_links)), "\n".join(map(str, view["links"])))
    index_of = {at: index for index, at in enumerate(positions)}
    want_anchors = sorted([index_of[t], f"L{t:04X}"] for t in targets)
    check(sorted(view["anchors"]) == want_anchors,
          f"line anchors: {len(view['anchors'])} shown, {len(want_anchors)} expected")


def random_file(rng, folder, name, size):
    data = bytes(rng.getrandbits(8) for _ in range(size))
    (folder / name).write_bytes(data)
    return folder / name, data


class Checks:
    def __init__(self, page, folder, shots):
        self.page = page
        self.folder = folder
        self.shots = shots
        self.rng = random.Random(8039)

    def compare(self, path, data, offset, length):
        """Sets the fields (None leaves the length as it is) and holds the
        page to the program for the same name and numbers: an empty length
        to the rest of the file, which its placeholder shows. Returns the
        page's view."""
        page = self.page
        page.type("offset", offset)
        if length is not None:
            page.type("length", length)
        view = page.view()
        length = view["length"]
        if length == "":
            left = str(max(0, len(data) - max(0, atoi32(offset))))
            check(view["placeholder"] == left,
                  f"placeholder {view['placeholder']!r} does not follow offset {offset!r} "
                  f"in {len(data)} bytes")
            length = left
        out, err = run_program(path.parent, path.name, offset, length)
        what = f"{path.name} {offset!r} {length!r}"
        check_same(f"the listing of {what}", out, view["listing"], line_starts(out))
        check(view["error"] == err, f"#error of {what}: expected {err!r}, got {view['error']!r}")
        if out:
            start = atoi32(offset)
            check_view(view, data[start:start + (atoi32(length) % 2**32)])
        return view

    def blinker(self):
        page = self.page
        page.load()
        page.pick(ROOT / "examples" / "blinker.bin")
        view = page.view()
        want = (ROOT / "examples" / "blinker.lst").read_text()
        check_same("the listing of blinker.bin", want, view["listing"], line_starts(want))
        check(view["error"] == "", f"#error: {view['error']!r}")
        check(view["length"] == "" and view["placeholder"] == "208",
              f"#length: {view['length']!r}, placeholder {view['placeholder']!r}")
        check_view(view, (ROOT / "examples" / "blinker.bin").read_bytes())
        check(len(view["links"]) > 10, f"only {len(view['links'])} links in blinker.bin")
        page.driver.save_screenshot(str(self.shots / "blinker.png"))

    def random_files(self):
        for size in (1, 2, 3, 255, 4096, 16384, 65535, 65536, 70000):
            path, data = random_file(self.rng, self.folder, f"random-{size}.bin", size)
            self.page.load()
            self.page.pick(path)
            # The length follows the offset until a case types one.
            cases = [("0", None), ("1", None), (str(self.rng.randrange(size)), None),
                     ("0", str(size)), (str(size - 1), "1"), (str(size // 3), str(size // 2))]
            for offset, length in cases:
                self.compare(path, data, offset, length)

    def messages(self):
        path, data = random_file(self.rng, self.folder, "rom with spaces %s.bin", 6)
        self.page.load()
        self.page.pick(path)
        cases = [
            ("-1", "1"), ("99999999999999999999", "1"), ("-99999999999999999999", "2"),
            ("4294967297", "2"), ("2147483647", "1"), ("6", "1"), ("4", "3"), ("7", "0"),
            ("-1", "0"), ("0", "-1"), ("0", "-2147483648"), ("0", "99999999999999999999"),
            ("0", "0"), ("0", "4294967302"), ("x4", "2"), ("\t +4", "+2"), ("0", "- 2"),
            (" +2xyz", "  2 lines"), ("0", "many"), ("", "3"), ("0", "6"),
        ]
        for offset, length in cases:
            self.compare(path, data, offset, length)

    def length_follows(self):
        """The length left of the file is #length's placeholder, never its
        value: typed into, the field holds what was typed alone."""
        page = self.page
        driver = page.driver
        path, data = random_file(self.rng, self.folder, "follow.bin", 300)
        page.load()
        page.pick(path)
        steps = [  # field, text, then the length's value and placeholder
            ("offset", "100", "", "200"), ("offset", "400", "", "0"), ("length", "5", "5", "0"),
            ("offset", "10", "5", "290"), ("length", "", "", "290"),
        ]
        for field, text, value, placeholder in steps:
            page.type(field, text)
            view = page.view()
            check((view["length"], view["placeholder"]) == (value, placeholder),
                  f"after {field} {text!r}: length {view['length']!r}, "
                  f"placeholder {view['placeholder']!r}")
        # Emptied, the field lists the rest of the file again.
        out, _ = run_program(path.parent, path.name, "10", "290")
        check_same("the listing with an emptied length", out, page.view()["listing"])
        other, _ = random_file(self.rng, self.folder, "follow-2.bin", 50)
        page.pick(other)
        view = page.view()
        check(view["placeholder"] == "40", "the length does not follow a new file")
        # Clicked into and typed, as a person does, the length is what was typed.
        page.pick(path)
        driver.find_element(By.ID, "length").click()
        driver.find_element(By.ID, "length").send_keys("100")
        page.settle()
        view = page.view()
        out, _ = run_program(path.parent, path.name, "10", "100")
        check(view["length"] == "100", f"typed 100, the length holds {view['length']!r}")
        check_same("the listing of 100 bytes typed", out, view["listing"])

    def hints(self):
        """Beside a field whose text is read as something probably not
        meant, what it was read as; the listing and #error stay the
        program's. Before a file is picked, the hints that need none."""
        page = self.page
        path = ROOT / "examples" / "blinker.bin"
        page.load()
        page.type("offset", "$40")
        check(page.view()["hints"] == [HEX_40.format("Offset", 0), ""],
              f"before a file is picked, $40 gives {page.view()['hints']}")
        page.pick(path)
        data = path.read_bytes()
        for offset, length, want in HINTS:
            view = self.compare(path, data, offset, length)
            check(view["hints"] == list(want),
                  f"offset {offset!r}, length {length!r}: hints {view['hints']}")
        page.type("offset", "0x40")
        page.type("length", "300")
        page.driver.save_screenshot(str(self.shots / "hints.png"))

    def drop(self):
        """A file dropped on the page, here on its footer, is listed and
        becomes the file input's."""
        page = self.page
        path, data = random_file(self.rng, self.folder, "dropped.bin", 500)
        page.load()
        page.driver.execute_script("""
            const transfer = new DataTransfer();
            transfer.items.add(new File([new Uint8Array(arguments[0])], arguments[1]));
            document.querySelector('footer').dispatchEvent(new DragEvent('drop',
                { dataTransfer: transfer, bubbles: true, cancelable: true }));
            """, list(data), path.name)
        page.settle()
        out, _ = run_program(path.parent, path.name, "0", "500")
        check_same("the listing of a dropped file", out, page.view()["listing"], line_starts(out))
        picked = page.driver.execute_script("return document.getElementById('file').files[0].name")
        check(picked == path.name, f"#file holds {picked!r}")

    def download_and_copy(self, downloads):
        page = self.page
        page.load()
        page.pick(ROOT / "examples" / "blinker.bin")
        want = (ROOT / "examples" / "blinker.lst").read_text()
        page.driver.find_element(By.ID, "download").click()
        saved = downloads / "blinker.asm"
        # The browser may show the file under its name before it has
        # written all of it: wait for the whole size, then compare.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and (
                not saved.exists() or saved.stat().st_size < len(want.encode())):
            time.sleep(0.05)
        check(saved.exists(), f"no blinker.asm in {downloads}: {os.listdir(downloads)}")
        check_same("blinker.asm", want, saved.read_text())
        grant = {"permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]}
        if page.origin is not None:
            grant["origin"] = page.origin
        page.driver.execute_cdp_cmd("Browser.grantPermissions", grant)
        page.driver.find_element(By.ID, "copy").click()
        copied = page.driver.execute_async_script(
            "navigator.clipboard.readText().then(arguments[0], e => arguments[0]('error: ' + e))")
        check_same("the clipboard", want, copied)

    def keyboard(self):
        page = self.page
        driver = page.driver
        page.load()
        page.pick(ROOT / "examples" / "blinker.bin")
        driver.execute_script("document.activeElement.blur()")
        order = []
        for _ in range(5):
            ActionChains(driver).send_keys(Keys.TAB).perform()
            order.append(driver.switch_to.active_element.get_attribute("id"))
        check(order == ["file", "offset", "length", "download", "copy"], f"tab order {order}")
        # Typed, the offset changes the listing at once.
        driver.find_element(By.ID, "offset").send_keys(Keys.BACKSPACE, "1", "6")
        page.settle()
        out, _ = run_program(ROOT / "examples", "blinker.bin", "16", "192")
        check_same("the listing from offset 16 typed", out, page.view()["listing"])
        # Enter on a link goes to its line.
        link = driver.find_element(By.CSS_SELECTOR, "#listing a")
        href = link.get_attribute("href").split("#")[1]
        link.send_keys(Keys.ENTER)
        WebDriverWait(driver, 5).until(lambda d: d.execute_script("return location.hash") == "#" + href)
        on_screen = driver.execute_script(
            "const r = document.querySelector(':target').getBoundingClientRect();"
            "return r.top >= 0 && r.bottom <= innerHeight")
        check(on_screen, f"line {href} is not on screen after its link")

    def phone_width_and_dark_mode(self):
        page = self.page
        driver = page.driver
        driver.set_window_size(360, 740)
        try:
            page.load()
            page.pick(ROOT / "examples" / "blinker.bin")
            width = driver.execute_script("return document.documentElement.scrollWidth")
            check(width <= driver.execute_script("return innerWidth"),
                  f"the page is {width} px wide at 360")
            driver.save_screenshot(str(self.shots / "blinker-360.png"))
        finally:
            driver.set_window_size(900, 860)
        background = "return getComputedStyle(document.body).backgroundColor"
        light = driver.execute_script(background)
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "features": [{"name": "prefers-color-scheme", "value": "dark"}]})
        try:
            dark = driver.execute_script(background)
            driver.save_screenshot(str(self.shots / "blinker-dark.png"))
        finally:
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
        level = lambda color: sum(int(v) for v in re.findall(r"\d+", color)[:3])
        check(level(dark) < 150 < level(light), f"light {light}, dark {dark}")

    def aligned(self):
        """Deep in a 64 KiB listing, where chunks are laid out only near the
        screen, the gutter row level with a line gone to is its own: at once
        when a link is followed, since the page draws the rows before it
        scrolls there, and once they are drawn when the address is set."""
        page = self.page
        driver = page.driver
        path, _ = random_file(self.rng, self.folder, "aligned.bin", 65536)
        page.load()
        page.pick(path)
        ids = driver.execute_script(
            "return [...document.querySelectorAll('#listing .line')].map((e) => e.id)")
        check(len(ids) > 100, f"only {len(ids)} linked lines")
        targets = (ids[len(ids) // 2], ids[-1], ids[1])
        # The link followed and the row read in one script, with no frame
        # between them in which the browser could lay out the rows itself.
        for target in targets:
            row = driver.execute_script(
                "document.querySelector(`#listing a[href='#${arguments[0]}']`).click();"
                + ROW_BESIDE, target)
            check(row is not None and row.startswith(target[1:] + "  "),
                  f"beside line {target[1:]}, just gone to, the gutter shows {row!r}")
        for target in targets:
            driver.execute_script("location.hash = arguments[0]", target)
            row = wait_for(driver, lambda d: d.execute_script(ROW_BESIDE),
                           f"no gutter row beside line {target[1:]} gone to by its address")
            check(row.startswith(target[1:] + "  "),
                  f"beside line {target[1:]}, gone to by its address, the gutter shows {row!r}")


# Hints for blinker.bin's 208 bytes, written out by hand: offset, length,
# and the hints beside the offset and beside the length ("" for none).
DECIMAL = "numbers here are decimal byte counts"
HEX_40 = "{} read as {}, not as hex 40: " + DECIMAL + ", so type 64."
HINTS = [
    ("0x40", "", (HEX_40.format("Offset", 0), "")),
    ("$40", "", (HEX_40.format("Offset", 0), "")),
    ("40h", "", (HEX_40.format("Offset", 40), "")),
    ("0X40", "0x10", (HEX_40.format("Offset", 0),
                      "Length read as 0, not as hex 10: " + DECIMAL + ", so type 16.")),
    ("-1", "", ("Offset read as -1, before the start of the file: " + DECIMAL + ".", "")),
    ("300", "", ("Offset read as 300, past the end of the file's 208 bytes: " + DECIMAL + ".", "")),
    ("0", "300", ("", "Length read as 300, more than the 208 bytes left from offset 0: "
                  + DECIMAL + ".")),
    ("207", "2", ("", "Length read as 2, more than the 1 byte left from offset 207: "
                  + DECIMAL + ".")),
    ("12abc", "", ("Offset read as 12, ignoring “abc”: " + DECIMAL + ".", "")),
    ("0", "5 lines of it", ("", "Length read as 5, ignoring “lines of it”: " + DECIMAL + ".")),
    ("many", "many more bytes", ("Offset read as 0, ignoring “many”: " + DECIMAL + ".",
                                 "Length read as 0, ignoring “many more by…”: " + DECIMAL + ".")),
    ("0x", "", ("Offset read as 0, ignoring “x”: " + DECIMAL + ".", "")),
    ("4294967297", "", ("Offset read as 1, as a number this large wraps around: "
                        + DECIMAL + ".", "")),
    ("0", "-1", ("", "Length read as 4294967295, as a length cannot be negative: "
                 + DECIMAL + ".")),
    ("0", "99999999999999999999", ("", "Length read as 4294967295, as a number this large "
                                   "wraps around: " + DECIMAL + ".")),
    # What reads as it was probably meant has no hint.
    ("\t +4", "+2", ("", "")), ("", "3", ("", "")), ("16 ", "", ("", "")),
    ("208", "", ("", "")), ("200", "8", ("", "")), ("0", "208 ", ("", "")),
]


def wait_for(driver, condition, message, seconds=5):
    """What condition returns, once it is true; a failure if it never is."""
    try:
        return WebDriverWait(driver, seconds).until(condition)
    except TimeoutException:
        raise Failure(message) from None


def site_size():
    size = sum(f.stat().st_size for f in SITE.rglob("*") if f.is_file())
    print(f"site: {size} bytes ({size / 1024:.1f} KiB) in {SITE.relative_to(ROOT)}")
    check(size <= SITE_LIMIT, f"the site is {size} bytes, over {SITE_LIMIT}")


def single_file_size():
    size = SINGLE_FILE.stat().st_size
    print(f"single file: {size} bytes ({size / 1024:.1f} KiB) in {SINGLE_FILE.relative_to(ROOT)}")
    check(size <= SINGLE_FILE_LIMIT, f"quolvert.html is {size} bytes, over {SINGLE_FILE_LIMIT}")


def folder_from_a_file(driver):
    """The folder's page opened from a file, where its modules cannot load,
    says so in #error, and names the single file that works there."""
    driver.get((SITE / "index.html").as_uri())
    WebDriverWait(driver, 5).until(lambda d: d.execute_script(
        "return document.readyState") == "complete")
    error = driver.execute_script("return document.getElementById('error').textContent")
    check("needs to be served" in error and "quolvert.html" in error, f"#error: {error!r}")
    driver.save_screenshot(str(WORK / "folder" / "folder-from-a-file.png"))


# The gutter row level with the middle of the line gone to, or null where
# there is no such line or no row is drawn there.
ROW_BESIDE = """
const target = document.querySelector(':target');
if (target === null) return null;
const line = target.getBoundingClientRect();
const gutter = document.getElementById('gutter').getBoundingClientRect();
const caret = document.caretRangeFromPoint(gutter.left + 20, (line.top + line.bottom) / 2);
if (caret === null || caret.startContainer.nodeType !== Node.TEXT_NODE) return null;
const text = caret.startContainer.data;
const start = text.lastIndexOf('\\n', caret.startOffset - 1) + 1;
return text.slice(start, text.indexOf('\\n', start));
"""


# From the change event of a pick: when the frame that shows the listing has
# been drawn, and when its links are all in (#listing no longer busy).
PICK_TIMER = """
window.pickTimes = [];
document.addEventListener('change', (event) => {
  const listing = document.getElementById('listing');
  const times = {};
  const since = () => performance.now() - event.timeStamp;
  const observer = new MutationObserver((records) => {
    const replaced = records.some((record) => record.type === 'childList');
    if (times.shown === undefined && replaced && listing.textContent !== '') {
      times.shown = null;
      requestAnimationFrame(() => setTimeout(() => { times.shown = since(); }));
    }
    if (listing.getAttribute('aria-busy') === 'false') {
      observer.disconnect();
      times.linked = since();
      window.pickTimes.push(times);
    }
  });
  observer.observe(listing, { attributes: true, childList: true });
}, true);
"""


def benchmark(form, page, rng, folder):
    """Picking a 64 KiB file to the listing drawn, in the page's own clock."""
    files = [random_file(rng, folder, f"bench-{i}.bin", 65536)[0] for i in range(2)]
    page.load()
    page.driver.execute_script(PICK_TIMER)
    runs = 11
    for run in range(runs):
        page.pick(files[run % 2])
        WebDriverWait(page.driver, 20).until(lambda d: d.execute_script(
            "return window.pickTimes.length > arguments[0] && window.pickTimes[arguments[0]].shown",
            run))
    times = page.driver.execute_script("return window.pickTimes")
    shown = [t["shown"] for t in times]
    linked = [t["linked"] for t in times]
    print(f"{form} benchmark: 64 KiB file picked to listing shown: median {statistics.median(shown[1:]):.1f} ms "
          f"over {runs - 1} picks, first pick {shown[0]:.1f} ms (target: under 150 ms); "
          f"all links in: median {statistics.median(linked[1:]):.1f} ms")


# The browser's own pages, such as its new-tab page at start, and the blank
# page it opens with.
BROWSER_PAGES = ("chrome:", "chrome-untrusted:", "devtools:", "about:", "data:")


def requests_outside(driver, mine):
    """Every URL asked for, or gone to, that mine does not accept, but for
    the browser's own pages asking for their own parts."""
    outside = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] != "Network.requestWillBeSent":
            continue
        params = message["params"]
        url = params["request"]["url"]
        if url.startswith(BROWSER_PAGES) and params.get("documentURL", "").startswith(BROWSER_PAGES):
            continue
        if not mine(url):
            outside.append(url)
    return outside


class Runner:
    """Runs checks, prints a line for each, and counts them; only those whose
    name holds a given text, where one is given."""

    def __init__(self, only):
        self.only = only
        self.passed = self.failed = 0

    def __call__(self, name, action, *args):
        if self.only not in name:
            return
        started = time.monotonic()
        try:
            action(*args)
            self.passed += 1
            print(f"ok   {name} ({time.monotonic() - started:.1f} s)")
        except Failure as failure:
            self.failed += 1
            print(f"FAIL {name}: {failure}")
        except Exception:
            self.failed += 1
            print(f"FAIL {name}: an error in the test")
            traceback.print_exc(file=sys.stdout)
        sys.stdout.flush()

    def figure(self, name, action, *args):
        """A figure, not a check: it counts only if it cannot be taken."""
        if self.only not in name:
            return
        try:
            action(*args)
        except Exception:
            self.failed += 1
            print(f"FAIL {name}: an error in the test")
            traceback.print_exc(file=sys.stdout)


def every_check(run, form, checks, downloads):
    run(f"{form}: blinker.bin against blinker.lst", checks.blinker)
    run(f"{form}: random files against the program", checks.random_files)
    run(f"{form}: messages against the program", checks.messages)
    run(f"{form}: length follows the file and the offset", checks.length_follows)
    run(f"{form}: hints beside the fields", checks.hints)
    run(f"{form}: a file dropped anywhere", checks.drop)
    run(f"{form}: download as NAME.asm and copy", checks.download_and_copy, downloads)
    run(f"{form}: keyboard only", checks.keyboard)
    run(f"{form}: phone width and dark mode", checks.phone_width_and_dark_mode)
    run(f"{form}: gutter beside the line a link goes to", checks.aligned)


def served_folder(run, files):
    """The folder on 127.0.0.1: every check, no request outside its origin
    and none for a file it lacks; then, in the same browser, the folder
    opened from a file."""
    site = Site()
    work = WORK / "folder"
    downloads = work / "downloads"
    downloads.mkdir(parents=True)
    driver = start_browser(downloads)
    try:
        page = Page(driver, site.origin + "/", site.origin)
        checks = Checks(page, files, work)
        run("folder: size", site_size)
        every_check(run, "folder", checks, downloads)
        mine = lambda url: re.match(re.escape(site.origin) + "(/|$)", url.removeprefix("blob:"))
        outside = requests_outside(driver, mine)
        run("folder: no request leaves the page's origin",
            lambda: check(not outside, f"requests elsewhere: {outside[:5]}"))
        missing = sorted({path for path, code in site.served if code >= 400})
        run("folder: every file the page asks for is there",
            lambda: check(not missing, f"not found: {missing}"))
        run.figure("folder: benchmark", benchmark, "folder", page, checks.rng, files)
        run("folder: opened from a file, it says to serve it or open quolvert.html",
            folder_from_a_file, driver)
    finally:
        driver.quit()
        site.close()


def single_file(run, files):
    """quolvert.html from file://: every check, and no request but for the
    file itself, its data: URLs and the blob: of a download."""
    work = WORK / "single-file"
    downloads = work / "downloads"
    downloads.mkdir(parents=True)
    driver = start_browser(downloads)
    try:
        url = SINGLE_FILE.as_uri()
        page = Page(driver, url, None)
        checks = Checks(page, files, work)
        run("single file: size", single_file_size)
        every_check(run, "single file", checks, downloads)
        mine = lambda url_asked: url_asked == url or url_asked.startswith(("data:", "blob:null/"))
        outside = requests_outside(driver, mine)
        run("single file: no request at all",
            lambda: check(not outside, f"requests: {outside[:5]}"))
        run.figure("single file: benchmark", benchmark, "single file", page, checks.rng, files)
    finally:
        driver.quit()


def main():
    for needed in (SITE / "index.html", SITE / "quolvert.wasm", SINGLE_FILE, PROGRAM):
        if not needed.exists():
            sys.exit(f"{needed} is missing: build the wasm and release presets first")
    shutil.rmtree(WORK, ignore_errors=True)
    files = WORK / "files"
    files.mkdir(parents=True)
    run = Runner(sys.argv[1] if len(sys.argv) > 1 else "")
    served_folder(run, files)
    single_file(run, files)
    for shot in sorted(WORK.glob("*/*.png")):
        print(f"screenshot: {shot.relative_to(ROOT)}")
    print(f"{run.passed} passed, {run.failed} failed")
    return 1 if run.failed or not run.passed else 0


if __name__ == "__main__":
    sys.exit(main())

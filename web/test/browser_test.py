"""The web page in headless Chromium, against the quolvert program.

Runs every check on both forms of the page: build/wasm/web served on
127.0.0.1, and the single file build/wasm/web/quolvert.html opened from
file://, each in a browser of its own (QUOLVERT_WEB_SITE names another site
folder, such as one built with another module). Picks files in the page as
a user would, and compares what the page shows with what
build/release/quolvert prints for the same file name and numbers. Prints one
line per check, the timings and memory that the page's targets are about
(figures, not checks: a figure past its target says so, and fails nothing),
axe-core's findings, the screenshots, and 'N passed, N failed'. With an
argument, runs only the checks whose names hold it.

The traced view's checks run where the module has the code-flow analysis,
and say that they were skipped where it has not.
"""

import contextlib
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
SITE = Path(os.environ.get("QUOLVERT_WEB_SITE", ROOT / "build" / "wasm" / "web"))
PROGRAM = ROOT / "build" / "release" / "quolvert"
# The tests' reader of annotated listings, as a command.
REASSEMBLE = ROOT / "build" / "release" / "tests" / "reassemble"
WORK = ROOT / "build" / "web-test"
SINGLE_FILE = SITE / "quolvert.html"
# The example ROM, and its listing as the program prints it.
BLINKER = ROOT / "examples" / "blinker.bin"
BLINKER_LISTING = ROOT / "examples" / "blinker.lst"
# The served folder holds the page twice: in its parts (the module, the
# scripts, the style and the HTML, about 170 KiB) and in the single file
# that holds them all again (about 188 KiB); a browser loads the one or the
# other. With the control files read as d48 reads them, warnings and all,
# and written by the core, the page's editing, its dialogs, the labels
# panel, the byte search, and the C API's enum values and labels' names
# from the core, 357 KiB; at most 376 KiB, and the single file at most
# 200 KiB.
SITE_LIMIT = 376 * 1024
SINGLE_FILE_LIMIT = 200 * 1024
# axe-core, from npm (as .ci/run installs it) or from Debian's node-axe-core.
AXE_PLACES = [os.environ.get("QUOLVERT_AXE", ""),
              ROOT / "build" / "npm" / "node_modules" / "axe-core" / "axe.min.js",
              Path("/usr/share/nodejs/axe-core/axe.min.js")]
WHOLE_TEXT = 1 << 20
MIB = 1 << 20


class Failure(Exception):
    pass


class Skipped(Exception):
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


def link_target(stretch, positions, starts, lines, index):
    """Where the line's jump goes as the plain view sees it, from the bytes
    as the 8048's instruction summary reads them: jmp and call in the bank
    of the line they stand on; a conditional jump in the page of the byte
    after it, the bank's 2 KiB wrapping. None where it goes to no line."""
    mnemonic = lines[index].split(" ")[0]
    at = positions[index]
    if "$" not in lines[index] or "#" in lines[index]:
        return None
    first = stretch[at]
    second_at = at + 1 if at + 1 < len(stretch) else (at + 1) % 0x10000
    second = stretch[second_at] if second_at < len(stretch) else 0
    if mnemonic in ("jmp", "call"):
        target = (at & ~0x7FF) | ((first >> 5) << 8) | second
    elif mnemonic == "djnz" or (mnemonic.startswith("j") and mnemonic != "jmpp"):
        after = (at & ~0x7FF) | ((at + 2) & 0x7FF)
        target = (after & ~0xFF) | second
    else:
        return None
    return target if target in starts else None


class Site:
    """A site folder on 127.0.0.1, with a log of what was asked of it."""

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


# Before any of the page's scripts: what fails in it without a handler, and
# the main thread's long tasks.
WATCH_SCRIPT = """
window.pageFailures = [];
addEventListener('unhandledrejection', (event) => window.pageFailures.push(
  'unhandled rejection: ' + (event.reason && event.reason.message || event.reason)));
addEventListener('error', (event) => window.pageFailures.push('error: ' + event.message));
window.longTasks = [];
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) window.longTasks.push([entry.startTime, entry.duration]);
}).observe({ type: 'longtask', buffered: true });
"""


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
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH_SCRIPT})
    return driver


# The page's view in one round trip: the texts, the fields, and the rows
# drawn, each with its line, position, gutter, text and links.
VIEW_SCRIPT = """
const listing = document.getElementById('listing');
const rows = [...listing.querySelectorAll('.line')].map((row) => [
  Number(row.dataset.line), Number(row.dataset.at), row.dataset.gutter,
  row.textContent.replace(/\\n$/, ''),
  [...row.querySelectorAll('a')].map((a) => [a.getAttribute('href'), Number(a.dataset.line),
                                             a.textContent, a.title])]);
const value = (id) => document.getElementById(id).value;
return {
  listing: listing.textContent,
  text: listing.dataset.text || '', lines: Number(listing.dataset.lines || 0),
  firstLine: listing.dataset.firstLine === undefined ? null : Number(listing.dataset.firstLine),
  error: document.getElementById('error').textContent,
  status: document.getElementById('status').textContent,
  offset: value('offset'), length: value('length'), origin: value('origin'),
  placeholder: document.getElementById('length').placeholder,
  hints: [document.getElementById('offset-hint').textContent,
          document.getElementById('length-hint').textContent],
  rows, hash: location.hash,
};
"""


class Page:
    """One form of the page: its URL, and the origin that its permissions
    are granted to (None, all origins, for a file)."""

    def __init__(self, driver, url, origin):
        self.driver = driver
        self.url = url
        self.origin = origin

    def load(self, fragment=""):
        # A fragment alone would not load the page again.
        self.driver.get("about:blank")
        self.driver.get(self.url + fragment)

    def settle(self, seconds=20):
        """Waits for #listing to be done, and fails where the page had an
        unhandled error."""
        try:
            WebDriverWait(self.driver, seconds).until(lambda d: d.execute_script(
                "return document.getElementById('listing').getAttribute('aria-busy')") == "false")
        except TimeoutException:
            raise Failure(f"#listing still busy after {seconds} s") from None
        failures = self.driver.execute_script("return window.pageFailures")
        check(not failures, f"the page failed: {failures}")

    def give_file(self, path):
        """Gives the file input the file, as a pick does, without waiting
        for its listing."""
        self.driver.find_element(By.ID, "file").send_keys(str(path))

    def pick(self, path, seconds=20):
        self.give_file(path)
        self.settle(seconds)

    def show(self, path, view):
        """Picks the file and shows it in the view, plain or traced."""
        self.pick(path)
        self.choose("view", view)

    def read_control(self, path):
        """Gives the control field the file; the caller waits for what it
        does."""
        self.driver.find_element(By.ID, "control").send_keys(str(path))

    def type(self, field, text):
        self.driver.execute_script(
            "const f = document.getElementById(arguments[0]);"
            "f.value = arguments[1]; f.dispatchEvent(new Event('input'));", field, text)
        self.settle()

    def choose(self, field, value):
        self.driver.execute_script(
            "const f = document.getElementById(arguments[0]);"
            "f.value = arguments[1]; f.dispatchEvent(new Event('change'));", field, value)
        self.settle()

    def view(self):
        return self.driver.execute_script(VIEW_SCRIPT)

    def has_analysis(self):
        """Whether the module has the analysis, as the page found: the
        traced view is there to choose."""
        found = wait_for(self.driver, lambda d: d.execute_script(
            "return document.getElementById('view').dataset.analysis"),
            "the page never said whether its module has the analysis", 10)
        return found == "yes"


def atoi32(text):
    """A number as the program reads it: strtol's, kept to 32 bits."""
    match = re.match(r"[ \t\n\v\f\r]*([+-]?[0-9]+)", text)
    value = max(-2**63, min(2**63 - 1, int(match[1]))) if match else 0
    return (value + 2**31) % 2**32 - 2**31


@functools.lru_cache(maxsize=2)
def expected_lines(text):
    """A plain 8048 listing's lines, their positions, and the line that
    starts at each position."""
    positions = line_starts(text)
    return text.split("\n"), positions, {at: index for index, at in enumerate(positions)}


def check_rows(view, stretch, text, origin=0):
    """The rows drawn of a plain 8048 listing of stretch that matches the
    program's text: each row's position, its gutter (address from the origin
    and the bytes loaded), its text, and a link where its jump goes to a
    line of the stretch, to that line, with a title that names the bank."""
    lines, positions, line_of = expected_lines(text)
    starts = line_of
    check(view["lines"] == len(positions), f"{view['lines']} lines, expected {len(positions)}")
    for line, at, gutter, shown, links in view["rows"]:
        check(0 <= line < len(positions), f"a row of line {line}, of {len(positions)}")
        check(at == positions[line], f"line {line} at {at}, expected {positions[line]}")
        end = positions[line + 1] if line + 1 < len(positions) else len(stretch)
        want = f"{(origin + at) & 0xFFFF:04X}  " + " ".join(f"{b:02X}" for b in stretch[at:end])
        check(gutter == want, f"line {line}'s gutter {gutter!r}, expected {want!r}")
        check(shown == lines[line], f"line {line} shows {shown!r}, expected {lines[line]!r}")
        target = link_target(stretch, positions, starts, lines, line)
        if target is None:
            check(links == [], f"line {line} ({shown!r}) links to {links}")
            continue
        check(len(links) == 1, f"line {line} ({shown!r}) has links {links}, expected one")
        href, to, label, title = links[0]
        check(href.endswith(f"L{target:04X}") and to == line_of[target],
              f"line {line} ({shown!r}) links to {href} (line {to}), expected position "
              f"${target:04X} (line {line_of[target]})")
        check(shown.endswith(label), f"line {line}'s link text {label!r}")
        address = (origin + target) & 0xFFFF
        check(title.startswith(f"Go to ${address:04X}"), f"line {line}'s link title {title!r}")
        if shown.startswith(("jmp", "call")):
            check(", in this line's bank" in title,
                  f"line {line}'s link title {title!r} does not name its bank")


def random_file(rng, folder, name, size):
    data = bytes(rng.getrandbits(8) for _ in range(size)) if size < MIB else rng.randbytes(size)
    (folder / name).write_bytes(data)
    return folder / name, data


def wait_for(driver, condition, message, seconds=5):
    """What condition returns, once it is true; a failure if it never is."""
    try:
        return WebDriverWait(driver, seconds).until(condition)
    except TimeoutException:
        raise Failure(message) from None


def scroll_to_line(page, line):
    """Scrolls the listing to a line as a script can, by the scroll bar's
    fraction, and waits for its row to be drawn."""
    driver = page.driver
    driver.execute_script("""
        const scroller = document.getElementById('scroller');
        const lines = Number(document.getElementById('listing').dataset.lines);
        scroller.scrollTop = (scroller.scrollHeight - scroller.clientHeight) * arguments[0] / Math.max(1, lines - 1);
        """, line)
    wait_for(driver, lambda d: d.execute_script(
        "return document.querySelector(`#listing .line[data-line='${arguments[0]}']`) !== null",
        line), f"line {line} is not drawn after scrolling there", 10)


def focused_row(driver):
    return driver.execute_script(
        "const row = document.activeElement.closest('.line');"
        "return row && [Number(row.dataset.line), Number(row.dataset.at), row.textContent]")


def row_on_screen(driver, line):
    return driver.execute_script("""
        const row = document.querySelector(`#listing .line[data-line='${arguments[0]}']`);
        if (row === null) return false;
        const box = row.getBoundingClientRect();
        const frame = document.getElementById('scroller').getBoundingClientRect();
        return box.top >= frame.top - 1 && box.bottom <= frame.bottom + 1;""", line)


def current_row(driver):
    """The rows with aria-current, as [line, position, text] for one, and
    None for none or more than one."""
    rows = driver.execute_script(
        "return [...document.querySelectorAll('#listing .line[aria-current=\"true\"]')]"
        ".map((row) => [Number(row.dataset.line), Number(row.dataset.at), row.textContent])")
    return rows[0] if len(rows) == 1 else [None, None, f"{len(rows)} current rows"]


# A row of text's format, as the core's QUOLVERT_FORMAT_TEXT.
QUOLVERT_FORMAT_TEXT = 1


def quoted(run):
    """Bytes quoted as a row of text's comment writes them, by hand: printable
    ASCII as it is, a quote and a backslash after a backslash, the rest \\xHH."""
    return '"' + "".join("\\" + chr(b) if b in b'"\\' else chr(b) if 0x20 <= b < 0x7F else f"\\x{b:02X}"
                         for b in run) + '"'


def text_width(run):
    """The characters that a row of text takes for its bytes: "$XX," and
    the byte quoted."""
    return sum(4 + len(quoted(bytes([b]))) - 2 for b in run)


def current_span(driver):
    """The one current row's position and size, and None for none or more
    than one."""
    return driver.execute_script(
        "const rows = document.querySelectorAll('#listing .line[aria-current=\"true\"]');"
        "return rows.length === 1 ? [Number(rows[0].dataset.at), Number(rows[0].dataset.size)] : null")


def span_holds(span, at):
    """Whether a row at span's position holds the byte at at (or, with no
    bytes, stands there)."""
    return span is not None and span[0] <= at < span[0] + max(span[1], 1)


def current_holds(driver, at):
    """Whether the one current row holds the byte at at."""
    return span_holds(current_span(driver), at)


def go_to(driver, text):
    field = driver.find_element(By.ID, "goto")
    field.clear()
    field.send_keys(text, Keys.ENTER)


def go_to_line(driver, at, where=""):
    """Goes to the line at position at by its address, as Go to reads it,
    and waits for it to be the current line with the focus on it, where
    keys then go (a key sent before would land in the Go to field)."""
    go_to(driver, f"{at:04X}")
    wait_for(driver, lambda d: current_row(d)[1] == at and (focused_row(d) or [None, None])[1] == at,
             f"{where}Go to {at:04X}: the current row is {current_row(driver)}, "
             f"the focus on {focused_row(driver)}")


def wait_current(driver, at, what, seconds=5):
    """Waits for the current row to be the one at position at."""
    wait_for(driver, lambda d: current_row(d)[1] == at,
             f"{what}: the current row is {current_row(driver)}, not ${at:04X}", seconds)


def wait_current_line(driver, line, what):
    """Waits for the current row to be the one of that line."""
    wait_for(driver, lambda d: current_row(d)[0] == line,
             f"{what}: the current row is {current_row(driver)}, not line {line}")


def scroll_to_top(driver):
    driver.execute_script("document.getElementById('scroller').scrollTop = 0")


def find(driver, text, counted=None, expected=""):
    """Types text into #find, as a person does, and waits for its count;
    where counted is given, for a count that counted accepts (a failure
    says the count, and what was expected)."""
    field = driver.find_element(By.ID, "find")
    field.clear()
    field.send_keys(text)
    wait_for(driver, lambda d: find_count(d) not in ("", "Searching…"),
             f"Find {text!r} gives no count", 30)
    if counted is not None:
        wait_for(driver, lambda d: counted(find_count(d)), f"Find {text!r}: {find_count(driver)!r}{expected}")


def text_of(driver, id):
    return driver.execute_script("return document.getElementById(arguments[0]).textContent", id)


def is_open(driver, id):
    """Whether the dialog or the details of that id is open."""
    return driver.execute_script("return document.getElementById(arguments[0]).open", id)


def field_values(driver, ids):
    return driver.execute_script(
        "return arguments[0].map((id) => document.getElementById(id).value)", ids)


def find_count(driver):
    return text_of(driver, "find-count")


def note_text(driver):
    return text_of(driver, "note")


# The rows drawn that are at least in part on the listing's screen, each as
# [position, text].
ON_SCREEN_SCRIPT = """
const frame = document.getElementById('scroller').getBoundingClientRect();
return [...document.querySelectorAll('#listing .line')].filter((row) => {
  const box = row.getBoundingClientRect();
  return box.bottom > frame.top && box.top < frame.bottom;
}).map((row) => [Number(row.dataset.at), row.textContent]);
"""


def screen_positions(driver):
    """The positions of the rows on the listing's screen."""
    return [at for at, _ in driver.execute_script(ON_SCREEN_SCRIPT)]


def screen_holds(driver, position):
    """Whether a row on screen holds the byte at position."""
    shown = screen_positions(driver)
    return bool(shown) and min(shown) <= position <= max(shown) and max(shown) > position


# The contrast of two colours as getComputedStyle writes them, as WCAG
# computes it from their sRGB channels; rgb gives every channel, alpha too
# where a colour has one.
CONTRAST_JS = """
const rgb = (text) => text.match(/[\\d.]+/g).map(Number);
const luminance = (colour) => {
  const [r, g, b] = rgb(colour).slice(0, 3).map((v) => {
    const c = v / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
};
const contrast = (a, b) => (Math.max(luminance(a), luminance(b)) + 0.05) /
  (Math.min(luminance(a), luminance(b)) + 0.05);
"""

# The contrast of a field's placeholder with its background.
CONTRAST_SCRIPT = CONTRAST_JS + """
const field = document.getElementById(arguments[0]);
return contrast(getComputedStyle(field, '::placeholder').color, getComputedStyle(field).backgroundColor);
"""

# How far the first row's focus outline, drawn inside the row by its
# negative offset, stays left of its gutter: negative where it covers the
# first digit.
OUTLINE_SCRIPT = """
const row = document.querySelector('#listing .line');
row.focus();
const style = getComputedStyle(row);
const inside = Math.max(0, -parseFloat(style.outlineOffset));
return parseFloat(style.borderLeftWidth) + parseFloat(style.paddingLeft) - inside;
"""

# Where the directive of each row asked for starts and ends on the screen:
# the text of its ".d" or its mnemonic, past its label.
DIRECTIVE_SCRIPT = """
return arguments[0].map((at) => {
  const row = document.querySelector(`#listing .line:not(.comment):not(.org)[data-at='${at}']`);
  const walker = document.createTreeWalker(row.querySelector('[role=gridcell]'), NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
    if (node.parentElement.closest('.label')) continue;
    const at = node.textContent.search(/[^\\s:]/);
    if (at < 0) continue;
    const range = document.createRange();
    range.setStart(node, at);
    range.setEnd(node, at + 3);
    const box = range.getBoundingClientRect();
    return [box.left, box.right];
  }
  return [null, null];
});
"""

# The lowest contrast of each colour that a row shows, the gutter's too
# (::before, which axe-core cannot see), with the row plain, gone to and
# chosen: [ratio, what] for each.
ROW_CONTRAST_SCRIPT = CONTRAST_JS + """
const background = (element) => {
  for (let e = element; e !== null; e = e.parentElement) {
    const colour = getComputedStyle(e).backgroundColor;
    const channels = rgb(colour);
    if (channels.length < 4 || channels[3] > 0) return colour;
  }
  return 'rgb(255, 255, 255)';
};
const found = [];
const rows = [...document.querySelectorAll('#listing .line')].slice(0, 160);
for (const state of ['plain', 'target', 'chosen']) {
  for (const row of rows) {
    const had = row.className;
    row.classList.remove('target', 'chosen');
    if (state !== 'plain') row.classList.add(state);
    const back = background(row);
    const kind = row.className.replace(/\\s+/g, ' ');
    const gutter = getComputedStyle(row, '::before').color;
    if (row.dataset.gutter) found.push([contrast(gutter, back), `${kind}: the gutter`]);
    for (const element of row.querySelectorAll('*')) {
      if (element.textContent.trim() === '') continue;
      found.push([contrast(getComputedStyle(element).color, background(element)),
                  `${kind}: ${element.tagName.toLowerCase()}.${element.className}`]);
    }
    row.className = had;
  }
}
return found;
"""

# Where the map shows the view: the positions from and to, as the marker
# stands over the map's columns, and what the map says.
MAP_HERE_SCRIPT = """
const map = document.getElementById('map').getBoundingClientRect();
const here = document.getElementById('map-here').getBoundingClientRect();
const size = Number(document.getElementById('length').placeholder || document.getElementById('length').value);
const at = (x) => Math.round(((x - map.left) / map.width) * size);
return { from: at(here.left), to: at(here.right), text: document.getElementById('map').getAttribute('aria-valuetext') || '' };
"""

# The map's label, and for each column asked of it how many of its 16
# rows of pixels are in the code's colour.
MAP_SCRIPT = """
const map = document.getElementById('map');
const context = map.getContext('2d');
const hex = getComputedStyle(document.documentElement).getPropertyValue('--code').trim();
const code = [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
const columns = [];
for (const column of arguments[0]) {
  const pixels = context.getImageData(column, 0, 1, map.height).data;
  let rows = 0;
  for (let y = 0; y < map.height; y++) {
    if ([0, 1, 2].every((i) => Math.abs(pixels[y * 4 + i] - code[i]) <= 2)) rows++;
  }
  columns.push(rows);
}
return [map.getAttribute('aria-label'), columns];
"""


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
            check(view["text"] == "whole", f"#listing of {what} says data-text={view['text']!r}")
            check_rows(view, data[start:start + (atoi32(length) % 2**32)], out)
        return view

    def blinker(self):
        page = self.page
        self.open(BLINKER)
        view = page.view()
        want = BLINKER_LISTING.read_text()
        check_same("the listing of blinker.bin", want, view["listing"], line_starts(want))
        check(view["error"] == "", f"#error: {view['error']!r}")
        check(view["length"] == "" and view["placeholder"] == "208",
              f"#length: {view['length']!r}, placeholder {view['placeholder']!r}")
        check_rows(view, BLINKER.read_bytes(), want)
        links = sum(len(row[4]) for row in view["rows"])
        check(links > 10, f"only {links} links in blinker.bin")
        page.driver.save_screenshot(str(self.shots / "plain.png"))

    def random_files(self):
        for size in (1, 2, 3, 255, 4096, 16384, 65535, 65536, 70000):
            path, data = random_file(self.rng, self.folder, f"random-{size}.bin", size)
            self.open(path)
            # The length follows the offset until a case types one.
            cases = [("0", None), ("1", None), (str(self.rng.randrange(size)), None),
                     ("0", str(size)), (str(size - 1), "1"), (str(size // 3), str(size // 2))]
            for offset, length in cases:
                self.compare(path, data, offset, length)

    def messages(self):
        path, data = random_file(self.rng, self.folder, "rom with spaces %s.bin", 6)
        self.open(path)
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
        value: typed into, the field holds what was typed alone. A new file
        resets both fields: the offset to 0, the length to the rest."""
        page = self.page
        driver = page.driver
        path, data = random_file(self.rng, self.folder, "follow.bin", 300)
        self.open(path)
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
        page.type("length", "7")
        other, _ = random_file(self.rng, self.folder, "follow-2.bin", 50)
        page.pick(other)
        view = page.view()
        check((view["offset"], view["length"], view["placeholder"]) == ("0", "", "50"),
              f"a new file keeps offset {view['offset']!r}, length {view['length']!r}, "
              f"placeholder {view['placeholder']!r}")
        out, _ = run_program(other.parent, other.name, "0", "50")
        check_same("the listing of a new file", out, view["listing"])
        # Clicked into and typed, as a person does, the length is what was typed.
        page.pick(path)
        driver.find_element(By.ID, "length").click()
        driver.find_element(By.ID, "length").send_keys("100")
        page.settle()
        view = page.view()
        out, _ = run_program(path.parent, path.name, "0", "100")
        check(view["length"] == "100", f"typed 100, the length holds {view['length']!r}")
        check_same("the listing of 100 bytes typed", out, view["listing"])

    def hints(self):
        """Beside a field whose text is read as something probably not
        meant, what it was read as; the listing and #error stay the
        program's. Before a file is picked, the hints that need none."""
        page = self.page
        path = BLINKER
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
        drop_file(page.driver, data, path.name)
        page.settle()
        out, _ = run_program(path.parent, path.name, "0", "500")
        check_same("the listing of a dropped file", out, page.view()["listing"], line_starts(out))
        picked = page.driver.execute_script("return document.getElementById('file').files[0].name")
        check(picked == path.name, f"#file holds {picked!r}")

    def saved(self, downloads, name, size):
        """The file the browser saved, once it has all of it."""
        saved = downloads / name
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and (not saved.exists() or saved.stat().st_size < size):
            time.sleep(0.05)
        check(saved.exists(), f"no {name} in {downloads}: {os.listdir(downloads)}")
        return saved

    def views(self):
        """Loads the page: the views that its module has."""
        self.page.load()
        return ["plain"] + (["traced"] if self.page.has_analysis() else [])

    def open(self, path, view=None):
        """The page loaded afresh, with the file picked, and shown in the
        view where one is given."""
        self.page.load()
        if view is None:
            self.page.pick(path)
        else:
            self.page.show(path, view)

    def download(self, downloads, button, name, size):
        """The file that the button saves as name, fresh, once the browser
        has all of it."""
        (downloads / name).unlink(missing_ok=True)
        self.page.driver.find_element(By.ID, button).click()
        return self.saved(downloads, name, size)

    def with_analysis(self, clear_work=False):
        """Loads the page, with no work kept where clear_work says; skips
        the check where the module has no analysis."""
        page = self.page
        page.load()
        if not page.has_analysis():
            raise Skipped("the module has no analysis")
        if clear_work:
            clear_kept_work(page.driver)

    def traced_blinker(self, clear_work=False):
        """blinker.bin in the traced view of the page loaded afresh, as
        with_analysis loads it."""
        self.with_analysis(clear_work)
        self.page.show(BLINKER, "traced")

    def axe_in_schemes(self, axe, what, shot, exclude=lambda: ()):
        """A screenshot and axe-core's findings, light and dark: none, and
        nothing to review; exclude gives the selectors of what axe-core
        cannot see the colours of."""
        driver = self.page.driver
        for scheme in ("light", "dark"):
            with color_scheme(driver, scheme):
                driver.save_screenshot(str(self.shots / f"{shot}-{scheme}.png"))
                result = axe_clean(driver, axe, f"{what}, {scheme}", exclude())
                print(f"     axe-core {what} {scheme}: {len(result['violations'])} violations, "
                      f"{len(result['incomplete'])} to review")

    def download_and_copy(self, downloads):
        """Download and Copy give the whole exact text, and the page says the
        name that the file was saved as: a leading dot dropped, as the
        browser drops it."""
        page = self.page
        driver = page.driver
        self.open(BLINKER)
        want = BLINKER_LISTING.read_text()
        check_same("blinker.asm", want, self.download(downloads, "download", "blinker.asm", len(want)).read_text())
        check(page.view()["status"] == "Saved as blinker.asm.", f"status {page.view()['status']!r}")
        grant_clipboard(driver, page.origin)
        driver.find_element(By.ID, "copy").click()
        check_same("the clipboard", want, clipboard_text(driver))
        # Past 1 MiB the page holds only the rows in view: both come from the worker.
        path, data = random_file(self.rng, self.folder, ".hidden", WHOLE_TEXT + 4096)
        page.pick(path)
        out, _ = run_program(path.parent, path.name, "0", str(len(data)))
        saved = self.download(downloads, "download", "hidden.asm", len(out))
        wait_for(driver, lambda d: "Saved as" in page.view()["status"], "nothing saved")
        status = page.view()["status"]
        check(status == "Saved as hidden.asm.", f"status {status!r}")
        check_same("hidden.asm", out, saved.read_text())
        driver.find_element(By.ID, "copy").click()
        wait_for(driver, lambda d: "Copied" in page.view()["status"], "nothing copied", 20)
        check_same("the clipboard past 1 MiB", out, clipboard_text(driver))

    def keyboard(self):
        """The fields in order, then the listing as one Tab stop: its
        current row, which the arrow keys move; Right reaches a row's link,
        Enter follows it to the line it names, on screen and focused."""
        page = self.page
        driver = page.driver
        self.open(BLINKER)
        driver.execute_script("document.activeElement.blur()")
        order = []
        for _ in range(13):
            press(driver, [Keys.TAB])
            element = driver.switch_to.active_element
            order.append(element.get_attribute("id") or element.get_attribute("class")
                         or element.tag_name)
        want = ["file", "offset", "length", "chip", "origin", "view", "download", "copy",
                "goto", "button", "find", "line"]
        check(order[:12] == want and order[12] != "line", f"tab order {order}")
        stops = driver.execute_script(
            "return [...document.querySelectorAll('#listing a, #listing [tabindex]')]"
            ".filter((e) => e.tabIndex >= 0).length")
        check(stops == 1, f"{stops} Tab stops in the listing")
        # Typed, the offset changes the listing.
        driver.find_element(By.ID, "offset").send_keys(Keys.BACKSPACE, "1", "6")
        page.settle()
        out, _ = run_program(BLINKER.parent, BLINKER.name, "16", "192")
        check_same("the listing from offset 16 typed", out, page.view()["listing"])
        # Into the listing, down four lines, then along to the link, and Enter.
        driver.find_element(By.ID, "find").click()
        press(driver, [Keys.TAB])
        check(focused_row(driver)[0] == 0, f"Tab into the listing is at {focused_row(driver)}")
        lines = out.split("\n")
        linked = next(row[0] for row in page.view()["rows"] if row[4])
        press(driver, [Keys.ARROW_DOWN] * linked)
        check(focused_row(driver)[0] == linked, f"down {linked} lines is {focused_row(driver)}")
        press(driver, [Keys.ARROW_RIGHT])
        link = driver.switch_to.active_element
        check(link.tag_name == "a", f"Right goes to {link.tag_name}")
        to = int(link.get_attribute("data-line"))
        press(driver, [Keys.ENTER])
        wait_for(driver, lambda d: focused_row(d) is not None and focused_row(d)[0] == to,
                 f"Enter on the link does not reach line {to}: {focused_row(driver)}")
        check(row_on_screen(driver, to), f"line {to} is not on screen after its link")
        check(driver.execute_script("return location.hash").endswith(link.get_attribute("href")[-5:]),
              "the fragment does not name the line gone to")
        # Back goes back to where the link was followed from.
        driver.back()
        wait_for(driver, lambda d: row_on_screen(d, linked), "Back does not show the link's line")
        press(driver, [Keys.END])
        check(focused_row(driver)[0] == len(lines) - 2, f"End is at {focused_row(driver)}")

    def screen_reader(self):
        """A row is read as one thing: its address and bytes, then its line,
        once each, the gutter not apart from its line."""
        page = self.page
        driver = page.driver
        self.open(BLINKER)
        driver.execute_script("document.querySelector('#listing .line').focus()")
        tree = driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
        name = lambda node: node.get("name", {}).get("value", "")
        focused = [node for node in tree if node.get("role", {}).get("value") != "RootWebArea"
                   and any(p["name"] == "focused" and p["value"]["value"]
                           for p in node.get("properties", []))]
        check(len(focused) == 1 and name(focused[0]).strip() == "0000 04 10 jmp $0010",
              f"the first row, focused, reads as {[name(node) for node in focused]}")
        gutters = [node for node in tree if node.get("role", {}).get("value") == "StaticText"
                   and "0000 04 10" in name(node)]
        check(len(gutters) == 1, f"the first row's gutter is read {len(gutters)} times")

    def chips_and_origin(self):
        """The chips' lists, from a table written by hand from each chip's
        instruction summary; at origin $0800, however it is typed, the
        gutter's addresses and the jumps, each link to the line in the bank
        of its own line."""
        page = self.page
        path = self.folder / "chips.bin"
        path.write_bytes(bytes(CHIP_BYTES))
        self.open(path)
        # The chip list is the core's chips, by their values.
        shown = page.driver.execute_script(
            "return [...document.getElementById('chip').options].map((o) => [o.value, o.text])")
        check(shown == [["0", "8048 family"], ["1", "UPI-41, 8042"], ["2", "8021"], ["3", "8022"]],
              f"the chip list {shown}")
        for chip, want in CHIP_LINES:
            page.choose("chip", chip)
            view = page.view()
            check_same(f"chip {chip}'s listing", "".join(line + "\n" for line in want),
                       view["listing"])
        page.choose("chip", "0")
        path = self.folder / "origin.bin"
        path.write_bytes(bytes(ORIGIN_BYTES))
        page.pick(path)
        for typed in ("$0800", "0x800", "2048"):
            page.type("origin", typed)
            view = page.view()
            check_same(f"the listing at origin {typed}", ORIGIN_TEXT, view["listing"])
            got = [(row[2], row[4][0][1] if row[4] else None, row[4][0][3] if row[4] else None)
                   for row in view["rows"]]
            check(got == ORIGIN_ROWS, f"rows at origin {typed}: {got}")
        for typed, message in (("$10000", "Origin “$10000” is no address"),
                               ("0800h", "Origin “0800h” is no address")):
            page.type("origin", typed)
            view = page.view()
            check(view["error"].startswith(message) and view["lines"] == 0,
                  f"origin {typed!r}: #error {view['error']!r}")
        page.type("origin", "")
        check(page.view()["error"] == "", "an emptied origin keeps its message")

    def windowed(self):
        """Up to 1 MiB #listing holds the whole text, however it is scrolled
        while the page makes it; a listing past 1 MiB holds the rows in
        view, says so, and still reaches every line: by scrolling, by the
        keyboard and by an address."""
        page = self.page
        driver = page.driver
        path, data = random_file(self.rng, self.folder, "whole.bin", WHOLE_TEXT)
        out, _ = run_program(path.parent, path.name, "0", str(len(data)))
        page.load()
        # From its first rows until it is done, the listing is scrolled a
        # frame at a time, from its end back.
        driver.execute_script("""
            window.scrolledFrames = 0;
            const scroller = document.getElementById('scroller');
            const listing = document.getElementById('listing');
            const step = () => {
              if (listing.querySelector('.line') !== null) {
                if (listing.getAttribute('aria-busy') === 'false') return;
                const place = 1 - (window.scrolledFrames++ % 10) / 10;
                scroller.scrollTop = (scroller.scrollHeight - scroller.clientHeight) * place;
              }
              requestAnimationFrame(step);
            };
            step();""")
        page.give_file(path)
        page.settle()
        frames = driver.execute_script("return window.scrolledFrames")
        check(frames > 1, f"1 MiB was done {frames} frames after its first rows")
        view = page.view()
        check(view["text"] == "whole", f"1 MiB: data-text={view['text']!r}")
        check_same("the whole text of 1 MiB, scrolled while it was made", out, view["listing"])
        check_rows(view, data, out)
        path, data = random_file(self.rng, self.folder, "window.bin", 3 * MIB)
        out, _ = run_program(path.parent, path.name, "0", str(len(data)))
        self.open(path)
        view = page.view()
        lines = out.split("\n")[:-1]
        check(view["text"] == "window" and view["lines"] == len(lines),
              f"data-text {view['text']!r}, {view['lines']} lines of {len(lines)}")
        check(len(view["rows"]) < 1000, f"{len(view['rows'])} rows drawn")
        check(view["listing"] == "".join(row[3] + "\n" for row in view["rows"]),
              "#listing holds more than its rows")
        positions = expected_lines(out)[1]
        for line in (len(lines) // 2, len(lines) - 1, 5):
            scroll_to_line(page, line)
            view = page.view()
            check(view["firstLine"] == view["rows"][0][0], f"data-first-line {view['firstLine']}")
            check_rows(view, data, out)
            check(row_on_screen(driver, line), f"line {line} is not on screen after scrolling")
        # The keyboard's End, then an address past 64 KiB from there back.
        last = end_of_listing(driver, len(lines) - 1, f"End does not reach the last line: {focused_row(driver)}")
        check(last[2] == lines[-1] + "\n", f"the last line {last}")
        check(row_on_screen(driver, len(lines) - 1), "the last line is not on screen")
        for address, position in (("$0123", 0x0123), ("0x8000", 0x8000)):
            scroll_to_top(driver)
            go_to(driver, address)
            line = next(i for i, at in enumerate(positions) if at >= position)
            if positions[line] > position:
                line -= 1
            wait_for(driver, lambda d: focused_row(d) and focused_row(d)[0] == line,
                     f"going to {address} reaches {focused_row(driver)}, not line {line}")
            check(row_on_screen(driver, line), f"line {line} is not on screen")

    def failures(self):
        """Each way a stretch could fail before: in #error, with aria-busy
        ended and the page still usable, and a large stretch of zeros listed
        whole."""
        page = self.page
        driver = page.driver
        zeros = self.folder / "zeros.bin"
        with open(zeros, "wb") as out:
            out.truncate(64 * MIB)
        page.load()
        for length in (16 * MIB, 64 * MIB):
            if length == 16 * MIB:
                page.pick(zeros, 60)
            page.type("length", str(length))
            page.settle(120)
            view = page.view()
            check(view["error"] == "" and view["lines"] == length,
                  f"{length} zeros: {view['lines']} lines, #error {view['error']!r}")
        end_of_listing(driver, 64 * MIB - 1, "End does not reach the last of 64 MiB of zeros")
        # Larger than the module can hold: the program's message.
        large = self.folder / "large.bin"
        with open(large, "wb") as out:
            out.truncate(3 * 1024 * MIB)
        page.pick(large, 60)
        for length in ("", "2100000000", "3000000000"):
            page.type("length", length)
            view = page.view()
            want = int(length or 3 * 1024 * MIB) % 2**32
            check(view["error"] == f"Couldn't malloc {want} bytes: Cannot allocate memory\n"
                  and view["lines"] == 0, f"length {length!r}: #error {view['error']!r}")
        # Still usable: a small stretch of it lists.
        page.type("length", "16")
        out, _ = run_program(large.parent, large.name, "0", "16")
        check_same("16 bytes after a failure", out, page.view()["listing"])
        # A file that the browser can no longer read.
        path, _ = random_file(self.rng, self.folder, "gone.bin", 4096)
        page.pick(path)
        path.unlink()
        page.type("offset", "1")
        view = page.view()
        check(view["error"].startswith("Couldn't read 4095 bytes from gone.bin: ")
              and view["lines"] == 0, f"a file gone: #error {view['error']!r}")
        sparse = self.folder / "gone-large.bin"
        with open(sparse, "wb") as out:
            out.truncate(300 * MIB)
        page.pick(sparse, 60)
        sparse.unlink()
        page.type("offset", "1")
        view = page.view()
        check(view["error"].startswith("gone-large.bin is too large for the page")
              and "quolvert gone-large.bin 1 314572799" in view["error"],
              f"a large file gone: #error {view['error']!r}")
        # Superseded: a newer pick while a large one lists.
        page.load()
        page.give_file(zeros)
        page.pick(BLINKER)
        check_same("blinker.bin picked over 64 MiB", BLINKER_LISTING.read_text(),
                   page.view()["listing"])

    def traced(self, downloads):
        """The traced view of blinker.bin: labels, vectors named, data as
        .db rows, links to labels and from cross-references, the map, hints
        kept in the fragment, and Download the annotated listing."""
        page = self.page
        driver = page.driver
        self.traced_blinker()
        view = page.view()
        check(view["hash"] == "#traced", f"the fragment is {view['hash']!r}")
        rows = {row[1]: row for row in view["rows"]}
        texts = [row[3] for row in view["rows"]]
        check(texts[0].strip() == ".org $0000", f"the first row {texts[0]!r}")
        reset = rows[0]
        check(reset[3].startswith("L0000:  jmp  L0010") and "reset" in reset[3],
              f"the reset row {reset[3]!r}")
        check(any(t.strip().startswith(".db $00") for t in texts), "no .db row")
        check(any("interrupt" in t for t in texts) and any("timer" in t for t in texts),
              "the vectors are not named")
        # The reset's jump links to L0010, whose comment links back.
        href, to, label, title = reset[4][0]
        check(label == "L0010" and href.endswith("L0010"), f"the reset's link {reset[4][0]}")
        driver.execute_script("document.querySelector(`#listing a[data-line='${arguments[0]}']`)"
                              ".click()", to)
        wait_for(driver, lambda d: focused_row(d) and focused_row(d)[1] == 0x10,
                 f"the link to L0010 goes to {focused_row(driver)}")
        back = [a for row in page.view()["rows"] if row[1] == 0x10 for a in row[4]]
        check(any(a[2] == "$0000" for a in back), f"L0010's cross-references {back}")
        # The core tells a place named by its address from a label.
        check(all(a[3] == "Go to the line at $0000" for a in back if a[2] == "$0000")
              and reset[4][0][3] == "Go to L0010", f"the links' titles {back} {reset[4][0]}")
        drawn = driver.execute_script("""
            const map = document.getElementById('map');
            return [map.width, map.getAttribute('aria-label')]""")
        check(drawn[0] > 100 and "% code" in drawn[1], f"the map {drawn}")
        # A click on the map's far right goes to the end of the image.
        driver.execute_script("""
            const map = document.getElementById('map');
            const box = map.getBoundingClientRect();
            map.dispatchEvent(new MouseEvent('click', { clientX: box.right - 1,
              clientY: box.top + 2, bubbles: true }));""")
        wait_for(driver, lambda d: d.execute_script(
            "const t = document.querySelector('#listing .line.target');"
            "return t && Number(t.dataset.at) >= 200"), "a click on the map's end goes nowhere")
        driver.save_screenshot(str(self.shots / "traced.png"))
        # Download: the annotated listing, as quolvert_annotate writes it.
        annotated = self.download(downloads, "download", "blinker.asm", 100).read_text()
        check(annotated.startswith("        .org $0000\nL0000:  jmp  L0010"),
              f"the annotated listing starts {annotated[:60]!r}")
        known = ROOT / "examples" / "blinker.asm"
        if known.exists():
            check_same("the annotated listing", known.read_text(), annotated)
        # Hints: kept in the fragment, and read back from it on a load.
        page.type("entries", "$0050")
        page.type("data", "$0056-$005F")
        view = page.view()
        # The line is the current one, kept from the map's click on.
        line = f"L{current_row(driver)[1]:04X}"
        check(view["hash"] == f"#traced&entries=$0050&data=$0056-$005F&{line}",
              f"the fragment with hints and the line gone to {view['hash']!r}, not {line}")
        page.load(view["hash"])
        page.pick(BLINKER)
        fields = field_values(driver, ["view", "entries", "data"])
        check(fields == ["traced", "$0050", "$0056-$005F"], f"fields from the fragment {fields}")
        texts = [row[3] for row in page.view()["rows"]]
        check(any(t.startswith("L0050:") and "entry" in t for t in texts),
              "the entry given has no label")
        page.type("entries", "$zz")
        check(page.view()["error"].startswith("Entry “$zz” is no address"),
              f"a bad entry: {page.view()['error']!r}")

    def appearance(self, axe):
        """Screenshots, plain and traced, light and dark and at 360 px, no
        sideways scrolling at phone width, and axe-core's findings in each:
        none, and nothing to review."""
        driver = self.page.driver
        findings = []
        for view in self.views():
            for scheme in ("light", "dark"):
                with color_scheme(driver, scheme):
                    self.open(BLINKER, view)
                    level = driver.execute_script(
                        "return getComputedStyle(document.body).backgroundColor")
                    level = sum(int(v) for v in re.findall(r"\d+", level)[:3])
                    check((level < 150) == (scheme == "dark"), f"{scheme}: background {level}")
                    driver.set_window_size(900, 1150)
                    driver.save_screenshot(str(self.shots / f"{view}-{scheme}.png"))
                    driver.set_window_size(900, 860)
                    result = axe_clean(driver, axe, f"in the {view} view, {scheme}")
                    findings.append(f"{view} {scheme}: {len(result['violations'])} violations, "
                                    f"{len(result['incomplete'])} to review, "
                                    f"{result['passes']} rules passed")
            driver.set_window_size(360, 740)
            try:
                self.open(BLINKER, view)
                width = page_width(driver)
                check(width <= driver.execute_script("return innerWidth"),
                      f"the {view} page is {width} px wide at 360")
                driver.execute_script("document.getElementById('result').scrollIntoView()")
                driver.save_screenshot(str(self.shots / f"{view}-360.png"))
            finally:
                driver.set_window_size(900, 860)
        for line in findings:
            print(f"     axe-core {line}")

    # ---- The page as a bench: the current line, navigation, find, notes,
    # layout, the map of large images.

    def current_line(self):
        """One row, the current one, carries aria-current="true": the Tab
        stop, moved by the keys, and set by a link, Go to, Back and Find."""
        page = self.page
        driver = page.driver
        self.open(BLINKER)
        check(current_row(driver)[0] == 0, f"the current row at first {current_row(driver)}")
        focus_current(driver)
        press(driver, [Keys.ARROW_DOWN, Keys.ARROW_DOWN])
        check(current_row(driver)[0] == 2 and focused_row(driver)[0] == 2,
              f"two lines down, the current row is {current_row(driver)}")
        go_to_line(driver, 0x10)
        find(driver, "djnz")
        wait_for(driver, lambda d: "djnz" in current_row(d)[2], f"Find djnz: {current_row(driver)}")

    def navigation(self):
        """Back comes back to the line each link was followed from and each
        Go to left; Go to reads hexadecimal as the gutter writes it, and a
        label; a change of view, chip, entries or data keeps the current
        address on screen."""
        page = self.page
        driver = page.driver
        page.load()
        path, data = random_file(self.rng, self.folder, "rom-4k.bin", 4096)
        page.pick(path)
        for typed in ("0100", "100", "$100", "0x100", " 0100 "):
            scroll_to_top(driver)
            go_to(driver, typed)
            wait_for(driver, lambda d: current_row(d)[1] in (0xFF, 0x100),
                     f"Go to {typed!r} reaches {current_row(driver)}, not the line of $0100")
            check(row_on_screen(driver, current_row(driver)[0]), f"Go to {typed!r}: off screen")
        go_to(driver, "zz!")
        # The worker reads what was typed, and the hint comes back from it.
        wait_for(driver, lambda d: text_of(d, "goto-hint").startswith("Type an address in hexadecimal"),
                 f"Go to 'zz!': hint {text_of(driver, 'goto-hint')!r}")
        go_to(driver, "0800")
        wait_for(driver, lambda d: current_row(d)[1] in (0x7FF, 0x800), "Go to 0800")
        changes = [("choose", "chip", "1"), ("choose", "chip", "0")]
        if page.has_analysis():
            changes += [("choose", "view", "traced"), ("type", "entries", "$0100"),
                        ("type", "data", "$0200-$02FF"), ("choose", "view", "plain")]
        for how, field, value in changes:
            getattr(page, how)(field, value)
            wait_for(driver, lambda d: screen_holds(d, 0x800),
                     f"after {field} {value!r}, $0800 is not on screen: {screen_positions(driver)}")
        # Back from there is before Go to 0800: the line of $0100, gone to
        # before, with the fields that the fragment had then.
        driver.back()
        wait_for(driver, lambda d: current_row(d)[1] in (0xFF, 0x100)
                 and field_values(d, ["view", "entries", "data"]) == ["plain", "", ""],
                 f"Back before Go to 0800: {current_row(driver)}")
        page.settle()
        if not page.has_analysis():
            return
        # The traced view of blinker.bin: a link, Go to, a link, then Back.
        self.open(BLINKER, "traced")
        steps = [("link", 0x00, 0x10), ("goto", "$0029", 0x29), ("link", 0x29, 0x43)]
        for how, what, to in steps:
            if how == "link":
                driver.execute_script(
                    "document.querySelector(`#listing .line[data-at='${arguments[0]}'] a`).click()", what)
            else:
                go_to(driver, what)
            wait_current(driver, to, f"{how} {what}")
        for back in (0x29, 0x10, 0x00):
            driver.back()
            wait_for(driver, lambda d: current_row(d)[1] == back and row_on_screen(d, current_row(d)[0]),
                     f"Back lands on {current_row(driver)}, not ${back:04X}")
        for typed in ("L0043", "l0043"):
            go_to(driver, typed)
            wait_current(driver, 0x43, f"Go to {typed}")
        go_to(driver, "nosuch")
        wait_for(driver, lambda d: "No line has that address or label" in text_of(d, "goto-hint"),
                 "Go to nosuch: no hint")

    def find(self):
        """#find searches the whole text, past the rows drawn: its count, and
        Enter and Shift+Enter through the matches in order, round the ends;
        an address typed as the gutter writes it finds its line too."""
        page = self.page
        driver = page.driver
        self.open(BLINKER)
        lines = BLINKER_LISTING.read_text().split("\n")[:-1]
        want = [i for i, line in enumerate(lines) if "djnz" in line]
        find(driver, "DJNZ", lambda count: count == f"1 of {len(want)} matching lines",
             f", {len(want)} lines hold it")
        # Enter through them all, round to the first; Shift+Enter round back.
        for step in range(1, len(want) + 2):
            if step <= len(want):
                press(driver, [Keys.ENTER])
                line = want[step % len(want)]
            else:
                press(driver, [(Keys.SHIFT, Keys.ENTER)])
                line = want[-1]
            wait_current_line(driver, line, f"match {step}")
        find(driver, "no such text", lambda count: count == "No line holds “no such text”.")
        # A quarter of a MiB: the last match, far past the rows drawn, by
        # Shift+Enter from the first; and an address.
        path, data = random_file(self.rng, self.folder, "find.bin", 256 * 1024)
        out, _ = run_program(path.parent, path.name, "0", str(len(data)))
        lines = out.split("\n")[:-1]
        page.pick(path)
        want = [i for i, line in enumerate(lines) if "jmpp @a" in line]
        find(driver, "jmpp @a", lambda count: count == f"1 of {len(want)} matching lines",
             f", {len(want)} lines hold it")
        press(driver, [(Keys.SHIFT, Keys.ENTER)])
        wait_for(driver, lambda d: current_row(d)[0] == want[-1] and row_on_screen(d, want[-1]),
                 f"Shift+Enter from the first: {current_row(driver)}, not line {want[-1]}")
        # The address is at $0100 in each 64 KiB.
        positions = line_starts(out)
        holding = {max(i for i, at in enumerate(positions) if at <= place)
                   for place in range(0x0100, len(data), 0x10000)}
        want = sorted({i for i, line in enumerate(lines) if "0100" in line} | holding)
        scroll_to_top(driver)
        find(driver, "0100", lambda count: count.endswith(f" of {len(want)} matching lines"),
             f", expected {len(want)} lines")
        if not page.has_analysis():
            return
        page.show(BLINKER, "traced")
        rows = [row for row in page.view()["rows"] if "l0043" in row[3].lower()]
        find(driver, "l0043", lambda count: count.endswith(f" of {len(rows)} matching rows"),
             f", {len(rows)} rows hold it in the traced view")
        scroll_to_top(driver)
        find(driver, "0029")
        wait_current(driver, 0x29, "traced, Find 0029")
        # Past 128 KiB of zeros, which are data from $0800 on in rows of 8,
        # four bytes found where they stand, not 64 KiB before.
        path = self.folder / "planted.bin"
        planted = bytearray(192 * 1024)
        planted[0x28000:0x28004] = b"\xDE\xAD\xBE\xEF"
        path.write_bytes(planted)
        page.show(path, "traced")
        find(driver, "$DE,$AD,$BE,$EF")
        wait_for(driver, lambda d: find_count(d) == "1 of 1 matching row"
                 and current_row(d)[1] == 0x28000,
                 f"Find the bytes at $28000: {find_count(driver)!r}, {current_row(driver)}")

    def byte_search(self):
        """#find takes bytes, B9 30 F1, b930f1 or B9 ? F1: every place they
        stand in the bytes, across rows, with the count, the plain view's
        lines against the program's, and in the traced view each place
        reached by Enter in its row; the bytes, not the text."""
        page = self.page
        driver = page.driver
        page.load()
        path = self.folder / "bytes.bin"
        data = bytearray(self.rng.randbytes(48 * 1024))
        for place in (0x0101, 0x2222, 0x2223 + 7, 0xB000 - 1):
            data[place:place + 3] = b"\xB9\x30\xF1"
        path.write_bytes(bytes(data))
        out, _ = run_program(path.parent, path.name, "0", str(len(data)))
        positions = line_starts(out)
        line_of = lambda place: max(i for i, at in enumerate(positions) if at <= place)
        page.pick(path)
        for typed, pattern, shown in (("B9 30 F1", rb"\xB9\x30\xF1", "B9 30 F1"),
                                      ("b930f1", rb"\xB9\x30\xF1", "B9 30 F1"),
                                      ("B9 ? F1", rb"\xB9.\xF1", "B9 ?? F1"),
                                      ("?? 30 F1", rb".\x30\xF1", "?? 30 F1")):
            places = [m.start() for m in re.finditer(b"(?=" + pattern + b")", bytes(data), re.S)]
            rows = sorted({line_of(place) for place in places})
            across = sum(1 for place in places if line_of(place) != line_of(place + 2))
            scroll_to_top(driver)
            said = f"{len(rows)} matching lines; the bytes {shown} stand at {len(places)} places"
            find(driver, typed, lambda count: count.endswith(said), f", not {said}")
            check(across > 0, f"{typed!r}: no place across two lines")
            for step in range(len(rows)):
                if step > 0:
                    press(driver, [Keys.ENTER])
                wait_current_line(driver, rows[step], f"{typed!r}, match {step + 1}")
        find(driver, "B9 30 F2", lambda count: count == "The bytes B9 30 F2 stand nowhere in the lines.")
        if not page.has_analysis():
            return
        page.choose("view", "traced")
        places = [m.start() for m in re.finditer(rb"\xB9\x30\xF1", bytes(data))]
        scroll_to_top(driver)
        find(driver, "b9 30 f1", lambda count: f"the bytes B9 30 F1 stand at {len(places)} places" in count,
             " in the traced view")
        matching = re.match(r"(?:\d+ of )?(\d+) matching rows?", find_count(driver))
        check(matching is not None and 1 <= int(matching.group(1)) <= len(places), f"traced: {find_count(driver)!r}")
        reached = set()
        for step in range(int(matching.group(1))):
            if step > 0:
                press(driver, [Keys.ENTER])
                wait_for(driver, lambda d: current_row(d)[1] not in reached, f"traced, match {step + 1}: "
                         f"{current_row(driver)}")
            row = wait_for(driver, current_span, "no current row")
            reached.add(row[0])
            check(any(span_holds(row, place) for place in places),
                  f"traced, match {step + 1}: the row at ${row[0]:04X} holds none of {places}")

    def labels_panel(self):
        """The labels panel: every label of the traced view with its address
        and references, filtered as typed, Enter and a click going there and
        Back coming back, a rename followed; axe-core with it open, light and
        dark, at 360 and 1280 px."""
        page = self.page
        driver = page.driver
        self.traced_blinker(clear_work=True)
        listed = lambda: driver.execute_script(
            "return [...document.querySelectorAll('#labels-list li')].map((li) => li.textContent)")
        said = lambda: text_of(driver, "labels-said")
        names = [m.group(1) for row in page.view()["rows"] for m in [re.match(r"(\w+):", row[3])] if m]
        driver.find_element(By.CSS_SELECTOR, "#labels-panel summary").click()
        wait_for(driver, lambda d: len(listed()) == len(names), f"the panel lists {listed()}, not {names}")
        check([item.split(" ")[0] for item in listed()] == names, f"the panel's labels {listed()}, not {names}")
        check(said() == f"{len(names)} labels.", f"the panel says {said()!r}")
        check("L0043 $0043, 1 reference" in listed() and "L0010 $0010, 1 reference" in listed(),
              f"the panel's references: {listed()}")
        filter_field = driver.find_element(By.ID, "labels-filter")
        filter_field.send_keys("L004")
        wait_for(driver, lambda d: [item.split(" ")[0] for item in listed()] == ["L0043", "L0047"],
                 f"filtered by L004: {listed()}")
        check(said() == f"2 of {len(names)} labels.", f"filtered, the panel says {said()!r}")
        filter_field.send_keys(Keys.ENTER)
        wait_for(driver, lambda d: current_row(d)[1] == 0x43 and focused_row(d) is not None,
                 f"Enter in the filter: {current_row(driver)}")
        driver.back()
        wait_for(driver, lambda d: current_row(d)[1] != 0x43, f"Back after the label: {current_row(driver)}")
        driver.find_element(By.XPATH, "//ul[@id='labels-list']//a[text()='L0047']").click()
        wait_current(driver, 0x47, "a click on L0047")
        # A rename: the panel follows it.
        go_to_line(driver, 0x43)
        type_edit(driver, ["n"], "scan_keys")
        filter_field.clear()
        filter_field.send_keys("$0043")
        wait_for(driver, lambda d: listed() == ["scan_keys $0043, 1 reference"], f"after the rename: {listed()}")
        filter_field.send_keys(Keys.CONTROL, "a")
        filter_field.send_keys(Keys.BACKSPACE)
        wait_for(driver, lambda d: len(listed()) == len(names), f"the filter emptied: {listed()}")
        try:
            for width, height in SCREEN_SIZES:
                with screen_size(driver, width, height):
                    driver.execute_script("document.getElementById('labels-panel').scrollIntoView()")
                    for scheme in ("light", "dark"):
                        with color_scheme(driver, scheme):
                            self.screen_axe(axe_source(), f"the labels at {width} px, {scheme}",
                                            f"labels-{width}-{scheme}")
        finally:
            clear_kept_work(driver)

    def say_why(self):
        """The traced view says why it found no code, and which entries it
        could not start from; the entries stay as typed."""
        page = self.page
        driver = page.driver
        self.traced_blinker()
        check(note_text(driver) == "", f"a note for blinker.bin: {note_text(driver)!r}")
        page.type("origin", "$0800")
        said = note_text(driver)
        check(said.startswith("The trace found no code") and "$0800-$08CF" in said
              and "More entry points" in said, f"origin $0800: {said!r}")
        page.type("origin", "")
        page.type("entries", "$0100, $0050, $0200")
        said = note_text(driver)
        check(said == "Entries $0100 and $0200 are outside the image, $0000-$00CF: "
              "the trace cannot start there.", f"entries outside: {said!r}")
        check(field_values(driver, ["entries"]) == ["$0100, $0050, $0200"]
              and "entries=$0100,$0050,$0200" in page.view()["hash"], "the entries outside were dropped")

    def layout(self, axe):
        """At 360x740 the first rows are on the first screen; at 1280x800 the
        listing has most of the height, and the help folds away once a file
        is picked; the focus outline clears the gutter; the empty length's
        grey reaches 4.5:1. Screenshots and axe-core at both sizes, light
        and dark, plain and traced."""
        driver = self.page.driver
        views = self.views()
        findings = []
        for width, height in SCREEN_SIZES:
            with screen_size(driver, width, height):
                for scheme in ("light", "dark"):
                    with color_scheme(driver, scheme):
                        for view in views:
                            self.page.load()
                            check(is_open(driver, "help"), "the help is folded before a file is picked")
                            self.page.show(BLINKER, view)
                            top, bottom, row = driver.execute_script("""
                                const box = document.getElementById('scroller').getBoundingClientRect();
                                return [box.top + scrollY, box.bottom + scrollY,
                                        document.querySelector('#listing .line').offsetHeight];""")
                            check(not is_open(driver, "help"), "the help is still open after a pick")
                            wide = page_width(driver)
                            check(wide <= width, f"{view} {scheme}: the page is {wide} px wide at {width}")
                            if scheme == "light" and width == 360:
                                print(f"     {view} at 360x740: the listing starts at y {top:.0f}, "
                                      f"its third row ends at {top + 3 * row:.0f} (target: by {height})")
                                check(top + 3 * row <= height, f"{view} at 360x740: the listing at y {top}")
                            if scheme == "light" and width == 1280:
                                shown = min(bottom, height) - top
                                print(f"     {view} at 1280x800: the listing has {shown:.0f} px of the "
                                      f"first screen's {height} ({100 * shown / height:.0f}%, target: over 50%)")
                                check(shown > height / 2, f"{view} at 1280x800: {shown} px of {height}")
                            driver.save_screenshot(str(self.shots / f"bench-{view}-{scheme}-{width}.png"))
                            if axe is not None:
                                result = axe_clean(driver, axe, f"{view} {scheme} {width} px")
                                findings.append(f"{view} {scheme} {width} px: "
                                                f"{len(result['violations'])} violations, "
                                                f"{len(result['incomplete'])} to review")
                        ratio = driver.execute_script(CONTRAST_SCRIPT, "length")
                        if width == 360:
                            print(f"     {scheme}: the empty length's grey has a contrast of "
                                  f"{ratio:.2f}:1 (target: 4.5:1)")
                        check(ratio >= 4.5, f"{scheme}: the placeholder's contrast {ratio:.2f}")
                clear = driver.execute_script(OUTLINE_SCRIPT)
                check(clear >= 0, f"at {width} px the focus outline covers {-clear} px of the gutter")
        for line in findings:
            print(f"     axe-core {line}")

    def screens(self, axe):
        """At 360 and 1280 px, light and dark: a data row's directive in
        view, where a code row's is; every row state's colours, the gutter's
        too, at 4.5:1; rows chosen with aria-selected; the keys in a dialog
        on screen; the map focused, moved by the keys, showing where the
        view is, and a click on it a step that Back takes back. axe-core in
        each state."""
        driver = self.page.driver
        self.with_analysis()
        worst = {}
        for width, height in SCREEN_SIZES:
            with screen_size(driver, width, height):
                for scheme in ("light", "dark"):
                    with color_scheme(driver, scheme):
                        self.screen(axe, f"{width} px {scheme}", worst)
        for where, (ratio, what) in worst.items():
            print(f"     {where}: the lowest contrast on a row is {ratio:.2f}:1, {what} (target: 4.5:1)")

    def screen(self, axe, where, worst):
        driver = self.page.driver
        self.open(BLINKER, "traced")
        go_to_line(driver, 0xB8, f"{where}: ")
        starts = driver.execute_script(DIRECTIVE_SCRIPT, [0xB0, 0xB8, 0x87])
        frame = driver.execute_script("return document.getElementById('scroller').getBoundingClientRect().right")
        check(all(right <= frame for _, right in starts), f"{where}: the directives end at {starts}, "
              f"past the listing's {frame}")
        check(len({round(left) for left, _ in starts}) == 1,
              f"{where}: the data rows' directives and the code row's start at {starts}")
        # Every row state, with each colour that its row shows.
        ratios = driver.execute_script(ROW_CONTRAST_SCRIPT)
        low = min(ratios, key=lambda item: item[0])
        worst[where] = low
        check(low[0] >= 4.5, f"{where}: contrast {low[0]:.2f}:1 for {low[1]}")
        # Two rows chosen: aria-selected on them and no other.
        focus_current(driver)
        press(driver, [SHIFT_DOWN])
        chosen = driver.execute_script("""
            return [...document.querySelectorAll('#listing .line')].filter((row) =>
              row.getAttribute('aria-selected') === 'true').map((row) => Number(row.dataset.at));""")
        unmarked = driver.execute_script(
            "return document.querySelectorAll('#listing .line:not([aria-selected])').length")
        check(chosen == [0xB8, 0xC0] and unmarked == 0, f"{where}: aria-selected on {chosen}, {unmarked} unmarked")
        self.screen_axe(axe, f"{where}, rows chosen", f"chosen-{where}")
        press(driver, [Keys.ESCAPE])
        # ? shows the keys, on screen, and Esc goes back to the row.
        show_keys(driver, f"{where}: ")
        self.screen_axe(axe, f"{where}, the keys", f"keys-{where}")
        close_keys(driver, f"{where}: ")
        # The map: a Tab stop; where the view is; the keys move it.
        driver.execute_script("document.getElementById('map').focus()")
        check(focused_id(driver) == "map", f"{where}: the map takes no focus")
        shown = lambda: driver.execute_script(MAP_HERE_SCRIPT)
        wait_for(driver, lambda d: shown()["from"] <= 0xB8 < shown()["to"], f"{where}: the map shows {shown()}")
        line, before, _ = current_row(driver)
        press(driver, [Keys.ARROW_RIGHT])
        wait_for(driver, lambda d: current_row(d)[0] == line + 1, f"{where}: Right on the map from ${before:04X} "
                 f"goes to {current_row(driver)}")
        after = current_row(driver)[1]
        wait_for(driver, lambda d: shown()["text"].startswith(f"${after:04X},"), f"{where}: the map says {shown()}")
        press(driver, [Keys.HOME])
        wait_for(driver, lambda d: current_row(d)[1] == 0 and shown()["from"] == 0,
                 f"{where}: Home on the map: {current_row(driver)}, {shown()}")
        check(focused_id(driver) == "map", f"{where}: the map lost the focus")
        self.screen_axe(axe, f"{where}, the map focused", f"map-{where}")
        # A click on the map, three quarters along: Back comes back to $0000.
        map_box = driver.find_element(By.ID, "map")
        ActionChains(driver).move_to_element_with_offset(map_box, map_box.size["width"] // 4, 0).click().perform()
        wait_for(driver, lambda d: current_row(d)[1] is not None and current_row(d)[1] >= 0x90,
                 f"{where}: a click on the map goes to {current_row(driver)}")
        # Back stays on the page, at the line the click left: a step of its own.
        driver.back()
        wait_for(driver, lambda d: d.execute_script("return document.getElementById('listing') !== null")
                 and current_row(d)[1] == 0, f"{where}: Back after the map: {current_row(driver)}")

    def screen_axe(self, axe, where, shot):
        driver = self.page.driver
        driver.save_screenshot(str(self.shots / f"screen-{shot.replace(' ', '-')}.png"))
        if axe is None:
            return
        # The rows drawn but scrolled out of the listing's box, whose colours
        # axe-core cannot see; the script above measures every row's.
        hidden = driver.execute_script("""
            const frame = document.getElementById('scroller').getBoundingClientRect();
            return [...document.querySelectorAll('#listing .line')].filter((row) => {
              const box = row.getBoundingClientRect();
              return box.top < frame.top || box.bottom > frame.bottom;
            }).map((row) => `#listing .line[data-line="${row.dataset.line}"]`);""")
        axe_clean(driver, axe, where, hidden)

    def large_maps(self):
        """The map of 1 MiB and of 16 MiB of zeros: the walk from the reset
        vector runs through nop to the end of its 2 KiB bank and round, so
        the first 2 KiB are code and the rest data, as the map and its label
        must show."""
        page = self.page
        driver = page.driver
        self.with_analysis()
        for size, code_rows in ((MIB, {0: 16, 1: 16, 2: 0}), (16 * MIB, {0: 2, 1: 0})):
            zeros = self.folder / f"map-{size}.bin"
            with open(zeros, "wb") as out:
                out.truncate(size)
            page.load("#traced")
            page.pick(zeros, 120)
            label, columns = driver.execute_script(MAP_SCRIPT, list(code_rows))
            what = f"the map of {size // MIB} MiB of zeros"
            check(label.startswith("Map of the image: 0% code, 100% data"), f"{what}: {label!r}")
            for (column, rows), got in zip(code_rows.items(), columns):
                check(got == rows, f"{what}: column {column} has {got} "
                      f"rows of code, expected {rows} of 16")


    # ---- The work on a file: edited in place, kept, and in control files.

    def editing(self, downloads, axe):
        """The round trip of the work on blinker.bin: an entry, text, words,
        bytes chosen with the mouse, a name the core refuses and one it
        takes, a comment at the end and a line above, each traced again at
        the same line; Undo; the control file downloaded; the page loaded
        again and the file picked again, with everything back; the
        annotated listing read back to the ROM's bytes by the tests'
        reader; Forget. axe-core with rows chosen, the field open with the
        core's message, and the keys shown, light and dark."""
        page = self.page
        driver = page.driver
        self.traced_blinker(clear_work=True)
        try:
            for how, at, keys, text, want in EDITS:
                go_to_line(driver, at)
                # The current line once the keys or clicks have moved it.
                place = keys[0] if how == "mouse" else at
                if SHIFT_DOWN in keys:
                    place = driver.execute_script(
                        "return Number(document.querySelector(`#listing .line[data-line='${arguments[0]}']`)"
                        ".dataset.at)", current_row(driver)[0] + 1)
                if how == "keys":
                    press(driver, keys)
                else:
                    mouse_choice(driver, at, keys)
                if text is not None:
                    answer(driver, text, f"{keys}")
                if isinstance(want, str) and want.startswith("!"):
                    wait_for(driver, lambda d: edit_message(d) == want[1:],
                             f"{keys} {text!r}: the field says {edit_message(driver)!r}, not {want[1:]!r}")
                    press(driver, [Keys.ESCAPE])
                    continue
                wait_rows(driver, want, f"{keys} {text!r} at ${at:04X}, expected {want}: rows", at, 10)
                page.settle()
                # The place is kept: the line that holds it, current, on
                # screen, focused (a row of text may now hold the next too).
                wait_for(driver, lambda d: current_holds(d, place) and focused_row(d) is not None
                         and row_on_screen(d, current_row(d)[0]),
                         f"{keys} at ${at:04X}: the current row is {current_row(driver)}, not ${place:04X}")
            if axe is not None:
                self.editing_axe(axe)
            # Undo goes back through every change to none, and Redo, from
            # Shift+u and Ctrl+Shift+z, as far forward again.
            changes = sum(isinstance(want, dict) for *_, want in EDITS)
            for step in range(changes):
                check(work_buttons(driver) == (True, step > 0), f"before Undo {step + 1}: {work_buttons(driver)}")
                focus_current(driver)
                press(driver, ["u"])
                page.settle()
            check(work_buttons(driver) == (False, True), f"Undo after every change: {work_buttons(driver)}")
            wait_for(driver, lambda d: holds_rows(d, UNEDITED)
                     and not holds_rows(d, {0xCC: ".dw"}), f"Undo to none: {rows_near(driver, 0x43)}")
            for step in range(changes):
                check(work_buttons(driver) == (step > 0, True), f"before Redo {step + 1}: {work_buttons(driver)}")
                focus_current(driver)
                press(driver, [(Keys.SHIFT, "U") if step % 2 == 0 else (Keys.CONTROL, Keys.SHIFT, "z")])
                page.settle()
            check(work_buttons(driver) == (True, False), f"Redo after every change: {work_buttons(driver)}")
            wait_rows(driver, EDITED, "Redo to the end")
            # Undo takes the last change back, and u again would go on.
            press(driver, ["u"])
            wait_for(driver, lambda d: not holds_rows(d, {0x43: f"; {END_COMMENT}"}), "Undo left the comment")
            press(driver, [";"])
            edit_field(driver, "; after Undo").send_keys(END_COMMENT, Keys.ENTER)
            wait_rows(driver, EDITED, "the work again")
            page.settle()
            said = text_of(driver, "work-status")
            check(said == "1 entry point, 3 data ranges, 1 name, 2 comments, kept in this browser for "
                  "this file.", f"#work-status {said!r}")
            written = self.download_control(downloads, 100)
            for line in WRITTEN_CONTROL:
                check(any(have == line or line.endswith("-") and have.startswith(line)
                          for have in written.split("\n")), f"blinker.ctl lacks {line!r}: {written!r}")
            listing = self.annotated(downloads)
            read = subprocess.run([str(REASSEMBLE), str(listing)], capture_output=True)
            check(read.returncode == 0, f"the tests' reader: {read.stderr.decode()!r}")
            check(read.stdout == BLINKER.read_bytes(),
                  f"the annotated listing reads back to {len(read.stdout)} bytes, not blinker.bin's")
            check("scan_keys:" in listing.read_text(encoding="utf-8"), "the annotated listing has no scan_keys")
            # Loaded again, and the same file picked: the work is back.
            self.open(BLINKER, "traced")
            wait_rows(driver, EDITED, "after a reload")
            self.forget(downloads, axe, written)
            # The control file downloaded brings it back, in the traced view.
            page.choose("view", "plain")
            page.read_control(downloads / "blinker.ctl")
            wait_for(driver, lambda d: holds_rows(d, EDITED) and page.view()["hash"].startswith("#traced"),
                     f"the control file read: {rows_near(driver, 0x43)}")
            page.settle()
            # A line the core reads with a warning: read, and the warning
            # listed with its line and the core's text.
            faulty = self.folder / "faulty.ctl"
            faulty.write_text("l 0043 scan_keys\nq 0010\n")
            page.read_control(faulty)
            warned = lambda: text_of(driver, "control-warning-list")
            wait_for(driver, lambda d: warned()
                     == "faulty.ctl, line 2: no directive has that letter: the line is passed over",
                     f"a control file with a warning: {warned()!r}")
            # ? shows the keys in a dialog on screen; Esc goes back to the row.
            focus_current(driver)
            show_keys(driver)
            close_keys(driver)
        finally:
            clear_kept_work(driver)

    def control_warnings(self, downloads, axe):
        """A control file as people write it: every warning of its lines and
        of the analysis beside the control field, each with its line, a
        click showing that line; axe-core clean with them shown. Then the
        round trip: edits, the control file downloaded (the user's m, i, s
        and x lines kept, given and found apart), Forget confirmed, the
        file picked again and the control read, one more edit: the
        annotated listing is the one of the same edits without the round
        trip."""
        page = self.page
        driver = page.driver
        self.traced_blinker(clear_work=True)
        loose = self.folder / "loose.ctl"
        loose.write_text("; blinker, by hand\n# 0043: scans the keys\nLabel 0x43 scan\nq 0010 what\n"
                         "m 1 0123\ni 0100-01FF\ns 28 KEYS\nx 0045 PORT\n")
        said = lambda: driver.execute_script(
            "return [...document.querySelectorAll('#control-warning-list button')].map((b) => b.textContent)")
        try:
            page.settle()
            page.read_control(loose)
            want = ["loose.ctl, line 2: an address runs into other characters",
                    "loose.ctl, line 4: no directive has that letter: the line is passed over",
                    "the work's control file, line 1: ",
                    "the work's control file, line 2: "]
            wait_for(driver, lambda d: len(said()) == len(want), f"the warnings: {said()}", 10)
            page.settle()
            for have, wanted in zip(said(), want):
                check(have.startswith(wanted), f"a warning says {have!r}, not {wanted!r}…")
            buttons = driver.find_elements(By.CSS_SELECTOR, "#control-warning-list button")
            for button, line in ((buttons[0], "Line 2 of loose.ctl: # 0043: scans the keys"),
                                 (buttons[1], "Line 4 of loose.ctl: q 0010 what"),
                                 (buttons[2], "Line 1 of the work's control file: i 0100-01FF"),
                                 (buttons[3], "Line 2 of the work's control file: m 1 0123")):
                button.click()
                shown = text_of(driver, "control-line")
                check(shown == line, f"the warning's line: {shown!r}, not {line!r}")
                check(button.get_attribute("aria-current") == "true", "the warning chosen is not current")
            wait_rows(driver, {("comment", 0x43): "; : scans the keys", 0x43: "scan:"}, "the control read")
            if axe is not None:
                self.axe_in_schemes(axe, "the control's warnings", "control-warnings")
            edits = [(0x09, "c", None, {0x09: "L0009:  nop"}),
                     (0x43, "n", "scan_keys", {0x43: "scan_keys: mov  r3,#$4"}),
                     (0x43, ";", "four rows", {0x43: "; four rows"})]
            more = (0x09, "#", "the second entry", {("comment", 0x09): "; the second entry"})
            for edit in edits:
                self.edit(*edit)
            written = self.download_control(downloads, 100).split("\n")
            for line in ("m 1 0123", "i 0100-01FF", "s 0028 KEYS", "x 0045 PORT", "c 0009",
                         "l 0043 scan_keys", "! 0043 four rows", "# 0043 : scans the keys"):
                check(line in written[:written.index("; found by quolvert, not given")],
                      f"the control file's own lines lack {line!r}: {written}")
            check("; end of what quolvert found" in written, f"the found part has no end: {written}")
            # Forget, confirmed; picked again; the control read; one more.
            forget_all(driver)
            wait_rows(driver, UNEDITED, "after Forget")
            page.settle()
            self.open(BLINKER, "traced")
            page.settle()
            page.read_control(downloads / "blinker.ctl")
            wait_rows(driver, {0x43: "scan_keys: mov  r3,#$4       ; four rows"}, "the control downloaded, read")
            page.settle()
            self.edit(*more)
            tripped = self.annotated(downloads).read_text(encoding="utf-8")
            # The same edits on the control as written by hand.
            forget_all(driver)
            page.settle()
            page.read_control(loose)
            wait_rows(driver, {0x43: "scan:"}, "loose.ctl again")
            page.settle()
            for edit in [*edits, more]:
                self.edit(*edit)
            direct = self.annotated(downloads).read_text(encoding="utf-8")
            check_same("the annotated listing after the round trip", direct, tripped)
        finally:
            clear_kept_work(driver)

    def value_names(self, downloads):
        """Names of values on blinker.bin: v names $003A's #$F, and every
        #$F shows the name; Shift+v names one line's operand only, over the
        value's name there, and an empty one takes it back; v on a line with
        no immediate says so; the field starts with the name given; Undo and
        Redo; the control file downloaded holds the s and x lines."""
        page = self.page
        driver = page.driver
        self.traced_blinker(clear_work=True)
        shift_v = (Keys.SHIFT, "V")
        nibbles = {at: "anl  a,#low_nibble" for at in (0x3A, 0x4B, 0x57, 0x5C)}
        given = self.folder / "nibble.ctl"
        given.write_text("s 0F nibble\n")
        try:
            # A value named in a control file read: v starts with its name,
            # and the name typed takes its place.
            page.read_control(given)
            wait_rows(driver, {0x3A: "anl  a,#nibble"}, "nibble.ctl", 0x3A)
            page.settle()
            opened = field_opened(driver, 0x3A, "v")
            check(opened == "nibble", f"v's field: {opened!r}")
            press(driver, [Keys.ESCAPE])
            self.edit(0x3A, "v", "low_nibble", nibbles)
            check(holds_rows(driver, {0x65: "orl  p1,#$80"}), f"v named $80 too: {rows_near(driver, 0x65)}")
            self.edit(0x65, shift_v, "led_on", {**nibbles, 0x65: "orl  p1,#led_on"})
            # An operand's name wins over the value's on its line alone, and
            # an empty one gives the value's name back.
            self.edit(0x4B, shift_v, "digit_mask", {**nibbles, 0x4B: "anl  a,#digit_mask"})
            check(holds_rows(driver, {0x3A: "#low_nibble", 0x57: "#low_nibble"}),
                  f"an operand's name went further: {rows_near(driver, 0x4B)}")
            self.edit(0x4B, shift_v, "", nibbles)
            # The field starts with the name that the value has.
            opened = field_opened(driver, 0x57, "v")
            check(opened == "low_nibble", f"v's field: {opened!r}")
            press(driver, [Keys.ESCAPE])
            # A call has no immediate: the field says so, and Enter takes
            # nothing.
            go_to_line(driver, 0x29)
            press(driver, ["v"])
            wait_for(driver, lambda d: edit_message(d) == "This line has no immediate operand to name.",
                     f"v on a call: the field says {edit_message(driver)!r}")
            driver.find_element(By.ID, "edit-text").send_keys("call_name", Keys.ENTER)
            wait_for(driver, lambda d: edit_message(d) == "This line has no immediate operand to name.",
                     f"Enter on a call: the field says {edit_message(driver)!r}")
            press(driver, [Keys.ESCAPE])
            # Undo takes the empty name back, then the operand's; Redo gives
            # them again.
            for keys, want in (("u", {0x4B: "#digit_mask"}), ("u", {0x4B: "#low_nibble", 0x65: "#led_on"}),
                               ("u", {0x65: "#$80", 0x3A: "#low_nibble"}), ("U", {0x65: "#led_on"}),
                               ("U", {0x4B: "#digit_mask"}), ("U", {0x4B: "#low_nibble", 0x65: "#led_on"})):
                focus_current(driver)
                press(driver, [(Keys.SHIFT, "U")] if keys == "U" else [keys])
                wait_rows(driver, want, keys, 0x4B)
                page.settle()
            check(work_buttons(driver) == (True, False), f"Undo and Redo: {work_buttons(driver)}")
            written = self.download_control(downloads, 20).split("\n")
            for line in ("s 000F low_nibble", "x 0065 led_on"):
                check(line in written, f"blinker.ctl lacks {line!r}: {written!r}")
            check(not any(line.startswith("x 004B") or line.endswith(" nibble") for line in written),
                  f"a name taken back stayed: {written!r}")
            # Forget on a line takes its operand's name with the rest.
            self.edit(0x65, "x", None, {0x65: "orl  p1,#$80", 0x3A: "#low_nibble"})
            said = text_of(driver, "work-status")
            check(said == "1 value name, kept in this browser for this file.", f"#work-status {said!r}")
        finally:
            clear_kept_work(driver)

    def edit(self, at, key, text, want):
        """One edit at at's row by its key, with the text typed where it
        asks one, and the rows it makes."""
        driver = self.page.driver
        go_to_line(driver, at)
        type_edit(driver, [key], text)
        wait_rows(driver, want, f"{key} {text!r}", at, 10)
        self.page.settle()

    def annotated(self, downloads):
        """The annotated listing as Download saves it, once it is written."""
        saved = self.download(downloads, "download", "blinker.asm", 3000)
        time.sleep(0.2)
        return saved

    def download_control(self, downloads, size):
        """The control file that Download control saves, its text."""
        return self.download(downloads, "download-control", "blinker.ctl", size).read_text(encoding="utf-8")

    def forget(self, downloads, axe, written):
        """Forget asks, saying what goes, and offers the control file first;
        the copy in the browser stays until the user says to forget, and
        Undo brings it all back, Redo forgets again."""
        driver = self.page.driver
        stored = lambda: driver.execute_script("return localStorage.length")
        dialog_text = lambda: text_of(driver, "forget-what")
        driver.find_element(By.ID, "forget").click()
        wait_for(driver, lambda d: is_open(d, "forget-dialog"), "Forget asks nothing")
        check(dialog_text() == "This drops 1 entry point, 3 data ranges, 1 name, 2 comments given for "
              "blinker.bin, and the copy kept in this browser. Undo brings it back while this page is open; "
              "to keep it for good, download the control file first.", f"Forget says {dialog_text()!r}")
        box = in_view(driver, "forget-dialog")
        check(box is True, f"Forget's question is not on screen: {box}")
        check(stored() == 1, f"{stored()} works kept while Forget asks")
        if axe is not None:
            self.axe_in_schemes(axe, "on Forget's question", "forget")
        again = self.download(downloads, "forget-download", "blinker.ctl", 100).read_text(encoding="utf-8")
        check(again == written, f"the control file from Forget's question: {again!r}, not {written!r}")
        # Keep it: nothing goes.
        driver.find_element(By.CSS_SELECTOR, "#forget-dialog button.close").click()
        check(not is_open(driver, "forget-dialog"), "Keep it leaves the question open")
        check(stored() == 1 and holds_rows(driver, EDITED), f"Keep it: {stored()} kept, {rows_near(driver, 0x43)}")
        # Forget it: the trace's own labels again, and nothing kept.
        forget_all(driver)
        wait_rows(driver, UNEDITED, "after Forget")
        self.page.settle()
        check(stored() == 0, f"{stored()} works kept after Forget")
        check(driver.find_element(By.ID, "forget").get_attribute("disabled") is not None,
              "Forget is there to press with nothing to forget")
        # Undo brings the work back, and keeps it again; Redo forgets again.
        focus_current(driver)
        press(driver, ["u"])
        wait_rows(driver, EDITED, "Undo after Forget")
        self.page.settle()
        check(stored() == 1, f"{stored()} works kept after Undo")
        driver.find_element(By.ID, "redo").click()
        wait_rows(driver, UNEDITED, "Redo of Forget")
        self.page.settle()
        check(stored() == 0, f"{stored()} works kept after Redo of Forget")

    def editing_axe(self, axe):
        """axe-core on the bench as it edits: two rows chosen, the field open
        with the core's message beside it, the keys open; light and dark."""
        driver = self.page.driver
        # At the top of the listing, where no row drawn is scrolled out
        # above the screen, which axe-core cannot see the colours of.
        go_to_line(driver, 3)
        type_edit(driver, [SHIFT_DOWN, "n"], "two words")
        wait_for(driver, lambda d: edit_message(d) != "", "the name 'two words' is not refused")
        # The rows under the field, whose colours it hides by design.
        covered = lambda: driver.execute_script("""
            const box = document.getElementById('editor').getBoundingClientRect();
            return [...document.querySelectorAll('#listing .line')].filter((row) => {
              const r = row.getBoundingClientRect();
              return r.bottom > box.top && r.top < box.bottom;
            }).map((row) => `#listing .line[data-line="${row.dataset.line}"]`);""")
        try:
            self.axe_in_schemes(axe, "while editing", "editing", covered)
            # The keys, open over the page.
            driver.find_element(By.ID, "show-keys").click()
            self.axe_in_schemes(axe, "on the keys", "keys")
        finally:
            driver.execute_script("document.getElementById('keys').close()")
        driver.find_element(By.ID, "edit-text").send_keys(Keys.ESCAPE)
        press(driver, [Keys.ESCAPE])
        go_to_line(driver, 0x43, "back to $0043: ")

    def intel_hex(self):
        """A file named .hex or .ihx, picked or dropped, is read as Intel
        HEX: its bytes from its lowest address, which is the origin, listed
        as the same bytes are at that origin; a faulty record gives its line
        and the core's text."""
        page = self.page
        driver = page.driver
        page.load()
        data = BLINKER.read_bytes()
        page.pick(BLINKER)
        page.type("origin", "$0400")
        want = [row[2:4] for row in page.view()["rows"]]
        page.type("origin", "")
        path = self.folder / "blinker.hex"
        path.write_text(intel_hex(data, 0x0400))
        page.pick(path)
        view = page.view()
        check(view["origin"] == "$0400", f"the origin from the HEX {view['origin']!r}")
        check([row[2:4] for row in view["rows"]] == want,
              f"the HEX's rows {view['rows'][:2]}, not blinker.bin's at $0400 {want[:2]}")
        check(view["rows"][0][2] == "0400  04 10", f"the first row's gutter {view['rows'][0][2]!r}")
        # Dropped, with a gap that reads as $FF.
        gapped = intel_hex(b"\x27", 0x0010) + intel_hex(b"\x83", 0x0012)
        gapped = gapped.replace(":00000001FF\n", "", 1)
        drop_file(driver, gapped.encode(), "gapped.ihx")
        wait_for(driver, lambda d: page.view()["origin"] == "$0010" and len(page.view()["rows"]) == 3,
                 f"the dropped HEX: {page.view()['origin']!r}, {page.view()['rows']}")
        page.settle()
        gutters = [row[2] for row in page.view()["rows"]]
        check(gutters == ["0010  27", "0011  FF", "0012  83"], f"the dropped HEX's gutters {gutters}")
        bad = self.folder / "bad.hex"
        record = intel_hex(b"\x27", 0x0010).split("\n")[0]
        bad.write_text(f"{record}\n{record[:-2]}00\n:00000001FF\n")
        page.pick(bad)
        error = page.view()["error"]
        check(error == "bad.hex, line 2: a HEX record's checksum does not match its bytes\n",
              f"a faulty HEX: {error!r}")

    def data_rows(self):
        """The traced view's data rows, with their bytes, up to 8, and those
        bytes as text in the gutter, the text at one column on every row;
        rows of bytes or words on 8-byte boundaries, rows of text each a
        string up to its terminating 0, the end of its run or the width of
        a row. On blinker.bin, and on a ROM whose control file makes its
        messages text."""
        page = self.page
        driver = page.driver
        self.traced_blinker(clear_work=True)
        self.check_data_rows("blinker.bin", BLINKER.read_bytes(), 5)
        # Reset to a loop at $0008, the interrupts' retr, and two messages
        # after it: a short one, and one whose row reaches the width limit
        # (22 bytes, two of them quotes) before its 0; then a table.
        messages = (bytes.fromhex("0408 00 93 000000 93 0408") + b"Press a key\0"
                    + b'Blinker firmware "B2" (c) 1987\0' + bytes.fromhex("8182848890A0C0FF7F3F1F0F"))
        rom = self.folder / "messages.bin"
        rom.write_bytes(messages)
        control = self.folder / "messages.ctl"
        control.write_text(f"t 000a-{messages.index(0x81, 10) - 1:04x}\n")
        page.pick(rom)
        page.read_control(control)
        wait_for(driver, lambda d: any(at == 0x16 and '"Blinker' in text for _, at, _, text, _ in page.view()["rows"]),
                 f"messages.ctl read: {[row[1:4] for row in page.view()['rows']]}")
        page.settle()
        texts = self.check_data_rows("messages.bin", messages, 3)
        check(texts == [(0x0A, 12), (0x16, 22), (0x2C, 9)], f"messages.bin's rows of text {texts}")
        try:
            for width, height in SCREEN_SIZES:
                with screen_size(driver, width, height):
                    go_to_line(driver, 0x16)
                    driver.execute_script("document.getElementById('scroller').scrollIntoView()")
                    for scheme in ("light", "dark"):
                        with color_scheme(driver, scheme):
                            driver.save_screenshot(str(self.shots / f"data-rows-{width}-{scheme}.png"))
        finally:
            clear_kept_work(driver)

    def check_data_rows(self, name, data, least):
        """The data rows drawn of data, checked; the rows of text, as
        (position, size)."""
        driver = self.page.driver
        rows = driver.execute_script("""
            return [...document.querySelectorAll('#listing .line')].map((row) => [
              Number(row.dataset.at), Number(row.dataset.size), row.classList.contains('data'),
              Number(row.dataset.format ?? -1), row.dataset.gutter, row.textContent.replace(/\\n$/, '')]);""")
        data_rows = [row for row in rows if row[2]]
        check(len(data_rows) >= least, f"{name}: {len(data_rows)} data rows")
        texts = []
        for index, (at, size, is_data, format, gutter, text) in enumerate(rows):
            if not is_data:
                continue
            where = f"{name}: the data row at ${at:04X} of {size} bytes"
            directive = text.split(" ; ")[0]
            listed = directive.count("$") if ".db" in directive else 2 * directive.count("$")
            check(listed == size, f"{where} lists {listed}: {text!r}")
            shown = data[at:at + min(size, 8)]
            want = (f"{at:04X}  " + " ".join(f"{b:02X}" for b in shown).ljust(23) + "  "
                    + "".join(chr(b) if 0x20 <= b < 0x7F else "." for b in shown) + ("…" if size > 8 else ""))
            check(gutter == want, f"{where}: gutter {gutter!r}, expected {want!r}")
            if format != QUOLVERT_FORMAT_TEXT:
                check(at // 8 == (at + size - 1) // 8 and (size < 8 or at % 8 == 0),
                      f"{where} is off the 8-byte boundaries")
                continue
            texts.append((at, size))
            run = data[at:at + size]
            check(text.endswith(" ; " + quoted(run)), f"{where} does not end in its text: {text!r}")
            check(0 not in run[:-1], f"{where} runs on past its 0")
            # Its bytes as "$XX," and their text within the width, fewer
            # characters where it has a label or notes; it ends at its 0,
            # where the next row is not the run's, or where the next byte
            # would not fit.
            noted = not text.startswith(" ") or text != f"{directive} ; {quoted(run)}"
            room = 72 if noted else 112
            check(text_width(run) <= room, f"{where} is {text_width(run)} characters wide, over {room}")
            following = rows[index + 1] if index + 1 < len(rows) else None
            run_goes_on = (following is not None and following[0] == at + size and following[3] == format
                           and following[5].startswith(" ") and following[5].count(" ; ") == 1)
            check(run[-1] == 0 or not run_goes_on or text_width(data[at:at + size + 1]) > room,
                  f"{where} ends before its 0, its run's end and its width: {text!r}")
        # The text at one column: 31 characters in, past a full row's bytes.
        starts = {len(gutter) - min(size, 8) - (size > 8) for _, size, _, _, gutter, _ in data_rows}
        check(starts == {31}, f"{name}: the data rows' text starts at columns {starts}")
        return texts


# The edits of the round trip on blinker.bin: how (keys on the current line,
# or the mouse from it to another line and a button), the line's address,
# the keys or the other line and the button's action, the text typed in the
# field (None for none), and what the rows must then hold, by address (a
# comment row as ("comment", address)), or "!" and the field's message.
SHIFT_DOWN = (Keys.SHIFT, Keys.ARROW_DOWN)
# A comment with more than ASCII in it, which the rows hold as UTF-8.
END_COMMENT = "four rows → A"
EDITS = [
    ("keys", 0x09, ["c"], None, {0x09: "L0009:  nop"}),
    ("keys", 0xB8, [SHIFT_DOWN, "t"], None,
     {0xB8: '        .db $49,$41,$D3,$55,$D0,$5A,$51,$98,$F0,$9A,$0F,$88,$0F,$8A,$10,$6B'
            ' ; "IA\\xD3U\\xD0ZQ\\x98\\xF0\\x9A\\x0F\\x88\\x0F\\x8A\\x10k"',
      0xC8: '        .db $60,$7C,$71,$2D  ; "`|q-"'}),
    ("mouse", 0xA8, (0xB0, "words"), None,
     {0xA8: ".dw $B595,$B6B6,$B676,$B6F6", 0xB0: ".dw $B686,$B636,$B646,$0143"}),
    ("keys", 0xCC, ["w"], None, {0xCC: ".dw $E5F1,$2904"}),
    ("keys", 0x43, ["n"], "two words",
     "!Words follow the directive's last field: they are passed over."),
    ("keys", 0x43, ["n"], "scan_keys", {0x43: "scan_keys: mov  r3,#$4", 0x29: "call scan_keys"}),
    ("keys", 0x43, ["#"], "Scan the keypad", {("comment", 0x43): "; Scan the keypad"}),
    ("keys", 0x43, [";"], END_COMMENT, {0x43: f"scan_keys: mov  r3,#$4       ; {END_COMMENT}"}),
]
# All of it at once, as it must come back.
EDITED = {key: value for *_, want in EDITS if isinstance(want, dict) for key, value in want.items()}
# None of it: the trace's own label.
UNEDITED = {0x43: "L0043:  mov  r3,#$4"}
# Lines that the control file written from it holds, or starts of them
# (ending in "-"): the text runs to the end of the line after $00B8's.
WRITTEN_CONTROL = ["c 0009", "t 00B8-", "w 00A8-00B7", "w 00CC-00CF", "l 0043 scan_keys",
                   "# 0043 Scan the keypad", f"! 0043 {END_COMMENT}"]


def press(driver, keys):
    """Types keys on the focused element; a tuple is modifiers held, then
    the key pressed with them."""
    actions = ActionChains(driver)
    for key in keys:
        if isinstance(key, tuple):
            *held, pressed = key
            for modifier in held:
                actions.key_down(modifier)
            actions.send_keys(pressed)
            for modifier in reversed(held):
                actions.key_up(modifier)
        else:
            actions.send_keys(key)
    actions.perform()


def type_edit(driver, keys, text):
    """Types an edit's keys on the focused row, and the text, where one is
    given, into the field that they open."""
    press(driver, keys)
    if text is not None:
        answer(driver, text, f"{keys}")


def field_opened(driver, at, key):
    """What the edit field holds as key on at's line opens it."""
    go_to_line(driver, at)
    press(driver, [key])
    return edit_field(driver, key).get_attribute("value")


def forget_all(driver):
    """Forget, and Forget it to its question."""
    driver.find_element(By.ID, "forget").click()
    driver.find_element(By.ID, "forget-confirm").click()


def show_keys(driver, where=""):
    """? on the focused row: the keys open, in a dialog wholly on screen."""
    press(driver, ["?"])
    check(is_open(driver, "keys"), f"{where}? opens no keys")
    box = in_view(driver, "keys")
    check(box is True, f"{where}the keys are not on screen: {box}")


def close_keys(driver, where=""):
    """Esc on the keys: the focus back on a row."""
    press(driver, [Keys.ESCAPE])
    wait_for(driver, lambda d: focused_row(d) is not None, f"{where}Esc on the keys leaves the focus elsewhere")


def edit_field(driver, what):
    """The edit field, once it is shown."""
    return wait_for(driver, lambda d: d.find_element(By.ID, "edit-text").is_displayed()
                    and d.find_element(By.ID, "edit-text"), f"{what}: no field")


def answer(driver, text, what):
    """Types text into the edit field in place of what it holds, and Enter."""
    field = edit_field(driver, what)
    field.clear()
    field.send_keys(text, Keys.ENTER)


def mouse_choice(driver, at, choice):
    """A click on the line at at, Shift and a click on another, and a click
    on the button of an action."""
    other, action = choice
    row = lambda place: driver.find_element(
        By.CSS_SELECTOR, f"#listing .line:not(.comment)[data-at='{place}']")
    ActionChains(driver).click(row(at)).key_down(Keys.SHIFT).click(row(other)) \
        .key_up(Keys.SHIFT).perform()
    driver.find_element(By.CSS_SELECTOR, f"#work button[data-action='{action}']").click()


def work_buttons(driver):
    """Whether Undo and Redo each have a change to take."""
    return tuple(driver.execute_script(
        "return ['undo', 'redo'].map((id) => !document.getElementById(id).disabled)"))


@contextlib.contextmanager
def color_scheme(driver, scheme):
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
        "features": [{"name": "prefers-color-scheme", "value": scheme}]})
    try:
        yield
    finally:
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})


def in_view(driver, id):
    """True where the element is wholly on screen, else its box."""
    box = driver.execute_script("""
        const r = document.getElementById(arguments[0]).getBoundingClientRect();
        return [r.left, r.top, r.right, r.bottom, innerWidth, innerHeight];""", id)
    left, top, right, bottom, width, height = box
    return True if left >= 0 and top >= 0 and right <= width and bottom <= height and bottom > top else box


# The screens that the layout is checked at: a phone's and a laptop's.
SCREEN_SIZES = ((360, 740), (1280, 800))


@contextlib.contextmanager
def screen_size(driver, width, height):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
    try:
        yield
    finally:
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def clear_kept_work(driver):
    """Drops every work that the page keeps in this browser."""
    driver.execute_script("localStorage.clear()")


def focus_current(driver):
    driver.execute_script("document.querySelector('#listing .line[tabindex=\"0\"]').focus()")


def end_of_listing(driver, last, message, seconds=5):
    """End from the current row: the focused row, once it is the line last."""
    focus_current(driver)
    press(driver, [Keys.END])
    return wait_for(driver, lambda d: focused_row(d) and focused_row(d)[0] == last and focused_row(d),
                    message, seconds)


def drop_file(driver, data, name):
    """A file of those bytes dropped on the page's footer."""
    driver.execute_script("""
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(arguments[0])], arguments[1]));
        document.querySelector('footer').dispatchEvent(new DragEvent('drop',
            { dataTransfer: transfer, bubbles: true, cancelable: true }));
        """, list(data), name)


def grant_clipboard(driver, origin):
    """Lets the page (origin None for every origin, as for a file) use the
    clipboard."""
    grant = {"permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]}
    if origin is not None:
        grant["origin"] = origin
    driver.execute_cdp_cmd("Browser.grantPermissions", grant)


def clipboard_text(driver):
    return driver.execute_async_script(
        "navigator.clipboard.readText().then(arguments[0], (e) => arguments[0]('error: ' + e))")


def axe_clean(driver, axe, where, exclude=()):
    """axe-core's findings on the page, checked: no violation, and nothing
    to review."""
    result = run_axe(driver, axe, exclude)
    check(not result["violations"] and not result["incomplete"], f"axe-core, {where}: {result}")
    return result


def focused_id(driver):
    return driver.execute_script("return document.activeElement.id")


def page_width(driver):
    """How wide the page is, sideways scrolling and all."""
    return driver.execute_script("return document.documentElement.scrollWidth")


def edit_message(driver):
    return text_of(driver, "edit-message")


# The texts of the rows drawn, by position: the code or data row's, and
# comment rows' as ["comment", position].
ROW_TEXTS_SCRIPT = """
const texts = {};
for (const row of document.querySelectorAll('#listing .line')) {
  const key = row.classList.contains('comment') ? 'comment ' + row.dataset.at : row.dataset.at;
  if (!row.classList.contains('org') && !(key in texts)) texts[key] = row.textContent.replace(/\\n$/, '');
}
return texts;
"""


def holds_rows(driver, want):
    texts = driver.execute_script(ROW_TEXTS_SCRIPT)
    for key, text in want.items():
        name = f"comment {key[1]}" if isinstance(key, tuple) else str(key)
        if text not in texts.get(name, ""):
            return False
    return True


def rows_near(driver, at):
    texts = driver.execute_script(ROW_TEXTS_SCRIPT)
    return {key: text for key, text in texts.items() if at - 4 <= int(key.split()[-1]) <= at + 12}


def wait_rows(driver, want, what, near=0x43, seconds=5):
    """Waits for the rows to hold want; a failure names the rows near
    position near."""
    wait_for(driver, lambda d: holds_rows(d, want), f"{what}: {rows_near(driver, near)}", seconds)


def intel_hex(data, origin):
    """Intel HEX written the plain way: data records of 16 bytes from origin,
    then the end record."""
    lines = []
    for at in range(0, len(data), 16):
        address = origin + at
        record = bytes([len(data[at:at + 16]), address >> 8, address & 0xFF, 0]) + data[at:at + 16]
        lines.append(":" + record.hex().upper() + f"{-sum(record) & 0xFF:02X}")
    return "\n".join(lines + [":00000001FF"]) + "\n"


def run_axe(driver, source, exclude=()):
    """axe-core's findings on the page, but for the elements that the
    selectors in exclude name."""
    driver.execute_script(source + "\nwindow.axe = axe;")
    result = driver.execute_async_script(CONTRAST_JS + """
        const done = arguments[1];
        const context = arguments[0].length ? { include: [document], exclude: arguments[0].map((s) => [s]) }
          : document;
        // Text on a modal dialog's own opaque background: axe-core stacks
        // each wrapped line over the page beneath, finds the stacks differ
        // and leaves the contrast to review; measured here instead, against
        // the dialog's background.
        const measured = [];
        const onDialog = (node) => {
          if (node.any.every((a) => a.data?.messageKey !== 'elmPartiallyObscuring')) return false;
          const element = document.querySelector(node.target.join(' '));
          const dialog = element?.closest('dialog[open]');
          if (!dialog) return false;
          const ratio = contrast(getComputedStyle(element).color, getComputedStyle(dialog).backgroundColor);
          measured.push([node.target.join(' '), Number(ratio.toFixed(2))]);
          return ratio >= 4.5;
        };
        axe.run(context).then((r) => {
          for (const v of r.incomplete) if (v.id === 'color-contrast') v.nodes = v.nodes.filter((n) => !onDialog(n));
          r.incomplete = r.incomplete.filter((v) => v.nodes.length > 0);
          done({
            violations: r.violations.map((v) => [v.id, v.impact, v.nodes.map((n) => n.target.join(' ')).slice(0, 3)]),
            incomplete: r.incomplete.map((v) => [v.id, v.impact, v.nodes.map((n) => n.target.join(' ')).slice(0, 3)]),
            passes: r.passes.length, measured,
          });
        }, (e) => done({ error: String(e) }));""", list(exclude))
    check("error" not in result, f"axe-core failed: {result.get('error')}")
    return result


# Bytes that each chip reads its own way, and the lines each chip's list
# gives them, from the chips' instruction summaries: the UPI-41's data bus
# buffer, the 8021's port 0, the 8022's A/D converter and reti.
CHIP_BYTES = [0x02, 0x22, 0x86, 0x10, 0x08, 0x90, 0x80, 0x85, 0x93, 0x00]
CHIP_LINES = [
    ("0", ["outl bus,a", ".db   0x22", "jni  $0010", "ins  a,bus", "movx @r0,a", "movx a,@r0",
           "clr  f0", "retr", "nop"]),
    ("1", ["out  dbb,a", "in   a,dbb", "jobf $0010", ".db   0x08", "mov  sts,a", ".db   0x80",
           "clr  f0", "retr", "nop"]),
    ("2", [".db   0x02", ".db   0x22", ".db   0x86", "inc  @r0", "in   a,p0", "outl p0,a",
           ".db   0x80", ".db   0x85", ".db   0x93", "nop"]),
    ("3", [".db   0x02", ".db   0x22", ".db   0x86", "inc  @r0", "in   a,p0", "outl p0,a", "rad",
           "sel  an0", "reti", "nop"]),
]
# At origin $0800, bank 1: jmp and call take bit 11 from their own line's
# address, a conditional jump stays in its page; the gutter, and for each
# line the line its link goes to and the link's title.
ORIGIN_BYTES = [0x04, 0x06, 0x14, 0x08, 0x96, 0x0A, 0x00, 0x00, 0x83, 0x00, 0xE5, 0x04, 0x00]
ORIGIN_TEXT = "".join(line + "\n" for line in [
    "jmp  $0006", "call $0008", "jnz  $080A", "nop", "nop", "ret", "nop", "sel  mb0", "jmp  $0000"])
BANK_1 = ", in this line's bank: the plain view does not follow sel mb"
ORIGIN_ROWS = [
    ("0800  04 06", 3, "Go to $0806" + BANK_1), ("0802  14 08", 5, "Go to $0808" + BANK_1),
    ("0804  96 0A", 7, "Go to $080A"), ("0806  00", None, None), ("0807  00", None, None),
    ("0808  83", None, None), ("0809  00", None, None), ("080A  E5", None, None),
    ("080B  04 00", 0, "Go to $0800" + BANK_1),
]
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


def site_size():
    size = sum(f.stat().st_size for f in SITE.rglob("*") if f.is_file())
    print(f"     site: {size} bytes ({size / 1024:.1f} KiB) in {SITE}")
    check(size <= SITE_LIMIT, f"the site is {size} bytes, over {SITE_LIMIT}")


# Reads the core's enum values in the page as core.js reads them, from the
# module: the modules by the hashed names that the worker imports them by.
ENUMS_SCRIPT = """
const done = arguments[arguments.length - 1];
(async () => {
  const { QUOLVERT, NAMES, loadCore } = await import(arguments[0]);
  const { wasmBytes } = await import(arguments[1]);
  const core = await loadCore(wasmBytes());
  return { values: QUOLVERT, names: NAMES, chips: core.chips };
})().then(done, (failure) => done({ failure: String(failure) }));
"""
# The C API's values, as the header declares them.
HEADER = ROOT / "disassembler" / "include" / "quolvert" / "quolvert.h"


def header_values():
    return {name: int(value) for name, value in
            re.findall(r"\bQUOLVERT_([A-Z0-9_]+)\s*=\s*(-?\d+)", HEADER.read_text())}


def enum_values(driver, origin):
    """The page's values are the core's, read from quolvert_enums, and its
    sources restate none of them."""
    worker = (SITE / "worker.js").read_text()
    parts = [re.search(rf"{name}\?v=\w+", worker).group(0) for name in ("core.js", "wasm.js")]
    driver.get(origin + "/")
    got = driver.execute_async_script(ENUMS_SCRIPT, *(f"{origin}/{part}" for part in parts))
    check("failure" not in got, f"the core's values: {got.get('failure')}")
    declared = header_values()
    check(got["values"] == declared, f"the page's values {got['values']}, the header's {declared}")
    check(got["values"]["FLOW_JUMP"] == 1 and got["names"]["ROW_"][got["values"]["ROW_DATA"]] == "DATA"
          and got["chips"] == ["8048", "upi41", "8021", "8022"], f"the core's values {got}")
    # A value written out in a source, as a constant or a literal code.
    restated = re.compile(r"\b(?:[A-Z0-9_]*_)?(" + "|".join(map(re.escape, declared))
                          + r")\s*[=:]\s*-?\d|error: -\d|\", -\d+\)")
    found = [f"{path.name}:{number}: {line.strip()}"
             for path in sorted((ROOT / "web").glob("*.js"))
             for number, line in enumerate(path.read_text().splitlines(), 1) if restated.search(line)]
    check(not found, f"values restated: {found}")


def single_file_size():
    size = SINGLE_FILE.stat().st_size
    print(f"     single file: {size} bytes ({size / 1024:.1f} KiB) in {SINGLE_FILE}")
    check(size <= SINGLE_FILE_LIMIT, f"quolvert.html is {size} bytes, over {SINGLE_FILE_LIMIT}")


def folder_from_a_file(driver):
    """The folder's page opened from a file, where its modules cannot load,
    says so in #error, and names the single file that works there."""
    driver.get((SITE / "index.html").as_uri())
    WebDriverWait(driver, 5).until(lambda d: d.execute_script(
        "return document.readyState") == "complete")
    error = text_of(driver, "error")
    check("needs to be served" in error and "quolvert.html" in error, f"#error: {error!r}")
    driver.save_screenshot(str(WORK / "folder" / "folder-from-a-file.png"))


# From the change event of a pick: when the frame that shows the first rows
# has been drawn, and when #listing is no longer busy.
PICK_TIMER = """
window.pickTimes = [];
document.addEventListener('change', (event) => {
  if (event.target.id !== 'file') return;
  const listing = document.getElementById('listing');
  const times = { start: event.timeStamp };
  const since = () => performance.now() - event.timeStamp;
  const observer = new MutationObserver(() => {
    if (times.shown === undefined && listing.querySelector('.line') !== null) {
      times.shown = null;
      requestAnimationFrame(() => setTimeout(() => { times.shown = since(); }));
    }
    if (times.shown !== undefined && listing.getAttribute('aria-busy') === 'false') {
      observer.disconnect();
      times.done = since();
      window.pickTimes.push(times);
    }
  });
  observer.observe(listing, { attributes: true, childList: true, subtree: true });
}, true);
"""


def timed_picks(page, files, runs, seconds=20):
    """Picks the files in turn; for each pick, the first rows' time, the
    time to done, and the longest task of the main thread from the pick."""
    driver = page.driver
    driver.execute_script(PICK_TIMER)
    results = []
    for run in range(runs):
        page.pick(files[run % len(files)], seconds)
        times = wait_for(driver, lambda d: d.execute_script(
            "const t = window.pickTimes[arguments[0]];"
            "return t && typeof t.shown === 'number' && t", run),
            "a pick's times never came", seconds)
        time.sleep(0.1)
        tasks = driver.execute_script(
            "return window.longTasks.filter(([start]) => start >= arguments[0])"
            ".map(([, duration]) => duration)", times["start"])
        results.append((times["shown"], times["done"], max(tasks, default=0)))
        driver.execute_script("window.longTasks = []")
    return results


def renderer_memory(driver):
    """The resident memory of the browser's renderers, in bytes."""
    parents, renderers = {}, []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = Path(f"/proc/{entry}/stat").read_text()
            parents[int(entry)] = int(stat.rsplit(")", 1)[1].split()[1])
            if b"--type=renderer" in Path(f"/proc/{entry}/cmdline").read_bytes():
                renderers.append(int(entry))
        except OSError:
            continue
    root = driver.service.process.pid
    total = 0
    for pid in renderers:
        ancestor = pid
        while ancestor in parents and ancestor != root:
            ancestor = parents[ancestor]
        if ancestor != root:
            continue
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith("VmRSS:"):
                total += int(line.split()[1]) * 1024
    return total


def figure(name, value, target, unit="ms"):
    verdict = "within" if value <= target else "PAST"
    print(f"     {name}: {value:.0f} {unit} ({verdict} its target of {target} {unit})")


def longest_task(name, tasks, target):
    """The browser reports the main thread's tasks over 50 ms alone."""
    if not tasks or max(tasks) == 0:
        print(f"     {name}: none over 50 ms (within its target of {target} ms)")
    else:
        figure(name, max(tasks), target)


def performance(form, url, origin, rng, folder, downloads):
    """The page's targets, measured in its own clock, in a browser of their
    own: 64 KiB and 16 MiB picked to first rows, the longest task on the
    main thread, the renderer's memory, the last line of 16 MiB reached; the
    traced view of 64 KiB to first rows."""
    driver = start_browser(downloads)
    try:
        measure(form, Page(driver, url, origin), rng, folder)
    finally:
        driver.quit()


def measure(form, page, rng, folder):
    driver = page.driver
    small = [random_file(rng, folder, f"bench-{i}.bin", 65536)[0] for i in range(2)]
    page.load()
    runs = timed_picks(page, small, 11)[1:]
    figure(f"{form} 64 KiB: first rows, median of {len(runs)} picks",
           statistics.median(r[0] for r in runs), 50)
    longest_task(f"{form} 64 KiB: longest task of the main thread", [r[2] for r in runs], 50)
    big, data = random_file(rng, folder, "bench-16m.bin", 16 * MIB)
    out, _ = run_program(folder, big.name, "0", str(len(data)))
    last = out[out.rindex("\n", 0, len(out) - 1) + 1:]
    del out
    page.load()
    before = renderer_memory(driver)
    peak = [before]
    running = [True]

    def watch():
        while running[0]:
            peak[0] = max(peak[0], renderer_memory(driver))
            time.sleep(0.05)

    watcher = threading.Thread(target=watch)
    watcher.start()
    try:
        runs = timed_picks(page, [big], 1, 120)
        lines = page.view()["lines"]
        reached = end_of_listing(driver, lines - 1, "the last line of 16 MiB is not reached", 20)
    finally:
        running[0] = False
        watcher.join()
    figure(f"{form} 16 MiB: first rows", runs[0][0], 1000)
    longest_task(f"{form} 16 MiB: longest task of the main thread", [r[2] for r in runs], 200)
    figure(f"{form} 16 MiB: renderer memory at most (from {before / MIB:.0f} MiB before the pick)",
           peak[0] / MIB, 1024, "MiB")
    print(f"     {form} 16 MiB: last line {lines} reached by End: {reached[2].strip()!r}, "
          f"the program's {last.strip()!r}")
    check(reached[2] == last, f"the last line of 16 MiB is {reached[2]!r}, not {last!r}")
    if not page.has_analysis():
        print(f"     {form} traced 64 KiB: skipped, the module has no analysis")
        return
    page.load("#traced")
    runs = timed_picks(page, small, 7)[1:]
    figure(f"{form} traced 64 KiB: first rows, median of {len(runs)} picks",
           statistics.median(r[0] for r in runs), 300)
    longest_task(f"{form} traced 64 KiB: longest task of the main thread",
                 [r[2] for r in runs], 50)


# Frames drawn while the listing scrolls by 40 px a frame, for a time.
SCROLL_FRAMES = """
const done = arguments[arguments.length - 1];
const scroller = document.getElementById('scroller');
const start = performance.now();
let frames = 0;
const step = (now) => {
  frames++;
  scroller.scrollTop += 40;
  if (now - start < arguments[0]) requestAnimationFrame(step);
  else done(frames / ((now - start) / 1000));
};
requestAnimationFrame(step);
"""


# Types a text into #find and answers the time from the search's start
# ("Searching…") to its count, and the count.
BYTE_SEARCH_TIMER = """
const done = arguments[arguments.length - 1];
const count = document.getElementById('find-count');
let start = null;
new MutationObserver((_, observer) => {
  const said = count.textContent;
  if (said === 'Searching…') start = performance.now();
  else if (said !== '' && start !== null) {
    observer.disconnect();
    done([performance.now() - start, said]);
  }
}).observe(count, { childList: true, characterData: true, subtree: true });
const field = document.getElementById('find');
field.value = arguments[0];
field.dispatchEvent(new Event('input'));
"""


def plural(count, word):
    return f"{count} {word}{'' if count == 1 else 's'}"


def first_on_screen(driver):
    return driver.execute_script("""
        const frame = document.getElementById('scroller').getBoundingClientRect();
        const row = [...document.querySelectorAll('#listing .line')]
          .find((row) => row.getBoundingClientRect().top >= frame.top - 1);
        return row ? Number(row.dataset.line) : null;""")


def long_tasks(driver):
    """The durations of the main thread's long tasks since the list was
    emptied."""
    return driver.execute_script("return window.longTasks.map(([, duration]) => duration)")


def timed_copy(page, what, seconds):
    """Copy, pressed on a quiet page: the main thread's long tasks from the
    press until a little after the page says it copied."""
    driver = page.driver
    time.sleep(0.5)
    driver.execute_script("window.longTasks = []")
    driver.find_element(By.ID, "copy").click()
    wait_for(driver, lambda d: page.view()["status"].startswith("Copied"), f"{what} not copied", seconds)
    time.sleep(0.2)
    return long_tasks(driver)


def bench_figures(form, url, origin, rng, folder, downloads):
    """The bench's figures, in a browser of their own: what one wheel step
    moves at 16 MiB, Copy's longest task at 16 MiB, and the frames a second
    of the 1 MiB plain view as it scrolls, with its hidden elements. The
    behaviour is checked; the times are printed."""
    driver = start_browser(downloads)
    try:
        page = Page(driver, url, origin)
        page.load()
        big, data = random_file(rng, folder, "bench-wheel.bin", 16 * MIB)
        page.pick(big, 120)
        box = driver.execute_script(
            "const b = document.getElementById('scroller').getBoundingClientRect();"
            "return [b.left + b.width / 2, b.top + b.height / 2]")
        steps = []
        for _ in range(3):
            before = first_on_screen(driver)
            driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
                "type": "mouseWheel", "x": box[0], "y": box[1], "deltaX": 0, "deltaY": 100})
            wait_for(driver, lambda d: first_on_screen(d) not in (None, before),
                     f"a wheel step at 16 MiB moves nothing from line {before}")
            steps.append(first_on_screen(driver) - before)
        row = driver.execute_script("return document.querySelector('#listing .line').offsetHeight")
        print(f"     {form} 16 MiB: one wheel step of 100 px moves {steps} lines "
              f"(target: 100 px of lines, {100 / row:.1f})")
        check(all(1 <= step <= 10 for step in steps), f"wheel steps at 16 MiB move {steps} lines")
        grant_clipboard(driver, origin)
        out, _ = run_program(folder, big.name, "0", str(len(data)))
        size = len(out)
        del out
        tasks = timed_copy(page, "16 MiB", 120)
        # Too large to copy whole in time: the lines on screen, and Copy says so.
        on_screen = "".join(text for _, text in driver.execute_script(ON_SCREEN_SCRIPT))
        status = page.view()["status"]
        lines = on_screen.count("\n")
        longest_task(f"{form} 16 MiB: Copy's longest task of the main thread ({lines} lines on screen "
                     f"copied, the listing being {size} characters)", tasks, 200)
        check(status.startswith(f"Copied {lines} lines, the lines on screen: the whole listing") and
              "Download .asm saves all of it" in status, f"Copy of 16 MiB says {status!r}")
        copied = clipboard_text(driver)
        check(copied == on_screen, f"the clipboard holds {copied[:200]!r}, not the lines on screen "
              f"{on_screen[:200]!r}")
        # Bytes found through all 16 MiB: the time from the search's start to
        # its count, and the page's longest task meanwhile.
        places = len(re.findall(b"(?=\xB9.\xF1)", data, re.S))
        driver.execute_script("window.longTasks = []")
        took, said = driver.execute_async_script(BYTE_SEARCH_TIMER, "B9 ? F1")
        tasks = long_tasks(driver)
        figure(f"{form} 16 MiB: Find B9 ? F1 through the bytes, {places} places", took, 1000)
        longest_task(f"{form} 16 MiB: Find's longest task of the main thread", tasks, 50)
        check(said.endswith(f"the bytes B9 ?? F1 stand at {plural(places, 'place')}"), f"Find at 16 MiB: {said!r}")
        page.load()
        whole, _ = random_file(rng, folder, "bench-scroll.bin", MIB)
        page.pick(whole)
        # Up to 1.5 MiB Copy takes the whole listing.
        tasks = timed_copy(page, "1 MiB", 60)
        longest_task(f"{form} 1 MiB: Copy's longest task of the main thread, the whole listing "
                     f"({page.view()['status']!r})", tasks, 200)
        fps = driver.execute_async_script(SCROLL_FRAMES, 2000)
        hidden = driver.execute_script("return document.querySelectorAll('#listing [hidden]').length")
        # The browser draws at most 60 frames a second here.
        verdict = "at" if fps >= 58 else "BELOW"
        print(f"     {form} 1 MiB plain view scrolled: {fps:.0f} frames a second "
              f"({verdict} its target of 60)")
        print(f"     {form} 1 MiB plain view: {hidden} hidden elements hold the text out of view "
              f"(target: 2, one before the rows and one after)")
        check(hidden <= 2, f"{hidden} hidden elements")
        # Once it stops, every row drawn has its gutter.
        wait_for(driver, lambda d: d.execute_script(
            "return document.querySelector('#listing .unseen') === null"), "rows never came")
        bare = driver.execute_script(
            "return [...document.querySelectorAll('#listing .line')].filter((r) => !r.dataset.gutter).length")
        check(bare == 0, f"{bare} rows without their address")
    finally:
        driver.quit()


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
        self.passed = self.failed = self.skipped = 0

    def __call__(self, name, action, *args):
        if self.only not in name:
            return
        started = time.monotonic()
        try:
            action(*args)
            self.passed += 1
            print(f"ok   {name} ({time.monotonic() - started:.1f} s)")
        except Skipped as reason:
            self.skipped += 1
            print(f"skip {name}: {reason}")
        except Failure as failure:
            self.failed += 1
            print(f"FAIL {name}: {failure}")
        except Exception:
            self.failed += 1
            print(f"FAIL {name}: an error in the test")
            traceback.print_exc(file=sys.stdout)
        sys.stdout.flush()


def axe_source():
    return find_axe()


def find_axe():
    for place in AXE_PLACES:
        if place and Path(place).is_file():
            return Path(place).read_text()
    return None


def every_check(run, form, checks, downloads, axe):
    # Each check's name, its action, and what the action is given.
    in_order = [
        ("blinker.bin against blinker.lst", checks.blinker),
        ("random files against the program", checks.random_files),
        ("messages against the program", checks.messages),
        ("length follows the file and the offset", checks.length_follows),
        ("hints beside the fields", checks.hints),
        ("a file dropped anywhere", checks.drop),
        ("download as NAME.asm and copy", checks.download_and_copy, downloads),
        ("keyboard only", checks.keyboard),
        ("a row read whole by a screen reader", checks.screen_reader),
        ("chips and origin", checks.chips_and_origin),
        ("past 1 MiB, a window of rows that reaches every line", checks.windowed),
        ("failures in #error, and large stretches", checks.failures),
        ("the traced view", checks.traced, downloads),
        ("the current line", checks.current_line),
        ("navigation: Back, Go to in hexadecimal and by label, the place kept", checks.navigation),
        ("find over the whole listing", checks.find),
        ("find bytes, across rows, in both views", checks.byte_search),
        ("the labels panel", checks.labels_panel),
        ("the traced view says why", checks.say_why),
        ("the maps of 1 MiB and 16 MiB", checks.large_maps),
        ("the work edited in place, kept, downloaded and read back", checks.editing, downloads, axe),
        ("a control file's warnings, and the work's round trip", checks.control_warnings, downloads, axe),
        ("names of values, v and Shift+v", checks.value_names, downloads),
        ("Intel HEX, picked and dropped", checks.intel_hex),
        ("data rows with all their bytes and their text", checks.data_rows),
        ("layout at 360x740 and 1280x800, outline and contrast", checks.layout, axe),
        ("every screen: data rows, row colours, rows chosen, the keys, the map", checks.screens, axe),
    ]
    for name, action, *args in in_order:
        run(f"{form}: {name}", action, *args)
    if axe is None:
        run(f"{form}: screenshots and axe-core",
            lambda: check(False, "axe-core is not installed: npm install --prefix build/npm axe-core"))
    else:
        run(f"{form}: screenshots and axe-core", checks.appearance, axe)


def form_folders(form):
    """The folder of a form's files and screenshots, and in it the one
    for the browser's downloads, made."""
    work = WORK / form
    downloads = work / "downloads"
    downloads.mkdir(parents=True)
    return work, downloads


def figures(run, form, page, rng, files, downloads):
    """The page's targets and the bench's figures, each in a browser of its
    own."""
    for name, action in (("performance", performance), ("bench figures", bench_figures)):
        run(f"{form}: {name}", action, form, page.url, page.origin, rng, files, downloads)


def served_folder(run, files, axe):
    """The folder on 127.0.0.1: every check, no request outside its origin
    and none for a file it lacks; then, in the same browser, the folder
    opened from a file."""
    site = Site()
    work, downloads = form_folders("folder")
    driver = start_browser(downloads)
    try:
        page = Page(driver, site.origin + "/", site.origin)
        checks = Checks(page, files, work)
        run("folder: size", site_size)
        run("folder: the C API's values from the core, restated nowhere", enum_values, driver,
            site.origin)
        every_check(run, "folder", checks, downloads, axe)
        mine = lambda url: re.match(re.escape(site.origin) + "(/|$)", url.removeprefix("blob:"))
        outside = requests_outside(driver, mine)
        run("folder: no request leaves the page's origin",
            lambda: check(not outside, f"requests elsewhere: {outside[:5]}"))
        missing = sorted({path for path, code in site.served if code >= 400})
        run("folder: every file the page asks for is there",
            lambda: check(not missing, f"not found: {missing}"))
        unhashed = sorted({path for path, _ in site.served
                           if path.split("?")[0] not in ("/", "/index.html") and "?v=" not in path})
        run("folder: every part is asked for by its content's hash",
            lambda: check(not unhashed, f"asked for without a hash: {unhashed}"))
        figures(run, "folder", page, checks.rng, files, downloads)
        run("folder: opened from a file, it says to serve it or open quolvert.html",
            folder_from_a_file, driver)
    finally:
        driver.quit()
        site.close()


def single_file(run, files, axe):
    """quolvert.html from file://: every check, and no request but for the
    file itself, its data: URLs and the blob: URLs of its worker and of a
    download."""
    work, downloads = form_folders("single-file")
    driver = start_browser(downloads)
    try:
        url = SINGLE_FILE.as_uri()
        page = Page(driver, url, None)
        checks = Checks(page, files, work)
        run("single file: size", single_file_size)
        every_check(run, "single file", checks, downloads, axe)
        mine = lambda asked: asked.split("#")[0] == url or asked.startswith(("data:", "blob:null/"))
        outside = requests_outside(driver, mine)
        run("single file: no request at all",
            lambda: check(not outside, f"requests: {outside[:5]}"))
        figures(run, "single file", page, checks.rng, files, downloads)
    finally:
        driver.quit()


def main():
    for needed in (SITE / "index.html", SITE / "quolvert.wasm.gz", SINGLE_FILE, PROGRAM, REASSEMBLE):
        if not needed.exists():
            sys.exit(f"{needed} is missing: build the wasm and release presets first")
    shutil.rmtree(WORK, ignore_errors=True)
    files = WORK / "files"
    files.mkdir(parents=True)
    run = Runner(sys.argv[1] if len(sys.argv) > 1 else "")
    axe = find_axe()
    served_folder(run, files, axe)
    single_file(run, files, axe)
    for shot in sorted(WORK.glob("*/*.png")):
        print(f"screenshot: {shot.relative_to(ROOT)}")
    if run.skipped:
        print(f"{run.skipped} skipped")
    print(f"{run.passed} passed, {run.failed} failed")
    return 1 if run.failed or not run.passed else 0


if __name__ == "__main__":
    sys.exit(main())

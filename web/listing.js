// The listing on the page: a window of rows over the whole stretch, drawn
// as it scrolls, so that a listing of any length takes the same few hundred
// elements. Past the browser's layout limit the scroll range is scaled to
// the lines, and the wheel moves it by the lines' own pixels. Rows come
// from the worker a chunk at a time, a chunk each side of the window asked
// for ahead. Where #listing is to hold the whole text, the text before the
// window and after it is there as two hidden elements.
// Each row is one element, its gutter (address and bytes) drawn by the
// style sheet from an attribute, so that #listing's text is the lines'
// alone and a screen reader reads a row whole. The listing is one Tab stop:
// the current row, which the arrow keys move, with aria-current="true";
// Right and Left go through a row's links. Shift with a move or a click
// chooses the rows from the current one to another, aria-selected="true".

export const CHUNK = 128;
// Rows drawn above and below the screen.
const MARGIN = 48;
// The height of the scroll range at most: well inside the layout limit of
// every browser (Chromium's is 33,554,430 px, Firefox's about 17.8 M).
const MAX_HEIGHT = 8_000_000;
// Chunks of rows kept once fetched.
const CACHED = 96;
// Chunks asked for ahead of the window, each side.
const AHEAD = 1;
// What a wheel's deltaMode counts: pixels, lines, pages.
const WHEEL_LINE = 1;
const WHEEL_PAGE = 2;

function part(item, hrefFor) {
  if (typeof item === "string") return item;
  if (item.label !== undefined) {
    const label = document.createElement("b");
    label.className = "label";
    label.textContent = item.label;
    return label;
  }
  if (item.comment !== undefined) {
    const comment = document.createElement("span");
    comment.className = "comment";
    comment.append(...item.comment.map((inner) => part(inner, hrefFor)));
    return comment;
  }
  return linkElement(item.text, item, hrefFor);
}

function linkElement(text, { at, line, title }, hrefFor) {
  const link = document.createElement("a");
  link.href = hrefFor(at);
  link.tabIndex = -1;
  link.title = title;
  link.dataset.line = line;
  link.textContent = text;
  return link;
}

// A row of the grid that #listing is to a screen reader, its text one cell.
function rowElement(row, line, hrefFor) {
  const element = document.createElement("span");
  const cell = document.createElement("span");
  cell.setAttribute("role", "gridcell");
  element.setAttribute("role", "row");
  element.append(cell);
  element.className = row.kind === undefined ? "line" : `line ${row.kind}`;
  element.dataset.gutter = row.gutter;
  element.dataset.line = line;
  element.dataset.at = row.at;
  element.dataset.size = row.size ?? 0;
  if (row.format !== undefined) element.dataset.format = row.format;
  element.tabIndex = -1;
  if (row.parts !== undefined) {
    cell.append(...row.parts.map((item) => part(item, hrefFor)), "\n");
  } else if (row.link !== undefined) {
    const { column } = row.link;
    cell.append(row.text.slice(0, column), linkElement(row.text.slice(column), row.link, hrefFor), "\n");
  } else {
    cell.textContent = `${row.text}\n`;
  }
  return element;
}

export class Listing {
  // fetchRows(first, count) asks for rows, which come back by deliver();
  // hrefFor(position) is a link's href.
  constructor({ area, scroller, spacer, listing, fetchRows, hrefFor }) {
    Object.assign(this, { area, scroller, spacer, listing, fetchRows, hrefFor });
    this.lines = 0;
    this.frame = 0;
    scroller.addEventListener("scroll", () => this.scheduleRender());
    scroller.addEventListener("wheel", (event) => this.wheel(event), { passive: false });
    addEventListener("resize", () => this.scheduleRender());
    listing.addEventListener("keydown", (event) => this.key(event));
    listing.addEventListener("focusin", (event) => {
      const row = event.target.closest?.(".line");
      if (row) this.setCursor(Number(row.dataset.line));
    });
    // A click with Shift chooses the rows from the current one to it.
    listing.addEventListener("mousedown", (event) => {
      const row = event.target.closest?.(".line");
      if (row === null || event.target.closest("a") !== null || event.button !== 0) return;
      if (event.shiftKey) {
        event.preventDefault();
        this.choose(true);
        this.goTo(Number(row.dataset.line), { focus: true, center: false });
      } else {
        this.choose(false);
      }
    });
    this.clear();
  }

  clear() {
    cancelAnimationFrame(this.frame);
    this.frame = 0;
    this.lines = 0;
    this.cache = new Map();
    this.pending = new Set();
    this.elements = new Map();
    this.window = [0, -1];
    this.whole = null;
    // The hidden text before the window and after it, where #listing holds
    // the whole text, and the chunks that each starts or ends at.
    this.before = null;
    this.after = null;
    this.held = [0, -1];
    // The scroll range's top as last set, in the lines' own pixels, and the
    // scrollTop it was set as: finer than a scaled pixel.
    this.exact = null;
    this.cursor = 0;
    this.mark = -1;
    // Where the rows chosen start, { line, at, size }, or null for none.
    this.anchor = null;
    this.focusWanted = false;
    this.listing.textContent = "";
    this.listing.removeAttribute("data-text");
    this.listing.removeAttribute("data-lines");
    this.listing.removeAttribute("data-first-line");
    this.spacer.style.height = "0px";
    this.area.hidden = true;
  }

  // A new listing of lines rows, with the first rows already at hand.
  open(lines, first) {
    this.clear();
    this.lines = lines;
    this.area.hidden = false;
    this.listing.dataset.lines = String(lines);
    this.listing.dataset.text = "window";
    this.rowHeight = parseFloat(getComputedStyle(this.listing).getPropertyValue("--row")) || 21;
    this.spacer.style.height = `${Math.min(lines * this.rowHeight, MAX_HEIGHT)}px`;
    this.scroller.scrollTop = 0;
    this.deliver(0, first);
  }

  // Rows from the worker, from line first on.
  deliver(first, rows) {
    for (let at = 0; at < rows.length; at += CHUNK) {
      const chunk = (first + at) / CHUNK;
      this.pending.delete(chunk);
      this.cache.set(chunk, rows.slice(at, at + CHUNK));
    }
    while (this.cache.size > CACHED) {
      const [oldest] = this.cache.keys();
      if (oldest >= this.window[0] && oldest <= this.window[1]) break;
      this.cache.delete(oldest);
    }
    this.render();
  }

  chunkCount() {
    return Math.ceil(this.lines / CHUNK);
  }

  chunkLines(chunk) {
    return Math.min(CHUNK, this.lines - chunk * CHUNK);
  }

  // The whole text, and where every chunk of it starts: #listing holds it
  // from now on, the text out of the window hidden around it.
  holdWhole(text, starts) {
    this.whole = { text, starts };
    this.before = this.hiddenText();
    this.after = this.hiddenText();
    this.listing.prepend(this.before);
    this.listing.append(this.after);
    this.held = [0, -1];
    this.holdAround();
    this.listing.dataset.text = "whole";
    this.listing.removeAttribute("data-first-line");
    return Promise.resolve();
  }

  hiddenText() {
    const element = document.createElement("span");
    element.className = "chunk";
    element.hidden = true;
    return element;
  }

  // Where chunk starts in the whole text; the text's end past the last.
  textAt(chunk) {
    const { text, starts } = this.whole;
    return chunk < starts.length ? starts[chunk] : text.length;
  }

  // The hidden text before the window and after it, changed where the
  // window's ends moved.
  holdAround() {
    if (this.whole === null) return;
    const [first, last] = this.window[1] < this.window[0] ? [0, -1] : this.window;
    const { text } = this.whole;
    if (first !== this.held[0]) this.before.textContent = text.slice(0, this.textAt(first));
    if (last !== this.held[1]) this.after.textContent = text.slice(this.textAt(Math.max(first, last + 1)));
    this.held = [first, last];
  }

  rawText(chunk) {
    return this.whole.text.slice(this.textAt(chunk), this.textAt(chunk + 1));
  }

  // Puts a chunk's element in #listing in the order of the chunks: only
  // the window's chunks have one, between the hidden text's two.
  insert(chunk, element) {
    let after = null;
    for (let other = Math.max(chunk + 1, this.window[0]); other <= this.window[1]; other++) {
      after = this.elements.get(other) ?? null;
      if (after !== null) break;
    }
    this.listing.insertBefore(element, after ?? this.after);
    this.elements.set(chunk, element);
  }

  scheduleRender() {
    if (this.frame === 0 && this.lines > 0) {
      this.frame = requestAnimationFrame(() => {
        this.frame = 0;
        this.render();
      });
    }
  }

  // The scroll range's top, in the lines' own pixels: as last set, while
  // nothing else has scrolled it.
  viewTop() {
    const { scrollTop } = this.scroller;
    if (this.exact !== null && this.exact.scrollTop === scrollTop) return this.exact.top;
    this.exact = null;
    const shown = this.scroller.clientHeight;
    const range = this.spacer.offsetHeight - shown;
    if (range <= 0) return 0;
    return (scrollTop * (this.lines * this.rowHeight - shown)) / range;
  }

  scrollToTop(top) {
    const shown = this.scroller.clientHeight;
    const all = this.lines * this.rowHeight - shown;
    const range = this.spacer.offsetHeight - shown;
    const kept = all <= 0 ? 0 : Math.max(0, Math.min(top, all));
    this.scroller.scrollTop = all <= 0 ? 0 : (kept * range) / all;
    this.exact = { top: kept, scrollTop: this.scroller.scrollTop };
    this.scheduleRender();
  }

  // Where the scroll range is scaled, a scaled pixel is many lines: the
  // wheel moves by the lines' own pixels instead.
  wheel(event) {
    if (event.ctrlKey || event.deltaY === 0 || this.lines === 0) return;
    if (this.spacer.offsetHeight >= this.lines * this.rowHeight) return;
    event.preventDefault();
    const unit = event.deltaMode === WHEEL_LINE ? this.rowHeight
      : event.deltaMode === WHEEL_PAGE ? this.scroller.clientHeight : 1;
    this.scroller.scrollLeft += event.deltaX * unit;
    this.scrollToTop(this.viewTop() + event.deltaY * unit);
  }

  // The rows on screen: the first line at least partly shown, and the last.
  screenLines() {
    const top = this.viewTop();
    const first = Math.floor(top / this.rowHeight);
    return [first, Math.min(this.lines - 1, Math.floor((top + this.scroller.clientHeight - 1) / this.rowHeight))];
  }

  render() {
    if (this.lines === 0) return;
    const height = this.rowHeight;
    const shown = this.scroller.clientHeight;
    const top = this.viewTop();
    const firstLine = Math.floor(top / height);
    const lastLine = Math.min(this.lines - 1, Math.floor((top + shown) / height));
    const first = Math.max(0, Math.floor((firstLine - MARGIN) / CHUNK));
    const last = Math.min(this.chunkCount() - 1, Math.floor((lastLine + MARGIN) / CHUNK));
    const ahead = Math.min(this.chunkCount() - 1, last + AHEAD);
    for (let chunk = Math.max(0, first - AHEAD); chunk <= ahead; chunk++) {
      if (!this.cache.has(chunk) && !this.pending.has(chunk)) {
        this.pending.add(chunk);
        this.fetchRows(chunk * CHUNK, this.chunkLines(chunk));
      }
    }
    const hadFocus = this.listing.contains(document.activeElement);
    // Chunks that leave the window go; the hidden text takes their place.
    for (let chunk = this.window[0]; chunk <= this.window[1]; chunk++) {
      if (chunk >= first && chunk <= last) continue;
      this.elements.get(chunk)?.remove();
      this.elements.delete(chunk);
    }
    this.window = [first, last];
    this.holdAround();
    for (let chunk = first; chunk <= last; chunk++) this.draw(chunk);
    this.listing.style.top = `${this.scroller.scrollTop + first * CHUNK * height - top}px`;
    if (this.whole === null || this.listing.dataset.text !== "whole") {
      this.listing.dataset.firstLine = String(first * CHUNK);
    }
    this.placeCursor(firstLine, lastLine, hadFocus);
  }

  replace(element, by) {
    element.replaceWith(by);
    return by;
  }

  // A chunk in the window: its rows where they are at hand, else a block
  // of its height until they come, which holds its text unseen where
  // #listing holds the whole text.
  draw(chunk) {
    const rows = this.cache.get(chunk);
    const element = this.elements.get(chunk);
    const want = rows !== undefined ? "rows" : "wait";
    if (element !== undefined && element.dataset.drawn === want) {
      this.markRows(element);
      return;
    }
    const drawn = document.createElement("span");
    drawn.className = "chunk";
    drawn.dataset.drawn = want;
    if (rows !== undefined) {
      const base = chunk * CHUNK;
      drawn.setAttribute("role", "rowgroup");
      drawn.append(...rows.map((row, i) => rowElement(row, base + i, this.hrefFor)));
      this.markRows(drawn);
    } else if (this.whole !== null) {
      drawn.textContent = this.rawText(chunk);
      drawn.classList.add("unseen");
    } else {
      drawn.style.height = `${this.chunkLines(chunk) * this.rowHeight}px`;
    }
    if (element !== undefined) this.elements.set(chunk, this.replace(element, drawn));
    else this.insert(chunk, drawn);
  }

  markRows(element) {
    const [first, last] = this.chosenLines();
    for (const row of element.children) {
      const line = Number(row.dataset.line);
      row.classList.toggle("target", line === this.mark);
      const chosen = line >= first && line <= last;
      row.classList.toggle("chosen", chosen);
      row.setAttribute("aria-selected", chosen ? "true" : "false");
      this.markCurrent(row, line === this.cursor);
    }
  }

  // The lines chosen, first and last; none, [0, -1], without an anchor.
  chosenLines() {
    if (this.anchor === null) return [0, -1];
    return [Math.min(this.anchor.line, this.cursor), Math.max(this.anchor.line, this.cursor)];
  }

  // Starts choosing rows from the current one (where none are chosen), or
  // stops.
  choose(on) {
    if (!on) {
      if (this.anchor === null) return;
      this.anchor = null;
    } else {
      if (this.anchor !== null) return;
      const row = this.row(this.cursor);
      if (row === null) return;
      this.anchor = { line: this.cursor, at: Number(row.dataset.at), size: Number(row.dataset.size) };
    }
    this.markAll();
  }

  markAll() {
    for (const element of this.elements.values()) if (element.dataset.drawn === "rows") this.markRows(element);
  }

  // The positions that the rows chosen, or the current row, list: first
  // and last, or null where the current row is not drawn.
  chosenBytes() {
    const row = this.row(this.cursor);
    if (row === null) return null;
    const ends = [{ at: Number(row.dataset.at), size: Number(row.dataset.size) }];
    if (this.anchor !== null) ends.push(this.anchor);
    const first = Math.min(...ends.map((end) => end.at));
    const last = Math.max(...ends.map((end) => end.at + Math.max(end.size, 1) - 1));
    return { first, last };
  }

  markCurrent(row, current) {
    row.tabIndex = current ? 0 : -1;
    if (current) row.setAttribute("aria-current", "true");
    else row.removeAttribute("aria-current");
  }

  row(line) {
    const element = this.elements.get(Math.floor(line / CHUNK));
    if (element === undefined || element.dataset.drawn !== "rows") return null;
    return element.children[line % CHUNK] ?? null;
  }

  setCursor(line) {
    if (line === this.cursor) return;
    const old = this.row(this.cursor);
    if (old !== null) this.markCurrent(old, false);
    this.cursor = line;
    const row = this.row(line);
    if (row !== null) this.markCurrent(row, true);
    if (this.anchor !== null) this.markAll();
  }

  // The current row stays the one Tab stop: where it scrolled out of the
  // window, the first row on screen takes its place; in the window, it
  // waits for its rows.
  placeCursor(firstLine, lastLine, hadFocus) {
    const chunk = Math.floor(this.cursor / CHUNK);
    const coming = chunk >= this.window[0] && chunk <= this.window[1];
    if (this.row(this.cursor) === null && !coming) {
      const onScreen = Math.min(lastLine, Math.ceil(this.viewTop() / this.rowHeight));
      if (this.row(onScreen) !== null) this.setCursor(onScreen);
    }
    const row = this.row(this.cursor);
    if (row === null) return;
    if (this.focusWanted || (hadFocus && !this.listing.contains(document.activeElement))) {
      this.focusWanted = false;
      row.focus({ preventScroll: true });
    }
  }

  // The current row where it is on screen, else the first row on screen:
  // its line, its position, and how far down the screen it stands.
  place() {
    if (this.lines === 0) return null;
    const [first, last] = this.screenLines();
    const line = this.cursor >= first && this.cursor <= last ? this.cursor : first;
    const row = this.row(line);
    if (row === null) return null;
    return { line, at: Number(row.dataset.at), offset: line * this.rowHeight - this.viewTop() };
  }

  // Scrolls line into view (to 40% of the screen where it is far, or
  // offset pixels down it where given), makes it the current row, marks it
  // where asked, and focuses it where asked.
  goTo(line, { focus = false, mark = false, center = true, offset = null } = {}) {
    if (this.lines === 0) return;
    line = Math.max(0, Math.min(this.lines - 1, line));
    const height = this.rowHeight;
    const shown = this.scroller.clientHeight;
    const top = this.viewTop();
    const lineTop = line * height;
    if (offset !== null) {
      this.scrollToTop(lineTop - offset);
    } else if (lineTop < top || lineTop + height > top + shown) {
      if (center) this.scrollToTop(lineTop - shown * 0.4);
      else this.scrollToTop(lineTop < top ? lineTop : lineTop + height - shown);
    }
    if (mark) this.mark = line;
    this.setCursor(line);
    this.focusWanted = focus;
    this.render();
  }

  key(event) {
    const row = event.target.closest(".line");
    if (row === null || event.altKey || event.metaKey) return;
    const line = Number(row.dataset.line);
    const page = Math.max(1, Math.floor(this.scroller.clientHeight / this.rowHeight) - 1);
    const moves = {
      ArrowDown: line + 1, ArrowUp: line - 1, PageDown: line + page, PageUp: line - page,
      Home: 0, End: this.lines - 1,
    };
    if (event.key in moves && event.target === row) {
      event.preventDefault();
      this.choose(event.shiftKey);
      this.goTo(moves[event.key], { focus: true, center: false });
      return;
    }
    const links = [...row.querySelectorAll("a")];
    const at = links.indexOf(event.target);
    if (event.key === "ArrowRight" && at + 1 < links.length) {
      event.preventDefault();
      links[at + 1].focus();
    } else if (event.key === "ArrowLeft" && at >= 0) {
      event.preventDefault();
      (at > 0 ? links[at - 1] : row).focus();
    } else if ((event.key === "Escape" || event.key in moves) && at >= 0) {
      event.preventDefault();
      row.focus();
    } else if (event.key === "Enter" && event.target === row && links.length > 0) {
      event.preventDefault();
      links[0].click();
    }
  }
}

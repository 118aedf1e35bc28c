// What #find and Go to look for, in the worker: the rows whose text holds
// what was typed, and a label by its name. Both read the text that the core
// writes for the view, the listing or the annotated listing, so that every
// line is searched and not only the rows drawn.

// Where a line of the annotated listing says its address: its comment.
const ADDRESS = /; ([0-9A-F]{4})/;
// Time a search works before the worker answers for rows again.
const SLICE_MS = 20;
const NEWLINE = 10;

// The rows of the lines wanted in the view's text. wanted(text) gives the
// offsets in a part of the text where the lines wanted start, in order;
// limit stops at that many rows. The rows in order, repeats and all; null
// where pause() says that a newer request came first.
//
// A line of the listing is a row of the plain view. A line of the
// annotated listing is the row of its address, which its comment gives,
// counted on in 64 KiB from the line before: a part of the text holds no
// more than a few KiB of bytes, so that each line's position is known from
// the last line read, the part's last line at least.
async function rowsOf(view, wanted, pause, limit = Infinity) {
  const { shown, traced, origin } = view;
  const decoder = new TextDecoder("ascii");
  const rows = [];
  let lines = 0;
  let position = 0;
  let address = origin;
  const rowOfLine = (text, start) => {
    const found = ADDRESS.exec(text.slice(start, text.indexOf("\n", start)));
    // The .org line is the view's first row.
    if (found === null) return 0;
    const at = parseInt(found[1], 16);
    position += (at - address) & 0xffff;
    address = at;
    return shown.lineOf(position);
  };
  let sliceEnd = performance.now() + SLICE_MS;
  for (const part of shown.textParts()) {
    const text = decoder.decode(part);
    const starts = wanted(text);
    if (traced) {
      for (const start of starts) rows.push(rowOfLine(text, start));
      const last = text.lastIndexOf("\n", text.length - 2) + 1;
      rowOfLine(text, last);
    } else {
      let at = 0;
      for (const start of starts) {
        for (; at < start; at++) if (part[at] === NEWLINE) lines++;
        rows.push(lines);
      }
      for (; at < part.length; at++) if (part[at] === NEWLINE) lines++;
    }
    if (rows.length >= limit) return rows.slice(0, limit);
    if (performance.now() > sliceEnd) {
      if (!(await pause())) return null;
      sliceEnd = performance.now() + SLICE_MS;
    }
  }
  return rows;
}

// Where each line that holds needle starts in text, lower case.
function linesHolding(needle) {
  return (text) => {
    const lower = text.toLowerCase();
    const starts = [];
    for (let at = lower.indexOf(needle); at >= 0; ) {
      starts.push(at === 0 ? 0 : lower.lastIndexOf("\n", at - 1) + 1);
      const end = lower.indexOf("\n", at);
      at = end < 0 ? -1 : lower.indexOf(needle, end + 1);
    }
    return starts;
  };
}

// The rows that hold text, whatever its case, and where address is a
// number the rows at that address: a Uint32Array in order, or null.
export async function search(view, text, address, pause) {
  const rows = await rowsOf(view, linesHolding(text.toLowerCase()), pause);
  if (rows === null) return null;
  if (address !== null) {
    const { shown, origin, size } = view;
    for (let at = (address - origin) & 0xffff; at < size; at += 0x10000) rows.push(shown.lineOf(at));
  }
  const sorted = Uint32Array.from(rows).sort();
  return sorted.filter((row, i) => i === 0 || row !== sorted[i - 1]);
}

// The row of the label named name, whatever its case, in the annotated
// listing: -1 for none, null where stale.
export async function labelRow(view, name, pause) {
  if (!view.traced) return -1;
  const needle = `${name.toLowerCase()}:`;
  const starts = (text) => {
    const lower = text.toLowerCase();
    const found = lower.startsWith(needle) ? [0] : [];
    const at = lower.indexOf(`\n${needle}`);
    if (at >= 0 && found.length === 0) found.push(at + 1);
    return found;
  };
  const rows = await rowsOf(view, starts, pause, 1);
  if (rows === null) return null;
  return rows.length > 0 ? rows[0] : -1;
}

// What #find and Go to look for, in the worker: the rows whose text holds
// what was typed, in the text that the core writes for the view, the
// listing or the annotated listing, so that every line is searched and not
// only the rows drawn; and a label by its name, which the core finds.

// Time a search works before the worker answers for rows again.
const SLICE_MS = 20;
const NEWLINE = 10;

// The rows of the lines wanted in the view's text, which has a line a row:
// the listing's, or the annotated listing's. wanted(text) gives the offsets
// in a part of the text where the lines wanted start, in order; limit stops
// at that many rows. The rows in order; null where pause() says that a
// newer request came first.
async function rowsOf(view, wanted, pause, limit = Infinity) {
  const decoder = new TextDecoder("ascii");
  const rows = [];
  let lines = 0;
  let sliceEnd = performance.now() + SLICE_MS;
  for (const part of view.shown.textParts()) {
    let at = 0;
    for (const start of wanted(decoder.decode(part))) {
      for (; at < start; at++) if (part[at] === NEWLINE) lines++;
      rows.push(lines);
    }
    for (; at < part.length; at++) if (part[at] === NEWLINE) lines++;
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

// The row of the label named name, whatever its case, as the core finds
// it: -1 for none.
export function labelRow(view, name) {
  return view.traced ? view.shown.labelRow(name) : -1;
}

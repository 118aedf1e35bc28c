// Puts a listing on the page: the program's text in #listing, with each
// jump and call target that starts a line of the stretch as a link to that
// line, and beside it the gutter of positions and bytes, line for line.
// Links and line anchors are elements around characters of the text, so
// #listing's text stays exactly the program's.

const HEX = Array.from({ length: 256 }, (_, byte) =>
  byte.toString(16).toUpperCase().padStart(2, "0"),
);

export function hex4(position) {
  return position < 0x10000
    ? HEX[position >> 8] + HEX[position & 0xff]
    : position.toString(16).toUpperCase();
}

export function lineId(position) {
  return `L${hex4(position)}`;
}

// Lines go in chunks that the browser lays out only near the screen: laying
// out tens of thousands of lines at once takes about a second. Gutter and
// listing are chunked alike, and every line is one line-height high, so the
// two stay aligned whether a chunk is drawn or not.
const CHUNK = 128;
// Chunks done before the first frame: more lines than a screen holds.
const FIRST_CHUNKS = 2;
// The time the rest may take per task, so that the page stays responsive.
const SLICE_MS = 8;

function chunk(lines) {
  const element = document.createElement("span");
  element.className = "chunk";
  if (lines !== CHUNK) element.style.setProperty("--lines", lines);
  return element;
}

function gutterRows(bytes, positions, first, last) {
  let text = "";
  for (let i = first; i < last; i++) {
    const at = positions[i];
    const end = i + 1 < positions.length ? positions[i + 1] : bytes.length;
    // A cut-off instruction at the end shows only the byte that was loaded.
    const shown = end - at === 2 ? `${HEX[bytes[at]]} ${HEX[bytes[at + 1]]}` : HEX[bytes[at]];
    text += `${hex4(at)}  ${shown}\n`;
  }
  return text;
}

// A chunk's lines with their links and anchors, in place of its plain
// text. Text between the elements is gathered and added as one node; a
// line's newline stays outside its anchor.
function linkChunk(element, { positions, targets }, linked, first, last) {
  const lines = element.textContent.split("\n");
  element.textContent = "";
  let text = "";
  for (let i = first; i < last; i++) {
    let line = lines[i - first];
    let anchor = null;
    if (linked.has(positions[i])) {
      if (text !== "") element.append(text);
      text = "";
      anchor = document.createElement("span");
      anchor.className = "line";
      anchor.id = lineId(positions[i]);
      element.append(anchor);
    }
    if (linked.has(targets[i])) {
      const address = `$${hex4(targets[i])}`;
      const split = line.indexOf(address);
      const link = document.createElement("a");
      link.href = `#${lineId(targets[i])}`;
      link.textContent = address;
      (anchor ?? element).append(text + line.slice(0, split), link);
      text = "";
      line = line.slice(split + address.length);
    }
    if (anchor !== null) anchor.append(line);
    else text += line;
    text += "\n";
  }
  if (text !== "") element.append(text);
}

// The work still to do on the listing on the page: a frame to wait for,
// then a task at a time.
let frame = 0;
let task = 0;

// Shows the whole text at once, and the chunks on screen with their gutter
// rows and links; the other chunks get theirs a few milliseconds at a time
// once that is drawn. Resolves when all are in; a listing cleared before
// then never resolves.
export function showListing(listing, gutter, bytes, result) {
  clearListing(listing, gutter);
  const { text, positions, targets } = result;
  const starts = new Set(positions);
  const linked = new Set(targets.filter((target) => starts.has(target)));
  const lines = [];
  const rows = [];
  let from = 0;
  for (let first = 0; first < positions.length; first += CHUNK) {
    const last = Math.min(first + CHUNK, positions.length);
    let to = from;
    for (let i = first; i < last; i++) to = text.indexOf("\n", to) + 1;
    lines.push(chunk(last - first));
    lines.at(-1).textContent = text.slice(from, to);
    rows.push(chunk(last - first));
    from = to;
  }
  listing.append(...lines);
  gutter.append(...rows);

  let next = 0;
  const fill = () => {
    const first = next * CHUNK;
    const last = Math.min(first + CHUNK, positions.length);
    rows[next].textContent = gutterRows(bytes, positions, first, last);
    linkChunk(lines[next], result, linked, first, last);
    next++;
  };
  while (next < Math.min(FIRST_CHUNKS, lines.length)) fill();
  return new Promise((resolve) => {
    const fillSome = () => {
      const end = performance.now() + SLICE_MS;
      while (next < lines.length && performance.now() < end) fill();
      if (next < lines.length) task = setTimeout(fillSome);
      else resolve();
    };
    frame = requestAnimationFrame(() => {
      task = setTimeout(fillSome);
    });
  });
}

// The chunks drawn whatever their place, for the line last gone to.
let drawn = [];

// Draws the chunks of a line of the listing and of its neighbours, in both
// columns, so that the browser lays them out when it scrolls there: a chunk
// far from the screen is laid out only at the next frame, and until then
// the gutter beside the line would be empty. The chunks drawn for the line
// before go back to being laid out near the screen only.
export function drawAround(listing, gutter, id) {
  for (const element of drawn) element.classList.remove("drawn");
  drawn = [];
  const chunk = document.getElementById(id)?.closest(".chunk");
  if (!chunk || chunk.parentElement !== listing) return;
  const at = Array.prototype.indexOf.call(listing.children, chunk);
  for (const column of [listing, gutter]) {
    const chunks = column.children;
    for (let i = Math.max(0, at - 1); i <= Math.min(at + 1, chunks.length - 1); i++) {
      chunks[i].classList.add("drawn");
      drawn.push(chunks[i]);
    }
  }
}

export function clearListing(listing, gutter) {
  cancelAnimationFrame(frame);
  clearTimeout(task);
  drawn = [];
  listing.textContent = "";
  gutter.textContent = "";
}

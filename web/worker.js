// The page's worker: reads the stretch into the core's memory, finds its
// lines and, in the traced view, its code and data, and answers the page's
// requests for rows, the whole text and the line of an address. The page
// itself only shows rows. A request to list supersedes every earlier one,
// whose work stops at its next slice.

import { TEXT_SIZE, loadCore } from "./core.js";
import { mallocFailed } from "./request.js";
import { RECORDS, Stretch } from "./stretch.js";
import { Trace } from "./trace.js";
import { wasmBytes } from "./wasm.js";

// The file is read a piece at a time, straight into the core's memory.
const PIECE = 16 << 20;
// Up to this size the page is sent the whole text, for #listing to hold.
const WHOLE_TEXT = 1 << 20;
// Past this size, a file that the browser cannot read is too large for it.
const LARGE = 256 << 20;

const post = (message, transfer) => postMessage(message, transfer ?? []);

const ready = (async () => {
  const core = await loadCore(wasmBytes());
  // The records and, after them, a position and a text buffer; scratch for
  // the analysis's labels and tables.
  const records = core.malloc(RECORDS * core.recordSize + 8 + TEXT_SIZE);
  const scratch = core.malloc(core.scratchSize);
  if (records === 0 || scratch === 0) throw new Error("the core's memory could not be had");
  post({ type: "ready", chips: core.chips, analysis: core.analysis });
  return { core, records, scratch };
})();

// The newest request to list, and what was listed for it; the listing
// under way, which a newer one waits for, so that the memory of the one it
// supersedes is free first.
let latest = 0;
let current = null;
let running = Promise.resolve();

function release() {
  if (current === null) return;
  current.trace?.free();
  current.stretch.free();
  current = null;
}

// Reads length bytes from offset of file into the core's memory at block.
async function read(file, offset, length, core, block, stale) {
  for (let done = 0; done < length; ) {
    const piece = Math.min(PIECE, length - done);
    const at = offset + done;
    const bytes = new Uint8Array(await file.slice(at, at + piece).arrayBuffer());
    if (stale()) return false;
    if (bytes.length !== piece) throw new Error("the file changed since it was picked");
    core.heap().set(bytes, block + done);
    done += piece;
  }
  return true;
}

function readFailed(request, failure) {
  const { name, offset, length } = request;
  if (length > LARGE) {
    return `${name} is too large for the page: the browser could not read ${length} bytes of it ` +
      `(${failure.message}). The quolvert program lists it: quolvert ${name} ${offset} ${length}\n`;
  }
  return `Couldn't read ${length} bytes from ${name}: ${failure.message}\n`;
}

// The whole text and, every chunk lines, where a line starts in it.
function wholeText(shown, chunk) {
  const parts = [];
  const starts = [0];
  const decoder = new TextDecoder("ascii");
  let lines = 0;
  let characters = 0;
  for (const part of shown.textParts()) {
    for (let i = 0; i < part.length; i++) {
      if (part[i] !== 10) continue;
      if (++lines % chunk === 0) starts.push(characters + i + 1);
    }
    characters += part.length;
    parts.push(decoder.decode(part));
  }
  return { text: parts.join(""), starts };
}

function list(request) {
  // An earlier listing's failure was told for its own request.
  running = running.catch(() => {}).then(() => listAfter(request));
  return running;
}

async function listAfter(request) {
  const { job, file, length, chip, origin, view, hints, chunk } = request;
  const { core, records, scratch } = await ready;
  const stale = () => latest !== job;
  if (stale()) return;
  release();
  const block = core.malloc(length);
  if (block === 0) {
    post({ type: "failed", job, message: mallocFailed(length) });
    return;
  }
  const stretch = new Stretch(core, block, length, chip, origin, records);
  let trace = null;
  let kept = false;
  try {
    try {
      if (!(await read(file, request.offset, length, core, block, stale))) return;
    } catch (failure) {
      post({ type: "failed", job, message: readFailed(request, failure) });
      return;
    }
    if (!(await stretch.indexLines(stale))) return;
    if (view === "traced") {
      const made = await Trace.make(stretch, hints, scratch, stale);
      if (made.stale) return;
      if (made.error !== undefined) {
        post({ type: "failed", job,
          message: `Couldn't trace ${length} bytes: ${core.strerror(made.error)}\n` });
        return;
      }
      trace = made.trace;
    }
    current = { job, stretch, trace };
    kept = true;
  } finally {
    if (!kept) stretch.free();
  }
  const shown = trace ?? stretch;
  post({ type: "listed", job, lines: shown.lines, rows: shown.rows(0, 2 * chunk), map: trace?.map });
  if (trace === null && length <= WHOLE_TEXT) post({ type: "whole", job, ...wholeText(stretch, chunk) });
}

function shownFor(job) {
  if (current === null || current.job !== job) return null;
  return current.trace ?? current.stretch;
}

const answers = {
  list,
  rows({ job, first, count }) {
    const shown = shownFor(job);
    if (shown !== null) post({ type: "rows", job, first, rows: shown.rows(first, count) });
  },
  // The line of an address, from a line on; or of a position.
  find({ job, address, position, from, purpose }) {
    const shown = shownFor(job);
    if (shown === null) return;
    const line = address !== undefined ? shown.find(address, from) : shown.lineOf(position);
    post({ type: "found", job, line, purpose });
  },
  // The whole text, for Download and Copy.
  text({ job, purpose }) {
    const shown = shownFor(job);
    if (shown === null) return;
    const blob = new Blob([...shown.textParts()], { type: "text/plain" });
    post({ type: "text", job, blob, purpose });
  },
};

onmessage = ({ data }) => {
  if (data.type === "list") latest = data.job;
  Promise.resolve()
    .then(() => answers[data.type](data))
    .catch((failure) => {
      post({ type: "failed", job: data.job, message: `The page failed: ${failure.message}\n` });
    });
};

ready.catch((failure) => post({ type: "unready", message: failure.message }));

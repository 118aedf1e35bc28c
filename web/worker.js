// The page's worker: reads the stretch into the core's memory, finds its
// lines and, in the traced view, its code and data, and answers the page's
// requests for rows, the whole text, the line of an address or a label, and
// the lines that hold a text; reads the fields' numbers and words the
// program's messages through the core; hashes a file, reads Intel HEX, and
// has the core judge a control file. The page itself only shows rows. A
// request to list supersedes every earlier one, whose work stops at its
// next slice.

import { originError, readAddress, readEntries, readGotoAddress, readRanges, readSoughtAddress } from "./addresses.js";
import { QUOLVERT, TEXT_SIZE, loadCore } from "./core.js";
import { fileHash } from "./file_hash.js";
import { findBytes, patternText, readBytePattern } from "./byte_find.js";
import { labelRow, search } from "./find.js";
import { lengthLeft, mallocFailed, readFailed, readRequest } from "./request.js";
import { RECORDS, Stretch, yieldToMessages } from "./stretch.js";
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
// The newest search; an older one stops at its next pause.
let latestSearch = 0;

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

function notRead(core, name, offset, length, failure) {
  if (length > LARGE) {
    return `${name} is too large for the page: the browser could not read ${length} bytes of it ` +
      `(${failure.message}). The quolvert program lists it: quolvert ${name} ${offset} ${length}\n`;
  }
  return readFailed(core, name, length, failure.message);
}

// The stretch, the origin and the hints that the fields name, as the
// program and the core read them: { offset, length, origin, entries,
// data }, or { message } to show instead, "" where there is nothing to
// list.
function readFields(core, { name, size, fields, view }) {
  const request = readRequest(core, name, size, fields.offset, fields.length);
  if (request.error) return { message: request.error };
  const origin = fields.origin.trim() === "" ? 0 : readAddress(core, fields.origin);
  if (origin === null) return { message: originError(fields.origin) };
  const entries = readEntries(core, fields.entries);
  const data = readRanges(core, fields.data);
  if (view === "traced") {
    const wrong = entries.error ?? data.error;
    if (wrong !== undefined) return { message: wrong };
  }
  if (request.length === 0) return { message: "" };
  return { ...request, origin, entries: entries.values ?? [], data: data.values ?? [] };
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
  const { job, file, name, chip, view, control, chunk } = request;
  const { core, records, scratch } = await ready;
  const stale = () => latest !== job;
  if (stale()) return;
  release();
  const fields = readFields(core, request);
  if (fields.message !== undefined) {
    post({ type: "refused", job, message: fields.message });
    return;
  }
  const { offset, length, origin, entries, data } = fields;
  const block = core.malloc(length);
  if (block === 0) {
    post({ type: "failed", job, message: mallocFailed(core, length) });
    return;
  }
  const stretch = new Stretch(core, block, length, chip, origin, records);
  let trace = null;
  let kept = false;
  try {
    try {
      if (!(await read(file, offset, length, core, block, stale))) return;
    } catch (failure) {
      post({ type: "failed", job, message: notRead(core, name, offset, length, failure) });
      return;
    }
    if (!(await stretch.indexLines(stale))) return;
    if (view === "traced") {
      const made = await Trace.make(stretch, { entries, data }, new TextEncoder().encode(control), scratch,
        stale);
      if (made.stale) return;
      if (made.error !== undefined) {
        const fault = made.line > 0 ? `the work on the file, line ${made.line}: ` : "";
        post({ type: "failed", job,
          message: `Couldn't trace ${length} bytes: ${fault}${core.strerror(made.error)}\n` });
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
  // What the analysis warns of in the work, such as a directive outside
  // the bytes, by the line of the work's control text.
  const warnings = trace === null ? [] : said(core, core.analysisWarnings(trace.analysis));
  post({ type: "listed", job, lines: shown.lines, rows: shown.rows(0, 2 * chunk), map: trace?.map, offset,
    length, origin, entries, warnings });
  if (trace === null && length <= WHOLE_TEXT) post({ type: "whole", job, ...wholeText(stretch, chunk) });
}

// Where the stretch listed stands in the core's memory.
function block() {
  return current.stretch.block;
}

function shownFor(job) {
  if (current === null || current.job !== job) return null;
  return current.trace ?? current.stretch;
}

// Where a line found starts, for the fragment.
function rowPosition(shown, line) {
  return line < 0 ? -1 : shown.rows(line, 1)[0].at;
}

// What find.js reads the listed view's text through.
function viewFor(job) {
  const shown = shownFor(job);
  if (shown === null) return null;
  const { stretch, trace } = current;
  return { shown, traced: trace !== null, origin: stretch.origin, size: stretch.size };
}

// Lets the worker answer for rows between two parts of a text, which are
// written from the position after the records, where rows decode from
// too: the position is put back, while the request is still the newest.
async function pauseText(stale) {
  const { core, records } = await ready;
  const cell = records + RECORDS * core.recordSize;
  const kept = core.heap().slice(cell, cell + 8);
  await yieldToMessages();
  if (stale()) return false;
  core.heap().set(kept, cell);
  return true;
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
    post({ type: "found", job, line, at: rowPosition(shown, line), purpose });
  },
  // The line of a label by its name, else of an address from a line on;
  // text that is neither is unread.
  async goto({ job, text, from }) {
    const view = viewFor(job);
    if (view === null) return;
    const { core } = await ready;
    const address = readGotoAddress(core, text);
    const name = /^[A-Za-z_][\w.]*$/.test(text) ? text : null;
    if (address === null && name === null) {
      post({ type: "found", job, line: -1, at: -1, purpose: "goto", unread: true });
      return;
    }
    let line = name === null ? -1 : labelRow(view, name);
    if (line < 0 && address !== null) line = view.shown.find(address, from);
    post({ type: "found", job, line, at: rowPosition(view.shown, line), purpose: "goto" });
  },
  // The lines that hold a text, or stand at an address; or, where the text
  // is a byte pattern, the lines where it starts in the bytes, and how
  // often it stands there.
  async search({ job, id, text }) {
    latestSearch = id;
    const view = viewFor(job);
    if (view === null) return;
    const { core } = await ready;
    const address = readSoughtAddress(core, text);
    const stale = () => latest !== job || latestSearch !== id;
    const pattern = readBytePattern(text);
    if (pattern === null) {
      const lines = await search(view, text, address, () => pauseText(stale));
      if (lines !== null) post({ type: "matches", job, id, lines }, [lines.buffer]);
      return;
    }
    const starts = await findBytes(() => core.heap(), block(), view.size, pattern, () => pauseText(stale));
    if (starts === null) return;
    const found = starts.map((at) => view.shown.lineOf(at));
    const lines = found.filter((row, i) => i === 0 || row !== found[i - 1]);
    post({ type: "matches", job, id, lines, bytes: { text: patternText(pattern), count: starts.length } },
      [lines.buffer]);
  },
  // The whole text, for Download and Copy; count lines of it from first
  // on, for Copy of a part; or the trace's control file.
  text({ job, purpose, first, count }) {
    const shown = shownFor(job);
    if (shown === null) return;
    const parts = purpose === "control" ? shown.controlParts()
      : count !== undefined ? [shown.linesText(first, count)] : shown.textParts();
    post({ type: "text", job, blob: new Blob([...parts], { type: "text/plain" }), purpose, count });
  },
  // The traced view's labels, for the panel that lists them.
  async labels({ job }) {
    const { scratch } = await ready;
    if (current === null || current.job !== job || current.trace === null) return;
    post({ type: "labels", job, labels: current.trace.labels(scratch) });
  },
  // What is left of a file of size bytes from the offset typed.
  async left({ id, size, offset }) {
    post({ type: "left", id, length: lengthLeft((await ready).core, size, offset) });
  },
  // The file's hash, or null where the browser cannot read it, which the
  // listing says.
  async hash({ id, file }) {
    const hash = await fileHash(file).catch(() => null);
    post({ type: "hashed", id, hash });
  },
  // Intel HEX into the bytes it gives, from its lowest address.
  async ihex({ id, file }) {
    const { core } = await ready;
    let text;
    try {
      text = new Uint8Array(await file.arrayBuffer());
    } catch (failure) {
      post({ type: "ihexed", id, message: `Couldn't read ${file.name}: ${failure.message}` });
      return;
    }
    const read = core.ihexParse(text);
    if (read.error !== undefined) {
      const at = read.line > 0 ? `, line ${read.line}` : "";
      post({ type: "ihexed", id, message: `${file.name}${at}: ${core.strerror(read.error)}` });
    } else {
      post({ type: "ihexed", id, bytes: read.bytes, origin: read.origin }, [read.bytes.buffer]);
    }
  },
  // The core's reading of a control, from its text or from directives
  // that the core writes first (an edit): { line, message } for a fault;
  // else message "", the warnings of its lines, the directives that it
  // reads, and the text that the core writes of them, a label's own name
  // (Lxxxx) no name of the user's. An edit's ranges lie over the earlier
  // ones, which the core resolves as it does in any file: those warnings
  // are no fault of the edit.
  async check({ id, text, directives }) {
    const { core } = await ready;
    const fault = (line, code) => post({ type: "checked", id, line, message: core.strerror(code) });
    let read = text;
    if (directives !== undefined) {
      const written = core.controlWrite(directives);
      if (written.error !== undefined) return fault(0, written.error);
      read = written.text;
    }
    const parsed = core.controlParse(new TextEncoder().encode(read));
    if (parsed.error !== undefined) return fault(parsed.line, parsed.error);
    try {
      const layered = directives === undefined ? [] : [QUOLVERT.W_OVERLAP, QUOLVERT.W_WORDS];
      const warnings = said(core, core.controlWarnings(parsed.control).filter(({ code }) => !layered.includes(code)));
      const given = core.controlDirectives(parsed.control);
      const written = core.controlWrite(given.filter(({ own }) => !own));
      if (written.error !== undefined) return fault(0, written.error);
      post({ type: "checked", id, line: 0, message: "", warnings, directives: given, text: written.text });
    } finally {
      core.controlFree(parsed.control);
    }
  },
};

// Warnings with their texts.
function said(core, warnings) {
  return warnings.map(({ line, code }) => ({ line, message: core.strerror(code) }));
}

onmessage = ({ data }) => {
  if (data.type === "list") latest = data.job;
  Promise.resolve()
    .then(() => answers[data.type](data))
    .catch((failure) => {
      post({ type: "failed", job: data.job, message: `The page failed: ${failure.message}\n` });
    });
};

ready.catch((failure) => post({ type: "unready", message: failure.message }));

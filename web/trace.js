// The traced view of a stretch, in the worker, from the core's code-flow
// analysis: its rows as the core writes them (each row's text, with spans
// that say where its label, target, comment and the places the comment
// names stand), made into the page's parts, a map of the image, the
// annotated listing that quolvert_annotate writes, and the control file
// that quolvert_write_control writes.

import { NAMES, QUOLVERT, ROWS } from "./core.js";
import { RECORDS, gutterOf, yieldToMessages } from "./stretch.js";

// The map's columns.
const MAP_SIZE = 1024;
// The bytes of a data row that its gutter shows, at most: a row of text
// holds up to a string's 22 or so, which its directive and comment show
// whole; its gutter shows the first 8 and their text, and an ellipsis.
const GUTTER_BYTES = 8;
// A data row's address and bytes padded to a full row of 8, so that the
// text stands at one column on every row.
const GUTTER_BYTES_WIDTH = "0000  ".length + 3 * GUTTER_BYTES - 1;

// A byte as the gutter's text column shows it: printable ASCII, else a dot.
function shownByte(byte) {
  return byte >= 0x20 && byte < 0x7f ? String.fromCharCode(byte) : ".";
}

export class Trace {
  // Analyses the stretch with the hints and the control file's text, as
  // bytes; { trace }, or { error } with a QUOLVERT_E_ code and, for a fault
  // of the control file, its line.
  static async make(stretch, hints, control, scratch, stale) {
    const { core, block, size, chip, origin } = stretch;
    const inside = (address) => ((address - origin) & 0xffff) < size;
    const entries = hints.entries.filter(inside);
    const data = hints.data.filter(([first, last]) => first <= last);
    const parsed = control.length === 0 ? { control: 0 } : core.controlParse(control);
    if (parsed.error !== undefined) return parsed;
    const made = core.analyze(chip, block, size, origin, entries, data, parsed.control, scratch);
    if (parsed.control !== 0) core.controlFree(parsed.control);
    if (made.error !== undefined) return made;
    const trace = new Trace(stretch, made.analysis);
    if (trace.rowBuffer === 0 || !(await trace.layOut(stale))) {
      trace.free();
      return trace.rowBuffer === 0 ? { error: QUOLVERT.E_MEMORY } : { stale: true };
    }
    return { trace };
  }

  constructor(stretch, analysis) {
    this.stretch = stretch;
    this.core = stretch.core;
    this.analysis = analysis;
    this.rowBuffer = this.core.malloc(ROWS * this.core.rowSize);
  }

  free() {
    if (this.analysis !== 0) this.core.analysisFree(this.analysis);
    this.analysis = 0;
    if (this.rowBuffer !== 0) this.core.free(this.rowBuffer);
    this.rowBuffer = 0;
  }

  // The map of the bytes' kinds, counted by column.
  async layOut(stale) {
    const { core, analysis } = this;
    const { size } = this.stretch;
    const map = (this.map = new Uint32Array(Math.min(MAP_SIZE, size) * 3));
    const columns = map.length / 3;
    for (let pc = 0; pc < size; pc++) {
      const kind = core.kind(analysis, pc);
      // Code, data and conflicts counted by column of the map.
      const column = Math.floor((pc * columns) / size);
      map[column * 3 + (kind === QUOLVERT.BYTE_CONFLICT ? 2 : kind === QUOLVERT.BYTE_DATA ? 1 : 0)]++;
      if ((pc & 0xfffff) === 0xfffff) {
        await yieldToMessages();
        if (stale()) return false;
      }
    }
    this.rowTotal = core.rowCount(analysis);
    return true;
  }

  get lines() {
    return this.rowTotal;
  }

  // The row that lists position.
  rowOf(position) {
    return this.core.rowOf(this.analysis, position);
  }

  lineOf(position) {
    return position >= 0 && position < this.stretch.size ? this.rowOf(position) : -1;
  }

  // Whether shown is the name of the label at position, as the core names
  // it, rather than its address.
  names(position, shown) {
    return this.core.findLabel(this.analysis, shown) === position;
  }

  // The row of the label named name, in any case; -1 for none.
  labelRow(name) {
    const at = this.core.findLabel(this.analysis, name);
    return at < 0 ? -1 : this.rowOf(at);
  }

  // A link to the row of position.
  linkTo(position, text, title) {
    return { text, at: position, line: this.rowOf(position), title };
  }

  // The page's parts of a row: its text as the core wrote it, with its
  // label and the places it names as links; its comment apart, without the
  // address and bytes that the gutter shows, and left out where that was
  // all it said.
  partsOf(row) {
    const { text, spans } = row;
    const comment = spans.find((span) => span.kind === QUOLVERT.SPAN_COMMENT);
    const where = spans.find((span) => span.kind === QUOLVERT.SPAN_WHERE);
    const codeEnd = comment?.start ?? text.length;
    // Spans within [from, to) of text as parts, each named place a link.
    const partsIn = (from, to) => {
      const parts = [];
      let at = from;
      for (const span of spans) {
        if (span.start < from || span.start >= to) continue;
        const shown = text.slice(span.start, span.start + span.length);
        let part = null;
        if (span.kind === QUOLVERT.SPAN_LABEL) part = { label: shown };
        else if (span.kind === QUOLVERT.SPAN_TARGET) part = this.linkTo(span.pc, shown, `Go to ${shown}`);
        else if (span.kind === QUOLVERT.SPAN_REF) {
          part = this.linkTo(span.pc, shown,
            this.names(span.pc, shown) ? `Go to ${shown}` : `Go to the line at ${shown}`);
        }
        if (part === null) continue;
        if (span.start > at) parts.push(text.slice(at, span.start));
        parts.push(part);
        at = span.start + span.length;
      }
      if (to > at) parts.push(text.slice(at, to));
      return parts;
    };
    // Past the address and bytes, or past the ';' of a comment without them.
    const said = where !== undefined ? where.start + where.length : Math.min(codeEnd + 1, text.length);
    const notes = text.slice(said).trimStart();
    if (comment === undefined || notes === "") return partsIn(0, codeEnd).map((part, i, all) =>
      i === all.length - 1 && typeof part === "string" ? part.trimEnd() : part);
    const notesAt = text.length - notes.length;
    return [...partsIn(0, codeEnd), { comment: ["; ", ...partsIn(notesAt, text.length)] }];
  }

  // A code row's address and bytes; a data row's, up to GUTTER_BYTES of
  // them, and those bytes as text.
  gutterOf(row) {
    if (row.kind === QUOLVERT.ROW_CODE) return gutterOf(this.stretch, row.insn);
    if (row.kind !== QUOLVERT.ROW_DATA) return "";
    const count = Math.min(row.size, GUTTER_BYTES);
    const at = this.stretch.block + row.pc;
    const shown = this.core.where(row.address, at, count);
    const text = Array.from(this.core.heap().subarray(at, at + count), shownByte).join("");
    return `${shown.padEnd(GUTTER_BYTES_WIDTH)}  ${text}${row.size > count ? "…" : ""}`;
  }

  rows(first, count) {
    const out = [];
    const last = Math.min(first + count, this.rowTotal);
    for (let index = first; index < last; ) {
      const got = this.core.rows(this.analysis, index, last - index, this.rowBuffer);
      if (got.length === 0) break;
      for (const row of got) {
        // The .end row, and the names defined before it, stand past the
        // last byte: rows chosen down to them choose through that byte, and
        // none past it.
        const past = row.kind === QUOLVERT.ROW_END || row.kind === QUOLVERT.ROW_SYMBOL || (row.pc > 0 && row.pc >= this.stretch.size);
        const at = past ? Math.max(row.pc - 1, 0) : row.pc;
        out.push({ at, size: row.size, gutter: this.gutterOf(row), kind: NAMES.ROW_[row.kind].toLowerCase(),
          format: row.kind === QUOLVERT.ROW_DATA ? row.format : undefined, parts: this.partsOf(row) });
      }
      index += got.length;
    }
    return out;
  }

  // Every label, given or made, by position: its name as its row shows
  // it, its address, its row and how many places reach it.
  // Every label, given or made, by position: its name as the core gives
  // it, its address, its row and how many places reach it.
  labels(scratch) {
    return this.core.labels(this.analysis, scratch).map(({ pc, address, refs }, index) => ({
      name: this.core.labelName(this.analysis, index), address, at: pc, line: this.rowOf(pc), refs: refs.length,
    }));
  }

  find(address, from) {
    const { origin, size } = this.stretch;
    const first = (address - origin) & 0xffff;
    if (first >= size) return -1;
    let at = first;
    if (from > first) at = first + Math.ceil((from - first) / 0x10000) * 0x10000;
    if (at >= size) at = first;
    return this.rowOf(at);
  }

  // The annotated listing's lines from row first on, count of them.
  linesText(first, count) {
    const lines = [];
    for (let index = first, last = Math.min(first + count, this.rowTotal); index < last; ) {
      const got = this.core.rows(this.analysis, index, last - index, this.rowBuffer);
      if (got.length === 0) break;
      for (const row of got) lines.push(`${row.text}\n`);
      index += got.length;
    }
    return lines.join("");
  }

  *textParts() {
    yield* this.parts((cursor, text) => this.core.annotate(this.analysis, cursor, text));
  }

  // What the trace found, as a control file that d48 reads too.
  *controlParts() {
    yield* this.parts((cursor, text) => this.core.writeControl(this.analysis, cursor, text));
  }

  *parts(write) {
    const { core } = this;
    const { records } = this.stretch;
    const cursor = records + RECORDS * core.recordSize;
    const text = cursor + 8;
    core.dataView().setUint32(cursor, 0, true);
    for (;;) {
      const written = write(cursor, text);
      if (written === 0) return;
      yield core.heap().slice(text, text + written);
    }
  }
}

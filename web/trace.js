// The traced view of a stretch, in the worker, from the core's code-flow
// analysis: which bytes are code and which data, its labels and who
// reaches them, as rows (an instruction, a .db row of up to 8 bytes, a note
// on an instruction that begins inside another), a map of the image, and
// the annotated listing that quolvert_annotate writes.

import { RECORD_SIZE } from "./core.js";
import { hex2, hex4 } from "./hex.js";
import { INSN_BANKED, RECORDS, gutterOf, targetColumn, yieldToMessages } from "./stretch.js";

// What a byte is, and the kinds of a label, as <quolvert/quolvert.h> has them.
const BYTE_CONFLICT = 3;
const LABEL_RESET = 1;
const LABEL_INTERRUPT = 2;
const LABEL_TIMER = 4;
const LABEL_CALL = 8;
const LABEL_JUMP = 16;
const LABEL_BRANCH = 32;
const LABEL_HINT = 64;
const TABLE_JUMP = 1;
const CHIP_UPI41 = 1;

const ROW_ORG = 0;
const ROW_CODE = 1;
const ROW_DATA = 2;
const ROW_NOTE = 3;
const KINDS = ["org", "code", "data", "note"];
const DATA_ROW = 8;
// The columns of the annotated listing: label, instruction, comment.
const LABEL_WIDTH = 8;
const INSN_WIDTH = 21;
// Cross-references shown on a line; the rest are counted.
const REFS_SHOWN = 8;
// The map's columns.
const MAP_SIZE = 1024;

function labelName(address) {
  return `L${hex4(address)}`;
}

export class Trace {
  // Analyses the stretch; { trace } or { error } with a QUOLVERT_E_ code.
  static async make(stretch, hints, scratch, stale) {
    const { core, block, size, chip, origin } = stretch;
    const inside = (address) => ((address - origin) & 0xffff) < size;
    const entries = hints.entries.filter(inside);
    const data = hints.data.filter(([first, last]) => first <= last);
    const made = core.analyze(chip, block, size, origin, entries, data, scratch);
    if (made.error !== undefined) return made;
    const trace = new Trace(stretch, made.analysis, scratch);
    if (!(await trace.layOut(stale))) {
      trace.free();
      return { stale: true };
    }
    return { trace };
  }

  constructor(stretch, analysis, scratch) {
    this.stretch = stretch;
    this.core = stretch.core;
    this.analysis = analysis;
    this.scratch = scratch;
  }

  free() {
    if (this.analysis !== 0) this.core.analysisFree(this.analysis);
    this.analysis = 0;
  }

  // The bytes' kinds and banks, the labels, and where each row starts.
  async layOut(stale) {
    const { core, analysis, scratch } = this;
    const { size } = this.stretch;
    const starts = (this.starts = new Uint8Array(size));
    const conflict = (this.conflict = new Uint8Array(size));
    const map = (this.map = new Uint32Array(Math.min(MAP_SIZE, size) * 3));
    const columns = map.length / 3;
    for (let pc = 0; pc < size; pc++) {
      const banks = core.banks(analysis, pc);
      const kind = core.kind(analysis, pc);
      starts[pc] = banks > 0 ? banks : 0;
      conflict[pc] = kind === BYTE_CONFLICT ? 1 : 0;
      // Code, data and conflicts counted by column of the map.
      const column = Math.floor((pc * columns) / size);
      map[column * 3 + (kind === BYTE_CONFLICT ? 2 : kind === 0 ? 1 : 0)]++;
      if ((pc & 0xfffff) === 0xfffff) {
        await yieldToMessages();
        if (stale()) return false;
      }
    }
    this.labels = new Map();
    this.reaches = new Map();
    for (const label of core.labels(analysis, scratch)) {
      this.labels.set(label.pc, label);
      for (const from of label.refs) {
        if (!this.reaches.has(from)) this.reaches.set(from, []);
        this.reaches.get(from).push(label);
      }
    }
    this.tables = new Map(core.tables(analysis, scratch).map((table) => [table.pc, table]));

    // Rows: .org, then an instruction at every start the walk meets, a note
    // for each that begins inside one, and data up to 8 bytes a row.
    const rowAt = [0];
    const rowKind = [ROW_ORG];
    const { records } = this.stretch;
    const cell = records + RECORDS * RECORD_SIZE;
    for (let pc = 0; pc < size; ) {
      if (starts[pc] !== 0) {
        // A run of code, from one call for its records.
        core.dataView().setUint32(cell, pc, true);
        const got = core.decodeList(this.stretch.chip, this.stretch.block, size,
          this.stretch.origin, cell, records, RECORDS);
        const heap = core.heap();
        for (let i = 0; i < got && pc < size && starts[pc] !== 0; i++) {
          rowAt.push(pc);
          rowKind.push(ROW_CODE);
          const length = heap[records + i * RECORD_SIZE + 4];
          for (let inner = pc + 1; inner < pc + length && inner < size; inner++) {
            if (starts[inner] !== 0) {
              rowAt.push(inner);
              rowKind.push(ROW_NOTE);
            }
          }
          pc += length;
        }
        continue;
      }
      rowAt.push(pc);
      rowKind.push(ROW_DATA);
      let end = pc + 1;
      while (end < size && end - pc < DATA_ROW && starts[end] === 0) end++;
      pc = end;
    }
    this.rowAt = Uint32Array.from(rowAt);
    this.rowKind = Uint8Array.from(rowKind);
    return true;
  }

  record(pc) {
    const { core } = this;
    const { chip, block, size, origin, records } = this.stretch;
    const cell = records + RECORDS * RECORD_SIZE;
    core.dataView().setUint32(cell, pc, true);
    core.decodeList(chip, block, size, origin, cell, records, 1);
    return core.record(records, 0, pc);
  }

  get lines() {
    return this.rowAt.length;
  }

  // The row that holds position: the last that starts at or before it.
  rowOf(position) {
    const rowAt = this.rowAt;
    let low = 1;
    let high = rowAt.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >>> 1;
      if (rowAt[middle] <= position) low = middle;
      else high = middle - 1;
    }
    return low;
  }

  lineOf(position) {
    return position >= 0 && position < this.stretch.size ? this.rowOf(position) : -1;
  }

  // A link to the row of position.
  linkTo(position, text, title) {
    return { text, at: position, line: this.rowOf(position), title };
  }

  vectorName(kinds) {
    const names = [];
    if (kinds & LABEL_RESET) names.push("reset");
    if (kinds & LABEL_INTERRUPT) {
      names.push(this.stretch.chip === CHIP_UPI41 ? "input buffer full" : "interrupt");
    }
    if (kinds & LABEL_TIMER) names.push("timer");
    if (kinds & LABEL_HINT) names.push("entry given");
    return names;
  }

  // A label's comment: its vectors, then who reaches it and how.
  labelComment(label, parts) {
    const words = this.vectorName(label.kinds);
    if (words.length > 0) parts.push(words.join(", "));
    const ways = [];
    if (label.kinds & LABEL_CALL) ways.push("called");
    if (label.kinds & LABEL_JUMP) ways.push("jumped to");
    if (label.kinds & LABEL_BRANCH) ways.push("branched to");
    if (label.refs.length === 0) return;
    parts.push(`${words.length > 0 ? "; " : ""}${ways.join(", ") || "reached"} from `);
    label.refs.slice(0, REFS_SHOWN).forEach((from, i) => {
      if (i > 0) parts.push(", ");
      const address = (this.stretch.origin + from) & 0xffff;
      parts.push(this.linkTo(from, `$${hex4(address)}`, `Go to the line at $${hex4(address)}`));
    });
    if (label.refs.length > REFS_SHOWN) parts.push(` and ${label.refs.length - REFS_SHOWN} more`);
  }

  codeRow(pc) {
    const record = this.record(pc);
    const parts = [];
    const label = this.labels.get(pc);
    if (label) {
      const name = `${labelName(label.address)}:`;
      parts.push({ label: name }, " ".repeat(Math.max(1, LABEL_WIDTH - name.length)));
    } else {
      parts.push(" ".repeat(LABEL_WIDTH));
    }
    // A jump, call or conditional jump to a label: the label, a link, in
    // the bank that the trace found; a second label in the other bank too.
    const reached = this.reaches.get(pc) ?? [];
    const column = targetColumn(record);
    let shown = record.text;
    const comment = [];
    if (label) this.labelComment(label, comment);
    if (reached.length > 0 && column >= 0) {
      const [first, ...others] = reached;
      const name = labelName(first.address);
      const bank = record.flags & INSN_BANKED
        ? `, in bank ${(first.address >> 11) & 1}, as the trace found it` : "";
      parts.push(record.text.slice(0, column), this.linkTo(first.pc, name, `Go to ${name}${bank}`));
      shown = record.text.slice(0, column) + name;
      others.forEach((other, i) => {
        const otherName = labelName(other.address);
        comment.push(i > 0 ? ", " : comment.length > 0 ? "; also " : "also ",
          this.linkTo(other.pc, otherName, `Go to ${otherName}, in bank ${(other.address >> 11) & 1}`));
      });
    } else {
      parts.push(record.text);
    }
    const table = this.tables.get(pc);
    if (table) {
      const what = table.kind === TABLE_JUMP ? "jumps through" : "reads";
      comment.push(`${comment.length > 0 ? "; " : ""}${what} page $${hex4(table.page)}`);
    }
    if (comment.length > 0) {
      parts.push(" ".repeat(Math.max(1, INSN_WIDTH - shown.length)), { comment: ["; ", ...comment] });
    }
    return { at: pc, gutter: gutterOf(record, this.stretch.size), kind: "code", parts };
  }

  dataRow(pc, end) {
    const { block } = this.stretch;
    const heap = this.core.heap();
    const bytes = [];
    for (let at = pc; at < end; at++) bytes.push(heap[block + at]);
    const address = (this.stretch.origin + pc) & 0xffff;
    return {
      at: pc,
      gutter: `${hex4(address)}  ${bytes.slice(0, 2).map(hex2).join(" ")}${bytes.length > 2 ? " …" : ""}`,
      kind: "data",
      parts: [" ".repeat(LABEL_WIDTH), `.db ${bytes.map((byte) => `$${hex2(byte)}`).join(",")}`],
    };
  }

  noteRow(pc) {
    const record = this.record(pc);
    return {
      at: pc,
      gutter: gutterOf(record, this.stretch.size),
      kind: "note",
      parts: [" ".repeat(LABEL_WIDTH), { comment: [`; ${record.text} begins inside the instruction above, where the trace also reached`] }],
    };
  }

  rows(first, count) {
    const out = [];
    const { rowAt, rowKind } = this;
    const last = Math.min(first + count, rowAt.length);
    for (let row = first; row < last; row++) {
      const pc = rowAt[row];
      switch (rowKind[row]) {
        case ROW_ORG:
          out.push({ at: 0, gutter: "", kind: KINDS[ROW_ORG],
            parts: [" ".repeat(LABEL_WIDTH), `.org $${hex4(this.stretch.origin)}`] });
          break;
        case ROW_CODE:
          out.push(this.codeRow(pc));
          break;
        case ROW_NOTE:
          out.push(this.noteRow(pc));
          break;
        default:
          out.push(this.dataRow(pc, row + 1 < rowAt.length ? rowAt[row + 1] : this.stretch.size));
      }
    }
    return out;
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

  *textParts() {
    const { core } = this;
    const { records } = this.stretch;
    const cursor = records + RECORDS * RECORD_SIZE;
    const text = cursor + 8;
    core.dataView().setUint32(cursor, 0, true);
    for (;;) {
      const written = core.annotate(this.analysis, cursor, text);
      if (written === 0) return;
      yield core.heap().slice(text, text + written);
    }
  }
}

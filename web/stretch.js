// A stretch in the module's memory, in the worker: its bytes, where its
// lines start (from the core's records, once), its rows for the plain view
// a window at a time, and its text.

import { QUOLVERT } from "./core.js";
import { hex4 } from "./hex.js";
import { LineIndex } from "./line_index.js";

// Records decoded a call: the record block holds as many.
export const RECORDS = 4096;
// Time the worker works before it looks for a newer request.
const SLICE_MS = 20;

// Hands the worker back to its messages for a moment.
export function yieldToMessages() {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(0);
  });
}

// The gutter: the line's address, then its bytes, a cut-off instruction at
// the end with only the byte that was loaded; as the core writes them.
export function gutterOf(stretch, record) {
  const loaded = Math.min(record.size, stretch.size - record.position);
  return stretch.core.where(record.address, stretch.block + record.position, loaded);
}

// Where the address of a jump or call stands in its line, as its record
// says. -1 where it shows none.
function targetColumn(record) {
  return record.targetLength > 0 ? record.targetAt : -1;
}

// The address that a jump, call or conditional jump goes to, as its record
// gives it: a jmp or call in the bank of the line it stands on. null for
// none.
function destination(record) {
  const { flow, target } = record;
  return flow === QUOLVERT.FLOW_JUMP || flow === QUOLVERT.FLOW_CALL || flow === QUOLVERT.FLOW_BRANCH ? target : null;
}

// The position of an address, counted from the record's: addresses that
// wrap in 64 KiB or in a bank are near the line all the same.
function positionNear(record, address) {
  return record.position + ((((address - record.address + 0x8000) & 0xffff) - 0x8000));
}

export class Stretch {
  constructor(core, block, size, chip, origin, records) {
    this.core = core;
    this.block = block;
    this.size = size;
    this.chip = chip;
    this.origin = origin;
    this.records = records;
    this.index = new LineIndex(size);
  }

  free() {
    this.core.free(this.block);
    this.block = 0;
  }

  // Finds every line's position, a slice at a time; false where stale()
  // says a newer request came first.
  async indexLines(stale) {
    const { core, block, size, chip, origin, records, index } = this;
    const pc = records + RECORDS * core.recordSize;
    core.dataView().setUint32(pc, 0, true);
    let position = 0;
    let sliceEnd = performance.now() + SLICE_MS;
    while (position < size) {
      const got = core.decodeList(chip, block, size, origin, pc, records, RECORDS);
      const heap = core.heap();
      for (let i = 0, at = records + core.sizeAt; i < got; i++, at += core.recordSize) {
        index.add(position);
        position += heap[at];
      }
      if (performance.now() > sliceEnd) {
        await yieldToMessages();
        if (stale()) return false;
        sliceEnd = performance.now() + SLICE_MS;
      }
    }
    index.finish();
    return true;
  }

  get lines() {
    return this.index.count;
  }

  // The records of count lines from line first on.
  decode(first, count) {
    const { core, block, size, chip, origin, records, index } = this;
    const pc = records + RECORDS * core.recordSize;
    let position = index.positionOf(first);
    core.dataView().setUint32(pc, position, true);
    const got = core.decodeList(chip, block, size, origin, pc, records, Math.min(count, RECORDS));
    const out = [];
    for (let i = 0; i < got; i++) {
      const record = core.record(records, i, position);
      out.push(record);
      position += record.size;
    }
    return out;
  }

  // Where a record's jump goes, as a line of the stretch: { at, line,
  // address }, or null where it goes to no line's start.
  link(record) {
    const address = destination(record);
    if (address === null) return null;
    const at = positionNear(record, address);
    if (!this.index.isStart(at)) return null;
    return { at, line: this.index.lineAt(at), address };
  }

  // The rows of the plain view for count lines from first on.
  rows(first, count) {
    return this.decode(first, count).map((record) => {
      const row = { at: record.position, size: record.size, gutter: gutterOf(this, record), text: record.text };
      const link = this.link(record);
      const column = targetColumn(record);
      if (link !== null && column >= 0) {
        let title = `Go to $${hex4(link.address)}`;
        if (record.flags & QUOLVERT.INSN_BANKED) {
          title += ", in this line's bank: the plain view does not follow sel mb";
        }
        row.link = { column, at: link.at, line: link.line, title };
      }
      return row;
    });
  }

  // The line that holds position, -1 past the stretch.
  lineOf(position) {
    return position >= 0 && position < this.size ? this.index.lineAt(position) : -1;
  }

  // The line of the first position at or after position from whose address
  // is address, else the first such position; -1 where there is none.
  find(address, from) {
    const first = (address - this.origin) & 0xffff;
    if (first >= this.size) return -1;
    let at = first;
    if (from > first) at = first + Math.ceil((from - first) / 0x10000) * 0x10000;
    if (at >= this.size) at = first;
    return this.index.lineAt(at);
  }

  // The whole listing, as quolvert_list_chip writes it, in parts of bytes.
  // The listing's lines from line first on, count of them.
  linesText(first, count) {
    return this.rows(first, count).map((row) => `${row.text}\n`).join("");
  }

  *textParts() {
    const { core, block, size, chip, origin, records } = this;
    const pc = records + RECORDS * core.recordSize;
    const text = pc + 4;
    core.dataView().setUint32(pc, 0, true);
    for (;;) {
      const written = core.listChip(chip, block, size, origin, pc, text);
      if (written === 0) return;
      yield core.heap().slice(text, text + written);
    }
  }
}

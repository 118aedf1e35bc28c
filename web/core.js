// The quolvert core in WebAssembly, called through its C API only: records
// (quolvert_decode_list) for lengths, addresses and targets, quolvert_list_chip
// for the text, and the code-flow analysis where the module has it. Runs in
// the worker.

// As quolvert_list lists at full speed.
export const TEXT_SIZE = 65536;
// What emscripten lets the module's memory grow to.
const MEMORY_LIMIT = 2 ** 31;
// The analysis's calls: present in the module once the core has them.
const ANALYSIS = [
  "quolvert_analyze", "quolvert_analysis_free", "quolvert_analysis_kind",
  "quolvert_analysis_banks", "quolvert_analysis_label_count", "quolvert_analysis_label",
  "quolvert_analysis_refs", "quolvert_analysis_table_count", "quolvert_analysis_table",
  "quolvert_annotate", "quolvert_row_count", "quolvert_rows", "quolvert_row_of",
  "quolvert_analyze_control", "quolvert_control_parse", "quolvert_control_free",
  "quolvert_write_control", "quolvert_control_directives", "quolvert_control_warnings",
  "quolvert_analysis_label_name", "quolvert_analysis_find_label", "quolvert_control_write",
  "quolvert_analysis_warnings",
];
// Rows of the annotated listing fetched a call.
export const ROWS = 64;
// The C API's enum values by name without "QUOLVERT_", FLOW_JUMP, and each
// enum's names by value, by prefix, as the core gives them
// (quolvert_enums): filled as the core loads, since the page restates none.
export const QUOLVERT = {};
export const NAMES = {};
// A label's name and its NUL, QUOLVERT_CONTROL_NAME_MAX and more.
const NAME_SIZE = 64;

// The core imports the system calls of its fatal paths, which a checked
// instruction list never takes; should one be taken, the page says which.
function importsFor(module) {
  const imports = {};
  for (const { module: from, name, kind } of WebAssembly.Module.imports(module)) {
    if (kind !== "function") continue;
    imports[from] ??= {};
    imports[from][name] =
      name === "emscripten_notify_memory_growth"
        ? () => {}
        : () => {
            throw new Error(`The core called ${from}.${name}, which the page lacks.`);
          };
  }
  return imports;
}

// The C API's structs as the core describes them (quolvert_layout): for
// each, its size and its fields' offsets, sizes and kinds.
function parseLayout(text) {
  const structs = {};
  let current = null;
  for (const line of text.split("\n")) {
    const words = line.split(" ");
    if (words[0] === "struct") {
      current = { size: Number(words[2]), fields: {} };
      structs[words[1]] = current;
    } else if (words.length === 5) {
      const [name, offset, size, count, kind] = words;
      current.fields[name] = { offset: Number(offset), size: Number(size), count: Number(count), kind };
    }
  }
  return structs;
}

// The enums' values, from their text: "enum PREFIX", then "NAME VALUE" a
// line.
function readEnums(text) {
  let prefix = "";
  for (const line of text.split("\n")) {
    const [name, value] = line.split(" ");
    if (name === "enum") {
      prefix = value;
      NAMES[prefix.slice("QUOLVERT_".length)] = [];
    } else if (value !== undefined) {
      QUOLVERT[name.slice("QUOLVERT_".length)] = Number(value);
      NAMES[prefix.slice("QUOLVERT_".length)][Number(value)] = name.slice(prefix.length);
    }
  }
}

// An unsigned field of a struct at at, as the layout gives it, set.
function writeField(view, at, field, value) {
  const where = at + field.offset;
  if (field.size === 1) view.setUint8(where, value);
  else if (field.size === 2) view.setUint16(where, value, true);
  else view.setUint32(where, value, true);
}

// An unsigned field of a struct at at, as the layout gives it.
function readField(view, at, field) {
  const where = at + field.offset;
  switch (field.size) {
    case 1:
      return field.kind === "s" ? view.getInt8(where) : view.getUint8(where);
    case 2:
      return view.getUint16(where, true);
    default:
      return view.getUint32(where, true);
  }
}

function cString(heap, at, size) {
  let text = "";
  for (let i = at; i < at + size && heap[i] !== 0; i++) text += String.fromCharCode(heap[i]);
  return text;
}

// A row's text, as UTF-8, in which a control file's comments may hold more
// than ASCII; its spans, counted in bytes, moved to count characters.
function rowText(bytes, spans) {
  if (bytes.every((byte) => byte < 0x80)) return String.fromCharCode(...bytes);
  const text = new TextDecoder().decode(bytes);
  // Where each byte's character starts in the text.
  const at = new Uint16Array(bytes.length + 1);
  let characters = 0;
  for (let i = 0; i < bytes.length; i++) {
    at[i] = characters;
    if ((bytes[i] & 0xc0) !== 0x80) characters += bytes[i] >= 0xf0 ? 2 : 1;
  }
  at[bytes.length] = text.length;
  for (const span of spans) {
    const end = at[Math.min(span.start + span.length, bytes.length)];
    span.start = at[Math.min(span.start, bytes.length)];
    span.length = end - span.start;
  }
  return text;
}

// One decoded instruction, as the page uses it: its fields, and the parts
// of its text that the record says where they stand.
class Record {
  constructor(heap, view, insn, at, position) {
    const { fields } = insn;
    this.position = position;
    for (const name of ["address", "target", "size", "flow", "flags", "bank"]) {
      this[name] = readField(view, at, fields[name]);
    }
    this.bytes = [heap[at + fields.bytes.offset], heap[at + fields.bytes.offset + 1]];
    this.text = cString(heap, at + fields.text.offset, fields.text.count);
    this.mnemonic = this.text.slice(0, readField(view, at, fields.mnemonic_length));
    this.operands = this.text.slice(readField(view, at, fields.operands_at));
    this.targetAt = readField(view, at, fields.target_at);
    this.targetLength = readField(view, at, fields.target_length);
  }
}

class Core {
  constructor(exports) {
    this.exports = exports;
    this.view = null;
    this.analysis = ANALYSIS.every((name) => typeof exports[name] === "function");
    this.structs = parseLayout(cString(this.heap(), exports.quolvert_layout(), 1 << 16));
    readEnums(cString(this.heap(), exports.quolvert_enums(), 1 << 16));
    this.insn = this.structs.quolvert_insn;
    // The size of a record, and where its size stands in it.
    this.recordSize = this.insn.size;
    this.sizeAt = this.insn.fields.size.offset;
    // Where a line's bytes stand, written here by quolvert_where.
    this.whereText = exports.malloc(64);
    // What the analysis's calls fill one at a time, and a cursor.
    this.scratchSize = Math.max(this.structs.quolvert_label.size, this.structs.quolvert_table.size, 8);
    // The chips, by their value, as the core names them.
    this.chips = [];
    for (let chip = 0; ; chip++) {
      const name = exports.quolvert_chip_name(chip);
      if (name === 0) break;
      this.chips.push(cString(this.heap(), name, 16));
    }
  }

  // Memory may grow at any allocation, which detaches the old views.
  heap() {
    if (this.view === null || this.view.byteLength === 0) {
      this.view = new Uint8Array(this.exports.memory.buffer);
      this.data = new DataView(this.exports.memory.buffer);
    }
    return this.view;
  }

  dataView() {
    this.heap();
    return this.data;
  }

  // A block of size bytes in the module's memory, or 0 where it cannot
  // have one.
  malloc(size) {
    if (size >= MEMORY_LIMIT) return 0;
    return this.exports.malloc(Math.max(size, 1));
  }

  free(pointer) {
    this.exports.free(pointer);
  }

  // Where count bytes at position at of the module's memory stand, at
  // address: "0010  14 20".
  where(address, at, count) {
    const length = this.exports.quolvert_where(address, at, count, this.whereText, 64);
    if (length < 0) this.fail("quolvert_where", length);
    return cString(this.heap(), this.whereText, length);
  }

  strerror(code) {
    return cString(this.heap(), this.exports.quolvert_strerror(code), 128);
  }

  fail(call, code) {
    throw new Error(`${call} failed: ${this.strerror(code)}`);
  }

  // Records from *pc on into records, count at most; moves *pc on and
  // returns how many.
  decodeList(chip, bytes, size, origin, pc, records, count) {
    const got = this.exports.quolvert_decode_list(chip, bytes, size, origin, pc, records, count);
    if (got < 0) this.fail("quolvert_decode_list", got);
    return got;
  }

  record(records, index, position) {
    return new Record(this.heap(), this.dataView(), this.insn, records + index * this.recordSize,
      position);
  }

  listChip(chip, bytes, size, origin, pc, text) {
    const written = this.exports.quolvert_list_chip(chip, bytes, size, origin, pc, text, TEXT_SIZE);
    if (written < 0) this.fail("quolvert_list_chip", written);
    return written;
  }

  // Bytes copied into the module's memory, with 8 bytes after them for
  // what a call writes back; 0 where there is no room.
  copyIn(bytes) {
    const at = this.malloc(bytes.length + 8);
    if (at !== 0) this.heap().set(bytes, at);
    return at;
  }

  // The 32-bit words that a call wrote at at.
  words(at, count) {
    const view = this.dataView();
    return Array.from({ length: count }, (_, i) => view.getUint32(at + 4 * i, true));
  }

  // A text in the module's memory, as UTF-8 and NUL-terminated: where it
  // stands and its bytes, or null where there is no room. Freed by free().
  cText(text) {
    const bytes = new TextEncoder().encode(text);
    const at = this.copyIn(bytes);
    if (at === 0) return null;
    this.heap()[at + bytes.length] = 0;
    return { at, size: bytes.length };
  }

  // A number as the program reads its offset and length: a signed 32-bit
  // value.
  programNumber(text) {
    const held = this.cText(text);
    if (held === null) this.fail("quolvert_program_number", QUOLVERT.E_MEMORY);
    try {
      return this.exports.quolvert_program_number(held.at);
    } finally {
      this.free(held.at);
    }
  }

  // A number as the front ends' fields take an address: decimal, or
  // hexadecimal after 0x or $, and bare digits too with radix 16; null for
  // text that is none, Infinity past 2^53.
  parseNumber(text, radix) {
    const held = this.cText(text);
    const value = this.malloc(8);
    try {
      if (held === null || value === 0) this.fail("quolvert_parse_number", QUOLVERT.E_MEMORY);
      const code = this.exports.quolvert_parse_number(held.at, held.size, radix, value);
      if (code === QUOLVERT.E_OVERFLOW) return Infinity;
      if (code < 0) return null;
      const [low, high] = this.words(value, 2);
      return high < 0x200000 ? high * 2 ** 32 + low : Infinity;
    } finally {
      if (held !== null) this.free(held.at);
      this.free(value);
    }
  }

  // One of the program's messages, a QUOLVERT_MESSAGE_ kind, with its
  // newline; name and reason null where the kind takes none.
  message(kind, name, number, reason) {
    const held = [name, reason].map((text) => (text === null ? { at: 0, size: 0 } : this.cText(text)));
    const size = 256 + held.reduce((sum, text) => sum + (text?.size ?? 0), 0);
    const out = this.malloc(size);
    try {
      if (out === 0 || held.includes(null)) this.fail("quolvert_message", QUOLVERT.E_MEMORY);
      const length = this.exports.quolvert_message(kind, held[0].at, number >>> 0, held[1].at, out, size);
      if (length < 0) this.fail("quolvert_message", length);
      return new TextDecoder().decode(this.heap().subarray(out, out + length));
    } finally {
      for (const text of held) if (text !== null && text.at !== 0) this.free(text.at);
      this.free(out);
    }
  }

  // A file's text, as bytes, read by one of the core's parsers,
  // call(text, size, ...out) with count words out, the last the line at
  // fault: { error, line } with a QUOLVERT_E_ code where there is no room
  // (line 0) or the call refuses the text, else what read makes of the
  // words before the line.
  parseText(call, text, count, read) {
    const at = this.copyIn(text);
    const cells = this.malloc(4 * count);
    try {
      if (at === 0 || cells === 0) return { error: QUOLVERT.E_MEMORY, line: 0 };
      const code = call(at, text.length, ...Array.from({ length: count }, (_, i) => cells + 4 * i));
      const words = this.words(cells, count);
      if (code < 0) return { error: code, line: words[count - 1] };
      return read(...words);
    } finally {
      this.free(at);
      this.free(cells);
    }
  }

  // Intel HEX into bytes: { bytes, origin }, or { error, line }.
  ihexParse(text) {
    return this.parseText(this.exports.quolvert_ihex_parse, text, 4, (block, count, origin) => {
      const bytes = this.heap().slice(block, block + count);
      this.exports.quolvert_free(block);
      return { bytes, origin };
    });
  }

  // A control file's text, as bytes: { control }, a pointer to free with
  // controlFree, or { error, line }.
  controlParse(text) {
    return this.parseText(this.exports.quolvert_control_parse, text, 2, (control) => ({ control }));
  }

  // The warnings of a control (quolvert_control_warnings) or of an
  // analysis (quolvert_analysis_warnings): [{ line, code }], by line.
  warnings(call, of) {
    const { size, fields } = this.structs.quolvert_warning;
    const count = 64;
    const out = this.malloc(count * size);
    const warnings = [];
    try {
      if (out === 0) throw new Error("The page ran out of memory.");
      for (let left; (left = this.exports[call](of, warnings.length, out, count)) !== 0;) {
        if (left < 0) this.fail(call, left);
        const view = this.dataView();
        for (let i = 0; i < Math.min(left, count); i++) {
          const at = out + i * size;
          warnings.push({ line: readField(view, at, fields.line), code: readField(view, at, fields.code) });
        }
      }
      return warnings;
    } finally {
      this.free(out);
    }
  }

  controlWarnings(control) {
    return this.warnings("quolvert_control_warnings", control);
  }

  analysisWarnings(analysis) {
    return this.warnings("quolvert_analysis_warnings", analysis);
  }

  // Control-file text from directives, { letter, first, last, text }, as
  // the core writes them (quolvert_control_write): { text }, or { error,
  // index } for the record that the core writes no line for.
  controlWrite(directives) {
    const directive = this.structs.quolvert_directive;
    const { fields } = directive;
    const encoder = new TextEncoder();
    const records = this.malloc(Math.max(1, directives.length) * directive.size);
    const cursor = this.malloc(4 + TEXT_SIZE);
    try {
      if (records === 0 || cursor === 0) return { error: QUOLVERT.E_MEMORY, index: 0 };
      const heap = this.heap();
      heap.fill(0, records, records + directives.length * directive.size);
      const view = this.dataView();
      directives.forEach(({ letter, first, last, text }, i) => {
        const at = records + i * directive.size;
        // A text longer than the record holds keeps its length, which the
        // core refuses.
        const bytes = encoder.encode(text ?? "");
        writeField(view, at, fields.letter, letter.charCodeAt(0));
        writeField(view, at, fields.first, first);
        writeField(view, at, fields.last, last ?? first);
        writeField(view, at, fields.length, Math.min(bytes.length, 0xffff));
        heap.set(bytes.subarray(0, fields.text.size * fields.text.count - 1), at + fields.text.offset);
      });
      view.setUint32(cursor, 0, true);
      const parts = [];
      const text = cursor + 4;
      for (let written; (written = this.exports.quolvert_control_write(records, directives.length, cursor, text,
        TEXT_SIZE)) !== 0;) {
        if (written < 0) return { error: written, index: this.dataView().getUint32(cursor, true) };
        parts.push(new TextDecoder().decode(this.heap().subarray(text, text + written)));
      }
      return { text: parts.join("") };
    } finally {
      this.free(records);
      this.free(cursor);
    }
  }

  // A control's directives, as the core holds them: { letter, first,
  // last, text }, each kind by address.
  controlDirectives(control) {
    const directive = this.structs.quolvert_directive;
    const { fields } = directive;
    const count = 64;
    const out = this.malloc(count * directive.size);
    const cursor = this.malloc(4);
    const directives = [];
    try {
      if (out === 0 || cursor === 0) throw new Error("The page ran out of memory.");
      this.dataView().setUint32(cursor, 0, true);
      for (let got; (got = this.exports.quolvert_control_directives(control, cursor, out, count)) !== 0;) {
        if (got < 0) this.fail("quolvert_control_directives", got);
        const heap = this.heap();
        const view = this.dataView();
        for (let i = 0; i < got; i++) {
          const at = out + i * directive.size;
          const text = at + fields.text.offset;
          const read = {
            letter: String.fromCharCode(readField(view, at, fields.letter)),
            first: readField(view, at, fields.first),
            last: readField(view, at, fields.last),
            text: new TextDecoder().decode(heap.slice(text, text + readField(view, at, fields.length))),
          };
          // A name that is the label's own, Lxxxx, is no name of the user's.
          if (read.letter === "l") read.own = read.text.toUpperCase() === this.ownName(read.first).toUpperCase();
          directives.push(read);
        }
      }
      return directives;
    } finally {
      this.free(out);
      this.free(cursor);
    }
  }

  controlFree(control) {
    this.exports.quolvert_control_free(control);
  }

  // ---- The analysis, where this.analysis says the module has it.

  // The analysis of the bytes, a pointer, with the hints' entries and data
  // ranges, addresses as the chip sees them, and a control or 0. scratch
  // holds 4 bytes.
  analyze(chip, bytes, size, origin, entries, data, control, scratch) {
    const { size: hintsSize, fields } = this.structs.quolvert_hints;
    const hints = this.exports.malloc(hintsSize + 4 * (entries.length + 2 * data.length));
    if (hints === 0) return { error: QUOLVERT.E_MEMORY };
    try {
      const view = this.dataView();
      const entriesAt = hints + hintsSize;
      const dataAt = entriesAt + 4 * entries.length;
      entries.forEach((address, i) => view.setUint32(entriesAt + 4 * i, address, true));
      data.forEach(([first, last], i) => {
        view.setUint32(dataAt + 8 * i, first, true);
        view.setUint32(dataAt + 8 * i + 4, last, true);
      });
      view.setUint32(hints + fields.entries.offset, entriesAt, true);
      view.setUint32(hints + fields.entry_count.offset, entries.length, true);
      view.setUint32(hints + fields.data.offset, dataAt, true);
      view.setUint32(hints + fields.data_count.offset, data.length, true);
      const code = this.exports.quolvert_analyze_control(chip, bytes, size, origin, hints, control,
        scratch);
      if (code < 0) return { error: code };
      return { analysis: this.dataView().getUint32(scratch, true) };
    } finally {
      this.exports.free(hints);
    }
  }

  analysisFree(analysis) {
    this.exports.quolvert_analysis_free(analysis);
  }

  kind(analysis, pc) {
    return this.exports.quolvert_analysis_kind(analysis, pc);
  }

  banks(analysis, pc) {
    return this.exports.quolvert_analysis_banks(analysis, pc);
  }

  // Every label, { pc, address, kinds, refs }, with the positions that
  // reach it. scratch holds scratchSize bytes.
  labels(analysis, scratch) {
    const { quolvert_analysis_label_count, quolvert_analysis_label, quolvert_analysis_refs } =
      this.exports;
    const count = quolvert_analysis_label_count(analysis);
    const labels = [];
    for (let i = 0; i < count; i++) {
      const code = quolvert_analysis_label(analysis, i, scratch);
      if (code < 0) this.fail("quolvert_analysis_label", code);
      const view = this.dataView();
      const { fields } = this.structs.quolvert_label;
      const label = {
        pc: readField(view, scratch, fields.pc),
        address: readField(view, scratch, fields.address),
        kinds: readField(view, scratch, fields.kinds),
        refs: [],
      };
      const refCount = readField(view, scratch, fields.ref_count);
      if (refCount > 0) {
        const pcs = this.exports.malloc(4 * refCount);
        if (pcs === 0) this.fail("quolvert_analysis_refs", QUOLVERT.E_MEMORY);
        try {
          const got = quolvert_analysis_refs(analysis, i, pcs, refCount);
          if (got < 0) this.fail("quolvert_analysis_refs", got);
          const words = new Uint32Array(this.exports.memory.buffer, pcs, Math.min(got, refCount));
          label.refs = Array.from(words);
        } finally {
          this.exports.free(pcs);
        }
      }
      labels.push(label);
    }
    return labels;
  }

  tables(analysis, scratch) {
    const count = this.exports.quolvert_analysis_table_count(analysis);
    const tables = [];
    for (let i = 0; i < count; i++) {
      const code = this.exports.quolvert_analysis_table(analysis, i, scratch);
      if (code < 0) this.fail("quolvert_analysis_table", code);
      const view = this.dataView();
      const { fields } = this.structs.quolvert_table;
      tables.push({
        pc: readField(view, scratch, fields.pc),
        page: readField(view, scratch, fields.page),
        kind: readField(view, scratch, fields.kind),
      });
    }
    return tables;
  }

  // A label's name, as the annotated listing writes it: the control's, or
  // its own.
  labelName(analysis, index) {
    const out = this.malloc(NAME_SIZE);
    try {
      if (out === 0) this.fail("quolvert_analysis_label_name", QUOLVERT.E_MEMORY);
      const length = this.exports.quolvert_analysis_label_name(analysis, index, out, NAME_SIZE);
      if (length < 0) this.fail("quolvert_analysis_label_name", length);
      return new TextDecoder().decode(this.heap().subarray(out, out + length));
    } finally {
      this.free(out);
    }
  }

  // The position of the label named name, in any case; -1 for none.
  findLabel(analysis, name) {
    const held = this.cText(name);
    const scratch = this.malloc(this.structs.quolvert_label.size);
    try {
      if (held === null || scratch === 0) this.fail("quolvert_analysis_find_label", QUOLVERT.E_MEMORY);
      const index = this.exports.quolvert_analysis_find_label(analysis, held.at, held.size);
      if (index === QUOLVERT.E_RANGE) return -1;
      if (index < 0) this.fail("quolvert_analysis_find_label", index);
      const code = this.exports.quolvert_analysis_label(analysis, index, scratch);
      if (code < 0) this.fail("quolvert_analysis_label", code);
      return readField(this.dataView(), scratch, this.structs.quolvert_label.fields.pc);
    } finally {
      if (held !== null) this.free(held.at);
      this.free(scratch);
    }
  }

  // The name that a label at address has where no control names it.
  ownName(address) {
    const length = this.exports.quolvert_label_own_name(address, this.whereText, 64);
    if (length < 0) this.fail("quolvert_label_own_name", length);
    return cString(this.heap(), this.whereText, length);
  }

  rowCount(analysis) {
    return this.exports.quolvert_row_count(analysis);
  }

  rowOf(analysis, pc) {
    const row = this.exports.quolvert_row_of(analysis, pc);
    if (row < 0) this.fail("quolvert_row_of", row);
    return row;
  }

  // The rows from index first on, at most ROWS, read from the buffer at
  // rows: each one's kind, position, size, address, text and spans.
  rows(analysis, first, count, rows) {
    const got = this.exports.quolvert_rows(analysis, first, rows, Math.min(count, ROWS));
    if (got < 0) this.fail("quolvert_rows", got);
    const heap = this.heap();
    const view = this.dataView();
    const { size, fields } = this.structs.quolvert_row;
    const span = this.structs.quolvert_span;
    const out = [];
    for (let i = 0, at = rows; i < got; i++, at += size) {
      const spans = [];
      const spanCount = readField(view, at, fields.span_count);
      for (let j = 0; j < spanCount; j++) {
        const from = at + fields.spans.offset + j * span.size;
        spans.push({
          kind: readField(view, from, span.fields.kind),
          start: readField(view, from, span.fields.start),
          length: readField(view, from, span.fields.length),
          pc: readField(view, from, span.fields.pc),
        });
      }
      const length = readField(view, at, fields.length);
      out.push({
        kind: readField(view, at, fields.kind),
        format: readField(view, at, fields.format),
        pc: readField(view, at, fields.pc),
        size: readField(view, at, fields.size),
        address: readField(view, at, fields.address),
        text: rowText(heap.subarray(at + fields.text.offset, at + fields.text.offset + length), spans),
        spans,
        insn: new Record(heap, view, this.insn, at + fields.insn.offset, readField(view, at, fields.pc)),
      });
    }
    return out;
  }

  get rowSize() {
    return this.structs.quolvert_row.size;
  }

  annotate(analysis, cursor, text) {
    const written = this.exports.quolvert_annotate(analysis, cursor, text, TEXT_SIZE);
    if (written < 0) this.fail("quolvert_annotate", written);
    return written;
  }

  writeControl(analysis, cursor, text) {
    const written = this.exports.quolvert_write_control(analysis, cursor, text, TEXT_SIZE);
    if (written < 0) this.fail("quolvert_write_control", written);
    return written;
  }
}


// The core from its module's bytes, or a promise of them.
export async function loadCore(bytes) {
  const module = await WebAssembly.compile(await bytes);
  const instance = await WebAssembly.instantiate(module, importsFor(module));
  // A standalone module runs its constructors here.
  instance.exports._initialize?.();
  return new Core(instance.exports);
}

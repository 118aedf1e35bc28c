// The quolvert core in WebAssembly, called through its C API only: records
// (quolvert_decode_list) for lengths, addresses and targets, quolvert_list_chip
// for the text, and the code-flow analysis where the module has it. Runs in
// the worker.

// A quolvert_insn: 46 bytes, and the offsets of its fields.
export const RECORD_SIZE = 46;
const ADDRESS = 0;
const TARGET = 2;
const SIZE = 4;
const BYTES = 5;
const FLOW = 8;
const FLAGS = 9;
const MNEMONIC = 11;
const OPERANDS = 19;
const TEXT = 31;
// A quolvert_label: size_t pc, uint16 address, uint16 kinds, uint32 refs.
const LABEL_SIZE = 12;
// A quolvert_table: size_t pc, uint16 page, uint16 kind.
const TABLE_SIZE = 8;
// As quolvert_list lists at full speed.
export const TEXT_SIZE = 65536;
// What emscripten lets the module's memory grow to.
const MEMORY_LIMIT = 2 ** 31;
// The analysis's calls: present in the module once the core has them.
const ANALYSIS = [
  "quolvert_analyze", "quolvert_analysis_free", "quolvert_analysis_kind",
  "quolvert_analysis_banks", "quolvert_analysis_label_count", "quolvert_analysis_label",
  "quolvert_analysis_refs", "quolvert_analysis_table_count", "quolvert_analysis_table",
  "quolvert_annotate",
];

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

function cString(heap, at, size) {
  let text = "";
  for (let i = at; i < at + size && heap[i] !== 0; i++) text += String.fromCharCode(heap[i]);
  return text;
}

// One decoded instruction, as the page uses it.
class Record {
  constructor(heap, view, at, position) {
    this.position = position;
    this.address = view.getUint16(at + ADDRESS, true);
    this.target = view.getUint16(at + TARGET, true);
    this.size = heap[at + SIZE];
    this.bytes = [heap[at + BYTES], heap[at + BYTES + 1]];
    this.flow = heap[at + FLOW];
    this.flags = heap[at + FLAGS];
    this.mnemonic = cString(heap, at + MNEMONIC, 8);
    this.operands = cString(heap, at + OPERANDS, 12);
    this.text = cString(heap, at + TEXT, 14);
  }
}

class Core {
  constructor(exports) {
    this.exports = exports;
    this.view = null;
    this.analysis = ANALYSIS.every((name) => typeof exports[name] === "function");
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
    return new Record(this.heap(), this.dataView(), records + index * RECORD_SIZE, position);
  }

  listChip(chip, bytes, size, origin, pc, text) {
    const written = this.exports.quolvert_list_chip(chip, bytes, size, origin, pc, text, TEXT_SIZE);
    if (written < 0) this.fail("quolvert_list_chip", written);
    return written;
  }

  // ---- The analysis, where this.analysis says the module has it.

  // The analysis of the bytes, a pointer, with the hints' entries and data
  // ranges, addresses as the chip sees them. scratch holds 4 bytes.
  analyze(chip, bytes, size, origin, entries, data, scratch) {
    const words = 4 + entries.length + 2 * data.length;
    const hints = this.exports.malloc(4 * words);
    if (hints === 0) return { error: -5 };
    try {
      const view = this.dataView();
      const entriesAt = hints + 16;
      const dataAt = entriesAt + 4 * entries.length;
      entries.forEach((address, i) => view.setUint32(entriesAt + 4 * i, address, true));
      data.forEach(([first, last], i) => {
        view.setUint32(dataAt + 8 * i, first, true);
        view.setUint32(dataAt + 8 * i + 4, last, true);
      });
      view.setUint32(hints, entriesAt, true);
      view.setUint32(hints + 4, entries.length, true);
      view.setUint32(hints + 8, dataAt, true);
      view.setUint32(hints + 12, data.length, true);
      const code = this.exports.quolvert_analyze(chip, bytes, size, origin, hints, scratch);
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
  // reach it. scratch holds LABEL_SIZE bytes at least.
  labels(analysis, scratch) {
    const { quolvert_analysis_label_count, quolvert_analysis_label, quolvert_analysis_refs } =
      this.exports;
    const count = quolvert_analysis_label_count(analysis);
    const labels = [];
    for (let i = 0; i < count; i++) {
      const code = quolvert_analysis_label(analysis, i, scratch);
      if (code < 0) this.fail("quolvert_analysis_label", code);
      const view = this.dataView();
      const label = {
        pc: view.getUint32(scratch, true),
        address: view.getUint16(scratch + 4, true),
        kinds: view.getUint16(scratch + 6, true),
        refs: [],
      };
      const refCount = view.getUint32(scratch + 8, true);
      if (refCount > 0) {
        const pcs = this.exports.malloc(4 * refCount);
        if (pcs === 0) this.fail("quolvert_analysis_refs", -5);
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
      tables.push({
        pc: view.getUint32(scratch, true),
        page: view.getUint16(scratch + 4, true),
        kind: view.getUint16(scratch + 6, true),
      });
    }
    return tables;
  }

  annotate(analysis, cursor, text) {
    const written = this.exports.quolvert_annotate(analysis, cursor, text, TEXT_SIZE);
    if (written < 0) this.fail("quolvert_annotate", written);
    return written;
  }
}

export const SCRATCH_SIZE = Math.max(LABEL_SIZE, TABLE_SIZE, 8);

// The core from its module's bytes, or a promise of them.
export async function loadCore(bytes) {
  const module = await WebAssembly.compile(await bytes);
  const instance = await WebAssembly.instantiate(module, importsFor(module));
  // A standalone module runs its constructors here.
  instance.exports._initialize?.();
  return new Core(instance.exports);
}

// The quolvert core in WebAssembly, called through its C API only:
// quolvert_list for the text, quolvert_disassemble for each line's length
// and jump target.

// As quolvert_list lists at full speed.
const TEXT_SIZE = 65536;
// QUOLVERT_LINE_SIZE in <quolvert/quolvert.h>.
const LINE_SIZE = 14;
// A size_t in 32-bit WebAssembly.
const PC_SIZE = 4;
// What emscripten lets the module's memory grow to by default.
const MEMORY_LIMIT = 2 ** 31;

const DOLLAR = 0x24;
const HASH = 0x23;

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

function hexValue(byte) {
  if (byte >= 0x30 && byte <= 0x39) return byte - 0x30;
  if (byte >= 0x41 && byte <= 0x46) return byte - 0x41 + 10;
  return -1;
}

// The address in a line such as "jmp  $0123" or "jz   $0207"; an immediate,
// "#$3F", is none. -1 where the line has no address.
function targetIn(heap, line) {
  for (let at = line; at < line + LINE_SIZE && heap[at] !== 0; at++) {
    if (heap[at] !== DOLLAR || (at > line && heap[at - 1] === HASH)) continue;
    let address = 0;
    for (let digit = 1; digit <= 4; digit++) {
      const value = hexValue(heap[at + digit]);
      if (value < 0) return -1;
      address = address * 16 + value;
    }
    return address;
  }
  return -1;
}

export class Core {
  constructor(exports) {
    this.exports = exports;
    this.view = new Uint8Array(exports.memory.buffer);
  }

  // Memory may grow at any allocation, which detaches the old view.
  heap() {
    if (this.view.byteLength === 0) this.view = new Uint8Array(this.exports.memory.buffer);
    return this.view;
  }

  // The listing of bytes as `quolvert` prints it, and for each line its
  // position and the address it jumps to or calls (-1 for none). Returns
  // null where the bytes do not fit in the module's memory.
  list(bytes) {
    const { malloc, free, quolvert_list, quolvert_disassemble } = this.exports;
    const size = bytes.length;
    // Larger than the module's memory, the sum would wrap as a size_t.
    const total = PC_SIZE + LINE_SIZE + TEXT_SIZE + size;
    if (total > MEMORY_LIMIT) return null;
    // The position first, where malloc's alignment is that of a size_t.
    const pc = malloc(total);
    if (pc === 0) return null;
    const line = pc + PC_SIZE;
    const text = line + LINE_SIZE;
    const block = text + TEXT_SIZE;
    try {
      this.heap().set(bytes, block);
      new DataView(this.heap().buffer).setUint32(pc, 0, true);
      const decoder = new TextDecoder("ascii");
      const parts = [];
      for (;;) {
        const written = quolvert_list(block, size, pc, text, TEXT_SIZE);
        if (written < 0) throw new Error(`quolvert_list failed: ${written}`);
        if (written === 0) break;
        parts.push(decoder.decode(this.heap().subarray(text, text + written)));
      }
      // A line per byte at most.
      const positions = new Uint32Array(size);
      const targets = new Int32Array(size);
      const heap = this.heap();
      let count = 0;
      for (let at = 0; at < size; count++) {
        const length = quolvert_disassemble(block, size, at, line, LINE_SIZE);
        if (length < 0) throw new Error(`quolvert_disassemble failed: ${length}`);
        positions[count] = at;
        targets[count] = targetIn(heap, line);
        at += length;
      }
      return {
        text: parts.join(""),
        positions: positions.subarray(0, count),
        targets: targets.subarray(0, count),
      };
    } finally {
      free(pc);
    }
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

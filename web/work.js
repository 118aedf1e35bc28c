// The user's work on a file, as the page edits it: where code starts, the
// data ranges and their formats, the labels' names and the comments, by
// address, and every other directive of a control (m, i, s, r, x, y) kept
// as given, where the page edits only the names of values (s) and of
// operands (x); and the control file's text that the core wrote of it
// (quolvert_control_write). The page reads no control file's text and
// writes none: it gives the core directives, and takes the directives
// that the core read back, where the core's rules (a later range wins
// byte by byte, whole words, an entry's byte out of a range) have made
// them apart.

// The formats of a data range, by their directives' letters.
export const FORMATS = { bytes: "b", text: "t", words: "w", addresses: "a" };

export class Work {
  constructor() {
    this.entries = new Set();
    // { first, last, letter }, in the order the core reads them: a later
    // one wins over an earlier byte by byte.
    this.ranges = [];
    this.names = new Map();
    // The comment lines before each address's row, in order.
    this.lines = new Map();
    this.ends = new Map();
    // The directives that the page does not edit, as the core gave them.
    this.kept = [];
    // The control file's text, as the core wrote it of the work.
    this.text = "";
  }

  get empty() {
    return this.entries.size + this.ranges.length + this.names.size + this.lines.size + this.ends.size +
      this.kept.length === 0;
  }

  // The work that a control holds, from its directives as the core gives
  // them (quolvert_control_directives), and the text the core wrote of
  // them.
  static from(directives, text) {
    const work = new Work();
    work.text = text;
    for (const directive of directives) {
      const { letter, first, last, text: said, own } = directive;
      if (letter === "c") {
        work.entries.add(first);
      } else if (letter === "l") {
        // A label's own name, as the core tells it, is what it has without one.
        if (!own) work.names.set(first, said);
      } else if (letter === "#") {
        work.lines.set(first, [...(work.lines.get(first) ?? []), said]);
      } else if (letter === "!") {
        work.ends.set(first, said);
      } else if (Object.values(FORMATS).includes(letter)) {
        work.ranges.push({ first, last, letter });
      } else {
        work.kept.push({ letter, first, last, text: said });
      }
    }
    return work;
  }

  // The work as directives for the core to write: entries, ranges, what
  // is kept, names, comment lines, end comments.
  directives() {
    const byAddress = (map) => [...map].sort(([a], [b]) => a - b);
    return [
      ...[...this.entries].sort((a, b) => a - b).map((first) => ({ letter: "c", first, last: first, text: "" })),
      ...this.ranges.map(({ first, last, letter }) => ({ letter, first, last, text: "" })),
      ...this.kept,
      ...byAddress(this.names).map(([first, text]) => ({ letter: "l", first, last: first, text })),
      ...byAddress(this.lines).flatMap(([first, texts]) => texts.map((text) => ({ letter: "#", first, last: first,
        text }))),
      ...byAddress(this.ends).map(([first, text]) => ({ letter: "!", first, last: first, text })),
    ];
  }

  copy() {
    const work = new Work();
    work.entries = new Set(this.entries);
    work.ranges = this.ranges.map((range) => ({ ...range }));
    work.names = new Map(this.names);
    work.lines = new Map([...this.lines].map(([address, texts]) => [address, [...texts]]));
    work.ends = new Map(this.ends);
    work.kept = this.kept.map((directive) => ({ ...directive }));
    work.text = this.text;
    return work;
  }

  // The range that holds address, the last given, or undefined.
  holding(address) {
    return this.ranges.findLast((range) => range.first <= address && address <= range.last);
  }

  // Code starts at address: an entry, and the range that held it ends
  // before it (the core keeps its whole words).
  markCode(address) {
    const held = this.holding(address);
    if (held !== undefined) {
      this.ranges = this.ranges.filter((range) => range !== held);
      if (held.first < address) this.ranges.push({ ...held, last: address - 1 });
    }
    this.entries.add(address);
  }

  // The bytes from first to last are data in a format, over what was
  // there (the core makes words of them as d48 does).
  markData(first, last, letter) {
    for (const address of this.entries) if (address >= first && address <= last) this.entries.delete(address);
    this.ranges.push({ first, last, letter });
  }

  name(address, name) {
    if (name === "") this.names.delete(address);
    else this.names.set(address, name);
  }

  // The name of a value: every immediate of it in the listing (s), over
  // the one it had; "" for none.
  symbol(value, name) {
    this.kept = this.kept.filter(({ letter, first }) => letter !== "s" || first !== value);
    if (name !== "") this.kept.push({ letter: "s", first: value, last: value, text: name });
  }

  // The name of the immediate of the one instruction at address (x), over
  // what named it there, at the address or at its operand's byte as d48
  // writes it; "" for none.
  operand(address, name) {
    const operandByte = (address + 1) & 0xffff;
    this.kept = this.kept.filter(({ letter, first }) => letter !== "x" || (first !== address && first !== operandByte));
    if (name !== "") this.kept.push({ letter: "x", first: address, last: address, text: name });
  }

  // What names the value, or the immediate at address: the kept s or x, or
  // undefined.
  symbolOf(value) {
    return this.kept.find(({ letter, first }) => letter === "s" && first === value);
  }

  operandOf(address) {
    const operandByte = (address + 1) & 0xffff;
    return this.kept.find(({ letter, first }) => letter === "x" && (first === address || first === operandByte));
  }

  // A comment at the end of address's row; "" for none.
  endComment(address, said) {
    if (said === "") this.ends.delete(address);
    else this.ends.set(address, said);
  }

  // The comment line index before address's row, a new one past the last;
  // "" removes it.
  lineComment(address, index, said) {
    const texts = [...(this.lines.get(address) ?? [])];
    if (said === "") texts.splice(index, 1);
    else texts[Math.min(index, texts.length)] = said;
    if (texts.length === 0) this.lines.delete(address);
    else this.lines.set(address, texts);
  }

  // Everything the page edits for address: entry, range, name, comments
  // and its operand's name.
  forget(address) {
    this.operand(address, "");
    this.entries.delete(address);
    this.names.delete(address);
    this.lines.delete(address);
    this.ends.delete(address);
    const held = this.holding(address);
    if (held !== undefined) this.ranges = this.ranges.filter((range) => range !== held);
  }
}

// The user's work on a file, as the page edits it: where code starts, the
// data ranges and their formats, the labels' names and the comments, by
// address; and the same as a control file's text, in d48's directives,
// which the core reads and judges. The page reads no control file's text:
// the core gives back the directives of each that it takes.

import { hex4 } from "./hex.js";

// The formats of a data range, by their directives' letters.
export const FORMATS = { bytes: "b", text: "t", words: "w", addresses: "a" };
const WORD_FORMATS = "wa";

export class Work {
  constructor() {
    this.entries = new Set();
    // { first, last, letter }, apart, in order.
    this.ranges = [];
    this.names = new Map();
    // The comment lines before each address's row, in order.
    this.lines = new Map();
    this.ends = new Map();
  }

  get empty() {
    return this.entries.size + this.ranges.length + this.names.size + this.lines.size + this.ends.size === 0;
  }

  // The work that a control holds, from its directives as the core gives
  // them (quolvert_control_directives): each kind by address.
  static from(directives) {
    const work = new Work();
    for (const { letter, first, last, text, own } of directives) {
      if (letter === "c") {
        work.entries.add(first);
      } else if (letter === "l") {
        // A label's own name, as the core tells it, is what it has without one.
        if (!own) work.names.set(first, text);
      } else if (letter === "#") {
        work.lines.set(first, [...(work.lines.get(first) ?? []), text]);
      } else if (letter === "!") {
        work.ends.set(first, text);
      } else if (Object.values(FORMATS).includes(letter)) {
        work.ranges.push({ first, last, letter });
      }
    }
    return work;
  }

  // The control file's text: entries, ranges, names, comment lines, end
  // comments, each in the order of their addresses.
  text() {
    const lines = [];
    const byAddress = (map) => [...map].sort(([a], [b]) => a - b);
    for (const address of [...this.entries].sort((a, b) => a - b)) lines.push(`c ${hex4(address)}`);
    for (const { first, last, letter } of this.ranges) lines.push(`${letter} ${hex4(first)}-${hex4(last)}`);
    for (const [address, name] of byAddress(this.names)) lines.push(`l ${hex4(address)} ${name}`);
    for (const [address, texts] of byAddress(this.lines)) {
      for (const said of texts) lines.push(`# ${hex4(address)} ${said}`.trimEnd());
    }
    for (const [address, said] of byAddress(this.ends)) lines.push(`! ${hex4(address)} ${said}`.trimEnd());
    return lines.map((line) => `${line}\n`).join("");
  }

  copy() {
    const work = new Work();
    work.entries = new Set(this.entries);
    work.ranges = this.ranges.map((range) => ({ ...range }));
    work.names = new Map(this.names);
    work.lines = new Map([...this.lines].map(([address, texts]) => [address, [...texts]]));
    work.ends = new Map(this.ends);
    return work;
  }

  // The ranges without the bytes from first to last; a range of words
  // keeps its whole words.
  cut(first, last) {
    const kept = [];
    for (const range of this.ranges) {
      if (range.last < first || range.first > last) {
        kept.push(range);
        continue;
      }
      const words = WORD_FORMATS.includes(range.letter);
      if (range.first < first) {
        const end = words ? range.first + 2 * Math.floor((first - range.first) / 2) - 1 : first - 1;
        if (end >= range.first) kept.push({ ...range, last: end });
      }
      if (range.last > last) {
        const start = words ? range.last - 2 * Math.floor((range.last - last) / 2) + 1 : last + 1;
        if (start <= range.last) kept.push({ ...range, first: start });
      }
    }
    this.ranges = kept.sort((a, b) => a.first - b.first);
  }

  // Code starts at address: an entry, and no data range from there on
  // holds it.
  markCode(address) {
    const held = this.ranges.find((range) => range.first <= address && address <= range.last);
    if (held !== undefined) this.cut(address, held.last);
    this.entries.add(address);
  }

  // The bytes from first to last are data in a format; words take a byte
  // more where they would end in half a word.
  markData(first, last, letter) {
    if (WORD_FORMATS.includes(letter) && (last - first) % 2 === 0) {
      if (last < 0xffff) last++;
      else if (last > first) last--;
      else letter = FORMATS.bytes;
    }
    this.cut(first, last);
    for (const address of this.entries) if (address >= first && address <= last) this.entries.delete(address);
    this.ranges.push({ first, last, letter });
    this.ranges.sort((a, b) => a.first - b.first);
  }

  name(address, name) {
    if (name === "") this.names.delete(address);
    else this.names.set(address, name);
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

  // Everything given for address: entry, range, name and comments.
  forget(address) {
    this.entries.delete(address);
    this.names.delete(address);
    this.lines.delete(address);
    this.ends.delete(address);
    const held = this.ranges.find((range) => range.first <= address && address <= range.last);
    if (held !== undefined) this.cut(held.first, held.last);
  }
}

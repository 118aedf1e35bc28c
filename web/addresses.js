// Addresses as a person types them into the page's fields, read by the core
// as every front end reads them: the origin, an address to go to or to
// find, entry points and data ranges for the trace. In the worker.

const DECIMAL = 10;
const HEXADECIMAL = 16;
const EXAMPLE = "such as $0800, 0x800 or 2048";

// $0800, 0x800 or 2048, up to $FFFF; null for text that is none.
export function readAddress(core, text) {
  const value = core.parseNumber(text.trim(), DECIMAL);
  return value !== null && value <= 0xffff ? value : null;
}

// An address to go to, in hexadecimal as the gutter writes it, with or
// without $ or 0x: 0100, 100, $100 and 0x100 are all $0100. null for none.
export function readGotoAddress(core, text) {
  const value = core.parseNumber(text.trim(), HEXADECIMAL);
  return value !== null && value <= 0xffff ? value : null;
}

// An address in what is typed into Find: four hexadecimal digits, as the
// gutter writes them, or digits after $ or 0x; null for other text.
export function readSoughtAddress(core, text) {
  const typed = text.trim();
  return /^(?:(?:\$|0x)[0-9a-f]{1,4}|[0-9a-f]{4})$/i.test(typed) ? readGotoAddress(core, typed) : null;
}

// Addresses apart by commas or blanks: { values } or { error }.
export function readEntries(core, text) {
  const values = [];
  for (const word of text.split(/[\s,]+/).filter((part) => part !== "")) {
    const address = readAddress(core, word);
    if (address === null) return { error: `Entry “${word}” is no address: type one ${EXAMPLE}.` };
    values.push(address);
  }
  return { values };
}

// Ranges FIRST-LAST apart by commas or blanks, both ends in the range:
// { values: [[first, last], ...] } or { error }.
export function readRanges(core, text) {
  const values = [];
  for (const word of text.split(/[\s,]+/).filter((part) => part !== "")) {
    const ends = word.split("-");
    const [first, last] = ends.map((end) => readAddress(core, end));
    if (ends.length !== 2 || first === null || last === null) {
      return { error: `Data range “${word}” is not FIRST-LAST: type one such as $0300-$03FF.` };
    }
    if (last < first) return { error: `Data range “${word}” ends before it starts.` };
    values.push([first, last]);
  }
  return { values };
}

export function originError(text) {
  return `Origin “${text.trim()}” is no address: type one ${EXAMPLE}, up to $FFFF.`;
}

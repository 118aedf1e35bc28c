// Addresses as a person types them into the page's fields: the origin, an
// address to go to, entry points and data ranges for the trace.

// $0800, 0x800 or 2048, up to $FFFF; null for text that is none.
export function readAddress(text) {
  const typed = text.trim();
  const hex = /^(?:\$|0x)([0-9a-f]{1,4})$/i.exec(typed);
  if (hex !== null) return parseInt(hex[1], 16);
  if (/^[0-9]{1,5}$/.test(typed) && Number(typed) <= 0xffff) return Number(typed);
  return null;
}

const EXAMPLE = "such as $0800, 0x800 or 2048";

// An address to go to, in hexadecimal as the gutter writes it, with or
// without $ or 0x: 0100, 100, $100 and 0x100 are all $0100. null for none.
export function readGotoAddress(text) {
  const hex = /^(?:\$|0x)?([0-9a-f]{1,4})$/i.exec(text.trim());
  return hex === null ? null : parseInt(hex[1], 16);
}

// An address in what is typed into Find: four hexadecimal digits, as the
// gutter writes them, or digits after $ or 0x; null for other text.
export function readSoughtAddress(text) {
  const typed = text.trim();
  return /^(?:(?:\$|0x)[0-9a-f]{1,4}|[0-9a-f]{4})$/i.test(typed) ? readGotoAddress(typed) : null;
}

// Addresses apart by commas or blanks: { values } or { error }.
export function readEntries(text) {
  const values = [];
  for (const word of text.split(/[\s,]+/).filter((part) => part !== "")) {
    const address = readAddress(word);
    if (address === null) return { error: `Entry “${word}” is no address: type one ${EXAMPLE}.` };
    values.push(address);
  }
  return { values };
}

// Ranges FIRST-LAST apart by commas or blanks, both ends in the range:
// { values: [[first, last], ...] } or { error }.
export function readRanges(text) {
  const values = [];
  for (const word of text.split(/[\s,]+/).filter((part) => part !== "")) {
    const ends = word.split("-");
    const [first, last] = ends.map(readAddress);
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

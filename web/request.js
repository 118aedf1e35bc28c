// What `quolvert NAME OFFSET LENGTH` makes of its two numbers for a file of a
// given size: the stretch it lists, or the message it prints instead.

const LONG_MIN = -(2n ** 63n);
const LONG_MAX = 2n ** 63n - 1n;

// The blanks that C's isspace accepts; a text field keeps no newline, but
// its value may come from a paste or a script.
const BLANKS = " \t\n\v\f\r";

// The program reads a number with strtol, which stops at the limits of a
// 64-bit long, and keeps the low 32 bits as a signed int. Besides that
// value: where strtol stopped, and the long it read.
export function readNumber(text) {
  let at = 0;
  while (at < text.length && BLANKS.includes(text[at])) at++;
  let negative = false;
  if (text[at] === "+" || text[at] === "-") {
    negative = text[at] === "-";
    at++;
  }
  const digits = at;
  let value = 0n;
  for (; at < text.length && text[at] >= "0" && text[at] <= "9"; at++) {
    value = value * 10n + BigInt(text.charCodeAt(at) - 48);
    // Past the limit the digits no longer matter; this keeps the sum small.
    if (value > LONG_MAX + 1n) value = LONG_MAX + 1n;
  }
  if (negative) value = -value;
  if (value > LONG_MAX) value = LONG_MAX;
  if (value < LONG_MIN) value = LONG_MIN;
  // With no digits, strtol reads nothing, not even a sign or blanks.
  const end = at > digits ? at : 0;
  return { value: Number(BigInt.asIntN(32, value)), end, long: value };
}

export function toInt32(text) {
  return readNumber(text).value;
}

export function toUint32(text) {
  return toInt32(text) >>> 0;
}

// What is left of the file from the offset: the length the page takes
// until the user types one.
export function lengthLeft(size, offsetText) {
  const offset = toInt32(offsetText);
  return offset < 0 ? size : Math.max(0, size - offset);
}

// The program seeks, then reads; a seek past the end succeeds and the read
// comes up short. Returns { offset, length } or { error }, the message with
// its newline as the program writes it to standard error.
export function readRequest(name, size, offset, length) {
  if (offset < 0) {
    return { error: `Couldn't seek to ${offset >>> 0} in ${name}: Invalid argument\n` };
  }
  if (length > 0 && offset + length > size) {
    return { error: `Couldn't read ${length} bytes from ${name}: unexpected end of file\n` };
  }
  return { offset, length };
}

export function mallocFailed(length) {
  return `Couldn't malloc ${length} bytes: Cannot allocate memory\n`;
}

// A hint for an offset or a length that the page reads, as the program
// does, as something a person probably did not mean: hexadecimal, text
// after the number, a number too large for it, a negative one, a stretch
// past the end of the file. The hint says what the field was read as; the
// reading itself, and so the listing and the messages, stay the program's,
// which the core does in the worker. A hint needs more than the number
// read, where the reading stopped and what it read before it wrapped to 32
// bits, which the hints read here for themselves.

const LONG_MIN = -(2n ** 63n);
const LONG_MAX = 2n ** 63n - 1n;
// The blanks that C's isspace accepts.
const BLANKS = " \t\n\v\f\r";

// The number as strtol reads it, which stops at the limits of a 64-bit
// long, and the low 32 bits kept as a signed int: that value, where strtol
// stopped, and the long it read.
function readNumber(text) {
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

function lengthLeft(size, offsetText) {
  const offset = readNumber(offsetText).value;
  return offset < 0 ? size : Math.max(0, size - offset);
}

const DECIMAL = "numbers here are decimal byte counts";
// 0x40, $40 and 40h: the hexadecimal that assemblers and data sheets write.
const HEX = /^\s*(?:0x([0-9a-f]+)|\$([0-9a-f]+)|([0-9][0-9a-f]*)h)\s*$/i;
// What of the text after a number the hint shows.
const REST_SHOWN = 12;

function plural(count, word) {
  return `${count} ${word}${count === 1 ? "" : "s"}`;
}

// The reasons that do not depend on the file, or "" for none. fits says
// whether the number as typed is the one the field is read as.
function textHint(field, text, reading, fits) {
  const { end } = readNumber(text);
  const hex = HEX.exec(text);
  if (hex !== null) {
    const digits = hex[1] ?? hex[2] ?? hex[3];
    const decimal = BigInt(`0x${digits}`);
    return `${field} read as ${reading}, not as hex ${digits}: ${DECIMAL}, so type ${decimal}.`;
  }
  if (!fits) {
    return `${field} read as ${reading}, as a number this large wraps around: ${DECIMAL}.`;
  }
  const rest = text.slice(end).trim();
  if (rest !== "") {
    const shown = rest.length > REST_SHOWN ? `${rest.slice(0, REST_SHOWN)}…` : rest;
    return `${field} read as ${reading}, ignoring “${shown}”: ${DECIMAL}.`;
  }
  return "";
}

// The hint for the offset's text, in a file of size bytes (null for none
// picked yet), or "".
export function offsetHint(text, size) {
  const { value: offset, long } = readNumber(text);
  const hint = textHint("Offset", text, offset, long === BigInt(offset));
  if (hint !== "") return hint;
  if (offset < 0) return `Offset read as ${offset}, before the start of the file: ${DECIMAL}.`;
  if (size !== null && offset > size) {
    return `Offset read as ${offset}, past the end of the file's ${plural(size, "byte")}: ${DECIMAL}.`;
  }
  return "";
}

// The hint for the length's text, where the offset's text is offsetText;
// "" for none, and for an empty field, which lists the rest of the file.
export function lengthHint(text, offsetText, size) {
  if (text === "") return "";
  const { value, long } = readNumber(text);
  const length = value >>> 0;
  // A negative length that is read as a large one has its own hint.
  const fits = long === BigInt(length) || long === BigInt(value);
  const hint = textHint("Length", text, length, fits);
  if (hint !== "") return hint;
  if (long < 0n) return `Length read as ${length}, as a length cannot be negative: ${DECIMAL}.`;
  const offset = readNumber(offsetText).value;
  if (size !== null && offset >= 0 && length > lengthLeft(size, offsetText)) {
    const left = plural(lengthLeft(size, offsetText), "byte");
    return `Length read as ${length}, more than the ${left} left from offset ${offset}: ${DECIMAL}.`;
  }
  return "";
}

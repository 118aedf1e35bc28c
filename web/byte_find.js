// Find's byte patterns, in the worker: what was typed read as bytes, two
// hexadecimal digits each, blanks between them or none, ? (or ??) for any
// byte; and where the pattern stands anywhere in the stretch's bytes,
// across rows, a slice at a time.

// Time a search works before the worker answers for rows again.
const SLICE_MS = 20;
// Bytes looked through between two looks at the clock.
const STEP = 1 << 20;

// The pattern typed: [byte or -1 for any, ...], or null where the text is
// no pattern of two bytes or more with one of them given. Four digits
// together are an address, as the gutter writes it: 01 00 is the bytes.
export function readBytePattern(text) {
  if (/^\s*[0-9a-f]{4}\s*$/i.test(text)) return null;
  const pattern = [];
  for (const word of text.trim().split(/\s+/)) {
    if (word === "??") {
      pattern.push(-1);
      continue;
    }
    for (let at = 0; at < word.length; ) {
      if (word[at] === "?") {
        pattern.push(-1);
        at++;
      } else if (/^[0-9a-f]{2}$/i.test(word.slice(at, at + 2))) {
        pattern.push(parseInt(word.slice(at, at + 2), 16));
        at += 2;
      } else {
        return null;
      }
    }
  }
  return pattern.length >= 2 && pattern.some((byte) => byte >= 0) ? pattern : null;
}

// The pattern as Find says it: B9 30 ?? F1.
export function patternText(pattern) {
  return pattern.map((byte) => (byte < 0 ? "??" : byte.toString(16).toUpperCase().padStart(2, "0"))).join(" ");
}

// Where pattern starts in the size bytes at block of the core's memory, in
// order: a Uint32Array, or null where pause() says that a newer request
// came first. heap() gives the memory again after each pause, which may
// have grown.
export async function findBytes(heap, block, size, pattern, pause) {
  // The first byte given leads; the bytes before it are any.
  const lead = pattern.findIndex((byte) => byte >= 0);
  const first = pattern[lead];
  const rest = pattern.map((byte, i) => [i, byte]).filter(([i, byte]) => i !== lead && byte >= 0);
  const found = [];
  let sliceEnd = performance.now() + SLICE_MS;
  let bytes = heap().subarray(block, block + size);
  for (let from = lead; from < size; ) {
    const end = Math.min(size, from + STEP);
    for (let at = bytes.indexOf(first, from); at >= 0 && at < end; at = bytes.indexOf(first, at + 1)) {
      const start = at - lead;
      if (start + pattern.length > size) break;
      if (rest.every(([i, byte]) => bytes[start + i] === byte)) found.push(start);
    }
    from = end;
    if (performance.now() > sliceEnd) {
      if (!(await pause())) return null;
      bytes = heap().subarray(block, block + size);
      sliceEnd = performance.now() + SLICE_MS;
    }
  }
  return Uint32Array.from(found);
}

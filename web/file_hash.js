// A file's bytes hashed, in the worker, to know the same file picked again:
// two 32-bit lanes of a multiply-and-rotate mix over its words, with its
// size. Not a cryptographic hash; the work kept by it is the user's own.

// The file is read a piece at a time.
const PIECE = 16 << 20;

function mix(hash, word, factor) {
  hash = Math.imul(hash ^ word, factor);
  return (hash << 13) | (hash >>> 19);
}

export async function fileHash(file) {
  let low = 0x811c9dc5;
  let high = 0x01000193;
  for (let at = 0; at < file.size; at += PIECE) {
    const bytes = new Uint8Array(await file.slice(at, at + PIECE).arrayBuffer());
    const whole = bytes.length & ~3;
    const words = new Uint32Array(bytes.buffer, 0, whole / 4);
    for (let i = 0; i < words.length; i++) {
      low = mix(low, words[i], 0x9e3779b1);
      high = mix(high, words[i], 0x85ebca77);
    }
    for (let i = whole; i < bytes.length; i++) {
      low = mix(low, bytes[i], 0x9e3779b1);
      high = mix(high, bytes[i], 0x85ebca77);
    }
  }
  const hex = (value) => (value >>> 0).toString(16).padStart(8, "0");
  return `${file.size.toString(16)}-${hex(high)}${hex(low)}`;
}

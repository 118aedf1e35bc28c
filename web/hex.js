// Numbers as the listing writes them: upper-case hexadecimal digits.

const HEX = Array.from({ length: 256 }, (_, byte) =>
  byte.toString(16).toUpperCase().padStart(2, "0"),
);

// Four digits at least: an address, or a position past 64 KiB in full.
export function hex4(value) {
  return value < 0x10000 ? HEX[value >> 8] + HEX[value & 0xff] : value.toString(16).toUpperCase();
}

// Two digits: a byte.
export function hex2(value) {
  return HEX[value & 0xff];
}

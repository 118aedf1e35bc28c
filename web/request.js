// What `quolvert NAME OFFSET LENGTH` makes of its two numbers for a file of a
// given size: the stretch it lists, or the message it prints instead. The
// core reads the numbers and words the messages, as the program does; in
// the worker.

import { QUOLVERT } from "./core.js";

// The system's texts for the errors that the program meets here, as the C
// library gives them.
const INVALID = "Invalid argument";
const NO_MEMORY = "Cannot allocate memory";

// What is left of the file from the offset: the length the page takes
// until the user types one.
export function lengthLeft(core, size, offsetText) {
  const offset = core.programNumber(offsetText);
  return offset < 0 ? size : Math.max(0, size - offset);
}

// The program seeks, then reads; a seek past the end succeeds and the read
// comes up short. Returns { offset, length } or { error }, the message with
// its newline as the program writes it to standard error.
export function readRequest(core, name, size, offsetText, lengthText) {
  const offset = core.programNumber(offsetText);
  const length = lengthText === "" ? lengthLeft(core, size, offsetText) : core.programNumber(lengthText) >>> 0;
  if (offset < 0) return { error: core.message(QUOLVERT.MESSAGE_SEEK, name, offset, INVALID) };
  if (length > 0 && offset + length > size) return { error: core.message(QUOLVERT.MESSAGE_READ, name, length, null) };
  return { offset, length };
}

export function mallocFailed(core, length) {
  return core.message(QUOLVERT.MESSAGE_MALLOC, null, length, NO_MEMORY);
}

// The read of length bytes from the file named name, failed for a reason.
export function readFailed(core, name, length, reason) {
  return core.message(QUOLVERT.MESSAGE_READ, name, length, reason);
}

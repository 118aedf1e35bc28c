// The work on each file, kept in the browser's localStorage by the file's
// hash, so that picking the same file again brings it back. A browser that
// keeps nothing (storage turned off, or full) keeps the work for the visit.

const PREFIX = "quolvert.work.";

// The control file's text kept for hash, or null.
export function loadWork(hash) {
  try {
    return localStorage.getItem(PREFIX + hash);
  } catch {
    return null;
  }
}

// Keeps text for hash, or forgets it where text is empty; false where the
// browser would not keep it.
export function saveWork(hash, text) {
  try {
    if (text === "") localStorage.removeItem(PREFIX + hash);
    else localStorage.setItem(PREFIX + hash, text);
    return true;
  } catch {
    return false;
  }
}

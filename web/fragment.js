// What the page keeps in its URL's fragment: the traced view, the entry
// points and data ranges added by hand, and the line gone to, as
// #traced&entries=$0100,$0200&data=$0300-$03FF&L0123 (the line by its
// position in the stretch, in hexadecimal). Every part may be left out.

export function readFragment(hash) {
  const state = { traced: false, entries: "", data: "", line: null };
  for (const part of hash.replace(/^#/, "").split("&")) {
    const text = decodeURIComponent(part);
    if (text === "traced") state.traced = true;
    else if (text.startsWith("entries=")) state.entries = text.slice(8);
    else if (text.startsWith("data=")) state.data = text.slice(5);
    else if (/^L[0-9A-F]+$/.test(text)) state.line = parseInt(text.slice(1), 16);
  }
  return state;
}

export function writeFragment({ traced, entries, data }, line) {
  const parts = [];
  if (traced) parts.push("traced");
  if (entries !== "") parts.push(`entries=${entries}`);
  if (data !== "") parts.push(`data=${data}`);
  if (line !== null) parts.push(`L${line.toString(16).toUpperCase().padStart(4, "0")}`);
  return `#${parts.map((part) => encodeURI(part).replace(/[#&]/g, encodeURIComponent)).join("&")}`;
}

// The page's controls: a file picked or dropped, the fields as typed, and
// the listing brought up to date by the worker on every change, at the
// same bytes; the view, the hints for the trace and the line gone to kept
// in the URL's fragment, a history entry for each link followed and each
// Go to; find; the user's work on the file, edited in place, kept in the
// browser and read from and written to control files; Intel HEX.

import { Editor } from "./edit.js";
import { readFragment, writeFragment } from "./fragment.js";
import { hex2, hex4 } from "./hex.js";
import { lengthHint, offsetHint } from "./hints.js";
import { CHUNK, Listing } from "./listing.js";
import { drawMap, positionAt } from "./map.js";
import { loadWork, saveWork } from "./saved_work.js";
import { FORMATS, Work } from "./work.js";
import { startWorker } from "./worker_start.js";

const $ = (id) => document.getElementById(id);
const fileInput = $("file");
const offsetInput = $("offset");
const lengthInput = $("length");
const chipInput = $("chip");
const originInput = $("origin");
const viewInput = $("view");
const entriesInput = $("entries");
const dataInput = $("data");
const listingElement = $("listing");
const error = $("error");
const status = $("status");
const download = $("download");
const copy = $("copy");
const gotoInput = $("goto");
const gotoHint = $("goto-hint");
const map = $("map");
const mapArea = $("map-area");
const viewHelp = $("view-help");
const note = $("note");
const findInput = $("find");
const findCount = $("find-count");
const workArea = $("work");
const controlInput = $("control");
const controlHint = $("control-hint");
const downloadControl = $("download-control");
const forget = $("forget");
const undoButton = $("undo");
const redoButton = $("redo");
const keysDialog = $("keys");
const forgetDialog = $("forget-dialog");
const labelsPanel = $("labels-panel");
const labelsFilter = $("labels-filter");
const labelsList = $("labels-list");
const labelsSaid = $("labels-said");
const workStatus = $("work-status");
const warningsArea = $("control-warnings");
const warningsSaid = $("control-warnings-said");
const warningList = $("control-warning-list");
const controlLine = $("control-line");

// Typing lists again once it pauses for this long.
const DEBOUNCE_MS = 150;
// The words the chip list shows for the core's chip names; a chip that is
// not here shows as the core names it.
const CHIP_NAMES = { 8048: "8048 family", upi41: "UPI-41, 8042" };
// Copy puts the whole listing on the clipboard up to a stretch of this
// size: the browser writes the text there in one task on the page's
// thread, which at 16 MiB holds the page up past a second.
const COPY_WHOLE = 3 << 19;

const worker = startWorker();
let file = null;
// Each change starts a new job; what comes for an older one is dropped.
let job = 0;
let debounce = 0;
// What is shown: the job it came from, the file and its name, the view,
// the stretch, the whole text where the page has it, the lines, and the
// place to keep from the listing before. displayed is the one whose rows
// #listing holds.
let shown = null;
let displayed = null;
let analysis = null;
// The newest search: what it looks for, the lines it found once they come,
// and where to go then (0 the first from the current line on, 1 the next,
// -1 the one before, null nowhere).
let search = { id: 0, text: "", lines: null, go: null };
let searchDebounce = 0;
// The user's work on the file, the hash it is kept by (null until the
// worker gives it), the work before each change, for Undo, and the work
// that Undo took back, for Redo. A pick counts up, so that what comes for
// an older one is dropped.
let work = new Work();
let workKey = null;
let undone = [];
let redone = [];
let picks = 0;
// The worker's answers to one request each, by the request's id.
let asked = 0;
const waiting = new Map();

function ask(message) {
  const id = ++asked;
  return new Promise((resolve) => {
    waiting.set(id, resolve);
    worker.postMessage({ ...message, id });
  });
}

function answered(data) {
  waiting.get(data.id)?.(data);
  waiting.delete(data.id);
}

const listing = new Listing({
  area: $("result"),
  scroller: $("scroller"),
  spacer: $("spacer"),
  listing: listingElement,
  fetchRows: (first, count) => worker.postMessage({ type: "rows", job: shown?.job, first, count }),
  hrefFor: (position) => writeFragment(fragmentState(), position),
});

function plural(count, word) {
  return `${count} ${word}${count === 1 ? "" : "s"}`;
}

// The name that a browser saves NAME.asm as: without the characters that
// it replaces, or the dots and blanks that it drops at either end.
function asmName(name) {
  const dot = name.lastIndexOf(".");
  const base = (dot > 0 ? name.slice(0, dot) : name)
    .replace(/[\u0000-\u001f\u007f"*/:<>?\\|~]/g, "_")
    .replace(/^[.\s]+|[.\s]+$/g, "");
  return `${base === "" ? "listing" : base}.asm`;
}

function fragmentState() {
  return { traced: viewInput.value === "traced", entries: entriesInput.value.replace(/\s+/g, ""),
    data: dataInput.value.replace(/\s+/g, "") };
}

// The fragment follows the fields, with the line gone to kept.
function keepFragment() {
  const { line } = readFragment(location.hash);
  const hash = writeFragment(fragmentState(), line);
  if (hash !== (location.hash || "#")) history.replaceState(null, "", hash === "#" ? location.pathname + location.search : hash);
}

function setBusy(busy) {
  listingElement.setAttribute("aria-busy", busy ? "true" : "false");
}

// The end of a job that lists nothing: a message, a note, or both.
function showNothing({ message = "", note: said = "" }) {
  listing.clear();
  shown = displayed = null;
  error.textContent = message;
  status.textContent = said;
  note.textContent = "";
  search = { id: search.id + 1, text: "", lines: null, go: null };
  showCount();
  download.disabled = copy.disabled = downloadControl.disabled = true;
  mapArea.hidden = true;
  workArea.hidden = true;
  setBusy(false);
}

// An empty length is what is left of the file from the offset, which the
// field shows as its placeholder: a value would be appended to by typing.
// The newest answer is the one shown.
let lengthAsked = 0;
async function followLength() {
  if (file === null) return;
  const asking = ++lengthAsked;
  const { length } = await ask({ type: "left", size: file.size, offset: offsetInput.value });
  if (asking === lengthAsked) lengthInput.placeholder = String(length);
}

function showHints() {
  const size = file === null ? null : file.size;
  $("offset-hint").textContent = offsetHint(offsetInput.value, size);
  $("length-hint").textContent = lengthHint(lengthInput.value, offsetInput.value, size);
}

// Lists again after typing pauses; the listing is busy from the first key.
function later() {
  clearTimeout(debounce);
  showHints();
  if (file !== null) setBusy(true);
  debounce = setTimeout(update, DEBOUNCE_MS);
}

// keepPlace is false where the fragment names the line to go to instead.
function update(keepPlace = true) {
  clearTimeout(debounce);
  const current = ++job;
  showHints();
  keepFragment();
  $("trace-options").hidden = viewInput.value !== "traced";
  if (file === null) return;
  const name = file.name;
  const size = `${name} (${plural(file.size, "byte")})`;
  const view = viewInput.value;
  setBusy(true);
  status.textContent = `Listing ${size}…`;
  // The worker reads the fields as the program and the core read them.
  const fields = { offset: offsetInput.value, length: lengthInput.value, origin: originInput.value,
    entries: entriesInput.value, data: dataInput.value };
  worker.postMessage({
    type: "list", job: current, file, name, size: file.size, fields, chip: Number(chipInput.value), view,
    control: view === "traced" ? work.text : "", chunk: CHUNK,
  });
  // The file's byte at the current line, and where it stood on the screen;
  // the line keeps the focus where it had it. A listing at its first line
  // starts at its first line again.
  const place = keepPlace !== false && displayed !== null && displayed.file === file ? listing.place() : null;
  const focus = [listingElement, $("editor"), workArea.querySelector(".edit-buttons")]
    .some((area) => area.contains(document.activeElement));
  const keep = place === null || (place.line === 0 && place.offset >= 0 && !focus) ? null
    : { byte: displayed.offset + place.at, offset: place.offset, focus };
  shown = { job: current, file, name, view, size, offset: 0, length: 0, origin: 0, entries: [], text: null,
    lines: 0, keep, control: view === "traced" ? work.text : "" };
}

const answers = {
  ready({ chips, analysis: has }) {
    analysis = has;
    viewInput.dataset.analysis = has ? "yes" : "no";
    // The traced view needs the core's analysis, which a module may lack.
    const traced = viewInput.querySelector("option[value=traced]");
    traced.disabled = !has;
    if (!has) {
      traced.textContent = "Traced (not in this build)";
      viewHelp.textContent = "This build's core has no code-flow analysis, so there is only the plain view.";
      if (viewInput.value === "traced") {
        viewInput.value = "plain";
        update();
      }
    }
    // The chips as the core names them, by their values.
    chipInput.replaceChildren(...chips.map((chip, value) => new Option(CHIP_NAMES[chip] ?? chip, value, value === 0, value === 0)));
  },
  unready({ message }) {
    showNothing({ message: `The disassembler could not be loaded: ${message}\n` });
  },
  // The fields read as nothing to list, or as what the program would
  // refuse.
  refused({ job: from, message }) {
    if (from !== job) return;
    if (message === "") showNothing({ note: `${shown.size}: no bytes to list` });
    else showNothing({ message, note: shown.size });
  },
  listed({ job: from, lines, rows, map: counts, offset, length, origin, entries, warnings }) {
    if (from !== job) return;
    showWarnings("analysis", { name: "the work's control file", text: shown.control, warnings });
    Object.assign(shown, { offset, length, origin, entries });
    error.textContent = "";
    const lineWord = shown.view === "traced" ? "row" : "line";
    status.textContent = `${shown.size}: ${plural(lines, lineWord)} from ${plural(shown.length, "byte")} at offset ${shown.offset}`;
    shown.lines = lines;
    displayed = shown;
    listingElement.classList.toggle("traced", shown.view === "traced");
    listing.open(lines, rows);
    download.disabled = copy.disabled = false;
    downloadControl.disabled = shown.view !== "traced";
    workArea.hidden = analysis !== true;
    mapArea.hidden = counts === undefined;
    if (counts !== undefined) drawMap(map, counts);
    here = null;
    showHere();
    note.textContent = counts === undefined ? "" : traceNotes(counts);
    // Up to 1 MiB the plain view's whole text comes next.
    if (shown.view === "traced" || shown.length > 1 << 20) setBusy(false);
    const kept = shown.keep === null ? -1 : shown.keep.byte - shown.offset;
    if (kept >= 0 && kept < shown.length) {
      worker.postMessage({ type: "find", job: shown.job, position: kept, purpose: "keep" });
    } else {
      goToFragmentLine();
    }
    if (findInput.value.trim() !== "") startSearch(null);
    askLabels();
  },
  labels({ job: from, labels }) {
    if (from !== job) return;
    shown.labels = labels;
    showLabels();
  },
  whole({ job: from, text, starts }) {
    if (from !== job) return;
    shown.text = text;
    listing.holdWhole(text, starts).then(() => {
      if (from === job) setBusy(false);
    });
  },
  rows({ job: from, first, rows }) {
    if (from === job) listing.deliver(first, rows);
  },
  found({ job: from, line, at, purpose, unread }) {
    if (from !== job) return;
    if (unread) {
      gotoHint.textContent = "Type an address in hexadecimal, such as 0100, $0100 or 0x100, or a label, such as L0100.";
      return;
    }
    if (line < 0) {
      if (purpose === "goto") gotoHint.textContent = "No line has that address or label in this stretch.";
      return;
    }
    if (purpose === "keep") {
      listing.goTo(line, { offset: shown.keep.offset, focus: shown.keep.focus });
      placeIn("replaceState", at);
      return;
    }
    if (purpose === "goto") {
      gotoHint.textContent = "";
      // Back comes back to the line that Go to left.
      const left = listing.row(listing.cursor);
      if (left !== null) placeIn("replaceState", Number(left.dataset.at));
      placeIn("pushState", at);
    } else if (purpose === "map") {
      // A click on the map is a step that Back takes back, as Go to is.
      const left = listing.row(listing.cursor);
      if (left !== null) placeIn("replaceState", Number(left.dataset.at));
      placeIn("pushState", at);
    } else if (purpose === "map-key") {
      placeIn("replaceState", at);
    }
    const onMap = purpose === "map" || purpose === "map-key";
    listing.goTo(line, { mark: true, focus: !onMap });
    showHere();
  },
  matches({ job: from, id, lines, bytes }) {
    if (from !== job || id !== search.id) return;
    search.lines = lines;
    search.bytes = bytes;
    if (search.go !== null) goToMatch(search.go);
    else showCount();
  },
  text({ job: from, blob, purpose, count }) {
    if (from !== job) return;
    if (purpose === "download") save(blob, asmName(shown.name));
    else if (purpose === "control") save(blob, ctlName(shown.name));
    else if (purpose === "copy-part") copyBlob(blob, count);
    else copyBlob(blob);
  },
  hashed: answered,
  left: answered,
  ihexed: answered,
  checked: answered,
  failed({ job: from, message }) {
    if (from === job || from === undefined) showNothing({ message, note: shown?.size ?? "" });
  },
};

worker.addEventListener("message", ({ data }) => answers[data.type](data));
worker.addEventListener("error", (event) => {
  event.preventDefault();
  showNothing({ message: `The page's worker failed: ${event.message ?? "it could not start"}\n` });
});

// The line at position in the fragment: in a new history entry, or in
// this one.
function placeIn(method, position) {
  const hash = writeFragment(fragmentState(), position);
  if (method === "pushState" && hash === location.hash) return;
  history[method](null, "", hash);
}

function listAddresses(addresses) {
  const named = addresses.map((address) => `$${hex4(address)}`);
  return named.length === 1 ? named[0] : `${named.slice(0, -1).join(", ")} and ${named[named.length - 1]}`;
}

// What the traced view needs said: entries given outside the image, which
// the trace cannot start from, and why it found no code, where it found
// none.
function traceNotes(counts) {
  const { origin, length, entries } = shown;
  const inside = (address) => ((address - origin) & 0xffff) < length;
  const image = length >= 0x10000 ? "the image"
    : `the image, $${hex4(origin)}-$${hex4((origin + length - 1) & 0xffff)}`;
  const notes = [];
  const outside = entries.filter((address) => !inside(address));
  if (outside.length === 1) notes.push(`Entry ${listAddresses(outside)} is outside ${image}: the trace cannot start there.`);
  if (outside.length > 1) notes.push(`Entries ${listAddresses(outside)} are outside ${image}: the trace cannot start there.`);
  let code = 0;
  for (let column = 0; column < counts.length; column += 3) code += counts[column] + counts[column + 2];
  if (code === 0 && !inside(0)) {
    notes.push(`The trace found no code: it starts from the reset vector at $0000, outside ${image}. ` +
      "Set Origin to the address of the file's first byte, or give the code's entry points in More entry points.");
  } else if (code === 0) {
    notes.push("The trace found no code: the data ranges cover where it starts. " +
      "Narrow them, or give the code's entry points in More entry points.");
  }
  return notes.join(" ");
}

// A line named in the fragment, once there is a listing to find it in.
function goToFragmentLine() {
  const { line } = readFragment(location.hash);
  if (line !== null && shown !== null && shown.lines > 0) {
    worker.postMessage({ type: "find", job: shown.job, position: line, purpose: "fragment" });
  }
}

// A file picked: Intel HEX read into its bytes, whose lowest address is
// the origin; the work kept for the file brought back. The plain view
// lists at once, the traced view once it has the work.
async function pick(picked) {
  if (!picked) return;
  const current = ++picks;
  setBusy(true);
  // The help gives the listing the room once there is one.
  $("help").open = false;
  // A new file starts from its first byte, and lists all of it.
  offsetInput.value = "0";
  lengthInput.value = "";
  work = new Work();
  workKey = null;
  undone = [];
  redone = [];
  controlHint.textContent = "";
  showWarnings("control", null);
  showWarnings("analysis", null);
  let listed = picked;
  if (/\.(?:hex|ihx)$/i.test(picked.name)) {
    const read = await ask({ type: "ihex", file: picked });
    if (current !== picks) return;
    if (read.message !== undefined) {
      file = null;
      return showNothing({ message: `${read.message}\n`, note: picked.name });
    }
    listed = new File([read.bytes], picked.name);
    originInput.value = `$${hex4(read.origin)}`;
  }
  file = listed;
  followLength();
  if (viewInput.value !== "traced") update();
  const { hash } = await ask({ type: "hash", file: picked });
  if (current !== picks) return;
  workKey = hash;
  const kept = hash === null ? null : loadWork(hash);
  if (kept !== null) {
    const checked = await ask({ type: "check", text: kept });
    if (current !== picks) return;
    if (checked.message === "") work = Work.from(checked.directives, checked.text);
    else controlHint.textContent = `The work kept for ${picked.name} does not read: line ${checked.line}, ${checked.message}.`;
  }
  showWork();
  if (viewInput.value === "traced") update();
}

function ctlName(name) {
  return asmName(name).replace(/\.asm$/, ".ctl");
}

function plainCount(count, word) {
  return count === 0 ? [] : [plural(count, word)];
}

// What the work holds, counted by kind.
function workParts() {
  const comments = [...work.lines.values()].reduce((sum, texts) => sum + texts.length, work.ends.size);
  const values = work.kept.filter(({ letter }) => letter === "s" || letter === "x").length;
  return [...plainCount(work.entries.size, "entry point"), ...plainCount(work.ranges.length, "data range"),
    ...plainCount(work.names.size, "name"), ...plainCount(values, "value name"), ...plainCount(comments, "comment"),
    ...plainCount(work.kept.length - values, "other directive")];
}

// What the work holds, and whether the browser keeps it.
function showWork(kept = true) {
  const parts = workParts();
  const where = kept ? ", kept in this browser for this file."
    : "; this browser keeps nothing, so download the control file to keep them.";
  workStatus.textContent = parts.length === 0 ? "Nothing given for this file yet." : `${parts.join(", ")}${where}`;
  forget.disabled = work.empty;
  undoButton.disabled = undone.length === 0;
  redoButton.disabled = redone.length === 0;
}

// The work as it is now: kept, and traced again at the same line; in the
// traced view, where asked.
function takeWork(next, { trace = true } = {}) {
  work = next;
  const kept = workKey === null || saveWork(workKey, work.text);
  showWork(kept);
  if (trace && viewInput.value !== "traced") {
    viewInput.value = "traced";
    $("trace-options").hidden = false;
  }
  update();
}

// A change: Undo takes it back, and what Undo took back before is gone.
function changeWork(next, options) {
  undone.push(work);
  redone = [];
  takeWork(next, options);
}

// The address of a position of the stretch shown.
function addressOf(at) {
  return ((shown?.origin ?? 0) + at) & 0xffff;
}

// The place of a comment row among those before the same row: its index.
function commentIndex(row) {
  let index = 0;
  for (let other = row.previousElementSibling; other?.classList.contains("comment") &&
    other.dataset.at === row.dataset.at; other = other.previousElementSibling) index++;
  return index;
}

// The immediate operand of the instruction on row, the byte after its
// first, or undefined where it has none: a code row of two bytes whose
// operand is written with #.
async function immediateOf(row) {
  if (displayed === null || row.classList.contains("comment") || row.dataset.format !== undefined ||
      row.dataset.size !== "2" || !row.textContent.split(";")[0].includes("#")) return undefined;
  const byte = displayed.offset + Number(row.dataset.at) + 1;
  const [value] = new Uint8Array(await displayed.file.slice(byte, byte + 1).arrayBuffer());
  return value;
}

const NO_IMMEDIATE = "This line has no immediate operand to name.";

// The field's first text, and what it says it is for; for a value's name,
// the value, or what the field says where the line has none.
async function valueFor(action, { at, row }) {
  const address = addressOf(at);
  const where = `$${hex4(address)}`;
  if (action === "value" || action === "operand") {
    const value = await immediateOf(row);
    if (value === undefined) return { text: "", title: `Name of ${where}'s operand`, said: NO_IMMEDIATE };
    if (action === "value") {
      return { text: work.symbolOf(value)?.text ?? "", title: `Name of the value $${hex2(value)}`, value };
    }
    return { text: work.operandOf(address)?.text ?? "", title: `Name of ${where}'s operand`, value };
  }
  if (action === "name") {
    return { text: work.names.get(address) ?? row.querySelector(".label")?.textContent ?? "",
      title: `Name of ${where}` };
  }
  if (action === "end") return { text: work.ends.get(address) ?? "", title: `Comment on ${where}` };
  const texts = work.lines.get(address) ?? [];
  if (row.classList.contains("comment")) {
    const index = commentIndex(row);
    return { text: texts[index] ?? "", title: `Comment line above ${where}`, index };
  }
  return { text: "", title: `New comment line above ${where}`, index: texts.length };
}

// A change to the work, where the core reads it: "" once made, else the
// core's word on it.
async function act(action, { at, bytes, index, value }, text) {
  if (file === null || analysis !== true) return "";
  if (action === "undo" || action === "redo") {
    const [from, to] = action === "undo" ? [undone, redone] : [redone, undone];
    if (from.length === 0) return "";
    to.push(work);
    takeWork(from.pop(), { trace: false });
    return "";
  }
  const next = work.copy();
  const address = addressOf(at);
  if (action === "code") next.markCode(address);
  else if (action === "forget") next.forget(address);
  else if (action in FORMATS) {
    const first = addressOf(bytes.first);
    const last = Math.max(first, Math.min(0xffff, first + bytes.last - bytes.first));
    next.markData(first, last, FORMATS[action]);
  } else if (action === "name") {
    next.name(address, text);
  } else if (action === "value" || action === "operand") {
    if (value === undefined) return NO_IMMEDIATE;
    if (action === "value") next.symbol(value, text);
    else next.operand(address, text);
  } else if (action === "end") next.endComment(address, text);
  else if (action === "line") next.lineComment(address, index, text);
  // The core writes the work's text and reads it back: what it reads is
  // the work from then on.
  const checked = await ask({ type: "check", directives: next.directives() });
  const fault = checked.message !== "" ? checked.message : checked.warnings[0]?.message;
  if (fault !== undefined) return `${fault[0].toUpperCase()}${fault.slice(1)}.`;
  changeWork(Work.from(checked.directives, checked.text));
  return "";
}

new Editor({
  listing, scroller: $("scroller"), form: $("editor"), input: $("edit-text"), label: $("edit-label"),
  message: $("edit-message"), buttons: workArea.querySelectorAll("button[data-action]"),
  showKeys: () => openDialog(keysDialog),
  act, valueFor,
});

// A control file applies to the traced view, once the core has read it.
controlInput.addEventListener("change", async () => {
  const picked = controlInput.files[0];
  if (!picked || file === null) return;
  controlHint.textContent = "";
  const text = await picked.text();
  const checked = await ask({ type: "check", text });
  if (checked.message !== "") {
    const line = checked.line > 0 ? `, line ${checked.line}` : "";
    controlHint.textContent = `${picked.name}${line}: ${checked.message}`;
    return;
  }
  showWarnings("control", { name: picked.name, text, warnings: checked.warnings });
  changeWork(Work.from(checked.directives, checked.text));
});

downloadControl.addEventListener("click", () => {
  if (shown !== null && shown.view === "traced") {
    worker.postMessage({ type: "text", job: shown.job, purpose: "control" });
  }
});

// Forget asks first, saying what goes; the copy kept in the browser stays
// until the user says to forget, and Undo brings the work back while the
// page is open.
forget.addEventListener("click", () => {
  if (work.empty) return;
  const name = file?.name ?? "the file";
  $("forget-what").textContent = `This drops ${workParts().join(", ")} given for ${name}, and the copy kept ` +
    "in this browser. Undo brings it back while this page is open; to keep it for good, download the control " +
    "file first.";
  openDialog(forgetDialog);
});

$("forget-confirm").addEventListener("click", () => {
  forgetDialog.close();
  if (work.empty) return;
  changeWork(new Work(), { trace: false });
  workStatus.textContent = `Forgot the work on ${file?.name ?? "the file"}: Undo brings it back.`;
});

// The control file of the work as it is: the trace's, which says what it
// found besides, in the traced view; the work's own text in the plain view.
$("forget-download").addEventListener("click", () => {
  if (shown === null) return;
  if (shown.view === "traced") worker.postMessage({ type: "text", job: shown.job, purpose: "control" });
  else save(new Blob([work.text], { type: "text/plain" }), ctlName(shown.name));
});

$("show-keys").addEventListener("click", () => openDialog(keysDialog));

// The warnings of the control file read and of the analysis of the work,
// by their source: { name, text, warnings } each, or none. Each is a
// button that shows its line of the file.
const warned = { control: null, analysis: null };

function showWarnings(source, said) {
  warned[source] = said?.warnings.length > 0 ? { ...said, lines: said.text.split(/\r?\n/) } : null;
  const all = [warned.control, warned.analysis].filter((from) => from !== null);
  const items = all.flatMap(({ name, lines, warnings }) => warnings.map(({ line, message }) => {
    const item = document.createElement("li");
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = `${name}, line ${line}: ${message}`;
    button.addEventListener("click", () => {
      for (const other of warningList.querySelectorAll("button[aria-current]")) other.removeAttribute("aria-current");
      button.setAttribute("aria-current", "true");
      const code = document.createElement("code");
      code.textContent = lines[line - 1] ?? "";
      controlLine.replaceChildren(`Line ${line} of ${name}: `, code);
    });
    item.append(button);
    return item;
  }));
  warningList.replaceChildren(...items);
  warningsSaid.textContent = items.length === 0 ? "" : `${plural(items.length, "warning")}: what the core read ` +
    "in a way the file may not mean. Choose one to see its line.";
  if (items.length === 0) controlLine.replaceChildren();
  warningsArea.hidden = items.length === 0;
}

// The labels panel: every label of the traced view, given or made, with
// its address and how many places reach it, those whose name or address
// holds what is typed; Enter goes to the first, a click to any.
const LABELS_SHOWN = 200;

function askLabels() {
  if (!labelsPanel.open || shown === null) return;
  if (shown.view !== "traced") {
    labelsList.textContent = "";
    labelsSaid.textContent = "The labels are the traced view's: choose it in View.";
    return;
  }
  if (shown.labels === undefined) worker.postMessage({ type: "labels", job: shown.job });
  else showLabels();
}

function matchingLabels() {
  const typed = labelsFilter.value.trim().toLowerCase().replace(/^(\$|0x)/, "");
  return (shown?.labels ?? []).filter(({ name, address }) =>
    typed === "" || name.toLowerCase().includes(typed) || hex4(address).toLowerCase().includes(typed));
}

function showLabels() {
  if (shown?.labels === undefined) return;
  const matches = matchingLabels();
  const items = matches.slice(0, LABELS_SHOWN).map(({ name, address, at, line, refs }) => {
    const item = document.createElement("li");
    const link = document.createElement("a");
    link.href = writeFragment(fragmentState(), at);
    link.dataset.line = line;
    link.dataset.at = at;
    link.textContent = name;
    const where = document.createElement("span");
    where.className = "where";
    where.textContent = ` $${hex4(address)}, ${plural(refs, "reference")}`;
    item.append(link, where);
    return item;
  });
  labelsList.replaceChildren(...items);
  const all = shown.labels.length;
  const more = matches.length > LABELS_SHOWN ? `; the first ${LABELS_SHOWN} shown, type more to narrow them` : "";
  labelsSaid.textContent = matches.length === all ? `${plural(all, "label")}${more}.`
    : `${matches.length} of ${plural(all, "label")}${more}.`;
}

// Goes to a label's row; Back comes back to the line left.
function goToLabel(link) {
  const left = listing.row(listing.cursor);
  if (left !== null) placeIn("replaceState", Number(left.dataset.at));
  placeIn("pushState", Number(link.dataset.at));
  listing.goTo(Number(link.dataset.line), { mark: true, focus: true });
}

labelsPanel.addEventListener("toggle", askLabels);
labelsFilter.addEventListener("input", showLabels);
labelsFilter.addEventListener("keydown", (event) => {
  if (event.key !== "Enter") return;
  event.preventDefault();
  const first = labelsList.querySelector("a");
  if (first !== null) goToLabel(first);
});
labelsList.addEventListener("click", (event) => {
  const link = event.target.closest("a");
  if (link === null) return;
  event.preventDefault();
  goToLabel(link);
});

// A dialog opened over the page; once closed, the focus goes back to
// where it was, where the browser has not put it anywhere.
const focusBefore = new Map();
function openDialog(dialog) {
  focusBefore.set(dialog, document.activeElement);
  dialog.showModal();
}

for (const dialog of document.querySelectorAll("dialog")) {
  dialog.addEventListener("close", () => {
    if (document.activeElement === null || document.activeElement === document.body) {
      focusBefore.get(dialog)?.focus?.({ preventScroll: true });
    }
  });
  for (const button of dialog.querySelectorAll("button.close")) button.addEventListener("click", () => dialog.close());
}

fileInput.addEventListener("change", () => pick(fileInput.files[0]));
offsetInput.addEventListener("input", () => {
  followLength();
  later();
});
for (const input of [lengthInput, originInput, entriesInput, dataInput]) {
  input.addEventListener("input", later);
}
for (const input of [chipInput, viewInput]) input.addEventListener("change", update);

// A link is followed at once, its rows drawn before the browser would
// scroll; Back and Forward, and a fragment typed, as they come.
listingElement.addEventListener("click", (event) => {
  const link = event.target.closest("a[data-line]");
  if (link === null) return;
  // Back comes back to the line that the link stands on.
  placeIn("replaceState", Number(link.closest(".line").dataset.at));
  listing.goTo(Number(link.dataset.line), { mark: true, focus: true });
});
addEventListener("hashchange", () => {
  const state = readFragment(location.hash);
  const now = fragmentState();
  if (state.traced !== now.traced || state.entries !== now.entries || state.data !== now.data) {
    applyFragment(state);
    update(false);
  } else {
    goToFragmentLine();
  }
});

function applyFragment({ traced, entries, data }) {
  viewInput.value = traced && analysis !== false ? "traced" : "plain";
  entriesInput.value = entries;
  dataInput.value = data;
  $("trace-options").hidden = viewInput.value !== "traced";
}

// Enter in a field would submit the form, which would reload the page.
$("request").addEventListener("submit", (event) => event.preventDefault());

// An address in hexadecimal, as the gutter writes it, or a label's name.
$("goto-form").addEventListener("submit", (event) => {
  event.preventDefault();
  if (shown === null || shown.lines === 0) return;
  const row = listing.row(listing.cursor);
  const from = row === null ? 0 : Number(row.dataset.at ?? 0);
  worker.postMessage({ type: "goto", job: shown.job, text: gotoInput.value.trim(), from });
});

// Find: the lines that hold the text typed, or stand at an address typed
// as the gutter writes it; the first from the current line on as it is
// typed, then Enter for the next and Shift+Enter for the one before.
function startSearch(go) {
  clearTimeout(searchDebounce);
  const text = findInput.value.trim();
  search = { id: search.id + 1, text, lines: null, go };
  if (text === "" || shown === null || shown.lines === 0) return showCount();
  findCount.textContent = "Searching…";
  worker.postMessage({ type: "search", job: shown.job, id: search.id, text });
}

function matchWord() {
  return shown?.view === "traced" ? "row" : "line";
}

// The count of matches, and which of them is the current line.
function showCount() {
  const { lines, text, bytes } = search;
  if (text === "" || lines === null) {
    if (text === "") findCount.textContent = "";
    return;
  }
  const inBytes = bytes ? `; the bytes ${bytes.text} stand at ${plural(bytes.count, "place")}` : "";
  if (lines.length === 0) {
    findCount.textContent = bytes ? `The bytes ${bytes.text} stand nowhere in the ${matchWord()}s.`
      : `No ${matchWord()} holds “${text}”.`;
    return;
  }
  const at = lines.indexOf(listing.cursor);
  const count = plural(lines.length, `matching ${matchWord()}`);
  findCount.textContent = `${at < 0 ? count : `${at + 1} of ${count}`}${inBytes}`;
}

// The first match after the current line (1), before it (-1), or at or
// after it (0), round the end.
function goToMatch(direction) {
  const { lines } = search;
  search.go = null;
  if (lines === null || lines.length === 0) return showCount();
  const cursor = listing.cursor;
  let low = 0;
  let high = lines.length;
  const after = direction > 0 ? cursor + 1 : cursor;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (lines[middle] < after) low = middle + 1;
    else high = middle;
  }
  const index = direction < 0 ? (low - 1 + lines.length) % lines.length : low % lines.length;
  listing.goTo(lines[index], { mark: true });
  showCount();
}

findInput.addEventListener("input", () => {
  clearTimeout(searchDebounce);
  findCount.textContent = "";
  searchDebounce = setTimeout(() => startSearch(0), DEBOUNCE_MS);
});
findInput.addEventListener("keydown", (event) => {
  if (event.key !== "Enter") return;
  event.preventDefault();
  const direction = event.shiftKey ? -1 : 1;
  if (findInput.value.trim() !== search.text) startSearch(0);
  else if (search.lines === null) search.go = direction;
  else goToMatch(direction);
});
$("find-form").addEventListener("submit", (event) => event.preventDefault());

map.addEventListener("click", (event) => {
  if (shown === null) return;
  const position = positionAt(map, event, shown.length);
  worker.postMessage({ type: "find", job: shown.job, position, purpose: "map" });
});

// Where the view is on the map: the bytes from the first row on screen to
// the last, and the map's value, how far through the image they stand.
let here = null;
let hereFrame = 0;
function showHere() {
  cancelAnimationFrame(hereFrame);
  hereFrame = requestAnimationFrame(() => {
    if (shown === null || shown.length === 0 || mapArea.hidden) return;
    const [first, last] = listing.screenLines();
    const positionOf = (line) => {
      const row = listing.row(line);
      return row === null ? Math.floor((line * shown.length) / Math.max(1, shown.lines)) : Number(row.dataset.at);
    };
    const from = positionOf(first);
    const to = Math.max(from + 1, positionOf(last) + 1);
    here = positionOf(Math.max(first, Math.min(last, listing.cursor)));
    const marker = $("map-here");
    marker.style.left = `${(100 * from) / shown.length}%`;
    marker.style.width = `${(100 * (to - from)) / shown.length}%`;
    const percent = Math.round((100 * here) / shown.length);
    map.setAttribute("aria-valuenow", String(percent));
    map.setAttribute("aria-valuetext", `$${hex4(addressOf(here))}, ${percent}% through the image`);
  });
}
$("scroller").addEventListener("scroll", showHere);

// The keys move along the map: a column, a tenth, or to either end.
map.addEventListener("keydown", (event) => {
  if (shown === null || shown.length === 0 || event.altKey || event.ctrlKey || event.metaKey) return;
  const column = Math.max(1, Math.ceil(shown.length / Math.max(1, map.width)));
  const tenth = Math.max(1, Math.ceil(shown.length / 10));
  // From the current row, where it is drawn, and past it, however many
  // bytes it lists.
  const row = listing.row(listing.cursor);
  const from = row === null ? here ?? 0 : Number(row.dataset.at);
  const forward = from + Math.max(column, Number(row?.dataset.size ?? 1));
  const moves = { ArrowRight: forward, ArrowUp: forward, ArrowLeft: from - column,
    ArrowDown: from - column, PageDown: from + tenth, PageUp: from - tenth, Home: 0, End: shown.length - 1 };
  if (!(event.key in moves)) return;
  event.preventDefault();
  here = Math.max(0, Math.min(shown.length - 1, moves[event.key]));
  worker.postMessage({ type: "find", job: shown.job, position: here, purpose: "map-key" });
});

function save(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
  status.textContent = `Saved as ${link.download}.`;
}

async function copyText(text) {
  try {
    await navigator.clipboard.writeText(text);
    copied();
  } catch {
    copyFailed();
  }
}

// The text of a large listing goes to the clipboard as the worker's Blob;
// part of it, count lines, where the whole is too large.
async function copyBlob(blob, count) {
  try {
    await navigator.clipboard.write([new ClipboardItem({ "text/plain": blob })]);
    copied(count);
  } catch {
    copyFailed();
  }
}

function copied(count) {
  const lines = plural(count ?? shown.lines, matchWord());
  status.textContent = count === undefined ? `Copied ${lines}.`
    : `Copied ${lines}, the ${copyPart.what}: the whole listing, ${plural(shown.lines, matchWord())}, is too ` +
      "large to copy without holding up the page, so Download .asm saves all of it; choose rows with Shift to " +
      "copy them.";
}

// What Copy takes of a listing too large to copy whole: the rows chosen,
// else the rows on screen.
const copyPart = { what: "" };
function copySome() {
  const [first, last] = listing.anchor !== null ? listing.chosenLines() : listing.screenLines();
  copyPart.what = listing.anchor !== null ? "rows chosen" : `${matchWord()}s on screen`;
  status.textContent = `Copying the ${copyPart.what}…`;
  worker.postMessage({ type: "text", job: shown.job, purpose: "copy-part", first, count: last - first + 1 });
}

// Without the clipboard API (a page not served over https), the listing is
// selected for the user to copy, where #listing holds it whole.
function copyFailed() {
  if (listingElement.dataset.text === "whole") {
    getSelection().selectAllChildren(listingElement);
    status.textContent = "Selected the listing: press Ctrl+C to copy it.";
  } else {
    status.textContent = "The clipboard cannot be written here: Download the listing instead.";
  }
}

// The whole text: the plain view's where the page has it, else the
// worker's, which the annotated listing always is.
function wholeText(purpose) {
  if (shown === null) return;
  if (shown.text !== null) {
    if (purpose === "download") save(new Blob([shown.text], { type: "text/plain" }), asmName(shown.name));
    else copyText(shown.text);
  } else if (purpose === "copy" && shown.length > COPY_WHOLE) {
    copySome();
  } else {
    if (purpose === "copy") status.textContent = `Copying ${plural(shown.lines, matchWord())}…`;
    worker.postMessage({ type: "text", job: shown.job, purpose });
  }
}

download.addEventListener("click", () => wholeText("download"));
copy.addEventListener("click", () => wholeText("copy"));

// A file dropped anywhere on the page is picked as if chosen in #file.
const drop = $("drop");
let dragDepth = 0;
const carriesFiles = (event) => event.dataTransfer?.types.includes("Files");
document.addEventListener("dragenter", (event) => {
  if (!carriesFiles(event)) return;
  dragDepth++;
  drop.hidden = false;
});
document.addEventListener("dragleave", () => {
  if (--dragDepth <= 0) {
    dragDepth = 0;
    drop.hidden = true;
  }
});
document.addEventListener("dragover", (event) => {
  if (carriesFiles(event)) event.preventDefault();
});
document.addEventListener("drop", (event) => {
  event.preventDefault();
  dragDepth = 0;
  drop.hidden = true;
  const dropped = event.dataTransfer.files;
  if (dropped.length === 0) return;
  fileInput.files = dropped;
  pick(dropped[0]);
});

applyFragment(readFragment(location.hash));

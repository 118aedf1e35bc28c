// The page's controls: a file picked or dropped, the offset and length as
// typed, and the listing brought up to date on every change.

import { loadCore } from "./core.js";
import { lengthHint, offsetHint } from "./hints.js";
import { lengthLeft, mallocFailed, readRequest, toInt32, toUint32 } from "./request.js";
import { clearListing, drawAround, showListing } from "./view.js";
import { wasmBytes } from "./wasm.js";

const $ = (id) => document.getElementById(id);
const fileInput = $("file");
const offsetInput = $("offset");
const lengthInput = $("length");
const listing = $("listing");
const gutter = $("gutter");
const error = $("error");
const status = $("status");
const download = $("download");
const copy = $("copy");
const offsetHintText = $("offset-hint");
const lengthHintText = $("length-hint");

const core = loadCore(wasmBytes());
let file = null;
// Each change starts a new update; an older one that finishes later is dropped.
let generation = 0;
let shown = { name: "", text: "" };

function plural(count, word) {
  return `${count} ${word}${count === 1 ? "" : "s"}`;
}

function asmName(name) {
  const dot = name.lastIndexOf(".");
  return `${dot > 0 ? name.slice(0, dot) : name}.asm`;
}

// #listing stays busy until its links are in, when there are any to add.
function show({ text = "", message = "", note, linked = Promise.resolve() }) {
  if (text === "") clearListing(listing, gutter);
  error.textContent = message;
  status.textContent = note;
  download.disabled = copy.disabled = text === "";
  const current = generation;
  linked.then(() => {
    if (current === generation) listing.setAttribute("aria-busy", "false");
  });
}

// An empty length is what is left of the file from the offset, which the
// field shows as its placeholder: a value would be appended to by typing.
function followLength() {
  if (file === null) return;
  lengthInput.placeholder = String(lengthLeft(file.size, offsetInput.value));
}

function showHints() {
  const size = file === null ? null : file.size;
  offsetHintText.textContent = offsetHint(offsetInput.value, size);
  lengthHintText.textContent = lengthHint(lengthInput.value, offsetInput.value, size);
}

async function update() {
  const current = ++generation;
  showHints();
  if (file === null) return;
  listing.setAttribute("aria-busy", "true");
  const name = file.name;
  const offset = toInt32(offsetInput.value);
  const length =
    lengthInput.value === "" ? lengthLeft(file.size, offsetInput.value) : toUint32(lengthInput.value);
  const request = readRequest(name, file.size, offset, length);
  const size = `${name} (${plural(file.size, "byte")})`;
  shown = { name, text: "" };
  if (request.error) return show({ message: request.error, note: size });
  if (length === 0) return show({ note: `${size}: no bytes to list` });
  let bytes;
  let result;
  try {
    bytes = new Uint8Array(await file.slice(offset, offset + length).arrayBuffer());
    result = (await core).list(bytes);
  } catch (failure) {
    if (current === generation) show({ note: `${name} could not be listed: ${failure.message}` });
    return;
  }
  if (current !== generation) return;
  if (result === null) return show({ message: mallocFailed(length), note: size });
  shown = { name, text: result.text };
  show({
    linked: showListing(listing, gutter, bytes, result),
    text: result.text,
    note: `${size}: ${plural(result.positions.length, "line")} from ${plural(length, "byte")} at offset ${offset}`,
  });
}

function pick(picked) {
  if (!picked) return;
  file = picked;
  followLength();
  update();
}

fileInput.addEventListener("change", () => pick(fileInput.files[0]));
offsetInput.addEventListener("input", () => {
  followLength();
  update();
});
lengthInput.addEventListener("input", update);
// A link's target is drawn before the browser scrolls to it; a line gone
// to otherwise, by Back or Forward or an address, as it is reached.
listing.addEventListener("click", (event) => {
  const link = event.target.closest("a");
  if (link !== null) drawAround(listing, gutter, link.hash.slice(1));
});
addEventListener("hashchange", () => drawAround(listing, gutter, location.hash.slice(1)));
// Enter in a field would submit the form, which would reload the page.
$("request").addEventListener("submit", (event) => event.preventDefault());

download.addEventListener("click", () => {
  const url = URL.createObjectURL(new Blob([shown.text], { type: "text/plain" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = asmName(shown.name);
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 0);
  status.textContent = `Saved as ${link.download}.`;
});

copy.addEventListener("click", async () => {
  try {
    await navigator.clipboard.writeText(shown.text);
    status.textContent = `Copied ${plural(shown.text.split("\n").length - 1, "line")}.`;
  } catch {
    // Without the clipboard API (a page not served over https), the
    // listing is selected for the user to copy.
    getSelection().selectAllChildren(listing);
    status.textContent = "Selected the listing: press Ctrl+C to copy it.";
  }
});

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

core.catch((failure) => {
  status.textContent = `The disassembler could not be loaded: ${failure.message}`;
});

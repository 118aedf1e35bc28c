// quolvert.wasm's bytes, fetched from beside the page. The single file
// quolvert.html carries them inlined instead, in a module of its own that
// takes this one's place.

export async function wasmBytes() {
  const url = "quolvert.wasm";
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
  // The bytes rather than the stream, so that a host that serves .wasm with
  // another type does not matter.
  return response.arrayBuffer();
}

// quolvert.wasm's bytes, fetched gzip-compressed from beside the page and
// unpacked. The single file quolvert.html carries them inlined instead, in
// a module of its own that takes this one's place.

export async function wasmBytes() {
  const url = "quolvert.wasm.gz";
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
  // The bytes rather than the stream, so that the type that a host gives
  // them does not matter; a host that sends them with Content-Encoding: gzip
  // has unpacked them already.
  const bytes = new Uint8Array(await response.arrayBuffer());
  if (bytes[0] !== 0x1f || bytes[1] !== 0x8b) return bytes;
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"));
  return new Response(stream).arrayBuffer();
}

// The traced view's map of the image: a column for every stretch of bytes,
// as much of it code as its bytes are, the rest data, overlapping bytes on
// top; a click goes to the bytes it shows.

function color(name) {
  return getComputedStyle(document.documentElement).getPropertyValue(name).trim();
}

// counts: for each column, its bytes of code, of data and overlapping.
export function drawMap(canvas, counts) {
  const columns = counts.length / 3;
  const height = 16;
  canvas.width = columns;
  canvas.height = height;
  const context = canvas.getContext("2d");
  const code = color("--code");
  const data = color("--data");
  const conflict = color("--error");
  let codeBytes = 0;
  let dataBytes = 0;
  for (let column = 0; column < columns; column++) {
    const [inCode, inData, overlapping] = counts.slice(column * 3, column * 3 + 3);
    const all = inCode + inData + overlapping || 1;
    const codeHeight = Math.round((height * (inCode + overlapping)) / all);
    context.fillStyle = data;
    context.fillRect(column, 0, 1, height);
    context.fillStyle = code;
    context.fillRect(column, height - codeHeight, 1, codeHeight);
    if (overlapping > 0) {
      context.fillStyle = conflict;
      context.fillRect(column, 0, 1, Math.max(2, Math.round((height * overlapping) / all)));
    }
    codeBytes += inCode + overlapping;
    dataBytes += inData;
  }
  const total = codeBytes + dataBytes || 1;
  canvas.setAttribute("aria-label",
    `Map of the image: ${Math.round((100 * codeBytes) / total)}% code, ` +
    `${Math.round((100 * dataBytes) / total)}% data, from the first byte at the left to the last at the right`);
}

// The position of the bytes under a click.
export function positionAt(canvas, event, size) {
  const box = canvas.getBoundingClientRect();
  const fraction = Math.min(Math.max((event.clientX - box.left) / box.width, 0), 0.999999);
  return Math.floor(fraction * size);
}

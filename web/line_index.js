// Where the lines of a stretch start: a bit for each position, set where a
// line starts, and the count of lines before every block of 512 positions.
// A line's position and a position's line are then found in a block, with
// memory of a sixth of a byte for each position, whatever the stretch.

const BLOCK_WORDS = 16;
const BLOCK = BLOCK_WORDS * 32;

function bitCount(word) {
  word -= (word >>> 1) & 0x55555555;
  word = (word & 0x33333333) + ((word >>> 2) & 0x33333333);
  return (Math.imul((word + (word >>> 4)) & 0x0f0f0f0f, 0x01010101) >>> 24);
}

export class LineIndex {
  constructor(size) {
    this.size = size;
    this.bits = new Uint32Array(Math.ceil((size + 1) / 32) + BLOCK_WORDS);
    this.before = new Uint32Array(Math.ceil((size + 1) / BLOCK) + 1);
    // Lines added so far.
    this.count = 0;
  }

  // Adds a line at position, which is past every line added before.
  add(position) {
    this.bits[position >>> 5] |= 1 << (position & 31);
    this.count++;
  }

  // Every line is added: counts the lines before each block.
  finish() {
    const bits = this.bits;
    const before = this.before;
    let sum = 0;
    for (let block = 0; block < before.length; block++) {
      before[block] = sum;
      const first = block * BLOCK_WORDS;
      for (let w = first; w < first + BLOCK_WORDS && w < bits.length; w++) sum += bitCount(bits[w]);
    }
  }

  isStart(position) {
    return position >= 0 && position < this.size &&
      (this.bits[position >>> 5] & (1 << (position & 31))) !== 0;
  }

  // How many lines start before position.
  rank(position) {
    const block = Math.floor(position / BLOCK);
    let sum = this.before[block];
    const last = position >>> 5;
    for (let w = block * BLOCK_WORDS; w < last; w++) sum += bitCount(this.bits[w]);
    const partial = position & 31;
    if (partial !== 0) sum += bitCount(this.bits[last] & ((1 << partial) - 1) >>> 0);
    return sum;
  }

  // The line that holds position: the last line that starts at or before it.
  lineAt(position) {
    return Math.max(0, this.rank(Math.min(position, this.size - 1) + 1) - 1);
  }

  // Where line starts.
  positionOf(line) {
    const before = this.before;
    let low = 0;
    let high = before.length - 1;
    // The last block with fewer lines before it than line + 1.
    while (low < high) {
      const middle = (low + high + 1) >>> 1;
      if (before[middle] <= line) low = middle;
      else high = middle - 1;
    }
    let left = line - before[low];
    for (let w = low * BLOCK_WORDS; ; w++) {
      let word = this.bits[w];
      const count = bitCount(word);
      if (left >= count) {
        left -= count;
        continue;
      }
      for (; left > 0; left--) word &= word - 1;
      return w * 32 + (31 - Math.clz32(word & -word));
    }
  }
}

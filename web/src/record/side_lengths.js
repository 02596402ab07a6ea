// What each song of a side plays as its file's headers state it, read by
// the module from only the parts of the file it asks for, as
// reelcalc-render's fit check before the work reads it: so that Play and
// the download refuse a side past its window at once, in the program's
// words (side_rules.js, sideFitBefore).
import { moduleBytes } from '../module_bytes.js';

let Module = null;
let withBytes = null;
let answer = null;
// Each file's stated length once read: { samples, rate }, samples -1 where
// its headers state none.
const lengths = new WeakMap();

export function useReaders(module) {
  Module = module;
  ({ withBytes, answer } = moduleBytes(module));
}

const encoder = new TextEncoder();
// Parts are read at least this long, and no file needs more reads.
const LEAST_PART = 64 << 10;
const MOST_READS = 40;

function statedFrom(name, size, parts) {
  const total = parts.reduce((n, part) => n + 12 + part.bytes.length, 0);
  const blob = new Uint8Array(total);
  const view = new DataView(blob.buffer);
  let at = 0;
  for (const part of parts) {
    view.setFloat64(at, part.offset, true);
    view.setUint32(at + 8, part.bytes.length, true);
    blob.set(part.bytes, at + 12);
    at += 12 + part.bytes.length;
  }
  withBytes([encoder.encode(name), blob], (n, nn, b, bn) => Module._rc_record_length(n, nn, size, b, bn));
  const a = answer();
  return [0, 1, 2].map(() => (a.more() ? a.f64() : 0));
}

async function statedLength(file, name) {
  if (lengths.has(file)) return lengths.get(file);
  const read = (offset, size) => file.slice(offset, offset + size).arrayBuffer().then((bytes) => new Uint8Array(bytes));
  let found = { samples: -1, rate: 0 };
  try {
    const parts = [{ offset: 0, bytes: await read(0, Math.min(file.size, LEAST_PART)) }];
    let total = parts[0].bytes.length;
    for (let reads = 1; reads <= MOST_READS; ++reads) {
      const [status, a, b] = statedFrom(name, file.size, parts);
      if (status === 0) { found = { samples: a, rate: b }; break; }
      if (status !== 1) break;
      const wanted = Math.min(file.size - a, Math.max(b, LEAST_PART, total));
      const bytes = await read(a, wanted);
      if (bytes.length < b) break;
      total += bytes.length;
      parts.push({ offset: a, bytes });
    }
  } catch (_) {
    found = { samples: -1, rate: 0 };
  }
  lengths.set(file, found);
  return found;
}

// The stated length of each song of the side (their files in song.file):
// [{ samples, rate }], samples -1 where none is stated.
export async function statedLengths(side) {
  const out = [];
  for (const song of side.songs) {
    out.push(Module && song.file ? await statedLength(song.file, song.path || song.file.name || '') : { samples: -1, rate: 0 });
  }
  return out;
}

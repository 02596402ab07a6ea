// What each song of a side plays as its file's headers state it, read by
// the module from only the parts of the file it asks for, as
// reelcalc-render's fit check before the work reads it: so that Play and
// the download refuse a side past its window at once, in the program's
// words (side_rules.js, sideFitBefore).
import { moduleBytes } from '../module_bytes.js';
import { partsBlob, readAsAsked } from '../read/lengths.js';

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

function statedFrom(name, size, parts) {
  withBytes([encoder.encode(name), partsBlob(parts)], (n, nn, b, bn) => Module._rc_record_length(n, nn, size, b, bn));
  const a = answer();
  return [0, 1, 2].map(() => (a.more() ? a.f64() : 0));
}

async function statedLength(file, name) {
  if (lengths.has(file)) return lengths.get(file);
  const read = (offset, size) => file.slice(offset, offset + size).arrayBuffer().then((bytes) => new Uint8Array(bytes));
  let found = { samples: -1, rate: 0 };
  try {
    // Status 0: the length found; 1: a part needed; else none stated.
    const stated = await readAsAsked(file.size, read, (parts) => {
      const [status, a, b] = statedFrom(name, file.size, parts);
      return status === 1 ? { need: { offset: a, size: b } } : { found: status === 0 ? { samples: a, rate: b } : null };
    });
    if (stated && stated.found) found = stated.found;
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

// The samples each song of a side plays at the side's rate, from the
// module's readers of audio files (the lengths reelcalc-list lists), read
// from only the parts of each file they need: the fit check before a side
// is decoded, so that Play and the download refuse a side past its window
// at once, in the program's words.
import { makeReaders, LENGTH_FOUND } from '../read/lengths.js';
import { samplesAtRate } from './side_rules.js';
import { playedPart } from './side_samples.js';

let readers = null;
// Each file's length once read: { samples, rate }, or null where its
// bytes do not give it exactly.
const lengths = new WeakMap();

export function useReaders(Module) { readers = makeReaders(Module); }

// The kinds whose length as read is what their decoding plays: PCM and
// FLAC have no encoder's delay or padding. For the others the reader lists
// the longer of two counts (see src/web/audio_lengths.h), at least what
// they play.
const EXACT = /\.(wav|wave|flac|aif|aiff)$/i;

async function fileLength(file, name) {
  if (lengths.has(file)) return lengths.get(file);
  const read = (offset, size) => file.slice(offset, offset + size).arrayBuffer().then((bytes) => new Uint8Array(bytes));
  let found = null;
  try {
    const answer = await readers.length(name, file.size, read);
    if (answer.status === LENGTH_FOUND && answer.rate > 0) found = { samples: answer.samples, rate: answer.rate, exact: EXACT.test(name) };
  } catch (_) {
    found = null;
  }
  lengths.set(file, found);
  return found;
}

// The songs' samples at rate as their files' bytes tell (their files in
// song.file): { counts, exact }, one of each a song; a count is null where
// the bytes do not tell it, and exact[i] false where it may be more than
// the song plays.
export async function sideCounts(side, rate) {
  const counts = [], exact = [];
  for (const song of side.songs) {
    const length = readers && song.file ? await fileLength(song.file, song.path || song.file.name || '') : null;
    if (!length) { counts.push(null); exact.push(false); continue; }
    const part = playedPart(length.samples, length.rate, song.span || null);
    counts.push(samplesAtRate(part.count, length.rate, rate));
    exact.push(length.exact);
  }
  return { counts, exact };
}

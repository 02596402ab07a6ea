// The module's readers of audio files (src/web/web_lengths.cc): a file's
// length from only the parts of it that the length needs, the order
// reelcalc-list lists a folder in, and the program's texts for a song's
// title and for a file that gives none.

import { moduleBytes, record } from '../module_bytes.js';

const encoder = new TextEncoder();

// The first part read of every file: most headers fit in it.
const FIRST_PART = 64 << 10;
// Parts asked for are read at least this long, and at least as long as all
// read before, so that a reader that walks a file's pages, boxes or chunks
// needs few reads.
const LEAST_PART = 64 << 10;
// No reader needs more parts than this; a file that seems to is damaged.
const MOST_READS = 40;

export const LENGTH_FOUND = 0;
const NEED_BYTES = 1;
export const NOT_AUDIO = 2;
export const NO_PLAYING_TIME = 3;
export const READ_BY_TAGS = 4;

// The parts of a file read so far, in one record as the module's readers
// take them (see src/web/wire.h): each its offset and its bytes.
export function partsBlob(parts) {
  return record(parts.flatMap((part) => [['f64', part.offset], ['bytes', part.bytes]]));
}

// Reads a file of `size` bytes in the parts a reader of the module asks
// for, with readPart(offset, size), which resolves to their bytes: ask(parts)
// answers { need: { offset, size } } for the next part it needs, or
// { found } once it has what it needs. Resolves to that { found }, or to
// null for a file that asks for more parts than any reader needs (a
// damaged one) or that ends short of a part (one that shrank as it was
// read).
export async function readAsAsked(size, readPart, ask) {
  const parts = [{ offset: 0, bytes: await readPart(0, Math.min(size, FIRST_PART)) }];
  let read = parts[0].bytes.length;
  for (let reads = 1; ; ++reads) {
    const answer = ask(parts);
    if (!answer.need) return answer;
    if (reads >= MOST_READS) return null;
    const { offset, size: needed } = answer.need;
    const wanted = Math.min(size - offset, Math.max(needed, LEAST_PART, read));
    read += wanted;
    const bytes = await readPart(offset, wanted);
    if (bytes.length < needed) return null;
    parts.push({ offset, bytes });
  }
}

export function makeReaders(Module) {
  const { withBytes, answer } = moduleBytes(Module);

  // One call of the reader over the parts read so far.
  function lengthFrom(name, size, parts) {
    withBytes([encoder.encode(name), partsBlob(parts)], (n, nn, b, bn) => Module._rc_audio_length(n, nn, size, b, bn));
    const a = answer();
    const found = {
      status: a.u32(), seconds: a.f64(), lengthMs: a.f64(), samples: a.f64(), rate: a.f64(),
      needOffset: a.f64(), needSize: a.f64(),
    };
    const hasTags = a.u32();
    const tags = { title: a.text(), artist: a.text(), album: a.text() };
    return { ...found, tags: hasTags ? tags : null };
  }

  return {
    // Whether a folder's listing passes over a file or folder of this
    // name, as reelcalc-list's does: its tree is not walked at all.
    hiddenName(name) {
      return withBytes([encoder.encode(name)], (n, nn) => Module._rc_is_hidden_name(n, nn)) === 1;
    },

    // The length of the file `name` of `size` bytes, reading its parts
    // with readPart(offset, size), which resolves to their bytes. Resolves
    // to { status, seconds, lengthMs, samples, rate, tags }: status
    // LENGTH_FOUND, NOT_AUDIO, NO_PLAYING_TIME, or READ_BY_TAGS for a format
    // whose length the tag reader gives; tags ({ title, artist }) where the
    // bytes read held them (Vorbis comments), else null.
    async length(name, size, readPart) {
      const read = await readAsAsked(size, readPart, (parts) => {
        const answer = lengthFrom(name, size, parts);
        return answer.status === NEED_BYTES ? { need: { offset: answer.needOffset, size: answer.needSize } } : { found: answer };
      });
      return read ? read.found : { status: NOT_AUDIO };
    },

    // The numbers of the audio files among paths (relative to the chosen
    // folder), in the order reelcalc-list lists that folder.
    folderOrder(paths) {
      const parts = paths.map((p) => encoder.encode(p));
      const blob = new Uint8Array(parts.reduce((n, part) => n + part.length + 1, 0));
      let at = 0;
      for (const part of parts) { blob.set(part, at); at += part.length + 1; }
      withBytes([blob], (b, bn) => Module._rc_listing_order(b, bn));
      const a = answer();
      const order = [];
      for (let i = 0, n = a.u32(); i < n; ++i) order.push(a.u32());
      return order;
    },

    // A song's album by reelcalc-list's rules (a string), from its album
    // tag and its path with the chosen folder's name first.
    songAlbum(tag, path) {
      withBytes([encoder.encode(tag), encoder.encode(path)], (...a) => Module._rc_song_album(...a));
      return answer().text();
    },

    // A song's title line by reelcalc-list's rules (a string).
    songTitle(artist, title, path) {
      withBytes([encoder.encode(artist), encoder.encode(title), encoder.encode(path)],
        (...a) => Module._rc_song_title(...a));
      return answer().text();
    },

    // A song's length from the tag reader's format ({ numberOfSamples,
    // sampleRate, duration }) of a file the module leaves to it:
    // { seconds, lengthMs }, or null where it tells none.
    tagLength(format) {
      Module._rc_length_from_tags(format.numberOfSamples || 0, format.sampleRate || 0, format.duration || 0);
      const a = answer();
      const found = a.u32() === 1;
      const length = { seconds: a.f64(), lengthMs: a.f64() };
      return found ? length : null;
    },

    // reelcalc-list's reason for a file that is no audio, or gives no
    // playing time.
    reason(status) {
      if (status === NOT_AUDIO) Module._rc_not_audio_message(); else Module._rc_no_playing_time_message();
      return answer().text();
    },
  };
}

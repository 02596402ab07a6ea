// The module's readers of audio files (src/web/web_lengths.cc): a file's
// length from only the parts of it that the length needs, the order
// reelcalc-list lists a folder in, and the program's texts for a song's
// title and for a file that gives none.

import { moduleBytes } from '../module_bytes.js';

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

export function makeReaders(Module) {
  const { withBytes, answer } = moduleBytes(Module);

  // One call of the reader over the parts read so far.
  function lengthFrom(name, size, parts) {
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
    withBytes([encoder.encode(name), blob], (n, nn, b, bn) => Module._rc_audio_length(n, nn, size, b, bn));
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
    // The length of the file `name` of `size` bytes, reading its parts
    // with readPart(offset, size), which resolves to their bytes. Resolves
    // to { status, seconds, lengthMs, samples, rate, tags }: status
    // LENGTH_FOUND, NOT_AUDIO, NO_PLAYING_TIME, or READ_BY_TAGS for a format
    // whose length the tag reader gives; tags ({ title, artist }) where the
    // bytes read held them (Vorbis comments), else null.
    async length(name, size, readPart) {
      const parts = [{ offset: 0, bytes: await readPart(0, Math.min(size, FIRST_PART)) }];
      let read = parts[0].bytes.length;
      for (let reads = 1; ; ++reads) {
        const answer = lengthFrom(name, size, parts);
        if (answer.status !== NEED_BYTES) return answer;
        if (reads >= MOST_READS) return { status: NOT_AUDIO };
        const offset = answer.needOffset;
        const wanted = Math.min(size - offset, Math.max(answer.needSize, LEAST_PART, read));
        read += wanted;
        const bytes = await readPart(offset, wanted);
        // A file that shrank while it was read ends where its bytes end.
        if (bytes.length < answer.needSize) return { status: NOT_AUDIO };
        parts.push({ offset, bytes });
      }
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

    // reelcalc-list's reason for a file that is no audio, or gives no
    // playing time.
    reason(status) {
      if (status === NOT_AUDIO) Module._rc_not_audio_message(); else Module._rc_no_playing_time_message();
      return answer().text();
    },
  };
}

// What the browser needs to decode a song's file as reelcalc-render counts
// it, from the module's readers of its headers (media/): the rate to
// decode at, the count the file says it plays (Ogg Vorbis's last granule
// position, which ends the song within its last packet), and, where the
// module walks them (a WAV file's PCM, a FLAC file's frames), where its
// samples lie, so that a decoder fed packets decodes it part by part.
// Only the parts of the file the module asks for are read.
import { moduleCall } from './side_rules.js';
import { moduleBytes } from '../module_bytes.js';

const encoder = new TextEncoder();
// Parts are read at least this long, and no file needs more reads.
const LEAST_PART = 64 << 10;
const MOST_READS = 40;

// The WebCodecs codec of each coding the module names (1 to 5 PCM, 6
// Vorbis, which is not walked, 7 FLAC).
export const CODECS = [null, 'pcm-u8', 'pcm-s16', 'pcm-s24', 'pcm-s32', 'pcm-f32', null, 'flac'];
export const FLAC = 7;

function answerFloats(Module) {
  const answer = moduleBytes(Module).answer();
  const floats = [];
  while (answer.more()) floats.push(answer.f64());
  return floats;
}

// rc_song_source's answer: its floats (three, or nine), and the bytes
// after the ninth.
function sourceAnswer(Module) {
  const answer = moduleBytes(Module).answer();
  const floats = [answer.f64(), answer.f64(), answer.f64()];
  if (floats[0] === 0) {
    for (let i = 3; i < 9; ++i) floats.push(answer.f64());
    floats.description = answer.bytes();
  }
  return floats;
}

function sourceFrom(name, size, parts) {
  return moduleCall((Module) => {
    const blob = new Uint8Array(parts.reduce((n, part) => n + 12 + part.bytes.length, 0));
    const view = new DataView(blob.buffer);
    let at = 0;
    for (const part of parts) {
      view.setFloat64(at, part.offset, true);
      view.setUint32(at + 8, part.bytes.length, true);
      blob.set(part.bytes, at + 12);
      at += 12 + part.bytes.length;
    }
    moduleBytes(Module).withBytes([encoder.encode(name), blob], (n, nn, b, bn) => Module._rc_song_source(n, nn, size, b, bn));
    return sourceAnswer(Module);
  });
}

// A file's source: { rate (null where its headers do not say), limit
// (null for none), stream (null, or { coding, codec, channels, frames,
// dataOffset, frameBytes, rate } for a file whose packets the module
// walks) }. `name` tells its format, as its extension does.
export async function songSource(file, name) {
  const read = (offset, size) => file.slice(offset, offset + size).arrayBuffer().then((bytes) => new Uint8Array(bytes));
  const parts = [{ offset: 0, bytes: await read(0, Math.min(file.size, LEAST_PART)) }];
  let total = parts[0].bytes.length;
  for (let reads = 1; reads <= MOST_READS; ++reads) {
    const a = sourceFrom(name, file.size, parts);
    if (a[0] === 0) {
      const rate = a[1] || null;
      const coding = a[3];
      const stream = coding && rate ? {
        coding, codec: CODECS[coding], channels: a[4], frames: a[5], dataOffset: a[6], frameBytes: a[7], bits: a[8], rate,
        description: coding === FLAC ? a.description : null,
      } : null;
      return { rate, limit: a[2] >= 0 ? a[2] : null, stream };
    }
    const wanted = Math.min(file.size - a[1], Math.max(a[2], LEAST_PART, total));
    const bytes = await read(a[1], wanted);
    if (bytes.length < a[2]) break;
    total += bytes.length;
    parts.push({ offset: a[1], bytes });
  }
  return { rate: null, limit: null, stream: null };
}

// The packet of a walked stream from frame `first`, of at most `most`
// frames: { offset, size, frames } (frames 0 past its end).
export function streamPacket(stream, first, most) {
  return moduleCall((Module) => {
    Module._rc_stream_packet(stream.frames, stream.dataOffset, stream.frameBytes, first, most);
    const [offset, size, frames] = answerFloats(Module);
    return { offset, size, frames };
  });
}

// The whole FLAC frames of `bytes`, read at the file's `offset` from a
// frame's start (atEnd: they end the file): [{ offset, size, frames }].
export function flacFrames(bytes, offset, atEnd) {
  return moduleCall((Module) => {
    moduleBytes(Module).withBytes([bytes], (b, n) => Module._rc_flac_frames(b, n, offset, atEnd ? 1 : 0));
    const a = answerFloats(Module);
    const frames = [];
    for (let i = 0; i < a[0]; ++i) frames.push({ offset: a[1 + 3 * i], size: a[2 + 3 * i], frames: a[3 + 3 * i] });
    return frames;
  });
}

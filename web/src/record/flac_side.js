// A side as a FLAC file, a sink for renderSideWav (wav_side.js) as
// fileSink and blobSink are: the module encodes it as reelcalc-render
// does (src/web/web_flac.cc over audio/flac_side and libFLAC), the page
// only handing it the samples in order, the pauses as counts of frames,
// and taking the bytes out as they are made. The header's place is kept
// at the file's start and the header, with the sample count and the
// tracks' marks, written there at the end; never the whole side in memory.
import { moduleCall } from './side_rules.js';
import { moduleBytes, record } from '../module_bytes.js';
import { fileSink, blobSink } from './wav_side.js';

const encoder = new TextEncoder();

// The module's stream: { headerBytes, add(pcm), cut(), silence(frames),
// finish(tone, leadIn, starts), close() }, each call but the last two
// giving the bytes it made (a Uint8Array of its own). A failure throws
// the encoder's reason.
function openStream(rate, title, tracks) {
  return moduleCall((Module) => {
    const { withBytes, answer } = moduleBytes(Module);
    const flac = withBytes([encoder.encode(title)], (at, size) => Module._rc_flac_open(rate, at, size, tracks));
    let buffer = { pointer: 0, size: 0 };
    // The step's answer: 1 and the bytes made, or 0 and the reason.
    const made = () => {
      const a = answer();
      if (!a.u32()) throw new Error('The FLAC file cannot be made: ' + a.text() + '.');
      return a;
    };
    return {
      headerBytes: Module._rc_flac_header_size(flac),
      // pcm: interleaved 16-bit stereo frames, little-endian, as bytes.
      add(pcm) {
        if (pcm.length > buffer.size) {
          if (buffer.pointer) Module._free(buffer.pointer);
          buffer = { pointer: Module._malloc(pcm.length), size: pcm.length };
        }
        Module.HEAPU8.set(pcm, buffer.pointer);
        Module._rc_flac_add(flac, buffer.pointer, pcm.length / 4);
        return made().bytes();
      },
      cut() { Module._rc_flac_cut(flac); return made().bytes(); },
      silence(frames) { Module._rc_flac_silence(flac, frames); return made().bytes(); },
      // The last bytes and the header: { bytes, header }.
      finish(tone, leadIn, starts) {
        const facts = record([['f64', tone], ['f64', leadIn], ['u32', starts.length], ...starts.map((start) => ['f64', start])]);
        withBytes([facts], (at, size) => Module._rc_flac_finish(flac, at, size));
        const a = made();
        return { bytes: a.bytes(), header: a.bytes() };
      },
      close() {
        if (buffer.pointer) Module._free(buffer.pointer);
        buffer = { pointer: 0, size: 0 };
        Module._rc_flac_close(flac);
      },
    };
  });
}

// The sink: what `into` (fileSink's or blobSink's, with the header's
// place this stream keeps) is given is the FLAC file. The tracks come from
// what the side is made of: samples before its first song are the tone, a
// track of its own, and the silence there the lead-in; the stream opens at
// the first of them, once it is known whether a tone comes first.
// options: { rate, title (the side's TITLE, as the program takes it from
// the playlist's name), songs (the side's count) }.
function flacSink(options, makeInto) {
  let stream = null, into = null;
  const open = (toneFirst) => {
    if (stream) return;
    stream = openStream(options.rate, options.title, options.songs + (toneFirst ? 1 : 0));
    into = makeInto(stream.headerBytes);
  };
  let position = 0;
  let tone = 0, leadIn = 0;
  const starts = [];
  const pass = async (bytes) => { if (bytes.length) await into.write(bytes); };
  let closed = false;
  const close = () => { if (stream && !closed) { closed = true; stream.close(); } };
  return {
    async write(pcm) {
      open(true);
      if (!starts.length && !leadIn) tone += pcm.length / 4;
      position += pcm.length / 4;
      await pass(stream.add(pcm));
    },
    async silence(frames) {
      open(false);
      if (!starts.length) leadIn += frames;
      position += frames;
      await pass(stream.silence(frames));
    },
    async songStart() {
      open(false);
      starts.push(position);
      await pass(stream.cut());
    },
    async finish() {
      open(false);
      const { bytes, header } = stream.finish(tone, leadIn, starts);
      close();
      await pass(bytes);
      return into.finish(header);
    },
    async abort() {
      close();
      // A side refused before its first part still ends its file's writer.
      if (!into) into = makeInto(0);
      await into.abort();
    },
  };
}

// The FLAC file written into a writable stream of the File System Access
// API as it is made (see fileSink).
export function flacFileSink(writable, options) {
  return flacSink(options, (headerBytes) => fileSink(writable, headerBytes));
}

// The FLAC file as a Blob of small parts (see blobSink).
export function flacBlobSink(options) {
  return flacSink(options, () => blobSink('audio/flac'));
}

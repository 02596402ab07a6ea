// A side rendered as reelcalc-render renders it, into a 16-bit stereo WAV
// file: the level tone, the lead-in, each song's exact samples, the pauses
// and the lead-out as digital silence, with one gain for the side where
// its peak is asked, checked against the side's window (the module's fit
// check) before the file is finished. It streams song by song into a sink: one
// song's samples are held as floats at a time, and what is shaped goes on
// to the sink at once, a file on disk (fileSink) or the parts of a Blob
// (blobSink).
import { SampleShaper, INTEGERS, SPLIT, wavHeader, programSample } from './side_samples.js';
import { sidePlan, partSamples, levelTone, sideGains, gainFactor } from './side_rules.js';
import { LoudnessMeter } from './loudness.js';
import { songAudio, yieldToPage, PART } from './song_audio.js';

const HEADER_BYTES = 44;
// Songs decoded side by side: the browser decodes each on a thread of its
// own, while the one before is shaped and written. At most this many at
// once, and no more of them than this many seconds of music (each second
// of it is about 350 kB of floats at 44.1 kHz), so that memory stays that
// of a few songs however long the side.
const AHEAD_SONGS = 4;
const AHEAD_SECONDS = 300;
const SILENCE = new Uint8Array(1 << 18);
// Bytes gathered before they go on to a file: few, large writes.
const FILE_PART = 4 << 20;

// The side as a Blob made of small parts, which the browser may keep on
// disk; for a browser that cannot write a file as it is made, and the
// hooks. finish() resolves to the Blob, of `type`.
export function blobSink(type = 'audio/wav') {
  const parts = [];
  return {
    async write(bytes) { parts.push(new Blob([bytes])); },
    async finish(header) { return new Blob([header].concat(parts), { type }); },
    async abort() { parts.length = 0; },
  };
}

// The side written into a file as it is made, through a writable stream
// of the File System Access API (FileSystemWritableFileStream): the
// header's place first, the samples as they come, then the header. The
// browser keeps the writes aside until close(), so a side that fails or
// is refused leaves the file as it was. headerBytes: the header's place.
export function fileSink(writable, headerBytes = HEADER_BYTES) {
  let gathered = new Uint8Array(FILE_PART);
  let filled = 0;
  let started = false;
  const flush = async () => {
    if (!filled) return;
    await writable.write(gathered.slice(0, filled));
    filled = 0;
  };
  return {
    async write(bytes) {
      if (!started) { started = true; await writable.write(new Uint8Array(headerBytes)); }
      for (let at = 0; at < bytes.length;) {
        const n = Math.min(bytes.length - at, FILE_PART - filled);
        gathered.set(bytes.subarray(at, at + n), filled);
        filled += n;
        at += n;
        if (filled === FILE_PART) await flush();
      }
    },
    async finish(header) {
      if (!started) { started = true; await writable.write(new Uint8Array(headerBytes)); }
      await flush();
      await writable.write({ type: 'write', position: 0, data: header });
      await writable.close();
      gathered = null;
      return null;
    },
    async abort() {
      gathered = null;
      await writable.abort().catch(() => {});
    },
  };
}

// How the samples hold 16-bit integers (SampleShaper.integers), looked
// at in parts: 0 if any part holds none; SPLIT if any part is so (its
// other parts are then silence, which either way holds).
async function integersInParts(channels, count) {
  let found = INTEGERS;
  for (let from = 0; from < count; from += PART) {
    const here = SampleShaper.integers(channels.map((data) => data.subarray(from, Math.min(count, from + PART))));
    if (here === 0) return 0;
    if (here === SPLIT) found = SPLIT;
    await yieldToPage();
  }
  return found;
}

// Renders the side into sink: resolves to { result (what the sink's
// finish gave), samples, starts, songs: [{ count, gainDb, loudness }] }.
// side: a plan's side (songs with title, seconds and file), options {
// rate, leadInMs, loudness (LUFS or null), toneMs, toneHz, toneLevel,
// peak (dBFS or null), leadOutMs } as the record's options read them;
// onSong(index, measuring) hears of each song as it starts, and as it is
// measured for the side's peak. A side past its window, or a failed write,
// aborts the sink and rejects with the reason.
export async function renderSideWav(side, options, onSong, sink = blobSink()) {
  try {
    return await renderInto(side, options, onSong, sink);
  } catch (error) {
    await sink.abort();
    throw error;
  }
}

async function renderInto(side, options, onSong, sink) {
  const rate = options.rate || 44100;
  // A sink that codes silence itself (flac_side.js) is told its length.
  const silence = async (frames) => {
    if (sink.silence) return sink.silence(frames);
    for (let bytes = frames * 4; bytes > 0; bytes -= SILENCE.length) await sink.write(SILENCE.subarray(0, Math.min(bytes, SILENCE.length)));
  };
  const parts = partSamples(options, rate);
  // With a peak asked, the whole side is measured before a sample of it
  // is written, as the program gives its one gain.
  const level = options.peak !== null && options.peak !== undefined
    ? await measuredGains(side, rate, options, (i) => onSong && onSong(i, true)) : null;
  for (let from = 0; from < parts.tone; from += PART) {
    const tone = levelTone(options, rate, from, Math.min(PART, parts.tone - from));
    await sink.write(new Uint8Array(tone.buffer));
    await yieldToPage();
  }
  await silence(parts.leadIn);
  let written = parts.tone + parts.leadIn;
  const starts = [], songs = [];
  const decoding = [];
  let next = 0;
  const decodeAhead = (from) => {
    const seconds = () => side.songs.slice(from, next).reduce((n, song) => n + Math.max(1, song.seconds), 0);
    while (next < side.songs.length && next < from + AHEAD_SONGS &&
           (next === from || seconds() + Math.max(1, side.songs[next].seconds) <= AHEAD_SECONDS)) {
      const promise = songAudio(side.songs[next], rate, options.loudness);
      // Its failure is met where the song is written; until then it waits.
      promise.catch(() => {});
      decoding[next++] = promise;
    }
  };
  for (let i = 0; i < side.songs.length; ++i) {
    if (onSong) onSong(i);
    decodeAhead(i);
    const audio = await decoding[i];
    decoding[i] = null;
    decodeAhead(i + 1);
    if (i > 0) { await silence(side.gap * rate); written += side.gap * rate; }
    starts.push(written);
    if (sink.songStart) await sink.songStart();
    const gain = level ? level.gains[i] : gainFactor(audio.gainDb);
    const channels = [audio.left, audio.right];
    const integers = level ? level.integers[i] : gain === 1 ? await integersInParts(channels, audio.count) : 0;
    const shaper = new SampleShaper(gain, i + 1);
    for (let from = 0; from < audio.count; from += PART) {
      const to = Math.min(audio.count, from + PART);
      const out = new Int16Array((to - from) * 2);
      shaper.shape(channels, from, to, out, integers);
      await sink.write(new Uint8Array(out.buffer));
      await yieldToPage();
    }
    shaper.close();
    written += audio.count;
    songs.push({ count: audio.count, gainDb: audio.gainDb, loudness: audio.loudness });
  }
  await silence(parts.leadOut);
  written += parts.leadOut;
  const plan = sidePlan(side, songs.map((s) => s.count), rate, options);
  if (plan.problem) throw new Error(plan.problem);
  const result = await sink.finish(wavHeader(written, rate));
  return { result, samples: written, starts, songs, sideDb: level ? level.sideDb : null };
}

// The side's one gain for its peak, as reelcalc-render gives it: each song
// decoded once before the side is made (its samples then let go, so that
// memory stays that of one song), its true peak and largest sample
// measured as the program measures them (on the program's scale), then
// the module's rule. { sideDb, gains (linear, one a song), integers (how
// each song's samples hold integers, for its shaping) }.
export async function measuredGains(side, rate, options, onSong) {
  const measured = [], integers = [];
  for (let i = 0; i < side.songs.length; ++i) {
    if (onSong) onSong(i);
    const audio = await songAudio(side.songs[i], rate, options.loudness);
    const found = await integersInParts([audio.left, audio.right], audio.count);
    const meter = new LoudnessMeter(rate);
    let samplePeak = 0;
    try {
      for (let from = 0; from < audio.count; from += PART) {
        const to = Math.min(audio.count, from + PART);
        const [left, right] = [audio.left, audio.right].map((data) => Float32Array.from(data.subarray(from, to), (x) => programSample(x, found)));
        for (let k = 0; k < left.length; ++k) samplePeak = Math.max(samplePeak, Math.abs(left[k]), Math.abs(right[k]));
        meter.add(left, right);
        await yieldToPage();
      }
      measured.push({ ownDb: audio.gainDb, truePeak: meter.truePeak(), samplePeak, exact: found !== 0 });
    } finally {
      meter.close();
    }
    integers.push(found);
  }
  return Object.assign(sideGains(measured, options.peak), { integers });
}

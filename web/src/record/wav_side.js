// A side rendered as reelcalc-render renders it, into a 16-bit stereo WAV
// file: the level tone, the lead-in, each song's exact samples, the pauses
// and the lead-out as digital silence, with one gain for the side where
// its peak is asked, checked against the side's window (the module's fit
// check) before the file is finished. Its songs are rendered side by side
// in workers (song_workers.js), each where it is decoded, and their shaped
// parts go on in order to a sink: a file on disk (fileSink) or the parts
// of a Blob (blobSink). A WAV file's PCM and a FLAC file are decoded part
// by part in their worker (16-bit PCM read as its integers, other PCM
// and FLAC by WebCodecs); a song of another format is decoded whole by
// the browser here, and only a few minutes of such songs are held at
// once.
import { SampleShaper, INTEGERS, SPLIT, wavHeader, programSample, playedPart } from './side_samples.js';
import { sidePlan, partSamples, levelTone, sideGains, songDamage } from './side_rules.js';
import { LoudnessMeter } from './loudness.js';
import { songAudio, decodedSong, yieldToPage, PART } from './song_audio.js';
import { songSource } from './source_rate.js';
import { SongWorkers } from './song_workers.js';

const HEADER_BYTES = 44;
// Songs the browser decodes whole are held as floats (about 350 kB a
// second at 44.1 kHz), and the browser's decoding takes as much again
// while it lasts: no more of them decoded at once than this many seconds
// of music, however long the side.
const WHOLE_SECONDS = 300;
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
    // The stream is done with the bytes once its write is: the same
    // buffer is gathered into again, so that a side makes no garbage.
    await writable.write(gathered.subarray(0, filled));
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
  const target = options.loudness === undefined ? null : options.loudness;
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
  const workers = new SongWorkers();
  try {
    await silence(parts.leadIn);
    let written = parts.tone + parts.leadIn;
    const starts = [], songs = [];
    const held = new Room(WHOLE_SECONDS);
    // Each song's job, begun in order: a song takes its worker (and its
    // room, if decoded whole) only after the one before took its own.
    const begun = [];
    let turn = Promise.resolve();
    const beginUpTo = (last) => {
      for (let k = begun.length; k <= last && k < side.songs.length; ++k) {
        let taken;
        const mine = turn;
        turn = new Promise((resolve) => { taken = resolve; });
        const given = level ? { gain: level.gains[k], integers: level.integers[k] } : { gain: null, integers: null };
        const job = begin(side.songs[k], k, rate, Object.assign({ loudness: target }, given), workers, held, mine, taken);
        // A failure is met where the song is written; until then it waits.
        job.catch(() => {});
        begun.push(job);
      }
    };
    for (let i = 0; i < side.songs.length; ++i) {
      if (onSong) onSong(i);
      beginUpTo(i + workers.count);
      const job = await begun[i];
      if (i > 0) { await silence(side.gap * rate); written += side.gap * rate; }
      starts.push(written);
      if (sink.songStart) await sink.songStart();
      for (let bytes = await job.next(); bytes; bytes = await job.next()) {
        // A sink is done with the bytes it was given once its write is.
        await sink.write(bytes);
        job.written(bytes);
      }
      const { count, gainDb, loudness } = job.result;
      written += count;
      songs.push({ count, gainDb, loudness });
    }
    await silence(parts.leadOut);
    written += parts.leadOut;
    const plan = sidePlan(side, songs.map((s) => s.count), rate, options);
    if (plan.problem) throw new Error(plan.problem);
    const result = await sink.finish(wavHeader(written, rate));
    return { result, samples: written, starts, songs, sideDb: level ? level.sideDb : null };
  } finally {
    workers.close();
  }
}

// Starts song k on a worker: streamed there from its packets where the
// module walks them and the browser decodes them (WebCodecs) at the
// side's rate; else decoded whole here first, within the room for such
// songs. A song takes its worker and its room once `turn` (the song
// before took its own) has come, and then calls taken(), so that songs
// are decoded side by side but never wait on the ones after them. Its
// room is freed once its floats are its worker's: the songs held whole
// are then those being decoded here and those the workers hold, one a
// worker. Resolves to the worker's job.
async function begin(song, k, rate, shaping, workers, held, turn, taken) {
  let worker = null, seconds = 0;
  try {
    const source = await songSource(song.file, song.path || song.file.name || '');
    const stream = source.stream;
    if (await streamed(stream, rate)) {
      const part = playedPart(stream.frames, rate, song.span || null, source.limit);
      const damage = songDamage(rate, part.count, -1, song.seconds || 0);
      if (damage) throw new Error(song.title + ': ' + damage);
      await turn;
      worker = await workers.take();
      taken();
      return workers.start(worker, 'stream', Object.assign({ file: song.file, title: song.title, seconds: song.seconds, stream, part, seed: k + 1 }, shaping));
    }
    await turn;
    seconds = Math.max(1, song.seconds || 0);
    await held.take(seconds);
    worker = await workers.take();
    taken();
    const { left, right, count } = await decodedSong(song, rate, source);
    // The worker is given copies of its own, which it takes over: the
    // browser's decoded buffers are freed here.
    const l = left.slice(), r = right === left ? null : right.slice();
    const job = workers.start(worker, 'floats', Object.assign({ left: l, right: r, count, rate, seed: k + 1 }, shaping), r ? [l.buffer, r.buffer] : [l.buffer]);
    held.free(seconds);
    seconds = 0;
    return job;
  } catch (error) {
    taken();
    if (worker) workers.give(worker);
    if (seconds) held.free(seconds);
    throw error;
  }
}

// Whether a walked stream is decoded in its worker: at the side's rate
// (the browser resamples only what it decodes whole), where the browser's
// WebCodecs decodes it, and not 8-bit PCM, whose floats WebCodecs scales
// apart from any 16-bit integers.
async function streamed(stream, rate) {
  if (!stream || !stream.codec || stream.rate !== rate || stream.coding === PCM_U8 || typeof AudioDecoder !== 'function') return false;
  const config = { codec: stream.codec, sampleRate: stream.rate, numberOfChannels: stream.channels };
  if (stream.description) config.description = stream.description;
  try {
    return (await AudioDecoder.isConfigSupported(config)).supported === true;
  } catch (_) {
    return false;
  }
}
const PCM_U8 = 1;

// Seconds of music held at once, at most `most`, but a song longer than
// that alone.
class Room {
  constructor(most) { this.most = most; this.used = 0; this.waiting = []; }
  take(n) {
    if (this.used === 0 || this.used + n <= this.most) { this.used += n; return Promise.resolve(); }
    return new Promise((resolve) => this.waiting.push({ n, resolve }));
  }
  free(n) {
    this.used -= n;
    while (this.waiting.length && (this.used === 0 || this.used + this.waiting[0].n <= this.most)) {
      const { n: m, resolve } = this.waiting.shift();
      this.used += m;
      resolve();
    }
  }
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

// A worker that renders songs of a side where they are decoded, as
// reelcalc-render renders each song on a thread of its own: mixed down,
// cut to its span, measured for loudness, given its gain and shaped to 16
// bits by the module's rules (its own instance of the module, which comes
// before this script in the same text). A song whose packets the module
// walks (a WAV file's PCM, a FLAC file's frames) is decoded here part by
// part (by WebCodecs' AudioDecoder, but 16-bit PCM, read as its
// integers), never held whole; another comes as the
// floats the page's browser decoded. The shaped parts go back to the page in order, a few
// ahead of the file's writer at most.
import { useModule } from './side_rules.js';
import { SampleShaper, INTEGERS, SPLIT, mixWeights, mixedDown } from './side_samples.js';
import { LoudnessMeter, loudnessGainDb } from './loudness.js';
import { streamPacket, flacFrames, FLAC } from './source_rate.js';
import { songDamage, gainFactor } from './side_rules.js';

// The module, once the page has sent its compiled WebAssembly (shared by
// every song worker) or null to compile it here.
let compiled;
const ready = new Promise((resolve) => { compiled = resolve; }).then((module) => self.createReelcalcModule(module ? {
  instantiateWasm(imports, receive) {
    WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
    return {};
  },
} : {})).then((Module) => useModule(Module));

// Frames a shaped part (a megabyte, few round trips to the page), and
// parts sent ahead of those the page has written: what a song in flight
// holds beside its decoder's packet. While the page writes one song, the
// songs after it are rendered this far ahead, some 45 seconds each,
// so that the workers decode side by side rather than in turn.
const PART = 1 << 18;
const AHEAD = 8;
// FLAC frames are walked a window of bytes at a time, wider for a frame
// that does not fit, up to the largest a FLAC frame can be.
const FLAC_WINDOW = 1 << 20;
const FLAC_MOST = 1 << 24;

// How a stream's floats hold 16-bit integers: 16-bit PCM as its integers
// scaled, FLAC of at most 16 bits as WebCodecs splits them (as
// decodeAudioData does); wider samples and floats are shaped with dither,
// as the program shapes them.
function streamIntegers(stream) {
  if (stream.coding === PCM_S16) return INTEGERS;
  return stream.coding === FLAC && stream.bits <= 16 ? SPLIT : 0;
}
const PCM_S16 = 2;

const jobs = new Map();

self.onmessage = async (event) => {
  const message = event.data;
  if (message.op === 'module') { compiled(message.module); return; }
  const job = jobs.get(message.id);
  if (message.op === 'written') {
    // The part's buffer comes back to be shaped into again.
    if (message.buffer) spare.push(message.buffer);
    if (job) { job.written += 1; wake(job); }
    return;
  }
  if (message.op === 'stop') {
    if (job) { job.stopped = true; wake(job); }
    return;
  }
  const own = { id: message.id, sent: 0, written: 0, stopped: false, waiting: null };
  jobs.set(message.id, own);
  try {
    await ready;
    const result = message.op === 'stream' ? await streamed(message, own) : await fromFloats(message, own);
    self.postMessage(Object.assign({ id: message.id, op: 'done' }, result));
  } catch (error) {
    self.postMessage({ id: message.id, op: 'error', message: String(error && error.message ? error.message : error) });
  } finally {
    jobs.delete(message.id);
  }
};

function wake(job) {
  if (job.waiting) { const resolve = job.waiting; job.waiting = null; resolve(); }
}

// Sends a shaped part once the page has written all but AHEAD of those
// sent before it.
async function send(job, shaped) {
  while (!job.stopped && job.sent - job.written >= AHEAD) await new Promise((resolve) => { job.waiting = resolve; });
  if (job.stopped) throw new Error('stopped');
  job.sent += 1;
  self.postMessage({ id: job.id, op: 'part', bytes: shaped }, [shaped.buffer]);
}

// The buffers of parts the page has written, shaped into again: a song's
// parts make no garbage, which would grow between the collector's runs.
const spare = [];

// Shaped frames gathered into parts of PART frames, each sent once full:
// a decoder's small outputs (a FLAC frame's 4096 samples) go to the page
// in few messages. add() shapes frames [from, to) of stereo channels;
// end() sends what is left.
class ShapedParts {
  constructor(job, shaper, integers) {
    this.job = job;
    this.shaper = shaper;
    this.integers = integers;
    this.buffer = null;
    this.filled = 0;
  }

  async add(channels, from, to) {
    while (from < to) {
      if (!this.buffer) { this.buffer = spare.pop() || new ArrayBuffer(PART * 4); this.filled = 0; }
      const n = Math.min(to - from, PART - this.filled);
      this.shaper.shape(channels, from, from + n, new Int16Array(this.buffer, this.filled * 4, n * 2), this.integers);
      this.filled += n;
      from += n;
      if (this.filled === PART) await this.end();
    }
  }

  async end() {
    if (!this.buffer) return;
    const buffer = this.buffer;
    this.buffer = null;
    if (this.filled) await send(this.job, new Uint8Array(buffer, 0, this.filled * 4)); else spare.push(buffer);
  }
}

// The loudness of what parts() gives ({ left, right, frames } each), and
// the gain that matches it to target.
async function measured(parts, rate, target) {
  const meter = new LoudnessMeter(rate);
  try {
    for await (const { left, right, frames } of parts()) meter.add(left, right, 0, frames);
    const loudness = meter.integrated();
    return { loudness, gainDb: loudnessGainDb(loudness, meter.truePeak(), target) };
  } finally {
    meter.close();
  }
}

// ---- A song the browser decoded whole: { left, right, count, rate,
// loudness (target LUFS or null), gain and integers (the side's gain for
// its peak and how the samples hold integers, or null for the song's
// own), seed }.

async function fromFloats(message, job) {
  const { left, right, count, rate, loudness: target, seed } = message;
  const channels = [left, right || left];
  let gainDb = 0, loudness = null;
  if (target !== null) {
    ({ loudness, gainDb } = await measured(async function* () {
      for (let from = 0; from < count; from += PART) {
        const to = Math.min(count, from + PART);
        yield { left: channels[0].subarray(from, to), right: channels[1].subarray(from, to), frames: to - from };
      }
    }, rate, target));
  }
  const gain = message.gain === null ? gainFactor(gainDb) : message.gain;
  const integers = message.integers !== null ? message.integers : gain === 1 ? integersInParts(channels, count) : 0;
  const shaper = new SampleShaper(gain, seed);
  try {
    const shaped = new ShapedParts(job, shaper, integers);
    for (let from = 0; from < count; from += PART) await shaped.add(channels, from, Math.min(count, from + PART));
    await shaped.end();
  } finally {
    shaper.close();
  }
  return { count, gainDb, loudness };
}

// How the samples hold 16-bit integers (SampleShaper.integers), looked at
// in parts: 0 if any part holds none; SPLIT if any part is so (its other
// parts are then silence, which either way holds).
function integersInParts(channels, count) {
  let found = INTEGERS;
  for (let from = 0; from < count; from += PART) {
    const here = SampleShaper.integers(channels.map((data) => data.subarray(from, Math.min(count, from + PART))));
    if (here === 0) return 0;
    if (here === SPLIT) found = SPLIT;
  }
  return found;
}

// ---- A song decoded here from its packets: { file, stream (as
// songSource gave it), part { skip, count } at the stream's rate, which
// is the side's, loudness, seed }.

async function streamed(message, job) {
  const { stream, part, loudness: target, seed } = message;
  const weights = mixWeights(stream.channels);
  const parts = () => stereoParts(message, weights, job);
  let gainDb = 0, loudness = null;
  if (target !== null) ({ loudness, gainDb } = await measured(parts, stream.rate, target));
  const gain = message.gain === null ? gainFactor(gainDb) : message.gain;
  // The side's gain for its peak comes with whether the song's samples
  // are integers as the browser decodes them whole; here they are the
  // stream's own.
  const integers = message.integers !== null ? (message.integers ? streamIntegers(stream) : 0) : gain === 1 ? streamIntegers(stream) : 0;
  const shaper = new SampleShaper(gain, seed);
  try {
    const shaped = new ShapedParts(job, shaper, integers);
    for await (const { left, right, frames } of parts()) await shaped.add([left, right], 0, frames);
    await shaped.end();
  } finally {
    shaper.close();
  }
  return { count: part.count, gainDb, loudness };
}

// A packet of 16-bit PCM as a decoder's output: its integers over 32768,
// as FFmpeg's PCM decoder gives them to reelcalc-render. Read here rather
// than by WebCodecs, whose copy of every packet, held until the collector
// runs, doubled what a side's reading left behind. (The samples are
// little-endian, as the typed arrays of every browser's machine are.)
function pcm16(bytes, channels) {
  const ints = new Int16Array(bytes.buffer, bytes.byteOffset, bytes.byteLength >> 1);
  const frames = Math.floor(ints.length / channels);
  return {
    numberOfFrames: frames,
    copyTo(plane, { planeIndex }) {
      for (let i = 0, j = planeIndex; i < frames; ++i, j += channels) plane[i] = ints[j] / 32768;
    },
    close() {},
  };
}

// The packets of a walked stream from the first the song's part needs:
// { data, first (the stream's frame it starts at), frames }, in batches
// (arrays) decoded together. PCM is read from the part's first frame;
// FLAC's frames are walked from the stream's first, a window at a time.
async function* packets(file, stream, part) {
  const read = (offset, size) => file.slice(offset, offset + size).arrayBuffer();
  const end = part.skip + part.count;
  if (stream.coding !== FLAC) {
    let at = part.skip;
    let packet = streamPacket(stream, at, Math.min(PART, end - at));
    let bytes = packet.frames ? read(packet.offset, packet.size) : null;
    while (packet.frames) {
      const data = new Uint8Array(await bytes);
      const first = at;
      at += packet.frames;
      // The next packet is read while this one decodes.
      const frames = packet.frames;
      packet = at < end ? streamPacket(stream, at, Math.min(PART, end - at)) : { frames: 0 };
      bytes = packet.frames ? read(packet.offset, packet.size) : null;
      yield [{ data, first, frames }];
    }
    return;
  }
  let window = FLAC_WINDOW;
  for (let at = stream.dataOffset, first = 0; at < file.size && first < end;) {
    const bytes = new Uint8Array(await read(at, Math.min(window, file.size - at)));
    const found = flacFrames(bytes, at, at + bytes.length >= file.size);
    if (!found.length) {
      // A frame longer than the window: a wider one, up to FLAC's largest.
      if (window >= FLAC_MOST || at + bytes.length >= file.size) return;
      window *= 4;
      continue;
    }
    const batch = found.map((frame) => {
      const packet = { data: bytes.subarray(frame.offset - at, frame.offset - at + frame.size), first, frames: frame.frames };
      first += frame.frames;
      return packet;
    });
    at = found[found.length - 1].offset + found[found.length - 1].size;
    yield batch;
  }
}

// The song's frames [skip, skip + count) as stereo parts of at most PART
// frames, decoded packet by packet. A stream that ends short is damaged,
// refused in reelcalc-render's words.
async function* stereoParts(message, weights, job) {
  const { file, stream, part } = message;
  const outputs = [];
  // Each channel's decoded floats, one output's at a time, in buffers kept
  // for the song; what is yielded is used before the next is decoded.
  const kept = [];
  let failure = null, decoder = null, feed;
  if (stream.coding === PCM_S16) {
    feed = (packet) => outputs.push(pcm16(packet.data, stream.channels));
  } else {
    decoder = new AudioDecoder({
      output: (data) => { outputs.push(data); },
      error: (error) => { failure = error; },
    });
    const config = { codec: stream.codec, sampleRate: stream.rate, numberOfChannels: stream.channels };
    if (stream.description) config.description = stream.description;
    decoder.configure(config);
    feed = (packet) => decoder.decode(new EncodedAudioChunk({ type: 'key', timestamp: Math.round(packet.first * 1e6 / stream.rate), data: packet.data }));
  }
  const end = part.skip + part.count;
  let decodedAt = -1, given = 0;
  try {
    for await (const batch of packets(file, stream, part)) {
      if (job.stopped) break;
      if (decodedAt < 0) decodedAt = batch[0].first;
      for (const packet of batch) feed(packet);
      if (decoder) await decoder.flush();
      if (failure) throw new Error(message.title + ': the browser cannot decode this file');
      while (outputs.length) {
        const data = outputs.shift();
        const n = data.numberOfFrames;
        // Of this output, the frames within the song's part.
        const from = Math.min(n, Math.max(0, part.skip - decodedAt));
        const to = Math.max(from, Math.min(n, end - decodedAt));
        decodedAt += n;
        if (to > from) {
          const planes = [];
          for (let c = 0; c < stream.channels; ++c) {
            if (!(c in kept) || kept[c].length < n) kept[c] = new Float32Array(Math.max(PART, n));
            data.copyTo(kept[c].subarray(0, n), { planeIndex: c, format: 'f32-planar' });
            planes.push(kept[c].subarray(from, to));
          }
          data.close();
          const [left, right] = mixedDown(planes, weights);
          given += to - from;
          yield { left, right, frames: to - from };
        } else {
          data.close();
        }
      }
      if (decodedAt >= end) break;
    }
    if (job.stopped) throw new Error('stopped');
    if (given < part.count) {
      const damage = songDamage(stream.rate, Math.max(0, decodedAt), stream.frames, message.seconds || 0) ||
        songDamage(stream.rate, given, -1, message.seconds || 0);
      if (damage) throw new Error(message.title + ': ' + damage);
    }
    for (; given < part.count; given += Math.min(PART, part.count - given)) {
      const silence = new Float32Array(Math.min(PART, part.count - given));
      yield { left: silence, right: silence, frames: silence.length };
    }
  } finally {
    for (const data of outputs) data.close();
    if (decoder && decoder.state !== 'closed') decoder.close();
  }
}

self.postMessage({ op: 'ready' });

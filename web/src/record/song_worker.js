// A worker that renders songs of a side where they are decoded, as
// reelcalc-render renders each song on a thread of its own: mixed down,
// cut to its span, measured for loudness, given its gain and shaped to 16
// bits by the module's rules (its own instance of the module, which comes
// before this script in the same text). A song whose packets the module
// walks (a WAV file's PCM) is decoded here part by part by WebCodecs'
// AudioDecoder, never held whole; another comes as the floats the page's
// browser decoded. The shaped parts go back to the page in order, a few
// ahead of the file's writer at most.
import { useModule } from './side_rules.js';
import { SampleShaper, INTEGERS, SPLIT, mixWeights, mixedDown } from './side_samples.js';
import { LoudnessMeter, loudnessGainDb } from './loudness.js';
import { streamPacket } from './source_rate.js';

// The module, once the page has sent its compiled WebAssembly (shared by
// every song worker) or null to compile it here.
let compiled;
const ready = new Promise((resolve) => { compiled = resolve; }).then((module) => self.createReelcalcModule(module ? {
  instantiateWasm(imports, receive) {
    WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
    return {};
  },
} : {})).then((Module) => useModule(Module));

// Frames a shaped part, and parts sent ahead of those the page has
// written: what a song in flight holds beside its decoder's packet.
const PART = 1 << 16;
const AHEAD = 6;
// How WebCodecs' floats hold the integers of each PCM coding (the module's
// 1 to 5): 16-bit samples split as decodeAudioData splits them; wider ones
// and floats are shaped with dither, as the program shapes them.
const STREAM_INTEGERS = [0, 0, SPLIT, 0, 0, 0];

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

function gainOf(gainDb) { return 10 ** (gainDb / 20); }

// The buffers of parts the page has written, shaped into again: a song's
// parts make no garbage, which would grow between the collector's runs.
const spare = [];

// Shapes frames [from, to) of stereo channels into a part and sends it.
async function shapeAndSend(job, shaper, channels, from, to, integers) {
  const buffer = spare.pop() || new ArrayBuffer(PART * 4);
  const out = new Int16Array(buffer, 0, (to - from) * 2);
  shaper.shape(channels, from, to, out, integers);
  await send(job, new Uint8Array(buffer, 0, out.byteLength));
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
// loudness (target LUFS or null), seed }.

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
  const gain = gainOf(gainDb);
  const integers = gain === 1 ? integersInParts(channels, count) : 0;
  const shaper = new SampleShaper(gain, seed);
  try {
    for (let from = 0; from < count; from += PART) await shapeAndSend(job, shaper, channels, from, Math.min(count, from + PART), integers);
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
  const { file, stream, part, loudness: target, seed } = message;
  const weights = mixWeights(stream.channels);
  const parts = () => stereoParts(file, stream, part, weights, job);
  let gainDb = 0, loudness = null;
  if (target !== null) ({ loudness, gainDb } = await measured(parts, stream.rate, target));
  const gain = gainOf(gainDb);
  const integers = gain === 1 ? STREAM_INTEGERS[stream.coding] : 0;
  const shaper = new SampleShaper(gain, seed);
  try {
    for await (const { left, right, frames } of parts()) await shapeAndSend(job, shaper, [left, right], 0, frames, integers);
  } finally {
    shaper.close();
  }
  return { count: part.count, gainDb, loudness };
}

// The song's frames [skip, skip + count) as stereo parts of at most PART
// frames, decoded packet by packet; padded with silence should the
// decoder give fewer.
async function* stereoParts(file, stream, part, weights, job) {
  const outputs = [];
  // Each channel's decoded floats, one packet's at a time, in buffers kept
  // for the song; what is yielded is used before the next is decoded.
  const kept = [];
  let failure = null, waiting = null;
  const woken = () => { if (waiting) { const resolve = waiting; waiting = null; resolve(); } };
  const decoder = new AudioDecoder({
    output: (data) => { outputs.push(data); woken(); },
    error: (error) => { failure = error; woken(); },
  });
  decoder.configure({ codec: stream.codec, sampleRate: stream.rate, numberOfChannels: stream.channels });
  const read = (packet) => file.slice(packet.offset, packet.offset + packet.size).arrayBuffer();
  const end = part.skip + part.count;
  let at = part.skip, given = 0;
  try {
    let packet = streamPacket(stream, at, Math.min(PART, end - at));
    let bytes = packet.frames ? read(packet) : null;
    while (packet.frames && !job.stopped) {
      decoder.decode(new EncodedAudioChunk({ type: 'key', timestamp: Math.round(at * 1e6 / stream.rate), data: await bytes }));
      at += packet.frames;
      // The next packet is read while this one decodes.
      packet = at < end ? streamPacket(stream, at, Math.min(PART, end - at)) : { frames: 0 };
      bytes = packet.frames ? read(packet) : null;
      await decoder.flush();
      if (failure) throw new Error('the browser cannot decode this file');
      while (outputs.length) {
        const data = outputs.shift();
        const frames = Math.min(data.numberOfFrames, part.count - given);
        const planes = [];
        for (let c = 0; c < stream.channels; ++c) {
          if (!(c in kept) || kept[c].length < data.numberOfFrames) kept[c] = new Float32Array(Math.max(PART, data.numberOfFrames));
          data.copyTo(kept[c].subarray(0, data.numberOfFrames), { planeIndex: c, format: 'f32-planar' });
          planes.push(kept[c].subarray(0, Math.max(0, frames)));
        }
        data.close();
        if (frames <= 0) continue;
        const [left, right] = mixedDown(planes, weights);
        given += frames;
        yield { left, right, frames };
      }
    }
    if (job.stopped) throw new Error('stopped');
    for (; given < part.count; given += Math.min(PART, part.count - given)) {
      const silence = new Float32Array(Math.min(PART, part.count - given));
      yield { left: silence, right: silence, frames: silence.length };
    }
  } finally {
    for (const data of outputs) data.close();
    if (decoder.state !== 'closed') decoder.close();
  }
}

self.postMessage({ op: 'ready' });

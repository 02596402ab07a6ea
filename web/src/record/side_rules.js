// The rules of a recorded side from the page's module (src/web/web_record.cc
// over audio/side_fit and text/side_plan), the functions reelcalc-render renders a side by:
// rates and CUE frames to samples, the lead-in, each song's start, the fit
// check and the texts of its refusal. The view hands the module over once
// it is loaded (useModule); Node's tests hand over one of their own.
import { moduleBytes } from '../module_bytes.js';

const encoder = new TextEncoder();

let Module = null;
let withBytes = null;
let answer = null;

export function useModule(module) {
  Module = module;
  ({ withBytes, answer } = moduleBytes(module));
}

// A buffer of floats in the module's memory, grown as asked and reused.
let floatBuffer = { pointer: 0, count: 0 };
function floats(count) {
  if (count > floatBuffer.count) {
    if (floatBuffer.pointer) Module._free(floatBuffer.pointer);
    floatBuffer = { pointer: Module._malloc(count * 4), count };
  }
  return new Float32Array(Module.HEAPU8.buffer, floatBuffer.pointer, count);
}
let intBuffer = { pointer: 0, count: 0 };
function ints(count) {
  if (count > intBuffer.count) {
    if (intBuffer.pointer) Module._free(intBuffer.pointer);
    intBuffer = { pointer: Module._malloc(count * 2), count };
  }
  return new Int16Array(Module.HEAPU8.buffer, intBuffer.pointer, count);
}

// fn(Module, floats(count), ints(count)) for the record's other modules:
// the buffers are views of the module's memory, good until its next call
// that may grow it.
export function moduleCall(fn) {
  if (!Module) throw new Error('the page\'s module is not loaded yet');
  return fn(Module, floats, ints);
}

// A source sample count at inRate as the count at outRate, to the nearest.
export function samplesAtRate(samples, inRate, outRate) {
  return Module._rc_samples_at_rate(samples, inRate, outRate);
}

// A CUE place in frames (75 a second) as a sample count at rate.
export function samplesOfFrames(frames, rate) {
  return Module._rc_samples_of_frames(frames, rate);
}

// "1:02.345": samples as the program writes a length, rounded up.
export function sampleTimeText(samples, rate) {
  Module._rc_sample_time_text(samples, rate);
  return answer().text();
}

// Why a decoded song must not go on the tape, in reelcalc-render's words,
// or null: `decoded` samples at rate against the samples its headers state
// (-1 for none) and its listed seconds.
export function songDamage(rate, decoded, stated, listedSeconds) {
  Module._rc_song_damage(rate, decoded, stated, listedSeconds);
  return answer().text() || null;
}

// The lead-in of `seconds` (to the millisecond) as samples at rate.
export function leadInSamples(seconds, rate) {
  return sidePlan({ gap: 0, maxTime: 0, songs: [] }, [], rate, seconds).leadIn;
}

// A side's plan of samples: { leadIn, total, starts, problem } from the
// songs' samples at rate (counts, one a song) and the lead-in in seconds;
// problem is the program's refusal as the page says it (a sentence), or
// null when the side fits its window.
export function sidePlan(side, counts, rate, leadInSeconds) {
  const titles = side.songs.map((song) => encoder.encode(song.title));
  const size = 36 + titles.reduce((n, t) => n + 20 + t.length, 0);
  const blob = new Uint8Array(size);
  const view = new DataView(blob.buffer);
  let at = 0;
  const f64 = (v) => { view.setFloat64(at, v, true); at += 8; };
  f64(rate); f64(side.gap || 0); f64(side.maxTime); f64(Math.round((leadInSeconds || 0) * 1000));
  view.setUint32(at, titles.length, true); at += 4;
  titles.forEach((title, i) => {
    f64(side.songs[i].seconds); f64(counts[i]);
    view.setUint32(at, title.length, true); at += 4;
    blob.set(title, at); at += title.length;
  });
  withBytes([blob], (b, n) => Module._rc_side_plan(b, n));
  const a = answer();
  const leadIn = a.f64(), total = a.f64();
  const starts = titles.map(() => a.f64());
  const problem = a.text();
  return { leadIn, total, starts, problem: problem ? sentence(problem) : null };
}

// reelcalc-render's fit check before the work, for the side at rate: its
// refusal as the page says it, or null where the side is left to the
// exact check after its decoding. stated: each song's { samples, rate }
// as its file's headers state them (samples -1 for none).
export function sideFitBefore(side, stated, rate, leadInSeconds) {
  const titles = side.songs.map((song) => encoder.encode(song.title));
  const blob = new Uint8Array(36 + titles.reduce((n, t) => n + 28 + t.length, 0));
  const view = new DataView(blob.buffer);
  let at = 0;
  const f64 = (v) => { view.setFloat64(at, v, true); at += 8; };
  f64(rate); f64(side.gap || 0); f64(side.maxTime); f64(Math.round((leadInSeconds || 0) * 1000));
  view.setUint32(at, titles.length, true); at += 4;
  titles.forEach((title, i) => {
    f64(side.songs[i].seconds); f64(stated[i].samples); f64(stated[i].rate);
    view.setUint32(at, title.length, true); at += 4;
    blob.set(title, at); at += title.length;
  });
  withBytes([blob], (b, n) => Module._rc_side_fit_before(b, n));
  const text = answer().text();
  return text ? sentence(text) : null;
}

// The program's message as the page's sentence: a capital and a stop.
function sentence(text) {
  return text.charAt(0).toUpperCase() + text.slice(1) + '.';
}

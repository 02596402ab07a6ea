// The rules of a recorded side from the page's module (src/web/web_record.cc
// over audio/side_fit and text/side_plan), the functions reelcalc-render renders a side by:
// rates and CUE frames to samples, the tone, the lead-in and the lead-out,
// each song's start, the fit check and the texts of its refusal, the
// values of the program's options, the side's one gain for its peak. The view hands the module over once
// it is loaded (useModule); Node's tests hand over one of their own.
import { moduleBytes, record } from '../module_bytes.js';

const encoder = new TextEncoder();

let Module = null;
let withBytes = null;
let answer = null;

export function useModule(module) {
  Module = module;
  ({ withBytes, answer } = moduleBytes(module));
}

// A buffer in the module's memory of `Kind` (a typed array), grown as
// asked and reused: the returned function gives a view of count items.
function moduleBuffer(Kind) {
  let buffer = { pointer: 0, count: 0 };
  return (count) => {
    if (count > buffer.count) {
      if (buffer.pointer) Module._free(buffer.pointer);
      buffer = { pointer: Module._malloc(count * Kind.BYTES_PER_ELEMENT), count };
    }
    return new Kind(Module.HEAPU8.buffer, buffer.pointer, count);
  };
}
const floats = moduleBuffer(Float32Array);
const ints = moduleBuffer(Int16Array);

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

// The parts of a side around its songs, as samples at rate: { leadIn,
// tone, leadOut }. parts: the record's options (leadInMs, toneMs,
// leadOutMs; each 0 where absent).
export function partSamples(parts, rate) {
  return sidePlan({ gap: 0, maxTime: 0, songs: [] }, [], rate, parts);
}

// A side as the module reads it (rc_side_plan, rc_side_fit_before): the
// rate, the gap, the window's maximum, the record's parts (the lead-in,
// the tone and the lead-out in milliseconds), then each song's listed
// seconds, its numbers numbersOf(i) and its title.
function sideRecord(side, rate, parts, numbersOf) {
  const part = (name) => ['f64', (parts && parts[name]) || 0];
  return record([['f64', rate], ['f64', side.gap || 0], ['f64', side.maxTime],
    part('leadInMs'), part('toneMs'), part('leadOutMs'), ['u32', side.songs.length]].concat(
    ...side.songs.map((song, i) => [['f64', song.seconds], ...numbersOf(i).map((v) => ['f64', v]),
      ['bytes', encoder.encode(song.title)]])));
}

// A side's plan of samples: { leadIn, tone, leadOut, total, starts,
// problem } from the songs' samples at rate (counts, one a song) and the
// record's parts (partSamples); problem is the program's refusal as the
// page says it (a sentence), or null when the side fits its window.
export function sidePlan(side, counts, rate, parts) {
  const blob = sideRecord(side, rate, parts, (i) => [counts[i]]);
  withBytes([blob], (b, n) => Module._rc_side_plan(b, n));
  const a = answer();
  const leadIn = a.f64(), tone = a.f64(), leadOut = a.f64(), total = a.f64();
  const starts = side.songs.map(() => a.f64());
  const problem = a.text();
  return { leadIn, tone, leadOut, total, starts, problem: problem ? sentence(problem) : null };
}

// reelcalc-render's fit check before the work, for the side at rate: its
// refusal as the page says it, or null where the side is left to the
// exact check after its decoding. stated: each song's { samples, rate }
// as its file's headers state them (samples -1 for none).
export function sideFitBefore(side, stated, rate, parts) {
  const blob = sideRecord(side, rate, parts, (i) => [stated[i].samples, stated[i].rate]);
  withBytes([blob], (b, n) => Module._rc_side_fit_before(b, n));
  const text = answer().text();
  return text ? sentence(text) : null;
}

// The value of reelcalc-render's option --name=text, by the program's rule:
// { value } in the option's unit (milliseconds for seconds; null where the
// text is empty and the option has no value by default), or { problem },
// the program's refusal as the page says it.
export function renderValue(name, text) {
  const bytes = [encoder.encode(name), encoder.encode(text)];
  withBytes(bytes, (n, nSize, t, tSize) => Module._rc_render_value(n, nSize, t, tSize));
  const a = answer();
  const status = a.f64();
  if (status === 2) throw new Error('reelcalc-render has no option --' + name);
  if (status === 1) return { problem: sentence(a.text()) };
  const value = a.f64();
  return { value: Number.isNaN(value) ? null : value };
}

// Why a tone of hz cannot go on a side at rate, as the page says it, or null.
export function toneRateRefusal(hz, rate) {
  Module._rc_tone_rate_refusal(hz, rate);
  const text = answer().text();
  return text ? sentence(text) : null;
}

// Frames [from, from + frames) of the level tone of the record's parts
// (toneHz, toneLevel) at rate: 16-bit stereo, interleaved.
export function levelTone(parts, rate, from, frames) {
  return moduleCall((M, floats, ints) => {
    const out = ints(frames * 2);
    M._rc_level_tone(parts.toneHz, parts.toneLevel, rate, from, frames, out.byteOffset);
    return ints(frames * 2).slice();
  });
}

// "2:06 of tape left": what the window of maxSeconds leaves after a side
// of `samples` at rate, as the program says it.
export function tapeLeftText(samples, maxSeconds, rate) {
  Module._rc_tape_left_text(samples, maxSeconds * rate, rate);
  return answer().text();
}

// A gain in dB as the factor the program's shaper applies to a song.
export function gainFactor(gainDb) {
  return Module._rc_gain_factor(gainDb);
}

// The one gain of a side for its peak (dBFS), and each song's in it, as
// the program gives them: { sideDb, gains (linear, one a song), held (a
// song's gain held under full scale) }. songs: each { ownDb, truePeak,
// samplePeak, exact }.
export function sideGains(songs, peak) {
  const blob = record([['f64', peak], ['u32', songs.length]].concat(...songs.map((song) =>
    [['f64', song.ownDb], ['f64', song.truePeak], ['f64', song.samplePeak], ['f64', song.exact ? 1 : 0]])));
  withBytes([blob], (b, n) => Module._rc_side_gains(b, n));
  const a = answer();
  const sideDb = a.f64();
  const gains = [], held = [];
  for (let i = 0; i < songs.length; ++i) { gains.push(a.f64()); held.push(a.f64() === 1); }
  return { sideDb, gains, held };
}

// The program's message as the page's sentence: a capital and a stop.
function sentence(text) {
  return text.charAt(0).toUpperCase() + text.slice(1) + '.';
}

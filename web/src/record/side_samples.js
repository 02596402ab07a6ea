// What the browser's side of a recording needs beyond the module's rules
// (side_rules.js): the part of a decoded file a song plays, how a file's
// channels make the side's two, and the shaping of floats to 16 bits.
// Pure: the browser's decoding is elsewhere.
import { samplesOfFrames, moduleCall } from './side_rules.js';

// The part of `decoded` source samples a song plays: { skip, count }.
// span: null for a whole file, else { startFrames, endFrames } with
// endFrames < 0 playing to the file's end. `limit` is the count the file
// itself says it plays (its last granule position), or null.
export function playedPart(decoded, rate, span, limit = null) {
  let skip = 0;
  let count = limit === null ? decoded : limit;
  if (span) {
    const start = samplesOfFrames(span.startFrames, rate);
    skip = start;
    count = Math.max(0, count - start);
    if (span.endFrames >= 0) count = Math.min(count, Math.max(0, samplesOfFrames(span.endFrames, rate) - start));
  }
  return { skip, count };
}

// How a file's channels make the side's two, as the program mixes them:
// mono doubled; more than two mixed down by their places in the layouts of
// that many channels (the centre and the surrounds at -3 dB, the low
// frequencies left out), the sum scaled back to full scale. One [left,
// right] weight a channel.
const LAYOUTS = {
  3: ['L', 'R', 'C'], 4: ['L', 'R', 'SL', 'SR'], 5: ['L', 'R', 'C', 'SL', 'SR'], 6: ['L', 'R', 'C', 'LFE', 'SL', 'SR'],
  7: ['L', 'R', 'C', 'LFE', 'BC', 'SL', 'SR'], 8: ['L', 'R', 'C', 'LFE', 'SL', 'SR', 'SL', 'SR'],
};
export function mixWeights(channels) {
  if (channels === 1) return [[1, 1]];
  if (channels === 2) return [[1, 0], [0, 1]];
  const half = Math.SQRT1_2;
  const places = LAYOUTS[channels] || [];
  const weights = [];
  for (let c = 0; c < channels; ++c) {
    const place = places[c];
    weights.push(place === 'L' ? [1, 0] : place === 'R' ? [0, 1] : place === 'C' ? [half, half] : place === 'LFE' ? [0, 0]
      : place === 'SL' ? [half, 0] : place === 'SR' ? [0, half] : place === 'BC' ? [half * half, half * half]
        // Channels of no known place alternate between the sides.
        : c % 2 === 0 ? [1, 0] : [0, 1]);
  }
  const sums = weights.reduce(([l, r], [wl, wr]) => [l + wl, r + wr], [0, 0]);
  const scale = 1 / Math.max(sums[0], sums[1], 1);
  return weights.map(([l, r]) => [l * scale, r * scale]);
}

// The 44-byte header of a 16-bit stereo WAV file of `frames` frames.
export function wavHeader(frames, rate) {
  const data = frames * 4;
  const header = new DataView(new ArrayBuffer(44));
  const text = (at, s) => { for (let i = 0; i < 4; ++i) header.setUint8(at + i, s.charCodeAt(i)); };
  text(0, 'RIFF');
  header.setUint32(4, 36 + data, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  header.setUint32(16, 16, true);
  header.setUint16(20, 1, true);
  header.setUint16(22, 2, true);
  header.setUint32(24, rate, true);
  header.setUint32(28, rate * 4, true);
  header.setUint16(32, 4, true);
  header.setUint16(34, 16, true);
  text(36, 'data');
  header.setUint32(40, data, true);
  return new Uint8Array(header.buffer);
}

// Floats at +-1 full scale to 16-bit samples, interleaved stereo, by
// reelcalc-render's shaper (audio/sample_shaper, in the page's module):
// where every sample is already a 16-bit integer scaled and no gain is
// applied, they pass bit for bit; otherwise the gain is applied with the
// program's triangular dither, its noise from the song's number. The page
// only tells how the browser's floats hold their integers.
export class SampleShaper {
  constructor(gain, seed) {
    this.gain = gain;
    this.seed = seed;
    this.shapers = new Map();  // by `integers`: the module's shaper
  }

  // How the samples hold 16-bit integers: INTEGERS (each x * 32768), SPLIT
  // (as browsers decode 16-bit files: positive ones x * 32767, negative
  // ones x * 32768; a float keeps them within a thousandth), or 0 for
  // samples that are no such integers.
  static integers(channels) {
    let split = true, whole = true;
    for (const data of channels) {
      for (let i = 0; i < data.length && (split || whole); ++i) {
        const x = data[i];
        const v = x * 32768;
        if (whole && v !== Math.round(v)) whole = false;
        if (split) {
          const w = x > 0 ? x * 32767 : v;
          if (Math.abs(w - Math.round(w)) > 1e-3) split = false;
        }
      }
    }
    return whole ? INTEGERS : split ? SPLIT : 0;
  }

  // Frames [from, to) of the channels (one or two) into out, an Int16Array
  // of (to - from) * 2; `integers` as integers() found them, 0 to dither.
  shape(channels, from, to, out, integers) {
    const left = channels[0], right = channels[channels.length > 1 ? 1 : 0];
    const exact = integers !== 0 && this.gain === 1;
    moduleCall((Module, floats, ints) => {
      if (!this.shapers.has(exact)) this.shapers.set(exact, Module._rc_shaper_open(this.gain, exact ? 1 : 0, this.seed));
      const shaper = this.shapers.get(exact);
      const n = (to - from) * 2;
      // Room for both first: a buffer grown moves the module's memory.
      ints(n);
      const heap = floats(n);
      for (let i = from, o = 0; i < to; ++i, o += 2) {
        const l = left[i], r = right[i];
        heap[o] = programSample(l, integers);
        heap[o + 1] = programSample(r, integers);
      }
      Module._rc_shaper_shape(shaper, heap.byteOffset, n, ints(n).byteOffset);
      out.set(ints(n));
    });
  }

  close() {
    moduleCall((Module) => { for (const shaper of this.shapers.values()) Module._rc_shaper_close(shaper); });
    this.shapers.clear();
  }
}

// A sample as the program decodes it: the browser's split scale (see
// SampleShaper.integers) brought to the one the program's integers have.
export function programSample(x, integers) {
  return integers === SPLIT && x > 0 ? Math.round(x * 32767) / 32768 : x;
}

export const INTEGERS = 1;
export const SPLIT = 2;

// A song's samples as the side takes them, by the module's rules
// (audio/song_part, audio/wav_header, audio/sample_shaper): the part of a
// decoded file a song plays, how a file's channels make the side's two,
// the WAV header, and the shaping of floats to 16 bits. Pure: the
// browser's decoding is elsewhere.
import { moduleCall } from './side_rules.js';
import { moduleBytes } from '../module_bytes.js';

// The module's answer to its last call here, as floats.
function answerFloats(Module) {
  const answer = moduleBytes(Module).answer();
  const floats = [];
  while (answer.more()) floats.push(answer.f64());
  return floats;
}

// The part of `decoded` source samples a song plays, as reelcalc-render
// cuts it (audio/song_part): { skip, count }. span: null for a whole file,
// else { startFrames, endFrames } with endFrames < 0 playing to the file's
// end. `limit` is the count the file itself says it plays (its last
// granule position), or null.
export function playedPart(decoded, rate, span, limit = null) {
  return moduleCall((Module) => {
    Module._rc_played_part(decoded, rate, span ? span.startFrames : 0, span && span.endFrames >= 0 ? span.endFrames : -1, limit === null ? -1 : limit);
    const [skip, count] = answerFloats(Module);
    return { skip, count };
  });
}

// How the browser's decoded channels make the side's two, as the program
// mixes them (audio/song_part): one [left, right] weight a channel.
export function mixWeights(channels) {
  return moduleCall((Module) => {
    Module._rc_mix_weights(channels);
    const w = answerFloats(Module);
    const out = [];
    for (let c = 0; c < channels; ++c) out.push([w[2 * c], w[2 * c + 1]]);
    return out;
  });
}

// The 44-byte header of a 16-bit stereo WAV file of `frames` frames, as
// reelcalc-render writes it.
export function wavHeader(frames, rate) {
  return moduleCall((Module) => {
    Module._rc_wav_header(frames, rate);
    return moduleBytes(Module).answer().bytes();
  });
}

// The side's two channels of `decoded` (planar channels, each a
// Float32Array of the same length) by weights: views of a channel where a
// side is that channel alone, so that a song's samples are held once.
export function mixedDown(decoded, weights) {
  const alone = (side) => {
    const used = weights.map((w, c) => [w[side], c]).filter(([w]) => w !== 0);
    return used.length === 1 && used[0][0] === 1 ? used[0][1] : -1;
  };
  const sides = [0, 1].map((side) => {
    const c = alone(side);
    if (c >= 0) return decoded[c];
    const out = new Float32Array(decoded[0].length);
    weights.forEach((w, ch) => {
      if (!w[side]) return;
      const data = decoded[ch];
      for (let i = 0; i < out.length; ++i) out[i] += w[side] * data[i];
    });
    return out;
  });
  return sides;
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

// Matched loudness as reelcalc-render matches it: a song's integrated
// loudness by EBU R128 (K-weighted, gated in blocks of 400 ms every 100 ms,
// absolutely at -70 LUFS and relatively 10 LU below the ungated mean) and
// its true peak (the samples oversampled four times below 96 kHz), and the
// gain that brings it to a target without its true peak passing -1 dBTP.
// Pure: stereo samples in, figures out.

// The ceiling no song's true peak may pass, in dBTP, and the margin below
// it for the dither and for a meter that oversamples differently.
export const TRUE_PEAK_CEILING = -1;
const CEILING_MARGIN = 0.05;

// The gain in dB that brings a song of `integrated` LUFS to `target`,
// lowered where its true peak (linear) would pass the ceiling; 0 for a
// silent song.
export function loudnessGainDb(integrated, truePeak, target) {
  if (!Number.isFinite(integrated)) return 0;
  let gain = target - integrated;
  if (truePeak > 0) gain = Math.min(gain, TRUE_PEAK_CEILING - CEILING_MARGIN - 20 * Math.log10(truePeak));
  return gain;
}

// The two biquads of the K-weighting at rate: the head's high shelf, then
// the high-pass; each [b0, b1, b2, a1, a2].
export function kWeighting(rate) {
  const shelf = (() => {
    const f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    const k = Math.tan(Math.PI * f0 / rate);
    const vh = 10 ** (gainDb / 20), vb = vh ** 0.4996667741545416;
    const a0 = 1 + k / q + k * k;
    return [(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
      2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0];
  })();
  const highPass = (() => {
    const f0 = 38.13547087602444, q = 0.5003270373238773;
    const k = Math.tan(Math.PI * f0 / rate);
    const a0 = 1 + k / q + k * k;
    return [1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0];
  })();
  return [shelf, highPass];
}

const TAPS_PER_PHASE = 12;

// The interpolation filter of `factor` phases: a Kaiser-windowed sinc,
// each phase summing to one.
function interpolator(factor) {
  const length = factor * TAPS_PER_PHASE;
  const bessel = (x) => { let sum = 1, term = 1; for (let k = 1; k < 30; ++k) { term *= (x / (2 * k)) ** 2; sum += term; } return sum; };
  const beta = 6;
  const phases = [];
  for (let p = 0; p < factor; ++p) {
    const taps = new Float64Array(TAPS_PER_PHASE);
    let sum = 0;
    for (let k = 0; k < TAPS_PER_PHASE; ++k) {
      const m = p + k * factor;
      const t = (m - (length - 1) / 2) / factor;
      const sinc = t === 0 ? 1 : Math.sin(Math.PI * t) / (Math.PI * t);
      const w = bessel(beta * Math.sqrt(Math.max(0, 1 - ((2 * m) / (length - 1) - 1) ** 2))) / bessel(beta);
      taps[k] = sinc * w;
      sum += taps[k];
    }
    for (let k = 0; k < TAPS_PER_PHASE; ++k) taps[k] /= sum;
    phases.push(taps);
  }
  return phases;
}

export class LoudnessMeter {
  constructor(rate) {
    this.rate = rate;
    this.filters = kWeighting(rate);
    // Each channel's filter state: [x1, x2, y1, y2] per biquad.
    this.z = [[0, 0, 0, 0, 0, 0, 0, 0], [0, 0, 0, 0, 0, 0, 0, 0]];
    this.step = Math.round(rate / 10);
    this.inStep = 0;
    this.energy = 0;
    // The energy of each 100 ms step, summed over both channels.
    this.steps = [];
    this.factor = rate < 96000 ? 4 : rate < 192000 ? 2 : 1;
    this.phases = interpolator(this.factor);
    this.history = [new Float64Array(TAPS_PER_PHASE), new Float64Array(TAPS_PER_PHASE)];
    this.at = 0;
    this.peak = 0;
    // The right channel's energy of the step not yet complete.
    this.pending = 0;
  }

  // Frames [from, to) of left and right (Float32Array each; the same
  // array twice for mono).
  add(left, right, from = 0, to = left.length) {
    const [s, h] = this.filters;
    const factor = this.factor, phases = this.phases, n = TAPS_PER_PHASE;
    const step = this.step;
    let inStep = this.inStep, energy = this.energy, at = this.at, peak = this.peak;
    const firstStep = this.steps.length;
    for (let c = 0; c < 2; ++c) {
      // Each channel's filters run over the frames; the steps' energies are
      // summed over both.
      const data = c === 0 ? left : right;
      const z = this.z[c];
      const hist = this.history[c];
      let x1 = z[0], x2 = z[1], y1 = z[2], y2 = z[3], u1 = z[4], u2 = z[5], v1 = z[6], v2 = z[7];
      let k = this.inStep, e = c === 0 ? this.energy : 0, j = this.at;
      let stepIndex = firstStep;
      for (let i = from; i < to; ++i) {
        const x = data[i];
        const y = s[0] * x + s[1] * x1 + s[2] * x2 - s[3] * y1 - s[4] * y2;
        x2 = x1; x1 = x; y2 = y1; y1 = y;
        const v = y - 2 * u1 + u2 - h[3] * v1 - h[4] * v2;
        u2 = u1; u1 = y; v2 = v1; v1 = v;
        e += v * v;
        if (++k === step) {
          if (c === 0) this.steps.push(e); else this.steps[stepIndex] += e + this.pending;
          if (c !== 0) this.pending = 0;
          ++stepIndex;
          e = 0;
          k = 0;
        }
        hist[j] = x;
        j = j + 1 === n ? 0 : j + 1;
        for (let p = 0; p < factor; ++p) {
          const taps = phases[p];
          let sum = 0;
          for (let t = 0, q = j; t < n; ++t) {
            q = q === 0 ? n - 1 : q - 1;
            sum += taps[t] * hist[q];
          }
          const size = sum < 0 ? -sum : sum;
          if (size > peak) peak = size;
        }
        const size = x < 0 ? -x : x;
        if (size > peak) peak = size;
      }
      z[0] = x1; z[1] = x2; z[2] = y1; z[3] = y2; z[4] = u1; z[5] = u2; z[6] = v1; z[7] = v2;
      if (c === 0) { energy = e; inStep = k; at = j; } else { this.pending += e; }
    }
    this.energy = energy;
    this.inStep = inStep;
    this.at = at;
    this.peak = peak;
  }

  // LUFS; -Infinity for silence.
  integrated() {
    const perBlock = 4 * this.step;
    const blocks = [];
    for (let j = 0; j + 4 <= this.steps.length; ++j) {
      blocks.push((this.steps[j] + this.steps[j + 1] + this.steps[j + 2] + this.steps[j + 3]) / perBlock);
    }
    const lufs = (power) => -0.691 + 10 * Math.log10(power);
    const above = (list, gate) => list.filter((power) => lufs(power) > gate);
    const mean = (list) => list.reduce((a, b) => a + b, 0) / list.length;
    const loud = above(blocks, -70);
    if (!loud.length) return -Infinity;
    const gated = above(loud, lufs(mean(loud)) - 10);
    return gated.length ? lufs(mean(gated)) : -Infinity;
  }

  // The larger of the two channels' true peaks, linear.
  truePeak() { return this.peak; }
}
